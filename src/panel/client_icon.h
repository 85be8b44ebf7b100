// Choosing one image out of a window's _NET_WM_ICON list: width, height, then width x height pixels,
// repeated. The list comes from another client and is not trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vestrik {

// Most bytes of _NET_WM_ICON read from a window (in memory, 8 bytes per item): room for a 512 x 512
// image with a few smaller ones; images beyond it are cut off and end the walk.
inline constexpr long kClientIconByteLimit = 4L << 20;

struct IconChoice {
    std::size_t offset = 0;   // index of the first pixel in the list
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool fits = false;        // within the requested box; otherwise it must be scaled down
};

// The largest image (by area, the earlier on ties) that fits max_w x max_h, else the largest of all.
// The walk stops at an image whose pixels would run past the end of the list; empty images are skipped.
// Nothing when the list holds no usable image.
std::optional<IconChoice> client_icon_choose(std::span<const std::uint64_t> items, unsigned max_w,
                                             unsigned max_h);

}  // namespace vestrik
