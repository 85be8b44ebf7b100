/*
 * Finds the per-user configuration directory from the environment, creates it, and derives four
 * file paths in it; every path is built by join_path, which caps its length.
 */
#include "core/paths.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vestrik {

namespace {
constexpr std::size_t kPathBuffer = 2000;
}

std::string join_path(std::string_view dir, std::string_view name)
{
    std::string joined;
    joined.reserve(dir.size() + name.size() + 1);
    joined.append(dir).append("/").append(name);
    // A 2100-character directory gives a 1999-character result, which may lose the name entirely.
    if (joined.size() > kPathBuffer - 1)
        joined.resize(kPathBuffer - 1);
    return joined;
}

ConfigPaths config_paths_setup()
{
    std::string base;
    // Set but empty still wins: base "" gives directory "/vestrik".
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"))
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = join_path(home, ".config");
    else
        return {};

    const std::string dir = join_path(base, "vestrik");
    ::mkdir(base.c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);

    ConfigPaths paths;
    paths.config_file = join_path(dir, "config");
    paths.app_menu_file = join_path(dir, "appmenu");
    paths.left_box_file = join_path(dir, "leftbox");
    paths.right_box_file = join_path(dir, "rightbox");
    return paths;
}

}  // namespace vestrik
