// XSETTINGS blobs: any bytes, read for a few names, give a value no longer than the data, without
// reading past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/xsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vestrik;
    const std::span<const unsigned char> bytes(data, size);
    for (const char* name : {"Net/IconThemeName", "Net/ThemeName", ""}) {
        const std::optional<std::string> value = xsettings_string(bytes, name);
        if (value && value->size() > size)
            std::abort();
    }
    return 0;
}
