/*
 * Turns screen, monitor and setting numbers into the dock's rectangle, its strut, the chosen
 * monitor and the left edge of each part or launcher button. Sums are taken in long long and
 * clamped back into int, so large settings saturate instead of wrapping. panel_compute_positions
 * reads each slot's width, so the stretching slot's width must be set by
 * panel_compute_stretch_width before positions are computed for it to count.
 */
#include "panel/layout.h"

#include <algorithm>
#include <climits>

namespace vestrik {

namespace {

// Settings come from a file: keep sums of silly values inside int instead of overflowing.
int clamp_int(long long v)
{
    // For example, a sum of 3000000000 becomes INT_MAX and one below INT_MIN becomes INT_MIN.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

PanelGeometry panel_geometry(int screen_w, int screen_h, int left, int right, int height)
{
    PanelGeometry g;
    g.x = left;
    // A 1920 wide screen with margins 10 and 10 gives width 1900; margins wider than the screen
    // give a negative width.
    g.width = clamp_int(static_cast<long long>(screen_w) - left - right);
    g.height = height;
    g.y = clamp_int(static_cast<long long>(screen_h) - height);
    return g;
}

PanelGeometry panel_geometry(const ScreenArea& monitor, int left, int right, int height, PanelEdge edge)
{
    PanelGeometry g;
    g.x = clamp_int(static_cast<long long>(monitor.x) + left);
    g.width = clamp_int(static_cast<long long>(monitor.width) - left - right);
    g.height = height;
    // A bottom dock 30 high on a monitor at y 0 that is 1080 high gets y 1050; a top dock sits at
    // the monitor's own y.
    g.y = edge == PanelEdge::kTop ? monitor.y
                                  : clamp_int(static_cast<long long>(monitor.y) + monitor.height - height);
    return g;
}

std::array<long, 12> panel_strut_partial(const PanelGeometry& g, int screen_h, PanelEdge edge)
{
    const long first = g.x;
    const long last = static_cast<long>(g.x) + g.width - 1L;
    if (edge == PanelEdge::kTop) {
        // The EWMH array is left, right, top, bottom, then start and end pairs; a top dock fills
        // the top size and top_start_x and top_end_x.
        const long top = std::max(0L, static_cast<long>(g.y) + g.height);
        return {0, 0, top, 0, 0, 0, 0, 0, first, last, 0, 0};
    }
    // A bottom dock at y 1050 on a 1080 screen reserves 30; with x 10 and width 1900 it covers
    // columns 10 to 1909.
    const long bottom = std::max(0L, static_cast<long>(screen_h) - g.y);
    return {0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, first, last};
}

ScreenArea monitor_on_screen(const ScreenArea& m, int screen_w, int screen_h)
{
    const long long left = std::max<long long>(m.x, 0);
    const long long top = std::max<long long>(m.y, 0);
    const long long right = std::min<long long>(static_cast<long long>(m.x) + m.width, screen_w);
    const long long bottom = std::min<long long>(static_cast<long long>(m.y) + m.height, screen_h);
    // A monitor with no overlap with the screen falls back to the whole screen.
    if (right <= left || bottom <= top)
        return {0, 0, screen_w, screen_h};
    return {clamp_int(left), clamp_int(top), clamp_int(right - left), clamp_int(bottom - top)};
}

std::size_t monitor_choose(std::span<const Monitor> monitors, std::string_view wanted)
{
    if (!wanted.empty()) {
        // Nine digits at most keep index * 10 + digit from overflowing. "7" with two monitors is
        // out of range and falls through to a name match.
        const bool digits = wanted.size() <= 9 && wanted.find_first_not_of("0123456789") == std::string_view::npos;
        if (digits) {
            std::size_t index = 0;
            for (char c : wanted)
                index = index * 10 + static_cast<std::size_t>(c - '0');
            if (index < monitors.size())
                return index;
        }
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (!monitors[i].name.empty() && monitors[i].name == wanted)
                return i;
    }
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return i;
    return 0;
}

int panel_compute_stretch_width(std::span<PanelSlot> slots, std::size_t stretch, int panel_width, int spacing)
{
    if (stretch >= slots.size())
        return 0;
    long long width = panel_width;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // With panel 1000, spacing 2 and other present parts 40 and 60, the taskbar gets 1000 - 42
        // - 62 = 896.
        if (i == stretch || slots[i].window == 0)
            continue;
        // One gap per present neighbour of the taskbar chain: p other parts give p gaps.
        width -= static_cast<long long>(slots[i].width) + spacing;
    }
    // Never below nothing: the parts after it would slide left over the ones before.
    slots[stretch].width = clamp_int(std::max(width, 0LL));
    return slots[stretch].width;
}

void panel_compute_positions(std::span<PanelSlot> slots, int spacing)
{
    long long x = 0;
    // Widths 40, 896 and 60 with spacing 2 give x 0, 42 and 940.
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
    // Widths 24 and 24 with spacing 2 give x 0 and 26 and a total width of 50.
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

bool dock_on_every_monitor(std::string_view wanted)
{
    // OR with 0x20 lowers ASCII capitals, so "ALL" and "All" match; only exactly three letters
    // count.
    return wanted.size() == 3 && (wanted[0] | 0x20) == 'a' && (wanted[1] | 0x20) == 'l' && (wanted[2] | 0x20) == 'l';
}

}  // namespace vestrik
