// The look of every popup menu, set once at start-up from the menu_style section.
#pragma once

#include "config/part_settings.h"

#include <cstdint>

namespace vestrik {

struct Font;

// The 1-pixel outline around every popup menu (its window's border) and every tooltip (drawn in its
// picture, so that it shows whatever the visual and the root window are).
inline constexpr std::uint32_t kMenuOutline = 0x000000;

// Resolves the menu_style section over the built-in defaults; the menu font is opened by the first menu.
void menu_style_apply(const PanelConfig& config);

// The style and font every menu is drawn with (the defaults and ":default" until applied).
const MenuStyleSettings& menu_style();
const Font& menu_font();

}  // namespace vestrik
