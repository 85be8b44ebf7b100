/*
 * Computes the geometry of popup menus: it stacks rows top to bottom to size a menu, finds the row
 * under a point, moves the keyboard highlight, places submenus on the screen, and judges a press
 * through the chain of open submenus. Sums are done in long long and clamped to 0..kPopupMaxSize,
 * so very long or tall menus cannot overflow an int.
 */
#include "panel/popup_layout.h"

#include "core/rect.h"

#include <algorithm>

namespace vestrik {

namespace {

int clamp_size(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, 0, kPopupMaxSize));
}

bool inside(const PopupMenu& menu, int x, int y)
{
    return rect_contains({menu.x, menu.y, menu.width, menu.height}, x, y);
}

}  // namespace

int popup_row_height(const MenuStyleSettings& style, int line_height)
{
    // A row is as tall as the larger of the icon and the text line, and never shorter than 10
    // scaled.
    return std::max({style.icon_h, line_height, scaled(10, style.scale)});
}

PopupSize popup_menu_layout(PopupMenu* menu, const MenuStyleSettings& style)
{
    // y starts at sepv as the top padding. Each item records its y before y advances. With sepv 3,
    // vspc 2 and two rows of height 20, the rows sit at 3 and 25 and the menu is 47 tall.
    long long y = style.sepv;
    long long widest = 0;
    for (MenuItem& item : menu->items) {
        item.y = clamp_size(y);
        if (item.kind == kMenuItemSeparator) {
            y += 2LL * style.sepv;
        } else {
            y += static_cast<long long>(item.height) + style.vspc;
            widest = std::max<long long>(widest, item.width);
        }
    }
    PopupSize size;
    // Room for the submenu arrow is reserved in every menu, whether or not it has submenus.
    size.width = clamp_size(widest + style.left + style.mid2 + style.right + popup_arrow_width(style));
    size.height = clamp_size(y);
    return size;
}

int popup_separator_line_y(const MenuStyleSettings& style, int item_y)
{
    return item_y + style.sepv;
}

int popup_arrow_x(const MenuStyleSettings& style, int menu_width)
{
    return menu_width - style.right - popup_arrow_width(style);
}

int popup_arrow_width(const MenuStyleSettings& style)
{
    return scaled(6, style.scale);
}

int popup_menu_item_at(const PopupMenu& menu, int y)
{
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        // The row range is half-open. Labels are not selectable and give -1, but separators return
        // their index.
        if (item.y <= y && static_cast<long long>(y) < static_cast<long long>(item.y) + item.height)
            return item.kind == kMenuItemLabel ? -1 : static_cast<int>(i);
    }
    return -1;
}

int popup_menu_step(const PopupMenu& menu, int from, int step)
{
    const int count = static_cast<int>(menu.items.size());
    if (count == 0)
        return -1;
    // For an out-of-range start, stepping forward from -1 in a 5-row menu begins at 4, so the
    // first step wraps to row 0.
    int index = from < 0 || from >= count ? (step > 0 ? count - 1 : 0) : from;
    for (int tries = 0; tries < count; ++tries) {
        index = step > 0 ? (index + 1) % count : (index + count - 1) % count;
        const MenuItem& item = menu.items[index];
        // Separators, labels, zero-height rows and rows cut off below menu.height are skipped.
        // After one full lap the result is -1.
        if (item.kind != kMenuItemSeparator && item.kind != kMenuItemLabel && item.height > 0 &&
            static_cast<long long>(item.y) + item.height <= menu.height)
            return index;
    }
    return -1;
}

int popup_submenu_y(int row_y, int submenu_h, int screen_h)
{
    long long y = row_y;
    // A submenu that would reach the screen's bottom is moved up to end there. For example, row
    // 700, height 200 and screen 768 give 568.
    if (y + submenu_h >= screen_h)
        y = static_cast<long long>(screen_h) - submenu_h;
    // Never below row_y, so the result fits an int.
    return static_cast<int>(std::max<long long>(y, 0));
}

PopupPressResult popup_menu_judge_press(const PopupMenu& top, int x, int y)
{
    const PopupMenu* menu = &top;
    // The menus are walked from the top one along the highlighted submenus, and the first menu
    // that contains the point decides. A point inside a row that is not a command keeps the menus
    // open, and a point outside all of them closes them.
    while (menu) {
        if (inside(*menu, x, y)) {
            int index = popup_menu_item_at(*menu, y - menu->y);
            if (index < 0 || menu->items[index].kind != kMenuItemCommand)
                return {PopupPress::Keep, -1};
            return {PopupPress::Choose, menu->items[index].value};
        }
        // Not in this menu: it may be in the submenu opened from its highlighted row.
        const MenuItem* open = nullptr;
        if (menu->highlighted >= 0 && menu->highlighted < static_cast<int>(menu->items.size()))
            open = &menu->items[menu->highlighted];
        menu = open && open->kind == kMenuItemSubmenu ? open->submenu.get() : nullptr;
    }
    return {PopupPress::Close, -1};
}

}  // namespace vestrik
