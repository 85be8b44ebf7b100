// Fonts chosen through fontconfig: the file a font key's pattern names, and the font that covers a code
// point the main font lacks. Fontconfig is started on the first question asked here, never before, so a
// panel that only uses the embedded font never pays for it; when fontconfig cannot start or knows no
// fonts, every question is answered with "none".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vestrik {

// One face of a font file (a collection holds several).
struct FontFile {
    std::string path;
    int index = 0;
};

// The file fontconfig chooses for a pattern ("DejaVu Sans:bold", "monospace"), asked once per pattern.
// Nullopt when fontconfig has no font by that name: the match it would make instead is the one it makes
// for no name at all.
std::optional<FontFile> font_match_pattern(std::string_view pattern);

// The fallback font for code point cp of a main font chosen by `pattern` (empty for the embedded font or
// a font file, which get fontconfig's default list): the first font of fontconfig's list sorted for that
// pattern whose charset has cp. Colour fonts (bitmap emoji) and fonts that do not scale are passed over,
// as are files marked unusable. Returns an id for font_match_file, or -1 when no font covers cp. The list
// is sorted once per pattern and the answer kept per (pattern, code point).
int font_match_codepoint(std::string_view pattern, std::int32_t cp);

// The file behind an id from font_match_codepoint; ids stay valid for the life of the process.
const FontFile& font_match_file(int id);

// Marks a file whose face cannot be made, so that the code points given to it go to the next font.
void font_match_unusable(int id);

// How many questions went to fontconfig: pattern matches, list sorts, code-point searches of a list.
std::uint64_t font_match_queries();
// Whether fontconfig has been started.
bool font_match_started();

}  // namespace vestrik
