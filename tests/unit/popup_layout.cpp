/*
 * Checks popup menu layout as plain arithmetic. It covers row heights, each row's y and the whole
 * menu's size, which row a point falls on, where a submenu goes on screen, keyboard steps, and
 * what a mouse press does. popup_menu_layout writes each row's y into the items and returns the
 * size. Tests copy that size into the menu's width and height where stepping and press judgement
 * read them. menu_of takes picture widths and row heights directly, so no font or picture is
 * needed.
 */
#include <gtest/gtest.h>

#include "panel/popup_layout.h"

namespace vestrik {
namespace {

// Rows of the given kinds with picture sizes as the item picture maker would give them.
PopupMenuPtr menu_of(std::initializer_list<std::pair<int, int>> kinds_and_widths, int row_h)
{
    // Each row's value is its index. Separators get no width or height from the list, and a folder
    // row gets an empty submenu so it counts as one.
    PopupMenuPtr menu(new PopupMenu);
    int value = 0;
    for (auto [kind, width] : kinds_and_widths) {
        MenuItem item;
        item.kind = kind;
        item.value = value++;
        if (kind != kMenuItemSeparator) {
            item.width = width;
            item.height = row_h;
        }
        if (kind == kMenuItemSubmenu)
            item.submenu.reset(new PopupMenu);
        menu->items.push_back(std::move(item));
    }
    return menu;
}

TEST(PopupLayout, CommandSeparatorFolderWithDefaultStyle)
{
    const MenuStyleSettings style;
    const int line_height = 14 + 5;   // the embedded font at 10 points
    // 19 is the line height itself, since it exceeds what the default style needs for the icon
    // cell.
    const int h = popup_row_height(style, line_height);
    EXPECT_EQ(h, 19);
    PopupMenuPtr menu = menu_of({{kMenuItemCommand, 60}, {kMenuItemSeparator, 0}, {kMenuItemSubmenu, 80}}, h);
    PopupSize size = popup_menu_layout(menu.get(), style);
    // Traced from the y values below: 5 above the first row, then each picture row takes h + 5 and
    // the separator 10.
    EXPECT_EQ(size.height, 5 + (h + 5) + 10 + (h + 5));
    // The widest picture, 80, plus 17 that the default style adds to the width.
    EXPECT_EQ(size.width, 80 + 2 + 5 + 4 + 6);
    EXPECT_EQ(menu->items[0].y, 5);
    EXPECT_EQ(menu->items[1].y, 5 + h + 5);
    EXPECT_EQ(menu->items[2].y, 5 + h + 5 + 10);
    // The separator's line sits 5 below the separator row's top, in the middle of its 10.
    EXPECT_EQ(popup_separator_line_y(style, menu->items[1].y), 5 + h + 5 + 5);
    // The arrow is placed 10 in from the right edge.
    EXPECT_EQ(popup_arrow_x(style, size.width), size.width - 4 - 6);
}

TEST(PopupLayout, RowHeightIsAtLeastTenAndTheIconCell)
{
    MenuStyleSettings style;
    // With a 12-high line the default icon cell still wins, giving 16.
    EXPECT_EQ(popup_row_height(style, 12), 16);
    style.icon_h = 4;
    // A 4-high icon cell and an 8-high line both fall under the floor of 10.
    EXPECT_EQ(popup_row_height(style, 8), 10);
    EXPECT_EQ(popup_row_height(style, 22), 22);
}

TEST(PopupLayout, EmptyMenuIsOnlyThePadding)
{
    PopupMenuPtr menu = menu_of({}, 16);
    PopupSize size = popup_menu_layout(menu.get(), MenuStyleSettings{});
    // With no rows only the top 5 and the fixed 17 of width remain.
    EXPECT_EQ(size.height, 5);
    EXPECT_EQ(size.width, 2 + 5 + 4 + 6);
}

TEST(PopupLayout, HugeMenusAreCapped)
{
    PopupMenuPtr menu(new PopupMenu);
    for (int i = 0; i < 5000; ++i) {
        MenuItem item;
        item.width = 1000000;
        item.height = 16;
        menu->items.push_back(std::move(item));
    }
    PopupSize size = popup_menu_layout(menu.get(), MenuStyleSettings{});
    // 5000 rows and a million pixels of width are far past the cap, so both sides stop at
    // kPopupMaxSize.
    EXPECT_EQ(size.width, kPopupMaxSize);
    EXPECT_EQ(size.height, kPopupMaxSize);
}

TEST(PopupLayout, ItemAtFindsRowsButNotGapsOrSeparators)
{
    const MenuStyleSettings style;
    PopupMenuPtr menu = menu_of({{kMenuItemCommand, 60}, {kMenuItemSeparator, 0}, {kMenuItemSubmenu, 80}}, 16);
    popup_menu_layout(menu.get(), style);
    // rows: command 5..20, gap 21..25, separator 26..35, folder 36..51, gap 52..56
    const std::pair<int, int> cases[] = {{0, -1}, {4, -1}, {5, 0}, {20, 0}, {21, -1}, {25, -1}, {26, -1},
                                         {31, -1}, {35, -1}, {36, 2}, {51, 2}, {52, -1}, {-3, -1}, {999, -1}};
    // A 16-high row at y 5 covers 5 through 20 inclusive. Gaps, separators and points outside the
    // menu all give -1.
    for (auto [y, index] : cases)
        EXPECT_EQ(popup_menu_item_at(*menu, y), index) << "y=" << y;
}

TEST(PopupLayout, SubmenuPlacement)
{
    // 900 + 300 passes 1080, so the submenu moves up to end at the bottom: 1080 - 300 = 780.
    EXPECT_EQ(popup_submenu_y(900, 300, 1080), 780);
    EXPECT_EQ(popup_submenu_y(780, 300, 1080), 780);   // ending exactly at the bottom also moves (no-op)
    EXPECT_EQ(popup_submenu_y(779, 300, 1080), 779);
    EXPECT_EQ(popup_submenu_y(100, 2000, 1080), 0);    // taller than the screen: from the top
    EXPECT_EQ(popup_submenu_y(0, 10, 1080), 0);
}

TEST(PopupLayout, KeyboardStepsPassSeparatorsAndRowsThatDoNotShowAndWrap)
{
    // command 0, separator 1, folder 2, separator 3, command 4, and command 5 past the picture's bottom.
    PopupMenuPtr menu = menu_of({{kMenuItemCommand, 60},
                                 {kMenuItemSeparator, 0},
                                 {kMenuItemSubmenu, 60},
                                 {kMenuItemSeparator, 0},
                                 {kMenuItemCommand, 60},
                                 {kMenuItemCommand, 60}},
                                16);
    // popup_menu_step reads the menu's height, so it must be set before stepping.
    menu->height = popup_menu_layout(menu.get(), MenuStyleSettings{}).height;
    // Row 5 starts exactly at the bottom edge, so it counts as not shown and is never reached.
    menu->items[5].y = menu->height;
    struct Case {
        int from, step, to;
    };
    // From -1 a forward step picks the first row and a backward step the last shown one, 4. Steps
    // skip separators and row 5 and wrap at both ends.
    const Case cases[] = {
        {-1, 1, 0}, {-1, -1, 4}, {0, 1, 2}, {2, 1, 4}, {4, 1, 0}, {0, -1, 4}, {4, -1, 2}, {2, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(popup_menu_step(*menu, c.from, c.step), c.to) << c.from << " by " << c.step;

    PopupMenuPtr separators = menu_of({{kMenuItemSeparator, 0}, {kMenuItemSeparator, 0}}, 16);
    // With no row to land on the answer stays -1.
    EXPECT_EQ(popup_menu_step(*separators, -1, 1), -1);
    PopupMenuPtr empty = menu_of({}, 16);
    EXPECT_EQ(popup_menu_step(*empty, -1, -1), -1);
    PopupMenuPtr one = menu_of({{kMenuItemCommand, 60}}, 16);
    one->height = popup_menu_layout(one.get(), MenuStyleSettings{}).height;
    // A single row wraps onto itself.
    EXPECT_EQ(popup_menu_step(*one, 0, 1), 0);
}

TEST(PopupLayout, TheTypedTextRowIsNeverHighlightedNorChosen)
{
    // A search's rows: the typed text, a separator, two matches.
    PopupMenuPtr menu = menu_of(
        {{kMenuItemLabel, 60}, {kMenuItemSeparator, 0}, {kMenuItemCommand, 60}, {kMenuItemCommand, 60}}, 16);
    const PopupSize size = popup_menu_layout(menu.get(), MenuStyleSettings{});
    menu->width = size.width;
    menu->height = size.height;
    const int label_y = menu->items[0].y;
    EXPECT_EQ(popup_menu_item_at(*menu, label_y), -1);
    EXPECT_EQ(popup_menu_item_at(*menu, menu->items[2].y), 2);
    // A press on the typed text keeps the menu open instead of choosing.
    EXPECT_EQ(popup_menu_judge_press(*menu, 5, label_y + 3).action, PopupPress::Keep);
    EXPECT_EQ(popup_menu_judge_press(*menu, 5, menu->items[3].y).value, 3);
    EXPECT_EQ(popup_menu_step(*menu, -1, 1), 2);
    // Going back from 2 skips the text row and wraps to the last match.
    EXPECT_EQ(popup_menu_step(*menu, 2, -1), 3);   // wraps past the text
    EXPECT_EQ(popup_menu_step(*menu, 3, 1), 2);
    PopupMenuPtr text_only = menu_of({{kMenuItemLabel, 60}}, 16);
    text_only->height = popup_menu_layout(text_only.get(), MenuStyleSettings{}).height;
    EXPECT_EQ(popup_menu_step(*text_only, -1, 1), -1);
}

TEST(PopupLayout, PressJudgmentOverTheOpenChain)
{
    const MenuStyleSettings style;
    // Top: command(value 0), separator, folder; the folder's submenu holds command 7 and a folder.
    PopupMenuPtr top = menu_of({{kMenuItemCommand, 60}, {kMenuItemSeparator, 0}, {kMenuItemSubmenu, 80}}, 16);
    PopupSize size = popup_menu_layout(top.get(), style);
    top->width = size.width;
    top->height = size.height;
    top->x = 0;
    top->y = 500;
    // The fresh rows below are moved into this existing submenu object, so the folder row's
    // pointer still reaches them.
    PopupMenu* sub = top->items[2].submenu.get();
    *sub = std::move(*menu_of({{kMenuItemCommand, 40}, {kMenuItemSubmenu, 40}}, 16));
    sub->items[0].value = 7;
    size = popup_menu_layout(sub, style);
    sub->width = size.width;
    sub->height = size.height;
    // The submenu sits flush against the top menu's right edge, at y 536 on screen.
    sub->x = top->width;
    sub->y = 536;

    struct Case {
        int x, y;
        PopupPress action;
        int value;
        const char* what;
    };
    // Absolute rows of the top menu are command 505..520, a gap, separator 526..535 and folder
    // 536..551. A press on a folder row, a separator or a gap keeps the menu; a press outside the
    // menus closes it.
    const Case closed_sub[] = {
        {10, 510, PopupPress::Choose, 0, "top command"},
        {10, 522, PopupPress::Keep, -1, "vspc gap"},
        {10, 531, PopupPress::Keep, -1, "separator"},
        {10, 540, PopupPress::Keep, -1, "folder row"},
        {10, 499, PopupPress::Close, -1, "above the menu"},
        {sub->x + 5, 545, PopupPress::Close, -1, "where the submenu would be, but it is not open"},
    };
    for (const Case& c : closed_sub) {
        PopupPressResult r = popup_menu_judge_press(*top, c.x, c.y);
        EXPECT_EQ(r.action, c.action) << c.what;
        EXPECT_EQ(r.value, c.value) << c.what;
    }

    top->highlighted = 2;   // the folder row is highlighted, so its submenu is open
    // The submenu's command covers 541..556 and its folder row 562..577. Its top padding is at
    // 536, and x = sub->x + sub->width is already outside.
    const Case open_sub[] = {
        {sub->x + 5, 545, PopupPress::Choose, 7, "submenu command"},
        {sub->x + 5, 565, PopupPress::Keep, -1, "submenu folder row"},
        {sub->x + 5, 536, PopupPress::Keep, -1, "submenu top padding"},
        {sub->x + sub->width, 545, PopupPress::Close, -1, "right of the submenu"},
        {10, 510, PopupPress::Choose, 0, "top command still chosen"},
    };
    for (const Case& c : open_sub) {
        PopupPressResult r = popup_menu_judge_press(*top, c.x, c.y);
        EXPECT_EQ(r.action, c.action) << c.what;
        EXPECT_EQ(r.value, c.value) << c.what;
    }
}

}  // namespace
}  // namespace vestrik
