// The look of every popup menu, set once at start-up from the menu_style section.
#pragma once

#include "config/part_settings.h"

namespace vestrik {

struct Font;

// Resolves the menu_style section over the built-in defaults; the menu font is opened by the first menu.
void menu_style_apply(const PanelConfig& config);

// The style and font every menu is drawn with (the defaults and ":default" until applied).
const MenuStyleSettings& menu_style();
const Font& menu_font();

}  // namespace vestrik
