#include "panel/client_icon.h"

namespace vestrik {

std::optional<std::size_t> IconPicker::take(std::size_t pos, std::uint64_t w, std::uint64_t h, std::size_t total)
{
    if (pos > total || total - pos < 2)
        return std::nullopt;
    const std::size_t left = total - pos - 2;
    // Checked without multiplying first: a header may claim any size.
    if (w != 0 && h > left / w)
        return std::nullopt;
    const std::uint64_t area = w * h;
    if (area != 0 && area <= kClientIconMaxArea) {
        IconChoice c{pos + 2, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), false};
        if (w <= max_w_ && h <= max_h_ && area > best_fit_area_) {
            c.fits = true;
            best_fit_ = c;
            best_fit_area_ = area;
        } else if (area > largest_area_) {
            largest_ = c;
            largest_area_ = area;
        }
    }
    return pos + 2 + area;
}

std::optional<IconChoice> client_icon_choose(std::span<const std::uint64_t> items, unsigned max_w,
                                             unsigned max_h)
{
    IconPicker picker(max_w, max_h);
    std::optional<std::size_t> pos = 0;
    while (pos && items.size() - *pos >= 2)
        pos = picker.take(*pos, items[*pos], items[*pos + 1], items.size());
    return picker.choice();
}

}  // namespace vestrik
