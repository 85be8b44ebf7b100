// The keysym table generated from keysymdef.h and the mapping of keysyms to characters.
// gtest before Xlib: Xlib's None/Bool macros break gtest's headers.
#include <gtest/gtest.h>

#include "settings/keysym_table.h"
#include "settings/text_input.h"


namespace vestrik {
namespace {

TEST(KeysymTable, SortedUniqueAndCoversTheLegacyRange)
{
    const std::span<const KeysymPair> table = keysym_table();
    ASSERT_GE(table.size(), 700u);
    ASSERT_LE(table.size(), 900u);
    for (std::size_t i = 1; i < table.size(); ++i)
        ASSERT_LT(table[i - 1].keysym, table[i].keysym) << i;
    EXPECT_EQ(table.front().keysym, 0x01A1);
    EXPECT_EQ(table.front().code_point, 0x0104);
    EXPECT_EQ(table.back().keysym, 0x20AC);
    EXPECT_EQ(table.back().code_point, 0x20AC);
}

TEST(KeysymTable, KeysymsToCharacters)
{
    struct Case { unsigned long keysym; std::int32_t code_point; };
    const Case cases[] = {
        {0x0061, 0x61},          // a: Latin-1 stands for itself
        {0x00E9, 0xE9},          // eacute
        {0x01A1, 0x0104},        // Aogonek, first of the table (Latin-2)
        {0x01B9, 0x0161},        // scaron
        {0x06C1, 0x0430},        // Cyrillic_a
        {0x06D6, 0x0436},        // Cyrillic_zhe
        {0x07E1, 0x03B1},        // Greek_alpha
        {0x0EFF, 0x20A9},        // Korean_Won: an approximate mapping the header puts in parentheses
        {0x20AC, 0x20AC},        // EuroSign, last of the table
        {0x010020AC, 0x20AC},    // the Unicode keysym of the euro sign
        {0x0100D800, 0},         // a surrogate is no character
        {0x01110000, 0},         // beyond Unicode
        {0xFF0D, 0},             // Return, Tab, Escape add nothing of their own
        {0xFF09, 0},
        {0xFF1B, 0},
        {0x0AFF, 0},             // cursor: a legacy keysym without a character
        {0, 0},
    };
    for (const Case c : cases)
        EXPECT_EQ(keysym_to_codepoint(c.keysym), c.code_point) << std::hex << c.keysym;
}

}  // namespace
}  // namespace vestrik
