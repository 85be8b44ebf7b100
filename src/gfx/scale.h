// Scaling images to a box: shrinking by area averaging, growing by bilinear interpolation.
#pragma once

#include "gfx/draw.h"

#include <optional>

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

}  // namespace vestrik
