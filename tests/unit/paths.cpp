// Paths of the configuration directory and its files.
#include "support/process.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "support/scoped_env.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vestrik {
namespace {

using test::ScopedEnv;

using test::TempDir;

// join_path puts a slash between its parts and cuts the result to 1999 characters, dropping
// characters from the end, even inside the name.
TEST(JoinPath, JoinsAndCutsAt1999Characters)
{
    EXPECT_EQ(join_path("/home/u", ".config"), "/home/u/.config");
    // An empty directory still gets the slash. The empty XDG_CONFIG_HOME case below relies on the
    // same rule.
    EXPECT_EQ(join_path("", "vestrik"), "/vestrik");

    const std::string long_dir(2000, 'd');
    // 2000 characters already pass the cap, so neither the slash nor "config" survive.
    EXPECT_EQ(join_path(long_dir, "config"), std::string(1999, 'd'));
    const std::string exact(1990, 'e');
    // 1990 + 1 + 8 = 1999, so nothing is cut; on the next line the ninth digit is the one
    // character over.
    EXPECT_EQ(join_path(exact, "12345678"), exact + "/12345678");   // exactly 1999
    EXPECT_EQ(join_path(exact, "123456789"), exact + "/12345678");  // one over
}

// Keeps only the permission bits and returns 0 when stat fails, so the tests read 0 as "the path
// was not created".
mode_t mode_of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

TEST(ConfigPaths, XdgConfigHomeWinsOverHome)
{
    TempDir xdg, home;
    const std::string base = xdg.str() + "/cfg";
    ScopedEnv x("XDG_CONFIG_HOME", base), h("HOME", home.str());
    const ConfigPaths paths = config_paths_setup();
    EXPECT_EQ(paths.config_file, base + "/vestrik/config");
    EXPECT_EQ(paths.app_menu_file, base + "/vestrik/appmenu");
    EXPECT_EQ(paths.left_box_file, base + "/vestrik/leftbox");
    EXPECT_EQ(paths.right_box_file, base + "/vestrik/rightbox");
    // Only the temporary directory existed, so setup made both "cfg" and "cfg/vestrik", each with
    // mode 0700.
    EXPECT_EQ(mode_of(base), 0700u);
    EXPECT_EQ(mode_of(base + "/vestrik"), 0700u);
    EXPECT_EQ(mode_of(home.str() + "/.config"), 0u);   // HOME untouched
}

TEST(ConfigPaths, HomeConfigIsTheFallbackAndExistingDirectoriesAreKept)
{
    TempDir home;
    // .config exists beforehand with 0755. Setup must leave that mode alone while still creating
    // vestrik inside it as 0700.
    ASSERT_EQ(::mkdir((home.str() + "/.config").c_str(), 0755), 0);
    ScopedEnv x("XDG_CONFIG_HOME", std::nullopt), h("HOME", home.str());
    const ConfigPaths paths = config_paths_setup();
    EXPECT_EQ(paths.config_file, home.str() + "/.config/vestrik/config");
    EXPECT_EQ(mode_of(home.str() + "/.config"), 0755u);
    EXPECT_EQ(mode_of(home.str() + "/.config/vestrik"), 0700u);
}

TEST(ConfigPaths, EmptyXdgConfigHomeCountsAsSet)
{
    TempDir home;
    ScopedEnv x("XDG_CONFIG_HOME", ""), h("HOME", home.str());
    const ConfigPaths paths = config_paths_setup();
    // An empty base joins to a leading slash, as join_path("", ...) shows above.
    EXPECT_EQ(paths.config_file, "/vestrik/config");
    EXPECT_EQ(paths.right_box_file, "/vestrik/rightbox");
}

TEST(ConfigPaths, NeitherVariableMeansNoPaths)
{
    ScopedEnv x("XDG_CONFIG_HOME", std::nullopt), h("HOME", std::nullopt);
    const ConfigPaths paths = config_paths_setup();
    // Each field converts to false.
    EXPECT_FALSE(paths.config_file);
    EXPECT_FALSE(paths.app_menu_file);
    EXPECT_FALSE(paths.left_box_file);
    EXPECT_FALSE(paths.right_box_file);
}

TEST(ConfigPaths, MissingGrandparentIsNotAnError)
{
    TempDir tmp;
    ScopedEnv x("XDG_CONFIG_HOME", tmp.str() + "/missing/deeper"), h("HOME", tmp.str());
    const ConfigPaths paths = config_paths_setup();
    EXPECT_EQ(paths.config_file, tmp.str() + "/missing/deeper/vestrik/config");
    // The grandparent is not created, yet the paths are still returned.
    EXPECT_EQ(mode_of(tmp.str() + "/missing"), 0u);
}

}  // namespace
}  // namespace vestrik
