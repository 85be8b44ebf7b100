// The list widget's arithmetic: page scrolling, clamping after removal, arrows, row clipping, the hit
// test and double clicks, over rows of known heights.
// gtest before Xlib: Xlib's None/Bool macros break gtest's headers.
#include <gtest/gtest.h>

#include "settings/list_widget.h"

#include <initializer_list>

namespace vestrik {
namespace {

// Each row is owned through a unique_ptr and gets its height and width here, but its y only from
// list_layout_rows below, so every helper that reads y needs rows built through this function.
ListRows rows_of(std::initializer_list<unsigned> heights, unsigned width = 100)
{
    ListRows rows;
    for (const unsigned h : heights) {
        auto row = std::make_unique<ListRow>();
        row->height = h;
        row->width = width;
        rows.push_back(std::move(row));
    }
    list_layout_rows(rows);
    return rows;
}

// Ten rows of 26 pixels (the list font's line height 22 + 4): tops 0, 26, ... 234, content 260.
ListRows ten_rows()
{
    return rows_of({26, 26, 26, 26, 26, 26, 26, 26, 26, 26});
}

TEST(ListScroll, RowsFollowEachOtherWithoutGaps)
{
    // Tops are running sums of the heights before each row: 0, then 26, then 26 + 30 = 56.
    const ListRows rows = rows_of({26, 30, 10});
    EXPECT_EQ(rows[0]->y, 0);
    EXPECT_EQ(rows[1]->y, 26);
    EXPECT_EQ(rows[2]->y, 56);
}

TEST(ListScroll, PageDownMakesTheRowCutByTheBottomEdgeTheTopRow)
{
    struct Case { const char* what; int scroll, visible, expected; };
    const ListRows rows = ten_rows();
    // Worked case: at scroll 0 with a 100-pixel view, the bottom edge at 100 falls inside row 3
    // (78..104), so that row's top, 78, becomes the new scroll; when the edge lands exactly on a
    // row boundary, that next row's top is used.
    for (const Case c : {
             Case{"edge cuts row 3", 0, 100, 78},
             Case{"edge cuts row 6", 78, 100, 156},
             Case{"edge exactly between rows 3 and 4", 0, 104, 104},
             Case{"last row already ends in view", 160, 100, 160},
             Case{"last row ends exactly at the edge", 156, 104, 156},
         })
        EXPECT_EQ(list_scroll_page_down(rows, c.scroll, c.visible), c.expected) << c.what;
    // An empty list pages down to 0.
    EXPECT_EQ(list_scroll_page_down(ListRows{}, 0, 100), 0) << "empty list";
}

TEST(ListScroll, PageUpMakesTheRowCutByTheTopEdgeTheLowestVisibleRow)
{
    struct Case { const char* what; int scroll, visible, expected; };
    const ListRows rows = ten_rows();
    // Worked case: scroll 90 puts the top edge inside row 3 (78..104); making its bottom 104 the
    // view's bottom gives 104 - 100 = 4. At scroll 156 the row starting there, 156..182, gives 82.
    for (const Case c : {
             Case{"top edge cuts row 3 (78..104)", 90, 100, 4},
             Case{"top edge on the top of row 6", 156, 100, 82},
             Case{"near the top: back to 0", 20, 100, 0},
             Case{"at the top: nothing", 0, 100, 0},
         })
        EXPECT_EQ(list_scroll_page_up(rows, c.scroll, c.visible), c.expected) << c.what;
    // Unlike paging down, an empty list leaves the scroll as it was.
    EXPECT_EQ(list_scroll_page_up(ListRows{}, 40, 100), 40) << "empty list";
}

TEST(ListScroll, ARowTallerThanTheViewStillScrolls)
{
    // With no row boundary inside the view, each page moves by the view height, 100.
    const ListRows rows = rows_of({300, 26});
    EXPECT_EQ(list_scroll_page_down(rows, 0, 100), 100);
    EXPECT_EQ(list_scroll_page_down(rows, 100, 100), 200);
    EXPECT_EQ(list_scroll_page_up(rows, 200, 100), 100);
    EXPECT_EQ(list_scroll_page_up(rows, 100, 100), 0);
}

TEST(ListScroll, RemovalKeepsTheScrollInsideTheContent)
{
    struct Case { const char* what; std::initializer_list<unsigned> heights; int scroll, expected; };
    // Five 26-pixel rows give 130 pixels of content, so any scroll past 130 - 100 = 30 becomes 30;
    // content shorter than the view clamps to 0.
    for (const Case& c : {
             Case{"scroll inside: unchanged", {26, 26, 26, 26, 26}, 100, 100},
             Case{"view starting at the very end: last screenful", {26, 26, 26, 26, 26}, 130, 30},
             Case{"past the end: last screenful", {26, 26, 26, 26, 26}, 156, 30},
             Case{"past the end of a short list: 0", {26, 26, 26}, 156, 0},
             Case{"one tall row left: 0", {200}, 250, 0},
             Case{"nothing left: 0", {}, 26, 0},
         })
        EXPECT_EQ(list_scroll_clamped(rows_of(c.heights), c.scroll, 100), c.expected) << c.what;
}

TEST(ListScroll, ArrowsShowWhereThereIsMoreToSee)
{
    const ListRows rows = ten_rows();
    EXPECT_EQ(list_arrows(ListRows{}, 0, 100), (ListArrows{}));
    EXPECT_EQ(list_arrows(rows_of({26, 26, 26}), 0, 100), (ListArrows{})) << "all rows fit";
    // Four rows end at 104, and scroll 4 plus the 100-pixel view reaches exactly 104, so only the
    // up arrow remains.
    EXPECT_EQ(list_arrows(rows_of({26, 26, 26, 26}), 4, 100), (ListArrows{.up = true})) << "scrolled: content above only";
    EXPECT_EQ(list_arrows(rows, 0, 100), (ListArrows{.down = true}));
    EXPECT_EQ(list_arrows(rows, 78, 100), (ListArrows{.up = true, .down = true}));
    EXPECT_EQ(list_arrows(rows, 160, 100), (ListArrows{.up = true}));
}

TEST(ListScroll, RowsAreClippedToTheViewAndTheListWidth)
{
    const ListRows rows = rows_of({26, 26, 26, 26, 26}, 500);
    struct Case { const char* what; std::size_t row; int scroll; ListRowClip expected; };
    // Clip top and bottom are in content coordinates, and the width is the smaller of the row's
    // width and the list width 300 minus 25, here 275; a width of 0 means the row is not drawn at
    // all.
    for (const Case& c : {
             Case{"whole row, cut at width - 25", 1, 0, {26, 52, 275}},
             Case{"cut by the bottom edge", 3, 0, {78, 100, 275}},
             Case{"cut by the top edge", 0, 10, {10, 26, 275}},
             Case{"above the view", 0, 26, {0, 0, 0}},
             Case{"below the view", 4, 0, {0, 0, 0}},
         }) {
        const ListRowClip clip = list_row_clip(*rows[c.row], c.scroll, 100, 300);
        EXPECT_EQ(clip.width, c.expected.width) << c.what;
        // Top and bottom are only checked for rows that are drawn.
        if (c.expected.width > 0) {
            EXPECT_EQ(clip.top, c.expected.top) << c.what;
            EXPECT_EQ(clip.bottom, c.expected.bottom) << c.what;
        }
    }
    EXPECT_EQ(list_row_clip(*rows_of({26}, 40)[0], 0, 100, 300).width, 40) << "narrow row keeps its width";
}

TEST(ListScroll, APressHitsTheRowDrawnUnderThePointer)
{
    const ListRows rows = ten_rows();
    struct Case { const char* what; int scroll, px, py, expected; };
    // Rows begin at x 22, left of it is the arrow strip; y is taken relative to the view, so at
    // scroll 90 a press at y 20 lands at content 110, inside row 4 (104..130).
    for (const Case c : {
             Case{"top pixel of row 0", 0, 30, 0, 0},
             Case{"bottom pixel of row 0", 0, 30, 25, 0},
             Case{"top pixel of row 1", 0, 30, 26, 1},
             Case{"last shown pixel row", 0, 30, 99, 3},
             Case{"white margin below the view", 0, 30, 100, -1},
             Case{"arrow strip", 0, 21, 10, -1},
             Case{"first column of the rows", 0, 22, 10, 0},
             Case{"scrolled", 78, 30, 0, 3},
             Case{"scrolled, mid row", 90, 30, 20, 4},
         })
        EXPECT_EQ(list_row_at(rows, c.scroll, 100, c.px, c.py), c.expected) << c.what;
    // Two rows end at 52, so y 60 hits nothing.
    EXPECT_EQ(list_row_at(rows_of({26, 26}), 0, 100, 30, 60), -1) << "below the last row";
    EXPECT_EQ(list_row_at(ListRows{}, 0, 100, 30, 10), -1) << "empty list";
}

TEST(ListScroll, DoubleClickIsTheSameRowWithin400Milliseconds)
{
    // Only the rows' addresses are compared, so two default rows are enough.
    ListRow a, b;
    struct Case { const char* what; const ListRow* last; ::Time last_time; const ListRow* row; ::Time time; bool expected; };
    // The 400 ms limit is inclusive. In the wrapped case, 256 ms to the wrap plus 80 after it
    // gives 336 ms, counted as a double click.
    for (const Case& c : {
             Case{"400 ms", &a, 1000, &a, 1400, true},
             Case{"401 ms", &a, 1000, &a, 1401, false},
             Case{"another row", &a, 1000, &b, 1100, false},
             Case{"no first click", nullptr, 0, &a, 100, false},
             Case{"server time wrapped", &a, 0xFFFFFF00u, &a, 0x50, true},
         })
        EXPECT_EQ(list_is_double_click(c.last, c.last_time, c.row, c.time), c.expected) << c.what;
}

}  // namespace
}  // namespace vestrik
