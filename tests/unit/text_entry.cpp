// The text field without an X server: cells, editing keys, the growth of the cell array, scrolling,
// what gets repainted and exposed, and its pixels in an off-screen canvas.
// gtest before Xlib: Xlib's None/Bool macros break gtest's headers.
#include <gtest/gtest.h>

#include "settings/text_entry.h"

#include "gfx/draw.h"
#include "gfx/start.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "gfx/utf8.h"


#include <string>
#include <vector>

namespace vestrik {
namespace {

constexpr std::uint32_t kSentinel = 0x123456;
constexpr std::uint32_t kWhite = 0xffffff;
constexpr std::uint32_t kCursorBlue = 0x000088;
constexpr unsigned long kBackSpace = 0xff08, kHome = 0xff50, kLeft = 0xff51, kRight = 0xff53, kEnd = 0xff57,
                        kDelete = 0xffff;

struct Exposure {
    int x, y, w, h;
    bool operator==(const Exposure&) const = default;
};

class TextEntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gfx_start(16, 8, 0);
    }
    void SetUp() override { set_pixel_shifts(16, 8, 0); }

    // A field at (10, 5) in a 200 x 40 canvas filled with a sentinel colour.
    TextEntryPtr make(std::string_view text, int focused = 1, int width = 100, int height = 22)
    {
        pixels.assign(kCanvasW * kCanvasH, kSentinel);
        exposures.clear();
        TextEntryCanvas canvas{pixels.data(), kCanvasW, kCanvasH,
                               [this](int x, int y, int w, int h) { exposures.push_back({x, y, w, h}); }};
        return text_entry_create(std::move(canvas), kFieldX, kFieldY, width, height, text, focused);
    }

    static void type(TextEntry& e, std::u32string_view text)
    {
        for (const char32_t c : text) {
            const std::int32_t cp = static_cast<std::int32_t>(c);
            text_entry_key(e, cp, std::span(&cp, 1));
        }
    }
    static void key(TextEntry& e, unsigned long keysym) { text_entry_key(e, keysym, {}); }

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kCanvasW + x]; }

    // The rectangle of cell i on the canvas as the field shows it (full line height here).
    Exposure cell_rect(const TextEntry& e, int i) const
    {
        const TextCell& c = e.cells[static_cast<std::size_t>(i)];
        return {kFieldX + c.x - e.scroll, kFieldY, c.width, e.font->line_height};
    }

    static constexpr int kCanvasW = 200, kCanvasH = 40, kFieldX = 10, kFieldY = 5;
    std::vector<std::uint32_t> pixels;
    std::vector<Exposure> exposures;
};

TEST(TextEntryArithmetic, CapacityScrollAndClipping)
{
    EXPECT_EQ(text_entry_capacity_for(0), 50);
    EXPECT_EQ(text_entry_capacity_for(32), 50);
    EXPECT_EQ(text_entry_capacity_for(60), 92);
    EXPECT_EQ(text_entry_capacity_for(100000), 150002);
    EXPECT_EQ(text_entry_grown_capacity(50), 75);

    struct Scroll { int scroll, x, w, field, expected; };
    for (const Scroll s : {Scroll{0, 10, 5, 100, 0},      // in view
                           Scroll{0, 95, 8, 100, 3},      // right edge meets the field's right edge
                           Scroll{40, 20, 8, 100, 20},    // left of the view: scroll to its left edge
                           Scroll{40, 132, 8, 100, 40},   // exactly fills to the right edge
                           Scroll{0, 0, 150, 100, 50}})   // wider than the field: its right edge wins
        EXPECT_EQ(text_entry_scroll_to(s.scroll, s.x, s.w, s.field), s.expected)
            << s.scroll << " " << s.x << " " << s.w;

    struct Clip { int x, w, scroll, field; CellClip::Kind kind; int from, column, width; };
    for (const Clip c : {Clip{0, 10, 10, 50, CellClip::Left, 0, 0, 0},      // ends at the scroll
                         Clip{5, 10, 10, 50, CellClip::Shown, 5, 0, 5},     // cut on the left
                         Clip{20, 10, 10, 50, CellClip::Shown, 0, 10, 10},
                         Clip{55, 10, 10, 50, CellClip::Shown, 0, 45, 5},   // cut on the right
                         Clip{60, 10, 10, 50, CellClip::Beyond, 0, 0, 0},   // starts at the end
                         Clip{0, 100, 10, 50, CellClip::Shown, 10, 0, 50}}) {
        const CellClip got = text_cell_clip(c.x, c.w, c.scroll, c.field);
        EXPECT_EQ(got.kind, c.kind) << c.x;
        if (c.kind == CellClip::Shown) {
            EXPECT_EQ(got.from, c.from) << c.x;
            EXPECT_EQ(got.column, c.column) << c.x;
            EXPECT_EQ(got.width, c.width) << c.x;
        }
    }

    EXPECT_EQ(text_cell_rows(22, 30).from, 0);    // short line: from the top, not centred
    EXPECT_EQ(text_cell_rows(22, 30).rows, 22);
    EXPECT_EQ(text_cell_rows(22, 15).from, 3);    // tall line: the middle rows
    EXPECT_EQ(text_cell_rows(22, 15).rows, 15);
}

TEST_F(TextEntryTest, CellsFollowTheText)
{
    TextEntryPtr empty = make("");
    ASSERT_EQ(empty->count(), 1);
    EXPECT_EQ(empty->cells[0].code_point, 0x20u);
    EXPECT_EQ(empty->cursor, 0);
    EXPECT_EQ(empty->capacity, 50);
    EXPECT_EQ(text_entry_get_text(*empty), "");

    TextEntryPtr e = make("h\xC3\xA9llo \xE2\x82\xAC");   // "héllo €"
    ASSERT_EQ(e->count(), 8);
    EXPECT_EQ(e->cursor, 7);
    EXPECT_EQ(e->cells[1].code_point, 0xE9u);
    EXPECT_EQ(e->cells[6].code_point, 0x20ACu);
    int x = 0;
    for (const TextCell& c : e->cells) {
        EXPECT_EQ(c.x, x);
        EXPECT_GE(c.width, 1);
        ASSERT_EQ(e->strips.count(c.code_point), 1u) << "each character rendered when placed";
        EXPECT_EQ(e->strips.at(c.code_point).width, c.width);
        EXPECT_EQ(e->strips.at(c.code_point).coverage.size(), static_cast<std::size_t>(c.width) * e->font->line_height);
        x += c.width;
    }
    EXPECT_EQ(e->strips.size(), 6u) << "one strip per character: h é l o space €";
    EXPECT_EQ(text_entry_get_text(*e), "h\xC3\xA9llo \xE2\x82\xAC");
}

// A field holds the bytes it was given: a byte that is not UTF-8 is a cell of its own, drawn as the
// replacement character, and comes back unchanged.
// Long texts are decoded a piece at a time: whatever falls on a piece's edge (a character of several
// bytes, a broken sequence, a run of stray continuation bytes) gives the cells that decoding the whole
// text at once gives, and the same bytes back.
TEST_F(TextEntryTest, LongTextsDecodeAsAWhole)
{
    const std::size_t edge = 64 * 1024;
    struct Case { const char* what; std::string at_edge; };
    const Case cases[] = {
        {"two-byte character", "\xC3\xA9"},
        {"four-byte character", "\xF0\x9F\x98\x80"},
        {"broken sequence", "\xE2\x82x\xFF"},
        {"stray continuation bytes", std::string(70 * 1024, '\x80')},
    };
    for (const Case& c : cases) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            const std::string text = std::string(edge - 2 + shift, 'a') + c.at_edge + "tail\xC3";
            TextEntryPtr e = make(text);
            std::vector<std::int32_t> whole;
            utf8_to_codepoints(text, whole);
            ASSERT_EQ(e->count(), static_cast<int>(whole.size()) + 1) << c.what << " " << shift;
            for (std::size_t i = 0; i < whole.size(); ++i)
                if (text_cell_is_byte(e->cells[i].code_point) != (whole[i] < 0))
                    FAIL() << c.what << " " << shift << ": cell " << i;
            EXPECT_TRUE(text_entry_get_text(*e) == text) << c.what << " " << shift;
        }
    }
}

TEST_F(TextEntryTest, UndecodableBytesAreKept)
{
    TextEntryPtr e = make("a\xFF" "b\xC3");
    EXPECT_EQ(text_entry_get_text(*e), "a\xFF" "b\xC3");
    EXPECT_EQ(e->count(), 5);
    EXPECT_TRUE(text_cell_is_byte(e->cells[1].code_point));
    TextEntryPtr replacement = make("\xEF\xBF\xBD");
    EXPECT_EQ(e->strips.at(e->cells[1].code_point).coverage,
              replacement->strips.at(replacement->cells[0].code_point).coverage);
    text_entry_set_text(*e, std::string_view("\xED\xA0\x80x\0y", 6));   // a surrogate, then text after a NUL
    EXPECT_EQ(text_entry_get_text(*e), "\xED\xA0\x80x");
    EXPECT_EQ(e->count(), 5);
    key(*e, kBackSpace);
    key(*e, kBackSpace);
    EXPECT_EQ(text_entry_get_text(*e), "\xED\xA0");
}

// Control with a letter edits (a, e, u, k, w) or does nothing; it never inserts. A paste drops line
// breaks and control codes and keeps everything else, undecodable bytes included.
TEST_F(TextEntryTest, ControlKeysAndPaste)
{
    struct Case {
        const char* what;
        unsigned long keysym;
        std::string text;
        int cursor;
    };
    const Case cases[] = {
        {"Ctrl+A to the start", 'a', "one two three", 0},
        {"Ctrl+E to the end", 'e', "one two three", 13},
        {"Ctrl+U deletes to the start", 'u', "three", 0},
        {"Ctrl+K deletes to the end", 'k', "one two ", 8},
        {"Ctrl+W deletes the word before", 'w', "one three", 4},
        {"Ctrl+B inserts nothing", 'b', "one two three", 8},
    };
    for (const Case& c : cases) {
        TextEntryPtr e = make("one two three");
        for (int i = 0; i < 5; ++i) key(*e, kLeft);  // the cursor on the t of "three"
        const std::int32_t control = static_cast<std::int32_t>(c.keysym) & 0x1f;
        text_entry_key(*e, c.keysym, std::span(&control, 1), ControlMask);
        EXPECT_EQ(text_entry_get_text(*e), c.text) << c.what;
        EXPECT_EQ(e->cursor, c.cursor) << c.what;
    }
    TextEntryPtr e = make("ab");
    key(*e, kLeft);
    text_entry_insert_text(*e, "x\ny\t\xFFz");
    EXPECT_EQ(text_entry_get_text(*e), "axy\xFFzb");
    EXPECT_EQ(e->cursor, 5);
}

TEST_F(TextEntryTest, EditingKeys)
{
    struct Case {
        const char* what;
        std::vector<unsigned long> keys;   // keysyms; a value below 0x100 types that character
        std::string text;
        int cursor;
    };
    const Case cases[] = {
        {"BackSpace at the end", {kBackSpace}, "ab", 2},
        {"BackSpace at cell 0", {kHome, kBackSpace}, "abc", 0},
        {"Delete rests on the next character", {kHome, kRight, kDelete}, "ac", 1},
        {"Delete on the trailing space", {kDelete}, "abc", 3},
        {"Right on the trailing space", {kRight}, "abc", 3},
        {"Left at cell 0", {kHome, kLeft}, "abc", 0},
        {"insert in the middle", {kLeft, kLeft, 'x'}, "axbc", 2},
        {"End after moving", {kHome, kEnd, 'd'}, "abcd", 4},
        {"BackSpace in the middle", {kLeft, kBackSpace}, "ac", 1},
    };
    for (const Case& c : cases) {
        TextEntryPtr e = make("abc");
        for (const unsigned long k : c.keys) {
            const std::int32_t cp = static_cast<std::int32_t>(k);
            text_entry_key(*e, k, k < 0x100 ? std::span(&cp, 1) : std::span<const std::int32_t>());
        }
        EXPECT_EQ(text_entry_get_text(*e), c.text) << c.what;
        EXPECT_EQ(e->cursor, c.cursor) << c.what;
        for (std::size_t i = 1; i < e->cells.size(); ++i)
            EXPECT_EQ(e->cells[i].x, e->cells[i - 1].x + e->cells[i - 1].width) << c.what;
    }
}

TEST_F(TextEntryTest, KeysWithoutACharacterInsertNothing)
{
    TextEntryPtr e = make("abc");
    const std::int32_t zero = 0, control = 0x01, del = 0x7f, mark = static_cast<std::int32_t>(0x800000FF);
    const std::int32_t zhe[] = {0x436, 'x'};
    text_entry_key(*e, 0x61, {});                     // a key that produced no text
    text_entry_key(*e, 0x61, std::span(&zero, 1));
    text_entry_key(*e, 0x61, std::span(&control, 1)); // Ctrl+a in the plain lookup
    text_entry_key(*e, 0x61, std::span(&del, 1));
    text_entry_key(*e, 0x61, std::span(&mark, 1));
    EXPECT_EQ(text_entry_get_text(*e), "abc");
    text_entry_key(*e, 0x6d6, zhe);                   // only the first code point goes in
    EXPECT_EQ(text_entry_get_text(*e), "abc\xD0\xB6");
}

TEST_F(TextEntryTest, CellArrayGrowsByHalf)
{
    TextEntryPtr e = make({});
    type(*e, std::u32string(49, U'a'));
    EXPECT_EQ(e->count(), 50);
    EXPECT_EQ(e->capacity, 50);
    type(*e, U"b");
    EXPECT_EQ(e->capacity, 75);
    EXPECT_EQ(e->count(), 51);

    TextEntryPtr f = make("");
    text_entry_set_text(*f, std::string(60, 'x'));
    EXPECT_EQ(f->capacity, 92);
    text_entry_set_text(*f, "short");   // never shrinks
    EXPECT_EQ(f->capacity, 92);
    EXPECT_EQ(f->cursor, 5);
    EXPECT_EQ(f->scroll, 0);
}

TEST_F(TextEntryTest, TypingPastTheRightEdgeScrollsToTheCursor)
{
    TextEntryPtr e = make("");
    for (int i = 0; i < 40; ++i) {
        type(*e, U"m");
        const TextCell& c = e->cells[static_cast<std::size_t>(e->cursor)];
        EXPECT_EQ(e->scroll, std::max(0, c.x + c.width - e->width)) << i;
    }
    ASSERT_GT(e->scroll, 0);
    // The cursor cell (the trailing space, empty coverage) fills the field's right end in blue.
    const TextCell& space = e->cells.back();
    for (int col = e->width - space.width; col < e->width; ++col)
        EXPECT_EQ(at(kFieldX + col, kFieldY + 3), kCursorBlue) << col;
    EXPECT_EQ(at(kFieldX + e->width, kFieldY + 3), kSentinel);   // nothing right of the field
    EXPECT_EQ(at(kFieldX - 1, kFieldY + 3), kSentinel);
}

TEST_F(TextEntryTest, CursorMovesRepaintTwoCellsScrollingRepaintsAll)
{
    TextEntryPtr e = make("");
    type(*e, std::u32string(40, U'm'));
    ASSERT_GT(e->scroll, 0);
    const int scrolled = e->scroll;

    exposures.clear();
    key(*e, kLeft);   // within the view
    EXPECT_EQ(e->scroll, scrolled);
    const std::vector<Exposure> two = {cell_rect(*e, e->cursor + 1), cell_rect(*e, e->cursor)};
    EXPECT_EQ(exposures, two);
    EXPECT_EQ(at(two[0].x, kFieldY + 1), kWhite);       // old cursor cell back to the field colour
    EXPECT_EQ(at(two[1].x, kFieldY + 1), kCursorBlue);  // top row of an 'm' is background

    exposures.clear();
    key(*e, kHome);   // out of view: the field scrolls back and is repainted whole
    EXPECT_EQ(e->scroll, 0);
    EXPECT_EQ(exposures, (std::vector<Exposure>{{kFieldX, kFieldY, e->width, e->height}}));

    exposures.clear();
    key(*e, kHome);   // already there
    EXPECT_TRUE(exposures.empty());
}

TEST_F(TextEntryTest, FocusShowsAndHidesTheCursorCell)
{
    TextEntryPtr e = make("ab", 0);
    const Exposure cursor = cell_rect(*e, 2);
    EXPECT_EQ(at(cursor.x + 1, kFieldY + 1), kWhite);
    exposures.clear();
    text_entry_set_focus(*e, 1);
    EXPECT_EQ(exposures, std::vector<Exposure>{cursor});
    EXPECT_EQ(at(cursor.x + 1, kFieldY + 1), kCursorBlue);
    text_entry_set_focus(*e, 1);
    EXPECT_EQ(exposures.size(), 1u);
    text_entry_set_focus(*e, 0);
    EXPECT_EQ(at(cursor.x + 1, kFieldY + 1), kWhite);
}

TEST_F(TextEntryTest, PaintsOnlyInsideTheField)
{
    // A field lower than the line: the middle rows of each strip, never a row outside the field.
    TextEntryPtr e = make("Wjg", 1, 60, 10);
    EXPECT_EQ(e->scroll, 0);
    for (int x = 0; x < kCanvasW; ++x) {
        EXPECT_EQ(at(x, kFieldY - 1), kSentinel) << x;
        EXPECT_EQ(at(x, kFieldY + 10), kSentinel) << x;
    }
    EXPECT_EQ(at(kFieldX + 60, kFieldY), kSentinel);
    bool ink = false;
    for (int y = kFieldY; y < kFieldY + 10; ++y)
        for (int x = kFieldX; x < kFieldX + 60; ++x)
            ink = ink || at(x, y) != kWhite;
    EXPECT_TRUE(ink);
    const RowClip rows = text_cell_rows(e->font->line_height, 10);
    EXPECT_EQ(rows.from, (e->font->line_height - 10) / 2);
}

TEST_F(TextEntryTest, LongTextStaysEditable)
{
    TextEntryPtr e = make("");
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += static_cast<char>('a' + i % 26);
    text_entry_set_text(*e, text);
    ASSERT_EQ(e->count(), 100001);
    EXPECT_EQ(e->cursor, 100000);   // at the end, and scrolled there
    EXPECT_EQ(e->scroll, e->cells.back().x + e->cells.back().width - e->width);
    type(*e, U"\u00e9");
    EXPECT_EQ(text_entry_get_text(*e), text + "\xC3\xA9");
    const TextCell& c = e->cells[static_cast<std::size_t>(e->cursor)];
    EXPECT_EQ(e->scroll, c.x + c.width - e->width);
    key(*e, kHome);
    EXPECT_EQ(e->scroll, 0);
    EXPECT_EQ(exposures.back(), (Exposure{kFieldX, kFieldY, e->width, e->height}));
}

}  // namespace
}  // namespace vestrik
