#include "panel/layout.h"

#include <algorithm>
#include <climits>

namespace vestrik {

namespace {

// Settings come from a file: keep sums of silly values inside int instead of overflowing.
int clamp_int(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

PanelGeometry panel_geometry(int screen_w, int screen_h, int left, int right, int height)
{
    PanelGeometry g;
    g.x = left;
    g.width = clamp_int(static_cast<long long>(screen_w) - left - right);
    g.height = height;
    g.y = clamp_int(static_cast<long long>(screen_h) - height);
    return g;
}

std::array<long, 12> panel_strut_partial(const PanelGeometry& g)
{
    return {0, 0, 0, g.height, 0, 0, 0, 0, 0, 0, g.x, static_cast<long>(g.x) + g.width - 1L};
}

int panel_compute_taskbar_width(PanelSlots& slots, int panel_width, int spacing)
{
    long long width = panel_width;
    for (int i = 0; i < kSlotCount; ++i) {
        if (i == kSlotTaskbar || slots[i].window == 0)
            continue;
        // One gap per present neighbour of the taskbar chain: p other parts give p gaps.
        width -= static_cast<long long>(slots[i].width) + spacing;
    }
    slots[kSlotTaskbar].width = clamp_int(width);
    return slots[kSlotTaskbar].width;
}

void panel_compute_positions(PanelSlots& slots, int spacing)
{
    long long x = 0;
    for (PanelSlot& slot : slots) {
        if (slot.window == 0)
            continue;
        slot.x = clamp_int(x);
        x += static_cast<long long>(slot.width) + spacing;
    }
}

RowLayout row_layout(std::span<const int> widths, int spacing)
{
    RowLayout row;
    row.x.reserve(widths.size());
    long long x = 0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (k > 0)
            x += spacing;
        row.x.push_back(clamp_int(x));
        x += widths[k];
    }
    row.width = clamp_int(x);
    return row;
}

int row_item_at(std::span<const int> x, std::span<const int> widths, int px)
{
    for (std::size_t k = 0; k < x.size() && k < widths.size(); ++k)
        if (x[k] <= px && static_cast<long long>(px) < static_cast<long long>(x[k]) + widths[k])
            return static_cast<int>(k);
    return -1;
}

}  // namespace vestrik
