// The dock window along the bottom of the screen and the seven parts it holds, placed left to right: menu
// button, left launcher box, taskbar, right launcher box, notification area, pager, clock. The taskbar
// takes the width the others leave.
#pragma once

#include "config/config.h"
#include "panel/layout.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace vestrik {

struct PanelState {
    ::Window window = 0;
    PanelGeometry geometry;   // along the chosen edge of the chosen monitor, `left`/`right` in from its sides
    int spacing = 2;
    PanelEdge edge = PanelEdge::kBottom;
    ScreenArea monitor;            // the monitor the dock is on
    std::string monitor_wanted;    // the `monitor` setting
    int margin_left = 0, margin_right = 0, height = 32;
    int screen_height = 0;         // when the dock was last placed
};

// Creates and announces the dock window, builds the parts, places them and maps the window.
void panel_build(const std::optional<std::string>& app_menu_file, const PanelConfig& config);

// Builds the dock again from `config` (after the settings were read again): the old dock and its parts
// go, new ones take their places. The client table, the settings windows and the menus' files stay.
void panel_rebuild(const PanelConfig& config);

// After the screen's size or its monitors changed: moves and resizes the dock, updates its struts and
// lays the parts out again, once for the whole batch of events. The main loop calls it when its queue
// is drained; it does nothing when nothing changed.
void panel_follow_screen();

// Lays the parts out again after one of them changed its width.
void panel_relayout();

// After the settings window saved the menu files: reloads the application menu, rebuilds both launcher
// boxes from the files the panel was built with, then lays the parts out again.
void panel_reload_menus();

// The two steps of the layout, each on the process-wide slots: the taskbar width, then the placement
// (which also moves the part windows).
void panel_compute_taskbar_width();
void panel_place_parts();

const PanelState& panel_state();

}  // namespace vestrik
