// The taskbar's look in the default and in a dark configuration, judged against the renderer's own
// output: each button shows its window's title (its icon name with title icon, and a reload that changes
// that reads every title again), cut with an ellipsis inside the button only when it does not fit, and
// the active, urgent and minimised windows are drawn apart.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/start.h"
#include "panel/taskbar_layout.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace vestrik::test {
namespace {

struct Theme {
    const char* name;
    std::string keys;   // inside taskbar { }
    std::uint32_t bg, fg, active, iconified, urgent;
};
const Theme kThemes[] = {
    {"Default", "", 0xEDEDED, 0x000000, 0x000000, 0x767676, 0xF0B040},
    {"Dark", "bg 0x202020 fg 0xE0E0E0", 0x202020, 0xE0E0E0, 0xE0E0E0, 0x808080, 0xF0B040},
};

constexpr int kPanelHeight = 32;
// Of a button's width, what its title does not get: outline, left, icon cell, mid, right.
constexpr int kTitleInset = 26;
constexpr int kTitleLeft = 22;   // the title's left edge in its button

// 日本語のテキスト
const std::string kCjk =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";

class TaskbarLooks : public ServerSuite, public ::testing::WithParamInterface<Theme> {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = 1024, .height = 768, .window_manager = true});
        gfx_start(16, 8, 0);
    }
    void TearDown() override
    {
        clients.clear();
        panel.reset();
    }

    static const Font& font() { return *font_open(":default", 10); }
    static int line_height() { return font().line_height; }
    static int title_top() { return (kPanelHeight - line_height()) / 2; }
    std::string config(const std::string& keys = "") const
    {
        return "clock_on 0 taskbar { " + GetParam().keys + " " + keys + " }\n";
    }

    void start_panel(const std::string& keys = "")
    {
        panel = std::make_unique<PanelRun>(*server, PanelFiles{.config = config(keys)});
        bar = panel_parts(dpy(), panel->dock()).taskbar;
        ASSERT_NE(bar, 0u);
    }
    // Writes the configuration and has the panel read it again; its docks are built anew.
    void reload(const std::string& keys)
    {
        const ::Window old = bar;
        std::ofstream(panel->config_dir() / "config") << config(keys);
        ASSERT_EQ(::kill(panel->process().pid(), SIGUSR1), 0);
        ASSERT_TRUE(wait_until([&] {
            std::vector<::Window> docks;
            find_windows_with_role(dpy(), root(), "Panel", docks);
            if (docks.size() != 1 || !window_viewable(dpy(), docks[0]))
                return false;
            bar = panel_parts(dpy(), docks[0]).taskbar;
            return bar != 0 && bar != old && window_viewable(dpy(), bar);
        }));
    }

    TestClient& add_client(TestClientOptions options)
    {
        clients.push_back(std::make_unique<TestClient>(std::move(options)));
        return *clients.back();
    }

    // The title area of the button at x, clip pixels wide.
    std::vector<std::uint32_t> title_area(int x, int clip) const
    {
        return grab_pixels(dpy(), bar, x + kTitleLeft, title_top(), clip, line_height()).rgb;
    }
    // The same area as the renderer draws it: the title cut to clip, in fg over bg. cut says whether the
    // renderer ended it with the ellipsis.
    static std::vector<std::uint32_t> title_picture(const std::string& title, int clip, std::uint32_t fg,
                                                    std::uint32_t bg, bool* cut = nullptr)
    {
        std::vector<std::int32_t> codepoints;
        taskbar_title_codepoints(title, codepoints);
        TextBitmap text;
        const bool was_cut = text_render_cut(font(), codepoints, text, clip);
        if (cut)
            *cut = was_cut;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(clip) * line_height(), bg);
        const int text_w = static_cast<int>(text.width);
        draw_coverage(pixels.data(), clip, line_height(), 0, 0, text.coverage.data(), text_w, text.height, 0,
                      0, fg, bg, std::min(text_w, clip), text.height);
        return pixels;
    }
    // Waits until the button at x shows title in fg over bg.
    bool shows(int x, const std::string& title, std::uint32_t fg, std::uint32_t bg,
               int clip = 150 - kTitleInset)
    {
        const std::vector<std::uint32_t> want = title_picture(title, clip, fg, bg);
        return wait_until([&] { return title_area(x, clip) == want; });
    }
    ::Window active() const
    {
        std::vector<::Window> w = get_windows(dpy(), root(), "_NET_ACTIVE_WINDOW");
        return w.empty() ? 0 : w[0];
    }

    std::unique_ptr<PanelRun> panel;
    ::Window bar = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

// Two windows of one program share their icon name; their buttons show their own titles, or the icon
// name with title icon. A reload that changes the source redraws the titles of the windows already open.
TEST_P(TaskbarLooks, ButtonsShowWindowTitlesAndAReloadChangesTheSource)
{
    const Theme& t = GetParam();
    start_panel();
    for (const char* title : {"alpha one", "beta two"}) {
        TestClient& c = add_client({.title = title, .x = 100 + 250 * static_cast<int>(clients.size())});
        XSetIconName(c.display(), c.window(), "xterm");
        XSync(c.display(), False);
    }
    EXPECT_TRUE(shows(0, "alpha one", t.fg, t.bg));
    EXPECT_TRUE(shows(151, "beta two", t.fg, t.bg));

    reload("title icon");
    EXPECT_TRUE(shows(0, "xterm", t.fg, t.bg));
    EXPECT_TRUE(shows(151, "xterm", t.fg, t.bg));

    reload("");
    EXPECT_TRUE(shows(0, "alpha one", t.fg, t.bg));
    EXPECT_TRUE(shows(151, "beta two", t.fg, t.bg));
}

// A title exactly as wide as its room shows whole; one a pixel wider ends with the ellipsis inside the
// button. Latin, and CJK drawn from a fallback font.
TEST_P(TaskbarLooks, TitlesAreCutWithTheEllipsisOnlyWhenTheyDoNotFit)
{
    const Theme& t = GetParam();
    for (const std::string& title : {std::string("Wij fly: make -j2 all"), kCjk}) {
        std::vector<std::int32_t> codepoints;
        taskbar_title_codepoints(title, codepoints);
        const int width = static_cast<int>(text_width(font(), codepoints));
        for (const int clip : {width, width - 1}) {
            SCOPED_TRACE(title + " in " + std::to_string(clip) + " pixels");
            bool cut = false;
            const std::vector<std::uint32_t> want = title_picture(title, clip, t.fg, t.bg, &cut);
            EXPECT_EQ(cut, clip < width);
            start_panel("max_size " + std::to_string(clip + kTitleInset));
            add_client({.title = title});
            EXPECT_TRUE(wait_until([&] { return title_area(0, clip) == want; }));
            clients.clear();
            panel.reset();
        }
    }
}

// The active window's button is framed in the active colour, an urgent window's button takes the urgent
// background, and a minimised window's title is dimmer than the others'.
TEST_P(TaskbarLooks, ActiveUrgentAndMinimisedWindowsAreDrawnApart)
{
    const Theme& t = GetParam();
    start_panel();
    add_client({.title = "plain"});
    TestClient& urgent = add_client({.title = "urgent", .x = 250});
    TestClient& minimised = add_client({.title = "minimised", .x = 400});
    TestClient& active_one = add_client({.title = "active", .x = 550});

    XIconifyWindow(minimised.display(), minimised.window(), DefaultScreen(minimised.display()));
    XSync(minimised.display(), False);
    ASSERT_TRUE(shows(302, "minimised", t.iconified, t.bg));
    // Asked of the window manager: a click on the button of a window it has just focused would minimise it.
    send_client_message(dpy(), root(), active_one.window(), "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0},
                        SubstructureNotifyMask | SubstructureRedirectMask);
    ASSERT_TRUE(wait_until([&] { return active() == active_one.window(); }));
    XWMHints hints{};
    hints.flags = XUrgencyHint;
    XSetWMHints(urgent.display(), urgent.window(), &hints);
    XSync(urgent.display(), False);

    EXPECT_TRUE(shows(0, "plain", t.fg, t.bg));
    EXPECT_TRUE(shows(151, "urgent", t.fg, t.urgent));
    EXPECT_TRUE(shows(302, "minimised", t.iconified, t.bg));
    EXPECT_TRUE(shows(453, "active", t.fg, t.bg));
    const auto pixel = [&](int x, int y) { return read_pixel(dpy(), bar, x, y); };
    EXPECT_TRUE(wait_until([&] { return pixel(454, 1) == t.active && pixel(455, 16) == t.active; }));
    EXPECT_EQ(pixel(1, 1), t.bg);
    EXPECT_EQ(pixel(151 + 140, 28), t.urgent);
}

INSTANTIATE_TEST_SUITE_P(Themes, TaskbarLooks, ::testing::ValuesIn(kThemes),
                         [](const ::testing::TestParamInfo<Theme>& info) { return info.param.name; });

}  // namespace
}  // namespace vestrik::test
