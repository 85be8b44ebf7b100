// One popup menu at a time: the application menu and the taskbar's window menu, opened one while the
// other is open (with a button the open menu does not grab), close the first one, and both keep working.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include <X11/Xutil.h>

namespace vestrik::test {
namespace {

constexpr int kMid = 16;   // a row through the middle of a 32-pixel panel

class PopupExclusive : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    void SetUp() override
    {
        panel = std::make_unique<PanelRun>(
            *server, PanelFiles{.config = "clock_on 0\n",
                                .appmenu = {{menu_command("One", "true"), menu_command("Two", "true")}}});
        parts = panel_parts(dpy(), panel->dock());
        ASSERT_NE(parts.taskbar, 0u);
        ASSERT_NE(parts.menu_button, 0u);
        client = std::make_unique<TestClient>(TestClientOptions{.title = "alpha"});
        // The client's button is drawn: its outline at the taskbar's left edge.
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), parts.taskbar, 0, kMid) == 0x909090; }));
    }

    void click_on(::Window w, int x, unsigned button)
    {
        const std::optional<Rect> r = window_rect(dpy(), w);
        ASSERT_TRUE(r);
        pointer_click(dpy(), r->x + x, r->y + kMid, button);
    }
    // Waits until exactly one menu is open, it is not `other`, and its picture is in (which follows the
    // grab); returns it.
    ::Window wait_single_menu(::Window other = 0)
    {
        ::Window menu = 0;
        EXPECT_TRUE(wait_until([&] {
            const std::vector<::Window> menus = popup_menu_windows(dpy());
            if (menus.size() != 1 || menus[0] == other)
                return false;
            const Rect r = window_rect(dpy(), menus[0]).value_or(Rect{});
            menu = menus[0];
            return r.width > 4 && read_pixel(dpy(), menu, r.width - 4, 2) == 0xFFFFFF;
        })) << "open menus: " << popup_menu_windows(dpy()).size();
        return menu;
    }
    bool all_closed()
    {
        return wait_until([&] { return popup_menu_windows(dpy()).empty(); });
    }
    // A press far from every menu and from the panel closes whatever is open.
    void press_outside() { pointer_click(dpy(), 1000, 10); }

    std::unique_ptr<PanelRun> panel;
    PanelParts parts;
    std::unique_ptr<TestClient> client;
};

TEST_F(PopupExclusive, WindowMenuOverTheApplicationMenuClosesItAndBothOpenAgain)
{
    click_on(parts.menu_button, 20, 1);
    const ::Window app = wait_single_menu();
    ASSERT_NE(app, 0u);
    // A menu never takes typed text: it says so to any window manager.
    std::unique_ptr<XWMHints, int (*)(void*)> hints(XGetWMHints(dpy(), app), XFree);
    ASSERT_TRUE(hints);
    EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
    click_on(parts.taskbar, 20, 3);
    const ::Window window_menu = wait_single_menu(app);
    ASSERT_NE(window_menu, 0u);
    EXPECT_FALSE(window_exists(dpy(), app));

    press_outside();
    ASSERT_TRUE(all_closed());
    click_on(parts.menu_button, 20, 1);
    EXPECT_NE(wait_single_menu(), 0u);
    press_outside();
    ASSERT_TRUE(all_closed());
    click_on(parts.taskbar, 20, 3);
    EXPECT_NE(wait_single_menu(), 0u);
    press_outside();
    EXPECT_TRUE(all_closed());
}

TEST_F(PopupExclusive, ApplicationMenuOverTheWindowMenuClosesItAndBothOpenAgain)
{
    click_on(parts.taskbar, 20, 3);
    const ::Window window_menu = wait_single_menu();
    ASSERT_NE(window_menu, 0u);
    click_on(parts.menu_button, 20, 3);
    const ::Window app = wait_single_menu(window_menu);
    ASSERT_NE(app, 0u);
    EXPECT_FALSE(window_exists(dpy(), window_menu));

    press_outside();
    ASSERT_TRUE(all_closed());
    click_on(parts.taskbar, 20, 3);
    EXPECT_NE(wait_single_menu(), 0u);
    press_outside();
    ASSERT_TRUE(all_closed());
    click_on(parts.menu_button, 20, 1);
    EXPECT_NE(wait_single_menu(), 0u);
    press_outside();
    EXPECT_TRUE(all_closed());
}

}  // namespace
}  // namespace vestrik::test
