// Placement of the panel parts along the dock window, and the dock window's own geometry: plain arithmetic
// over the slots, so the X side only has to move windows.
#pragma once

#include "panel/slot.h"

#include <array>
#include <span>
#include <vector>

namespace vestrik {

using PanelSlots = std::array<PanelSlot, kSlotCount>;

// The dock window on the screen: at the bottom, `left` and `right` pixels in from the screen edges.
struct PanelGeometry {
    int x = 0;
    int y = 0;        // also the height of the work area above the panel
    int width = 0;
    int height = 0;
};
PanelGeometry panel_geometry(int screen_w, int screen_h, int left, int right, int height);

// _NET_WM_STRUT_PARTIAL: reserves `height` pixels at the bottom from x to x + width - 1.
std::array<long, 12> panel_strut_partial(const PanelGeometry& geometry);

// Sets and returns the taskbar slot's width: what the other present parts and the gaps between all present
// parts leave of the panel width. May be zero or negative when the others do not fit.
int panel_compute_taskbar_width(PanelSlots& slots, int panel_width, int spacing);

// Sets the x of every present part, left to right with `spacing` between neighbours. Absent parts
// (window 0) take neither room nor a gap.
void panel_compute_positions(PanelSlots& slots, int spacing);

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
