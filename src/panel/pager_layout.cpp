#include "panel/pager_layout.h"

#include <algorithm>

namespace vestrik {

PagerGeometry pager_geometry(int screen_width, int work_height, int height, std::uint64_t desktops)
{
    PagerGeometry g;
    g.screen_width = std::max(1, screen_width);
    g.work_height = std::max(1, work_height);
    g.height = std::max(1, height);
    g.cell_height = std::max(1, g.height - 2);
    const double cw = static_cast<double>(g.screen_width) / g.work_height * g.cell_height;
    g.cell_width = static_cast<int>(std::min(cw, static_cast<double>(g.screen_width)));
    // The pager stays within the screen's width and every desktop keeps a cell to press: when the cells
    // do not fit at their natural width they get narrower, down to one pixel. Only counts beyond that
    // (more desktops than half the screen's pixels) are cut, which also keeps the width from overflowing.
    const std::uint64_t most = std::max(1, (g.screen_width - 1) / 2);
    g.desktops = static_cast<unsigned>(std::clamp<std::uint64_t>(desktops, 1, most));
    const int fit = (g.screen_width - 1) / static_cast<int>(g.desktops) - 1;
    g.cell_width = std::max(1, std::min(g.cell_width, fit));
    g.width = (g.cell_width + 1) * static_cast<int>(g.desktops) + 1;
    return g;
}

int pager_cell_x(const PagerGeometry& g, unsigned k)
{
    return (g.cell_width + 1) * static_cast<int>(k) + 1;
}

unsigned pager_desktop_at(const PagerGeometry& g, int x)
{
    return static_cast<unsigned>(std::max(0, x) / (g.cell_width + 1));
}

std::optional<Rect> pager_scale_window(const PagerGeometry& g, std::int64_t x, std::int64_t y,
                                            std::int64_t w, std::int64_t h)
{
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > g.screen_width)
        w = g.screen_width - x;
    if (y + h > g.work_height)
        h = g.work_height - y;
    if (w <= 0 || h <= 0)
        return std::nullopt;
    Rect r;
    r.width = static_cast<int>(static_cast<double>(w) / g.screen_width * g.cell_width);
    r.height = static_cast<int>(static_cast<double>(h) / g.work_height * g.cell_height);
    r.x = static_cast<int>(static_cast<double>(x) / g.screen_width * g.cell_width);
    r.y = static_cast<int>(static_cast<double>(y) / g.work_height * g.cell_height);
    if (r.width <= 2 || r.height <= 2)
        return std::nullopt;
    return r;
}

}  // namespace vestrik
