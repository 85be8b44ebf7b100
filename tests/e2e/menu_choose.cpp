// The application menu driven with real input: opening above the panel, choosing in the top menu and in a
// submenu reached by hovering, closing with an outside press, and a clean picture on reopening.
#include "support/suite.h"
#include "support/panel_run.h"

#include <csignal>

namespace vestrik::test {
namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

class MenuChoose : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = kScreenW, .height = kScreenH, .window_manager = true});
    }

    void SetUp() override
    {
        auto touch = [&](const char* name) { return "touch " + (out.path() / name).string(); };
        // Rows: One, separator, More (Two, Deeper (Three)), Four.
        panel = std::make_unique<PanelRun>(
            *server,
            PanelFiles{.config = "left 100 height 30 override_redirect 1 clock_on 0\n",
                       .appmenu = {{menu_command("One", touch("one"), ":self-settings.png"), menu_separator(),
                                    menu_folder("More", {menu_command("Two", touch("two")),
                                                         menu_folder("Deeper", {menu_command("Three", touch("three"))})}),
                                    menu_command("Four", touch("four"))}}});
        const std::optional<Rect> dock = window_rect(dpy(), panel->dock());
        ASSERT_TRUE(dock);
        button_x = dock->x + 20;
        button_y = dock->y + 15;
        panel_top = dock->y;
    }

    // Clicks the menu button and returns the top-level menu's rectangle.
    Rect open_menu()
    {
        pointer_click(dpy(), button_x, button_y);
        std::vector<::Window> menus;
        EXPECT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy())).size() == 1; }));
        if (menus.empty())
            return {};
        top = menus[0];
        const Rect menu = window_rect(dpy(), top).value_or(Rect{});
        EXPECT_TRUE(wait_drawn(menu));
        return menu;
    }

    // The window shows before the menu takes button 1 on the root, and until its picture is copied in it
    // shows what was below it. The panel copies the picture only after the whole opening, grab included:
    // once the white top padding is there, the next press goes to the menu.
    bool wait_drawn(const Rect& menu)
    {
        return wait_until([&] { return read_pixel(dpy(), top, menu.width - 4, 2) == 0xFFFFFF; });
    }

    // Moves onto the right end of row One (clear of its text) and waits for the inverted highlight.
    bool hover_one(const Rect& menu)
    {
        pointer_move(dpy(), menu.x + menu.width - 4, row_y(menu, 0));
        return wait_until([&] { return one_pixel(menu) == 0x000000; });
    }
    std::uint32_t one_pixel(const Rect& menu) { return read_pixel(dpy(), top, menu.width - 4, row_y(menu, 0) - menu.y); }

    // Row height from the picture's height: H = 5 + 3 * (h + 5) + 10.
    static int row_height(const Rect& menu) { return (menu.height - 15) / 3 - 5; }
    // Root y of the middle of row `row` (0: One, 1: More, 2: Four) of the top menu.
    static int row_y(const Rect& menu, int row)
    {
        const int h = row_height(menu);
        const int tops[] = {5, 5 + h + 5 + 10, 5 + 2 * (h + 5) + 10};
        return menu.y + tops[row] + h / 2;
    }

    bool all_closed()
    {
        return wait_until([&] { return popup_menu_windows(dpy()).empty(); });
    }

    bool exists(const char* name) { return std::filesystem::exists(out.path() / name); }

    TempDir out;
    std::unique_ptr<PanelRun> panel;
    ::Window top = 0;
    int button_x = 0, button_y = 0, panel_top = 0;
};

TEST_F(MenuChoose, OpensAtTheLeftScreenEdgeAboveThePanelAndRunsTheChosenCommand)
{
    const Rect menu = open_menu();
    // At x 0 of the screen (inside a one-pixel border) even though the panel starts at 100.
    EXPECT_EQ(menu.x, 1);
    EXPECT_EQ(menu.y - 1 + menu.height, panel_top);
    EXPECT_GE(row_height(menu), 16);

    pointer_click(dpy(), menu.x + 10, row_y(menu, 0));
    EXPECT_TRUE(wait_for_file(out.path() / "one"));
    EXPECT_TRUE(all_closed());
}

// SIGUSR1 reads the application menu's file again, as it does the settings file.
TEST_F(MenuChoose, AReloadReadsTheMenuFileAgain)
{
    open_menu();
    pointer_click(dpy(), 5, 5);   // outside: closes it, with the file as first read
    ASSERT_TRUE(all_closed());
    write_menu_file(panel->config_dir() / "appmenu",
                    {menu_command("Five", "touch " + (out.path() / "five").string())});
    const ::Window old_dock = panel->dock();
    const std::optional<Rect> place = window_rect(dpy(), old_dock);
    ASSERT_EQ(::kill(panel->process().pid(), SIGUSR1), 0);
    ASSERT_TRUE(wait_until([&] {
        std::vector<::Window> docks;
        find_windows_with_role(dpy(), server->root(), "Panel", docks);
        return !window_exists(dpy(), old_dock) && docks.size() == 1 && window_viewable(dpy(), docks[0]) &&
               window_rect(dpy(), docks[0]) == place;
    }));
    const Rect menu = open_menu();
    pointer_click(dpy(), menu.x + 10, menu.y + menu.height / 2);   // the only row
    EXPECT_TRUE(wait_for_file(out.path() / "five"));
    EXPECT_FALSE(exists("one"));
}

TEST_F(MenuChoose, CommandInASubmenuReachedByHovering)
{
    const Rect menu = open_menu();
    pointer_move(dpy(), menu.x + 10, row_y(menu, 1));
    std::vector<::Window> menus;
    ASSERT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy())).size() == 2; }));
    const ::Window sub = menus[0] == top ? menus[1] : menus[0];
    const std::optional<Rect> sub_rect = window_rect(dpy(), sub);
    ASSERT_TRUE(sub_rect);
    EXPECT_EQ(sub_rect->x - 1, menu.x - 1 + menu.width);   // the outer edges: beside the menu picture

    // Into the submenu along the folder row, then onto its first row.
    const int h = row_height(menu);
    pointer_move(dpy(), sub_rect->x + 10, sub_rect->y + 5 + h / 2);
    pointer_click(dpy(), sub_rect->x + 10, sub_rect->y + 5 + h / 2);
    EXPECT_TRUE(wait_for_file(out.path() / "two"));
    EXPECT_TRUE(all_closed());
    EXPECT_FALSE(exists("one"));
    EXPECT_FALSE(exists("four"));
}

TEST_F(MenuChoose, GapsSeparatorsFoldersAndOtherButtonsKeepItOpenAndAnOutsidePressClosesAll)
{
    const Rect menu = open_menu();
    const int h = row_height(menu);
    pointer_click(dpy(), menu.x + 10, menu.y + 5 + h + 7);   // on the separator
    pointer_click(dpy(), menu.x + 10, menu.y + 5 + h + 2);   // in the gap below One
    pointer_click(dpy(), menu.x + 10, row_y(menu, 0), 3);    // One, but with button 3
    pointer_click(dpy(), menu.x + 10, row_y(menu, 1));       // the folder row: its submenu opens
    ASSERT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).size() == 2; }));

    pointer_click(dpy(), 700, 300);                          // outside every menu
    EXPECT_TRUE(all_closed());

    // Nothing of that ran: the next choice is the only command that does.
    const Rect again = open_menu();
    pointer_click(dpy(), again.x + 10, row_y(again, 2));
    ASSERT_TRUE(wait_for_file(out.path() / "four"));
    EXPECT_FALSE(exists("one"));
    EXPECT_FALSE(exists("two"));
    EXPECT_FALSE(exists("three"));
}

TEST_F(MenuChoose, PressDragReleaseChoosesNothing)
{
    pointer_move(dpy(), button_x, button_y);
    pointer_press(dpy());
    std::vector<::Window> menus;
    ASSERT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy())).size() == 1; }));
    top = menus[0];
    const Rect menu = window_rect(dpy(), top).value_or(Rect{});
    ASSERT_TRUE(wait_drawn(menu));
    pointer_move(dpy(), menu.x + 10, row_y(menu, 0));
    pointer_release(dpy());
    // Still open; a real click then chooses.
    EXPECT_EQ(popup_menu_windows(dpy()).size(), 1u);
    pointer_click(dpy(), menu.x + 10, row_y(menu, 2));
    ASSERT_TRUE(wait_for_file(out.path() / "four"));
    EXPECT_FALSE(exists("one"));
}

TEST_F(MenuChoose, HighlightIsUndoneOnReopening)
{
    const Rect menu = open_menu();
    ASSERT_TRUE(wait_until([&] { return one_pixel(menu) == 0xFFFFFF; }));
    ASSERT_TRUE(hover_one(menu));
    pointer_click(dpy(), 700, 300);
    ASSERT_TRUE(all_closed());

    pointer_move(dpy(), button_x, button_y);
    const Rect reopened = open_menu();   // the pointer is on the button, below the menu
    ASSERT_EQ(reopened, menu);
    EXPECT_TRUE(wait_until([&] { return one_pixel(menu) == 0xFFFFFF; })) << "stale highlight";
    ASSERT_TRUE(hover_one(menu));
    pointer_click(dpy(), 700, 300);
    EXPECT_TRUE(all_closed());
}

}  // namespace
}  // namespace vestrik::test
