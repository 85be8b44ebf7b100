#include "gfx/svg_icon.h"

namespace vestrik {

std::optional<std::string> svg_icon_png(const std::string&, unsigned)
{
    return std::nullopt;
}

}  // namespace vestrik
