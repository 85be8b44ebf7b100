// Titles in a script the embedded font lacks: drawn from the fonts fontconfig finds, and shown as
// missing-glyph boxes, without an error, where there are none.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include <algorithm>
#include <fstream>

namespace vestrik::test {
namespace {

constexpr std::uint32_t kBg = 0xEDEDED;
constexpr std::uint32_t kBorder = 0x909090;
constexpr int kMid = 16;

const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";   // 日本語
const std::string kGohonnichi = "\xE8\xAA\x9E\xE6\x9C\xAC\xE6\x97\xA5";  // 語本日

class Fonts : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    struct Titles {
        PixelGrab first, second;
        std::string errors;
    };

    // The title areas of the taskbar buttons of two windows, as a panel started with env draws them.
    Titles draw_titles(const Environment& env)
    {
        PanelRun panel(*server, {.config = "clock_on 0\n"}, env);
        const ::Window bar = panel_parts(dpy(), panel.dock()).taskbar;
        EXPECT_NE(bar, 0u);
        TestClient a({.title = kNihongo});
        TestClient b({.title = kGohonnichi, .x = 350});
        // Right of the icon and clear of the frame the active window's button gets: only the title
        // draws there.
        const auto title = [&](int left) { return grab_pixels(dpy(), bar, left + 22, 4, 120, 24); };
        const auto drawn = [&](const PixelGrab& g) {
            return g.width > 0 && std::any_of(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return p != kBg; });
        };
        Titles t;
        EXPECT_TRUE(wait_until([&] {
            if (read_pixel(dpy(), bar, 151, kMid) != kBorder)
                return false;
            t.first = title(0);
            t.second = title(151);
            return drawn(t.first) && drawn(t.second);
        }));
        XSync(dpy(), False);
        EXPECT_TRUE(panel.process().running());
        t.errors = panel.process().stderr_text();
        return t;
    }
};

TEST_F(Fonts, TitlesInAScriptTheEmbeddedFontLacksComeFromInstalledFontsElseBoxes)
{
    TempDir dir("vestrik-fontconfig");
    std::ofstream(dir.path() / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const Titles boxes = draw_titles({{"FONTCONFIG_FILE", (dir.path() / "fonts.conf").string()}});
    EXPECT_EQ(boxes.errors, "");
    EXPECT_EQ(boxes.first.rgb, boxes.second.rgb) << "three boxes either way";

    const Titles drawn = draw_titles({});
    EXPECT_EQ(drawn.errors, "");
    EXPECT_NE(drawn.first.rgb, drawn.second.rgb);
    EXPECT_NE(drawn.first.rgb, boxes.first.rgb);
    EXPECT_NE(drawn.second.rgb, boxes.second.rgb);
}

}  // namespace
}  // namespace vestrik::test
