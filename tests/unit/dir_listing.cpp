// The directory selector's plain parts: parents, filters, the sort order, reading real directories
// (hidden names, kinds, links that loop, names that are not UTF-8, long paths) and the row arithmetic.
// gtest before Xlib: Xlib's None/Bool macros break gtest's headers.
#include <gtest/gtest.h>

#include "settings/dir_selector.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vestrik {
namespace {

namespace fs = std::filesystem;

// Creates a uniquely named directory under the system temp directory and deletes it with
// everything inside when the object goes out of scope.
class TempTree {
public:
    TempTree()
    {
        std::string pattern = (fs::temp_directory_path() / "vestrik-dir-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, which is why the pattern is kept in a
        // mutable string and passed through data().
        root_ = mkdtemp(pattern.data());
    }
    ~TempTree()
    {
        std::error_code ignored;
        // Owner permissions come back first so remove_all can enter a directory a test made
        // unreadable; both calls take an error code so the destructor never throws.
        fs::permissions(root_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }
    std::string file(const std::string& name) const
    {
        // Each file gets one byte, so it is a non-empty regular file.
        std::ofstream(root_ + "/" + name) << "x";
        return root_ + "/" + name;
    }
    std::string dir(const std::string& name) const
    {
        fs::create_directory(root_ + "/" + name);
        return root_ + "/" + name;
    }

private:
    std::string root_;
};

// A read that returned nothing gives an empty vector, so a failed read compares equal to a listing
// with no rows.
std::vector<std::string> labels(const std::optional<std::vector<DirEntry>>& entries)
{
    std::vector<std::string> out;
    if (entries)
        for (const DirEntry& e : *entries)
            out.push_back(e.label);
    return out;
}

TEST(DirListing, ParentOfAPath)
{
    struct Case { const char* path; const char* parent; };
    // Trailing slashes are dropped before taking the parent, so "/a/b///" gives "/a"; the root, a
    // relative name and the empty string all give "/".
    for (const Case c : {Case{"/home/u", "/home"}, Case{"/home", "/"}, Case{"/home/", "/"}, Case{"/", "/"},
                         Case{"/a/b///", "/a"}, Case{"relative", "/"}, Case{"", "/"}})
        EXPECT_EQ(dir_parent(c.path), c.parent) << c.path;
}

TEST(DirListing, FiltersCompareEndingsIgnoringAsciiCase)
{
    const DirFilters png = std::vector<std::string>{".png"};
    struct Case { const char* name; const DirFilters& filters; bool passes; };
    // No filters at all lets every name pass; a list holding only the empty ending also passes
    // every name, because every name ends with ""; an empty list passes none.
    const DirFilters none;
    const DirFilters empty_ending = std::vector<std::string>{""};
    const DirFilters no_endings = std::vector<std::string>{};
    // "png" fails because the ending includes the dot and is longer than the name; "a.png.txt"
    // fails because only the end of the name is compared.
    for (const Case& c : {Case{"a.png", png, true}, Case{"A.PNG", png, true}, Case{"a.PnG", png, true},
                          Case{"png", png, false}, Case{"a.png.txt", png, false}, Case{"x.txt", none, true},
                          Case{"x.txt", empty_ending, true}, Case{"x.txt", no_endings, false},
                          Case{"\xC3\x89.PNG", png, true}})
        EXPECT_EQ(dir_name_passes(c.name, c.filters), c.passes) << c.name;
}

TEST(DirListing, SortsUpThenDirectoriesFilesOthersDotNamesFirstThenBytes)
{
    TempTree t;
    t.dir("beta");
    t.dir("Alpha");
    t.dir(".config");
    t.file("b.txt");
    t.file("a.txt");
    t.file(".profile");
    t.file("\xff\xfe-latin1.txt");  // not UTF-8: sorted by its bytes, after ASCII names
    // The link to itself, the dangling link and the fifo below are neither directories nor files,
    // so they are listed after the files with a "?" suffix.
    fs::create_symlink("loop", t.root() + "/loop");          // a link to itself: status unreadable
    fs::create_symlink("missing", t.root() + "/dangling");
    fs::create_symlink("beta", t.root() + "/link-to-dir");   // followed: a directory
    ASSERT_EQ(mkfifo((t.root() + "/pipe").c_str(), 0600), 0);

    // With 0 the dot names are hidden; the order is "<UP>", directories with a "/" suffix, files,
    // then the rest, each group by bytes, so "Alpha" precedes "beta".
    EXPECT_EQ(labels(dir_read(t.root(), 0, std::nullopt, 22)),
              (std::vector<std::string>{"<UP>", "Alpha/", "beta/", "link-to-dir/", "a.txt", "b.txt",
                                        "\xff\xfe-latin1.txt", "dangling?", "loop?", "pipe?"}));
    // With 1 the dot names appear; because '.' sorts before letters they come first within their
    // kind.
    EXPECT_EQ(labels(dir_read(t.root(), 1, std::nullopt, 22)),
              (std::vector<std::string>{"<UP>", ".config/", "Alpha/", "beta/", "link-to-dir/", ".profile",
                                        "a.txt", "b.txt", "\xff\xfe-latin1.txt", "dangling?", "loop?", "pipe?"}));
}

TEST(DirListing, FullPathsKindsAndRowPositions)
{
    TempTree t;
    const std::string sub = t.dir("sub");
    t.file("f.png");
    t.file("g.PNG");
    t.file("h.txt");
    // The ".png" filter keeps "g.PNG" because the ending is matched regardless of ASCII case,
    // drops "h.txt", and the directory "sub" is still listed.
    const auto entries = dir_read(t.root(), 0, std::vector<std::string>{".png"}, 22);
    ASSERT_TRUE(entries);
    ASSERT_EQ(labels(entries), (std::vector<std::string>{"<UP>", "sub/", "f.png", "g.PNG"}));
    EXPECT_EQ((*entries)[0].full_path, dir_parent(t.root()));
    EXPECT_EQ((*entries)[1].full_path, sub);
    EXPECT_EQ((*entries)[2].full_path, t.root() + "/f.png");
    EXPECT_EQ((*entries)[0].kind, 'D');
    EXPECT_EQ((*entries)[2].kind, 'F');
    // With 22 as the last argument the rows are spaced 25 pixels apart, so row i starts at 25 * i.
    for (std::size_t i = 0; i < entries->size(); ++i)
        EXPECT_EQ((*entries)[i].y, static_cast<int>(i) * 25);
}

TEST(DirListing, RootHasNoUpRowAndItsEntriesHaveOneSlash)
{
    const auto root = dir_read("/", 0, std::nullopt, 22);
    ASSERT_TRUE(root);
    for (const DirEntry& e : *root) {
        EXPECT_NE(e.label, "<UP>");
        EXPECT_EQ(e.full_path.rfind("//", 0), std::string::npos) << e.full_path;
        // A file's label is its bare name; every other kind carries one suffix character, which is
        // removed before comparing with the full path.
        EXPECT_EQ(e.full_path, "/" + e.label.substr(0, e.label.size() - (e.kind == 'F' ? 0 : 1)));
    }
    const auto usr = dir_read("/usr", 0, std::nullopt, 22);
    ASSERT_TRUE(usr);
    // Any directory below the root starts with an "<UP>" row whose path is the parent, here "/".
    EXPECT_EQ(usr->front().label, "<UP>");
    EXPECT_EQ(usr->front().full_path, "/");
}

TEST(DirListing, DirectoriesThatCannotBeListedGiveNothing)
{
    TempTree t;
    EXPECT_FALSE(dir_read(t.root() + "/missing", 0, std::nullopt, 22));
    EXPECT_FALSE(dir_read(t.file("plain"), 0, std::nullopt, 22));
    // The string is given an explicit length of 9 so the NUL stays inside it instead of ending it
    // at "/usr".
    EXPECT_FALSE(dir_read(std::string(5000, 'a'), 0, std::nullopt, 22)) << "past the system's path limit";
    EXPECT_FALSE(dir_read(std::string("/usr\0/bin", 9), 0, std::nullopt, 22)) << "embedded NUL";
    // Root ignores the permission bits, so the unreadable-directory case only runs for other
    // users; permissions are restored so the tree can be deleted.
    if (geteuid() != 0) {
        const std::string closed = t.dir("closed");
        fs::permissions(closed, fs::perms::none);
        EXPECT_FALSE(dir_read(closed, 0, std::nullopt, 22));
        fs::permissions(closed, fs::perms::owner_all);
    }
}

TEST(DirListing, PathsLongerThanTwoThousandBytesAreListedWhole)
{
    TempTree t;
    std::string path = t.root();
    // Nested directories with 200-byte names are added until the path passes 2100 bytes, so no
    // single name is long but the whole path is.
    while (path.size() < 2100) {
        path += "/" + std::string(200, 'd');
        ASSERT_TRUE(fs::create_directory(path));
    }
    std::ofstream(path + "/leaf.png") << "x";
    const auto entries = dir_read(path, 0, std::nullopt, 22);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[1].full_path, path + "/leaf.png");
    // The "<UP>" row's path is the listed path cut at its last slash.
    EXPECT_EQ((*entries)[0].full_path, path.substr(0, path.rfind('/')));
}

TEST(DirListing, SelectorGeometryOfTheChoosersSelector)
{
    // A 621 by 364 selector with 22 gives these exact layout numbers; the list area height of 321
    // is the one the row tests below use.
    const DirSelectorGeometry g = dir_selector_geometry(621, 364, 22);
    EXPECT_EQ(g.list_area.x, 25);
    EXPECT_EQ(g.list_area.y, 37);
    EXPECT_EQ(g.list_area.width, 590);
    EXPECT_EQ(g.list_area.height, 321);
    EXPECT_EQ(g.up_button.x, 3);
    EXPECT_EQ(g.up_button.y, 176);
    EXPECT_EQ(g.down_button.y, 202);
    EXPECT_EQ(g.path_box.width, 615);
    EXPECT_EQ(g.path_box.height, 28);
    EXPECT_EQ(g.list_frame.height, 364 - 22 - 15);
}

// Only y is set, 25 pixels per row, which is all the row arithmetic reads in the test below.
std::vector<DirEntry> rows(int count)
{
    std::vector<DirEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[static_cast<std::size_t>(i)].y = i * 25;
    return entries;
}

TEST(DirListing, RowsShownScrollingAndHits)
{
    const std::vector<DirEntry> entries = rows(40);
    // An area of 321 pixels shows rows starting at 0, 25, ... 300: 13 rows.
    EXPECT_EQ(dir_rows_last(entries, 0, 321), 12);
    // Starting at row 13 the same 13 rows are shown, 13 to 25; starting at 39 only the last row
    // remains; an empty list gives 0.
    EXPECT_EQ(dir_rows_last(entries, 13, 321), 25);
    EXPECT_EQ(dir_rows_last(entries, 39, 321), 39);
    EXPECT_EQ(dir_rows_last(std::vector<DirEntry>{}, 0, 321), 0);
    struct Case { int first, expected; };
    // Page up moves the first row back by 12 and never below 0: 26 gives 14 and 5 gives 0.
    for (const Case c : {Case{13, 1}, Case{26, 14}, Case{5, 0}, Case{0, 0}})
        EXPECT_EQ(dir_rows_page_up(entries, c.first, 22, 321), c.expected) << c.first;
    struct Hit { int first, ly, expected; };
    // ly is compared with the rows' own y values: a row answers for its top 22 pixels, the next 3
    // are a gap giving -1, and with first 13, ly 325 is row 13's top.
    for (const Hit h : {Hit{0, 0, 0}, Hit{0, 21, 0}, Hit{0, 22, -1}, Hit{0, 24, -1}, Hit{0, 25, 1},
                        Hit{13, 325, 13}, Hit{13, 350, 14}, Hit{0, 39 * 25 + 22, -1}})
        EXPECT_EQ(dir_row_at(entries, h.first, 22, h.ly), h.expected) << h.first << " " << h.ly;
}

}  // namespace
}  // namespace vestrik
