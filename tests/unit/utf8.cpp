/*
 * Checks the UTF-8 codec. Decoding is strict: each byte of a rejected sequence becomes its own
 * mark value, and encoding turns each mark back into its single raw byte. text_to_codepoints drops
 * the marks. The round-trip test relies on that pairing, so any byte string survives decode then
 * encode.
 */
#include "gfx/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace vestrik {
namespace {

std::int32_t mark(unsigned char b) { return undecodable_mark(b); }

struct DecodeCase {
    std::string bytes;
    std::vector<std::int32_t> codepoints;
    bool undecodable;
};

TEST(Utf8, DecodesStrictly)
{
    // A rejected sequence is marked byte by byte, continuation bytes included: ED A0 80 gives
    // three marks. A plain byte after a bad lead, like the '(' after C3, still decodes as itself.
    const DecodeCase cases[] = {
        {"", {}, false},
        {"A~", {0x41, 0x7E}, false},
        {"\xC2\x80", {0x80}, false},
        {"\xE2\x82\xAC", {0x20AC}, false},
        {"\xF0\x9F\x98\x80", {0x1F600}, false},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}, false},
        {"\xC0\x80", {mark(0xC0), mark(0x80)}, true},                          // overlong
        {"\xF0\x80\x80\x80", {mark(0xF0), mark(0x80), mark(0x80), mark(0x80)}, true},
        {"\xED\xA0\x80", {mark(0xED), mark(0xA0), mark(0x80)}, true},          // surrogate
        {"\xEF\xBF\xBF", {mark(0xEF), mark(0xBF), mark(0xBF)}, true},          // U+FFFF
        {"\xEF\xBF\xBE", {mark(0xEF), mark(0xBF), mark(0xBE)}, true},          // U+FFFE
        {"\xF4\x90\x80\x80", {mark(0xF4), mark(0x90), mark(0x80), mark(0x80)}, true},  // past U+10FFFF
        {"\xC3(", {mark(0xC3), 0x28}, true},
        {"\xE2\x82", {mark(0xE2), mark(0x82)}, true},                          // cut short
        {"a\xFF\xF8\x80z", {0x61, mark(0xFF), mark(0xF8), mark(0x80), 0x7A}, true},
        {std::string("a\0b", 3), {0x61, 0, 0x62}, false},                      // lengths, not NULs
    };
    for (const DecodeCase& c : cases) {
        // out starts with a stray 99, so the comparison shows the call replaces the vector's
        // contents rather than appending. The return value is true when any byte was undecodable.
        std::vector<std::int32_t> out{99};
        EXPECT_EQ(utf8_to_codepoints(c.bytes, out), c.undecodable) << testing::PrintToString(c.bytes);
        EXPECT_EQ(out, c.codepoints) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, TextToCodepointsDropsMarksAndStopsAtNul)
{
    EXPECT_EQ(text_to_codepoints("a\xFF" "b"), (std::vector<std::int32_t>{0x61, 0x62}));
    // The view holds 6 bytes with a NUL at offset 4, so 'y' is never reached.
    EXPECT_EQ(text_to_codepoints(std::string_view("x\xE2\x82\xAC\0y", 6)),
              (std::vector<std::int32_t>{0x78, 0x20AC}));
    EXPECT_TRUE(text_to_codepoints("").empty());
}

TEST(Utf8, Encodes)
{
    // The encoder takes values past U+10FFFF in the long 5- and 6-byte forms, for example 0x200000
    // to F8 88 80 80 80. mark(0x00) becomes a NUL byte.
    const std::pair<std::int32_t, std::string> cases[] = {
        {0x41, "A"},
        {0x80, "\xC2\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {mark(0xFF), "\xFF"},
        {mark(0x00), std::string(1, '\0')},
    };
    for (const auto& [cp, bytes] : cases)
        EXPECT_EQ(codepoints_to_utf8(std::span(&cp, 1)), bytes) << std::hex << cp;
}

// Any bytes come back unchanged: valid sequences re-encode to themselves, the rest through their marks.
TEST(Utf8, ArbitraryBytesRoundTrip)
{
    // A fixed seed makes a failing byte string reproducible.
    std::mt19937 random(7);
    std::vector<std::int32_t> codepoints;
    for (int n = 0; n < 2000; ++n) {
        std::string bytes(random() % 12, '\0');
        for (char& b : bytes)  // biased towards lead and continuation bytes
            b = static_cast<char>(random() % 3 ? 0x80 + random() % 0x80 : random() % 0x100);
        // codepoints is reused across iterations, which works only because decoding replaces its
        // contents.
        utf8_to_codepoints(bytes, codepoints);
        // Each code point or mark consumes at least one byte.
        ASSERT_LE(codepoints.size(), bytes.size());
        ASSERT_EQ(codepoints_to_utf8(codepoints), bytes) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace vestrik
