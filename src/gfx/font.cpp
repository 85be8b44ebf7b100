#include "gfx/font.h"

#include "gfx/font_match.h"
#include "gfx/utf8.h"

#include "core/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace vestrik {

// A glyph as rendered once for its font, kept so that labels drawn on every refresh reuse it.
struct CachedGlyph {
    bool loaded = false;  // false when FreeType could not load or copy it: it takes no space
    bool bitmap = false;  // false for a glyph that takes space but draws nothing
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> bits;  // rows x width bytes, 0..255
};

struct GlyphCache {
    std::unordered_map<unsigned, CachedGlyph> glyphs;  // by glyph index
    std::size_t bytes = 0;
};

void FaceDeleter::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
Font::Font() : glyphs(std::make_unique<GlyphCache>()) {}
Font::~Font() = default;

namespace {

struct LibraryDeleter {
    void operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }
};
struct GlyphDeleter {
    void operator()(FT_GlyphRec_* glyph) const { FT_Done_Glyph(glyph); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

constexpr FT_UInt kDpi = 96;
// Beyond this the rendered glyphs of one font are dropped and rendered again as needed.
constexpr std::size_t kGlyphCacheBytes = 2 << 20;
// No X window is wider, so nothing past it can ever be shown.
constexpr long kMaxLineWidth = 32767;
// Line metrics past this only come from a broken font; clamping keeps the arithmetic defined.
constexpr double kMaxMetric = 65535;
// Larger font files (the biggest common ones are near 20 MB) are not read and fall back to ":default".
constexpr std::size_t kFontFileMax = std::size_t{64} << 20;

// The size used when a font cannot be made at the size asked for.
constexpr int kFallbackSize = 10;

// Declared before the font lists so the faces are released before the library at exit.
std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
std::list<Font> fonts;  // newest first

// The open file of a fallback face, which FreeType reads as it needs its bytes (the tables it keeps and
// each glyph as it is rendered): a copy of the whole file on the heap would cost a CJK font's size, up
// to 20 MB, for as long as the face is open. Read with pread rather than mapped, so a file cut short
// or rewritten while the face is open gives failed reads (missing glyphs), never a fault.
struct FaceFile {
    FT_StreamRec stream{};
    int fd = -1;

    FaceFile() = default;
    FaceFile(const FaceFile&) = delete;
    FaceFile& operator=(const FaceFile&) = delete;
    ~FaceFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

unsigned long read_face_file(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    if (count == 0)  // a seek: non-zero says it failed
        return offset > stream->size ? 1 : 0;
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long have = 0;
    while (have < count) {
        const ssize_t got = ::pread(fd, buffer + have, count - have, static_cast<off_t>(offset + have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<unsigned long>(got);
    }
    return have;
}

// A face opened to draw the characters a font lacks, at that font's size.
struct FallbackFace {
    int id = -1;             // font_match's file id
    std::uint64_t line = 0;  // the last line drawn with it
    std::unique_ptr<FaceFile> file;  // what the face reads; released after the face
    Font font;
};
std::list<FallbackFace> fallback_faces;  // most recently used first
std::uint64_t current_line = 0;          // counts rendered lines

// Scratch space of the renderer, reused by every call.
std::vector<std::int32_t> scratch_codepoints;
std::vector<PlacedGlyph> scratch_placed;

// Reads a whole font file into a new resource, or returns null. FreeType reads the face from these bytes
// for as long as the face lives, so the file may change or shrink on disk meanwhile without harm.
Resource* read_font_file(std::string_view name)
{
    std::optional<std::string> bytes = read_regular_file(std::string(name), kFontFileMax);
    if (!bytes || bytes->empty())
        return nullptr;
    return register_file_resource(name, std::move(*bytes));
}

// Says once per name and size that the size could not be used.
void report_unusable_size(std::string_view name, int size)
{
    static std::set<std::pair<std::string, int>> reported;
    if (reported.emplace(std::string(name), size).second)
        std::fprintf(stderr, "vestrik: font %.*s can't be used at size %d; using :default at size %d\n",
                     static_cast<int>(name.size()), name.data(), size, kFallbackSize);
}

// Says once per name that a font file or pattern gave no font.
void report_unusable_name(std::string_view name, const char* what)
{
    static std::set<std::string, std::less<>> reported;
    if (reported.emplace(name).second)
        std::fprintf(stderr, "vestrik: %s '%.*s'; using :default\n", what, static_cast<int>(name.size()),
                     name.data());
}

// What a font name stands for: a registered block or a file (by its name), or the file a pattern chose.
struct FontSource {
    std::string file;
    int index = 0;
    std::string pattern;
};

// Font family names never hold a '/', so such a name is a path even when no file is there.
bool names_a_file(std::string_view name)
{
    struct stat st;
    return name.find('/') != std::string_view::npos || ::stat(std::string(name).c_str(), &st) == 0;
}

// Nullopt for a pattern no font answers.
std::optional<FontSource> font_source(std::string_view name)
{
    if (name.empty() || name.starts_with(':') || find_resource(name) || names_a_file(name))
        return FontSource{std::string(name), 0, {}};
    if (const std::optional<FontFile> file = font_match_pattern(name))
        return FontSource{file->path, file->index, std::string(name)};
    report_unusable_name(name, "no font matches");
    return std::nullopt;
}

FacePtr sized(FT_Face raw, int size)
{
    FacePtr face(raw);
    if (FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(size) * 64, kDpi, kDpi))
        return nullptr;
    return face;
}

FacePtr open_face(const Resource& resource, int index, int size)
{
    FT_Face raw = nullptr;
    if (!library ||
        FT_New_Memory_Face(library.get(), resource.data, static_cast<FT_Long>(resource.size), index, &raw))
        return nullptr;
    return sized(raw, size);
}

// Opens the face of a file fontconfig listed; only a regular file, opened without blocking (a FIFO
// would block) and kept from the commands the panel starts.
FacePtr open_face_file(const std::string& path, int index, int size, std::unique_ptr<FaceFile>& file)
{
    if (!library)
        return nullptr;
    auto opened = std::make_unique<FaceFile>();
    opened->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (opened->fd < 0 || ::fstat(opened->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<unsigned long long>(st.st_size) > std::numeric_limits<unsigned long>::max())
        return nullptr;
    opened->stream.size = static_cast<unsigned long>(st.st_size);
    opened->stream.descriptor.value = opened->fd;
    opened->stream.read = read_face_file;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &opened->stream;
    FT_Face raw = nullptr;
    if (FT_Open_Face(library.get(), &args, index, &raw))
        return nullptr;
    FacePtr face = sized(raw, size);
    if (face)
        file = std::move(opened);
    return face;
}

int clamp_metric(double value)
{
    return static_cast<int>(std::clamp(value, 1.0, kMaxMetric));
}

// The line covers the font's global bounding box, so no glyph of the font reaches outside it.
void set_metrics(Font& font)
{
    const FT_Face face = font.face.get();
    double ascent;
    double descent;
    if (face->units_per_EM > 0) {
        const double s = font.size > 0 ? font.size : 1.0;
        const double u = face->units_per_EM * 72.0 / (kDpi * s);
        ascent = std::ceil(static_cast<double>(face->bbox.yMax) / u);
        descent = std::ceil(static_cast<double>(-face->bbox.yMin) / u);
    } else {
        // A bitmap-only face has no units or outline box; its strike's metrics are all there is.
        ascent = std::ceil(static_cast<double>(face->size->metrics.ascender) / 64.0);
        descent = std::ceil(static_cast<double>(-face->size->metrics.descender) / 64.0);
    }
    font.ascent = clamp_metric(ascent);
    font.descent = clamp_metric(descent);
    font.line_height = font.ascent + font.descent;
}

void fill_font(Font& font, Resource* resource, int index, int size, FacePtr face)
{
    font.size = size;
    font.face = std::move(face);
    font.refcount = 1;
    font.file = resource;
    font.face_index = index;
    set_metrics(font);
    if (resource)
        ++resource->refcount;
}

Font* add_font(Resource& resource, int index, int size, FacePtr face, std::string pattern = {})
{
    Font& font = fonts.emplace_front();
    fill_font(font, &resource, index, size, std::move(face));
    font.pattern = std::move(pattern);
    return &font;
}

// Drops a font's hold on its bytes; a file's bytes go with the last font reading them.
void drop_resource(Resource* resource)
{
    if (--resource->refcount <= 0 && resource->from_file)
        release_resource(resource);
}

Font* shared_font(std::string_view name, int index, int size)
{
    for (Font& font : fonts) {
        if (font.size == size && font.face_index == index && font.file->name == name) {
            ++font.refcount;
            return &font;
        }
    }
    return nullptr;
}

// Copies the rows of a rendered bitmap into bytes 0..255, whatever its pitch and pixel mode.
bool copy_bitmap(const FT_Bitmap& bitmap, CachedGlyph& glyph)
{
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;  // other modes (colour, LCD) are not shown
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.bits.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
    const int pitch = bitmap.pitch;
    for (int i = 0; i < glyph.rows; ++i) {
        // A negative pitch means the rows are stored bottom up.
        const int stored = pitch >= 0 ? i : glyph.rows - 1 - i;
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(stored) * std::abs(pitch);
        std::uint8_t* dst = glyph.bits.data() + static_cast<std::size_t>(i) * bitmap.width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            std::copy(row, row + bitmap.width, dst);
        else
            for (int x = 0; x < glyph.width; ++x)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
    return true;
}

CachedGlyph render_glyph(FT_Face face, unsigned index)
{
    CachedGlyph glyph;
    FT_Glyph raw = nullptr;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) || FT_Get_Glyph(face->glyph, &raw))
        return glyph;
    std::unique_ptr<FT_GlyphRec_, GlyphDeleter> copy(raw);
    glyph.loaded = true;
    glyph.advance = static_cast<int>(copy->advance.x >> 16);
    if (copy->format == FT_GLYPH_FORMAT_BITMAP) {
        const auto* bitmap = reinterpret_cast<const FT_BitmapGlyphRec*>(copy.get());
        glyph.left = bitmap->left;
        glyph.top = bitmap->top;
        glyph.bitmap = copy_bitmap(bitmap->bitmap, glyph);
    }
    return glyph;
}

const CachedGlyph& cached_glyph(const Font& font, unsigned index)
{
    GlyphCache& cache = *font.glyphs;
    auto it = cache.glyphs.find(index);
    if (it == cache.glyphs.end()) {
        it = cache.glyphs.emplace(index, render_glyph(font.face.get(), index)).first;
        cache.bytes += sizeof(CachedGlyph) + it->second.bits.size();
    }
    return it->second;
}

void trim_glyph_cache(const Font& font)
{
    if (font.glyphs->bytes > kGlyphCacheBytes) {
        font.glyphs->glyphs.clear();
        font.glyphs->bytes = 0;
    }
}

enum class FaceOpen { ok, busy, broken };

// The fallback face of file `id` at `size`, opened when needed. When all the open faces have been drawn
// with in the current line none can be closed for it (its glyphs are still to be copied): busy.
FaceOpen open_fallback(int id, int size, Font*& out)
{
    for (auto it = fallback_faces.begin(); it != fallback_faces.end(); ++it) {
        if (it->id == id && it->font.size == size) {
            fallback_faces.splice(fallback_faces.begin(), fallback_faces, it);
            it->line = current_line;
            out = &it->font;
            return FaceOpen::ok;
        }
    }
    if (fallback_faces.size() >= kMaxFallbackFaces) {
        auto victim = std::find_if(fallback_faces.rbegin(), fallback_faces.rend(),
                                   [](const FallbackFace& f) { return f.line != current_line; });
        if (victim == fallback_faces.rend())
            return FaceOpen::busy;
        fallback_faces.erase(std::next(victim).base());  // with its glyphs
    }
    const FontFile& file = font_match_file(id);
    std::unique_ptr<FaceFile> opened;
    FacePtr face = open_face_file(file.path, file.index, size, opened);
    if (!face)
        return FaceOpen::broken;
    FallbackFace& added = fallback_faces.emplace_front();
    added.id = id;
    added.line = current_line;
    added.file = std::move(opened);
    fill_font(added.font, nullptr, file.index, size, std::move(face));
    out = &added.font;
    return FaceOpen::ok;
}

// The face to draw code point cp from when `font` has no glyph for it, with the glyph's index there; null
// when no font has it.
const Font* fallback_font(const Font& font, std::int32_t cp, unsigned& index)
{
    // Control characters are drawn by no font.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        return nullptr;
    for (;;) {
        const int id = font_match_codepoint(font.pattern, cp);
        if (id < 0)
            return nullptr;
        Font* fallback = nullptr;
        switch (open_fallback(id, font.size, fallback)) {
        case FaceOpen::ok:
            index = FT_Get_Char_Index(fallback->face.get(), static_cast<FT_ULong>(cp));
            return index != 0 ? fallback : nullptr;
        case FaceOpen::busy:
            return nullptr;
        case FaceOpen::broken:
            font_match_unusable(id);  // its characters go to the next font that has them
            break;
        }
    }
}

// Starts a line: caches are only trimmed and fallback faces only closed between lines, since the glyphs
// placed on a line point into them. Measuring a text is a line too, so it chooses the same faces for the
// same characters as drawing it does.
void begin_line(const Font& font)
{
    ++current_line;
    trim_glyph_cache(font);
    for (const FallbackFace& f : fallback_faces)
        trim_glyph_cache(f.font);
}

// The glyph that draws code point cp on the current line: the font's own, else the fallback face's, else
// the font's missing-glyph shape (undecodable bytes show as that too).
const CachedGlyph& line_glyph(const Font& font, std::int32_t cp)
{
    unsigned index = cp < 0 ? 0 : FT_Get_Char_Index(font.face.get(), static_cast<FT_ULong>(cp));
    if (index == 0 && cp >= 0) {
        unsigned other = 0;
        if (const Font* fallback = fallback_font(font, cp, other))
            return cached_glyph(*fallback, other);
    }
    return cached_glyph(font, index);
}

long line_advance(const Font& font, std::int32_t cp)
{
    const CachedGlyph& glyph = line_glyph(font, cp);
    return glyph.loaded ? glyph.advance : 0;
}

}  // namespace

std::size_t font_fallback_faces_open()
{
    return fallback_faces.size();
}

int font_library_init()
{
    if (library)
        return 0;
    FT_Library raw = nullptr;
    if (const FT_Error error = FT_Init_FreeType(&raw))
        return error;
    library.reset(raw);
    return 0;
}

FT_LibraryRec_* font_library()
{
    return library.get();
}

Font* font_open(std::string_view name, int size)
{
    const std::optional<FontSource> source = font_source(name);
    Resource* resource = nullptr;
    if (source) {
        if (Font* font = shared_font(source->file, source->index, size))
            return font;
        resource = find_resource(source->file);
        if (!resource && !source->file.empty() && !source->file.starts_with(':'))
            resource = read_font_file(source->file);
        if (resource) {
            if (FacePtr face = open_face(*resource, source->index, size))
                return add_font(*resource, source->index, size, std::move(face), source->pattern);
            // A file FreeType rejects is dropped, so the next open tries it again; one that other sizes
            // still use stays.
            if (resource->from_file && resource->refcount == 0) {
                release_resource(resource);
                resource = nullptr;
            }
        }
        if (!source->file.empty() && !source->file.starts_with(':'))
            report_unusable_name(name, "can't use the font file");
    }
    Resource* fallback = default_resource();
    if (!fallback)
        return nullptr;
    if (fallback != resource) {
        if (Font* font = shared_font(fallback->name, 0, size))
            return font;
        if (FacePtr face = open_face(*fallback, 0, size))
            return add_font(*fallback, 0, size, std::move(face));
    }
    // Not even the default font can be made at this size (FreeType refuses sizes it cannot scale to):
    // a sane size keeps every caller with a font.
    if (size == kFallbackSize)
        return nullptr;
    report_unusable_size(name, size);
    return font_open(fallback->name, kFallbackSize);
}

void font_close(Font* font)
{
    if (!font || --font->refcount > 0)
        return;
    Resource* resource = font->file;
    fonts.remove_if([font](const Font& f) { return &f == font; });  // the face goes before its data
    drop_resource(resource);
}

void text_compose(std::span<const PlacedGlyph> glyphs, unsigned width, int ascent, int line_height,
                  TextBitmap& out)
{
    out.width = width;
    out.height = line_height;
    out.coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(line_height), 0);
    const long line_width = width;
    for (const PlacedGlyph& g : glyphs) {
        const long x0 = static_cast<long>(g.pen) + std::max(g.left, 0);
        const long r0 = std::max(static_cast<long>(ascent) - g.top, 0L);
        const long first = std::max(0L, -x0);                              // first glyph column inside
        const long last = std::min(static_cast<long>(g.width), line_width - x0);  // one past the last
        if (first >= last)
            continue;
        for (long i = 0; i < g.rows && r0 + i < line_height; ++i) {
            const std::uint8_t* src = g.bits + i * g.width;
            std::uint8_t* dst = out.coverage.data() + (r0 + i) * line_width + x0;
            std::copy(src + first, src + last, dst + first);
        }
    }
}

void text_render_codepoints(const Font& font, std::span<const std::int32_t> codepoints, TextBitmap& out,
                            long max_width)
{
    const long stop = std::clamp(max_width, 0L, kMaxLineWidth);
    begin_line(font);
    scratch_placed.clear();
    long pen = 0;
    for (std::int32_t cp : codepoints) {
        if (pen >= stop)
            break;
        const CachedGlyph& glyph = line_glyph(font, cp);
        if (!glyph.loaded)
            continue;
        if (glyph.bitmap)
            scratch_placed.push_back({static_cast<int>(pen), glyph.left, glyph.top, glyph.width, glyph.rows,
                                      glyph.bits.data()});
        pen += glyph.advance;
    }
    const unsigned width = pen <= 0 ? 1u : static_cast<unsigned>(std::min(pen, kMaxLineWidth));
    text_compose(scratch_placed, width, font.ascent, font.line_height, out);
}

void text_render(const Font& font, std::string_view utf8, TextBitmap& out)
{
    utf8_to_codepoints(utf8.substr(0, utf8.find('\0')), scratch_codepoints);
    text_render_codepoints(font, scratch_codepoints, out);
}

TextBitmap text_render(const Font& font, std::string_view utf8)
{
    TextBitmap out;
    text_render(font, utf8, out);
    return out;
}

long text_width(const Font& font, std::span<const std::int32_t> codepoints)
{
    begin_line(font);
    long pen = 0;
    for (std::int32_t cp : codepoints)
        pen = std::min(pen + line_advance(font, cp), kMaxLineWidth);
    return pen;
}

std::size_t text_fitting_prefix(const Font& font, std::span<const std::int32_t> codepoints, long max_width)
{
    begin_line(font);
    long pen = 0;
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        pen += line_advance(font, codepoints[i]);
        if (pen > max_width)
            return i;
    }
    return codepoints.size();
}

std::span<const std::int32_t> text_ellipsis(const Font& font)
{
    static constexpr std::int32_t kEllipsis[] = {0x2026};
    static constexpr std::int32_t kStops[] = {'.', '.', '.'};
    if (font.face && FT_Get_Char_Index(font.face.get(), 0x2026) != 0)
        return kEllipsis;
    return kStops;
}

bool text_render_cut(const Font& font, std::vector<std::int32_t>& codepoints, TextBitmap& out,
                     long max_width)
{
    // One walk finds whether the whole text fits and where its glyphs end; it stops at the first glyph
    // past max_width, so a long text costs what its shown part costs. The ellipsis is measured only for
    // a text that is cut: a text that fits never loads its glyph. Each end is kept once, with the count
    // of glyphs that end there (glyphs without width add none), so the list is as long as the widths the
    // text passes through, not as the text.
    struct End {
        long pen;
        std::size_t glyphs;
    };
    static std::vector<End> ends;   // reused: texts are cut one at a time
    ends.clear();
    begin_line(font);
    long pen = 0;
    bool fits = true;
    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        pen += line_advance(font, codepoints[i]);
        if (pen > max_width) {
            fits = false;
            break;
        }
        if (!ends.empty() && ends.back().pen == pen)
            ends.back().glyphs = i + 1;
        else
            ends.push_back({pen, i + 1});
    }
    if (!fits) {
        const std::span<const std::int32_t> ellipsis = text_ellipsis(font);
        const long room = max_width - text_width(font, ellipsis);
        // As much of the shown part as ends within the room left before the ellipsis.
        std::size_t keep = 0;
        for (const End& end : ends)
            if (end.pen <= room)
                keep = end.glyphs;
        while (keep > 0 && codepoints[keep - 1] == ' ')
            --keep;
        codepoints.resize(keep);
        codepoints.insert(codepoints.end(), ellipsis.begin(), ellipsis.end());
    }
    if (ends.capacity() > 4096)
        ends = {};   // a very wide cut: its list is not kept for the next one
    text_render_codepoints(font, codepoints, out, max_width);
    return !fits;
}

std::vector<std::string> text_wrap(const Font& font, std::string_view utf8, std::span<const long> widths)
{
    std::vector<std::int32_t> codepoints;
    utf8_to_codepoints(utf8.substr(0, utf8.find('\0')), codepoints);
    std::span<const std::int32_t> rest = codepoints;
    const auto skip_blanks = [&rest] {
        while (!rest.empty() && rest.front() == ' ')
            rest = rest.subspan(1);
    };
    std::vector<std::string> lines;
    skip_blanks();
    for (std::size_t i = 0; i < widths.size() && !rest.empty(); ++i) {
        const long width = widths[i];
        const std::size_t fit = text_fitting_prefix(font, rest, width);
        if (fit == rest.size()) {
            lines.push_back(codepoints_to_utf8(rest));
            return lines;
        }
        if (i + 1 == widths.size()) {
            const std::span<const std::int32_t> ellipsis = text_ellipsis(font);
            std::size_t keep = text_fitting_prefix(font, rest, std::max(0L, width - text_width(font, ellipsis)));
            while (keep > 0 && rest[keep - 1] == ' ')
                --keep;
            lines.push_back(codepoints_to_utf8(rest.first(keep)) + codepoints_to_utf8(ellipsis));
            return lines;
        }
        // Break at the last blank that leaves the words before it whole; else inside the word, taking at
        // least one character so that every line moves on.
        std::size_t cut = fit;
        while (cut > 0 && rest[cut] != ' ')
            --cut;
        std::size_t end = cut;
        while (end > 0 && rest[end - 1] == ' ')
            --end;
        if (end == 0)
            cut = end = std::max<std::size_t>(fit, 1);
        lines.push_back(codepoints_to_utf8(rest.first(end)));
        rest = rest.subspan(cut);
        skip_blanks();
    }
    return lines;
}

}  // namespace vestrik
