// The look of every popup menu: colours, paddings, icon cell and font, set once at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace vestrik {

struct MenuStyle {
    std::uint32_t bg = 0xFFFFFF;        // background
    std::uint32_t fg = 0x000000;        // text and submenu arrow
    std::uint32_t hilight = 0xFFFFFF;   // exclusive-ored over the highlighted row
    std::uint32_t sepcolor = 0xE0E0E0;  // separator line
    int sepv = 5;                       // padding above the first row; a separator row is 2 * sepv high
    int seph = 5;                       // separator line distance from the left and right edges
    int vspc = 5;                       // gap below each row
    int left = 2;                       // row pictures from the left edge
    int right = 4;                      // submenu arrow from the right edge
    int mid = 2;                        // between icon cell and text
    int mid2 = 5;                       // between the widest row and the arrow column
    int icon_w = 16;                    // icon cell
    int icon_h = 16;
    std::string font_name = ":default";
    int font_size = 10;
};

// The process-wide style every menu is drawn with.
const MenuStyle& menu_style();

}  // namespace vestrik
