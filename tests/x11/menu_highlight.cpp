// The highlight of a popup menu row, in-process: by default the row's band is exclusive-ored with
// `hilight` (as it always was, icon included); with hilight_fg or hilight_bg given the band is drawn
// again in those colours, the icon as it is and the label without fringes of other colours, and the row
// left behind is drawn back exactly as it was.
#include "support/suite.h"
#include "support/panel_events.h"

#include "config/config.h"
#include "core/display.h"
#include "panel/menu_style.h"
#include "panel/popup_menu.h"

#include <algorithm>
#include <vector>

namespace vestrik::test {
namespace {

constexpr std::uint32_t kIconRed = 0xFF0000;

class MenuHighlight : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server_with_panel_layers({.width = 800, .height = 600}); }
    void TearDown() override { menu_style_apply(PanelConfig{}); }
};

// Whether every channel of p lies between those of a and b: a blend of the two and nothing else.
bool between(std::uint32_t p, std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = p >> shift & 0xFF, ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        if (c < std::min(ca, cb) || c > std::max(ca, cb))
            return false;
    }
    return true;
}

// The band of rows [y, y + h) of a picture `width` wide, as 0xRRGGBB (the server's visual is 24-bit
// TrueColor with the usual shifts).
std::vector<std::uint32_t> band(const std::vector<std::uint32_t>& pixels, int width, int y, int h)
{
    return {pixels.begin() + static_cast<std::ptrdiff_t>(y) * width,
            pixels.begin() + static_cast<std::ptrdiff_t>(y + h) * width};
}

TEST_F(MenuHighlight, SolidInTheGivenColoursOrExclusiveOrWhenNoneIsGiven)
{
    struct Case {
        const char* config;
        bool solid;
        std::uint32_t xor_with, fg, bg;   // the colours the highlighted row shows
    };
    const Case cases[] = {
        {"", false, 0xFFFFFF, 0, 0},
        {"menu_style { hilight 0x3B270F }", false, 0x3B270F, 0, 0},
        {"menu_style { hilight_bg 0x3465A4 }", true, 0, 0xFFFFFF, 0x3465A4},
        {"menu_style { bg 0x202020 fg 0xE0E0E0 sepcolor 0x404040 hilight_fg 0xFFFFFF hilight_bg 0x3465A4 }", true,
         0, 0xFFFFFF, 0x3465A4},
    };
    std::vector<std::uint32_t> icon(16 * 16, 0xFF000000 | kIconRed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        PanelConfig config;
        ASSERT_TRUE(config_load_text(c.config, "cfg", config).clean());
        menu_style_apply(config);
        PopupMenuPtr menu = popup_menu_new();
        popup_menu_add_command(menu.get(), 16, 16, icon.data(), "Red icon", 1);
        popup_menu_add_separator(menu.get());
        PopupMenu* sub = popup_menu_add_submenu(menu.get(), 16, 16, icon.data(), "More", popup_menu_new());
        popup_menu_add_command(sub, 0, 0, nullptr, "Inner", 2);
        popup_menu_render(sub);
        popup_menu_render(menu.get());
        const std::vector<std::uint32_t> normal = popup_menu_picture(menu.get());
        const int w = menu->width;

        const PopupOpened opened = popup_menu_open(menu.get(), 32, 100);
        const Rect r = window_rect(dpy(), opened.window).value_or(Rect{});
        // The pointer on a row: the picture changes there, and the window shows what the picture holds.
        const auto rest_on = [&](int index) {
            const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
            pointer_move(dpy(), r.x + 10, r.y + item.y + item.height / 2);
            EXPECT_TRUE(pump_panel_events_until([&] { return menu->highlighted == index; }));
            // (A submenu's window covers the menu's last column.)
            EXPECT_TRUE(pump_panel_events_until([&] {
                const std::vector<std::uint32_t> picture = popup_menu_picture(menu.get());
                const PixelGrab g = grab_pixels(dpy(), opened.window, 0, 0, w - 1, menu->height);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x)
                        if (g.at(x, y) != picture[static_cast<std::size_t>(y) * w + x])
                            return false;
                return g.width == w - 1;
            })) << "the window shows the picture";
        };

        for (const int index : {0, 2}) {
            rest_on(index);
            const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
            const std::vector<std::uint32_t> before = band(normal, w, item.y, item.height);
            const std::vector<std::uint32_t> shown = popup_menu_picture(menu.get());
            const std::vector<std::uint32_t> lit = band(shown, w, item.y, item.height);
            std::size_t icon_pixels = 0, label_pixels = 0;
            for (std::size_t i = 0; i < lit.size(); ++i) {
                if (!c.solid) {
                    ASSERT_EQ(lit[i], before[i] ^ c.xor_with) << "pixel " << i;
                    continue;
                }
                if (before[i] == kIconRed) {
                    ++icon_pixels;
                    ASSERT_EQ(lit[i], kIconRed) << "the icon is as it was, pixel " << i;
                } else {
                    ASSERT_TRUE(between(lit[i], c.fg, c.bg)) << std::hex << lit[i] << " at pixel " << std::dec << i;
                    label_pixels += lit[i] != c.bg;
                }
            }
            if (c.solid) {
                EXPECT_EQ(icon_pixels, 16u * 16u);
                EXPECT_GT(label_pixels, 30u) << "the label (and the arrow) in hilight_fg";
            }
            // Everything outside the row is as it was.
            for (int y = 0; y < menu->height; ++y) {
                if (y < item.y || y >= item.y + item.height) {
                    ASSERT_TRUE(std::equal(shown.begin() + y * w, shown.begin() + (y + 1) * w,
                                           normal.begin() + y * w))
                        << "row " << y;
                }
            }
        }
        // Back on the first row: the submenu's row is drawn back exactly as rendered.
        rest_on(0);
        const MenuItem& more = menu->items[2];
        EXPECT_EQ(band(popup_menu_picture(menu.get()), w, more.y, more.height),
                  band(normal, w, more.y, more.height));
        menu.reset();
        XSync(display_state().display, False);
        EXPECT_FALSE(window_exists(dpy(), opened.window));
    }
}

}  // namespace
}  // namespace vestrik::test
