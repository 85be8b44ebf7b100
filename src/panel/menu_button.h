// The menu button, the left-most part of the panel: a press opens the application menu above the panel at
// the screen's left edge, and the command chosen in it runs once the menu has closed.
#pragma once

#include "panel/slot.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vestrik {

// Builds the button in the dock window, loads the application menu and fills the slot.
void menu_button_build(::Window parent, int panel_y, int panel_height, const std::optional<std::string>& app_menu_file,
                       PanelSlot* slot, std::uint32_t bg);

}  // namespace vestrik
