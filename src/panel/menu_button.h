// The menu button, the left-most part of the panel: a press opens the application menu above the panel at
// the screen's left edge, and the command chosen in it runs once the menu has closed.
#pragma once

#include "panel/layout.h"
#include "panel/slot.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace vestrik {

// Builds the button in the dock window and fills the slot. The application menu it opens is loaded
// separately (app_menu_load), when the dock is first shown.
void menu_button_build(::Window parent, int panel_y, int panel_height, PanelSlot* slot, std::uint32_t bg);
// Where the dock is now: the menu opens beside it.
void menu_button_set_placement(const DockPlacement& dock);

}  // namespace vestrik
