/*
 * Splits a raw line into an optional icon name and the text to show, each cleaned of control
 * characters, with undecodable input marked.
 */
#include "panel/exec_line.h"

#include "gfx/utf8.h"

#include <cstdint>
#include <vector>

namespace vestrik {

namespace {

constexpr std::string_view kIconPrefix = "icon:";
constexpr std::int32_t kReplacement = 0xFFFD;

}  // namespace

// Decodes the bytes to code points and keeps only printable ones: a negative code point becomes
// U+FFFD and a tab a space, while C0 controls, DEL and C1 controls are dropped.
std::string exec_text_clean(std::string_view raw)
{
    std::vector<std::int32_t> codepoints;
    utf8_to_codepoints(raw, codepoints);
    std::vector<std::int32_t> kept;
    kept.reserve(codepoints.size());
    for (const std::int32_t c : codepoints) {
        if (c < 0)
            kept.push_back(kReplacement);
        else if (c == '\t')
            kept.push_back(' ');
        else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
            kept.push_back(c);
    }
    return codepoints_to_utf8(kept);
}

ExecLine exec_line_parse(std::string_view raw)
{
    ExecLine line;
    if (raw.starts_with(kIconPrefix)) {
        raw.remove_prefix(kIconPrefix.size());
        const std::size_t space = raw.find(' ');
        line.icon = exec_text_clean(raw.substr(0, space));
        // With no space, the whole rest is the icon name and the text is empty; "icon:mail 3 new"
        // gives icon "mail" and text "3 new".
        raw = space == std::string_view::npos ? std::string_view() : raw.substr(space + 1);
    }
    line.text = exec_text_clean(raw);
    return line;
}

}  // namespace vestrik
