// The panel under each window manager of the matrix: the dock and its struts, activation from the
// taskbar, the pager's desktops, the focus a click on the panel leaves with the user's window, typing
// into the settings window with the pointer outside it; the application menu and the window menu's
// Close, under spectrwm too; and under openbox, icewm and jwm the urgent and the sticky windows of the
// taskbar.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include "panel/pager_layout.h"
#include "settings/list_widget.h"
#include "settings/settings_window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>


namespace vestrik::test {
namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kPanelH = 32;
constexpr int kMid = 16;   // a row through the middle of the panel
constexpr std::uint32_t kBg = 0xEDEDED;
constexpr std::uint32_t kActive = 0x000000;

class Desktop : public WindowManagerSuite {
protected:
    void TearDown() override
    {
        if (IsSkipped() || servers.count(GetParam()) == 0)
            return;
        clients.clear();
        panel.reset();
        // The window manager is shared by the suite: back to the first desktop.
        request_desktop(dpy(), 0);
        wait_until([&] { return current_desktop() == 0; });
    }

    void start_panel(PanelFiles files = {.config = "clock_on 0\n"})
    {
        panel = std::make_unique<PanelRun>(server(), files);
        parts = panel_parts(dpy(), panel->dock());
        ASSERT_NE(parts.taskbar, 0u);
        ASSERT_NE(parts.pager, 0u);
        // Mapped is not yet placed: some window managers move the dock after its map, and a click
        // aimed by its old place goes elsewhere.
        ASSERT_TRUE(wait_until([&] {
            return window_rect(dpy(), panel->dock()) == Rect{0, kScreenH - kPanelH, kScreenW, kPanelH};
        })) << "the dock never reached its place";
    }
    TestClient& add_client(TestClientOptions options)
    {
        clients.push_back(std::make_unique<TestClient>(std::move(options)));
        return *clients.back();
    }

    ::Window active() const
    {
        const std::vector<::Window> w = get_windows(dpy(), root(), "_NET_ACTIVE_WINDOW");
        return w.empty() ? 0 : w[0];
    }
    ::Window focus() const
    {
        ::Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy(), &w, &revert);
        return w;
    }
    long current_desktop() const
    {
        const std::vector<long> d = get_cardinals(dpy(), root(), "_NET_CURRENT_DESKTOP");
        return d.empty() ? -1 : d[0];
    }

    std::uint32_t pixel(int x, int y) const { return read_pixel(dpy(), parts.taskbar, x, y); }
    bool buttons_at(const std::vector<int>& xs) const { return taskbar_buttons_at(dpy(), parts.taskbar, xs); }
    void click_bar(int x, unsigned button = 1)
    {
        const std::optional<Rect> r = window_rect(dpy(), parts.taskbar);
        ASSERT_TRUE(r);
        pointer_click(dpy(), r->x + x, r->y + kMid, button);
    }
    // Asks the window manager to activate the window, as a pager would, and waits until the taskbar
    // frames its button at x.
    bool activate(const TestClient& client, int x)
    {
        send_client_message(dpy(), root(), client.window(), "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0},
                            SubstructureNotifyMask | SubstructureRedirectMask);
        return wait_until([&] { return active() == client.window() && pixel(x + 1, 1) == kActive; });
    }

    std::unique_ptr<PanelRun> panel;
    PanelParts parts;
    std::vector<std::unique_ptr<TestClient>> clients;
};

// The dock lies along the bottom as asked, with its struts, and the window manager keeps the work area
// above it and the dock on every desktop.
TEST_P(Desktop, DockSitsAtTheBottomAndReservesItsStrut)
{
    start_panel();
    EXPECT_EQ(get_atom_names(dpy(), panel->dock(), "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DOCK"});
    EXPECT_EQ(get_cardinals(dpy(), panel->dock(), "_NET_WM_STRUT_PARTIAL"),
              (std::vector<long>{0, 0, 0, kPanelH, 0, 0, 0, 0, 0, 0, 0, kScreenW - 1}));
    std::optional<Rect> rect;
    EXPECT_TRUE(wait_until([&] {
        return (rect = window_rect(dpy(), panel->dock())) == Rect{0, kScreenH - kPanelH, kScreenW, kPanelH};
    })) << "dock at " << rect.value_or(Rect{}).x << "," << rect.value_or(Rect{}).y;
    std::vector<long> area;
    EXPECT_TRUE(wait_until([&] {
        area = get_cardinals(dpy(), root(), "_NET_WORKAREA");
        return area.size() >= 4 && area[1] + area[3] == kScreenH - kPanelH;
    })) << "work area ends at " << (area.size() >= 4 ? area[1] + area[3] : -1);

    request_desktop(dpy(), 1);
    ASSERT_TRUE(wait_until([&] { return current_desktop() == 1; }));
    EXPECT_TRUE(window_viewable(dpy(), panel->dock())) << "dock left behind on desktop 0";
}

// A click on a window's button activates it.
TEST_P(Desktop, TaskbarClickActivatesTheWindow)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    TestClient& b = add_client({.title = "beta", .x = 350});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
    ASSERT_TRUE(activate(b, 151)) << "active " << active();
    click_bar(75);
    EXPECT_TRUE(wait_until([&] { return active() == a.window() && pixel(1, 1) == kActive; }))
        << "active " << active();
    click_bar(151 + 75);
    EXPECT_TRUE(wait_until([&] { return active() == b.window() && pixel(152, 1) == kActive; }))
        << "active " << active();
}

// A click on a desktop's cell of the pager switches to that desktop.
TEST_P(Desktop, PagerClickSwitchesTheDesktop)
{
    start_panel();
    std::vector<long> count;
    ASSERT_TRUE(wait_until([&] {
        count = get_cardinals(dpy(), root(), "_NET_NUMBER_OF_DESKTOPS");
        return count.size() == 1 && count[0] >= 2 && current_desktop() == 0;
    }));
    const PagerGeometry geometry =
        pager_geometry(kScreenW, kScreenH - kPanelH, kPanelH, static_cast<std::uint64_t>(count[0]));
    // The pager's place is read once it has its width for these desktops: the parts are laid out
    // again when the count comes in, and the pager's x moves with its width.
    std::optional<Rect> pager;
    ASSERT_TRUE(wait_until([&] {
        pager = window_rect(dpy(), parts.pager);
        return pager && pager->width == geometry.width;
    }));
    const auto click_cell = [&](unsigned k) {
        pointer_click(dpy(), pager->x + pager_cell_x(geometry, k) + geometry.cell_width / 2, pager->y + kMid);
    };
    // The requests are watched as the window manager gets them, so that a failure tells a click the
    // panel did not answer from a request the manager did not follow.
    RootMessageWatcher requests;
    for (const long d : {1, 0}) {
        click_cell(static_cast<unsigned>(d));
        const std::optional<XClientMessageEvent> asked = requests.next("_NET_CURRENT_DESKTOP");
        ASSERT_TRUE(asked) << "the panel asked for no desktop";
        EXPECT_EQ(asked->data.l[0], d);
        EXPECT_TRUE(wait_until([&] { return current_desktop() == d; })) << "on " << current_desktop();
    }
}

// A click on the panel leaves the keyboard focus on the user's window: the dock never takes it.
TEST_P(Desktop, ClickOnThePanelLeavesTheFocusOnTheUsersWindow)
{
    start_panel();
    TestClient& app = add_client({.title = "editor", .x = 200, .y = 200});
    const std::optional<Rect> r = window_rect(dpy(), app.window());
    ASSERT_TRUE(r);
    pointer_click(dpy(), r->x + 20, r->y + 20);
    ASSERT_TRUE(wait_until([&] { return focus() == app.window(); })) << "focus on " << focus();

    // The current desktop's cell: the pager asks for nothing, so only the window manager could move the
    // focus.
    const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(pager);
    pointer_click(dpy(), pager->x + 5, pager->y + pager->height / 2);
    // A focus change would follow the press at once; give it a generous moment to show.
    EXPECT_FALSE(wait_until([&] { return focus() != app.window(); }, std::chrono::milliseconds(1500)))
        << "focus moved to " << focus() << (focus() == panel->dock() ? " (the dock)" : "")
        << " class " << get_string(dpy(), focus(), "WM_CLASS").value_or("-");
}

// Keys reach the settings window, and the dialog over it, wherever the pointer is.
TEST_P(Desktop, SettingsWindowTakesKeysWithThePointerOutside)
{
    start_panel({.config = "clock_on 0\n",
                 .appmenu = std::vector<MenuSpec>{menu_command("one", "true"), menu_command("two", "true")},
                 .leftbox = std::vector<MenuSpec>{menu_command("Settings", ":configure", ":self-settings.png")}});
    // The launcher box is the second part, after the menu button.
    const std::vector<::Window> dock_parts = children_by_x(dpy(), panel->dock());
    ASSERT_GE(dock_parts.size(), 2u);
    const std::optional<Rect> box = window_rect(dpy(), dock_parts[1]);
    ASSERT_TRUE(box);
    pointer_click(dpy(), box->x + 8, box->y + box->height / 2);
    ::Window settings = 0;
    ASSERT_TRUE(wait_until([&] {
        settings = find_window_by_class(dpy(), root(), "vestrik-settings");
        return settings != 0 && window_viewable(dpy(), settings);
    })) << panel->process().stderr_text();
    ASSERT_TRUE(wait_until([&] { return focus() == settings; })) << "focus on " << focus();

    // The pointer on the root, clear of the window and of the dock.
    const std::optional<Rect> w = window_rect(dpy(), settings);
    ASSERT_TRUE(w);
    pointer_move(dpy(), w->x > kScreenW / 2 ? 10 : kScreenW - 10, 10);

    // Down selects the first row of the left pane (drawn inverted).
    const Rect& list = kSettingsLists[0];
    key_tap(dpy(), XK_Down);
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, list.x + kListRowsLeft + 1, list.y + 1) == 0u; }));
    // Return edits it in a dialog laid over the window; Escape closes the dialog.
    key_tap(dpy(), XK_Return);
    const auto dialog = [&] {
        for (::Window child : child_windows(dpy(), settings)) {
            const std::optional<Rect> r = window_rect(dpy(), child);
            if (r && r->width == 640 && r->height == 480 && window_viewable(dpy(), child))
                return child;
        }
        return ::Window{0};
    };
    ASSERT_TRUE(wait_until([&] { return dialog() != 0; }));
    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(wait_until([&] { return dialog() == 0; }));
    EXPECT_TRUE(panel->process().running());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, kWindowManagers, window_manager_name);

// The menus under each manager, and under spectrwm, which holds a button 1 grab on the root: an open
// menu takes the pointer whatever grabs the manager holds.
class Menus : public Desktop {
protected:
    // Waits for the top-level menu (the last one opened) and returns its rectangle. Its picture is copied
    // in only after the whole opening: then the next press goes to the menu.
    Rect wait_menu(std::size_t count = 1)
    {
        Rect menu;
        EXPECT_TRUE(wait_until([&] {
            const std::vector<::Window> menus = popup_menu_windows(dpy());
            if (menus.size() != count)
                return false;
            menu = window_rect(dpy(), menus.back()).value_or(Rect{});
            return menu.width > 4 && read_pixel(dpy(), menus.back(), menu.width - 4, 2) == 0xFFFFFF;
        })) << popup_menu_windows(dpy()).size() << " menus open";
        return menu;
    }
};

// A row of a submenu, reached by resting on its folder row, runs its command when pressed.
TEST_P(Menus, ApplicationMenuRunsTheCommandOfASubmenuRow)
{
    TempDir out;
    const std::string touch = "touch " + (out.path() / "inner").string();
    start_panel({.config = "clock_on 0\n",
                 .appmenu = std::vector<MenuSpec>{menu_folder("More", {menu_command("Inner", touch)})}});
    const std::optional<Rect> button = window_rect(dpy(), parts.menu_button);
    ASSERT_TRUE(button);
    pointer_click(dpy(), button->x + button->width / 2, button->y + kMid);
    const Rect top = wait_menu();
    pointer_move(dpy(), top.x + 10, top.y + top.height / 2);   // the only row: More
    const Rect sub = wait_menu(2);
    pointer_move(dpy(), sub.x + 10, sub.y + sub.height / 2);
    pointer_click(dpy(), sub.x + 10, sub.y + sub.height / 2);
    EXPECT_TRUE(wait_for_file(out.path() / "inner")) << panel->process().stderr_text();
    EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
}

// "Close", the window menu's last row, has the window manager ask the window to close itself.
TEST_P(Menus, WindowMenuCloseAsksTheWindowToClose)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0}); }));
    click_bar(20, 3);
    const Rect menu = wait_menu();
    pointer_click(dpy(), menu.x + menu.width / 2, menu.y + 1 + menu.height - 5 - 6);
    const std::optional<XClientMessageEvent> message = a.next_client_message();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message_type, atom(dpy(), "WM_PROTOCOLS"));
    EXPECT_EQ(static_cast<::Atom>(message->data.l[0]), atom(dpy(), "WM_DELETE_WINDOW"));
    EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Menus,
                         ::testing::Values("openbox", "fluxbox", "icewm", "jwm", "xfwm4", "spectrwm"),
                         window_manager_name);

// Windows of other desktops and of special types get no button; a window on all desktops
// (_NET_WM_DESKTOP 0xFFFFFFFF) gets one on every desktop.
class TaskbarStates : public Desktop {};

TEST_P(TaskbarStates, OtherDesktopsGetNoButtonStickyWindowsOneEverywhere)
{
    start_panel();
    TestClient& elsewhere = add_client({.title = "elsewhere", .desktop = 2, .map = false});
    ASSERT_TRUE(map_managed(elsewhere.display(), elsewhere.window(), dpy()));
    add_client({.title = "sticky", .x = 350, .desktop = 0xFFFFFFFF});
    add_client({.title = "dialog", .x = 400, .window_types = {"_NET_WM_WINDOW_TYPE_DIALOG"}});
    add_client({.title = "here", .x = 600});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
    request_desktop(dpy(), 1);
    ASSERT_TRUE(wait_until([&] { return buttons_at({0}); }));
    request_desktop(dpy(), 2);
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
}

// A window asking for attention (urgency hint, or the demands-attention state) gets its button in the
// urgent colour until it is activated or stops asking.
TEST_P(TaskbarStates, UrgentWindowsStandOutUntilActivated)
{
    constexpr std::uint32_t kUrgent = 0x30C060;
    start_panel({.config = "clock_on 0 taskbar { urgent 0x30C060 }\n"});
    TestClient& a = add_client({.title = "alpha"});
    TestClient& b = add_client({.title = "beta", .x = 350});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
    ASSERT_TRUE(activate(b, 151));
    const auto inside = [&](int x) { return pixel(x + 140, 28); };   // right of the title, inside the frame

    XWMHints hints{};
    hints.flags = XUrgencyHint;
    XSetWMHints(a.display(), a.window(), &hints);
    XSync(a.display(), False);
    ASSERT_TRUE(wait_until([&] { return inside(0) == kUrgent; }));
    EXPECT_EQ(inside(151), kBg);
    click_bar(75);   // activated: plain again, although the hint stays
    ASSERT_TRUE(wait_until([&] { return active() == a.window() && inside(0) == kBg; }));

    // Through the window manager: _NET_WM_STATE add, then remove, _NET_WM_STATE_DEMANDS_ATTENTION.
    if (GetParam() == "jwm")
        GTEST_SKIP() << "jwm takes the demands-attention request but never sets the state on the window";
    const long attention = static_cast<long>(atom(dpy(), "_NET_WM_STATE_DEMANDS_ATTENTION"));
    send_client_message(dpy(), root(), b.window(), "_NET_WM_STATE", {1, attention, 0, 1},
                        SubstructureNotifyMask | SubstructureRedirectMask);
    ASSERT_TRUE(wait_until([&] { return inside(151) == kUrgent; }))
        << "state " << ::testing::PrintToString(get_atom_names(dpy(), b.window(), "_NET_WM_STATE"));
    send_client_message(dpy(), root(), b.window(), "_NET_WM_STATE", {0, attention, 0, 1},
                        SubstructureNotifyMask | SubstructureRedirectMask);
    ASSERT_TRUE(wait_until([&] { return inside(151) == kBg; }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TaskbarStates, ::testing::Values("openbox", "icewm", "jwm"),
                         window_manager_name);

}  // namespace
}  // namespace vestrik::test
