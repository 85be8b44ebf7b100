// Tooltips under a real window manager: resting the pointer on a taskbar button shows its window's whole
// title, on a launcher button its entry's name, on the menu button what it opens, on the clock the date;
// beside the dock, inside the screen, never focused; gone when the pointer leaves, presses, or the window
// closes. A menu row of an installed application shows what the application is, beside the menu.
#include "support/suite.h"
#include "support/panel_run.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <ctime>
#include <fstream>

namespace vestrik::test {
namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// The tooltip windows on the screen: viewable children of the root of class "Vestrik", instance "tooltip".
std::vector<::Window> tooltips(::Display* dpy)
{
    std::vector<::Window> found;
    for (::Window w : child_windows(dpy, DefaultRootWindow(dpy))) {
        XClassHint hint{};
        if (!XGetClassHint(dpy, w, &hint))
            continue;
        const bool ours = std::string(hint.res_name) == "tooltip" && std::string(hint.res_class) == "Vestrik";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (ours && window_viewable(dpy, w))
            found.push_back(w);
    }
    return found;
}

class Tooltips : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = kScreenW, .height = kScreenH, .window_manager = true});
    }

    void SetUp() override
    {
        pointer_move(dpy(), kScreenW / 2, kScreenH / 3);
        // Day and month names in English, as the test writes them.
        panel = std::make_unique<PanelRun>(
            *server, PanelFiles{.config = "height 32 clock_on 1\n",
                                .leftbox = {{menu_command("Files and folders", "true")}}},
            Environment{{"LC_ALL", "C"}});
        dock = window_rect(dpy(), panel->dock()).value_or(Rect{});
        parts = children_by_x(dpy(), panel->dock());
        ASSERT_GE(parts.size(), 5u);   // menu button, launcher box, taskbar, pager, clock
    }
    void TearDown() override { pointer_move(dpy(), kScreenW / 2, kScreenH / 3); }

    Rect part(std::size_t index) { return window_rect(dpy(), parts[index]).value_or(Rect{}); }

    // Rests the pointer at (x, y) and returns the tooltip that shows, or 0.
    ::Window rest_at(int x, int y)
    {
        pointer_move(dpy(), x, y);
        std::vector<::Window> shown;
        if (!wait_until([&] { return (shown = tooltips(dpy())).size() == 1; }))
            return 0;
        return shown[0];
    }
    bool none_shown()
    {
        return wait_until([&] { return tooltips(dpy()).empty(); });
    }

    std::unique_ptr<PanelRun> panel;
    Rect dock;
    std::vector<::Window> parts;
};

TEST_F(Tooltips, ATaskbarButtonShowsTheWholeTitleAboveTheDockUntilThePointerLeaves)
{
    std::string title = "A window whose title is far too long for its button: ";
    for (int i = 0; i < 8; ++i)
        title += "and then some more words ";
    TestClient client({.title = title});
    const Rect bar = part(2);
    ::Window tip = 0;
    // The button shows once the taskbar has heard of the window: until then the rest shows nothing.
    ASSERT_TRUE(wait_until([&] {
        pointer_move(dpy(), bar.x + 40 + (tip++ % 2), bar.y + 16);
        return tooltips(dpy()).size() == 1;
    }));
    tip = tooltips(dpy())[0];
    EXPECT_EQ(get_string(dpy(), tip, "_NET_WM_NAME"), title);

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(dpy(), tip, &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    const Rect r = window_rect(dpy(), tip).value_or(Rect{});
    // Its frame is drawn inside it (no X border).
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.width, kScreenW);
    EXPECT_LE(r.y + r.height, dock.y) << "over the dock";
    EXPECT_GT(r.y, dock.y - 3 * r.height) << "far from the dock";
    // Its text is drawn: some pixel differs from the white background.
    const PixelGrab picture = grab_pixels(dpy(), tip, 0, 0, r.width, r.height);
    EXPECT_TRUE(std::any_of(picture.rgb.begin(), picture.rgb.end(), [](std::uint32_t p) { return p != 0xFFFFFF; }));
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(dpy(), &focused, &revert);
    EXPECT_NE(focused, tip);

    // A new title reaches the tooltip that shows.
    client.set_title("Retitled while its tooltip shows");
    EXPECT_TRUE(wait_until([&] {
        const std::vector<::Window> shown = tooltips(dpy());
        return shown.size() == 1 && get_string(dpy(), shown[0], "_NET_WM_NAME") == "Retitled while its tooltip shows";
    }));

    pointer_move(dpy(), kScreenW / 2, kScreenH / 3);
    EXPECT_TRUE(none_shown());
}

TEST_F(Tooltips, GoneOnAPressAndWhenTheWindowCloses)
{
    TestClient client({.title = "short lived"});
    const Rect bar = part(2);
    ::Window tip = 0;
    ASSERT_TRUE(wait_until([&] {
        pointer_move(dpy(), bar.x + 40 + (tip++ % 2), bar.y + 16);
        return tooltips(dpy()).size() == 1;
    }));
    pointer_click(dpy(), bar.x + 41, bar.y + 16, 2);   // the middle button does nothing else
    EXPECT_TRUE(none_shown());

    // Resting on the same button again shows it anew once the pointer has been elsewhere.
    pointer_move(dpy(), kScreenW / 2, kScreenH / 3);
    ASSERT_NE(rest_at(bar.x + 40, bar.y + 16), 0u);
    client.destroy();
    EXPECT_TRUE(none_shown());
}

TEST_F(Tooltips, LauncherButtonsShowTheEntryNameAndTheMenuButtonWhatItOpens)
{
    const Rect box = part(1);
    ::Window tip = rest_at(box.x + 4, box.y + 16);
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(get_string(dpy(), tip, "_NET_WM_NAME"), "Files and folders");

    const Rect button = part(0);
    // From one item to the next: the first tooltip goes, the next one comes after its own rest.
    pointer_move(dpy(), button.x + 4, button.y + 16);
    ASSERT_TRUE(wait_until([&] {
        const std::vector<::Window> shown = tooltips(dpy());
        return shown.size() == 1 && shown[0] != tip;
    }));
    EXPECT_EQ(get_string(dpy(), tooltips(dpy())[0], "_NET_WM_NAME"), "Applications");
}

TEST_F(Tooltips, TheClockShowsTheFullDate)
{
    auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[128];
        const std::string format = "%A %-d %B %Y";   // the weekday, the day without padding, ...
        std::strftime(text, sizeof text, format.c_str(), &local);
        return std::string(text);
    };
    const std::string before = today();
    const Rect clock = part(parts.size() - 1);
    const ::Window tip = rest_at(clock.x + clock.width / 2, clock.y + 16);
    ASSERT_NE(tip, 0u);
    const std::optional<std::string> date = get_string(dpy(), tip, "_NET_WM_NAME");
    ASSERT_TRUE(date);
    if (*date != before) {   // midnight may have passed in between
        EXPECT_EQ(*date, today());
    }
    const Rect r = window_rect(dpy(), tip).value_or(Rect{});
    EXPECT_LE(r.x + r.width, kScreenW) << "past the screen's right edge";
    pointer_move(dpy(), kScreenW / 2, kScreenH / 3);
    EXPECT_TRUE(none_shown());
}

// A tooltip is framed like the menus: a 1-pixel outline in the colour of a menu window's border, around
// the text on the menus' background, in a light and in a dark menu style.
TEST(TooltipFrame, TheMenusOutlineAroundTheMenusBackground)
{
    XServer server(XServerOptions{.width = kScreenW, .height = kScreenH, .window_manager = true});
    ::Display* dpy = server.display();
    const std::pair<std::string, std::uint32_t> styles[] = {
        {"", 0xFFFFFF},
        {"menu_style { bg 0x202020 fg 0xE0E0E0 hilight_fg 0xFFFFFF hilight_bg 0x3465A4 }\n", 0x202020},
    };
    for (const auto& [style, menu_bg] : styles) {
        SCOPED_TRACE(style);
        const std::uint32_t bg = menu_bg;   // a copy the lambdas below can capture
        PanelRun panel(server, {.config = "height 30 clock_on 0\n" + style});
        const Rect dock = window_rect(dpy, panel.dock()).value_or(Rect{});
        // The menu's own outline, on the root beside its picture.
        pointer_click(dpy, dock.x + 20, dock.y + 15);
        std::vector<::Window> menus;
        ASSERT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy)).size() == 1; }));
        const Rect menu = window_rect(dpy, menus[0]).value_or(Rect{});
        const std::uint32_t outline = read_pixel(dpy, DefaultRootWindow(dpy), menu.x - 1, menu.y + 2);
        EXPECT_EQ(outline, 0x000000u);
        // Escape once the menu holds the keyboard (it takes it just after it shows).
        ASSERT_TRUE(wait_until([&] {
            key_tap(dpy, XK_Escape);
            return popup_menu_windows(dpy).empty();
        }));

        pointer_move(dpy, dock.x + 21, dock.y + 16);   // on the menu button: "Applications"
        std::vector<::Window> shown;
        ASSERT_TRUE(wait_until([&] { return (shown = tooltips(dpy)).size() == 1; }));
        const Rect r = window_rect(dpy, shown[0]).value_or(Rect{});
        PixelGrab g;
        ASSERT_TRUE(wait_until([&] {
            g = grab_pixels(dpy, shown[0], 0, 0, r.width, r.height);
            return g.width == r.width && g.at(1, 1) == bg;
        }));
        for (int x = 0; x < r.width; ++x) {
            ASSERT_EQ(g.at(x, 0), outline) << x;
            ASSERT_EQ(g.at(x, r.height - 1), outline) << x;
        }
        for (int y = 0; y < r.height; ++y) {
            ASSERT_EQ(g.at(0, y), outline) << y;
            ASSERT_EQ(g.at(r.width - 1, y), outline) << y;
        }
        EXPECT_EQ(g.at(r.width - 2, r.height - 2), bg);
        pointer_move(dpy, kScreenW / 2, kScreenH / 3);
        ASSERT_TRUE(wait_until([&] { return tooltips(dpy).empty(); }));
        EXPECT_EQ(panel.process().stderr_text(), "");
    }
}

// An installed application's row in the menu says what it is, beside the row: its generic name and its
// comment; the tooltip goes with the menu.
TEST(MenuTooltips, AnInstalledApplicationsRowShowsItsGenericNameAndComment)
{
    XServer server(XServerOptions{.width = kScreenW, .height = kScreenH, .window_manager = true});
    ::Display* dpy = server.display();
    TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "data/applications");
    std::ofstream(tmp.path() / "data/applications/ed.desktop")
        << "[Desktop Entry]\nType=Application\nName=Ed\nGenericName=Text Editor\nComment=Edits text\nExec=true\n";
    PanelRun panel(server, {.config = "height 30 clock_on 0\n"},
                   {{"XDG_DATA_HOME", (tmp.path() / "data").string()},
                    {"XDG_DATA_DIRS", (tmp.path() / "none").string()}});
    const Rect dock = window_rect(dpy, panel.dock()).value_or(Rect{});
    pointer_click(dpy, dock.x + 20, dock.y + 15);
    std::vector<::Window> menus;
    ASSERT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy)).size() == 1; }));
    const Rect top = window_rect(dpy, menus[0]).value_or(Rect{});
    // Rows: Other, a separator, Vestrik Settings; Other opens under the pointer, Ed its first row.
    pointer_move(dpy, top.x + 10, top.y + 10);
    ASSERT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy)).size() == 2; }));
    const ::Window sub_window = window_rect(dpy, menus[0]).value_or(Rect{}).x > top.x ? menus[0] : menus[1];
    const Rect sub = window_rect(dpy, sub_window).value_or(Rect{});
    pointer_move(dpy, sub.x + 10, sub.y + 10);
    std::vector<::Window> shown;
    ASSERT_TRUE(wait_until([&] { return (shown = tooltips(dpy)).size() == 1; }));
    EXPECT_EQ(get_string(dpy, shown[0], "_NET_WM_NAME"), "Text Editor - Edits text");
    const Rect tip = window_rect(dpy, shown[0]).value_or(Rect{});
    EXPECT_GE(tip.x, sub.x + sub.width) << "beside the menu, not over it";
    key_tap(dpy, XK_Escape);
    EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy).empty() && tooltips(dpy).empty(); }));
    EXPECT_EQ(panel.process().stderr_text(), "");
}

}  // namespace
}  // namespace vestrik::test
