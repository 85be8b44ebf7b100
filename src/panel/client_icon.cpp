/*
 * Picks a client icon from a flat list of records, each holding a width, a height and then width ×
 * height pixels, and turns a pixmap with colour masks into opaque-or-clear 32-bit pixels.
 * client_icon_choose walks the records with IconPicker::take, which validates one header and
 * returns where the next record starts. Along the way it keeps the smallest icon covering max_w ×
 * max_h and, separately, the largest smaller one. The walk stops at the end of the list or at the
 * first malformed record.
 */
#include "panel/client_icon.h"

namespace vestrik {

std::optional<std::size_t> IconPicker::take(std::size_t pos, std::uint64_t w, std::uint64_t h, std::size_t total)
{
    // A header needs two items.
    if (pos > total || total - pos < 2)
        return std::nullopt;
    const std::size_t left = total - pos - 2;
    // Checked without multiplying first: a header may claim any size.
    if (w != 0 && h > left / w)
        return std::nullopt;
    const std::uint64_t area = w * h;
    // A record with area 0 or over the limit is skipped, but the walk still moves past it.
    if (area != 0 && area <= kClientIconMaxArea) {
        IconChoice c{pos + 2, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), false};
        if (w >= max_w_ && h >= max_h_) {
            if (!covering_ || area < covering_area_) {
                c.covers = true;
                covering_ = c;
                covering_area_ = area;
            }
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

namespace {

// One channel scaled to 8 bits: the bits under mask, shifted down and stretched to 0..255.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    // Finds the lowest set bit: mask 0xF800 gives shift 11 and max 31, so value 16 becomes
    // 16·255/31 = 131.
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<std::uint32_t>(value * 255 / max);
}

}  // namespace

std::vector<std::uint32_t> client_icon_from_pixmap(std::span<const unsigned long> pixels, unsigned w, unsigned h,
                                                   const PixmapFormat& format, std::span<const std::uint8_t> mask)
{
    const std::size_t area = std::size_t{w} * h;
    // Sizes that do not match the area give an empty result.
    if (area == 0 || pixels.size() != area || (!mask.empty() && mask.size() != area))
        return {};
    if (format.depth != 1 && (format.red_mask == 0 || format.green_mask == 0 || format.blue_mask == 0))
        return {};
    std::vector<std::uint32_t> out(area);
    for (std::size_t i = 0; i < area; ++i) {
        std::uint32_t rgb;
        if (format.depth == 1)
            rgb = (pixels[i] & 1) ? 0x000000 : 0xFFFFFF;
        else
            rgb = channel(pixels[i], format.red_mask) << 16 | channel(pixels[i], format.green_mask) << 8 |
                  channel(pixels[i], format.blue_mask);
        const bool shown = mask.empty() || mask[i] != 0;
        // The mask only makes a pixel fully opaque or fully clear.
        out[i] = (shown ? 0xFF000000u : 0u) | rgb;
    }
    return out;
}

}  // namespace vestrik
