// The docks: one dock window along the bottom (or top) edge of a monitor, holding its parts left to right
// (by default menu button, left launcher box, taskbar, right launcher box, notification area, pager,
// clock; the `parts` setting chooses others), the taskbar taking the width the others leave. `monitor
// all` puts one dock on each monitor; otherwise there is one, on the monitor the `monitor` setting
// names (the primary one by default).
#pragma once

#include "config/config.h"
#include "config/part_settings.h"
#include "core/paths.h"
#include "panel/app_menu.h"
#include "panel/layout.h"
#include "panel/part.h"
#include "panel/part_order.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrik {

// What one dock is, beside the configuration.
struct DockSpec {
    std::size_t monitor = 0;   // index in the monitor list
    bool holds_tray = true;     // the screen has one notification area, in one dock
    bool own_windows = false;   // the taskbar lists only the windows of its monitor
    bool several = false;       // there are several docks: each pager pictures its own monitor
};

// What every dock shares with the process: the application menu and the menu files' paths.
struct DockShared {
    AppMenu& app_menu;
    const ConfigPaths& paths;
    const std::vector<PartRef>& parts;   // left to right
};

class Panel {
public:
    // Creates and announces the dock window, builds the parts, places them and maps the window.
    Panel(const PanelConfig& config, const DockSpec& spec, const std::vector<Monitor>& monitors,
          const DockShared& shared);
    // The dock goes: its struts first, so the work area is whole again whoever manages it, then its parts
    // (the tray gives its icons back to the root) and its window.
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // After the screen's size or its monitors changed: moves and resizes the dock, updates its struts and
    // lays the parts out again. Nothing when nothing changed.
    void follow_screen(const std::vector<Monitor>& monitors);
    // Changes for the parts, marked during a batch of events.
    void root_changed(unsigned changes);
    void window_changed(unsigned changes);
    void window_retitled(::Window window);
    void menu_saved(MenuFileKind kind, const MenuList& entries);
    // Opens the application menu at the first part that has one; false when none did.
    bool open_menu(::Time time);
    // Draws what the batch changed, laying the parts out again first when a width changed.
    void redraw_dirty();
    int timers();
    void tick();

    ::Window window() const { return window_; }
    const PanelGeometry& geometry() const { return geometry_; }
    const ScreenArea& monitor() const { return monitor_; }

private:
    void build_parts(const PanelConfig& config, const DockShared& shared);
    PanelGeometry place_on_screen(const std::vector<Monitor>& monitors);
    void announce_place();
    void tell_parts_the_place();
    void relayout();
    void request_place();
    void ask_for_place();
    int on_configure(XEvent* event);
    int on_map(XEvent* event);

    PanelSettings settings_;
    DockSpec spec_;
    ::Window window_ = 0;
    PanelGeometry geometry_;   // along the chosen edge of its monitor, `left`/`right` in from its sides
    PanelEdge edge_ = PanelEdge::kBottom;
    ScreenArea monitor_;                       // the monitor the dock is on
    int screen_height_ = 0;                    // when the dock was last placed
    std::vector<std::unique_ptr<Part>> parts_;   // left to right
    std::vector<int> widths_;                  // each part's width as last laid out
    bool mapped_once_ = false;
    // How many times more the dock asks for its place when a window manager puts it elsewhere, since the
    // place last changed: a manager that insists on a size of its own is not asked forever.
    int place_requests_left_ = 0;
};

// Every dock of the screen, built from one configuration, and the events they share: the root window's
// property changes, the client table's changes and the screen's changes.
class Docks {
public:
    Docks(AppMenu& app_menu, const ConfigPaths& paths);
    ~Docks();
    Docks(const Docks&) = delete;
    Docks& operator=(const Docks&) = delete;

    // Builds the docks from `config`; old ones go first. The client table, the settings windows and the
    // menus' files stay.
    void build(const PanelConfig& config);
    // The settings window saved a menu file.
    void menu_saved(MenuFileKind kind, const MenuList& entries);
    // Opens the application menu of the dock on the monitor under the pointer, else of the first dock
    // that has a menu button.
    void open_menu(::Time time);
    // Once the queue is drained: follows a changed screen, reads the changed root properties and lets
    // every dock draw what the batch changed.
    void redraw_dirty();
    int timers();
    void tick();

    const std::vector<std::unique_ptr<Panel>>& panels() const { return panels_; }

private:
    void follow_screen();
    int on_root_property(XEvent* event);
    int on_root_configure(XEvent* event);
    void randr_changed();

    AppMenu& app_menu_;
    const ConfigPaths& paths_;
    PanelConfig config_;
    std::vector<std::unique_ptr<Panel>> panels_;
    std::vector<Monitor> monitors_;   // as the docks were placed
    bool screen_changed_ = false;
};

}  // namespace vestrik
