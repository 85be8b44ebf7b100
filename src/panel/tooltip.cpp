#include "panel/tooltip.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "panel/menu_style.h"
#include "panel/popup_menu.h"
#include "panel/taskbar_layout.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vestrik {
namespace {

// Longest name kept: far more than a screen shows.
constexpr std::size_t kMaxTextBytes = 4096;

using Clock = std::chrono::steady_clock;

struct Tooltip {
    DockPlacement dock;
    ::Window part = 0;            // the item the pointer rests on: its part window and key
    long key = -1;
    std::string text;
    int root_x = 0;
    std::optional<Rect> row;      // a menu row's tooltip shows beside this row, not beside the dock
    bool pending = false;         // resting; shown at `due`
    Clock::time_point due;
    ::Window window = 0;          // the tooltip shown, or 0
    SurfacePtr surface;
    std::vector<std::int32_t> codepoints;
    TextBitmap bitmap;
};

Tooltip g_tip;

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

int on_expose(void*, XEvent* event)
{
    if (g_tip.surface)
        redraw_exposed(g_tip.window, *g_tip.surface, event->xexpose);
    return 0;
}

void hide()
{
    if (g_tip.window) {
        handler_remove_window(g_tip.window);
        XDestroyWindow(display_state().display, g_tip.window);
        g_tip.window = 0;
    }
    g_tip.surface.reset();
}

// The text as the menus draw theirs, cut with an ellipsis where it would pass clip_width.
void render_text(const Font& font, int clip_width)
{
    taskbar_title_codepoints(g_tip.text, g_tip.codepoints);
    text_render_cut(font, g_tip.codepoints, g_tip.bitmap, clip_width);
}

void show()
{
    hide();
    const Font& font = menu_font();
    const MenuStyleSettings& style = menu_style();
    const int pad = scaled(kTooltipPad, style.scale);
    const ScreenArea& monitor = g_tip.dock.monitor;
    render_text(font, std::max(1, monitor.width - 2 * pad - 2));
    const int text_w = std::min(static_cast<int>(g_tip.bitmap.width), std::max(1, monitor.width));
    const int w = text_w + 2 * pad;
    const int h = font.line_height + 2 * pad;
    const Rect r = g_tip.row ? tooltip_place_beside(w + 2, h + 2, *g_tip.row, monitor)
                             : tooltip_place(w + 2, h + 2, g_tip.root_x, g_tip.dock);

    // The text on the menus' background inside the menus' outline.
    g_tip.surface = surface_create(static_cast<unsigned>(w + 2), static_cast<unsigned>(h + 2));
    Surface& s = *g_tip.surface;
    const std::uint32_t bg = rgb(style.bg);
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
    draw_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, kMenuOutline);
    draw_coverage(s.pixels, s.width, s.height, 1 + pad, 1 + pad, g_tip.bitmap.coverage.data(),
                  static_cast<int>(g_tip.bitmap.width), g_tip.bitmap.height, 0, 0, rgb(style.fg), bg, text_w,
                  g_tip.bitmap.height);

    // Override-redirect, never focused: it only shows a name.
    const DisplayState& ds = display_state();
    g_tip.window = create_child_window(ds.root, r.x, r.y, static_cast<unsigned>(s.width),
                                       static_cast<unsigned>(s.height), ExposureMask, 0);
    XClassHint hint{};
    char name[] = "tooltip";
    char cls[] = "Vestrik";
    hint.res_name = name;
    hint.res_class = cls;
    XSetClassHint(ds.display, g_tip.window, &hint);
    XChangeProperty(ds.display, g_tip.window, atoms().net_wm_name, atoms().utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(g_tip.text.data()), static_cast<int>(g_tip.text.size()));
    set_no_input_hint(g_tip.window);
    handler_install(g_tip.window, Expose, nullptr, on_expose);
}

void forget_item()
{
    g_tip.part = 0;
    g_tip.key = -1;
    g_tip.pending = false;
    g_tip.text.clear();
}

}  // namespace

void tooltip_hover(const DockPlacement& dock, ::Window part, long key, std::string_view text, int root_x)
{
    if (part == g_tip.part && key == g_tip.key) {
        // The same item, renamed (a window's new title): a shown tooltip says the new name.
        text = text.substr(0, kMaxTextBytes);
        if (text == g_tip.text)
            return;
        g_tip.text.assign(text);
        if (g_tip.text.empty()) {
            hide();
            g_tip.pending = false;
        } else if (g_tip.window) {
            show();
        }
        return;
    }
    hide();
    g_tip.dock = dock;
    g_tip.row.reset();
    g_tip.part = part;
    g_tip.key = key;
    g_tip.text.assign(text.substr(0, kMaxTextBytes));
    g_tip.root_x = root_x;
    g_tip.pending = !g_tip.text.empty();
    g_tip.due = Clock::now() + std::chrono::milliseconds(kTooltipDelayMs);
}

void tooltip_hover_row(::Window menu, long key, std::string_view text, const Rect& row, const ScreenArea& monitor)
{
    if (menu == g_tip.part && key == g_tip.key)
        return;
    hide();
    g_tip.dock = DockPlacement{};
    g_tip.dock.monitor = monitor;
    g_tip.row = row;
    g_tip.part = menu;
    g_tip.key = key;
    g_tip.text.assign(text.substr(0, kMaxTextBytes));
    g_tip.pending = !g_tip.text.empty();
    g_tip.due = Clock::now() + std::chrono::milliseconds(kTooltipDelayMs);
}

void tooltip_leave(::Window part)
{
    if (part != g_tip.part)
        return;
    hide();
    forget_item();
}

void tooltip_press(::Window part)
{
    hide();
    // The item stays the one under the pointer, so resting on it shows nothing until it moves on.
    if (part == g_tip.part)
        g_tip.pending = false;
}

void tooltip_forget(::Window part, long key)
{
    if (part == g_tip.part && key == g_tip.key) {
        hide();
        forget_item();
    }
}

long tooltip_item(::Window part)
{
    return part == g_tip.part ? g_tip.key : -1;
}

void tooltip_reset()
{
    hide();
    forget_item();
}

int tooltip_timers()
{
    if (!g_tip.pending)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(g_tip.due - Clock::now()).count();
    if (left > 0)
        return static_cast<int>(std::min<long long>(left, kTooltipDelayMs));
    g_tip.pending = false;
    // An open menu is what the user looks at: no tooltip of the dock over it, only the menu's own.
    if (g_tip.row || !popup_menu_any_open())
        show();
    return -1;
}

Rect tooltip_place_beside(int width, int height, const Rect& row, const ScreenArea& m)
{
    long long x = static_cast<long long>(row.x) + row.width + kTooltipGap;
    if (x + width > static_cast<long long>(m.x) + m.width)
        x = static_cast<long long>(row.x) - kTooltipGap - width;
    long long y = row.y;
    x = std::max<long long>(std::min<long long>(x, static_cast<long long>(m.x) + m.width - width), m.x);
    y = std::max<long long>(std::min<long long>(y, static_cast<long long>(m.y) + m.height - height), m.y);
    return {static_cast<int>(x), static_cast<int>(y), width, height};
}

Rect tooltip_place(int width, int height, int pointer_x, const DockPlacement& dock)
{
    const ScreenArea& m = dock.monitor;
    const PanelGeometry& g = dock.geometry;
    long long x = static_cast<long long>(pointer_x) - width / 2;
    long long y = dock.edge == PanelEdge::kTop ? static_cast<long long>(g.y) + g.height + kTooltipGap
                                               : static_cast<long long>(g.y) - kTooltipGap - height;
    // Inside the monitor; one larger than it starts at its left or top edge.
    x = std::max<long long>(std::min<long long>(x, static_cast<long long>(m.x) + m.width - width), m.x);
    y = std::max<long long>(std::min<long long>(y, static_cast<long long>(m.y) + m.height - height), m.y);
    return {static_cast<int>(x), static_cast<int>(y), width, height};
}

}  // namespace vestrik
