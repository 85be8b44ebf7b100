// Taskbar geometry: how many buttons fit, how wide they are, and where a button's icon and title go.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vestrik {

inline constexpr int kTaskbarMaxButtons = 100;

struct TaskbarMetrics {
    int max_size = 150;   // largest button width
    int icon_size = 16;   // the icon cell, square
    int left = 3;         // outline to icon cell
    int right = 3;        // free space at the right end
    int mid = 2;          // icon cell to title
};

struct TaskbarRow {
    int count = 0;         // buttons kept, from the start of the list
    int button_width = 0;  // each button's width; buttons sit at j * (button_width + 1)
};

// Width rule: width / count - 1; while more than 4 buttons would be 4 pixels or narrower, drop the last
// one; then at most max_size. Buttons that would start at or beyond the taskbar's right edge (possible
// only for a width of 0 or less) are not kept.
TaskbarRow taskbar_layout(int width, int count, int max_size);

struct ButtonPlacement {
    int icon_x = 0, icon_y = 0;
    int icon_w = 0, icon_h = 0;      // the part of the icon shown (cut to the cell and the button)
    int icon_src_x = 0, icon_src_y = 0;
    int text_x = 0, text_y = 0;
    int text_w = 0;                  // title clip width, 0 when there is no room
};

// Places the icon (of icon_w x icon_h pixels) centred in its cell, a larger one cut to its central part,
// and the title inside the button at x of width bw, in a taskbar height pixels high.
ButtonPlacement taskbar_place_button(const TaskbarMetrics& m, int x, int bw, int height, int line_height,
                                     int icon_w, int icon_h);

// The characters of a window title as the taskbar draws them: decoded as UTF-8, without control
// characters (a title stored with its terminating zero byte, as some clients do, or with line breaks,
// shows no missing-glyph boxes for them).
void taskbar_title_codepoints(std::string_view title, std::vector<std::int32_t>& out);

}  // namespace vestrik
