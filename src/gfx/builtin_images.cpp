// Lookup of the built-in images by name; the pixels live in the generated table.
#include "gfx/builtin_images.h"

namespace vestrik {

std::optional<Image> builtin_image(std::string_view name)
{
    for (const BuiltinImageEntry& entry : builtin_image_table()) {
        if (name == entry.name) {
            Image image;
            image.width = entry.width;
            image.height = entry.height;
            image.builtin = entry.pixels;
            return image;
        }
    }
    return std::nullopt;
}

} // namespace vestrik
