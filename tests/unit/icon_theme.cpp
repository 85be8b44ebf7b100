// Icons by name: index.theme reading, the size a directory matches, the choice among a theme's files,
// the order of themes (parents depth first, cycles, hicolor, loose pixmaps), the user's theme name, and
// the icon cache drawing theme icons at the size asked.
#include <gtest/gtest.h>

#include "gfx/icon_cache.h"
#include "gfx/icon_theme.h"
#include "support/dialog_picture_png.h"
#include "support/scoped_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vestrik {
namespace {

using test::ScopedEnv;

namespace fs = std::filesystem;

// Creates the parent directories, then writes the text byte for byte.
void write_text(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Writes a side-by-side PNG of one solid colour. A failed write stops only this helper, not the
// calling test.
void write_icon(const fs::path& path, int side)
{
    fs::create_directories(path.parent_path());
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side, 0xFF336699u);
    ASSERT_TRUE(test::write_png_argb(path, side, side, pixels.data())) << path;
}

// Two bases (the user's and the system's), five themes, loose pixmaps:
//   User   -> Mid, Second        (its icons in both bases; index.theme in the first only)
//   Mid    -> Parent, User       (a cycle back)
//   Parent -> Mid                (another)
//   Second, hicolor
class IconThemeTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent runs apart. Clearing first removes leftovers from an
        // earlier run that never tore down.
        root = fs::temp_directory_path() / ("vestrik-icon-theme-" + std::to_string(getpid()));
        fs::remove_all(root);
        const fs::path user = root / "home-icons/User", system = root / "data-icons";
        // The User theme has one directory of each type, plus one of scale 2 that lookups at scale
        // 1 must ignore.
        write_text(user / "index.theme",
                   "[Icon Theme]\nName=User\nInherits=Mid, Second\n"
                   "Directories=16x16/apps,32x32/apps,24/apps,scalable/apps,16x16@2/apps\n\n"
                   "[16x16/apps]\nSize=16\nType=Fixed\n"
                   "[32x32/apps]\nSize=32\nType=Fixed\n"
                   "[24/apps]\nSize=24\nType=Threshold\nThreshold=4\n"
                   "[scalable/apps]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=64\n"
                   "[16x16@2/apps]\nSize=16\nScale=2\nType=Fixed\n");
        write_icon(user / "16x16/apps/app.png", 16);
        write_icon(user / "32x32/apps/app.png", 32);
        write_icon(user / "32x32/apps/thr.png", 32);
        write_icon(user / "24/apps/thr.png", 24);
        write_icon(user / "16x16/apps/vec.png", 16);
        write_text(user / "scalable/apps/vec.svg", "<svg/>");
        write_text(user / "scalable/apps/only-svg.svg", "<svg/>");
        write_icon(user / "16x16@2/apps/doubled.png", 32);
        // Text under a .png name: lookup finds it, but decoding fails, which the cache test relies
        // on.
        write_text(user / "16x16/apps/broken.png", "not a picture");
        // This file sits in the system base under User, which has no index.theme there, so only
        // User's directory list from the user base can reach it.
        write_icon(system / "User/16x16/apps/extra.png", 16);

        // A group with only Size defaults to Threshold type with threshold 2 (see the index test),
        // so these match sizes 46 to 50. Mid and Parent inherit each other and Mid inherits User
        // back, forming the cycles.
        write_text(system / "Mid/index.theme", "[Icon Theme]\nInherits=Parent,User\nDirectories=48\n[48]\nSize=48\n");
        write_text(system / "Parent/index.theme", "[Icon Theme]\nInherits=Mid\nDirectories=48\n[48]\nSize=48\n");
        write_icon(system / "Parent/48/both.png", 48);
        write_text(system / "Second/index.theme", "[Icon Theme]\nDirectories=48\n[48]\nSize=48\n");
        write_icon(system / "Second/48/both.png", 48);
        write_icon(system / "Second/48/second.png", 48);

        write_text(system / "hicolor/index.theme",
                   "[Icon Theme]\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Threshold\n");
        write_icon(system / "hicolor/48x48/apps/hi.png", 48);
        write_icon(system / "hicolor/48x48/apps/app.png", 48);

        // Loose pixmaps have no theme: one drawable PNG and one XPM that must not be returned.
        write_icon(root / "pixmaps/loose.png", 20);
        write_text(root / "pixmaps/old.xpm", "/* XPM */");
    }
    static void TearDownTestSuite()
    {
        // Returns to environment-derived paths, the default theme and an empty cache, so later
        // suites see none of this fixture.
        icon_theme_set_paths(std::nullopt);
        icon_theme_set_user_theme("default");
        icon_cache_clear();
        fs::remove_all(root);
    }
    void SetUp() override
    {
        // The user base comes before the system base, and the pixmaps directory is the only loose
        // place.
        icon_theme_set_paths(IconThemePaths{{(root / "home-icons").string(), (root / "data-icons").string()},
                                            {(root / "pixmaps").string()}});
        icon_theme_set_user_theme("User");
        // Found paths and directory listings are kept until this clear, as
        // DirectoriesAreListedOnceUntilReset shows. Clearing gives each test a fresh start.
        icon_cache_clear();
    }

    // The path found, relative to the fixture, or "" for nothing.
    static std::string find(std::string_view name, int size, IconFormats formats = IconFormats::png_and_svg)
    {
        const std::optional<std::string> path = icon_theme_find(name, size, formats);
        // Relative paths keep the expected strings independent of the temporary directory.
        return path ? fs::path(*path).lexically_relative(root).string() : std::string();
    }

    static inline fs::path root;
};

TEST(IconThemeIndex, ReadsDirectoriesParentsAndSizes)
{
    // Inherits keeps only A and hicolor: empty entries and names holding a slash or dots are
    // dropped. Among Directories, the empty, parent-escaping, absolute and a/../b entries are
    // rejected. missing-group has no group and nosize has a non-numeric Size. ../../etc is
    // rejected even though its group exists.
    const IconThemeIndex index = icon_theme_index_parse(
        "# a comment\n[Icon Theme]\r\nName=T\nInherits = A, , ../up, B/c, hicolor\n"
        "Directories=16/apps, scalable/apps,,../../etc,/abs,a/../b,plain,missing-group,nosize\n"
        "[16/apps]\nSize = 16\r\nType=Fixed\n"
        "[scalable/apps]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=512\nThreshold=7\n"
        "[plain]\nSize=22\nScale=2\n"
        "[nosize]\nSize=big\n"
        "[../../etc]\nSize=16\n");
    EXPECT_EQ(index.inherits, (std::vector<std::string>{"A", "hicolor"}));
    ASSERT_EQ(index.directories.size(), 3u);
    const IconDir& fixed = index.directories[0];
    EXPECT_EQ(fixed.path, "16/apps");
    EXPECT_EQ(fixed.type, IconDirType::fixed);
    EXPECT_EQ(fixed.size, 16);
    // A Fixed directory's range collapses to its own size.
    EXPECT_EQ(fixed.min_size, 16);
    EXPECT_EQ(fixed.max_size, 16);
    const IconDir& scalable = index.directories[1];
    EXPECT_EQ(scalable.type, IconDirType::scalable);
    EXPECT_EQ(scalable.min_size, 8);
    EXPECT_EQ(scalable.max_size, 512);
    // Threshold is read even for a Scalable directory.
    EXPECT_EQ(scalable.threshold, 7);
    const IconDir& plain = index.directories[2];
    EXPECT_EQ(plain.path, "plain");
    EXPECT_EQ(plain.type, IconDirType::threshold);
    // With no Type the directory is Threshold, with threshold 2 by default.
    EXPECT_EQ(plain.threshold, 2);
    EXPECT_EQ(plain.scale, 2);

    // Directories listed before their groups, groups of the same name read once, limits kept.
    std::string many = "[Icon Theme]\nInherits=";
    // Inherits entries past the limit are cut. Every Directories entry names the same group d, yet
    // each counts as its own directory until the cap.
    for (std::size_t k = 0; k < kIconThemeMaxInherits + 5; ++k)
        many += "p" + std::to_string(k) + ",";
    many += "\nDirectories=";
    for (std::size_t k = 0; k < kIconThemeMaxDirectories + 5; ++k)
        many += "d,";
    many += "\n[d]\nSize=1\n";
    const IconThemeIndex capped = icon_theme_index_parse(many);
    EXPECT_EQ(capped.inherits.size(), kIconThemeMaxInherits);
    EXPECT_EQ(capped.directories.size(), kIconThemeMaxDirectories);
    // The explicit length of 36 keeps the final NUL byte. A header missing its ']' and a Size
    // holding only a NUL leave no directory.
    EXPECT_TRUE(icon_theme_index_parse(std::string_view("[Icon Theme\nDirectories=a\n[a]\nSize=\0", 36))
                    .directories.empty());
}

TEST(IconThemeIndex, DirectoryMatchesSize)
{
    const auto dir = [](IconDirType type, int size, int min, int max, int threshold) {
        IconDir d;
        d.type = type;
        d.size = size;
        d.min_size = min;
        d.max_size = max;
        d.threshold = threshold;
        return d;
    };
    struct Case {
        IconDir dir;
        int size;
        bool png, svg;
    };
    // A Fixed directory matches only its exact size. A Scalable directory matches a PNG only at
    // its nominal 48 but an SVG anywhere from 8 to 512 inclusive. A Threshold directory of 24 with
    // threshold 3 matches 21 to 27 for both formats.
    const IconDir fixed = dir(IconDirType::fixed, 16, 16, 16, 2);
    const IconDir scalable = dir(IconDirType::scalable, 48, 8, 512, 2);
    const IconDir threshold = dir(IconDirType::threshold, 24, 24, 24, 3);
    for (const Case& c : {Case{fixed, 16, true, true}, Case{fixed, 17, false, false}, Case{fixed, 15, false, false},
                          Case{scalable, 8, false, true}, Case{scalable, 512, false, true},
                          Case{scalable, 48, true, true}, Case{scalable, 7, false, false},
                          Case{scalable, 513, false, false}, Case{threshold, 21, true, true},
                          Case{threshold, 27, true, true}, Case{threshold, 20, false, false},
                          Case{threshold, 28, false, false}}) {
        // The third argument selects SVG: false checks a PNG and true checks an SVG.
        EXPECT_EQ(icon_dir_matches(c.dir, c.size, false), c.png) << c.dir.size << " at " << c.size;
        EXPECT_EQ(icon_dir_matches(c.dir, c.size, true), c.svg) << c.dir.size << " at " << c.size << " svg";
    }
}

TEST_F(IconThemeTest, ChoosesTheSizeDrawn)
{
    struct Case {
        std::string_view name;
        int size;
        std::string found;
        IconFormats formats = IconFormats::png_and_svg;
    };
    // Traces: app at 20 has no exact size, so 32 is the nearest larger. app at 48 finds nothing
    // larger in User, so it takes User's largest smaller, 32, over hicolor's exact 48. thr at 28
    // lies within 24±4, while 29 does not and falls to 32. only-svg at 4 is below MinSize 8 but is
    // still served. second at 16 takes Second's 48 because no theme before it has the name.
    // app.png loses its extension, while path-like names and .. find nothing.
    const Case cases[] = {
        {"app", 16, "home-icons/User/16x16/apps/app.png"},
        {"app", 32, "home-icons/User/32x32/apps/app.png"},
        // No exact size: the nearest larger, shrunk when drawn; else the largest smaller.
        {"app", 20, "home-icons/User/32x32/apps/app.png"},
        {"app", 12, "home-icons/User/16x16/apps/app.png"},
        {"app", 48, "home-icons/User/32x32/apps/app.png"},   // the user's theme before hicolor's 48
        // A threshold directory matches around its size, before a larger file of a fixed directory.
        {"thr", 21, "home-icons/User/24/apps/thr.png"},
        {"thr", 28, "home-icons/User/24/apps/thr.png"},
        {"thr", 29, "home-icons/User/32x32/apps/thr.png"},
        {"thr", 40, "home-icons/User/32x32/apps/thr.png"},
        // An SVG of a scalable directory serves its whole range; a PNG of the size goes first.
        {"vec", 16, "home-icons/User/16x16/apps/vec.png"},
        {"vec", 40, "home-icons/User/scalable/apps/vec.svg"},
        {"vec", 100, "home-icons/User/scalable/apps/vec.svg"},
        {"vec", 40, "home-icons/User/16x16/apps/vec.png", IconFormats::png_only},
        {"only-svg", 4, "home-icons/User/scalable/apps/only-svg.svg"},
        {"only-svg", 16, "", IconFormats::png_only},
        // Directories of another scale are not ours.
        {"doubled", 16, ""},
        // The theme's icons in another base directory count too.
        {"extra", 16, "data-icons/User/16x16/apps/extra.png"},
        // Parents depth first (Mid, then Mid's Parent, before User's Second), cycles stopped.
        {"both", 48, "data-icons/Parent/48/both.png"},
        {"second", 16, "data-icons/Second/48/second.png"},
        {"hi", 16, "data-icons/hicolor/48x48/apps/hi.png"},
        {"loose", 48, "pixmaps/loose.png"},
        {"old", 16, ""},   // XPM is not drawn
        {"app.png", 16, "home-icons/User/16x16/apps/app.png"},
        {"nowhere", 16, ""},
        {"", 16, ""},
        {"..", 16, ""},
        {"16x16/apps/app", 16, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.name, c.size, c.formats), c.found) << c.name << " at " << c.size;
}

TEST_F(IconThemeTest, UnknownUserThemeFallsBackToHicolorAndPixmaps)
{
    // An unknown name, a path-like name and an empty name all skip User entirely, so extra is not
    // found and lookup goes straight to hicolor and then pixmaps.
    for (const std::string theme : {"NotInstalled", "../data-icons/User", ""}) {
        icon_theme_set_user_theme(theme);
        EXPECT_EQ(find("app", 16), "data-icons/hicolor/48x48/apps/app.png") << theme;
        EXPECT_EQ(find("extra", 16), "") << theme;
        EXPECT_EQ(find("loose", 16), "pixmaps/loose.png") << theme;
    }
}

// A menu of hundreds of icons lists each directory once; a reset reads them again and sees new icons.
TEST_F(IconThemeTest, DirectoriesAreListedOnceUntilReset)
{
    EXPECT_EQ(find("missing-0", 16), "");
    // Counters after the first lookup, which had to list directories and read index files.
    const IconThemeStats walked = icon_theme_stats();
    EXPECT_GT(walked.directories_listed, 0u);
    // 299 further misses at sizes 17 to 55, plus one hit, must not list another directory or read
    // another index.
    for (int k = 1; k < 300; ++k)
        EXPECT_EQ(find("missing-" + std::to_string(k), 16 + k % 40), "");
    EXPECT_EQ(find("app", 32), "home-icons/User/32x32/apps/app.png");
    EXPECT_EQ(icon_theme_stats().directories_listed, walked.directories_listed);
    EXPECT_EQ(icon_theme_stats().index_files_read, walked.index_files_read);

    write_icon(root / "home-icons/User/32x32/apps/fresh.png", 32);
    // The kept listings hide a file added after them.
    EXPECT_EQ(find("fresh", 32), "") << "answers are kept";
    // The clear drops the kept listings too, so the next lookup lists again and sees the new file.
    icon_cache_clear();
    EXPECT_EQ(find("fresh", 32), "home-icons/User/32x32/apps/fresh.png");
    fs::remove(root / "home-icons/User/32x32/apps/fresh.png");
}

TEST_F(IconThemeTest, CacheDrawsThemeIconsAtTheSizeAsked)
{
    ::testing::internal::CaptureStderr();
    const Image* small = icon_cache_get("app", 16, 16);
    const Image* large = icon_cache_get("app", 32, 32);
    // No 24 file exists, so the 32 pixel file is found and scaled down to 24.
    const Image* between = icon_cache_get("app", 24, 24);
    ASSERT_TRUE(small && large && between);
    EXPECT_EQ(small->width, 16u);
    EXPECT_EQ(large->width, 32u);
    EXPECT_EQ(between->width, 24u) << "the 32 pixel file, shrunk";
    // A repeated request returns the same cached image object.
    EXPECT_EQ(icon_cache_get("app", 16, 16), small);
    // Without SVG drawing, a PNG of the icon stands in, grown to the size asked; an icon found nowhere
    // draws nothing, silently.
    const Image* vec = icon_cache_get("vec", 40, 40);
    ASSERT_TRUE(vec);
    EXPECT_EQ(vec->width, 40u);
    EXPECT_FALSE(icon_cache_get("nowhere", 16, 16));
    EXPECT_FALSE(icon_cache_get("only-svg", 16, 16));
    // A full path to an SVG is not drawn either, and like the misses above writes nothing to
    // stderr.
    EXPECT_FALSE(icon_cache_get((root / "home-icons/User/scalable/apps/vec.svg").string(), 16, 16));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // A theme's file that cannot be read is said, once.
    ::testing::internal::CaptureStderr();
    // Three requests at two sizes produce exactly one message about the undecodable file.
    EXPECT_FALSE(icon_cache_get("broken", 16, 16));
    EXPECT_FALSE(icon_cache_get("broken", 16, 16));
    EXPECT_FALSE(icon_cache_get("broken", 15, 15));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vestrik: icon: file " + (root / "home-icons/User/16x16/apps/broken.png").string() +
                  " is not a PNG file.\n");
}

TEST(IconThemeUser, ThemeNameFromSettingsManagerThenGtkSettings)
{
    struct Case {
        std::string_view text;
        std::optional<std::string> name;
    };
    // The key counts only inside [Settings]. Spaces around '=', double quotes and a trailing CR
    // are stripped, commented lines are skipped, and the last of repeated keys wins.
    for (const Case& c : {Case{"[Settings]\ngtk-icon-theme-name=Papirus\n", "Papirus"},
                          Case{"[Settings]\ngtk-icon-theme-name = \"Quoted\"\r\n", "Quoted"},
                          Case{"[Other]\ngtk-icon-theme-name=No\n", std::nullopt},
                          Case{"gtk-icon-theme-name=NoGroup\n", std::nullopt},
                          Case{"[Settings]\n# gtk-icon-theme-name=Comment\n", std::nullopt},
                          Case{"[Settings]\ngtk-icon-theme-name=A\ngtk-icon-theme-name=B\n", "B"}})
        EXPECT_EQ(gtk_settings_icon_theme(c.text), c.name) << c.text;

    const fs::path config = fs::temp_directory_path() / ("vestrik-gtk-" + std::to_string(getpid()));
    fs::remove_all(config);
    // Pointing XDG_CONFIG_HOME at an empty directory leaves no settings file, so the choice is
    // "default".
    const ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(icon_theme_user_choice(std::nullopt), "default");
    write_text(config / "gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=FromGtk\n");
    EXPECT_EQ(icon_theme_user_choice(std::nullopt), "FromGtk");
    // A name from the settings manager wins over the file. An empty or path-like name is ignored
    // in favour of the file.
    EXPECT_EQ(icon_theme_user_choice("FromManager"), "FromManager");
    EXPECT_EQ(icon_theme_user_choice("../../escape"), "FromGtk") << "a name that is no theme directory";
    EXPECT_EQ(icon_theme_user_choice(""), "FromGtk");
    // A path-like name in the file is refused too, leaving "default".
    write_text(config / "gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=..\n");
    EXPECT_EQ(icon_theme_user_choice(std::nullopt), "default");
    fs::remove_all(config);
}

TEST(IconThemeUser, SearchPlacesFromTheEnvironment)
{
    const ScopedEnv home("HOME", "/home/u");
    {
        const ScopedEnv data_home("XDG_DATA_HOME", nullptr);
        const ScopedEnv data_dirs("XDG_DATA_DIRS", nullptr);
        // With both XDG variables unset, the bases are the home icon directories, then
        // /usr/local/share and /usr/share with icons appended. The only loose place is
        // /usr/share/pixmaps.
        const IconThemePaths paths = icon_theme_paths_from_env();
        EXPECT_EQ(paths.bases, (std::vector<std::string>{"/home/u/.icons", "/home/u/.local/share/icons",
                                                         "/usr/local/share/icons", "/usr/share/icons"}));
        EXPECT_EQ(paths.loose, (std::vector<std::string>{"/usr/share/pixmaps"}));
    }
    const ScopedEnv data_home("XDG_DATA_HOME", "relative/data");   // ignored, as an unset one
    // Empty and relative entries are dropped, doubled or trailing slashes are trimmed, and "/"
    // becomes "/icons".
    const ScopedEnv data_dirs("XDG_DATA_DIRS", "/a/::relative:/b//:/");
    EXPECT_EQ(icon_theme_paths_from_env().bases,
              (std::vector<std::string>{"/home/u/.icons", "/home/u/.local/share/icons", "/a/icons", "/b/icons",
                                        "/icons"}));
}

// The themes installed on this machine, when there are any.
TEST(IconThemeInstalled, AdwaitaIconsAtTwoSizes)
{
    if (!fs::exists("/usr/share/icons/Adwaita/index.theme"))
        GTEST_SKIP() << "Adwaita is not installed";
    // Paths come from the environment (set_paths with nullopt), narrowed to /usr/share, so only
    // the system's Adwaita is searched.
    const ScopedEnv data_dirs("XDG_DATA_DIRS", "/usr/share");
    icon_theme_set_paths(std::nullopt);
    icon_theme_set_user_theme("Adwaita");
    for (const std::string_view name : {"folder", "utilities-terminal"}) {
        for (const int size : {16, 48}) {
            const std::optional<std::string> path = icon_theme_find(name, size);
            ASSERT_TRUE(path) << name << " at " << size;
            EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
            EXPECT_NE(path->find("/Adwaita/"), std::string::npos) << *path;
            // Adwaita has folders at both sizes (its terminal has no 16 pixel picture but the symbolic one).
            if (name == "folder" && path->ends_with(".png")) {
                // For folder found as a PNG, the directory name must carry the requested size as
                // NxN.
                EXPECT_NE(path->find(std::to_string(size) + "x" + std::to_string(size)), std::string::npos)
                    << *path;
            }
            const Image* icon = icon_cache_get(std::string(name), size, size);
            ASSERT_TRUE(icon) << name << " at " << size;
            // The drawn icon may come out smaller than asked, but never larger.
            EXPECT_LE(icon->width, static_cast<unsigned>(size));
        }
    }
    // Restores the default theme and empties the cache so no installed icon stays for other tests.
    icon_theme_set_user_theme("default");
    icon_cache_clear();
}

}  // namespace
}  // namespace vestrik
