// The 16 x 16 arrow pictures of the list widget and the directory selector: black shapes whose form
// lies in the alpha channel (0xAARRGGBB), drawn with draw_image over the strip colour.
#pragma once

#include "gfx/draw.h"

namespace vestrik {

inline constexpr int kArrowPictureSize = 16;

// Chevrons of the list widget.
const Image& list_arrow_up_picture();
const Image& list_arrow_down_picture();
// Arrowheads with a notch in their base, of the directory selector.
const Image& selector_arrow_up_picture();
const Image& selector_arrow_down_picture();

// One of the pictures above `factor` times larger (smoothly), made once per picture and factor; the
// picture itself at factor 1 or when it cannot be enlarged.
const Image& arrow_picture_scaled(const Image& picture, int factor);

}  // namespace vestrik
