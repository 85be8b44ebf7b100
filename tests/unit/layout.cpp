#include <gtest/gtest.h>

#include "panel/layout.h"

namespace vestrik {
namespace {

// The places of today's default order, left to right.
enum SlotIndex { kSlotMenuButton = 0, kSlotLeftBox, kSlotTaskbar, kSlotRightBox, kSlotTray, kSlotPager, kSlotClock,
                 kSlotCount };
using PanelSlots = std::array<PanelSlot, kSlotCount>;

PanelSlots slots_with(std::array<int, kSlotCount> widths)
{
    PanelSlots slots;
    for (int i = 0; i < kSlotCount; ++i) {
        // A negative width marks an absent part; the taskbar is always present.
        if (widths[i] >= 0 || i == kSlotTaskbar) {
            slots[i].window = 100 + i;
            slots[i].width = widths[i];
        }
    }
    return slots;
}

TEST(PanelLayout, ThousandPixelPanelWithoutBoxes)
{
    PanelSlots slots = slots_with({40, -1, 0, -1, -1, 100, 60});
    slots[kSlotLeftBox] = {200, 0, 50};   // left box present, right box absent
    EXPECT_EQ(panel_compute_stretch_width(slots, kSlotTaskbar, 1000, 2), 742);
    panel_compute_positions(slots, 2);
    EXPECT_EQ(slots[kSlotMenuButton].x, 0);
    EXPECT_EQ(slots[kSlotLeftBox].x, 42);
    EXPECT_EQ(slots[kSlotTaskbar].x, 94);
    EXPECT_EQ(slots[kSlotPager].x, 838);
    EXPECT_EQ(slots[kSlotClock].x, 940);
    EXPECT_EQ(slots[kSlotClock].x + slots[kSlotClock].width, 1000);
}

TEST(PanelLayout, AbsentPartsTakeNoRoomAndNoGap)
{
    struct Case {
        std::array<int, kSlotCount> widths;
        int taskbar;
        int pager_x;
    };
    const Case cases[] = {
        {{40, -1, 0, -1, -1, 100, -1}, 1000 - 40 - 100 - 2 * 2, 1000 - 100},      // no boxes, no clock
        {{40, 30, 0, 20, -1, 100, -1}, 1000 - 190 - 4 * 2, 1000 - 100},           // clock off: pager ends it
        {{40, 30, 0, 20, -1, 100, 60}, 1000 - 250 - 5 * 2, 1000 - 60 - 2 - 100}, // no tray icon
        {{40, 30, 0, 20, 52, 100, 60}, 1000 - 302 - 6 * 2, 1000 - 60 - 2 - 100},  // icons left of the pager
    };
    for (const Case& c : cases) {
        PanelSlots slots = slots_with(c.widths);
        EXPECT_EQ(panel_compute_stretch_width(slots, kSlotTaskbar, 1000, 2), c.taskbar);
        panel_compute_positions(slots, 2);
        EXPECT_EQ(slots[kSlotPager].x, c.pager_x);
        for (int i = 0; i < kSlotCount; ++i) {
            if (slots[i].window == 0) {
                EXPECT_EQ(slots[i].x, 0) << "absent slot " << i << " was placed";
            }
        }
    }
}

// Parts wider than the panel squeeze the taskbar to nothing, never below: the parts after it keep their
// places to its right and the dock cuts them at its right edge, where a negative taskbar would slide them
// left over the menu button (a click there would switch desktops).
TEST(PanelLayout, TooWidePartsSqueezeTheTaskbarAndAreCutAtTheRightEdge)
{
    struct Case {
        std::array<int, kSlotCount> widths;
        int panel_width;
        int spacing;
    };
    const Case cases[] = {
        {{40, 500, 0, 500, -1, 100, 60}, 1000, 2},
        {{32, -1, 0, -1, -1, 168, -1}, 160, 0},   // a 160-pixel screen, a pager of four desktops
        {{32, -1, 0, -1, -1, 128, -1}, 160, 0},   // exactly full
    };
    for (const Case& c : cases) {
        PanelSlots slots = slots_with(c.widths);
        EXPECT_EQ(panel_compute_stretch_width(slots, kSlotTaskbar, c.panel_width, c.spacing), 0);
        panel_compute_positions(slots, c.spacing);
        int end = -c.spacing;
        for (const PanelSlot& slot : slots) {
            if (slot.window == 0)
                continue;
            EXPECT_EQ(slot.x, end + c.spacing) << "part " << &slot - slots.data();
            end = slot.x + slot.width;
        }
        EXPECT_GE(end, c.panel_width);
    }
    EXPECT_EQ(panel_drawable_size(-5), 1u);
    EXPECT_EQ(panel_drawable_size(0), 1u);
    EXPECT_EQ(panel_drawable_size(7), 7u);
}

TEST(PanelLayout, HugeSettingsDoNotOverflow)
{
    PanelSlots slots = slots_with({40, 2147483000, 0, 2147483000, 2147483000, 100, 60});
    panel_compute_stretch_width(slots, kSlotTaskbar, 1000, 2147483000);
    panel_compute_positions(slots, 2147483000);
    PanelGeometry g = panel_geometry(100, 100, -2147483000, 2147483000, -2147483000);
    EXPECT_LE(g.width, 2147483647);
}

// On a monitor of a larger screen, at its bottom or top: the dock keeps inside the monitor and its
// struts reach from the screen's edge to the dock's far edge, over the dock's columns only.
TEST(PanelLayout, GeometryAndStrutsOnAMonitor)
{
    struct Case {
        ScreenArea monitor;
        PanelEdge edge;
        PanelGeometry geometry;
        std::array<long, 12> strut;
    } cases[] = {
        {{0, 0, 960, 1080}, PanelEdge::kBottom, {10, 1048, 930, 32}, {0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 10, 939}},
        {{960, 0, 960, 1080}, PanelEdge::kBottom, {970, 1048, 930, 32}, {0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 970, 1899}},
        {{960, 0, 960, 1080}, PanelEdge::kTop, {970, 0, 930, 32}, {0, 0, 32, 0, 0, 0, 0, 0, 970, 1899, 0, 0}},
        // A shorter monitor beside a taller one: its bottom is 280 pixels above the screen's.
        {{1920, 0, 1024, 800}, PanelEdge::kBottom, {1930, 768, 994, 32}, {0, 0, 0, 312, 0, 0, 0, 0, 0, 0, 1930, 2923}},
        {{0, 200, 1024, 768}, PanelEdge::kTop, {10, 200, 994, 32}, {0, 0, 232, 0, 0, 0, 0, 0, 10, 1003, 0, 0}},
    };
    for (const Case& c : cases) {
        const PanelGeometry g = panel_geometry(c.monitor, 10, 20, 32, c.edge);
        EXPECT_EQ(g, c.geometry) << c.monitor.x << "," << c.monitor.y;
        EXPECT_EQ(panel_strut_partial(g, 1080, c.edge), c.strut) << c.monitor.x << "," << c.monitor.y;
    }
}

TEST(PanelLayout, MonitorChoice)
{
    const std::vector<Monitor> monitors = {
        {{0, 0, 960, 1080}, "DP-1", false},
        {{960, 0, 960, 1080}, "HDMI-1", true},
        {{1920, 0, 800, 600}, "", false},
    };
    EXPECT_EQ(monitor_choose(monitors, ""), 1u);         // the primary one
    EXPECT_EQ(monitor_choose(monitors, "0"), 0u);        // by index
    EXPECT_EQ(monitor_choose(monitors, "2"), 2u);
    EXPECT_EQ(monitor_choose(monitors, "DP-1"), 0u);     // by name
    EXPECT_EQ(monitor_choose(monitors, "3"), 1u);        // no such monitor: the primary one
    EXPECT_EQ(monitor_choose(monitors, "VGA-0"), 1u);
    EXPECT_EQ(monitor_choose(monitors, "99999999999999999999"), 1u);
    // A monitor is kept inside the screen; one wholly outside gives the whole screen.
    EXPECT_EQ(monitor_on_screen({0, 0, 1024, 768}, 800, 600), (ScreenArea{0, 0, 800, 600}));
    EXPECT_EQ(monitor_on_screen({960, -10, 960, 1080}, 1920, 1080), (ScreenArea{960, 0, 960, 1070}));
    EXPECT_EQ(monitor_on_screen({2000, 0, 100, 100}, 1920, 1080), (ScreenArea{0, 0, 1920, 1080}));
    const std::vector<Monitor> no_primary(monitors.begin(), monitors.begin() + 1);
    EXPECT_EQ(monitor_choose(no_primary, "HDMI-1"), 0u);  // else the first
    EXPECT_EQ(monitor_choose({}, "1"), 0u);
}

TEST(PanelLayout, GeometryAndStruts)
{
    PanelGeometry g = panel_geometry(1920, 1080, 100, 50, 32);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 1048);
    EXPECT_EQ(g.width, 1770);
    EXPECT_EQ(g.height, 32);
    const std::array<long, 12> expected{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 100, 1869};
    EXPECT_EQ(panel_strut_partial(g), expected);
}

}  // namespace
}  // namespace vestrik

namespace vestrik {
namespace {

TEST(RowLayout, LauncherButtonsAndGaps)
{
    const int widths[] = {16, 24, 18};
    RowLayout row = row_layout(widths, 2);
    EXPECT_EQ(row.width, 62);
    EXPECT_EQ(row.x, (std::vector<int>{0, 18, 44}));
    // x -> button index: inside the first, the two-pixel gap, the second, the last pixel, past the end.
    const std::pair<int, int> presses[] = {{0, 0}, {15, 0}, {16, -1}, {17, -1}, {18, 1}, {41, 1},
                                           {42, -1}, {44, 2}, {61, 2}, {62, -1}, {-1, -1}};
    for (auto [px, index] : presses)
        EXPECT_EQ(row_item_at(row.x, widths, px), index) << "press at x=" << px;
}

TEST(RowLayout, EmptyRowAndCentring)
{
    RowLayout row = row_layout({}, 2);
    EXPECT_EQ(row.width, 0);
    EXPECT_EQ(row_item_at(row.x, std::span<const int>{}, 0), -1);
    EXPECT_EQ(centred_top(32, 24), 4);
    EXPECT_EQ(centred_top(32, 18), 7);
    EXPECT_EQ(centred_top(32, 48), 0);   // a tall icon is drawn from the top and cut below
}

}  // namespace
}  // namespace vestrik
