// Scaling images to a box (shrinking by area averaging, growing by bilinear interpolation), and
// enlarging pictures for a scaled screen.
#pragma once

#include "gfx/draw.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vestrik {

// Shrinks src to fit max_w x max_h, or declines (nothing) when the result would have no rows or columns.
std::optional<Image> shrink_image(const Image& src, unsigned max_w, unsigned max_h);

// Largest side grow_image makes: icons are shown at panel sizes.
inline constexpr unsigned kGrowMaxSide = 1024;

// Grows src smoothly to exactly out_w x out_h (neither smaller than src's), or declines (nothing) when
// there is nothing to grow or the result would exceed kGrowMaxSide.
std::optional<Image> grow_image(const Image& src, unsigned out_w, unsigned out_h);

// Scales src so that it fills max_w x max_h on one side and keeps its proportions: shrunk when it is
// larger in either direction, else grown. Nothing when src is already that size or scaling declines;
// the caller then shows src as it is.
std::optional<Image> fit_image(const Image& src, unsigned max_w, unsigned max_h);
// Most pixels an enlarged picture may have (4096 x 4096): the callers enlarge built-in pictures and the
// settings window, never anything of outside size, but the limit holds whatever they ask.
inline constexpr std::uint64_t kEnlargeMaxPixels = std::uint64_t{1} << 24;

// Resamples src_w x src_h pixels of four 8-bit channels to dst_w x dst_h (meant for enlarging, by any
// factor) with a bilinear filter over pixel centres: smooth edges without the blocks of repeated pixels.
// `alpha` names 0xAARRGGBB pixels with straight alpha, which are weighted by their alpha so transparent
// pixels lend no colour to the edges; otherwise every channel is filtered alike (the screen's format).
// Empty when a size is 0, src holds fewer than src_w x src_h pixels, or the result would pass
// kEnlargeMaxPixels.
std::vector<std::uint32_t> enlarge_pixels(std::span<const std::uint32_t> src, int src_w, int src_h, int dst_w,
                                          int dst_h, bool alpha);

// Enlarges src_w x src_h pixels `factor` (1 to 4) times for pictures of sharp lines and flat fills (the
// settings window): by 2 and 4 with the Scale2x rule (each pixel becomes 2 x 2, a corner taking the
// colour of the two neighbours that meet there when they agree), which keeps one-pixel lines whole and
// rounds their diagonal steps; by 3 each pixel is repeated. Empty as enlarge_pixels declines.
std::vector<std::uint32_t> enlarge_pixels_sharp(std::span<const std::uint32_t> src, int src_w, int src_h,
                                                int factor);

// An image enlarged to width x height (an image of those sizes already is copied); nothing when
// enlarge_pixels declines.
std::optional<Image> enlarge_image(const Image& src, int width, int height);

}  // namespace vestrik
