// Popup menus in-process: the grab and its log lines, the root press handler put back on closing,
// freeing a menu that is still open, and the pointer held while a menu is open: its rows work under a
// window manager's button grab on the root, presses elsewhere close it, and the pointer comes back.
#include "support/suite.h"
#include "support/dialog_picture_png.h"
#include "support/panel_events.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/log.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/icon_cache.h"
#include "menu/menu_file.h"
#include "panel/app_menu.h"
#include "panel/menu_style.h"
#include "panel/popup_layout.h"
#include "panel/popup_menu.h"

#include <X11/keysym.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>

namespace vestrik::test {
namespace {

class PopupMenuX : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server_with_panel_layers({.width = 800, .height = 600}); }

    void SetUp() override
    {
        log_set_sink([this](int priority, std::string_view line) { log.emplace_back(priority, line); });
    }
    void TearDown() override { log_set_sink({}); }

    static void pump() { pump_panel_events(); }

    std::vector<std::pair<int, std::string>> log;

    // The grab lines only (the dispatcher also logs root button events).
    std::vector<std::pair<int, std::string>> grab_log() const
    {
        std::vector<std::pair<int, std::string>> lines;
        for (const auto& line : log)
            if (line.second.find("button1") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

int g_root_presses = 0;
int count_root_press(void*, XEvent*)
{
    ++g_root_presses;
    return 0;
}

TEST_F(PopupMenuX, GrabLogsAndTheRootHandlerComesBack)
{
    const DisplayState& ds = display_state();
    handler_install(ds.root, ButtonPress, nullptr, count_root_press);
    PopupMenuPtr menu = popup_menu_new();
    popup_menu_add_command(menu.get(), 0, 0, nullptr, "Close", 1);
    popup_menu_render(menu.get());
    ASSERT_TRUE(popup_menu_is_ready(menu.get()));

    const PopupOpened opened = popup_menu_open(menu.get(), 32, 0);
    EXPECT_EQ(opened.event_type, DestroyNotify);
    EXPECT_FALSE(popup_menu_is_ready(menu.get()));
    ASSERT_EQ(grab_log().size(), 1u);
    EXPECT_EQ(grab_log()[0], (std::pair<int, std::string>{LOG_USER | LOG_NOTICE, "Grabbing button1\n"}));
    std::optional<Rect> rect = window_rect(dpy(), opened.window);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->y - 1 + rect->height, 600 - 32);

    // A press outside: the menu closes with nothing chosen and the old root handler is back.
    pointer_click(dpy(), 700, 100);
    ASSERT_TRUE(wait_until([&] {
        pump();
        return !window_exists(dpy(), opened.window);
    }));
    EXPECT_EQ(popup_menu_chosen(menu.get()), -1);
    ASSERT_EQ(grab_log().size(), 2u);
    EXPECT_EQ(grab_log()[1], (std::pair<int, std::string>{LOG_USER | LOG_NOTICE, "UnGrabbing button1\n"}));
    EXPECT_EQ(g_root_presses, 0);
    XEvent press{};
    press.type = ButtonPress;
    press.xbutton.window = ds.root;
    press.xbutton.button = Button1;
    dispatch_event(&press);
    EXPECT_EQ(g_root_presses, 1);
    handler_remove(ds.root, ButtonPress);
}

TEST_F(PopupMenuX, FreeingAnOpenMenuClosesItAndReleasesTheGrab)
{
    PopupMenuPtr menu = popup_menu_new();
    PopupMenu* sub = popup_menu_add_submenu(menu.get(), 0, 0, nullptr, "More", popup_menu_new());
    popup_menu_add_command(sub, 0, 0, nullptr, "Inner", 5);
    popup_menu_render(sub);
    popup_menu_render(menu.get());
    const PopupOpened opened = popup_menu_open(menu.get(), 0, 10);
    pump();
    menu.reset();
    XSync(display_state().display, False);
    EXPECT_FALSE(window_exists(dpy(), opened.window));
    ASSERT_FALSE(grab_log().empty());
    EXPECT_EQ(grab_log().back().second, "UnGrabbing button1\n");
    pump();   // the late DestroyNotify finds no handler of the freed menu
}

// Another client on the same server, as a window manager or an application would be: it may hold
// grabs, and its window (override-redirect, at 500,300, 100 x 100) records the presses it gets.
class OtherClient {
public:
    OtherClient()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return;
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.event_mask = ButtonPressMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), 500, 300, 100, 100, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~OtherClient()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    ::Display* display() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }
    // A button 1 grab on the root, as some window managers hold one to focus on click.
    void grab_root_button1()
    {
        XGrabButton(display_, Button1, AnyModifier, root(), False, ButtonPressMask, GrabModeAsync,
                    GrabModeAsync, None, None);
        XSync(display_, False);
    }
    int grab_pointer()
    {
        const int status = XGrabPointer(display_, root(), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        XSync(display_, False);
        return status;
    }
    void ungrab_pointer()
    {
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
    }
    // Buttons of the presses the window got so far.
    const std::vector<unsigned>& presses()
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ButtonPress)
                presses_.push_back(event.xbutton.button);
        }
        return presses_;
    }

private:
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    std::vector<unsigned> presses_;
};

// Rows: One (1), More (Inner (5)), Two (2).
PopupMenuPtr menu_with_submenu()
{
    PopupMenuPtr menu = popup_menu_new();
    popup_menu_add_command(menu.get(), 0, 0, nullptr, "One", 1);
    PopupMenu* sub = popup_menu_add_submenu(menu.get(), 0, 0, nullptr, "More", popup_menu_new());
    popup_menu_add_command(sub, 0, 0, nullptr, "Inner", 5);
    popup_menu_render(sub);
    popup_menu_add_command(menu.get(), 0, 0, nullptr, "Two", 2);
    popup_menu_render(menu.get());
    return menu;
}

// Root coordinates of the middle of a row of an open menu, clear of the row's text.
int row_x(const PopupMenu& menu)
{
    return menu.x + 1 + menu.width - 6;
}
int row_y(const PopupMenu& menu, int row)
{
    const MenuItem& item = menu.items[static_cast<std::size_t>(row)];
    return menu.y + 1 + item.y + item.height / 2;
}

// A window manager holding a button 1 grab on the root takes no press from an open menu: hovering opens
// a submenu, a press on a row chooses it, and a press outside closes the menu with nothing chosen.
TEST_F(PopupMenuX, MenuTakesThePointerOverARootButtonGrab)
{
    OtherClient wm;
    ASSERT_TRUE(wm.display());
    wm.grab_root_button1();
    PopupMenuPtr menu = menu_with_submenu();
    PopupMenu* sub = menu->items[1].submenu.get();

    popup_menu_open(menu.get(), 40, 10);
    pump();
    pointer_move(dpy(), row_x(*menu), row_y(*menu, 1));
    ASSERT_TRUE(pump_panel_events_until([&] { return sub->window != 0; })) << "no submenu on hover";
    pointer_move(dpy(), row_x(*sub), row_y(*sub, 0));
    pointer_click(dpy(), row_x(*sub), row_y(*sub, 0));
    ASSERT_TRUE(pump_panel_events_until([&] { return menu->window == 0; })) << "the row press never came";
    EXPECT_EQ(popup_menu_chosen(menu.get()), 5);
    EXPECT_NE(popup_menu_chosen_time(menu.get()), static_cast<::Time>(CurrentTime));

    popup_menu_open(menu.get(), 40, 10);
    pump();
    pointer_click(dpy(), 300, 100);
    ASSERT_TRUE(pump_panel_events_until([&] { return menu->window == 0; })) << "the outside press never came";
    EXPECT_EQ(popup_menu_chosen(menu.get()), -1);
}

// While a menu is open no other client can take the pointer; however the menu closes (an outside press,
// a choice, Escape), the pointer is free again.
TEST_F(PopupMenuX, PointerIsHeldWhileOpenAndFreeOnceClosed)
{
    OtherClient other;
    ASSERT_TRUE(other.display());
    PopupMenuPtr menu = menu_with_submenu();
    const struct {
        const char* how;
        std::function<void()> close;
        int chosen;
    } cases[] = {
        {"outside press", [] { pointer_click(dpy(), 300, 100); }, -1},
        {"row press", [&] { pointer_click(dpy(), row_x(*menu), row_y(*menu, 2)); }, 2},
        {"Escape", [] { key_tap(dpy(), XK_Escape); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        popup_menu_open(menu.get(), 40, 10);
        pump();
        EXPECT_EQ(other.grab_pointer(), AlreadyGrabbed);
        c.close();
        ASSERT_TRUE(pump_panel_events_until([&] { return menu->window == 0; }));
        EXPECT_EQ(popup_menu_chosen(menu.get()), c.chosen);
        EXPECT_EQ(other.grab_pointer(), GrabSuccess);
        other.ungrab_pointer();
    }
}

// A press outside the menus closes them. Button 1 is the menu's and ends there; another button goes on
// to the window under the pointer, as if no menu had been open.
TEST_F(PopupMenuX, OutsidePressOfAnotherButtonGoesOnToThePanelsWindowBelow)
{
    // A window of the panel's own under the press point, keeping what it is handed.
    static std::vector<std::pair<int, unsigned>> got;
    got.clear();
    const ::Window below = create_child_window(display_state().root, 500, 300, 100, 100,
                                               ButtonPressMask | ButtonReleaseMask, 0);
    const auto keep = [](void*, XEvent* e) {
        got.emplace_back(e->type, e->xbutton.button);
        return 0;
    };
    handler_install(below, ButtonPress, nullptr, keep);
    handler_install(below, ButtonRelease, nullptr, keep);
    XSync(dpy(), False);
    PopupMenuPtr menu = menu_with_submenu();
    for (const unsigned button : {3u, 1u}) {
        SCOPED_TRACE(button);
        popup_menu_open(menu.get(), 40, 10);
        pump();
        pointer_click(dpy(), 550, 350, button);
        ASSERT_TRUE(pump_panel_events_until([&] { return menu->window == 0; }));
        EXPECT_EQ(popup_menu_chosen(menu.get()), -1);
    }
    // Button 3 arrived, press and release; button 1 only closed the menu. What is handed on is queued
    // in this process when the menu closes, so one more pass has it all.
    pump();
    EXPECT_EQ(got, (std::vector<std::pair<int, unsigned>>{{ButtonPress, 3u}, {ButtonRelease, 3u}}));
    handler_remove_window(below);
    XDestroyWindow(display_state().display, below);
}

// A grab that cannot be had is said on standard error; the menu still takes its keys.
TEST_F(PopupMenuX, RefusedPointerGrabIsReported)
{
    OtherClient other;
    ASSERT_TRUE(other.display());
    ASSERT_EQ(other.grab_pointer(), GrabSuccess);
    PopupMenuPtr menu = menu_with_submenu();
    ::testing::internal::CaptureStderr();
    popup_menu_open(menu.get(), 40, 10);
    pump();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("vestrik: cannot take the pointer for the menu (another client holds it)"),
              std::string::npos)
        << said;
    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(pump_panel_events_until([&] { return menu->window == 0; }));
    other.ungrab_pointer();
}

// Rows below the largest picture are never shown, so they keep nothing to be drawn from: a menu of
// thousands of entries costs only the rows that fit.
TEST_F(PopupMenuX, RowsPastThePictureLimitAreNotDrawn)
{
    PopupMenuPtr menu = popup_menu_new();
    for (int i = 0; i < 3000; ++i) {
        popup_menu_add_command(menu.get(), 0, 0, nullptr, "Entry " + std::to_string(i), i);
        if (i % 10 == 0)
            popup_menu_add_separator(menu.get());
    }
    std::size_t drawn = 0;
    for (const MenuItem& item : menu->items) {
        drawn += item.shows;
        EXPECT_TRUE(item.kind == kMenuItemSeparator || item.height > 0);
    }
    const int row = menu->items[0].height + menu_style().vspc;
    EXPECT_GT(drawn, static_cast<std::size_t>(kPopupMaxSize / (row + menu_style().sepv)));
    EXPECT_LE(drawn, static_cast<std::size_t>(kPopupMaxSize / row + 1));

    popup_menu_render(menu.get());
    EXPECT_EQ(menu->height, kPopupMaxSize);
    // Rows past the limit are placed at its end, out of sight.
    EXPECT_EQ(menu->items[1000].y, kPopupMaxSize);
}

// A menu far taller than the screen draws only the rows that come into view: their icons are read then
// and no others, the window shows exactly the menu's picture there, and once closed the menu holds
// nothing of its drawing.
TEST_F(PopupMenuX, OnlyRowsInViewAreDrawnAndAClosedMenuKeepsNoPicture)
{
    PopupMenuPtr menu = popup_menu_new();
    std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000);
    for (int i = 0; i < 2000; ++i) {
        if (i % 3 == 0) {
            popup_menu_add_command(menu.get(), 16, 16, red.data(), "Given " + std::to_string(i), i);
        } else {
            // Each names a file of its own, so every read shows in the cache's count.
            popup_menu_add_command(menu.get(), 0, 0, nullptr, "Named " + std::to_string(i), i);
            popup_menu_set_icon(menu.get(), "/nonexistent/vestrik-row-" + std::to_string(i) + ".png");
        }
        if (i % 50 == 0)
            popup_menu_add_separator(menu.get());
    }
    popup_menu_render(menu.get());
    ASSERT_EQ(menu->height, kPopupMaxSize);
    const std::size_t decodes = icon_cache_stats().decodes;

    pointer_move(dpy(), 700, 300);   // away from the rows: nothing highlighted
    ::testing::internal::CaptureStderr();   // each missing file is said once
    const PopupOpened opened = popup_menu_open(menu.get(), 32, 0);
    // The rows on the screen: the bottom of the window, above the 32 pixels left free.
    const int top = -(menu->y + 1), visible = menu->height - top;
    ASSERT_GT(top, 0);
    // Drawn as exposed: the icons of the rows in view are read then, and only those.
    EXPECT_TRUE(pump_panel_events_until([&] { return popup_menu_drawing_bytes() > 0; }));
    pump();
    const std::size_t read = icon_cache_stats().decodes - decodes;
    const int row = menu->items[0].height + menu_style().vspc;
    EXPECT_GT(read, 0u);
    EXPECT_LE(read, static_cast<std::size_t>(visible / row + 2)) << "icons of rows out of view are not read";

    const std::vector<std::uint32_t> picture = popup_menu_picture(menu.get());
    const int w = menu->width;
    int bad_x = -1, bad_y = -1;
    std::uint32_t bad = 0, want = 0;
    EXPECT_TRUE(pump_panel_events_until([&] {
        const PixelGrab g = grab_pixels(dpy(), opened.window, 0, top, w, visible);
        if (g.width != w)
            return false;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.at(x, y) != (picture[static_cast<std::size_t>(top + y) * w + x] & 0xFFFFFF)) {
                    bad_x = x, bad_y = top + y, bad = g.at(x, y);
                    want = picture[static_cast<std::size_t>(top + y) * w + x];
                    return false;
                }
        return true;
    })) << "the rows in view show as the menu's picture; at " << bad_x << ", " << bad_y << std::hex << " "
        << bad << " for " << want;
    EXPECT_GT(popup_menu_drawing_bytes(), 0u);

    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(pump_panel_events_until([&] { return menu->window == 0; }));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(popup_menu_drawing_bytes(), 0u);
    // Open again: drawn afresh, the same picture.
    popup_menu_open(menu.get(), 32, 0);
    EXPECT_EQ(popup_menu_picture(menu.get()), picture);
    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(pump_panel_events_until([&] { return menu->window == 0; }));
    EXPECT_EQ(popup_menu_drawing_bytes(), 0u);
}

// A closed application menu gives back its rows and the entries they came from; what was chosen stays
// readable for the opener, and the next opening builds the rows again from the file.
TEST_F(PopupMenuX, ClosedApplicationMenuGivesItsRowsBackAndKeepsTheChoice)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vestrik-appmenu-drop-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto list = menu_list_new();
    for (int i = 0; i < 500; ++i)
        menu_entry_add(*list, "c" + std::to_string(i), std::string(), false).command =
            "run " + std::to_string(i);
    const std::string path = (dir / "appmenu").string();
    ASSERT_TRUE(menu_file_write(path, *list, nullptr));

    AppMenu app_menu;
    app_menu.load(path);
    for (int round = 0; round < 2; ++round) {
        PopupMenu* menu = app_menu.build();
        ASSERT_EQ(menu->items.size(), 500u);
        pointer_move(dpy(), 700, 300);
        popup_menu_open(menu, 32, 0);
        key_tap(dpy(), XK_Down);
        key_tap(dpy(), XK_Return);   // the first row
        ASSERT_TRUE(pump_panel_events_until([&] { return menu->window == 0; }));
        EXPECT_EQ(app_menu.menu(), menu) << "the record stays for the opener";
        EXPECT_TRUE(menu->items.empty());
        const std::string* command = app_menu.command(popup_menu_chosen(menu));
        ASSERT_TRUE(command);
        EXPECT_EQ(*command, "run 0");
    }
    fs::remove_all(dir);
}

// The application menu reads no icon while it is built: a row's icon is read when the row is first drawn,
// each file once, and none for rows past the picture. A folder's submenu is filled only when first shown.
TEST_F(PopupMenuX, ApplicationMenuLoadsFoldersWhenShownAndEachIconFileOnce)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vestrik-appmenu-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<std::uint32_t> pixels(256 * 256, 0xFF3060C0);
    const std::string shared = (dir / "shared.png").string(), inner = (dir / "inner.png").string();
    ASSERT_TRUE(write_png_argb(shared, 256, 256, pixels.data()));
    ASSERT_TRUE(write_png_argb(inner, 256, 256, pixels.data()));

    auto list = menu_list_new();
    auto add_command = [](MenuList& to, const std::string& name, const std::string& icon) {
        menu_entry_add(to, name, icon, false).command = "true";
    };
    MenuList& a = *menu_folder_add(*list, std::string("A"), std::string()).children;
    MenuList& b = *menu_folder_add(*list, std::string("B"), std::string()).children;
    MenuList& deep = *menu_folder_add(a, std::string("Deep"), std::string()).children;
    for (int i = 0; i < 3; ++i) {
        add_command(a, "a" + std::to_string(i), shared);
        add_command(b, "b" + std::to_string(i), inner);
        add_command(deep, "d" + std::to_string(i), inner);
    }
    // Far more rows than the largest menu picture holds, each naming a file of its own.
    for (int i = 0; i < 2000; ++i)
        add_command(*list, "c" + std::to_string(i), i % 2 ? shared : (dir / ("none" + std::to_string(i))).string());
    const std::string path = (dir / "appmenu").string();
    ASSERT_TRUE(menu_file_write(path, *list, nullptr));

    AppMenu app_menu;
    app_menu.load(path);
    const std::size_t before = icon_cache_stats().decodes;
    PopupMenu* menu = app_menu.build();
    ASSERT_TRUE(menu);
    EXPECT_EQ(icon_cache_stats().decodes, before) << "nothing read before a row is drawn";
    popup_menu_picture(menu);
    const std::size_t top = icon_cache_stats().decodes - before;
    // The shared file once, and a missing file for each even row that can show; none past the picture.
    const int row = menu->items[2].height + menu_style().vspc;
    EXPECT_GE(top, 2u);
    EXPECT_LE(top, static_cast<std::size_t>(kPopupMaxSize / row / 2 + 2));

    PopupMenu* sub_a = menu->items[0].submenu.get();
    PopupMenu* sub_b = menu->items[1].submenu.get();
    ASSERT_TRUE(sub_a && sub_b);
    EXPECT_TRUE(sub_a->items.empty());
    EXPECT_TRUE(sub_b->items.empty());

    popup_menu_prepare(sub_a);
    ASSERT_EQ(sub_a->items.size(), 4u);
    EXPECT_EQ(sub_a->items[0].kind, kMenuItemSubmenu);
    EXPECT_TRUE(sub_a->items[0].submenu->items.empty()) << "a folder inside waits for its own showing";
    EXPECT_GT(sub_a->height, 1);
    popup_menu_picture(sub_a);
    EXPECT_EQ(icon_cache_stats().decodes - before, top) << "the shared icon came from the cache";
    const std::string* command = app_menu.command(sub_a->items[1].value);
    ASSERT_TRUE(command);
    EXPECT_EQ(*command, "true");

    popup_menu_prepare(sub_b);
    popup_menu_prepare(sub_a->items[0].submenu.get());
    popup_menu_picture(sub_b);
    popup_menu_picture(sub_a->items[0].submenu.get());
    EXPECT_EQ(sub_b->items.size(), 3u);
    EXPECT_EQ(sub_a->items[0].submenu->items.size(), 3u);
    EXPECT_EQ(icon_cache_stats().decodes - before, top + 1) << "inner.png once for both folders";
    popup_menu_prepare(sub_b);   // a second showing adds nothing
    EXPECT_EQ(sub_b->items.size(), 3u);

    app_menu.load(std::nullopt);
    EXPECT_EQ(icon_cache_stats().bytes, 0u) << "a reloaded menu reads its icons again";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vestrik::test
