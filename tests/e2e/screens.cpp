// The dock on the screen: along the top edge when asked, and following a change of the screen's size.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

namespace vestrik::test {
namespace {

class Screens : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }
};

// position top: the dock at the top of the screen, its strut at the top over its columns, and its
// menus opening downward from its bottom edge.
TEST_F(Screens, AtTheTopTheStrutAndTheMenusFollow)
{
    PanelRun panel(*server, {.config = "clock_on 0\nposition top\nleft 10\n"});
    ASSERT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{10, 0, 1014, 32}; }))
        << window_rect(dpy(), panel.dock()).value_or(Rect{}).y;
    EXPECT_EQ(get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT_PARTIAL"),
              (std::vector<long>{0, 0, 32, 0, 0, 0, 0, 0, 10, 1023, 0, 0}));
    EXPECT_EQ(get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT"), (std::vector<long>{0, 0, 32, 0}));

    const PanelParts parts = panel_parts(dpy(), panel.dock());
    const std::optional<Rect> button = window_rect(dpy(), parts.menu_button);
    ASSERT_TRUE(button);
    pointer_click(dpy(), button->x + 5, button->y + 5);
    std::vector<::Window> menus;
    ASSERT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy())).size() == 1; }));
    const std::optional<Rect> menu = window_rect(dpy(), menus[0]);
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->y, 32);   // below the dock (inside a one-pixel border)
    EXPECT_LE(menu->y, 33);
    EXPECT_EQ(menu->x, 1);    // at the screen's left edge, whatever the dock's margin
    // The menu takes button 1 on the root only at the end of its opening, when it copies its picture in:
    // a press before that would not reach it.
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), menus[0], menu->width - 4, 2) == 0xFFFFFFu; }));
    pointer_click(dpy(), 900, 600);
    ASSERT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
}

// A new size of the root window (as the server announces it with ConfigureNotify) moves and resizes
// the dock, with its struts, and the taskbar takes the new width.
TEST_F(Screens, ANewScreenSizeMovesTheDock)
{
    PanelRun panel(*server, {.config = "clock_on 0\noverride_redirect 1\n"});
    ASSERT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{0, 736, 1024, 32}; }));
    const PanelParts parts = panel_parts(dpy(), panel.dock());
    const std::optional<Rect> bar = window_rect(dpy(), parts.taskbar);
    ASSERT_TRUE(bar);
    const auto announce = [&](int w, int h) {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = server->root();
        event.xconfigure.window = server->root();
        event.xconfigure.width = w;
        event.xconfigure.height = h;
        XSendEvent(dpy(), server->root(), False, StructureNotifyMask, &event);
        XSync(dpy(), False);
    };
    announce(800, 600);
    ASSERT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{0, 568, 800, 32}; }))
        << window_rect(dpy(), panel.dock()).value_or(Rect{}).width;
    EXPECT_TRUE(wait_until([&] {
        return get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT_PARTIAL") ==
               std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 799};
    }));
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Rect> now = window_rect(dpy(), parts.taskbar);
        return now && now->width < bar->width - 200;
    }));
    announce(1024, 768);
    ASSERT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{0, 736, 1024, 32}; }));
    EXPECT_TRUE(wait_until([&] { return window_rect(dpy(), parts.taskbar) == bar; }));
}

// A dock put elsewhere after it was placed (as a window manager does that places it by a screen it
// remembers) asks for its place again.
TEST_F(Screens, ADockPutElsewhereAsksForItsPlaceAgain)
{
    PanelRun panel(*server, {.config = "clock_on 0\noverride_redirect 1\n"});
    ASSERT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{0, 736, 1024, 32}; }));
    XMoveResizeWindow(dpy(), panel.dock(), 0, 568, 800, 32);
    XSync(dpy(), False);
    std::optional<Rect> r;
    EXPECT_TRUE(wait_until([&] { return (r = window_rect(dpy(), panel.dock())) == Rect{0, 736, 1024, 32}; }))
        << r.value_or(Rect{}).y << " " << r.value_or(Rect{}).width;
}

// Real screen changes through RandR, which Xvfb refuses: the display is an Xephyr that can be resized,
// nested in a larger Xvfb, under each window manager of the set (jwm restarts on such a change and
// manages the dock anew).
class ScreenChanges : public WindowManagerSuite {
protected:
    XServerOptions server_options() const override
    {
        return {.width = 1280, .height = 1024, .window_manager = true,
                .nested = {"-resizeable", "-screen", "1024x768"}};
    }
    bool resize(const char* size)
    {
        const ProcessResult r =
            run_process({"xrandr", "-s", size}, {{"DISPLAY", server().display_name()}});
        return r.exit_status == 0;
    }
};

TEST_P(ScreenChanges, TheDockAndItsStrutFollowTheScreensSize)
{
    PanelRun panel(server(), {.config = "clock_on 0\n"});
    ASSERT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{0, 736, 1024, 32}; }));
    ASSERT_TRUE(resize("800x600"));
    EXPECT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{0, 568, 800, 32}; }))
        << window_rect(dpy(), panel.dock()).value_or(Rect{}).width;
    EXPECT_TRUE(wait_until([&] {
        return get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT_PARTIAL") ==
               std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 799};
    }));
    ASSERT_TRUE(resize("1024x768"));
    std::optional<Rect> r;
    EXPECT_TRUE(wait_until([&] { return (r = window_rect(dpy(), panel.dock())) == Rect{0, 736, 1024, 32}; }))
        << r.value_or(Rect{}).x << "," << r.value_or(Rect{}).y << " " << r.value_or(Rect{}).width << "x"
        << r.value_or(Rect{}).height;
    EXPECT_TRUE(wait_until([&] {
        return get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT_PARTIAL") ==
               std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 1023};
    }));
    EXPECT_EQ(panel.process().stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ScreenChanges, ::testing::Values("openbox", "icewm", "jwm"),
                         window_manager_name);

// Two monitors side by side (an Xephyr with two Xinerama heads): the dock along the bottom of the first
// one, or of the one the monitor key names, its strut over that monitor's columns only.
class Monitors : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = 1920, .height = 1080, .window_manager = true,
                      .nested = {"+xinerama", "-screen", "960x1080", "-screen", "960x1080"}});
    }
};

TEST_F(Monitors, TheDockSitsOnTheChosenMonitor)
{
    struct Case {
        const char* config;
        int x;
    };
    for (const Case& c : {Case{"clock_on 0\n", 0}, Case{"clock_on 0\nmonitor 1\n", 960}}) {
        SCOPED_TRACE(c.config);
        PanelRun panel(*server, {.config = c.config});
        EXPECT_TRUE(wait_until([&] { return window_rect(dpy(), panel.dock()) == Rect{c.x, 1048, 960, 32}; }))
            << window_rect(dpy(), panel.dock()).value_or(Rect{}).x;
        EXPECT_TRUE(wait_until([&] {
            return get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT_PARTIAL") ==
                   std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, c.x, c.x + 959};
        })) << ::testing::PrintToString(get_cardinals(dpy(), panel.dock(), "_NET_WM_STRUT_PARTIAL"));
    }
}

// RandR can tell of a change with one head's size while the root stays as wide as both heads: here the
// panel is the first client to look at the outputs, and the server then tells of them with the first
// head's size. The dock named for the second monitor stays there. No window manager: nothing but the
// panel answers the change.
TEST(MonitorsAlone, ARandrChangeKeepsTheDockOnItsMonitor)
{
    XServer server({.width = 1920, .height = 1080,
                    .nested = {"+xinerama", "-screen", "960x1080", "-screen", "960x1080"}});
    ::Display* dpy = server.display();
    PanelRun panel(server, {.config = "clock_on 0\nmonitor 1\n"});
    const Rect second{960, 1048, 960, 32};
    auto elsewhere = [&] { return window_rect(dpy, panel.dock()) != second; };
    EXPECT_FALSE(wait_until(elsewhere, std::chrono::milliseconds(2000)))
        << window_rect(dpy, panel.dock()).value_or(Rect{}).x;
    EXPECT_EQ(get_cardinals(dpy, panel.dock(), "_NET_WM_STRUT_PARTIAL"),
              (std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 960, 1919}));
}

}  // namespace
}  // namespace vestrik::test
