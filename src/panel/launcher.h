// The two launcher boxes, left and right of the taskbar: a row of icon buttons read from a menu file, each
// running its command when pressed.
#pragma once

#include "panel/part.h"

#include <memory>
#include <optional>
#include <string>

namespace vestrik {

// Further commands in a file are ignored.
inline constexpr int kLauncherMaxButtons = 40;

struct LauncherBoxSettings {
    MenuFileKind kind = MenuFileKind::left_box;   // which file it shows: left_box or right_box
    std::optional<std::string> path;            // that file; none without a configuration directory
    int button_size = 24;                       // largest icon size of a button
    int spacing = 2;                            // gap between buttons
};

// A box built from its file. A file without top-level commands leaves the box absent (no window, no
// room); the box follows the entries the settings window saves to its file.
std::unique_ptr<Part> launcher_box_new(const PartContext& context, const LauncherBoxSettings& settings);

}  // namespace vestrik
