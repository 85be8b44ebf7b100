// The menu of a first start over the applications really installed here (xterm's desktop entries, the
// Adwaita and hicolor themes, SVG icons drawn by the helper): typed letters find XTerm with its icon, and
// Return starts it.
#include "support/suite.h"
#include "support/panel_run.h"

#include <X11/keysym.h>

#include <set>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

class InstalledApps : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }
};

TEST_F(InstalledApps, TypingFindsARealApplicationWithItsIconAndReturnStartsIt)
{
    if (!fs::exists("/usr/share/applications/debian-xterm.desktop") || !fs::exists("/usr/bin/xterm"))
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps installs it)";
    TempDir tmp;
    PanelRun panel(*server, {.config = "height 30 clock_on 0\n"},
                   {{"XDG_DATA_HOME", (tmp.path() / "data").string()}, {"XDG_DATA_DIRS", "/usr/share"}});
    const Rect dock = window_rect(dpy(), panel.dock()).value_or(Rect{});
    pointer_click(dpy(), dock.x + 20, dock.y + 15);
    const ::Window menu = wait_for_open_menu(dpy());
    ASSERT_NE(menu, 0u);
    const Rect opened = window_rect(dpy(), menu).value_or(Rect{});
    // The folders of the installed applications, a separator and "Vestrik Settings": more than two rows.
    EXPECT_GT(opened.height, 80);

    for (const char* c = "xterm"; *c; ++c)
        key_tap(dpy(), static_cast<unsigned>(*c));
    // The typed text, a separator and the matches (XTerm, UXTerm), XTerm first and highlighted.
    Rect now{};
    ASSERT_TRUE(wait_until([&] {
        now = window_rect(dpy(), menu).value_or(Rect{});
        return now.height != opened.height && now.height > 40;
    })) << now.height;
    // Its icon, found in the icon themes by name: several colours in the icon cell of the first match
    // (an empty cell is the highlight's one colour).
    bool drawn = false;
    ASSERT_TRUE(wait_until([&] {
        // 5 above the rows, the text's row, a separator of 10, then the rows found, each a step high.
        const int step = (now.height - 15) / 3;
        const int row_top = 15 + step;
        std::set<std::uint32_t> colours;
        for (int y = row_top; y < row_top + 16; ++y)
            for (int x = 2; x < 18; ++x)
                colours.insert(read_pixel(dpy(), menu, x, y));
        drawn = colours.size() > 3;
        return drawn;
    }));

    const auto xterms = [&] {
        std::size_t count = 0;
        for (::Window w : get_windows(dpy(), root(), "_NET_CLIENT_LIST"))
            count += get_string(dpy(), w, "WM_CLASS").value_or("").find("XTerm") != std::string::npos;
        return count;
    };
    const std::size_t before = xterms();
    key_tap(dpy(), XK_Return);
    EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
    EXPECT_TRUE(wait_until([&] { return xterms() == before + 1; })) << "XTerm did not start";
    // XTerm shares the panel's standard error and may speak there; the panel has nothing to say.
    EXPECT_EQ(panel.process().stderr_text().find("vestrik"), std::string::npos) << panel.process().stderr_text();
}

}  // namespace
}  // namespace vestrik::test
