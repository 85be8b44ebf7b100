// Choosing one image out of a window's _NET_WM_ICON list: width, height, then width x height pixels,
// repeated. The list comes from another client and is not trusted: the X side walks its headers with
// small reads at offsets and fetches only the chosen image, so any property size costs bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vestrik {

// The largest image a panel uses: 1024 x 1024 pixels. Larger images are skipped (never fetched, never
// shrunk); the walk goes on past them to the smaller ones.
inline constexpr std::uint64_t kClientIconMaxArea = 1024 * 1024;
// Headers walked per window: each costs a round trip to the server.
inline constexpr int kClientIconMaxImages = 64;

struct IconChoice {
    std::size_t offset = 0;   // index of the first pixel in the list
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool covers = false;      // at least the requested box in both directions: shrunk (or shown as it
                              // is); otherwise the largest there is, grown
};

// Walks a list header by header: the smallest image (by area, the earlier on ties) at least max_w x
// max_h, so it is only ever shrunk, and the fewest pixels are fetched; when none is that large, the
// largest of all (the earlier on ties), to be grown. Empty images and images over kClientIconMaxArea are
// skipped.
class IconPicker {
public:
    IconPicker(unsigned max_w, unsigned max_h) : max_w_(max_w), max_h_(max_h) {}
    // Considers the image whose header (w, h) is item pos of a list of total items. Returns the index
    // of the next header, or nothing when the image's pixels would run past the end (which ends the walk).
    std::optional<std::size_t> take(std::size_t pos, std::uint64_t w, std::uint64_t h, std::size_t total);
    std::optional<IconChoice> choice() const { return covering_ ? covering_ : largest_; }

private:
    unsigned max_w_, max_h_;
    std::optional<IconChoice> covering_, largest_;
    std::uint64_t covering_area_ = 0, largest_area_ = 0;
};

// The choice over a list held in memory. Nothing when the list holds no usable image.
std::optional<IconChoice> client_icon_choose(std::span<const std::uint64_t> items, unsigned max_w,
                                             unsigned max_h);

// The pixel format of a window's WM_HINTS icon pixmap, as read back with XGetImage: a bitmap (depth 1,
// 1 = black on white) or a pixmap of a TrueColor visual with these channel masks.
struct PixmapFormat {
    int depth = 1;
    unsigned long red_mask = 0, green_mask = 0, blue_mask = 0;
};

// Largest side of an icon pixmap that is read; a larger one (a client's mistake or malice) is not fetched.
inline constexpr unsigned kClientIconMaxPixmapSide = 512;

// Converts pixel values (as XGetPixel gives them, row-major, w x h) to 0xAARRGGBB, with mask bits
// (1 = shown; empty = all shown) for the alpha. Empty when the sizes disagree or the format has no
// channels.
std::vector<std::uint32_t> client_icon_from_pixmap(std::span<const unsigned long> pixels, unsigned w, unsigned h,
                                                   const PixmapFormat& format,
                                                   std::span<const std::uint8_t> mask = {});

}  // namespace vestrik
