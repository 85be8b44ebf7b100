// Pager geometry: the cells, and windows scaled from the work area into a cell.
#pragma once

#include "core/rect.h"

#include <cstdint>
#include <optional>

namespace vestrik {

// Desktops shown after the build, whatever the window manager announces then.
inline constexpr unsigned kPagerStartDesktops = 20;

struct PagerGeometry {
    int screen_width = 1;
    int work_height = 1;   // the screen above the panel
    int height = 0;
    int cell_width = 0;
    int cell_height = 0;
    unsigned desktops = 1;
    int width = 0;         // (cell_width + 1) x desktops + 1
};

// Cells of height - 2 rows, as wide as the work area's aspect asks (in double precision, truncated),
// or narrower when that many cells would not fit the screen's width: every desktop gets a cell of at
// least one pixel. desktops is limited to (screen width - 1) / 2 and to at least 1; sizes that make no
// picture (a work area or panel of no height) are raised to 1 so the arithmetic stays defined.
PagerGeometry pager_geometry(int screen_width, int work_height, int height, std::uint64_t desktops);

// Left edge of cell k.
int pager_cell_x(const PagerGeometry& g, unsigned k);

// The desktop under a press at x inside the pager (may be beyond the last cell on the border).
unsigned pager_desktop_at(const PagerGeometry& g, int x);

// A window's root geometry clipped to the work area and scaled into a cell (offsets inside the cell);
// nothing when the result is 2 pixels or less in either direction.
std::optional<Rect> pager_scale_window(const PagerGeometry& g, std::int64_t x, std::int64_t y,
                                            std::int64_t w, std::int64_t h);

}  // namespace vestrik
