#include "panel/taskbar.h"

#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/utf8.h"
#include "panel/client_table.h"
#include "panel/popup_menu.h"
#include "panel/root_properties.h"
#include "panel/taskbar_layout.h"
#include "panel/tooltip.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vestrik {
namespace {

// A button names its window by id: the window's record is looked up at each use, so a window destroyed
// before the root's client list drops it leaves nothing behind to read.
struct TaskbarButton {
    ::Window window = 0;
    int x = 0;
    int width = 0;
};

struct Taskbar {
    // The picture of the buttons: as high as the taskbar, as wide as its buttons have ever reached (see
    // cover). The rest of the taskbar is plain background, painted straight into the window.
    SurfacePtr surface;
    ::Window window = 0;
    int width = 0;
    int height = 0;
    DockPlacement dock;   // where the dock is on the screen; the window menu opens beside it
    TaskbarSettings settings;
    TaskbarMetrics metrics;
    Font* font = nullptr;
    PanelSlot* slot = nullptr;
    std::vector<TaskbarButton> buttons;   // at most kTaskbarMaxButtons
    std::uint32_t current_desktop = 0;
    ::Window active_window = 0;
    int pressed_index = -1;
    int pressed_button = -1;
    int pointer_x = -1;   // where the pointer last moved in the taskbar, for its tooltip
    ::Window pressed_window = 0;
    PopupMenuPtr window_menu;
    long window_menu_desktop = -1;
    ::Window window_menu_target = 0;
    // Reused on every drawing, so a refresh allocates nothing once warmed up.
    std::vector<std::int32_t> codepoints;
    TextBitmap text;
    // Changes waiting for the end of the batch of events (taskbar_redraw_dirty).
    bool dirty = false;
    bool active_dirty = false;
    std::vector<::Window> retitled;   // at most kTaskbarMaxButtons; more make the whole taskbar dirty
    // Each listed window's place in the order windows first appeared: the buttons keep it whatever order
    // the root's list comes in (some window managers reorder it when a window is minimised, and the
    // buttons would jump under the pointer). Only windows the list still names are kept.
    std::unordered_map<::Window, std::uint64_t> first_seen;
    std::uint64_t next_seen = 0;
    std::vector<std::pair<std::uint64_t, ::Window>> listed;   // reused: (first seen, window)
};

Taskbar g_bar;

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

void redisplay(int x, int y, int w, int h)
{
    window_clear_area(g_bar.window, x, y, w, h);
}

// Renders only as much of the title as can show: rendering stops where the pen passes the clip, so
// the cost follows the button's width, not the title's length (which the client table bounds). No
// count of code points is taken as a width: zero-width marks would use it up before any visible glyph.
// A title too wide for its button ends with an ellipsis after the glyphs that fit before it.
void render_title(std::string_view title, int clip_width)
{
    taskbar_title_codepoints(title, g_bar.codepoints);
    text_render_codepoints(*g_bar.font, g_bar.codepoints, g_bar.text, clip_width);
    if (static_cast<long>(g_bar.text.width) <= clip_width)
        return;
    const std::span<const std::int32_t> ellipsis = text_ellipsis(*g_bar.font);
    const long room = clip_width - text_width(*g_bar.font, ellipsis);
    std::size_t keep = room > 0 ? text_fitting_prefix(*g_bar.font, g_bar.codepoints, room) : 0;
    while (keep > 0 && g_bar.codepoints[keep - 1] == ' ')
        --keep;
    g_bar.codepoints.resize(keep);
    g_bar.codepoints.insert(g_bar.codepoints.end(), ellipsis.begin(), ellipsis.end());
    text_render_codepoints(*g_bar.font, g_bar.codepoints, g_bar.text, clip_width);
}

// Whether a button is drawn in the attention colour: its window asks for attention and is not the
// active one. Becoming active settles the request until the window asks anew.
bool wants_attention(const TaskbarButton& button)
{
    ClientWindow* client = client_find(button.window);
    if (!client || !client_wants_attention(client))
        return false;
    if (button.window == g_bar.active_window && g_bar.active_window != 0) {
        client->urgency_seen = true;
        return false;
    }
    return true;
}

std::string_view title_of(::Window window)
{
    ClientWindow* client = client_find(window);
    return client && client_title(client) && client->title ? std::string_view(*client->title) : "Window";
}

void draw_button(const TaskbarButton& button)
{
    Surface& s = *g_bar.surface;
    const TaskbarSettings& st = g_bar.settings;
    ClientWindow* client = client_find(button.window);
    const int line_height = g_bar.font ? g_bar.font->line_height : 0;
    const std::uint32_t bg = wants_attention(button) ? rgb(st.urgent) : rgb(st.bg);
    if (bg != rgb(st.bg))
        fill_rect(s.pixels, s.width, s.height, button.x, 0, button.width, g_bar.height, bg);

    int icon_w = 0, icon_h = 0;
    const bool has_icon = client && client_icon(client, static_cast<unsigned>(std::max(1, st.icon_size)),
                                      static_cast<unsigned>(std::max(1, st.icon_size)));
    if (has_icon) {
        icon_w = client->icon_width;
        icon_h = client->icon_height;
    }
    const ButtonPlacement p = taskbar_place_button(g_bar.metrics, button.x, button.width, g_bar.height,
                                                   line_height, icon_w, icon_h);
    if (has_icon && p.icon_w > 0 && p.icon_h > 0)
        draw_image(s.pixels, s.width, s.height, p.icon_x, p.icon_y, client->icon_pixels.data(), icon_w, icon_h,
                   p.icon_src_x, p.icon_src_y, p.icon_w, p.icon_h, bg);

    if (g_bar.font && p.text_w > 0) {
        render_title(title_of(button.window), p.text_w);
        const int w = std::min(static_cast<int>(g_bar.text.width), p.text_w);
        const int h = std::min(g_bar.text.height, g_bar.height - p.text_y);
        if (w > 0 && h > 0)
            draw_coverage(s.pixels, s.width, s.height, p.text_x, p.text_y, g_bar.text.coverage.data(),
                          static_cast<int>(g_bar.text.width), g_bar.text.height, 0, 0, rgb(st.fg), bg, w, h);
    }
    draw_rect(s.pixels, s.width, s.height, button.x, 0, button.width, g_bar.height, rgb(st.border));
}

const TaskbarButton* button_of(::Window window)
{
    for (const TaskbarButton& b : g_bar.buttons)
        if (b.window == window)
            return &b;
    return nullptr;
}

const TaskbarButton* button_at(int x)
{
    for (const TaskbarButton& b : g_bar.buttons)
        if (b.x <= x && x < b.x + b.width)
            return &b;
    return nullptr;
}

// The pointer on a button shows its window's whole title after a rest; between buttons nothing.
int on_motion(void*, XEvent* event)
{
    const bool crossing = event->type == EnterNotify;
    const int x = crossing ? event->xcrossing.x : event->xmotion.x;
    const int root_x = crossing ? event->xcrossing.x_root : event->xmotion.x_root;
    g_bar.pointer_x = x;
    if (const TaskbarButton* b = button_at(x))
        tooltip_hover(g_bar.window, static_cast<long>(b->window), title_of(b->window), root_x);
    else
        tooltip_leave(g_bar.window);
    return 0;
}

int on_leave(void*, XEvent*)
{
    g_bar.pointer_x = -1;
    tooltip_leave(g_bar.window);
    return 0;
}

void draw_frame(const TaskbarButton& b, std::uint32_t colour)
{
    Surface& s = *g_bar.surface;
    draw_rect(s.pixels, s.width, s.height, b.x + 1, 1, b.width - 2, g_bar.height - 2, colour);
    draw_rect(s.pixels, s.width, s.height, b.x + 2, 2, b.width - 4, g_bar.height - 4, colour);
    redisplay(b.x + 1, 1, b.width - 2, g_bar.height - 2);
}

void invert_button(int index)
{
    const TaskbarButton& b = g_bar.buttons[static_cast<std::size_t>(index)];
    Surface& s = *g_bar.surface;
    xor_rect(s.pixels, s.width, s.height, b.x, 0, b.width, g_bar.height, 0xFFFFFF);
    redisplay(b.x, 0, b.width, g_bar.height);
}

// Where the button's icon and title go, whatever the icon's size.
ButtonPlacement placement(const TaskbarButton& b)
{
    const int line_height = g_bar.font ? g_bar.font->line_height : 0;
    return taskbar_place_button(g_bar.metrics, b.x, b.width, g_bar.height, line_height, 0, 0);
}

// Whether the button's picture stays inside its own rectangle; negative paddings from the settings can
// make its icon or title reach past it.
bool stays_inside(const TaskbarButton& b)
{
    const ButtonPlacement p = placement(b);
    return p.icon_x >= b.x && (p.text_w <= 0 || (p.text_x >= b.x && p.text_x + p.text_w <= b.x + b.width));
}

// Whether the button draws any of its window's title.
bool shows_title(const TaskbarButton& b)
{
    return g_bar.font && placement(b).text_w > 0;
}

// Draws one button again as a whole drawing leaves it: background, icon, title, outline, the active
// frame (on the first button of the active window) and a held press; then redisplays only its
// rectangle. False when its picture could reach past its own rectangle (negative paddings from the
// settings), where only a whole drawing gives the same pixels.
bool redraw_button(std::size_t index)
{
    const TaskbarButton& b = g_bar.buttons[index];
    if (!stays_inside(b))
        return false;
    Surface& s = *g_bar.surface;
    fill_rect(s.pixels, s.width, s.height, b.x, 0, b.width, g_bar.height, rgb(g_bar.settings.bg));
    draw_button(b);
    if (b.window == g_bar.active_window && button_of(b.window) == &b) {
        draw_rect(s.pixels, s.width, s.height, b.x + 1, 1, b.width - 2, g_bar.height - 2, rgb(g_bar.settings.active));
        draw_rect(s.pixels, s.width, s.height, b.x + 2, 2, b.width - 4, g_bar.height - 4, rgb(g_bar.settings.active));
    }
    if (g_bar.pressed_index == static_cast<int>(index))
        xor_rect(s.pixels, s.width, s.height, b.x, 0, b.width, g_bar.height, 0xFFFFFF);
    redisplay(b.x, 0, b.width, g_bar.height);
    return true;
}

int on_expose(void*, XEvent* event)
{
    const XExposeEvent& e = event->xexpose;
    redraw_exposed(g_bar.window, *g_bar.surface, e);
    const int covered = g_bar.surface->width;
    if (e.x + e.width > covered) {
        const int x = std::max(e.x, covered);
        fill_window_rect(g_bar.window, x, e.y, e.x + e.width - x, e.height, pixel_from_rgb(rgb(g_bar.settings.bg)));
    }
    return 0;
}

int on_window_menu_closed(void*, XEvent* event)
{
    handler_remove(event->xany.window, DestroyNotify);
    if (!g_bar.window_menu)
        return 0;
    popup_menu_set_ready(g_bar.window_menu.get());
    const int chosen = popup_menu_chosen(g_bar.window_menu.get());
    if (chosen == 1)
        request_window_close(g_bar.window_menu_target);
    else if (chosen >= 1000 && chosen <= 1999)
        request_window_desktop(g_bar.window_menu_target, chosen - 1000);
    return 0;
}

void build_window_menu()
{
    g_bar.window_menu = popup_menu_new();
    const unsigned count = std::min(get_desktop_count().value_or(1), kWindowMenuMaxDesktops);
    for (unsigned k = 1; k <= count; ++k) {
        if (k - 1 == g_bar.current_desktop)
            continue;
        char text[32];
        std::snprintf(text, sizeof text, "Move to [%u]", k);
        popup_menu_add_command(g_bar.window_menu.get(), 0, 0, nullptr, text, 999 + static_cast<int>(k));
    }
    popup_menu_add_command(g_bar.window_menu.get(), 0, 0, nullptr, "Close", 1);
    popup_menu_render(g_bar.window_menu.get());
    g_bar.window_menu_desktop = g_bar.current_desktop;
}

void open_window_menu(const TaskbarButton& button)
{
    if (g_bar.window_menu && !popup_menu_is_ready(g_bar.window_menu.get()))
        return;   // already open
    if (g_bar.window_menu && g_bar.window_menu_desktop != static_cast<long>(g_bar.current_desktop))
        g_bar.window_menu.reset();
    if (!g_bar.window_menu)
        build_window_menu();
    // The menu's left edge at the button's left edge on the screen: the dock's own x, the taskbar's x
    // inside the dock (the one the layout gave its slot), then the button's.
    const int taskbar_x = g_bar.slot ? g_bar.slot->x : 0;
    const PopupOpened opened = popup_menu_open_beside(g_bar.window_menu.get(), g_bar.dock,
                                                      g_bar.dock.geometry.x + taskbar_x + button.x);
    g_bar.window_menu_target = g_bar.pressed_window;
    handler_install(opened.window, opened.event_type, nullptr, on_window_menu_closed);
}

// Asks the window manager to activate a window (and raises it at once, for those that only focus).
void activate(::Window window)
{
    XRaiseWindow(display_state().display, window);
    request_window_activation(window, CurrentTime, ActivationSource::kPager);
}

// The wheel moves the activation along the buttons, round from one end to the other; with no active
// window among them it starts at the first (down) or the last (up) button.
void activate_neighbour(bool next)
{
    const int count = static_cast<int>(g_bar.buttons.size());
    if (count == 0)
        return;
    const TaskbarButton* active = g_bar.active_window ? button_of(g_bar.active_window) : nullptr;
    int index = next ? 0 : count - 1;
    if (active) {
        const int at = static_cast<int>(active - g_bar.buttons.data());
        index = (at + (next ? 1 : count - 1)) % count;
    }
    activate(g_bar.buttons[static_cast<std::size_t>(index)].window);
}

int on_press(void*, XEvent* event)
{
    const XButtonEvent& e = event->xbutton;
    if (e.button == Button4 || e.button == Button5) {
        activate_neighbour(e.button == Button5);
        return 0;
    }
    tooltip_press(g_bar.window);
    if (e.button != Button1 && e.button != Button3)
        return 0;
    g_bar.pressed_index = -1;
    for (std::size_t i = 0; i < g_bar.buttons.size(); ++i) {
        const TaskbarButton& b = g_bar.buttons[i];
        if (b.x <= e.x && e.x < b.x + b.width) {
            g_bar.pressed_button = static_cast<int>(e.button);
            g_bar.pressed_index = static_cast<int>(i);
            g_bar.pressed_window = b.window;
            invert_button(g_bar.pressed_index);
            break;
        }
    }
    return 0;
}

int on_release(void*, XEvent*)
{
    if (g_bar.pressed_index < 0 || g_bar.pressed_index >= static_cast<int>(g_bar.buttons.size()))
        return 0;
    invert_button(g_bar.pressed_index);
    const TaskbarButton button = g_bar.buttons[static_cast<std::size_t>(g_bar.pressed_index)];
    if (g_bar.pressed_button == Button1) {
        // A click on the active window's button minimises it; on any other button it activates. The
        // active window as it is now, not as last drawn: an activation in this same batch counts.
        // A window gone since its button was drawn gets nothing: the root's list has not caught up yet.
        if (ClientWindow* client = client_find(button.window)) {
            client_state(client);
            if (button.window == root_active_window() && !client->hidden) {
                const DisplayState& ds = display_state();
                XIconifyWindow(ds.display, button.window, ds.screen);
            } else {
                activate(g_bar.pressed_window);
            }
        }
    } else if (g_bar.pressed_button == Button3) {
        open_window_menu(button);
    }
    g_bar.pressed_index = -1;
    return 0;
}

void new_surface(int width, int height)
{
    g_bar.width = width;
    g_bar.height = height;
    // No button yet: a one-pixel-wide picture, grown by cover. A taskbar squeezed to nothing keeps a
    // one-pixel window too; it shows no buttons.
    g_bar.surface = surface_create(1, static_cast<unsigned>(std::max(1, height)));
}

// Makes the picture reach at least to x = needed (within the taskbar). It grows to twice its width
// when that is more, so a run of new windows makes few new pictures; it never shrinks. Memory a
// taskbar with few windows never shows is not taken, nor filled at every drawing.
void cover(int needed)
{
    needed = std::min(needed, g_bar.width);
    if (needed <= g_bar.surface->width)
        return;
    const int width = std::min(std::max(needed, 2 * g_bar.surface->width), g_bar.width);
    g_bar.surface = surface_create(static_cast<unsigned>(width), static_cast<unsigned>(std::max(1, g_bar.height)));
}

// The buttons of the windows to show, placed in a row from the left edge (not drawn).
void collect_buttons()
{
    const auto& list = root_client_list();
    if (!list || list->empty())
        return;
    g_bar.current_desktop = root_current_desktop().value_or(0);

    g_bar.listed.clear();
    for (unsigned long id : *list) {
        const auto [at, added] = g_bar.first_seen.try_emplace(id, g_bar.next_seen);
        g_bar.next_seen += added ? 1 : 0;
        g_bar.listed.emplace_back(at->second, id);
    }
    std::sort(g_bar.listed.begin(), g_bar.listed.end());
    g_bar.listed.erase(std::unique(g_bar.listed.begin(), g_bar.listed.end()), g_bar.listed.end());
    if (g_bar.first_seen.size() > g_bar.listed.size()) {   // windows the list no longer names
        g_bar.first_seen.clear();
        for (const auto& [seen, id] : g_bar.listed)
            g_bar.first_seen.emplace(id, seen);
    }

    for (const auto& [seen, id] : g_bar.listed) {
        if (g_bar.buttons.size() >= static_cast<std::size_t>(kTaskbarMaxButtons))
            break;
        ClientWindow* client = client_get(id);
        if (!client)
            continue;
        client_type(client);
        if (client->special)
            continue;
        // A window on every desktop has a button on every desktop.
        if (client_desktop(client) && client->desktop != g_bar.current_desktop && client->desktop != kAllDesktops)
            continue;
        g_bar.buttons.push_back({id, 0, 0});
    }
    if (g_bar.buttons.empty())
        return;

    const TaskbarRow row = taskbar_layout(g_bar.width, static_cast<int>(g_bar.buttons.size()),
                                          g_bar.settings.max_size);
    g_bar.buttons.resize(static_cast<std::size_t>(row.count));
    int x = 0;
    for (TaskbarButton& button : g_bar.buttons) {
        button.x = x;
        button.width = row.button_width;
        x += row.button_width + 1;
    }
}

}  // namespace

void taskbar_build(::Window parent, int width, int height, int panel_x, int panel_y, const TaskbarSettings& settings,
                   PanelSlot* slot)
{
    new_surface(width, height);
    g_bar.window = create_child_window(parent, 0, 0, static_cast<unsigned>(std::max(1, width)),
                                       static_cast<unsigned>(std::max(1, height)),
                                       ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                           EnterWindowMask | LeaveWindowMask,
                                       0);
    g_bar.slot = slot;
    if (slot)
        slot->window = g_bar.window;
    g_bar.dock.geometry.x = panel_x;
    g_bar.dock.geometry.y = panel_y;
    g_bar.dock.geometry.height = height;
    g_bar.settings = settings;
    g_bar.metrics = {settings.max_size, settings.icon_size, settings.left, settings.right, settings.mid};
    g_bar.font = font_open(settings.font_name, settings.font_size);
    client_table_set_title_source(settings.title_window_names ? ClientTitleSource::kWindowName
                                                              : ClientTitleSource::kIconName);
    g_bar.buttons.reserve(kTaskbarMaxButtons);
    handler_install(g_bar.window, Expose, nullptr, on_expose);
    handler_install(g_bar.window, ButtonPress, nullptr, on_press);
    handler_install(g_bar.window, ButtonRelease, nullptr, on_release);
    handler_install(g_bar.window, MotionNotify, nullptr, on_motion);
    handler_install(g_bar.window, EnterNotify, nullptr, on_motion);
    handler_install(g_bar.window, LeaveNotify, nullptr, on_leave);
    taskbar_draw();
}

void taskbar_draw()
{
    if (!g_bar.surface)
        return;
    g_bar.dirty = false;
    g_bar.active_dirty = false;
    g_bar.retitled.clear();
    g_bar.buttons.clear();
    const bool pressed = g_bar.pressed_index >= 0;
    g_bar.pressed_index = -1;
    collect_buttons();
    // A tooltip stays only while its window's button is still the one under the pointer.
    if (const long item = tooltip_item(g_bar.window); item >= 0) {
        const TaskbarButton* b = button_at(g_bar.pointer_x);
        if (!b || static_cast<long>(b->window) != item)
            tooltip_forget(g_bar.window, item);
        else
            tooltip_hover(g_bar.window, item, title_of(b->window), 0);  // the title may be new
    }
    g_bar.active_window = root_active_window();
    if (!g_bar.buttons.empty()) {
        const TaskbarButton& last = g_bar.buttons.back();
        cover(stays_inside(last) ? last.x + last.width : g_bar.width);
    }

    Surface& s = *g_bar.surface;
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, rgb(g_bar.settings.bg));
    if (g_bar.buttons.empty())
        return;
    for (const TaskbarButton& button : g_bar.buttons)
        draw_button(button);
    taskbar_mark_active(false);
    // A press held across a redraw stays on its window's button (or is dropped when it is gone).
    if (pressed) {
        if (const TaskbarButton* b = button_of(g_bar.pressed_window)) {
            g_bar.pressed_index = static_cast<int>(b - g_bar.buttons.data());
            xor_rect(s.pixels, s.width, s.height, b->x, 0, b->width, g_bar.height, 0xFFFFFF);
        }
    }
}

void taskbar_refresh()
{
    taskbar_draw();
    redisplay(0, 0, std::max(1, g_bar.width), std::max(1, g_bar.height));
}

void taskbar_resize(int width, int height)
{
    new_surface(width, height);
    XResizeWindow(display_state().display, g_bar.window, static_cast<unsigned>(std::max(1, width)),
                  static_cast<unsigned>(std::max(1, height)));
    taskbar_refresh();
}

void taskbar_mark_active(bool erase)
{
    if (erase && g_bar.active_window != 0)
        if (const TaskbarButton* b = button_of(g_bar.active_window))
            draw_frame(*b, rgb(g_bar.settings.bg));
    g_bar.active_window = root_active_window();
    if (g_bar.active_window == 0)
        return;
    if (const TaskbarButton* b = button_of(g_bar.active_window))
        draw_frame(*b, rgb(g_bar.settings.active));
}

void taskbar_invalidate()
{
    g_bar.dirty = true;
}

void taskbar_title_changed(::Window client)
{
    if (g_bar.dirty || std::find(g_bar.retitled.begin(), g_bar.retitled.end(), client) != g_bar.retitled.end())
        return;
    if (g_bar.retitled.size() >= static_cast<std::size_t>(kTaskbarMaxButtons)) {
        g_bar.dirty = true;   // more windows than buttons: one whole drawing is cheaper
        return;
    }
    g_bar.retitled.push_back(client);
}

void taskbar_active_changed()
{
    g_bar.active_dirty = true;
}

void taskbar_redraw_dirty()
{
    if (g_bar.dirty) {
        taskbar_refresh();
        return;
    }
    // Only the buttons of retitled windows; a retitled window without a button costs nothing, and
    // neither does one whose buttons have no room for a title (they look the same whatever it says).
    for (const ::Window window : g_bar.retitled) {
        if (tooltip_item(g_bar.window) == static_cast<long>(window))
            if (const TaskbarButton* b = button_of(window))
                tooltip_hover(g_bar.window, static_cast<long>(window), title_of(b->window), 0);
        for (std::size_t i = 0; i < g_bar.buttons.size(); ++i) {
            if (g_bar.buttons[i].window == window && shows_title(g_bar.buttons[i]) && !redraw_button(i)) {
                taskbar_refresh();
                return;
            }
        }
    }
    g_bar.retitled.clear();
    if (g_bar.active_dirty) {
        g_bar.active_dirty = false;
        // A window asking for attention that becomes active loses its colour: its button is drawn anew.
        const ::Window active = root_active_window();
        ClientWindow* client = active && button_of(active) ? client_find(active) : nullptr;
        if (client && client_wants_attention(client)) {
            taskbar_refresh();
            return;
        }
        taskbar_mark_active(true);
    }
}

void taskbar_set_placement(const DockPlacement& dock)
{
    g_bar.dock = dock;
}

void taskbar_forget_window_menu()
{
    g_bar.window_menu_desktop = -1;
}

}  // namespace vestrik
