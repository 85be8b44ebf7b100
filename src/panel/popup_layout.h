// Geometry of popup menus, free of X calls: row heights, item positions, picture size, hit tests,
// submenu placement and the judgment of a button press over the open menu chain.
#pragma once

#include "panel/menu_style.h"
#include "panel/popup_menu.h"

namespace vestrik {

// Menu pictures and windows are never made larger than this in either direction; rows past it are not
// shown (the X protocol cannot address them, and a hostile menu file must not allocate without bound).
inline constexpr int kPopupMaxSize = 8192;

// Height of a command or submenu row: the largest of the icon cell height, the font's line height and 10
// (at the style's scale).
int popup_row_height(const MenuStyleSettings& style, int line_height);

// Fills each item's `y` and returns the picture size (W, H) for the rows as they are; both at most
// kPopupMaxSize.
struct PopupSize {
    int width = 0;
    int height = 0;
};
PopupSize popup_menu_layout(PopupMenu* menu, const MenuStyleSettings& style);

// Row of the line of a separator whose item `y` is given.
int popup_separator_line_y(const MenuStyleSettings& style, int item_y);

// Left edge of the submenu arrow in a menu of width W.
int popup_arrow_x(const MenuStyleSettings& style, int menu_width);
// Width of the submenu arrow: 6 pixels at the style's scale.
int popup_arrow_width(const MenuStyleSettings& style);

// Index of the first item whose row holds y (menu picture coordinates); -1 for a gap, a separator, a
// label or outside.
int popup_menu_item_at(const PopupMenu& menu, int y);

// The row the keyboard highlight moves to from row `from` (-1: none yet) one step down (`step` 1) or up
// (-1), wrapping around: separators, labels and rows past the bottom of the picture are passed over. -1 when the
// menu has no such row.
int popup_menu_step(const PopupMenu& menu, int from, int step);

// Root y of a submenu of height `submenu_h` opened beside a row whose root top is `row_y`: moved up to end
// at the screen bottom when it would reach it, and never above 0.
int popup_submenu_y(int row_y, int submenu_h, int screen_h);

// What a button-1 press at root (x, y) does to the open menu chain starting at the top-level menu: choose
// a command row, keep everything open (a gap, a separator, a submenu row), or close it all (outside).
enum class PopupPress { Keep, Choose, Close };
struct PopupPressResult {
    PopupPress action = PopupPress::Close;
    int value = -1;   // the chosen command's value for Choose, else -1
};
PopupPressResult popup_menu_judge_press(const PopupMenu& top, int x, int y);

}  // namespace vestrik
