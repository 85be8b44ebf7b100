// Texts cut to a width with an ellipsis, over every width, with the fonts fontconfig finds for the
// characters the embedded font lacks (CJK from the fallback faces): the cut is measured with the faces
// that draw, so the renderer's own output is what is judged.
#include "gfx/font.h"

#include "gfx/font_match.h"
#include "gfx/start.h"
#include "gfx/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vestrik {
namespace {

class FontCut : public testing::Test {
protected:
    // The system's fontconfig, as the panel uses it.
    static void SetUpTestSuite() { gfx_start(16, 8, 0); }
};

// For each width from 1 to past the whole text: a text that fits is drawn whole, as without a limit; one
// a pixel too wide or more ends with the ellipsis, drawn entirely within the width, after as many of its
// characters as fit before it.
TEST_F(FontCut, EveryWidthKeepsAFittingTextWholeAndEndsACutOneWithTheEllipsisInside)
{
    ASSERT_GE(font_match_codepoint("", 0x65E5), 0) << "no installed font draws CJK (fonts-droid-fallback)";
    const Font& font = *font_open(":default", 10);
    const std::vector<std::int32_t> ellipsis(text_ellipsis(font).begin(), text_ellipsis(font).end());
    const long ellipsis_width = text_width(font, ellipsis);
    const std::string texts[] = {
        "xterm: make -j2 all",
        // 日本語のテキスト
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
        "Notes \xE6\x97\xA5\xE6\x9C\xAC fin",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::vector<std::int32_t> cps = text_to_codepoints(text);
        TextBitmap full;
        text_render_codepoints(font, cps, full);
        const long full_width = full.width;
        EXPECT_EQ(text_width(font, cps), full_width) << "measured with other faces than drawn";
        for (long width = 1; width <= full_width + 1; ++width) {
            SCOPED_TRACE(width);
            std::vector<std::int32_t> drawn = cps;
            TextBitmap out;
            const bool cut = text_render_cut(font, drawn, out, width);
            if (width >= full_width) {
                ASSERT_FALSE(cut);
                ASSERT_EQ(drawn, cps);
                ASSERT_EQ(out.width, full.width);
                ASSERT_EQ(out.coverage, full.coverage);
                continue;
            }
            ASSERT_TRUE(cut);
            ASSERT_GE(drawn.size(), ellipsis.size());
            ASSERT_TRUE(std::equal(ellipsis.begin(), ellipsis.end(), drawn.end() - ellipsis.size()));
            if (width < ellipsis_width)
                continue;   // not even the ellipsis fits
            // Nothing of what was drawn lies past the width: the same pixels as without a limit.
            TextBitmap whole;
            text_render_codepoints(font, drawn, whole);
            ASSERT_LE(static_cast<long>(whole.width), width);
            ASSERT_EQ(out.width, whole.width);
            ASSERT_EQ(out.coverage, whole.coverage);
            // The next character would not have fitted before the ellipsis.
            const std::size_t kept = drawn.size() - ellipsis.size();
            ASSERT_TRUE(std::equal(drawn.begin(), drawn.begin() + static_cast<long>(kept), cps.begin()));
            if (cps[kept] != ' ') {
                const std::vector<std::int32_t> more(cps.begin(), cps.begin() + static_cast<long>(kept) + 1);
                ASSERT_GT(text_width(font, more) + ellipsis_width, width);
            }
        }
    }
}

}  // namespace
}  // namespace vestrik
