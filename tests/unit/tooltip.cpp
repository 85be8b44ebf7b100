#include <gtest/gtest.h>

#include "panel/tooltip.h"

namespace vestrik {
namespace {

TEST(TooltipPlace, BesideTheDockCentredOnThePointerAndInsideTheMonitor)
{
    // A second monitor at x 960 of 960 x 1080, with a 32-pixel dock along its bottom or its top.
    const ScreenArea monitor{960, 0, 960, 1080};
    const DockPlacement bottom{{960, 1048, 960, 32}, PanelEdge::kBottom, monitor};
    const DockPlacement top{{960, 0, 960, 32}, PanelEdge::kTop, monitor};
    struct Case {
        const DockPlacement* dock;
        int width, pointer_x;
        Rect expected;
        const char* what;
    };
    const Case cases[] = {
        {&bottom, 100, 1400, {1350, 1048 - kTooltipGap - 20, 100, 20}, "centred above"},
        {&top, 100, 1400, {1350, 32 + kTooltipGap, 100, 20}, "centred below"},
        {&bottom, 100, 970, {960, 1048 - kTooltipGap - 20, 100, 20}, "kept off the left monitor"},
        {&bottom, 100, 1915, {1820, 1048 - kTooltipGap - 20, 100, 20}, "kept inside the right edge"},
        {&bottom, 2000, 1400, {960, 1048 - kTooltipGap - 20, 2000, 20}, "wider than the monitor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tooltip_place(c.width, 20, c.pointer_x, *c.dock), c.expected) << c.what;

    // A dock as high as the monitor leaves no room beside it: the tooltip stays on the monitor.
    const DockPlacement tall{{0, 0, 800, 600}, PanelEdge::kBottom, {0, 0, 800, 600}};
    EXPECT_EQ(tooltip_place(100, 20, 400, tall), (Rect{350, 0, 100, 20}));
    const DockPlacement tall_top{{0, 0, 800, 600}, PanelEdge::kTop, {0, 0, 800, 600}};
    EXPECT_EQ(tooltip_place(100, 20, 400, tall_top), (Rect{350, 580, 100, 20}));
}

// Beside a menu row: right of the menu, level with the row; left of it when the right has no room; inside
// the screen at its bottom.
TEST(TooltipPlace, BesideAMenuRow)
{
    const ScreenArea screen{0, 0, 1024, 768};
    struct Case {
        Rect row;
        Rect expected;
        const char* what;
    };
    const Case cases[] = {
        {{0, 500, 120, 20}, {120 + kTooltipGap, 500, 200, 20}, "right of the menu"},
        {{900, 500, 120, 20}, {900 - kTooltipGap - 200, 500, 200, 20}, "no room right: left of it"},
        {{0, 760, 120, 20}, {120 + kTooltipGap, 748, 200, 20}, "kept above the screen's bottom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tooltip_place_beside(200, 20, c.row, screen), c.expected) << c.what;
}

}  // namespace
}  // namespace vestrik
