// Placement of the panel parts along the dock window, and the dock window's own geometry: plain arithmetic
// over the slots, so the X side only has to move windows.
#pragma once

#include "panel/slot.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// The dock window on the screen: at the bottom, `left` and `right` pixels in from the screen edges.
struct PanelGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PanelGeometry&) const = default;
};
PanelGeometry panel_geometry(int screen_w, int screen_h, int left, int right, int height);

// Which edge of its monitor the dock runs along.
enum class PanelEdge { kBottom, kTop };

// A rectangle in root coordinates: the whole screen, or one monitor of it.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// The dock along the bottom or top edge of `monitor`, `left` and `right` pixels in from its sides.
PanelGeometry panel_geometry(const ScreenArea& monitor, int left, int right, int height, PanelEdge edge);

// _NET_WM_STRUT_PARTIAL of a dock on a screen screen_h pixels high: the strip from the screen's bottom
// (or top) edge to the dock's far edge, over the dock's own columns only, so a monitor beside it keeps
// its whole height.
std::array<long, 12> panel_strut_partial(const PanelGeometry& geometry, int screen_h, PanelEdge edge);
inline std::array<long, 12> panel_strut_partial(const PanelGeometry& geometry)
{
    return panel_strut_partial(geometry, geometry.y + geometry.height, PanelEdge::kBottom);
}

// Where the dock is, for the parts that open popups beside it: below a dock at the top of its monitor,
// above one at the bottom.
struct DockPlacement {
    PanelGeometry geometry;
    PanelEdge edge = PanelEdge::kBottom;
    ScreenArea monitor;
};

// One monitor as the server lists it: its area, its name (an output name; empty when the server gives
// none) and whether it is the primary one.
struct Monitor {
    ScreenArea area;
    std::string name;
    bool primary = false;
};

// The part of a monitor inside a screen of screen_w x screen_h; the whole screen when none is (a monitor
// list that has not caught up with a new screen size).
ScreenArea monitor_on_screen(const ScreenArea& monitor, int screen_w, int screen_h);

// The monitor the dock goes on: the one `wanted` names, by 0-based index (decimal digits) or by name;
// else the primary one; else the first. 0 for an empty list.
std::size_t monitor_choose(std::span<const Monitor> monitors, std::string_view wanted);

// Sets and returns the width of the stretching slot (index `stretch`; the taskbar): what the other present
// parts and the gaps between all present parts leave of the panel width; 0 when the others do not fit
// (they then reach past the dock's right edge, which cuts them), and when there is no such slot.
int panel_compute_stretch_width(std::span<PanelSlot> slots, std::size_t stretch, int panel_width, int spacing);

// Sets the x of every present part, left to right with `spacing` between neighbours. Absent parts
// (window 0) take neither room nor a gap.
void panel_compute_positions(std::span<PanelSlot> slots, int spacing);

// Whether the `monitor` setting asks for a dock on every monitor ("all", in any case).
bool dock_on_every_monitor(std::string_view wanted);

// A row of items of the given widths with `spacing` between neighbours, as the buttons of a launcher box:
// the left edge of each and the total width.
struct RowLayout {
    std::vector<int> x;
    int width = 0;
};
RowLayout row_layout(std::span<const int> widths, int spacing);

// Index of the first item with x[k] <= px < x[k] + widths[k], or -1 for a gap or outside.
int row_item_at(std::span<const int> x, std::span<const int> widths, int px);

// Top of a picture of height h centred in a row of height row_h; 0 when it is taller than the row.
inline int centred_top(int row_h, int h) { return h > row_h ? 0 : (row_h - h) / 2; }

// A size fit for creating a window or a surface: at least 1, whatever the layout computed.
inline unsigned panel_drawable_size(int size) { return size < 1 ? 1u : static_cast<unsigned>(size); }

}  // namespace vestrik
