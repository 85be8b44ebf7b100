#include "gfx/font.h"

#include "gfx/embedded_font.h"
#include "gfx/start.h"
#include "gfx/utf8.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vestrik {
namespace {

namespace fs = std::filesystem;

class FontTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gfx_start(16, 8, 0);
        dir = fs::temp_directory_path() / ("vestrik-font-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // A fontconfig that knows no fonts: a character the embedded font lacks stays its box.
        std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static void write_file(const fs::path& path, std::span<const unsigned char> bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }

    static Font& open(std::string_view name, int size)
    {
        Font* font = font_open(name, size);
        EXPECT_NE(font, nullptr);
        return *font;
    }

    static inline fs::path dir;
};

// A font file in a format other than TrueType (here a BDF bitmap font, 16 pixels high) is used, not
// replaced by ":default".
TEST_F(FontTest, FontFilesInOtherFormatsAreRead)
{
    std::string bdf = "STARTFONT 2.1\nFONT -vestrik-test-medium-r-normal--16-120-96-96-c-80-iso10646-1\n"
                      "SIZE 12 96 96\nFONTBOUNDINGBOX 8 16 0 -4\nSTARTPROPERTIES 5\nPIXEL_SIZE 16\n"
                      "FONT_ASCENT 12\nFONT_DESCENT 4\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
                      "BBX 8 16 0 -4\nBITMAP\n";
    for (int row = 0; row < 16; ++row)
        bdf += "FF\n";
    bdf += "ENDCHAR\nENDFONT\n";
    const fs::path path = dir / "block.bdf";
    write_file(path, std::span(reinterpret_cast<const unsigned char*>(bdf.data()), bdf.size()));
    const Font& font = open(path.string(), 12);
    EXPECT_EQ(font.file->name, path.string());
    EXPECT_EQ(font.line_height, 16);
    EXPECT_EQ(open(":default", 12).line_height, 22);
}

TEST_F(FontTest, MetricsCoverTheFontBoundingBox)
{
    struct Case { int size, ascent, descent, line_height; };
    for (const Case c : {Case{12, 16, 6, 22}, Case{10, 14, 5, 19}, Case{0, 2, 1, 3}}) {
        const Font& font = open(":default", c.size);
        EXPECT_EQ(font.ascent, c.ascent) << c.size;
        EXPECT_EQ(font.descent, c.descent) << c.size;
        EXPECT_EQ(font.line_height, c.line_height) << c.size;
        EXPECT_EQ(font.size, c.size);
    }
}

TEST_F(FontTest, SameNameAndSizeShareOneFont)
{
    Font* a = font_open(":default", 14);
    const int refs = a->refcount;
    Font* b = font_open(":default", 14);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->refcount, refs + 1);
    EXPECT_NE(font_open(":default", 15), a);
    EXPECT_EQ(a->file, default_resource());
}

TEST_F(FontTest, UnusableNamesFallBackToDefaultAndFilesAreRetried)
{
    const Font& fallback = open(":default", 13);
    EXPECT_EQ(&open(":no-such-resource", 13), &fallback);
    EXPECT_EQ(&open((dir / "missing.ttf").string(), 13), &fallback);

    const fs::path path = dir / "later.ttf";
    const std::string name = path.string();
    static const unsigned char text[] = "not a font";
    write_file(path, text);
    EXPECT_EQ(&open(name, 13), &fallback);
    EXPECT_EQ(find_resource(name), nullptr) << "a rejected file stays loaded";

    // Once the file holds a font, the next open uses it, read from the file, at the same metrics.
    write_file(path, embedded_font_data());
    Font& font = open(name, 13);
    ASSERT_NE(&font, &fallback);
    EXPECT_EQ(font.file->name, name);
    EXPECT_TRUE(font.file->from_file);
    EXPECT_EQ(font.line_height, fallback.line_height);
    EXPECT_EQ(text_render(font, "Hello").coverage, text_render(fallback, "Hello").coverage);

    // Another size shares the bytes; the last close releases them.
    Font& other = open(name, 9);
    EXPECT_EQ(other.file, font.file);
    EXPECT_EQ(font.file->refcount, 2);
    font_close(&font);
    EXPECT_NE(find_resource(name), nullptr);
    font_close(&other);
    EXPECT_EQ(find_resource(name), nullptr);
}

TEST_F(FontTest, SizesNoFaceCanTakeGiveTheDefaultFontAtASaneSize)
{
    const Font& sane = open(":default", 10);
    const fs::path path = dir / "any-size.ttf";
    write_file(path, embedded_font_data());
    for (const std::string& name : {std::string(":default"), path.string(), std::string(":missing")}) {
        for (int size : {100000, 2147483647}) {
            Font* font = font_open(name, size);
            ASSERT_NE(font, nullptr) << name << " " << size;
            EXPECT_EQ(font, &sane) << name << " " << size;
        }
    }
}

TEST_F(FontTest, AFontFileCutShortWhileOpenDoesNotHarmTheFace)
{
    const fs::path path = dir / "shrinks.ttf";
    write_file(path, embedded_font_data());
    Font& font = open(path.string(), 17);
    ASSERT_TRUE(font.file->from_file);
    const TextBitmap before = text_render(font, "Wq");
    // Glyphs not rendered yet are read from the face's data after the file on disk is emptied.
    fs::resize_file(path, 0);
    EXPECT_EQ(text_render(open(":default", 17), "Wq@#%&").coverage, text_render(font, "Wq@#%&").coverage);
    EXPECT_EQ(text_render(font, "Wq").coverage, before.coverage);
}

TEST_F(FontTest, RendersOneLineHighBitmaps)
{
    const Font& font = open(":default", 12);
    TextBitmap empty = text_render(font, "");
    EXPECT_EQ(empty.width, 1u);
    EXPECT_EQ(empty.height, 22);
    EXPECT_EQ(empty.coverage, std::vector<std::uint8_t>(22, 0));

    TextBitmap hello = text_render(font, "Hello");
    EXPECT_GT(hello.width, 20u);
    EXPECT_EQ(hello.coverage.size(), hello.width * 22u);
    EXPECT_EQ(text_render(font, std::string_view("Hello\0 world", 12)).coverage, hello.coverage);

    // Undecodable bytes draw the missing-glyph box, like a character the font lacks (U+E000).
    TextBitmap broken = text_render(font, "\xC3(");
    TextBitmap missing = text_render(font, "\xEE\x80\x80(");
    EXPECT_EQ(broken.width, missing.width);
    EXPECT_EQ(broken.coverage, missing.coverage);
    EXPECT_GT(broken.width, text_render(font, "(").width);

    // Reusing a bitmap gives the same result as a fresh one.
    TextBitmap reused = text_render(font, "a much longer line than Hello");
    text_render(font, "Hello", reused);
    EXPECT_EQ(reused.width, hello.width);
    EXPECT_EQ(reused.coverage, hello.coverage);
}

std::vector<std::uint8_t> column(const TextBitmap& b, unsigned x)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < b.height; ++y)
        out.push_back(b.coverage[y * b.width + x]);
    return out;
}

// Tuffy's 'j' and '/' have bitmap_left -1 at size 12, and '/' is wider than its advance.
TEST_F(FontTest, GlyphsStartAtTheirPenAndLaterOnesOverwrite)
{
    const Font& font = open(":default", 12);
    TextBitmap j = text_render(font, "j");
    EXPECT_NE(column(j, 0), std::vector<std::uint8_t>(22, 0)) << "glyph drawn left of its pen";

    TextBitmap one = text_render(font, "/");
    TextBitmap two = text_render(font, "//");
    ASSERT_EQ(two.width, 2 * one.width);
    for (unsigned x = 0; x < one.width; ++x) {
        EXPECT_EQ(column(two, x), column(one, x)) << x;
        EXPECT_EQ(column(two, one.width + x), column(one, x)) << x;  // second '/' replaces the overlap
    }
}

TEST_F(FontTest, GlyphCacheOverflowKeepsOutputAndLinesStayBounded)
{
    const Font& big = open(":default", 120);
    const TextBitmap before = text_render(big, "Ag");
    std::string alphabet;
    for (char c = '!'; c <= '~'; ++c)
        alphabet += c;
    text_render(big, alphabet);  // far more glyph bytes than the cache keeps
    text_render(big, alphabet);
    EXPECT_EQ(text_render(big, "Ag").coverage, before.coverage);

    const Font& font = open(":default", 12);
    EXPECT_EQ(text_render(font, std::string(10000, 'W')).width, 32767u);
}

TEST_F(FontTest, RenderingStoppedAtAWidthKeepsTheColumnsBeforeIt)
{
    const Font& font = open(":default", 10);
    const std::string text = "Wij fly: ffi AVA jJ/|\\ 0123456789 The quick brown fox";
    std::vector<std::int32_t> cps(text.begin(), text.end());
    TextBitmap full;
    text_render_codepoints(font, cps, full);
    for (long max_width : {1L, 7L, 50L, 124L, static_cast<long>(full.width) - 1, 100000L}) {
        TextBitmap clipped;
        text_render_codepoints(font, cps, clipped, max_width);
        const unsigned shown = static_cast<unsigned>(std::min<long>(max_width, full.width));
        ASSERT_GE(clipped.width, shown) << max_width;
        for (int y = 0; y < full.height; ++y)
            for (unsigned x = 0; x < shown; ++x)
                ASSERT_EQ(clipped.coverage[y * clipped.width + x], full.coverage[y * full.width + x])
                    << "max width " << max_width << " at " << x << "," << y;
    }
}

// Where a too wide text is cut: the code points that fit whole, and the width they take, agree with
// the rendered width; the ellipsis is the font's own character when it has one.
TEST_F(FontTest, FittingPrefixAgreesWithTheRenderedWidth)
{
    const Font& font = open(":default", 10);
    const std::string text = "Wij fly: ffi AVA 0123456789";
    const std::vector<std::int32_t> cps(text.begin(), text.end());
    TextBitmap full;
    text_render_codepoints(font, cps, full);
    EXPECT_EQ(text_width(font, cps), static_cast<long>(full.width));
    EXPECT_EQ(text_fitting_prefix(font, cps, full.width), cps.size());
    EXPECT_EQ(text_fitting_prefix(font, cps, 0), 0u);
    for (long max_width : {1L, 13L, 40L, static_cast<long>(full.width) - 1}) {
        const std::size_t n = text_fitting_prefix(font, cps, max_width);
        const std::span<const std::int32_t> prefix(cps.data(), n);
        EXPECT_LE(text_width(font, prefix), max_width);
        if (n < cps.size()) {
            EXPECT_GT(text_width(font, std::span<const std::int32_t>(cps.data(), n + 1)), max_width);
        }
    }
    const std::span<const std::int32_t> ellipsis = text_ellipsis(font);
    ASSERT_FALSE(ellipsis.empty());
    EXPECT_GT(text_width(font, ellipsis), 0);
}

// Wrapping a message into lines of given widths: breaks after the last word that fits, words wider than a
// line broken inside, the last line cut with the ellipsis; every line within its width.
TEST_F(FontTest, WrapBreaksAfterWholeWordsAndCutsOnlyTheLastLine)
{
    const Font& font = open(":default", 12);
    const auto w = [&](std::string_view text) { return text_width(font, text_to_codepoints(text)); };
    const std::string ell = codepoints_to_utf8(text_ellipsis(font));
    struct Case {
        std::string text;
        std::vector<long> widths;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {100}, {}},
        {"   ", {100, 100}, {}},
        {"one line", {w("one line")}, {"one line"}},
        {"  one line ", {w("one line"), 100}, {"one line"}},
        {"leftbox: Too many levels of symbolic links",
         {w("leftbox: Too many levels o"), w("of symbolic links")},
         {"leftbox: Too many levels", "of symbolic links"}},
        {"aa   bb", {w("aa "), 1000}, {"aa", "bb"}},
        {"abcdefgh ij", {w("abcd"), w("efgh ij")}, {"abcd", "efgh ij"}},
        {"x", {0, 100}, {"x"}},
        {"one two three four", {w("one two"), w("thr") + w(ell)}, {"one two", "thr" + ell}},
        {"one two three", {w("one"), w("two ") + w(ell)}, {"one", "two" + ell}},
        {"one two", {w("on") + w(ell)}, {"on" + ell}},
        {std::string("cut\0here", 8), {100}, {"cut"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = text_wrap(font, c.text, c.widths);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (std::size_t i = 0; i < lines.size() && i < c.widths.size(); ++i) {
            if (c.widths[i] > 0) {
                EXPECT_LE(w(lines[i]), c.widths[i]) << c.text << " line " << i;
            }
        }
    }
}

// Synthetic glyphs: rows of digits, '.' for 0.
struct Glyph {
    int pen, left, top;
    std::vector<std::string> rows;
};

std::vector<std::string> compose(const std::vector<Glyph>& glyphs, unsigned width, int ascent, int line_height)
{
    std::vector<std::vector<std::uint8_t>> bits;
    std::vector<PlacedGlyph> placed;
    for (const Glyph& g : glyphs) {
        auto& b = bits.emplace_back();
        for (const std::string& row : g.rows)
            for (char c : row)
                b.push_back(c == '.' ? 0 : static_cast<std::uint8_t>(c - '0'));
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        placed.push_back({glyphs[i].pen, glyphs[i].left, glyphs[i].top, static_cast<int>(glyphs[i].rows[0].size()),
                          static_cast<int>(glyphs[i].rows.size()), bits[i].data()});
    TextBitmap out;
    text_compose(placed, width, ascent, line_height, out);
    std::vector<std::string> rows(static_cast<std::size_t>(line_height));
    for (int y = 0; y < line_height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const std::uint8_t v = out.coverage[y * width + x];
            rows[y] += v ? static_cast<char>('0' + v) : '.';
        }
    return rows;
}

TEST(TextCompose, PlacesGlyphsOnTheLine)
{
    using Rows = std::vector<std::string>;
    // Baseline at row 2: a glyph with top 1 starts on row 1.
    EXPECT_EQ(compose({{0, 1, 1, {"12", "34"}}}, 4, 2, 4), (Rows{"....", ".12.", ".34.", "...."}));
    // Negative bitmap_left draws from the pen, not left of it.
    EXPECT_EQ(compose({{1, -3, 2, {"12"}}}, 4, 2, 3), (Rows{".12.", "....", "...."}));
    // Taller than the room above the baseline: moved down, not cut; rows below the line dropped.
    EXPECT_EQ(compose({{0, 0, 5, {"1", "2", "3", "4"}}}, 1, 1, 2), (Rows{"1", "2"}));
    // Columns past the width or left of 0 are dropped.
    EXPECT_EQ(compose({{2, 0, 1, {"123"}}, {-2, 0, 1, {"456"}}}, 3, 1, 1), (Rows{"6.1"}));
    // A later glyph replaces earlier bytes, zeros included.
    EXPECT_EQ(compose({{0, 0, 1, {"999"}}, {1, 0, 1, {".1"}}}, 3, 1, 1), (Rows{"9.1"}));
}

}  // namespace
}  // namespace vestrik
