// The two launcher boxes, left (0) and right (1) of the taskbar: a row of icon buttons read from a menu
// file, each running its command when pressed.
#pragma once

#include "panel/slot.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vestrik {

// Further commands in a file are ignored.
inline constexpr int kLauncherMaxButtons = 40;

// Stores the settings both boxes share and the box's slot, then builds the box from `path` (or only clears
// it when there is no path).
void launcher_box_setup(::Window parent, int height, int index, const std::optional<std::string>& path,
                        int button_size, int spacing, std::uint32_t bg, PanelSlot* slot);

// Rebuilds a box from its file with the stored settings. A file without top-level commands leaves the box
// (and its slot) empty.
void launcher_box_build(int index, const std::optional<std::string>& path);

// Removes the box's window, buttons and picture.
void launcher_box_clear(int index);

}  // namespace vestrik
