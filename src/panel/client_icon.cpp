#include "panel/client_icon.h"

namespace vestrik {

std::optional<IconChoice> client_icon_choose(std::span<const std::uint64_t> items, unsigned max_w,
                                             unsigned max_h)
{
    std::optional<IconChoice> best_fit;
    std::optional<IconChoice> largest;
    std::uint64_t best_fit_area = 0;
    std::uint64_t largest_area = 0;

    std::size_t pos = 0;
    while (items.size() - pos >= 2) {
        const std::uint64_t w = items[pos];
        const std::uint64_t h = items[pos + 1];
        const std::size_t left = items.size() - pos - 2;
        // Checked without multiplying first: a header may claim any size.
        if (w != 0 && h > left / w)
            break;
        const std::uint64_t area = w * h;
        if (area != 0 && w <= UINT32_MAX && h <= UINT32_MAX) {
            IconChoice c{pos + 2, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), false};
            if (w <= max_w && h <= max_h && area > best_fit_area) {
                c.fits = true;
                best_fit = c;
                best_fit_area = area;
            } else if (area > largest_area) {
                largest = c;
                largest_area = area;
            }
        }
        pos += 2 + area;
    }
    return best_fit ? best_fit : largest;
}

}  // namespace vestrik
