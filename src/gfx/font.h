// Fonts opened by name and size and shared, and one-line text rendering into coverage bitmaps.
#pragma once

#include "gfx/resources.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace vestrik {

struct GlyphCache;

struct FaceDeleter {
    void operator()(FT_FaceRec_* face) const;
};

// One FreeType face at one size, shared by every user of the same (name, size).
struct Font {
    int line_height = 0;  // ascent + descent: the height of every bitmap rendered with the font
    int ascent = 0;       // top of the line to the baseline, at least 1
    int descent = 0;      // baseline to the bottom of the line, at least 1
    int size = 0;         // points at 96 dpi
    int refcount = 0;
    Resource* file = nullptr;  // the bytes the face reads; null for a fallback face, read from its file
    int face_index = 0;        // the face of a font collection
    std::string pattern;       // the fontconfig pattern that chose the file; empty for files and resources
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face;
    std::unique_ptr<GlyphCache> glyphs;  // rendered glyphs, reused across calls

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};

// A rendered line: width x line_height coverage bytes, row-major, 0 background to 255 foreground.
struct TextBitmap {
    unsigned width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

// Initialises FreeType once for the process; returns its error code.
int font_library_init();

// The process-wide FreeType handle, null before font_library_init.
FT_LibraryRec_* font_library();

// The shared font for (name, size). A name starting with ':' is an internal resource; a name that holds
// a '/' or names an existing file is a font file, read into memory; any other name is a fontconfig
// pattern ("DejaVu Sans:bold"), matched once. Unknown resources fall back to ":default" at the same size;
// so do missing or unusable files and patterns no font answers, said once per name on stderr (a failed
// file is tried again by the next call). A size at which not even ":default" can be made (FreeType
// refuses it) gives ":default" at size 10, said once on stderr. Null only when the default font cannot be
// opened at all.
Font* font_open(std::string_view name, int size);

// Drops one reference; the last one releases the face and, for a font file, its bytes.
void font_close(Font* font);

// At most this many fallback faces are open at once (the least recently used is closed for a new one);
// a line that needs more shows the rest of its characters as missing-glyph boxes.
inline constexpr std::size_t kMaxFallbackFaces = 6;

// How many fallback faces are open now.
std::size_t font_fallback_faces_open();

// Renders text up to its first NUL, undecodable bytes as the missing-glyph shape. A character the font
// lacks is drawn from the font fontconfig finds for it, at the same size and on the same baseline; when
// no font has it, it shows as the font's missing-glyph shape. The overloads taking
// `out` reuse its buffer, so a caller drawing on every refresh allocates nothing once warmed up.
TextBitmap text_render(const Font& font, std::string_view utf8);
void text_render(const Font& font, std::string_view utf8, TextBitmap& out);
// With max_width, glyphs whose pen position is at or past it are left out: they could only show right of
// max_width, so a caller clipping there draws the same pixels for a fraction of the work.
void text_render_codepoints(const Font& font, std::span<const std::int32_t> codepoints, TextBitmap& out,
                            long max_width = 32767);

// The width of a line of text (the sum of its glyphs' advances), and how many of its first code points
// fit, whole, within max_width: where to cut a text that is too wide. Each glyph is measured in the face
// that draws it, a fallback face included, so the figures are those of the rendered line.
long text_width(const Font& font, std::span<const std::int32_t> codepoints);
std::size_t text_fitting_prefix(const Font& font, std::span<const std::int32_t> codepoints, long max_width);
// The mark that ends a cut text: the ellipsis character, or three full stops in a font without it.
std::span<const std::int32_t> text_ellipsis(const Font& font);
// Renders a line cut to max_width, as every label that has a fixed room draws it: a text whose width is
// at most max_width whole; a wider one as the code points that fit before the ellipsis (blanks before it
// dropped) and the ellipsis, which then ends within max_width (unless the ellipsis alone is wider).
// codepoints is left holding what was drawn. True when the text was cut.
bool text_render_cut(const Font& font, std::vector<std::int32_t>& codepoints, TextBitmap& out,
                     long max_width);

// Breaks UTF-8 text (up to its first NUL) into lines, the first at most widths[0] wide, the next
// widths[1], and so on: after the last word that fits, the blanks at the break dropped; a word wider
// than a whole line is broken inside. Text still left for the last line is cut there and ends with the
// ellipsis. No lines for an empty text.
std::vector<std::string> text_wrap(const Font& font, std::string_view utf8, std::span<const long> widths);

// One glyph bitmap placed on a line: its pen position, its bearing and its rows (stride = width).
struct PlacedGlyph {
    int pen = 0;
    int left = 0;  // bitmap_left
    int top = 0;   // bitmap_top, pixels above the baseline
    int width = 0;
    int rows = 0;
    const std::uint8_t* bits = nullptr;
};

// Copies glyphs into out.coverage (out.width x line_height, zero-filled first): the baseline is row
// `ascent`; a glyph is drawn from max(left, 0) past its pen and moved down rather than cut at the top;
// rows below the line and columns outside it are dropped; later glyphs overwrite earlier bytes.
void text_compose(std::span<const PlacedGlyph> glyphs, unsigned width, int ascent, int line_height,
                  TextBitmap& out);

}  // namespace vestrik
