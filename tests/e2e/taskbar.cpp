// The taskbar under a real window manager: buttons and their colours, activation by click, the window
// menu, which windows get a button, and title changes.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

namespace vestrik::test {
namespace {

constexpr std::uint32_t kBg = 0xEDEDED;
constexpr std::uint32_t kBorder = 0x909090;
constexpr std::uint32_t kActive = 0x000000;
constexpr int kMid = 16;   // a row through the middle of a 32-pixel panel

class Taskbar : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    void start_panel(std::string config = "clock_on 0\n")
    {
        PanelFiles files;
        files.config = std::move(config);
        panel = std::make_unique<PanelRun>(*server, files);
        bar = panel_parts(dpy(), panel->dock()).taskbar;
        ASSERT_NE(bar, 0u);
    }
    void TearDown() override
    {
        clients.clear();
        panel.reset();
        // The window manager is shared by the suite: back to the first desktop.
        request_desktop(dpy(), 0);
        wait_until([&] { return get_cardinals(dpy(), server->root(), "_NET_CURRENT_DESKTOP") ==
                                std::vector<long>{0}; });
    }

    TestClient& add_client(TestClientOptions options)
    {
        clients.push_back(std::make_unique<TestClient>(std::move(options)));
        return *clients.back();
    }
    std::uint32_t pixel(int x, int y) const { return read_pixel(dpy(), bar, x, y); }
    // Waits until the window manager has activated the window mapped last and the taskbar frames its
    // button at x: a click before that could reach a taskbar that still frames the previous window.
    bool settled(const TestClient& last, int x, std::uint32_t frame = kActive)
    {
        return wait_until([&] { return active() == last.window() && pixel(x + 1, 1) == frame; });
    }
    bool buttons_at(const std::vector<int>& xs) const { return taskbar_buttons_at(dpy(), bar, xs); }
    void click_bar(int x, unsigned button = 1)
    {
        const std::optional<Rect> r = window_rect(dpy(), bar);
        ASSERT_TRUE(r);
        pointer_click(dpy(), r->x + x, r->y + kMid, button);
    }
    ::Window active() const
    {
        std::vector<::Window> w = get_windows(dpy(), server->root(), "_NET_ACTIVE_WINDOW");
        return w.empty() ? 0 : w[0];
    }
    // Opens the window menu of the button at x and returns the menu's rectangle. The menu window shows
    // before the panel takes button 1 on the root; its picture is copied in only after the whole
    // opening, so once the white top padding is there the next press goes to the menu.
    Rect open_window_menu(int x)
    {
        click_bar(x, 3);
        Rect menu;
        EXPECT_TRUE(wait_until([&] {
            std::vector<::Window> menus = popup_menu_windows(dpy());
            if (menus.empty())
                return false;
            menu = window_rect(dpy(), menus.back()).value_or(Rect{});
            return menu.width > 4 && read_pixel(dpy(), menus.back(), menu.width - 4, 2) == 0xFFFFFF;
        }));
        return menu;
    }

    std::unique_ptr<PanelRun> panel;
    ::Window bar = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(Taskbar, ButtonsOutlinesAndTheActiveFrameFollowClicks)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    add_client({.title = "beta", .x = 350});
    TestClient& c = add_client({.title = "gamma", .x = 600});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151, 302}); }));
    EXPECT_EQ(pixel(150, kMid), kBg);   // the one-pixel gap between buttons

    click_bar(75);
    ASSERT_TRUE(wait_until([&] { return active() == a.window(); }));
    ASSERT_TRUE(wait_until([&] { return pixel(1, 1) == kActive && pixel(2, kMid) == kActive; }));
    EXPECT_EQ(pixel(0, 0), kBorder);
    EXPECT_EQ(pixel(303, 1), kBg);

    click_bar(302 + 75);
    ASSERT_TRUE(wait_until([&] { return active() == c.window(); }));
    ASSERT_TRUE(wait_until([&] { return pixel(303, 1) == kActive && pixel(1, 1) == kBg; }));
}

// The buttons' picture is only as wide as the buttons have reached; past it the taskbar is painted in its
// background. Buttons that come reach further; buttons that go leave background, up to the far end.
TEST_F(Taskbar, PastItsButtonsTheTaskbarIsBackground)
{
    start_panel();
    const std::optional<Rect> r = window_rect(dpy(), bar);
    ASSERT_TRUE(r);
    const auto background_from = [&](int x) {
        const PixelGrab grab = grab_pixels(dpy(), bar, x, 0, r->width - x, r->height);
        return grab.width > 0 &&
               std::all_of(grab.rgb.begin(), grab.rgb.end(), [](std::uint32_t p) { return p == kBg; });
    };
    EXPECT_TRUE(wait_until([&] { return background_from(0); }));

    add_client({.title = "one"});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0}) && background_from(151); }));
    for (int i = 1; i < 5; ++i)
        add_client({.title = "more", .x = 100 * i});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151, 302, 453, 604}) && background_from(755); }));

    clients.erase(clients.begin() + 1, clients.end());
    EXPECT_TRUE(wait_until([&] { return buttons_at({0}) && background_from(151); }));
}

TEST_F(Taskbar, PressedButtonActivatesItsWindowWhereverTheReleaseIs)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    add_client({.title = "beta", .x = 350});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
    const std::optional<Rect> r = window_rect(dpy(), bar);
    ASSERT_TRUE(r);
    pointer_move(dpy(), r->x + 20, r->y + kMid);
    pointer_press(dpy());
    // Pressed: the button is drawn inverted.
    ASSERT_TRUE(wait_until([&] { return pixel(0, kMid) == (kBorder ^ 0xFFFFFF); }));
    pointer_move(dpy(), r->x + 151 + 20, r->y + kMid);
    pointer_release(dpy());
    ASSERT_TRUE(wait_until([&] { return active() == a.window(); }));
    ASSERT_TRUE(wait_until([&] { return pixel(0, kMid) == kBorder; }));

    // The middle button does nothing.
    click_bar(151 + 20, 2);
    click_bar(75, 2);
    ASSERT_TRUE(wait_until([&] { return pixel(1, 1) == kActive; }));
    EXPECT_EQ(active(), a.window());
}

// A press shows on its button: inverted as it always was, or with taskbar { hilight_fg hilight_bg } drawn in
// those colours, the icon as it is and the outline and active frame kept. The release puts it back.
TEST_F(Taskbar, APressedButtonShowsTheHighlightColoursOrIsInverted)
{
    struct Case {
        std::string config;
        bool solid;
        std::uint32_t fg, bg;
        std::uint32_t frame = kActive;   // the active window's frame: the taskbar's fg unless given
    };
    const Case cases[] = {
        {"clock_on 0\n", false, 0, 0},
        {"clock_on 0\ntaskbar { hilight_bg 0x3465A4 }\n", true, kBg, 0x3465A4},
        {"clock_on 0\ntaskbar { bg 0x202020 fg 0xE0E0E0 hilight_fg 0xFFFFFF hilight_bg 0x3465A4 }\n", true,
         0xFFFFFF, 0x3465A4, 0xE0E0E0},
    };
    constexpr std::uint32_t kRed = 0xFF0000;
    std::vector<long> icon{16, 16};
    icon.insert(icon.end(), 16 * 16, 0xFFFF0000L);
    const auto between = [](std::uint32_t p, std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t v = p >> shift & 0xFF, va = a >> shift & 0xFF, vb = b >> shift & 0xFF;
            if (v < std::min(va, vb) || v > std::max(va, vb))
                return false;
        }
        return true;
    };
    const auto reds = [&](const PixelGrab& g) { return std::count(g.rgb.begin(), g.rgb.end(), kRed); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        clients.clear();
        panel.reset();
        start_panel(c.config);
        TestClient& a = add_client({.title = "alpha", .icon = icon});
        ASSERT_TRUE(settled(a, 0, c.frame));
        const auto grab = [&] { return grab_pixels(dpy(), bar, 0, 0, 150, 32); };
        PixelGrab normal;
        ASSERT_TRUE(wait_until([&] { return reds(normal = grab()) == 16 * 16; }));

        const Rect r = window_rect(dpy(), bar).value_or(Rect{});
        pointer_move(dpy(), r.x + 75, r.y + kMid);
        pointer_press(dpy(), 3);   // the window menu opens at the release, and nothing is activated
        PixelGrab pressed;
        ASSERT_TRUE(wait_until([&] { return (pressed = grab()).rgb != normal.rgb; }));
        if (!c.solid) {
            for (std::size_t i = 0; i < pressed.rgb.size(); ++i)
                ASSERT_EQ(pressed.rgb[i], normal.rgb[i] ^ 0xFFFFFF) << "pixel " << i;
        } else {
            EXPECT_EQ(pressed.at(0, kMid), kBorder);
            EXPECT_EQ(pressed.at(1, 1), c.frame);
            EXPECT_EQ(reds(pressed), 16 * 16);
            int title = 0;
            for (int y = 3; y < 29; ++y) {
                for (int x = 3; x < 147; ++x) {
                    if (normal.at(x, y) == kRed) {
                        ASSERT_EQ(pressed.at(x, y), kRed) << x << "," << y;
                        continue;
                    }
                    ASSERT_TRUE(between(pressed.at(x, y), c.fg, c.bg))
                        << std::hex << pressed.at(x, y) << " at " << std::dec << x << "," << y;
                    title += pressed.at(x, y) != c.bg;
                }
            }
            EXPECT_GT(title, 30) << "the title in hilight_fg";
        }
        pointer_release(dpy(), 3);
        // Back as it was inside the active frame (which goes when the menu takes the keyboard).
        EXPECT_TRUE(wait_until([&] {
            const PixelGrab now = grab();
            for (int y = 3; y < 29; ++y)
                for (int x = 3; x < 147; ++x)
                    if (now.at(x, y) != normal.at(x, y))
                        return false;
            return now.at(0, kMid) == kBorder;
        }));
        ASSERT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).size() == 1; }));
        // Escape once the menu holds the keyboard (it takes it just after it shows).
        ASSERT_TRUE(wait_until([&] {
            key_tap(dpy(), XK_Escape);
            return popup_menu_windows(dpy()).empty();
        }));
    }
}

// A click on the active window's button minimises the window; the next click brings it back.
TEST_F(Taskbar, ClickOnTheActiveButtonMinimises)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    TestClient& b = add_client({.title = "beta", .x = 350});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
    ASSERT_TRUE(settled(b, 151));
    click_bar(75);
    ASSERT_TRUE(wait_until([&] { return active() == a.window(); }));
    ASSERT_TRUE(wait_until([&] { return pixel(1, 1) == kActive; }));
    const auto hidden = [&] {
        const std::vector<std::string> state = get_atom_names(dpy(), a.window(), "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_HIDDEN") != state.end();
    };
    click_bar(75);
    ASSERT_TRUE(wait_until(hidden));
    EXPECT_TRUE(buttons_at({0, 151}));   // a minimised window keeps its button
    click_bar(75);
    ASSERT_TRUE(wait_until([&] { return !hidden() && active() == a.window(); }));
}

// The wheel moves the activation to the next (down) or previous (up) button, round the ends.
TEST_F(Taskbar, WheelCyclesTheActivation)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    TestClient& b = add_client({.title = "beta", .x = 350});
    TestClient& c = add_client({.title = "gamma", .x = 600});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151, 302}); }));
    ASSERT_TRUE(settled(c, 302));
    click_bar(75);
    ASSERT_TRUE(wait_until([&] { return active() == a.window() && pixel(1, 1) == kActive; }));
    click_bar(500, 5);
    ASSERT_TRUE(wait_until([&] { return active() == b.window() && pixel(152, 1) == kActive; }));
    click_bar(500, 4);
    ASSERT_TRUE(wait_until([&] { return active() == a.window() && pixel(1, 1) == kActive; }));
    click_bar(500, 4);
    ASSERT_TRUE(wait_until([&] { return active() == c.window(); }));
}

TEST_F(Taskbar, TitleChangeRedrawsTheButton)
{
    start_panel();
    TestClient& a = add_client({.title = "i"});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0}); }));
    auto text_area = [&] { return grab_pixels(dpy(), bar, 22, 1, 120, 30).rgb; };
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::uint32_t> before = text_area();
        return std::count(before.begin(), before.end(), kBg) < static_cast<long>(before.size());
    }));
    const std::vector<std::uint32_t> before = text_area();
    a.set_title("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    ASSERT_TRUE(wait_until([&] { return text_area() != before; }));
    // The long title is cut at the button's right padding: the last columns stay background.
    // (Columns 147 and 148 hold the active frame.)
    for (int y = 3; y < 29; ++y)
        EXPECT_EQ(pixel(146, y), kBg) << y;
    // It ends with an ellipsis: the ink of its last columns sits low in the line (dots on the baseline),
    // where a cut W would reach up to the top of its capitals.
    PixelGrab grab;
    int right = -1;
    // The long title has been drawn once its ink reaches across the button.
    ASSERT_TRUE(wait_until([&] {
        grab = grab_pixels(dpy(), bar, 22, 3, 124, 26);
        right = -1;
        for (int x = 0; x < grab.width; ++x)
            for (int y = 0; y < grab.height; ++y)
                if (grab.at(x, y) != kBg)
                    right = x;
        return right > 60;
    }));
    int top = grab.height, bottom = -1;
    for (int y = 0; y < grab.height; ++y)
        if (grab.at(right, y) != kBg || grab.at(right - 1, y) != kBg) {
            top = std::min(top, y);
            bottom = y;
        }
    int capital_top = grab.height;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < grab.height; ++y)
            if (grab.at(x, y) != kBg)
                capital_top = std::min(capital_top, y);
    EXPECT_GT(top, capital_top + 3) << "the last glyph reaches up like a capital";
    EXPECT_LE(bottom - top, 3) << "the last glyph is taller than a dot";
}

// A button's title comes from the window's name by default, from its icon name with taskbar { title icon }.
TEST_F(Taskbar, TitleFromTheIconNameOrTheWindowName)
{
    const auto ink = [&](int x) {
        const PixelGrab g = grab_pixels(dpy(), bar, x + 22, 3, 120, 26);
        return std::count_if(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return p != kBg; });
    };
    for (const bool window_names : {false, true}) {
        SCOPED_TRACE(window_names ? "default" : "title icon");
        start_panel(window_names ? "clock_on 0\n" : "clock_on 0 taskbar { title icon }\n");
        TestClient& a = add_client({.title = "WWWWWWWW"});
        XSetIconName(a.display(), a.window(), "i");
        XSync(a.display(), False);
        ASSERT_TRUE(wait_until([&] { return buttons_at({0}) && ink(0) > 0; }));
        // The icon name "i" has far less ink than the window name.
        if (window_names)
            EXPECT_TRUE(wait_until([&] { return ink(0) > 150; })) << ink(0);
        else
            EXPECT_TRUE(wait_until([&] { return ink(0) < 60; })) << ink(0);
        clients.clear();
        panel.reset();
    }
}

TEST_F(Taskbar, WindowMenuMovesAndCloses)
{
    start_panel();
    TestClient& a = add_client({.title = "alpha"});
    TestClient& b = add_client({.title = "beta", .x = 350});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));

    // "Move to [2]" is the first row (desktop 1 is current, so the menu starts with desktop 2).
    Rect menu = open_window_menu(20);
    ASSERT_GT(menu.width, 0);
    EXPECT_LE(menu.y + menu.height, 768 - 32 + 1);   // above the panel
    pointer_click(dpy(), menu.x + menu.width / 2, menu.y + 1 + 5 + 6);
    ASSERT_TRUE(wait_until([&] { return get_cardinals(dpy(), a.window(), "_NET_WM_DESKTOP") ==
                                        std::vector<long>{1}; }));
    ASSERT_TRUE(wait_until([&] { return buttons_at({0}); }));
    ASSERT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));

    // "Close" is the last row: the window is asked to close itself.
    menu = open_window_menu(20);
    ASSERT_GT(menu.width, 0);
    pointer_click(dpy(), menu.x + menu.width / 2, menu.y + 1 + menu.height - 5 - 6);
    std::optional<XClientMessageEvent> message = b.next_client_message();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->message_type, atom(dpy(), "WM_PROTOCOLS"));
    EXPECT_EQ(static_cast<::Atom>(message->data.l[0]), atom(dpy(), "WM_DELETE_WINDOW"));
}

TEST_F(Taskbar, WindowMenuOpensAtItsButtonWithALeftMargin)
{
    start_panel("clock_on 0 left 100\n");
    add_client({.title = "alpha"});
    add_client({.title = "beta", .x = 350});
    ASSERT_TRUE(wait_until([&] { return buttons_at({0, 151}); }));
    const std::optional<Rect> r = window_rect(dpy(), bar);
    ASSERT_TRUE(r);
    const Rect menu = open_window_menu(151 + 20);
    EXPECT_NEAR(menu.x, r->x + 151, 1) << "menu not at the left edge of its button";
    pointer_click(dpy(), 1000, 10);   // outside: closes the menu
    ASSERT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
}

// A window without _NET_WM_ICON shows the icon pixmap (and mask) of its WM_HINTS; later changes of
// either property are shown.
TEST_F(Taskbar, IconsFromTheHintsPixmapAndFollowingChanges)
{
    start_panel();
    // Hints given before the window is mapped: a window manager may put an icon of its own into
    // _NET_WM_ICON of a window that shows up without any.
    TestClient& a = add_client({.title = "alpha", .map = false});
    ::Display* c = a.display();
    const int screen = DefaultScreen(c);
    const auto pixmap = [&](unsigned long pixel) {
        ::Pixmap p = XCreatePixmap(c, a.window(), 16, 16, static_cast<unsigned>(DefaultDepth(c, screen)));
        GC gc = XCreateGC(c, p, 0, nullptr);
        XSetForeground(c, gc, pixel);
        XFillRectangle(c, p, gc, 0, 0, 16, 16);
        XFreeGC(c, gc);
        return p;
    };
    // A mask showing the left half only.
    ::Pixmap mask = XCreatePixmap(c, a.window(), 16, 16, 1);
    GC gc = XCreateGC(c, mask, 0, nullptr);
    XSetForeground(c, gc, 0);
    XFillRectangle(c, mask, gc, 0, 0, 16, 16);
    XSetForeground(c, gc, 1);
    XFillRectangle(c, mask, gc, 0, 0, 8, 16);
    XFreeGC(c, gc);
    XWMHints hints{};
    hints.flags = IconPixmapHint | IconMaskHint;
    hints.icon_pixmap = pixmap(0xFF0000);
    hints.icon_mask = mask;
    XSetWMHints(c, a.window(), &hints);
    a.map_and_wait();
    ASSERT_TRUE(wait_until([&] { return buttons_at({0}); }));
    // The icon cell starts at (4, 8) on a 32-pixel panel.
    ASSERT_TRUE(wait_until([&] { return pixel(6, 16) == 0xFF0000; }));
    EXPECT_EQ(pixel(16, 16), kBg);   // masked out

    hints.flags = IconPixmapHint;
    hints.icon_pixmap = pixmap(0x0000FF);
    XSetWMHints(c, a.window(), &hints);
    XSync(c, False);
    ASSERT_TRUE(wait_until([&] { return pixel(6, 16) == 0x0000FF && pixel(16, 16) == 0x0000FF; }));

    // _NET_WM_ICON, when it comes, wins.
    std::vector<long> icon{16, 16};
    icon.resize(2 + 256, static_cast<long>(0xFF00FF00));
    XChangeProperty(c, a.window(), atom(c, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
    XSync(c, False);
    ASSERT_TRUE(wait_until([&] { return pixel(6, 16) == 0x00FF00; }));
}

}  // namespace
}  // namespace vestrik::test
