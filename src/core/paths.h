// The per-user configuration directory and the paths of the files in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestrik {

// "%s/%s" cut to 1999 characters, like every path the panel builds.
std::string join_path(std::string_view dir, std::string_view name);

struct ConfigPaths {
    std::optional<std::string> config_file;   // absent without XDG_CONFIG_HOME and HOME
    std::optional<std::string> app_menu_file;
    std::optional<std::string> left_box_file;
    std::optional<std::string> right_box_file;
};

// Forms $XDG_CONFIG_HOME/vestrik (even when empty), else $HOME/.config/vestrik, creates it and its
// base with mode 0700 (failures ignored) and returns the paths of the files in it.
ConfigPaths config_paths_setup();

}  // namespace vestrik
