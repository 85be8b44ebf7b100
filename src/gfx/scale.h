// Shrinking images to fit a box.
#pragma once

#include "gfx/draw.h"

#include <optional>

namespace vestrik {

// Shrinks src to fit max_w x max_h, or declines (nothing) when the result would have no rows or columns.
std::optional<Image> shrink_image(const Image& src, unsigned max_w, unsigned max_h);

}  // namespace vestrik
