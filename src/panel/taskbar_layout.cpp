#include "panel/taskbar_layout.h"

#include "gfx/utf8.h"

#include <algorithm>

namespace vestrik {

TaskbarRow taskbar_layout(int width, int count, int max_size)
{
    if (count <= 0)
        return {};
    count = std::min(count, kTaskbarMaxButtons);
    int bw = width / count - 1;
    while (count > 4 && bw <= 4) {
        --count;
        bw = width / count - 1;
    }
    bw = std::min(bw, max_size);
    if (width <= 0 || bw < 0)
        return {0, std::max(bw, 0)};
    return {count, bw};
}

ButtonPlacement taskbar_place_button(const TaskbarMetrics& m, int x, int bw, int height, int line_height,
                                     int icon_w, int icon_h)
{
    ButtonPlacement p;
    p.icon_x = x + m.left + 1;
    p.icon_y = 1 + std::max(0, (height - m.icon_size) / 2);
    // A cached icon fetched for another size is cut to its central icon_size columns or rows; the icon
    // never reaches past the button's inner edge into its neighbour.
    p.icon_src_x = icon_w > m.icon_size ? (icon_w - m.icon_size) / 2 : 0;
    p.icon_src_y = icon_h > m.icon_size ? (icon_h - m.icon_size) / 2 : 0;
    p.icon_w = std::clamp(std::min(icon_w, m.icon_size), 0, std::max(0, x + bw - 1 - p.icon_x));
    p.icon_h = std::clamp(std::min(icon_h, m.icon_size), 0, std::max(0, height - 1 - p.icon_y));
    p.text_x = x + m.left + m.icon_size + m.mid + 1;
    p.text_y = std::max(0, (height - line_height) / 2);
    p.text_w = std::max(0, bw - m.left - m.right - m.mid - m.icon_size - 2);
    return p;
}

void taskbar_title_codepoints(std::string_view title, std::vector<std::int32_t>& out)
{
    utf8_to_codepoints(title, out);
    std::erase_if(out, [](std::int32_t c) { return (c >= 0 && c < 0x20) || (c >= 0x7F && c < 0xA0); });
}

}  // namespace vestrik
