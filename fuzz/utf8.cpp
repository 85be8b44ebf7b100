// Decoding any bytes and encoding the result gives the bytes back; valid text survives the other way.
#include "gfx/utf8.h"

#include <cstdlib>

using namespace vestrik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::int32_t> codepoints;
    const bool undecodable = utf8_to_codepoints(bytes, codepoints);
    if (codepoints.size() > size || codepoints_to_utf8(codepoints) != bytes)
        std::abort();
    bool marked = false;
    for (std::int32_t c : codepoints) {
        marked |= c < 0;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            std::abort();
    }
    if (marked != undecodable)
        std::abort();

    // Without the marks the text is valid UTF-8 and decodes to the same code points.
    const std::vector<std::int32_t> clean = text_to_codepoints(bytes);
    std::vector<std::int32_t> again;
    const std::string encoded = codepoints_to_utf8(clean);
    if (utf8_to_codepoints(encoded, again) || again != clean)
        std::abort();
    return 0;
}
