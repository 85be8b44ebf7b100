// Popup menus by keyboard: while a menu is open it holds the keyboard, so its keys never reach the
// focused window; Up and Down move the highlight, Right and Return enter a submenu, Left leaves one,
// Return runs a command and Escape closes everything.
#include "support/suite.h"
#include "support/panel_run.h"

#include <X11/keysym.h>

namespace vestrik::test {
namespace {

// A focused application window that records the keys pressed in it, on its own connection.
class KeyWindow {
public:
    KeyWindow()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 300, 200, 200, 150, 0, 0, 0x808080);
        XSelectInput(display_, window_, KeyPressMask);
        XStoreName(display_, window_, "typing here");
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~KeyWindow()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    KeyWindow(const KeyWindow&) = delete;
    KeyWindow& operator=(const KeyWindow&) = delete;

    ::Window window() const { return window_; }
    void focus()
    {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    // Keysyms of every key pressed in the window so far.
    const std::vector<KeySym>& presses()
    {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress)
                presses_.push_back(XLookupKeysym(&event.xkey, 0));
        }
        return presses_;
    }

private:
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    std::vector<KeySym> presses_;
};

class MenuKeys : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    void SetUp() override
    {
        auto touch = [&](const char* name) { return "touch " + (out.path() / name).string(); };
        // Rows: One, separator, More (Two, Deeper (Three)), Four.
        panel = std::make_unique<PanelRun>(
            *server,
            PanelFiles{.config = "height 30 clock_on 0\n",
                       .appmenu = {{menu_command("One", touch("one")), menu_separator(),
                                    menu_folder("More", {menu_command("Two", touch("two")),
                                                         menu_folder("Deeper", {menu_command("Three", touch("three"))})}),
                                    menu_command("Four", touch("four"))}}});
        const std::optional<Rect> dock = window_rect(dpy(), panel->dock());
        ASSERT_TRUE(dock);
        button_x = dock->x + 20;
        button_y = dock->y + 15;

        ASSERT_TRUE(wait_until([&] { return window_viewable(dpy(), app.window()); }));
        ::Window focused = 0;
        ASSERT_TRUE(wait_until([&] {
            app.focus();
            int revert = 0;
            XGetInputFocus(dpy(), &focused, &revert);
            return focused == app.window();
        })) << "focus is on " << focused;
    }

    // Clicks the menu button and waits until the menu holds the keyboard: its picture is copied in only
    // after the whole opening, grabs included, so once the white top padding shows, keys go to it.
    void open_menu()
    {
        pointer_click(dpy(), button_x, button_y);
        ASSERT_TRUE(wait_until([&] {
            std::vector<::Window> menus = popup_menu_windows(dpy());
            if (menus.size() != 1)
                return false;
            const Rect menu = window_rect(dpy(), menus[0]).value_or(Rect{});
            return menu.width > 4 && read_pixel(dpy(), menus[0], menu.width - 4, 2) == 0xFFFFFF;
        }));
    }
    bool menus_open(std::size_t count)
    {
        return wait_until([&] { return popup_menu_windows(dpy()).size() == count; });
    }

    // Once the menus are closed, the focused window has the keyboard back: a key typed now reaches it,
    // and it is the only key the window ever saw.
    void expect_keyboard_given_back()
    {
        key_tap(dpy(), XK_a);
        EXPECT_TRUE(wait_until([&] { return !app.presses().empty(); }));
        EXPECT_EQ(app.presses(), std::vector<KeySym>{XK_a}) << "keys of the menu reached the window";
    }

    bool exists(const char* name) { return std::filesystem::exists(out.path() / name); }

    TempDir out;
    KeyWindow app;
    std::unique_ptr<PanelRun> panel;
    int button_x = 0, button_y = 0;
};

TEST_F(MenuKeys, EscapeClosesTheMenuAndNeverReachesTheFocusedWindow)
{
    open_menu();
    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(menus_open(0));
    expect_keyboard_given_back();
    EXPECT_FALSE(exists("one"));
}

TEST_F(MenuKeys, DownPassesTheSeparatorRightEntersTheSubmenuReturnRunsItsCommand)
{
    open_menu();
    key_tap(dpy(), XK_Down);     // One
    key_tap(dpy(), XK_Down);     // More, over the separator
    key_tap(dpy(), XK_Right);    // its submenu, on Two
    ASSERT_TRUE(menus_open(2));
    key_tap(dpy(), XK_Return);
    EXPECT_TRUE(wait_for_file(out.path() / "two"));
    EXPECT_TRUE(menus_open(0));
    EXPECT_FALSE(exists("one"));
    expect_keyboard_given_back();
}

TEST_F(MenuKeys, LeftClosesOneSubmenuAtATimeAndUpWrapsBack)
{
    open_menu();
    key_tap(dpy(), XK_Up);       // Four, from the bottom
    key_tap(dpy(), XK_Up);       // More
    key_tap(dpy(), XK_Return);   // Return opens a submenu too, on Two
    key_tap(dpy(), XK_Down);     // Deeper
    key_tap(dpy(), XK_Right);    // on Three
    ASSERT_TRUE(menus_open(3));
    key_tap(dpy(), XK_Left);
    ASSERT_TRUE(menus_open(2));
    key_tap(dpy(), XK_Left);
    ASSERT_TRUE(menus_open(1));
    key_tap(dpy(), XK_Left);     // nothing left to close but the menu itself, which stays
    key_tap(dpy(), XK_Up);       // from More up to One
    key_tap(dpy(), XK_Return);
    EXPECT_TRUE(wait_for_file(out.path() / "one"));
    EXPECT_TRUE(menus_open(0));
    EXPECT_FALSE(exists("two"));
    EXPECT_FALSE(exists("three"));
    EXPECT_FALSE(exists("four"));
    expect_keyboard_given_back();
}

}  // namespace
}  // namespace vestrik::test
