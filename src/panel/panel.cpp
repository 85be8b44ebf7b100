#include "panel/panel.h"

#include "config/part_settings.h"
#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "gfx/draw.h"
#include "panel/app_menu.h"
#include "panel/client_table.h"
#include "panel/clock.h"
#include "panel/launcher.h"
#include "panel/menu_button.h"
#include "panel/monitors.h"
#include "panel/pager.h"
#include "panel/root_properties.h"
#include "panel/taskbar.h"
#include "panel/tooltip.h"
#include "panel/tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>

namespace vestrik {

namespace {

PanelState g_panel;
PanelSlots g_slots;
std::optional<std::string> g_app_menu_file;   // read when the dock is first shown
std::array<std::optional<std::string>, 2> g_box_files;   // left, right

struct XFreeSizeHints {
    void operator()(XSizeHints* hints) const { XFree(hints); }
};

// The names window-manager rules and tools such as wmctrl match: title, class, process and host.
void name_dock(::Window window)
{
    ::Display* dpy = display_state().display;
    const Atoms& a = atoms();
    char name[] = "vestrik";
    char res_class[] = "Vestrik";
    XStoreName(dpy, window, name);
    if (a.net_wm_name && a.utf8_string)
        XChangeProperty(dpy, window, a.net_wm_name, a.utf8_string, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
    XClassHint class_hint{name, res_class};
    XSetClassHint(dpy, window, &class_hint);
    if (a.net_wm_pid) {
        const unsigned long pid[] = {static_cast<unsigned long>(::getpid())};
        set_cardinal_property(window, a.net_wm_pid, pid);
    }
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(dpy, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
    }
}

// The struts and the fixed size, which follow the dock's place on the screen.
void announce_place(::Window window, const PanelGeometry& g)
{
    const Atoms& a = atoms();
    const std::array<long, 12> strut = panel_strut_partial(g, display_state().screen_height, g_panel.edge);
    unsigned long partial[12];
    for (int i = 0; i < 12; ++i)
        partial[i] = static_cast<unsigned long>(strut[i]);
    set_cardinal_property(window, a.net_wm_strut_partial, partial);
    set_cardinal_property(window, a.net_wm_strut, std::span<const unsigned long>(partial, 4));
    std::unique_ptr<XSizeHints, XFreeSizeHints> hints(XAllocSizeHints());
    if (hints) {
        hints->flags = PMinSize | PMaxSize | PWinGravity;
        hints->min_width = hints->max_width = g.width;
        hints->min_height = hints->max_height = g.height;
        hints->win_gravity = StaticGravity;
        XSetWMNormalHints(display_state().display, window, hints.get());
    }
}

// Type, state, struts, role and fixed size: what a window manager needs to keep a dock in place.
void announce_dock(::Window window, const PanelGeometry& g)
{
    const Atoms& a = atoms();
    const unsigned long type[] = {a.net_wm_window_type_dock};
    set_atom_property(window, a.net_wm_window_type, type);
    const unsigned long state[] = {a.net_wm_state_sticky, a.net_wm_state_skip_taskbar, a.net_wm_state_skip_pager,
                                   a.net_wm_state_above};
    set_atom_property(window, a.net_wm_state, state);
    announce_place(window, g);
    set_string_property(window, a.wm_window_role, "Panel");
    set_no_input_hint(window);
    name_dock(window);
    // On every desktop: a window manager that ignores the sticky state would otherwise leave a managed
    // dock behind on the desktop it was mapped on.
    const unsigned long all_desktops[] = {0xFFFFFFFFul};
    set_cardinal_property(window, a.net_wm_desktop, all_desktops);
    // No round trip here: the server applies these properties before the map that follows on the same
    // connection, so a window manager never sees the dock without them.
}

// The application menu is not shown until the menu button is pressed, which cannot happen before the
// dock is on the screen, so its rows are rendered once the dock is shown: the window manager and the
// server are not kept waiting for them while they put the dock up. With a large menu that is most of
// start-up. No press can come before this event, which the server sends when it shows the dock.
// The dock's place on a screen of the display's current size: along the chosen edge of the chosen
// monitor.
PanelGeometry place_on_screen()
{
    const DisplayState& ds = display_state();
    const std::vector<Monitor> monitors = monitors_read(ds.screen_width, ds.screen_height);
    g_panel.monitor = monitor_on_screen(monitors[monitor_choose(monitors, g_panel.monitor_wanted)].area,
                                        ds.screen_width, ds.screen_height);
    return panel_geometry(g_panel.monitor, g_panel.margin_left, g_panel.margin_right, g_panel.height, g_panel.edge);
}

// The parts that open popups beside the dock learn where it is.
void tell_parts_the_place(const PanelGeometry& g)
{
    const DockPlacement placement{g, g_panel.edge, g_panel.monitor};
    menu_button_set_placement(placement);
    taskbar_set_placement(placement);
    tooltip_set_placement(placement);
    // The pager pictures the screen less the panel's strip.
    const int work_top = g_panel.edge == PanelEdge::kTop ? g.height : 0;
    pager_set_work_area(work_top, display_state().screen_height - g.height);
}

bool g_screen_changed = false;

void screen_changed()
{
    g_screen_changed = true;
}

// RandR told of a change. The screen's size is the root window's: the event's (and Xlib's copy of it)
// can be one Xinerama head's alone, where a monitor beside it would seem off the screen.
void randr_changed()
{
    DisplayState& ds = display_state();
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(ds.display, ds.root, &root, &x, &y, &width, &height, &border, &depth) && width > 0 &&
        height > 0) {
        ds.screen_width = static_cast<int>(width);
        ds.screen_height = static_cast<int>(height);
    }
    screen_changed();
}

// The root window's size changed (the server without RandR tells only this way).
int on_root_configure(void*, XEvent* event)
{
    DisplayState& ds = display_state();
    if (event->xconfigure.window == ds.root && event->xconfigure.width > 0 && event->xconfigure.height > 0) {
        ds.screen_width = event->xconfigure.width;
        ds.screen_height = event->xconfigure.height;
        screen_changed();
    }
    return 0;
}

bool g_mapped_once = false;

// How many times more the dock asks for its place when a window manager puts it elsewhere, since the
// place last changed: a manager that insists on a size of its own is not asked forever.
constexpr int kPlaceRequests = 3;
int g_place_requests_left = 0;

void request_place()
{
    const PanelGeometry& g = g_panel.geometry;
    XMoveResizeWindow(display_state().display, g_panel.window, g.x, g.y, panel_drawable_size(g.width),
                      panel_drawable_size(g.height));
}

// The place changed, or a window manager took the dock anew: the dock asks for its place, with its
// further requests renewed.
void ask_for_place()
{
    g_place_requests_left = kPlaceRequests;
    request_place();
}

// A window manager that manages the dock anew (one that restarts on a screen change lets every window
// go and takes it again) places it by the screen it remembers, which may be older than the dock's, and
// may do so after the dock asked for its place. The dock's size tells; so does its position where the
// event gives it in the root's coordinates (a manager's own notice, or a dock that is not framed).
int on_configure(void*, XEvent* event)
{
    const XConfigureEvent& c = event->xconfigure;
    if (c.window != g_panel.window || g_place_requests_left == 0)
        return 0;
    const PanelGeometry& g = g_panel.geometry;
    const bool size_wrong = c.width != static_cast<int>(panel_drawable_size(g.width)) ||
                            c.height != static_cast<int>(panel_drawable_size(g.height));
    const bool place_wrong = c.send_event && (c.x != g.x || c.y != g.y);
    if (!size_wrong && !place_wrong)
        return 0;
    --g_place_requests_left;
    request_place();
    return 0;
}

// The first map ends the start. A later one means a window manager took the dock anew: the dock asks
// for its place again.
int on_map(void*, XEvent*)
{
    if (g_mapped_once) {
        ask_for_place();
        return 0;
    }
    g_mapped_once = true;
    // Status icons waiting for a tray dock as soon as it is there.
    tray_start();
    app_menu_load(g_app_menu_file);
    return 0;
}

// The dock goes: its struts first, so the work area is whole again whoever manages it, then the window
// and the handlers of its parts.
void remove_dock()
{
    if (g_panel.window == 0)
        return;
    // Icons embedded in the tray would go with its window: they go back to the root first, and dock
    // again into the tray of a rebuilt dock.
    tray_release();
    tooltip_reset();
    clock_clear();
    ::Display* dpy = display_state().display;
    XDeleteProperty(dpy, g_panel.window, atoms().net_wm_strut_partial);
    XDeleteProperty(dpy, g_panel.window, atoms().net_wm_strut);
    XUnmapWindow(dpy, g_panel.window);
    for (PanelSlot& slot : g_slots) {
        if (slot.window)
            handler_remove_window(slot.window);
        slot = PanelSlot{};
    }
    handler_remove_window(g_panel.window);
    XDestroyWindow(dpy, g_panel.window);
    g_panel.window = 0;
    XSync(dpy, False);
}

bool g_exit_hook_added = false;

}  // namespace

void panel_rebuild(const PanelConfig& config)
{
    remove_dock();
    panel_build(g_app_menu_file, config);
}

void panel_build(const std::optional<std::string>& app_menu_file, const PanelConfig& config)
{
    const DisplayState& ds = display_state();
    const PanelSettings settings = panel_settings(config);
    event_loop_set_timed(settings.clock_on);
    g_panel.spacing = settings.spacing;
    g_panel.edge = settings.top ? PanelEdge::kTop : PanelEdge::kBottom;
    g_panel.monitor_wanted = settings.monitor;
    g_panel.margin_left = settings.left;
    g_panel.margin_right = settings.right;
    g_panel.height = settings.height;
    g_panel.screen_height = ds.screen_height;
    const PanelGeometry g = place_on_screen();
    g_panel.geometry = g;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_from_rgb(static_cast<std::uint32_t>(settings.bg));
    attributes.override_redirect = True;
    unsigned long mask = settings.override_redirect ? CWBackPixel | CWOverrideRedirect : CWBackPixel;
    if (ds.colormap) {   // a visual other than the root's needs its own colormap
        attributes.colormap = ds.colormap;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    // The layout's figures stay as computed; only the window is kept at least one pixel in size.
    g_panel.window = XCreateWindow(ds.display, ds.root, g.x, g.y, panel_drawable_size(g.width),
                                   panel_drawable_size(g.height), 0, ds.depth, InputOutput, ds.visual, mask,
                                   &attributes);
    XSelectInput(ds.display, g_panel.window, ButtonPressMask | ExposureMask | StructureNotifyMask);
    announce_dock(g_panel.window, g);
    // The root's property changes are watched from here on, and every root property the pager and the
    // taskbar show is asked for at once; the answers come while the menu button and the launcher boxes
    // are built, and the batch answers the parts' reads.
    const PropertyBatch root_properties = root_properties_watch();

    const std::uint32_t bg = static_cast<std::uint32_t>(settings.bg);
    menu_button_build(g_panel.window, g.y, g.height, &g_slots[kSlotMenuButton], bg);
    g_box_files = {launcher_box_file(config, 0), launcher_box_file(config, 1)};
    launcher_box_setup(g_panel.window, g.height, 0, g_box_files[0], settings.button_size, settings.spacing, bg,
                       &g_slots[kSlotLeftBox]);
    launcher_box_setup(g_panel.window, g.height, 1, g_box_files[1], settings.button_size, settings.spacing, bg,
                       &g_slots[kSlotRightBox]);

    tray_build(g_panel.window, g.height, g.width, tray_settings(config), &g_slots[kSlotTray], panel_relayout);
    pager_build(g_panel.window, g.height, ds.screen_height - g.height, pager_settings(config), &g_slots[kSlotPager]);
    if (settings.clock_on)
        clock_build(g_panel.window, g.height, clock_settings(config), &g_slots[kSlotClock]);
    panel_compute_taskbar_width();
    taskbar_build(g_panel.window, g_slots[kSlotTaskbar].width, g.height, g.x, g.y, taskbar_settings(config),
                  &g_slots[kSlotTaskbar]);
    client_table_set_hooks({taskbar_invalidate, pager_invalidate, taskbar_title_changed});
    tell_parts_the_place(g);
    // A new screen size or new monitors move the dock (see panel_follow_screen).
    handler_install(ds.root, ConfigureNotify, nullptr, on_root_configure);
    monitors_watch(randr_changed);

    panel_place_parts();
    XMapWindow(ds.display, g_panel.window);
    // The size hints carry no position, so a window manager may place the dock where it likes when it
    // maps it; asking for the position again after the map puts it back at the bottom of the screen.
    XMoveWindow(ds.display, g_panel.window, g.x, g.y);
    XFlush(ds.display);

    g_app_menu_file = app_menu_file;
    g_mapped_once = false;
    g_place_requests_left = kPlaceRequests;
    handler_install(g_panel.window, MapNotify, nullptr, on_map);
    handler_install(g_panel.window, ConfigureNotify, nullptr, on_configure);
    if (!g_exit_hook_added) {
        exit_hook_add([](void*) { remove_dock(); });
        g_exit_hook_added = true;
    }
}

void panel_compute_taskbar_width()
{
    vestrik::panel_compute_taskbar_width(g_slots, g_panel.geometry.width, g_panel.spacing);
}

void panel_place_parts()
{
    panel_compute_positions(g_slots, g_panel.spacing);
    ::Display* display = display_state().display;
    for (const PanelSlot& slot : g_slots) {
        if (slot.window == 0)
            continue;
        XMoveWindow(display, slot.window, slot.x, 0);
    }
    // A taskbar squeezed to nothing still has a window of one pixel: it must not cover the part after it.
    if (const PanelSlot& bar = g_slots[kSlotTaskbar]; bar.window != 0) {
        if (bar.width > 0)
            XMapWindow(display, bar.window);
        else
            XUnmapWindow(display, bar.window);
    }
    // No round trip: the server applies the moves in order, before anything sent after them.
}

void panel_follow_screen()
{
    if (!g_screen_changed || g_panel.window == 0)
        return;
    g_screen_changed = false;
    DisplayState& ds = display_state();
    const ScreenArea before = g_panel.monitor;
    const PanelGeometry g = place_on_screen();
    if (g == g_panel.geometry && before == g_panel.monitor && g_panel.screen_height == ds.screen_height)
        return;
    g_panel.geometry = g;
    g_panel.screen_height = ds.screen_height;
    ask_for_place();
    announce_place(g_panel.window, g);
    tell_parts_the_place(g);
    panel_relayout();
    pager_invalidate();
}

void panel_relayout()
{
    panel_compute_taskbar_width();
    taskbar_resize(g_slots[kSlotTaskbar].width, g_panel.geometry.height);
    panel_place_parts();
}

void panel_reload_menus()
{
    app_menu_load(g_app_menu_file);
    launcher_box_build(0, g_box_files[0]);
    launcher_box_build(1, g_box_files[1]);
    panel_relayout();
}

const PanelState& panel_state()
{
    return g_panel;
}

}  // namespace vestrik
