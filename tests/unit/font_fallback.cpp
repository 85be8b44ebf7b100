// Fonts through fontconfig, against a private fontconfig configuration that knows two fonts: a copy of
// the embedded font (family "Tuffy") and the CJK font of fonts-droid-fallback ("Droid Sans Fallback").
#include "gfx/embedded_font.h"
#include "gfx/start.h"
#include "gfx/font.h"
#include "gfx/font_match.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vestrik {
namespace {

namespace fs = std::filesystem;

const fs::path kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";   // 日本語
const std::string kGohonnichi = "\xE8\xAA\x9E\xE6\x9C\xAC\xE6\x97\xA5";  // 語本日
const std::string kUncovered = "\xEF\xB7\x90";                          // U+FDD0, a noncharacter

class FontFallback : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = fs::temp_directory_path() / ("vestrik-fontconfig-" + std::to_string(getpid()));
        fs::create_directories(dir / "fonts");
        const auto font = embedded_font_data();
        std::ofstream(dir / "fonts" / "tuffy.ttf", std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
        // A copy, which a test cuts short while a face reads it.
        if (fs::exists(kDroid))
            fs::copy_file(kDroid, dir / "fonts" / "droid.ttf");
        std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << (dir / "fonts").string()
                                          << "</dir>\n<cachedir>" << (dir / "cache").string()
                                          << "</cachedir>\n</fontconfig>\n";
        ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
        gfx_start(16, 8, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    void SetUp() override { ASSERT_TRUE(fs::exists(kDroid)) << "needs fonts-droid-fallback (scripts/install-deps)"; }

    static Font& open(std::string_view name, int size)
    {
        Font* font = font_open(name, size);
        EXPECT_NE(font, nullptr);
        return *font;
    }

    static inline fs::path dir;
};

// First in this file, so that nothing has started fontconfig before it when the program runs whole.
TEST_F(FontFallback, FontconfigStartsOnlyForACharacterTheFontLacksOrAPattern)
{
    const Font& font = open(":default", 12);
    text_render(font, "Latin text, digits 0123 and punctuation: (ok)!");
    EXPECT_FALSE(font_match_started());
    text_render(font, kNihongo);
    EXPECT_TRUE(font_match_started());
}

TEST_F(FontFallback, PatternsResolveToFilesAndFilesStayPaths)
{
    const Font& droid = open("Droid Sans Fallback", 10);
    EXPECT_EQ(droid.file->name, (dir / "fonts" / "droid.ttf").string());
    EXPECT_EQ(droid.pattern, "Droid Sans Fallback");
    EXPECT_EQ(&open("Droid Sans Fallback", 10), &droid);
    EXPECT_EQ(open("tuffy:style=Regular", 10).file->name, (dir / "fonts" / "tuffy.ttf").string());

    // A name that is an existing file is read as that file, without asking fontconfig; so is a path.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    fs::copy_file(dir / "fonts" / "tuffy.ttf", dir / "Droid Sans Fallback");
    const std::uint64_t queries = font_match_queries();
    EXPECT_EQ(open("Droid Sans Fallback", 11).file->name, "Droid Sans Fallback");
    EXPECT_EQ(open((dir / "fonts" / "tuffy.ttf").string(), 11).file->name, (dir / "fonts" / "tuffy.ttf").string());
    EXPECT_EQ(font_match_queries(), queries);
    fs::current_path(cwd);

    // A name no font answers falls back to the embedded font, said once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(&open("No Such Family", 10), &open(":default", 10));
    EXPECT_EQ(&open("No Such Family:bold", 12), &open(":default", 12));
    EXPECT_EQ(&open("No Such Family", 14), &open(":default", 14));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vestrik: no font matches 'No Such Family'; using :default\n"
              "vestrik: no font matches 'No Such Family:bold'; using :default\n");
}

TEST_F(FontFallback, AMissingCharacterIsLookedUpOnceAndThenDrawnFromTheCache)
{
    // Chosen by a pattern of its own, the font has its own fallback list, untouched by other tests.
    const Font& font = open("Tuffy", 12);
    ASSERT_EQ(font.pattern, "Tuffy");
    const TextBitmap boxes = text_render(font, kUncovered + kUncovered + kUncovered);
    const std::uint64_t before = font_match_queries();
    const TextBitmap nihongo = text_render(font, kNihongo);
    const std::uint64_t after = font_match_queries();
    EXPECT_GT(after, before);
    EXPECT_EQ(font_fallback_faces_open(), 1u);

    // The same characters in another order, and the first title again, cost fontconfig nothing.
    const TextBitmap gohonnichi = text_render(font, kGohonnichi);
    EXPECT_EQ(text_render(font, kNihongo).coverage, nihongo.coverage);
    EXPECT_EQ(font_match_queries(), after);
    EXPECT_EQ(nihongo.height, font.line_height);
    EXPECT_NE(nihongo.coverage, gohonnichi.coverage);
    EXPECT_NE(nihongo.coverage, boxes.coverage);

    // Same size as the main font: the fallback font's own glyphs at that size, on the same baseline.
    const Font& droid = open("Droid Sans Fallback", 12);
    const TextBitmap direct = text_render(droid, kNihongo);
    EXPECT_EQ(nihongo.width, direct.width);
    for (unsigned x = 0; x < direct.width; ++x) {
        for (int y = 0; y < font.line_height; ++y) {
            const int direct_y = y - font.ascent + droid.ascent;
            const std::uint8_t want =
                direct_y >= 0 && direct_y < droid.line_height ? direct.coverage[direct_y * direct.width + x] : 0;
            ASSERT_EQ(nihongo.coverage[y * nihongo.width + x], want) << x << "," << y;
        }
    }

    // A character no font has is the missing-glyph box, asked about once.
    const std::string uncovered = "\xEF\xB7\x91";  // U+FDD1
    const std::uint64_t queries = font_match_queries();
    EXPECT_EQ(text_render(font, uncovered).coverage, text_render(font, "\xC3").coverage);
    EXPECT_EQ(font_match_queries(), queries + 1);
    text_render(font, uncovered);
    EXPECT_EQ(font_match_queries(), queries + 1);
}

TEST_F(FontFallback, FallbackFacesStayFewAndComeBackWhenNeededAgain)
{
    const TextBitmap first = text_render(open(":default", 8), kNihongo);
    for (int size = 9; size < 9 + 2 * static_cast<int>(kMaxFallbackFaces); ++size) {
        text_render(open(":default", size), kNihongo);
        EXPECT_LE(font_fallback_faces_open(), kMaxFallbackFaces);
    }
    EXPECT_EQ(font_fallback_faces_open(), kMaxFallbackFaces);
    EXPECT_EQ(text_render(open(":default", 8), kNihongo).coverage, first.coverage);
}

// A fallback face reads its file as it draws: the file cut short in place while the face is open (as
// copying a new version over it does) costs the characters not drawn yet, never a fault, and those
// already drawn stay; once the file is whole again, characters new to the face draw from it.
TEST_F(FontFallback, AFallbackFileCutShortWhileOpenIsNoFault)
{
    const fs::path file = dir / "fonts" / "droid.ttf";
    const Font& font = open(":default", 30);  // a size of its own: a face opened here
    const TextBitmap nihongo = text_render(font, kNihongo);
    std::string bytes(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto has_ink = [](const TextBitmap& b) {
        return std::any_of(b.coverage.begin(), b.coverage.end(), [](std::uint8_t v) { return v != 0; });
    };

    fs::resize_file(file, 4096);
    text_render(font, "\xE4\xB8\xAD\xE6\x96\x87");  // 中文, not drawn before at this size
    EXPECT_EQ(text_render(font, kNihongo).coverage, nihongo.coverage);

    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(has_ink(text_render(font, "\xE5\xAD\x97\xE4\xBD\x93")));  // 字体
}

}  // namespace
}  // namespace vestrik
