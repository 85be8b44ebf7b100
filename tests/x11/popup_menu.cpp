// Popup menus in-process: the grab and its log lines, the root press handler put back on closing, and
// freeing a menu that is still open.
#include "support/harness.h"
#include "support/panel_events.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/log.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "panel/menu_style.h"
#include "panel/popup_layout.h"
#include "panel/popup_menu.h"

#include <syslog.h>

namespace vestrik::test {
namespace {

class PopupMenuX : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<XServer>(XServerOptions{.width = 800, .height = 600});
        ASSERT_TRUE(start_panel_layers());
    }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<XServer> server;
    ::Display* dpy() const { return server->display(); }

    void SetUp() override
    {
        log_set_sink([this](int priority, std::string_view line) { log.emplace_back(priority, line); });
    }
    void TearDown() override { log_set_sink({}); }

    static void pump()
    {
        ::Display* d = display_state().display;
        XSync(d, False);
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            dispatch_event(&event);
        }
    }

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
    ASSERT_EQ(popup_menu_is_ready(menu.get()), 1);

    const PopupOpened opened = popup_menu_open(menu.get(), 32, 0);
    EXPECT_EQ(opened.event_type, DestroyNotify);
    EXPECT_EQ(popup_menu_is_ready(menu.get()), 0);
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

// Rows below the largest picture are never shown, so they get no picture of their own while the menu is
// built: a menu of thousands of entries costs only the rows that fit.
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
        drawn += !item.picture.empty();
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

}  // namespace
}  // namespace vestrik::test
