#include "panel/menu_style.h"

#include "gfx/font.h"

namespace vestrik {

namespace {

MenuStyleSettings g_style;
Font* g_font = nullptr;

}  // namespace

void menu_style_apply(const PanelConfig& config)
{
    g_style = menu_style_settings(config);
    g_font = font_open(g_style.font_name, g_style.font_size);
}

const MenuStyleSettings& menu_style()
{
    return g_style;
}

const Font& menu_font()
{
    // Menus built before the style was applied (tests) get the default font.
    if (!g_font)
        g_font = font_open(g_style.font_name, g_style.font_size);
    return *g_font;
}

}  // namespace vestrik
