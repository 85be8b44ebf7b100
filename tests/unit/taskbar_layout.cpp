#include "panel/taskbar_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vestrik {
namespace {

TEST(TaskbarLayout, WidthRule)
{
    struct Case {
        int width, windows, max_size;
        int count, button_width;
    } cases[] = {
        {600, 3, 150, 3, 150},    // 199 capped
        {600, 3, 400, 3, 199},
        {400, 150, 150, 66, 5},   // 100 taken, then dropped until wider than 4
        {20, 10, 150, 4, 4},      // drops to 4 and stops there
        {20, 4, 150, 4, 4},
        {10, 4, 150, 4, 1},       // 4 or fewer are never dropped
        {1000, 1, 150, 1, 150},
        {0, 3, 150, 0, 0},        // a taskbar squeezed to nothing shows no button
        {-40, 8, 150, 0, 0},
        {500, 0, 150, 0, 0},
    };
    for (const Case& c : cases) {
        TaskbarRow row = taskbar_layout(c.width, c.windows, c.max_size);
        EXPECT_EQ(row.count, c.count) << c.width << " " << c.windows;
        if (row.count) {
            EXPECT_EQ(row.button_width, c.button_width) << c.width << " " << c.windows;
            // Every kept button starts inside the taskbar.
            EXPECT_LT((row.count - 1) * (row.button_width + 1), c.width);
        }
    }
}

TEST(TaskbarLayout, ButtonPlacement)
{
    TaskbarMetrics m;   // left 3, icon 16, mid 2, right 3
    ButtonPlacement p = taskbar_place_button(m, 151, 150, 32, 13, 16, 16);
    EXPECT_EQ(p.icon_x, 155);
    EXPECT_EQ(p.icon_y, 8);   // rows 8 to 23: 7 rows inside the outline above and below
    EXPECT_EQ(p.icon_w, 16);
    EXPECT_EQ(p.text_x, 151 + 3 + 16 + 2 + 1);
    EXPECT_EQ(p.text_y, 9);
    EXPECT_EQ(p.text_w, 150 - 3 - 3 - 2 - 16 - 2);

    // An icon larger than the cell shows its central 16 x 16.
    p = taskbar_place_button(m, 0, 150, 32, 13, 48, 48);
    EXPECT_EQ(p.icon_src_x, 16);
    EXPECT_EQ(p.icon_src_y, 16);
    EXPECT_EQ(p.icon_w, 16);
    EXPECT_EQ(p.icon_h, 16);

    // Icons smaller than the cell (proportions kept, or from an old client) are centred in it; a short
    // panel shows the part of the cell above the outline, and a big font goes to row 0.
    struct Case {
        int height, line_height, icon_w, icon_h;
        int x, y, w, h, src_x, src_y;
    } cases[] = {
        {32, 13, 16, 8, 4, 12, 16, 8, 0, 0},    // wide: centred down
        {32, 13, 8, 16, 8, 8, 8, 16, 0, 0},     // tall: centred across
        {32, 13, 9, 9, 7, 11, 9, 9, 0, 0},      // odd sizes round up and left
        {10, 40, 8, 6, 8, 2, 8, 6, 0, 0},       // 8 rows of the cell show: centred in those
        {10, 40, 16, 16, 4, 1, 16, 8, 0, 4},    // taller than what shows: its middle rows
    };
    for (const Case& c : cases) {
        p = taskbar_place_button(m, 0, 150, c.height, c.line_height, c.icon_w, c.icon_h);
        const std::string label = std::to_string(c.icon_w) + "x" + std::to_string(c.icon_h) + " in " +
                                  std::to_string(c.height);
        EXPECT_EQ(p.icon_x, c.x) << label;
        EXPECT_EQ(p.icon_y, c.y) << label;
        EXPECT_EQ(p.icon_w, c.w) << label;
        EXPECT_EQ(p.icon_h, c.h) << label;
        EXPECT_EQ(p.icon_src_x, c.src_x) << label;
        EXPECT_EQ(p.icon_src_y, c.src_y) << label;
    }
    EXPECT_EQ(p.text_y, 0);

    // A 32-pixel cell on a 40-pixel panel holds a 32-pixel icon whole, in the middle; a 30-pixel one on
    // a 32-pixel panel fills the inside of the outline.
    TaskbarMetrics big = m;
    big.icon_size = 32;
    p = taskbar_place_button(big, 0, 150, 40, 13, 32, 32);
    EXPECT_EQ(p.icon_x, 4);
    EXPECT_EQ(p.icon_y, 4);
    EXPECT_EQ(p.icon_w, 32);
    EXPECT_EQ(p.icon_h, 32);
    big.icon_size = 30;
    p = taskbar_place_button(big, 0, 150, 32, 13, 30, 30);
    EXPECT_EQ(p.icon_y, 1);
    EXPECT_EQ(p.icon_h, 30);

    // A narrow button: no title room, and the icon stops at the button's inner edge.
    p = taskbar_place_button(m, 12, 10, 32, 13, 16, 16);
    EXPECT_EQ(p.text_w, 0);
    EXPECT_EQ(p.icon_w, 12 + 10 - 1 - p.icon_x);
}

// A title stored with its zero byte, or holding line breaks and other control codes, draws only its
// characters; undecodable bytes still show (as the replacement glyph).
TEST(TaskbarLayout, TitleDrawsNoControlCharacters)
{
    std::vector<std::int32_t> cps;
    taskbar_title_codepoints(std::string_view("Vestrik\0", 8), cps);
    EXPECT_EQ(cps, (std::vector<std::int32_t>{'V', 'e', 's', 't', 'r', 'i', 'k'}));
    taskbar_title_codepoints("a\tb\nc\x7f\xc2\x85" "d\xff", cps);
    ASSERT_EQ(cps.size(), 5u);
    EXPECT_EQ(cps[3], 'd');
    EXPECT_LT(cps[4], 0);
}

}  // namespace
}  // namespace vestrik
