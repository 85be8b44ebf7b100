// The 14 images compiled into the program, looked up by their ':' names.
#pragma once

#include "gfx/draw.h"

#include <optional>
#include <string_view>

namespace vestrik {

// The image for an exact name such as ":menubutton.png" (its pixels constant and never released),
// or nothing for an unknown name.
std::optional<Image> builtin_image(std::string_view name);

}  // namespace vestrik
