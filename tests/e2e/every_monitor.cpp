// `monitor all`: a dock on every monitor, each with its struts over its own monitor, a taskbar of the
// windows whose centre is on its monitor and a pager of its monitor's part of the desktops; a monitor
// added or removed adds or removes its dock.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/process.h"
#include "support/test_client.h"
#include "support/tray_client.h"
#include "support/x_probe.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

// The viewable docks on the screen, left to right.
std::vector<::Window> docks_by_x(::Display* dpy)
{
    std::vector<::Window> docks;
    find_windows_with_role(dpy, DefaultRootWindow(dpy), "Panel", docks);
    std::erase_if(docks, [&](::Window w) { return !window_viewable(dpy, w); });
    std::sort(docks.begin(), docks.end(), [&](::Window a, ::Window b) {
        return window_rect(dpy, a).value_or(Rect{}).x < window_rect(dpy, b).value_or(Rect{}).x;
    });
    return docks;
}

std::vector<Rect> rects_of(::Display* dpy, const std::vector<::Window>& windows)
{
    std::vector<Rect> rects;
    for (::Window w : windows)
        rects.push_back(window_rect(dpy, w).value_or(Rect{}));
    return rects;
}

// Whether the first cell of a pager of the default look pictures a window (its fill colour shows).
bool pager_shows_a_window(::Display* dpy, ::Window pager)
{
    constexpr std::uint32_t kActiveWindow = 0x85BCF6;
    const std::optional<Rect> r = window_rect(dpy, pager);
    if (!r)
        return false;
    const PixelGrab grab = grab_pixels(dpy, pager, 0, 0, r->width, r->height);
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            if (grab.at(x, y) == kActiveWindow)
                return true;
    return false;
}

// Three monitors side by side: an Xephyr with three Xinerama heads, under openbox.
class EveryMonitor : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = 1920, .height = 480, .window_manager = true,
                      .nested = {"+xinerama", "-screen", "640x480", "-screen", "640x480", "-screen",
                                 "640x480"}});
    }
};

TEST_F(EveryMonitor, EachMonitorHasADockWithItsOwnWindows)
{
    PanelRun panel(*server, {.config = "clock_on 0\nmonitor all\n"});
    std::vector<::Window> docks;
    const std::vector<Rect> expected{{0, 448, 640, 32}, {640, 448, 640, 32}, {1280, 448, 640, 32}};
    ASSERT_TRUE(wait_until([&] { return rects_of(dpy(), docks = docks_by_x(dpy())) == expected; }))
        << docks.size() << " docks";
    for (std::size_t i = 0; i < docks.size(); ++i) {
        const long x = static_cast<long>(i) * 640;
        EXPECT_EQ(get_cardinals(dpy(), docks[i], "_NET_WM_STRUT_PARTIAL"),
                  (std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, x, x + 639}))
            << "dock " << i;
    }
    std::vector<PanelParts> parts;
    for (::Window dock : docks)
        parts.push_back(panel_parts(dpy(), dock));

    // A window on the third monitor: a button there only, and a picture in that pager only.
    TestClient client({.title = "right", .x = 1400, .y = 100, .width = 200, .height = 150});
    const auto shown_in = [&](std::size_t expected_dock) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool here = i == expected_dock;
            if (!taskbar_buttons_at(dpy(), parts[i].taskbar, here ? std::vector<int>{0} : std::vector<int>{}))
                return false;
            if (pager_shows_a_window(dpy(), parts[i].pager) != here)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(wait_until([&] { return shown_in(2); }));

    // Moved to the first monitor, it follows.
    XMoveWindow(client.display(), client.window(), 100, 100);
    XSync(client.display(), False);
    EXPECT_TRUE(wait_until([&] { return shown_in(0); }));
    EXPECT_EQ(panel.process().stderr_text(), "");
}

// The notification area in the dock the tray's monitor names, and every window in every taskbar when
// the taskbars are not kept to their monitors.
TEST_F(EveryMonitor, OneTrayWhereNamedAndTaskbarsOfEveryWindowOnRequest)
{
    PanelRun panel(*server,
                   {.config = "clock_on 0\nmonitor all\ntray { monitor 2 }\ntaskbar { monitor_only 0 }\n"});
    std::vector<::Window> docks;
    ASSERT_TRUE(wait_until([&] { return (docks = docks_by_x(dpy())).size() == 3 && tray_owner(dpy()) != 0; }));
    TrayClient tray(server->display_name());
    const ::Window icon = tray.make_icon(0x00FF00);
    ASSERT_TRUE(tray.request_dock(icon));
    // The icon's slot shows in the third dock alone: a part between its taskbar and its pager.
    EXPECT_TRUE(wait_until([&] {
        tray.pump();
        return tray.embedded(icon) && children_by_x(dpy(), docks[0]).size() == 3 &&
               children_by_x(dpy(), docks[1]).size() == 3 && children_by_x(dpy(), docks[2]).size() == 4;
    }));

    TestClient client({.title = "left", .x = 100, .y = 100, .width = 200, .height = 150});
    EXPECT_TRUE(wait_until([&] {
        for (::Window dock : docks)
            if (!taskbar_buttons_at(dpy(), panel_parts(dpy(), dock).taskbar, {0}))
                return false;
        return true;
    }));
    EXPECT_EQ(panel.process().stderr_text(), "");
}

// Two Xinerama heads without a window manager: two docks, each with its strut over its own head; the
// dock of the default single-dock setting stays alone on the first head.
TEST(EveryMonitorTwoHeads, TwoDocksOrOne)
{
    XServer server({.width = 1920, .height = 1080,
                    .nested = {"+xinerama", "-screen", "960x1080", "-screen", "960x1080"}});
    ::Display* dpy = server.display();
    const Rect left{0, 1048, 960, 32}, right{960, 1048, 960, 32};
    {
        PanelRun panel(server, {.config = "clock_on 0\nmonitor all\n"});
        std::vector<::Window> docks;
        EXPECT_TRUE(wait_until(
            [&] { return rects_of(dpy, docks = docks_by_x(dpy)) == std::vector<Rect>{left, right}; }));
        for (std::size_t i = 0; i < docks.size(); ++i)
            EXPECT_EQ(get_cardinals(dpy, docks[i], "_NET_WM_STRUT_PARTIAL"),
                      (std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 960 * static_cast<long>(i),
                                         960 * static_cast<long>(i) + 959}));
    }
    EXPECT_TRUE(wait_until([&] { return docks_by_x(dpy).empty(); }));
    PanelRun single(server, {.config = "clock_on 0\n"});
    EXPECT_TRUE(wait_until([&] { return rects_of(dpy, docks_by_x(dpy)) == std::vector<Rect>{left}; }));
}

// Monitors added and removed while the panel runs. Xvfb takes RandR 1.5 monitors made with xrandr
// --setmonitor (the first one on its output), and tells of each change.
TEST(MonitorsChanging, AMonitorAddedOrRemovedAddsOrRemovesItsDock)
{
    XServer server({.width = 1920, .height = 1080});
    ::Display* dpy = server.display();
    const auto xrandr = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xrandr");
        return run_process(args, {{"DISPLAY", server.display_name()}}).exit_status == 0;
    };
    ASSERT_TRUE(xrandr({"--setmonitor", "L", "960/254x1080/286+0+0", "screen"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "R", "960/254x1080/286+960+0", "none"}));
    PanelRun panel(server, {.config = "clock_on 0\nmonitor all\n"});
    const Rect left{0, 1048, 960, 32}, right{960, 1048, 960, 32};
    EXPECT_TRUE(wait_until([&] { return rects_of(dpy, docks_by_x(dpy)) == std::vector<Rect>{left, right}; }));

    ASSERT_TRUE(xrandr({"--delmonitor", "R"}));
    EXPECT_TRUE(wait_until([&] { return rects_of(dpy, docks_by_x(dpy)) == std::vector<Rect>{left}; }));
    const std::vector<::Window> one = docks_by_x(dpy);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(get_cardinals(dpy, one[0], "_NET_WM_STRUT_PARTIAL"),
              (std::vector<long>{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 959}));

    ASSERT_TRUE(xrandr({"--setmonitor", "R", "960/254x1080/286+960+0", "none"}));
    EXPECT_TRUE(wait_until([&] { return rects_of(dpy, docks_by_x(dpy)) == std::vector<Rect>{left, right}; }));
    EXPECT_EQ(panel.process().stderr_text(), "");
    EXPECT_TRUE(panel.process().running());
}

}  // namespace
}  // namespace vestrik::test
