#include "panel/panel.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "gfx/draw.h"
#include "menu/menu_file.h"
#include "panel/battery.h"
#include "panel/client_table.h"
#include "panel/clock.h"
#include "panel/exec_part.h"
#include "panel/launcher.h"
#include "panel/menu_button.h"
#include "panel/monitors.h"
#include "panel/pager.h"
#include "panel/popup_menu.h"
#include "panel/root_properties.h"
#include "panel/spacer.h"
#include "panel/taskbar.h"
#include "panel/tooltip.h"
#include "panel/tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vestrik {

namespace {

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

// Type, state, struts, role and fixed size: what a window manager needs to keep a dock in place.
void announce_dock(::Window window)
{
    const Atoms& a = atoms();
    const unsigned long type[] = {a.net_wm_window_type_dock};
    set_atom_property(window, a.net_wm_window_type, type);
    const unsigned long state[] = {a.net_wm_state_sticky, a.net_wm_state_skip_taskbar,
                                   a.net_wm_state_skip_pager, a.net_wm_state_above};
    set_atom_property(window, a.net_wm_state, state);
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

// How many times the dock asks for its place again, after the place changed, when a window manager
// puts it elsewhere.
constexpr int kPlaceRequests = 3;

}  // namespace

Panel::Panel(const PanelConfig& config, const DockSpec& spec, const std::vector<Monitor>& monitors,
             const DockShared& shared)
    : settings_(panel_settings(config)), spec_(spec)
{
    const DisplayState& ds = display_state();
    edge_ = settings_.top ? PanelEdge::kTop : PanelEdge::kBottom;
    screen_height_ = ds.screen_height;
    geometry_ = place_on_screen(monitors);
    const PanelGeometry& g = geometry_;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_from_rgb(static_cast<std::uint32_t>(settings_.bg));
    attributes.override_redirect = True;
    unsigned long mask = settings_.override_redirect ? CWBackPixel | CWOverrideRedirect : CWBackPixel;
    if (ds.colormap) {   // a visual other than the root's needs its own colormap
        attributes.colormap = ds.colormap;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    // The layout's figures stay as computed; only the window is kept at least one pixel in size.
    window_ =
        XCreateWindow(ds.display, ds.root, g.x, g.y, panel_drawable_size(g.width),
                      panel_drawable_size(g.height), 0, ds.depth, InputOutput, ds.visual, mask, &attributes);
    XSelectInput(ds.display, window_, ButtonPressMask | ExposureMask | StructureNotifyMask);
    announce_dock(window_);
    announce_place();

    build_parts(config, shared);
    relayout();
    XMapWindow(ds.display, window_);
    // The size hints carry no position, so a window manager may place the dock where it likes when it
    // maps it; asking for the position again after the map puts it back at the bottom of the screen.
    XMoveWindow(ds.display, window_, g.x, g.y);
    XFlush(ds.display);

    place_requests_left_ = kPlaceRequests;
    handler_bind<&Panel::on_map>(window_, MapNotify, this);
    handler_bind<&Panel::on_configure>(window_, ConfigureNotify, this);
}

Panel::~Panel()
{
    ::Display* dpy = display_state().display;
    XDeleteProperty(dpy, window_, atoms().net_wm_strut_partial);
    XDeleteProperty(dpy, window_, atoms().net_wm_strut);
    XUnmapWindow(dpy, window_);
    // Icons embedded in the tray would go with its window: they go back to the root first, and dock
    // again into the tray of a rebuilt dock.
    parts_.clear();
    handler_remove_window(window_);
    XDestroyWindow(dpy, window_);
    XSync(dpy, False);
}

void Panel::build_parts(const PanelConfig& config, const DockShared& shared)
{
    const PartContext context{window_,
                              geometry_.height,
                              static_cast<std::uint32_t>(settings_.bg),
                              {geometry_, edge_, monitor_},
                              [this] { relayout(); }};
    const LauncherSettings launchers = launcher_settings(config);
    const auto box = [&](MenuFileKind kind, const std::optional<std::string>& path) {
        return launcher_box_new(context, {kind, path, launchers.button_size, launchers.spacing});
    };
    const std::vector<ExecSettings> execs = exec_settings(config);
    for (const PartRef& part : shared.parts) {
        switch (part.kind) {
        case PartKind::menu: parts_.push_back(menu_button_new(context, shared.app_menu)); break;
        case PartKind::leftbox: parts_.push_back(box(MenuFileKind::left_box, shared.paths.left_box_file)); break;
        case PartKind::taskbar:
            parts_.push_back(taskbar_new(context, taskbar_settings(config), {spec_.own_windows}));
            break;
        case PartKind::rightbox:
            parts_.push_back(box(MenuFileKind::right_box, shared.paths.right_box_file));
            break;
        case PartKind::tray:
            if (spec_.holds_tray)
                parts_.push_back(tray_new(context, tray_settings(config)));
            break;
        case PartKind::pager: parts_.push_back(pager_new(context, pager_settings(config), {spec_.several})); break;
        case PartKind::clock:
            if (settings_.clock_on)
                parts_.push_back(clock_new(context, clock_settings(config)));
            break;
        case PartKind::battery: parts_.push_back(battery_new(context, battery_settings(config))); break;
        case PartKind::spacer: parts_.push_back(spacer_new(context, part.stretches, settings_.spacing)); break;
        case PartKind::exec:
            if (part.index < execs.size())
                parts_.push_back(exec_part_new(context, execs[part.index]));
            break;
        }
    }
}

// The dock's place on a screen of the display's current size: along the chosen edge of its monitor.
PanelGeometry Panel::place_on_screen(const std::vector<Monitor>& monitors)
{
    const DisplayState& ds = display_state();
    const std::size_t index = spec_.monitor < monitors.size() ? spec_.monitor : 0;
    monitor_ = monitor_on_screen(monitors[index].area, ds.screen_width, ds.screen_height);
    return panel_geometry(monitor_, settings_.left, settings_.right, settings_.height, edge_);
}

// The struts and the fixed size, which follow the dock's place on the screen.
void Panel::announce_place()
{
    const Atoms& a = atoms();
    const PanelGeometry& g = geometry_;
    const std::array<long, 12> strut = panel_strut_partial(g, display_state().screen_height, edge_);
    unsigned long partial[12];
    for (int i = 0; i < 12; ++i)
        partial[i] = static_cast<unsigned long>(strut[i]);
    set_cardinal_property(window_, a.net_wm_strut_partial, partial);
    set_cardinal_property(window_, a.net_wm_strut, std::span<const unsigned long>(partial, 4));
    std::unique_ptr<XSizeHints, XFreeSizeHints> hints(XAllocSizeHints());
    if (hints) {
        hints->flags = PMinSize | PMaxSize | PWinGravity;
        hints->min_width = hints->max_width = g.width;
        hints->min_height = hints->max_height = g.height;
        hints->win_gravity = StaticGravity;
        XSetWMNormalHints(display_state().display, window_, hints.get());
    }
}

// The parts that open popups beside the dock, and the pager that pictures the screen less the dock's
// strip, learn where it is.
void Panel::tell_parts_the_place()
{
    const DockPlacement placement{geometry_, edge_, monitor_};
    for (const auto& part : parts_)
        part->dock_moved(placement);
}

// Places the parts left to right: the stretching part gets what the others leave.
void Panel::relayout()
{
    std::vector<PanelSlot> slots(parts_.size());
    std::size_t stretch = parts_.size();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        slots[i].window = parts_[i]->window();
        if (parts_[i]->stretches()) {
            stretch = i;
            slots[i].window = parts_[i]->window();
        } else {
            slots[i].width = parts_[i]->width();
        }
    }
    panel_compute_stretch_width(slots, stretch, geometry_.width, settings_.spacing);
    panel_compute_positions(slots, settings_.spacing);
    ::Display* display = display_state().display;
    widths_.assign(parts_.size(), 0);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        widths_[i] = parts_[i]->width();
        if (i == stretch && slots[i].width != widths_[i]) {
            parts_[i]->resize(slots[i].width);
            widths_[i] = slots[i].width;
        }
        if (slots[i].window == 0)
            continue;
        XMoveWindow(display, slots[i].window, slots[i].x, 0);
        parts_[i]->placed(slots[i].x);
    }
    // A taskbar squeezed to nothing still has a window of one pixel: it must not cover the part after it.
    if (stretch < parts_.size() && slots[stretch].window != 0) {
        if (slots[stretch].width > 0)
            XMapWindow(display, slots[stretch].window);
        else
            XUnmapWindow(display, slots[stretch].window);
    }
    // No round trip: the server applies the moves in order, before anything sent after them.
}

void Panel::request_place()
{
    const PanelGeometry& g = geometry_;
    XMoveResizeWindow(display_state().display, window_, g.x, g.y, panel_drawable_size(g.width),
                      panel_drawable_size(g.height));
}

// The place changed, or a window manager took the dock anew: the dock asks for its place, with its
// further requests renewed.
void Panel::ask_for_place()
{
    place_requests_left_ = kPlaceRequests;
    request_place();
}

// A window manager that manages the dock anew (one that restarts on a screen change lets every window
// go and takes it again) places it by the screen it remembers, which may be older than the dock's, and
// may do so after the dock asked for its place. The dock's size tells; so does its position where the
// event gives it in the root's coordinates (a manager's own notice, or a dock that is not framed).
int Panel::on_configure(XEvent* event)
{
    const XConfigureEvent& c = event->xconfigure;
    if (c.window != window_ || place_requests_left_ == 0)
        return 0;
    const PanelGeometry& g = geometry_;
    const bool size_wrong = c.width != static_cast<int>(panel_drawable_size(g.width)) ||
                            c.height != static_cast<int>(panel_drawable_size(g.height));
    const bool place_wrong = c.send_event && (c.x != g.x || c.y != g.y);
    if (!size_wrong && !place_wrong)
        return 0;
    --place_requests_left_;
    request_place();
    return 0;
}

// The first map ends the start: status icons waiting for a tray dock as soon as it is there. A later one
// means a window manager took the dock anew: the dock asks for its place again.
int Panel::on_map(XEvent*)
{
    if (mapped_once_) {
        ask_for_place();
        return 0;
    }
    mapped_once_ = true;
    for (const auto& part : parts_)
        part->dock_shown();
    return 0;
}

void Panel::follow_screen(const std::vector<Monitor>& monitors)
{
    const DisplayState& ds = display_state();
    const ScreenArea before = monitor_;
    const PanelGeometry g = place_on_screen(monitors);
    if (g == geometry_ && before == monitor_ && screen_height_ == ds.screen_height)
        return;
    geometry_ = g;
    screen_height_ = ds.screen_height;
    ask_for_place();
    announce_place();
    tell_parts_the_place();
    relayout();
}

void Panel::root_changed(unsigned changes)
{
    for (const auto& part : parts_)
        part->root_changed(changes);
}

void Panel::window_changed(unsigned changes)
{
    for (const auto& part : parts_)
        part->window_changed(changes);
}

void Panel::window_retitled(::Window window)
{
    for (const auto& part : parts_)
        part->window_retitled(window);
}

void Panel::menu_saved(MenuFileKind kind, const MenuList& entries)
{
    for (const auto& part : parts_)
        part->menu_saved(kind, entries);
}

bool Panel::open_menu(::Time time)
{
    for (const auto& part : parts_)
        if (part->open_menu(time))
            return true;
    return false;
}

void Panel::redraw_dirty()
{
    // A part whose width changed (the pager, with the number of desktops) moves its neighbours first.
    bool moved = widths_.size() != parts_.size();
    for (std::size_t i = 0; i < parts_.size() && !moved; ++i)
        moved = !parts_[i]->stretches() && parts_[i]->width() != widths_[i];
    if (moved)
        relayout();
    for (const auto& part : parts_)
        part->redraw_dirty();
}

int Panel::timers()
{
    int due = -1;
    for (const auto& part : parts_)
        due = sooner_wait(due, part->timers());
    return due;
}

void Panel::tick()
{
    for (const auto& part : parts_)
        part->tick();
}

// --- Docks

Docks::Docks(AppMenu& app_menu, const ConfigPaths& paths) : app_menu_(app_menu), paths_(paths)
{
    const DisplayState& ds = display_state();
    handler_bind<&Docks::on_root_property>(ds.root, PropertyNotify, this);
    // A new screen size or new monitors move the docks (see follow_screen).
    handler_bind<&Docks::on_root_configure>(ds.root, ConfigureNotify, this);
    monitors_watch([this] { randr_changed(); });
    client_table_set_hooks({[this] {
                                for (const auto& panel : panels_)
                                    panel->window_changed(kWindowListed);
                            },
                            [this] {
                                for (const auto& panel : panels_)
                                    panel->window_changed(kWindowPictured);
                            },
                            [this](::Window window) {
                                for (const auto& panel : panels_)
                                    panel->window_retitled(window);
                            }});
}

Docks::~Docks()
{
    client_table_set_hooks({});
    monitors_watch(nullptr);
    const DisplayState& ds = display_state();
    handler_remove(ds.root, PropertyNotify);
    handler_remove(ds.root, ConfigureNotify);
    panels_.clear();
}

void Docks::build(const PanelConfig& config)
{
    panels_.clear();
    tooltip_reset();
    config_ = config;
    const DisplayState& ds = display_state();
    monitors_ = monitors_read(ds.screen_width, ds.screen_height);
    // The root's property changes are watched from here on, and every root property the pager and the
    // taskbar show is asked for at once; the answers come while the menu buttons and the launcher boxes
    // are built, and the batch answers the parts' reads.
    const PropertyBatch root_properties = root_properties_watch();
    const PanelSettings settings = panel_settings(config);
    event_loop_set_timed(settings.clock_on);
    std::vector<DockSpec> specs;
    if (dock_on_every_monitor(settings.monitor)) {
        // One notification area, on the monitor the tray's settings name (else the primary one).
        const std::size_t tray = monitor_choose(monitors_, tray_settings(config).monitor);
        const bool own_windows = monitors_.size() > 1 && taskbar_settings(config).monitor_only;
        for (std::size_t i = 0; i < monitors_.size(); ++i)
            specs.push_back({i, i == tray, own_windows, monitors_.size() > 1});
    } else {
        specs.push_back({monitor_choose(monitors_, settings.monitor), true, false, false});
    }
    // The parts every dock shows, and the mistakes in the list said once for all of them.
    const PartOrder order = part_order_resolve(config.parts, config.exec.size(), !config.battery.empty());
    for (const std::string& mistake : order.mistakes)
        std::fprintf(stderr, "vestrik: config: %s\n", mistake.c_str());
    // The docks map first, drawn without the windows not seen yet (a session of a thousand windows would
    // hold the map back). Then every listed window is read, all windows' reads sent together: a handful
    // of round trips however many there are; the taskbar and the pager draw them at the end of the first
    // batch of events. The pager shows the taskbar's icons.
    client_table_defer(true);
    for (const DockSpec& spec : specs)
        panels_.push_back(
            std::make_unique<Panel>(config, spec, monitors_, DockShared{app_menu_, paths_, order.parts}));
    client_table_defer(false);
    std::vector<unsigned long> listed = root_client_list().value_or(std::vector<unsigned long>{});
    if (const auto& stacking = root_stacking_list())
        listed.insert(listed.end(), stacking->begin(), stacking->end());
    const unsigned icon_box[] = {static_cast<unsigned>(std::max(1, taskbar_settings(config).icon_size))};
    client_table_read(listed, icon_box);
    // The batch's replies are gone; glibc would keep their pages (megabytes in a busy session).
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void Docks::open_menu(::Time time)
{
    const DisplayState& ds = display_state();
    ::Window root_back = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    const bool pointer = XQueryPointer(ds.display, ds.root, &root_back, &child, &x, &y, &wx, &wy, &mask);
    // The dock of the monitor under the pointer first, then the others in order.
    std::vector<Panel*> order;
    for (const auto& panel : panels_) {
        const ScreenArea& m = panel->monitor();
        if (pointer && x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height)
            order.insert(order.begin(), panel.get());
        else
            order.push_back(panel.get());
    }
    for (Panel* panel : order)
        if (panel->open_menu(time))
            return;
}

void Docks::menu_saved(MenuFileKind kind, const MenuList& entries)
{
    for (const auto& panel : panels_)
        panel->menu_saved(kind, entries);
}

int Docks::on_root_property(XEvent* event)
{
    // Only mark here; the values are read and the parts drawn once the queue is drained.
    root_property_stale(event->xproperty.atom);
    return 0;
}

// The root window's size changed (the server without RandR tells only this way).
int Docks::on_root_configure(XEvent* event)
{
    DisplayState& ds = display_state();
    if (event->xconfigure.window == ds.root && event->xconfigure.width > 0 && event->xconfigure.height > 0) {
        ds.screen_width = event->xconfigure.width;
        ds.screen_height = event->xconfigure.height;
        screen_changed_ = true;
    }
    return 0;
}

// RandR told of a change. The screen's size is the root window's: the event's (and Xlib's copy of it)
// can be one Xinerama head's alone, where a monitor beside it would seem off the screen.
void Docks::randr_changed()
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
    screen_changed_ = true;
}

// After the screen's size or its monitors changed, once for the whole batch of events: with a dock on
// every monitor, a monitor added or removed adds or removes its dock (the docks are built anew); else
// each dock moves to its monitor's new place.
void Docks::follow_screen()
{
    if (!screen_changed_ || panels_.empty())
        return;
    screen_changed_ = false;
    const DisplayState& ds = display_state();
    std::vector<Monitor> monitors = monitors_read(ds.screen_width, ds.screen_height);
    const bool every = dock_on_every_monitor(panel_settings(config_).monitor);
    if (every && monitors.size() != monitors_.size()) {
        build(config_);
        return;
    }
    monitors_ = std::move(monitors);
    for (const auto& panel : panels_)
        panel->follow_screen(monitors_);
    for (const auto& panel : panels_)
        panel->window_changed(kWindowPictured);
}

void Docks::redraw_dirty()
{
    follow_screen();
    if (const unsigned changes = root_properties_refresh())
        for (const auto& panel : panels_)
            panel->root_changed(changes);
    for (const auto& panel : panels_)
        panel->redraw_dirty();
}

int Docks::timers()
{
    int due = -1;
    for (const auto& panel : panels_)
        due = sooner_wait(due, panel->timers());
    return due;
}

void Docks::tick()
{
    for (const auto& panel : panels_)
        panel->tick();
}

}  // namespace vestrik
