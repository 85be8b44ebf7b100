// RESOURCE_MANAGER texts: any bytes give no Xft.dpi or a positive finite one, and the factor made of it
// stays inside the scale's range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/part_settings.h"
#include "core/xresources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vestrik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> dpi = xresources_dpi(text);
    if (dpi && (!std::isfinite(*dpi) || *dpi <= 0))
        std::abort();
    const double scale = scale_for_dpi(dpi);
    if (!(scale >= kScaleMin && scale <= kScaleMax))
        std::abort();
    return 0;
}
