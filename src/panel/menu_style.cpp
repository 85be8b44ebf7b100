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
    // The font follows the style; menu_font opens it when a menu needs it.
    if (g_font)
        font_close(g_font);
    g_font = nullptr;
}

const MenuStyleSettings& menu_style()
{
    return g_style;
}

const Font& menu_font()
{
    // Opened when the first menu is built, not with the style: no menu shows before the panel does, so
    // the panel need not wait for the font at start-up. Menus built before the style was applied (tests)
    // get the default font.
    if (!g_font)
        g_font = font_open(g_style.font_name, g_style.font_size);
    return *g_font;
}

}  // namespace vestrik
