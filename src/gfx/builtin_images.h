// The 14 images compiled into the program, looked up by their ':' names.
#pragma once

#include "gfx/draw.h"

#include <optional>
#include <span>
#include <string_view>

namespace vestrik {

// The image for an exact name such as ":menubutton.png" (its pixels constant and never released),
// or nothing for an unknown name, a prefix of a name or a name with more characters after it.
std::optional<Image> builtin_image(std::string_view name);

// One picture of the table generated at build time from the list in resources/images.cmake.
struct BuiltinImageEntry {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    const std::uint32_t* pixels; // width x height words 0xAARRGGBB, straight alpha
};
std::span<const BuiltinImageEntry> builtin_image_table();

} // namespace vestrik
