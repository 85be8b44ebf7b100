// The menu button, the left-most part of the panel: a press opens the application menu beside the dock at
// its monitor's left edge, and the command chosen in it runs once the menu has closed.
#pragma once

#include "panel/app_menu.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

// The button in the dock window; `menu` (which outlives the button) is read and drawn at the first press.
std::unique_ptr<Part> menu_button_new(const PartContext& context, AppMenu& menu);

}  // namespace vestrik
