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

namespace {

struct IconSpan {
    int pos = 0, src = 0, len = 0;
};

// One direction of the icon cell starting at cell, size long, of which only what lies before limit can
// be drawn: an icon shorter than that is centred in it, a longer one shows its central part.
IconSpan icon_span(int cell, int size, int limit, int icon)
{
    IconSpan r;
    r.len = std::min(icon, size);
    r.src = icon > size ? (icon - size) / 2 : 0;
    const int room = std::clamp(limit - cell, 0, std::max(0, size));
    if (r.len <= room) {
        r.pos = cell + (room - std::max(0, r.len)) / 2;
    } else {
        r.pos = cell;
        r.src += (r.len - room) / 2;
        r.len = room;
    }
    r.len = std::max(0, r.len);
    return r;
}

}  // namespace

ButtonPlacement taskbar_place_button(const TaskbarMetrics& m, int x, int bw, int height, int line_height,
                                     int icon_w, int icon_h)
{
    ButtonPlacement p;
    // The icon cell sits inside the outline, as far from its top as from its bottom; the icon never
    // reaches past the button's inner edge into its neighbour, nor onto the outline below.
    const IconSpan across = icon_span(x + m.left + 1, m.icon_size, x + bw - 1, icon_w);
    const IconSpan down = icon_span(std::max(1, (height - m.icon_size) / 2), m.icon_size, height - 1, icon_h);
    p.icon_x = across.pos;
    p.icon_y = down.pos;
    p.icon_src_x = across.src;
    p.icon_src_y = down.src;
    p.icon_w = across.len;
    p.icon_h = down.len;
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
