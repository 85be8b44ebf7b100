#include "panel/pager_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace vestrik {
namespace {

TEST(PagerLayout, CellsOfTheWorkArea)
{
    PagerGeometry g = pager_geometry(1920, 1048, 32, 4);
    EXPECT_EQ(g.cell_height, 30);
    EXPECT_EQ(g.cell_width, 54);
    EXPECT_EQ(g.width, 221);
    EXPECT_EQ(pager_cell_x(g, 1), 56);

    EXPECT_EQ(pager_desktop_at(g, 0), 0u);
    EXPECT_EQ(pager_desktop_at(g, 54), 0u);
    EXPECT_EQ(pager_desktop_at(g, 55), 1u);
    EXPECT_EQ(pager_desktop_at(g, 120), 2u);

    EXPECT_EQ(pager_geometry(1920, 1048, 32, 25).desktops, 25u);
    EXPECT_EQ(pager_geometry(1920, 1048, 32, 25).width, 55 * 25 + 1);
}

// Cells too wide for the screen get narrower rather than desktops being dropped: each desktop keeps a
// cell, the last one included, and the pager stays within the screen.
TEST(PagerLayout, EveryDesktopKeepsACellWhenTheyDoNotFit)
{
    struct Case {
        int screen_width, work_height;
        std::uint64_t desktops;
        int cell_width;
    } cases[] = {
        {800, 568, 20, 38},    // natural 42 would need 861 pixels
        {800, 568, 18, 42},    // fits at the natural width: unchanged
        {1920, 1048, 25, 54},
        {1920, 1048, 40, 46},
        {800, 568, 399, 1},    // one-pixel cells
    };
    for (const Case& c : cases) {
        const PagerGeometry g = pager_geometry(c.screen_width, c.work_height, 32, c.desktops);
        EXPECT_EQ(g.desktops, c.desktops) << c.desktops;
        EXPECT_EQ(g.cell_width, c.cell_width) << c.desktops;
        EXPECT_LE(g.width, c.screen_width) << c.desktops;
        const unsigned last = static_cast<unsigned>(c.desktops - 1);
        EXPECT_EQ(pager_desktop_at(g, pager_cell_x(g, last) + g.cell_width / 2), last) << c.desktops;
    }
    // Past one-pixel cells the count is cut.
    EXPECT_EQ(pager_geometry(800, 568, 32, 1000).desktops, 399u);
}

TEST(PagerLayout, HostileCountsAndSizesStayWithinTheScreen)
{
    struct Case {
        int screen_width, work_height, height;
        std::uint64_t desktops;
    } cases[] = {
        {1920, 1048, 32, 0x7fffffff},
        {1920, 1048, 32, 0xffffffff},
        {1920, 1048, 32, 0},
        {1920, 0, 32, 4},        // panel as high as the screen
        {1920, -50, 32, 4},
        {1920, 1048, 0, 4},
        {1920, 1, 32, 4},        // extreme aspect
        {1, 1048, 32, 1000},
        {0, 1048, 32, 4},
    };
    for (const Case& c : cases) {
        PagerGeometry g = pager_geometry(c.screen_width, c.work_height, c.height, c.desktops);
        EXPECT_GE(g.desktops, 1u);
        EXPECT_GE(g.cell_width, 0);
        EXPECT_GE(g.cell_height, 1);
        EXPECT_LE(g.width, std::max(c.screen_width, 0) + g.cell_width + 2);
        EXPECT_LE(g.desktops, static_cast<unsigned>(std::max(1, c.screen_width)));
        auto r = pager_scale_window(g, INT_MIN, INT_MIN, UINT_MAX, UINT_MAX);
        if (r) {
            EXPECT_LE(r->x + r->width, g.cell_width);
            EXPECT_LE(r->y + r->height, g.cell_height);
        }
    }
}

TEST(PagerLayout, WindowsScaledAndClippedToTheWorkArea)
{
    PagerGeometry g = pager_geometry(1920, 1048, 32, 4);
    struct Case {
        std::int64_t x, y, w, h;
        bool shown;
        Rect r;
    } cases[] = {
        {960, 524, 960, 524, true, {27, 15, 27, 15}},
        {0, 0, 1920, 1048, true, {0, 0, 54, 30}},
        {60, 60, 60, 40, false, {}},                    // 1 x 1: too small
        {-960, -100, 1920, 624, true, {0, 0, 27, 15}},  // off the left and top edges
        {960, 524, 5000, 5000, true, {27, 15, 27, 15}}, // past the right and bottom edges
        {2000, 0, 100, 100, false, {}},                 // wholly off screen
        {0, 1048, 500, 500, false, {}},                 // behind the panel
    };
    for (const Case& c : cases) {
        auto r = pager_scale_window(g, c.x, c.y, c.w, c.h);
        ASSERT_EQ(r.has_value(), c.shown) << c.x << "," << c.y;
        if (!r)
            continue;
        EXPECT_EQ(r->x, c.r.x);
        EXPECT_EQ(r->y, c.r.y);
        EXPECT_EQ(r->width, c.r.width);
        EXPECT_EQ(r->height, c.r.height);
    }
}

}  // namespace
}  // namespace vestrik
