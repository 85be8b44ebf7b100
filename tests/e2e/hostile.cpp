// Clients that set absurd properties on their windows and on the root window: the panel neither crashes
// nor stalls, keeps what it shows within the screen, and works normally afterwards.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/raw_props.h"

#include <random>

namespace vestrik::test {
namespace {

constexpr int kScreenW = 1024;
constexpr std::uint32_t kBorder = 0x909090;
constexpr std::uint32_t kBg = 0xEDEDED;

class Hostile : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = kScreenW, .height = 768, .window_manager = true}); }
};

TEST_F(Hostile, AbsurdPropertiesLeaveThePanelWorking)
{
    PanelFiles files;
    files.config = "clock_on 0 taskbar { title icon }\n";
    PanelRun panel(*server, files);
    const PanelParts parts = panel_parts(dpy(), panel.dock());
    ASSERT_NE(parts.taskbar, 0u);
    auto bar_pixel = [&](int x, int y) { return read_pixel(dpy(), parts.taskbar, x, y); };
    const ::Window root = server->root();

    // Icons whose headers claim 2^31 x 2^31 pixels, or more pixels than the data hold.
    TestClient huge({.title = "huge", .icon = std::vector<long>{1L << 31, 1L << 31, 1, 2, 3}});
    TestClient short_icon({.title = "short", .x = 300, .icon = std::vector<long>{16, 16, 1, 2, 3}});
    TestClient overflow({.title = "overflow", .x = 500,
                         .icon = std::vector<long>{0xFFFFFFFFL, 0xFFFFFFFFL, 0, 0}});
    // A title of 8 megabytes (as the icon name, which this taskbar prefers and the window manager does
    // not lay out in its decorations).
    TestClient long_title({.title = "long", .x = 700});
    set_raw8(long_title.display(), long_title.window(), "_NET_WM_ICON_NAME", "UTF8_STRING",
             std::string(8u << 20, 'M'));
    ASSERT_TRUE(wait_until([&] {
        return bar_pixel(0, 16) == kBorder && bar_pixel(151 * 3, 16) == kBorder;
    }));

    // Root properties no window manager would set.
    const std::vector<long> saved_count = get_cardinals(dpy(), root, "_NET_NUMBER_OF_DESKTOPS");
    const std::vector<long> saved_current = get_cardinals(dpy(), root, "_NET_CURRENT_DESKTOP");
    const std::vector<::Window> saved_list = get_windows(dpy(), root, "_NET_CLIENT_LIST");
    const std::vector<::Window> saved_stacking = get_windows(dpy(), root, "_NET_CLIENT_LIST_STACKING");
    const std::vector<::Window> saved_active = get_windows(dpy(), root, "_NET_ACTIVE_WINDOW");
    set_cardinals(dpy(), root, "_NET_NUMBER_OF_DESKTOPS", {0x7fffffff});
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
        return pager && pager->width > 300;
    }));
    const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(pager);
    EXPECT_LE(pager->width, kScreenW);
    set_cardinals(dpy(), root, "_NET_CURRENT_DESKTOP", {1000000});
    set_cardinals(dpy(), root, "_NET_NUMBER_OF_DESKTOPS", {0});

    // Client lists full of ids that name no window, some of them repeated.
    std::mt19937 rng(7);
    std::vector<std::uint64_t> bogus(200000);
    for (auto& id : bogus)
        id = 0x7000000 + rng() % 5000;
    bogus[3] = root;   // the root window listed as a client
    bogus[4] = panel.dock();
    set_raw32(dpy(), root, "_NET_CLIENT_LIST", "WINDOW", bogus);
    set_raw32(dpy(), root, "_NET_CLIENT_LIST_STACKING", "WINDOW", bogus);
    set_raw32(dpy(), root, "_NET_ACTIVE_WINDOW", "WINDOW", {0x7000001});
    // Only the panel's own sanity is at stake here: it must still be there once the storm is over.
    set_cardinals(dpy(), root, "_NET_NUMBER_OF_DESKTOPS", saved_count);
    set_cardinals(dpy(), root, "_NET_CURRENT_DESKTOP", saved_current);
    set_raw32(dpy(), root, "_NET_CLIENT_LIST", "WINDOW", {saved_list.begin(), saved_list.end()});
    set_raw32(dpy(), root, "_NET_CLIENT_LIST_STACKING", "WINDOW", {saved_stacking.begin(), saved_stacking.end()});
    // The window manager writes the active window only when its focus changes: left bogus, a request
    // to activate the window it already focuses would change nothing.
    set_raw32(dpy(), root, "_NET_ACTIVE_WINDOW", "WINDOW", {saved_active.begin(), saved_active.end()});
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Rect> p = window_rect(dpy(), parts.pager);
        return p && p->width < 300 && bar_pixel(151 * 3, 16) == kBorder;
    }, std::chrono::milliseconds(20000)));
    ASSERT_TRUE(panel.process().running());
    ASSERT_TRUE(window_exists(dpy(), server->wm_check_window()));

    // Windows vanishing while listed: the list still names them after they are gone.
    {
        TestClient brief({.title = "brief", .x = 200});
        const ::Window gone = brief.window();
        brief.destroy();
        std::vector<std::uint64_t> list(saved_list.begin(), saved_list.end());
        list.push_back(gone);
        set_raw32(dpy(), root, "_NET_CLIENT_LIST", "WINDOW", list);
    }

    // And the panel still does its job: a new window gets a button, and a click on the button of a
    // window that is not active activates it (a click on the active one would minimise it). Another
    // window is made active first, as a pager would, and the click waits until the taskbar shows it.
    TestClient fresh({.title = "fresh", .x = 400});
    ASSERT_TRUE(wait_until([&] { return bar_pixel(151 * 4, 16) == kBorder; }));
    EXPECT_EQ(bar_pixel(151 * 5, 16), kBg);
    auto active_is = [&](::Window w) {
        const std::vector<::Window> active = get_windows(dpy(), root, "_NET_ACTIVE_WINDOW");
        return !active.empty() && active[0] == w;
    };
    send_client_message(dpy(), root, huge.window(), "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0},
                        SubstructureNotifyMask | SubstructureRedirectMask);
    ASSERT_TRUE(wait_until([&] { return active_is(huge.window()) && bar_pixel(1, 1) == 0x000000u; }));
    const std::optional<Rect> bar = window_rect(dpy(), parts.taskbar);
    ASSERT_TRUE(bar);
    pointer_click(dpy(), bar->x + 151 * 4 + 60, bar->y + 16);
    ASSERT_TRUE(wait_until([&] { return active_is(fresh.window()); }));
    ASSERT_TRUE(panel.process().running());
}

}  // namespace
}  // namespace vestrik::test
