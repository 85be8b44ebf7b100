/*
 * Tests the binary menu file, whose records are a tag byte followed by length-prefixed texts. 'I'
 * is a command and 'H' a trash command, each with four texts; 'M' opens a folder with two texts,
 * 'S' is a separator, and 'E' closes a folder or ends the file. Hand-built bytes check what the
 * reader makes of good, cut and damaged input, the writer's exact output, and one weight limit
 * that bounds both. Further tests cover the tree helpers for sorted insertion, walking and taking,
 * with no recursion at great depth. The rest checks saving on disk: temporaries, modes, links,
 * owners, undoing a failed save and keeping a damaged file as a backup.
 */
#include "menu/menu_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vestrik {
namespace {

using namespace std::string_literals;

// ---- building bytes ----

std::string str(std::string_view text)
{
    // The length counts the trailing zero and is written as two bytes, low byte first. Example:
    // str("ab") gives the bytes 0x03 0x00 'a' 'b' 0x00.
    const std::size_t length = text.size() + 1;
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + std::string(text) + '\0';
}

std::string cmd(char tag, std::string_view name, std::string_view icon = "", std::string_view command = "",
                std::string_view origin = "")
{
    // The four texts are name, icon, command and origin; tag 'I' puts the record in the main list,
    // and 'H' in the trash.
    return tag + str(name) + str(icon) + str(command) + str(origin);
}

std::string folder(std::string_view name, std::string_view icon = "")
{
    // Only the opening record; the caller appends 'E' to close the folder.
    return 'M' + str(name) + str(icon);
}

// ---- describing trees ----

std::string text(const std::optional<std::string>& value)
{
    // "~" tells an absent text apart from an empty one, which prints as nothing.
    return value ? *value : "~";
}

// Commands as name|icon|command|origin, folders as name|icon[...], separators as S; absent texts as ~.
std::string dump(const MenuList& list)
{
    std::string out;
    for (const auto& entry : list.entries) {
        if (!out.empty()) out += ' ';
        switch (entry->kind) {
        case MenuKind::command:
            out += text(entry->name) + '|' + text(entry->icon) + '|' + text(entry->command) + '|' +
                   text(entry->origin);
            break;
        case MenuKind::folder:
            out += text(entry->name) + '|' + text(entry->icon) + '[' + (entry->children ? dump(*entry->children) : "")
                   + ']';
            break;
        case MenuKind::separator:
            out += text(entry->name) == "" && text(entry->icon) == "" ? "S" : "S(" + text(entry->name) + ')';
            break;
        }
    }
    return out;
}

// Prints the main tree, then " / ", then whatever the parse put into the trash.
std::string dump_parse(std::string_view bytes)
{
    MenuList trash;
    auto main = menu_file_parse(bytes, trash);
    return dump(*main) + " / " + dump(trash);
}

TEST(MenuFileParse, BytesToTrees)
{
    // The length 301 is 0x012D, so the low byte is 0x2D and the high byte is 1.
    const std::string long_name(300, 'x');  // length 301 needs both length bytes
    struct Case {
        const char* what;
        std::string bytes;
        std::string tree;
    };
    // Example "damage in a folder": F opens, a is finished, and the 'H' record puts t in the
    // trash. The next 'I' record reads name b and icon bi, then its command length 5 finds no
    // bytes left, so the reader stops and that record is dropped. F stays with a, and t stays in
    // the trash.
    const Case cases[] = {
        {"no bytes", "", " / "},
        {"only the end", "E", " / "},
        {"commands and separator", cmd('I', "a", "i", "c", "o") + "S" + cmd('I', "b") + "E", "a|i|c|o S b||| / "},
        {"no final end", cmd('I', "a") + "S", "a||| S / "},
        {"folders nest and close", folder("F", "fi") + cmd('I', "a") + folder("G") + "E" + "E" + cmd('I', "b") + "E",
         "F|fi[a||| G|[]] b||| / "},
        {"open folders at the end of data", folder("F") + folder("G") + cmd('I', "a"), "F|[G|[a|||]] / "},
        {"trash record inside a folder", folder("F") + cmd('H', "t", "ti", "tc", "to") + cmd('I', "a") + "E",
         "F|[a|||] / t|ti|tc|to"},
        {"bytes after the top-level end", cmd('I', "a") + "E" + cmd('I', "b") + "\xff\x00garbage"s, "a||| / "},
        {"an end inside a folder is not the file's end", folder("F") + "E" + cmd('I', "b"), "F|[] b||| / "},
        {"length zero stops", cmd('I', "a") + "I\x00\x00"s + str("") + str("") + str("") + cmd('I', "b"),
         "a||| / "},
        {"zero byte before the end of the string",
         "I\x06\x00" "ab\x00" "zz\x00"s + str("i") + str("c") + str("o") + cmd('I', "next"), "ab|i|c|o next||| / "},
        {"no zero byte among the string's bytes", cmd('I', "a") + "I\x02\x00xy"s + str("") + str("") + str(""),
         "a||| / "},
        {"string passes the end", cmd('I', "a") + "I\x09\x00short\x00"s, "a||| / "},
        {"fewer than three bytes for a string", cmd('I', "a") + "I\x01"s, "a||| / "},
        {"string fills the data exactly, the next is missing", cmd('I', "a") + "I"s + str("n"), "a||| / "},
        {"damage in a folder keeps the folder and its finished entries",
         folder("F") + cmd('I', "a") + cmd('H', "t") + "I"s + str("b") + str("bi") + "\x05\x00"s, "F|[a|||] / t|||"},
        {"damaged folder header is not created", cmd('I', "a") + "M"s + str("F"), "a||| / "},
        {"unknown tag stops", cmd('I', "a") + "X" + cmd('I', "b"), "a||| / "},
        {"zero tag stops", cmd('I', "a") + "\0"s + cmd('I', "b"), "a||| / "},
        {"little-endian lengths", cmd('I', long_name), long_name + "||| / "},
    };
    // The case description is printed only when the tree differs.
    for (const Case& c : cases) EXPECT_EQ(dump_parse(c.bytes), c.tree) << c.what;
}

// One limit for the writer and the reader: a tree the writer accepts is read back whole, one entry more
// is refused, and a file of tiny records stops the reader there instead of costing hundreds of times its
// size.
TEST(MenuFileParse, OneWeightLimitForWriterAndReader)
{
    // The weight each entry costs beyond its bytes, on the same scale as menu_file_weight_max.
    const std::size_t w = menu_file_entry_weight;
    // Each separator weighs w plus its one byte, and the final 'E' adds one more, so fit is the
    // largest count that stays within the maximum.
    const std::size_t fit = (menu_file_weight_max - 1) / (w + 1);  // separators: one byte each, then 'E'
    auto tree = menu_list_new();
    for (std::size_t i = 0; i < fit; ++i) menu_entry_add(*tree, "", "", false).kind = MenuKind::separator;
    // The reported weight matches the formula, which shows how the writer counts.
    EXPECT_EQ(menu_file_weight(*tree, nullptr), fit * (w + 1) + 1);
    MenuList trash;
    const MenuFileParse back = menu_file_parse_checked(menu_file_encode(*tree, nullptr), trash);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.main->size(), fit);

    // One more separator pushes the weight past the maximum.
    menu_entry_add(*tree, "", "", false).kind = MenuKind::separator;
    EXPECT_GT(menu_file_weight(*tree, nullptr), menu_file_weight_max);
    // The path lies in a missing directory, so getting a size error rather than an open error
    // shows the limit is checked before any file is touched. The last field says the file was not
    // read damaged.
    const MenuFileSave save{"/nonexistent-dir/appmenu", tree.get(), nullptr, false};
    EXPECT_EQ(menu_files_save(std::span(&save, 1)), "appmenu: File too large");  // refused before any file

    // The separators have no final 'E' and would weigh over the limit, so the reader stops partway
    // and reports the file incomplete.
    const MenuFileParse flat = menu_file_parse_checked(std::string(fit + 50, 'S'), trash);
    EXPECT_FALSE(flat.complete);
    EXPECT_LE(flat.main->size(), fit);
    // The reader may stop somewhat short of fit, but not by 60 entries or more.
    EXPECT_GT(flat.main->size(), fit - 60);
}

// What the editor keeps as "name~": files that stop before their end, not files that end cleanly.
TEST(MenuFileParse, CompleteOnlyUpToTheFinalEnd)
{
    // One trash list is reused across cases because only the completeness flag is checked.
    MenuList trash;
    const struct {
        std::string bytes;
        bool complete;
    } cases[] = {
        {"", true},
        {"E", true},
        {cmd('I', "a") + "E" + "garbage", true},
        {cmd('I', "a"), false},                  // the final 'E' is missing
        {folder("F") + cmd('I', "a") + "E", false},  // the folder's 'E' is there, the file's is not
        {cmd('I', "a") + "X", false},
        {cmd('I', "a").substr(0, 5), false},
    };
    // The raw bytes are printed when a case fails.
    for (const auto& c : cases) EXPECT_EQ(menu_file_parse_checked(c.bytes, trash).complete, c.complete) << c.bytes;
}

TEST(MenuFileParse, SeparatorsHaveEmptyTextsAndCommandsAllFour)
{
    MenuList trash;
    // A separator, an empty closed folder, then a command with empty texts, with no final 'E'.
    auto main = menu_file_parse("S"s + folder("F") + "E" + cmd('I', ""), trash);
    ASSERT_EQ(main->size(), 3u);
    const MenuEntry& sep = *main->entries[0];
    EXPECT_EQ(sep.kind, MenuKind::separator);
    // A separator read from a file has an empty name and icon, where a new separator has none at
    // all.
    EXPECT_EQ(sep.name, "");
    EXPECT_EQ(sep.icon, "");
    EXPECT_FALSE(sep.command);
    EXPECT_FALSE(sep.children);
    const MenuEntry& dir = *main->entries[1];
    EXPECT_EQ(dir.kind, MenuKind::folder);
    ASSERT_TRUE(dir.children);
    // A folder from the file has no command or origin.
    EXPECT_FALSE(dir.command);
    EXPECT_FALSE(dir.origin);
    const MenuEntry& command = *main->entries[2];
    // A command from the file has its four texts present even when they are empty.
    EXPECT_EQ(command.command, "");
    EXPECT_EQ(command.origin, "");
    EXPECT_FALSE(command.children);
}

// ---- writing ----

TEST(MenuFileEncode, ExactBytes)
{
    auto main = menu_list_new();
    // An empty list is written as the lone final 'E'.
    EXPECT_EQ(menu_file_encode(*main, nullptr), "E");

    MenuEntry& a = menu_entry_add(*main, "a", ":i.png", false);
    // An absent origin is written as an empty text record.
    a.command = "run";  // origin absent: written as the empty text
    // A separator is written as the single byte 'S', whatever texts it holds.
    menu_entry_add(*main, std::nullopt, std::nullopt, false).kind = MenuKind::separator;
    MenuEntry& f = menu_folder_add(*main, "F", std::nullopt);
    menu_entry_add(*f.children, "b", "", false);
    // The writer skips an entry with a kind value outside the three kinds.
    menu_entry_add(*main, "odd", "", false).kind = static_cast<MenuKind>(7);  // not stored

    auto trash = menu_list_new();
    menu_entry_add(*trash, "t", "", false);
    MenuEntry& g = menu_folder_add(*trash, "G", "");
    menu_entry_add(*g.children, "c", "", false);

    // The main entries come first. Then the trash follows, with commands as 'H' records and
    // folders as 'M' records whose children are plain 'I' records, and finally the last 'E'.
    EXPECT_EQ(menu_file_encode(*main, trash.get()),
              cmd('I', "a", ":i.png", "run", "") + "S" + folder("F") + cmd('I', "b") + "E" + cmd('H', "t") +
                  folder("G") + cmd('I', "c") + "E" + "E");
}

TEST(MenuFileEncode, TextsAreCutWhereTheyWouldBeRead)
{
    auto main = menu_list_new();
    // The name is longer than a record holds, the icon is exactly the longest text, and the
    // command holds a zero byte.
    menu_entry_add(*main, std::string(70000, 'n'), std::string(menu_file_text_max, 'i'), false).command =
        "before\0after"s;
    const std::string bytes = menu_file_encode(*main, nullptr);
    // Bytes 1 and 2 are the name's length field, at its maximum of 0xFFFF, so the name was cut to
    // menu_file_text_max, which is 0xFFFE bytes.
    EXPECT_EQ(bytes.substr(1, 2), "\xff\xff");
    // The terminating zero follows right after the cut name.
    EXPECT_EQ(bytes.substr(3 + menu_file_text_max, 1), "\0"s);
    // The icon's length field follows the tag, the name's two length bytes and its 0xFFFF stored
    // bytes; its value shows the full icon kept.
    EXPECT_EQ(bytes.substr(1 + 0x10001, 2), "\xff\xff");  // a text of exactly the maximum is not cut

    MenuList trash;
    auto back = menu_file_parse(bytes, trash);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->entries[0]->name, std::string(menu_file_text_max, 'n'));
    EXPECT_EQ(back->entries[0]->icon, std::string(menu_file_text_max, 'i'));
    // The command reads back cut at its zero byte, matching what the writer stored.
    EXPECT_EQ(back->entries[0]->command, "before");
}

TEST(MenuFileEncode, RoundTripMovesTrashFoldersToTheMainList)
{
    auto main = menu_list_new();
    // An entry with no icon, command or origin reads back with all three empty.
    menu_entry_add(*main, "a", std::nullopt, false);  // made by hand: no command, no origin
    MenuEntry& f = menu_folder_add(*main, "F", "f.png");
    menu_entry_add(*f.children, "x", "", false).command = "xterm";
    menu_entry_add(*f.children, std::nullopt, std::nullopt, false).kind = MenuKind::separator;

    auto trash = menu_list_new();
    menu_entry_add(*trash, "t1", "", false).origin = "/usr/share/applications/t1.desktop";
    MenuEntry& g = menu_folder_add(*trash, "G", "");
    menu_entry_add(*g.children, "c", "", false);
    menu_entry_add(*trash, "", "", false).kind = MenuKind::separator;
    menu_entry_add(*trash, "t2", "", false);

    MenuList back_trash;
    auto back = menu_file_parse(menu_file_encode(*main, trash.get()), back_trash);
    // Trash folder G and the trash separator come back at the end of the main list, after F.
    EXPECT_EQ(dump(*back), "a||| F|f.png[x||xterm| S] G|[c|||] S");
    // Only the trash commands stay in the trash, in their order.
    EXPECT_EQ(dump(back_trash), "t1|||/usr/share/applications/t1.desktop t2|||");

    // A tree that came from a file comes back unchanged.
    MenuList again_trash;
    // A tree already read from a file is a fixed point of writing and reading.
    auto again = menu_file_parse(menu_file_encode(*back, &back_trash), again_trash);
    EXPECT_TRUE(menu_tree_equal(*again, *back));
    EXPECT_TRUE(menu_tree_equal(again_trash, back_trash));
}

// ---- the tree ----

TEST(MenuEntry, SortedInsertionKeepsEqualNamesInOrder)
{
    MenuList list;
    // The icons tell entries with equal names apart in the printed order.
    menu_entry_add(list, "b", "first", true);
    menu_entry_add(list, "a", "", true);
    menu_entry_add(list, "b", "second", true);
    // "B" equals "b" with case aside, so it goes after both "b"s, which came first.
    menu_entry_add(list, "B", "", true);          // case aside: after the "b"s it equals
    menu_entry_add(list, "\xc3\xa9", "", true);   // in the C locale: after every ASCII name
    // Counting as the empty text and added earlier, the nameless entry stays ahead of the ""
    // entry.
    menu_entry_add(list, std::nullopt, "", true); // no name counts as the empty text
    menu_entry_add(list, "", "", true);
    // The unsorted entry goes last even though it would sort earlier.
    menu_entry_add(list, "c", "", false);         // unsorted: at the end
    std::string order;
    // Every entry here has an icon, so dereferencing it is valid.
    for (const auto& e : list.entries) order += text(e->name) + ':' + *e->icon + ' ';
    EXPECT_EQ(order, "~: : a: b:first b:second B: \xc3\xa9: c: ");
}

TEST(MenuEntry, WalkVisitsDepthFirstAndHonoursOverAndStop)
{
    MenuList trash;
    auto tree = menu_file_parse(cmd('I', "a") + folder("F") + cmd('I', "b") + folder("G") + cmd('I', "c") + "E" +
                                    "E" + folder("skip") + cmd('I', "hidden") + "E" + "S" + cmd('I', "last"),
                                trash);
    std::string seen;
    // The first callback sees each entry with its depth and chooses into, over or stop. The second
    // runs after a folder's children are done, with the folder's depth.
    menu_tree_walk(
        *tree,
        [&](MenuEntry& e, int depth) {
            seen += text(e.name) + std::to_string(depth) + ' ';
            // over skips the children of skip, so hidden is never seen and skip gets no closing
            // call. stop on last ends the walk.
            return e.name == "skip" ? MenuWalk::over : e.name == "last" ? MenuWalk::stop : MenuWalk::into;
        },
        [&](MenuEntry& e, int depth) { seen += '/' + *e.name + std::to_string(depth) + ' '; });
    // The separator prints as an empty name followed by its depth, giving "0".
    EXPECT_EQ(seen, "a0 F0 b1 G1 c2 /G1 /F0 skip0 0 last0 ");
    // The count includes all nine entries: nested ones and the hidden entry that the walk skipped.
    EXPECT_EQ(menu_tree_count(*tree), 9u);
}

TEST(MenuEntry, TakeUnlinksOnlyDirectEntries)
{
    MenuList list;
    MenuEntry& f = menu_folder_add(list, "F", "");
    MenuEntry& inner = menu_entry_add(*f.children, "x", "", false);
    MenuEntry& b = menu_entry_add(list, "b", "", false);
    // Only direct entries can be taken; for a nested entry the result is null, and the list is
    // unchanged.
    EXPECT_EQ(menu_list_take(list, &inner), nullptr);
    EXPECT_EQ(menu_list_index(list, &b), 1u);
    // The taken entry comes back owned, with its children still attached.
    auto taken = menu_list_take(list, &f);
    ASSERT_EQ(taken.get(), &f);
    EXPECT_EQ(dump(list), "b||~|~");
    EXPECT_EQ(menu_list_index(*taken->children, &inner), 0u);
}

// A million nested folders: writing, comparing, walking and freeing use no recursion; reading keeps only
// as many levels as the weight limit allows.
TEST(MenuFileParse, MillionNestedFoldersNeedNoStack)
{
    constexpr std::size_t depth = 1'000'000;
    // An empty-named, empty-icon folder record is 7 bytes: the tag plus two 3-byte texts.
    const std::string level = folder("");
    std::string bytes;
    // The reserve covers the folder records, the separator and spare room, so the string is not
    // reallocated while a million records are appended.
    bytes.reserve(level.size() * depth + 4 + depth + 1);
    for (std::size_t i = 0; i < depth; ++i) bytes += level;
    bytes += 'S';

    MenuList trash;
    const auto deepest_of = [](const MenuList& list) {
        int deepest = 0;
        menu_tree_walk(list, [&](const MenuEntry&, int d) {
            deepest = std::max(deepest, d);
            return MenuWalk::into;
        });
        return deepest;
    };
    // kept is how many entry weights fit into what the bytes leave of the limit. The deepest level
    // read is kept - 1 because walk depths start at 0.
    const std::size_t kept = (menu_file_weight_max - bytes.size()) / menu_file_entry_weight;
    EXPECT_EQ(deepest_of(*menu_file_parse(bytes, trash)), static_cast<int>(kept) - 1);

    auto tree = menu_list_new();
    MenuList* inner = tree.get();
    for (std::size_t i = 0; i < depth; ++i) inner = menu_folder_add(*inner, "", "").children.get();
    menu_entry_add(*inner, "", "", false).kind = MenuKind::separator;
    // The top folder is at depth 0, so the separator under the millionth folder is at depth
    // 1'000'000.
    EXPECT_EQ(deepest_of(*tree), static_cast<int>(depth));  // the separator sits under the last folder

    const std::string written = menu_file_encode(*tree, nullptr);
    // The writer closes each of the million folders and then the file, which makes depth + 1 'E'
    // bytes.
    EXPECT_EQ(written, bytes + std::string(depth + 1, 'E'));
    // Comparing a tree with itself still walks the whole depth.
    EXPECT_TRUE(menu_tree_equal(*tree, *tree));

    // The outer folder, unlinked from its list, frees the whole depth by itself.
    auto detached = menu_list_take(*tree, tree->entries[0].get());
    tree.reset();
    // Freeing a million levels by nested destructors would exhaust the stack, so this line only
    // passes if freeing does not recurse.
    detached.reset();
}

// ---- files ----

class MenuFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the X's in place, so it needs the string's writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "menu_file.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // Removes the directory with everything the test or the code left in it.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Reads the whole file as bytes; a missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::string& file, const std::string& bytes)
    {
        // The temporary stream writes and closes at the end of the statement.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::size_t files_in_dir() const
    {
        // Counts every entry in the directory, including subdirectories and links, so any stray
        // temporary or backup shows up.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }
    static std::unique_ptr<MenuList> sample()
    {
        auto list = menu_list_new();
        // One command, enough to make a new file differ from "E".
        menu_entry_add(*list, "new", "", false).command = "run";
        return list;
    }

    std::filesystem::path dir_;
};

TEST_F(MenuFileOnDisk, UnreadableSourcesGiveEmptyLists)
{
    std::filesystem::create_directory(path("adir"));
    // A pipe with no writer would block the panel's start, and a device like /dev/zero never ends.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // No path, a missing file, a directory, a pipe with no writer and an endless device. Each must
    // give two empty lists, never a null one.
    for (const std::optional<std::string>& source :
         {std::optional<std::string>(), std::optional(path("missing")), std::optional(path("adir")),
          std::optional(path("fifo")), std::optional<std::string>("/dev/zero")}) {
        std::unique_ptr<MenuList> trash;
        // The trash comes back through the out parameter.
        auto main = menu_file_read(source, &trash);
        ASSERT_TRUE(main);
        ASSERT_TRUE(trash);
        EXPECT_TRUE(main->empty());
        EXPECT_TRUE(trash->empty());
    }
}

// What stands where a menu file should be and is no regular file is named as such when Done would write
// it, and stays as it was.
TEST_F(MenuFileOnDisk, SavingOverWhatIsNoRegularFileSaysSo)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // A link to /dev/null, so following it reaches a device.
    std::filesystem::create_symlink("/dev/null", path("device"));
    std::filesystem::create_directory(path("adir"));
    const struct {
        const char* name;
        const char* said;
    } cases[] = {
        {"fifo", "fifo: not a regular file"},
        {"device", "device: not a regular file"},
        {"adir", "adir: Is a directory"},
    };
    const auto list = sample();
    for (const auto& c : cases) {
        // The last field marks the file as read damaged, which would ask for a backup; the save
        // must still refuse before doing so.
        const MenuFileSave save{path(c.name), list.get(), nullptr, true};
        // A failed save returns a message that names the file by its last path component; a
        // successful one returns nullopt.
        EXPECT_EQ(menu_files_save(std::span(&save, 1)), c.said);
    }
    struct stat info {};
    ASSERT_EQ(::stat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(path("device")));
    // Only the three objects remain, so there is no temporary and no backup.
    EXPECT_EQ(files_in_dir(), 3u) << "nothing written beside them";
}

TEST_F(MenuFileOnDisk, WriteThenReadKeepsTreeAndTrash)
{
    // Bigger than one read chunk, so the file is gathered from several reads.
    auto main = menu_list_new();
    // 300 entries make the file larger than one read.
    for (int i = 0; i < 300; ++i) menu_entry_add(*main, "entry " + std::to_string(i), ":i.png", false).command = "c";
    auto trash = menu_list_new();
    menu_entry_add(*trash, "gone", "", false);

    ASSERT_TRUE(menu_file_write(path("appmenu"), *main, trash.get()));
    std::unique_ptr<MenuList> back_trash;
    auto back = menu_file_read(path("appmenu"), &back_trash);
    EXPECT_EQ(back->size(), 300u);
    EXPECT_EQ(back->entries[299]->name, "entry 299");
    EXPECT_EQ(dump(*back_trash), "gone|||");
    // A read without a trash pointer drops the trash records and reads the main list the same.
    EXPECT_EQ(dump(*menu_file_read(path("appmenu"))), dump(*back));  // without a trash list: dropped

    struct stat info {};
    ASSERT_EQ(::stat(path("appmenu").c_str(), &info), 0);
    // A file made new is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The temporary used for the write is gone.
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(MenuFileOnDisk, ReplacingKeepsModeAndSymbolicLink)
{
    std::filesystem::create_directory(path("real"));
    const std::string target = path("real/leftbox");
    // The target starts as a valid empty menu with mode 0640.
    put(target, "E");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, path("leftbox"));

    ASSERT_TRUE(menu_file_write(path("leftbox"), *sample(), nullptr));
    // The write goes through the link to its target, and the link itself stays a link.
    EXPECT_TRUE(std::filesystem::is_symlink(path("leftbox")));
    EXPECT_EQ(contents(target), menu_file_encode(*sample(), nullptr));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The target keeps its 0640 mode instead of the 0600 a new file gets.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A save the process did not live to finish (killed between its temporary and its rename) leaves files
// that only the next start or save takes away: the save's own temporaries, beside the file or the file
// a link points to, and nothing else.
TEST_F(MenuFileOnDisk, InterruptedSavesLeaveNoTemporariesForLong)
{
    std::filesystem::create_directory(path("real"));
    std::filesystem::create_symlink(path("real/leftbox"), path("leftbox"));
    // Each stale name is a file name, or that name with '~', followed by '.' and six letters or
    // digits. They sit beside the file, or beside the file a link points to.
    const char* stale[] = {"appmenu.Ab12Cd", "appmenu~.x9Y8z7", "real/leftbox.QWErty", "real/leftbox~.000000"};
    // These must stay: suffixes of seven characters, one with '-', another base name, names of
    // files not passed in, and a name beside the link rather than beside its target.
    const char* kept[] = {"appmenu.keep", "appmenu.Ab12Cde", "appmenu.Ab-2Cd", "appmenux.Ab12Cd", "rightbox.Ab12Cd",
                          "leftbox.Ab12Cd"};
    for (const char* name : stale) put(path(name), "half");
    for (const char* name : kept) put(path(name), "mine");
    // A directory and a link matching the pattern are also left alone.
    std::filesystem::create_directory(path("appmenu.DIR123"));
    std::filesystem::create_symlink(path("rightbox.Ab12Cd"), path("appmenu.LINK12"));

    const std::optional<std::string> both[] = {path("appmenu"), path("leftbox")};
    menu_file_remove_temporaries(both);
    for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
    for (const char* name : kept) EXPECT_EQ(contents(path(name)), "mine") << name;
    EXPECT_TRUE(std::filesystem::is_directory(path("appmenu.DIR123")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("appmenu.LINK12")));
    const std::optional<std::string> none[] = {std::nullopt};
    // A list holding only nullopt has no path to clean beside.
    menu_file_remove_temporaries(none);   // no path: nothing to do

    // A save clears what an earlier one left, and leaves nothing of its own.
    put(path("appmenu.Zz99Yy"), "half");
    ASSERT_TRUE(menu_file_write(path("appmenu"), *sample(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(path("appmenu.Zz99Yy")));
    EXPECT_EQ(contents(path("appmenu")), menu_file_encode(*sample(), nullptr));
}

// Failures that bite as root too: a file size limit (the write fails), a directory in the way (the rename
// fails), a missing directory and no path at all.
TEST_F(MenuFileOnDisk, FailedWriteLeavesOldFileWhole)
{
    const std::string old_bytes = cmd('I', "old") + "E";
    const std::string file = path("appmenu");
    put(file, old_bytes);

    auto big = menu_list_new();
    for (int i = 0; i < 100; ++i) menu_entry_add(*big, std::string(100, 'x'), "", false);
    {
        // With SIGXFSZ ignored, going over the size limit makes the write fail instead of killing
        // the test process.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        rlimit small = old_limit;
        // The 512-byte limit is far below the big tree, which holds 100 names of 100 bytes each.
        small.rlim_cur = 512;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = menu_file_write(file, *big, nullptr);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(contents(file), old_bytes);
    // No temporary is left beside the old file.
    EXPECT_EQ(files_in_dir(), 1u);

    // A non-empty directory at the path makes renaming a new file onto it fail.
    std::filesystem::create_directory(path("busy"));
    put(path("busy/inside"), "x");
    EXPECT_FALSE(menu_file_write(path("busy"), *sample(), nullptr));
    // The directory count is still appmenu plus busy.
    EXPECT_EQ(files_in_dir(), 2u);

    EXPECT_FALSE(menu_file_write(path("nodir/appmenu"), *sample(), nullptr));
    EXPECT_FALSE(menu_file_write(std::nullopt, *sample(), nullptr));
    EXPECT_EQ(contents(file), old_bytes);
}

// What the user made stays: a hard link is written in place (both names see the new menu), the owner
// and mode stay, a read-only file is not replaced, and a file of several stops the whole save.
TEST_F(MenuFileOnDisk, SaveKeepsLinksOwnersAndReadOnlyFiles)
{
    const std::string appmenu = path("appmenu"), other = path("other-name");
    put(appmenu, "E");
    ASSERT_EQ(::link(appmenu.c_str(), other.c_str()), 0);
    put(path("leftbox"), "E");
    ASSERT_EQ(::chown(path("leftbox").c_str(), 4321, 4321), 0);  // the tests run as root
    ASSERT_EQ(::chmod(path("leftbox").c_str(), 0604), 0);
    put(path("rightbox"), "E");
    ASSERT_EQ(::chmod(path("rightbox").c_str(), 0444), 0);

    auto main = sample();
    std::vector<MenuFileSave> files{{appmenu, main.get(), nullptr, false},
                                    {path("leftbox"), main.get(), nullptr, false},
                                    {path("rightbox"), main.get(), nullptr, false}};
    // The whole save is refused because one file is read-only, and the other two files are left as
    // they were.
    EXPECT_EQ(menu_files_save(files), "rightbox: Permission denied");
    EXPECT_EQ(contents(appmenu), "E");
    EXPECT_EQ(contents(path("leftbox")), "E");
    // Four names remain: appmenu, its hard link, leftbox and rightbox, with no temporaries.
    EXPECT_EQ(files_in_dir(), 4u);

    files.pop_back();
    ASSERT_EQ(menu_files_save(files), std::nullopt);
    const std::string bytes = menu_file_encode(*main, nullptr);
    EXPECT_EQ(contents(appmenu), bytes);
    // The hard link sees the new bytes, so the file was written in place, not replaced.
    EXPECT_EQ(contents(other), bytes) << "the hard link was split";
    struct stat info {};
    ASSERT_EQ(::stat(path("leftbox").c_str(), &info), 0);
    EXPECT_EQ(contents(path("leftbox")), bytes);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4321u);
    // The owner, group and mode set before the save are all kept.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(files_in_dir(), 4u);
}

// A write in place that fails puts the old contents back, and the other files stay as they were.
TEST_F(MenuFileOnDisk, FailedInPlaceWriteIsUndone)
{
    const std::string old_bytes = cmd('I', "old") + "E";
    put(path("appmenu"), old_bytes);
    ASSERT_EQ(::link(path("appmenu").c_str(), path("linked").c_str()), 0);
    put(path("leftbox"), "E");
    auto big = menu_list_new();
    for (int i = 0; i < 100; ++i) menu_entry_add(*big, std::string(100, 'x'), "", false);
    const auto small_tree = sample();
    // leftbox comes first and fits. appmenu is too big for the limit, so its write fails after
    // leftbox's has been done.
    const std::vector<MenuFileSave> files{{path("leftbox"), small_tree.get(), nullptr, false},
                                          {path("appmenu"), big.get(), nullptr, false}};
    std::optional<std::string> result;
    {
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        rlimit small = old_limit;
        small.rlim_cur = 512;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        result = menu_files_save(files);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
    }
    // The message names the file that failed.
    EXPECT_EQ(result, "appmenu: File too large");
    EXPECT_EQ(contents(path("appmenu")), old_bytes);
    EXPECT_EQ(contents(path("linked")), old_bytes);
    // leftbox is back to its old contents, so the whole save is undone, not only the failed file.
    EXPECT_EQ(contents(path("leftbox")), "E");
    // appmenu, its hard link and leftbox remain, with nothing left beside them.
    EXPECT_EQ(files_in_dir(), 3u);
}

// A file read with damage is kept as "name~" by the save that replaces it.
TEST_F(MenuFileOnDisk, DamagedFileIsKeptAsBackup)
{
    const std::string damaged = cmd('I', "a") + "X garbage";
    put(path("appmenu"), damaged);
    // A load returns the entries read before the damage and flags the file damaged.
    MenuFileLoad load = menu_file_load(path("appmenu"));
    EXPECT_TRUE(load.damaged);
    EXPECT_EQ(dump(*load.main), "a|||");
    // A missing file is not damaged, only empty.
    EXPECT_FALSE(menu_file_load(path("missing")).damaged);
    std::filesystem::create_directory(path("adir"));
    // A directory in the file's place counts as damaged.
    EXPECT_TRUE(menu_file_load(path("adir")).damaged);

    // Saving with the damaged flag first keeps the old bytes as "appmenu~", then writes the new
    // file.
    const MenuFileSave save{path("appmenu"), load.main.get(), load.trash.get(), load.damaged};
    ASSERT_EQ(menu_files_save(std::span(&save, 1)), std::nullopt);
    EXPECT_EQ(contents(path("appmenu~")), damaged);
    MenuFileLoad again = menu_file_load(path("appmenu"));
    // The rewritten file ends with its final 'E', so it loads as undamaged with the same entry.
    EXPECT_FALSE(again.damaged);
    EXPECT_EQ(dump(*again.main), "a|||");
}

}  // namespace
}  // namespace vestrik
