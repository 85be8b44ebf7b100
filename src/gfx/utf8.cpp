/*
 * Decodes UTF-8 one sequence at a time. decode_one checks a single sequence. utf8_to_codepoints
 * walks the bytes; when a sequence is rejected, it turns the lead byte into a negative mark and
 * resumes at the next byte. text_to_codepoints stops at the first NUL and drops the marks.
 * codepoints_to_utf8 reverses the mapping and writes each mark back as its byte.
 */
#include "gfx/utf8.h"

#include <algorithm>

namespace vestrik {
namespace {

// Decodes the sequence starting at bytes[i]; returns its length, or 0 when the lead byte has to be marked.
std::size_t decode_one(std::string_view bytes, std::size_t i, std::int32_t& value)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    std::uint32_t v;
    std::uint32_t minimum;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, v = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, v = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, v = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;  // stray continuation byte or 0xF8-0xFF
    }
    // A sequence cut off by the end of the text is rejected; its continuation bytes are then
    // marked one by one as stray bytes.
    if (bytes.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        v = v << 6 | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), surrogates, values past
    // 0x10FFFF, and U+FFFE and U+FFFF.
    if (v > 0x10FFFF || v < minimum || (v >= 0xD800 && v <= 0xDFFF) || v == 0xFFFE || v == 0xFFFF)
        return 0;
    value = static_cast<std::int32_t>(v);
    return length;
}

}  // namespace

bool utf8_to_codepoints(std::string_view bytes, std::vector<std::int32_t>& out)
{
    out.clear();
    bool undecodable = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::int32_t value = 0;
        std::size_t length = decode_one(bytes, i, value);
        if (length == 0) {
            // Only the first byte of a broken sequence is marked; the rest is looked at on its own.
            out.push_back(undecodable_mark(static_cast<unsigned char>(bytes[i])));
            undecodable = true;
            length = 1;
        } else {
            out.push_back(value);
        }
        i += length;
    }
    return undecodable;
}

std::vector<std::int32_t> text_to_codepoints(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::int32_t> codepoints;
    if (utf8_to_codepoints(text, codepoints))
        std::erase_if(codepoints, [](std::int32_t c) { return c < 0; });
    return codepoints;
}

std::string codepoints_to_utf8(std::span<const std::int32_t> codepoints)
{
    std::string out;
    out.reserve(codepoints.size());
    for (std::int32_t cp : codepoints) {
        // A mark keeps its byte in the low eight bits, so undecodable_mark(0xE2) is written out as
        // the byte 0xE2 again.
        if (cp <= 0x7F) {  // ASCII, or a mark (negative): the low byte alone
            out.push_back(static_cast<char>(cp & 0xFF));
            continue;
        }
        auto c = static_cast<std::uint32_t>(cp);
        int length = c >= 0x4000000 ? 6 : c >= 0x200000 ? 5 : c >= 0x10000 ? 4 : c >= 0x800 ? 3 : 2;
        static constexpr unsigned char kLeadMarker[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        char bytes[6];
        // Continuation bytes are filled from the end, six bits each. For 0x20AC (length 3) this
        // gives AC, then 82, and the remaining 0x2 becomes E2 with the lead marker.
        for (int k = length - 1; k > 0; --k) {
            bytes[k] = static_cast<char>((c & 0x3F) | 0x80);
            c >>= 6;
        }
        bytes[0] = static_cast<char>(c | kLeadMarker[length]);
        out.append(bytes, static_cast<std::size_t>(length));
    }
    return out;
}

}  // namespace vestrik
