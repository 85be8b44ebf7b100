// Finding an application menu entry by typing: the typed text replaces the menu's rows with the best
// matches from every folder, Return runs the highlighted one, BackSpace and Escape bring the menu's own
// rows back, and the menu keeps its bottom edge on the dock while its height follows the rows.
#include "support/suite.h"
#include "support/panel_run.h"

#include <X11/keysym.h>

namespace vestrik::test {
namespace {

class MenuSearch : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    void SetUp() override
    {
        auto touch = [&](const char* name) { return "touch " + (out.path() / name).string(); };
        // Rows: Terminal, separator, Office (Text Editor, Tools (Screenshot)), Shredder.
        panel = std::make_unique<PanelRun>(
            *server,
            PanelFiles{.config = std::string("height 30 clock_on 0\n") + (top_dock ? "position top\n" : ""),
                       .appmenu = {{menu_command("Terminal", touch("term")), menu_separator(),
                                    menu_folder("Office", {menu_command("Text Editor", touch("editor")),
                                                           menu_folder("Tools", {menu_command("Screenshot",
                                                                                              touch("shot"))})}),
                                    menu_command("Shredder", touch("shred"))}}});
        const std::optional<Rect> dock = window_rect(dpy(), panel->dock());
        ASSERT_TRUE(dock);
        pointer_click(dpy(), dock->x + 20, dock->y + 15);
        // The picture is copied in only after the whole opening, grabs included: once the white top
        // padding shows, keys go to the menu.
        ASSERT_TRUE(wait_until([&] {
            std::vector<::Window> menus = popup_menu_windows(dpy());
            if (menus.size() != 1)
                return false;
            const Rect rect = window_rect(dpy(), menus[0]).value_or(Rect{});
            return rect.width > 4 && read_pixel(dpy(), menus[0], rect.width - 4, 2) == 0xFFFFFF;
        }));
        menu = popup_menu_windows(dpy())[0];
        opened = *window_rect(dpy(), menu);
        // Default style: 5 above the rows, a row and its 5 below, 10 for a separator. Three rows and a
        // separator give the height of one row with its gap.
        step = (opened.height - 5 - 10) / 3;
        ASSERT_EQ(opened.height, 5 + 3 * step + 10);
    }

    // Height of the menu showing the typed text and `matches` rows found (a separator between them).
    int search_height(int matches) const { return matches == 0 ? 5 + step : 5 + step + 10 + matches * step; }

    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            key_tap(dpy(), static_cast<unsigned>(*c));
    }

    // Waits until the one open menu is `height` high, its bottom edge where it opened.
    void expect_height(int height)
    {
        Rect now{};
        const bool reached = wait_until([&] {
            const std::vector<::Window> menus = popup_menu_windows(dpy());
            if (menus.size() != 1 || menus[0] != menu)
                return false;
            now = window_rect(dpy(), menu).value_or(Rect{});
            return now.height == height;
        });
        EXPECT_TRUE(reached) << "menu height " << now.height << ", wanted " << height;
        if (top_dock)
            EXPECT_EQ(now.y, opened.y) << "the menu left the dock";
        else
            EXPECT_EQ(now.y + now.height, opened.y + opened.height) << "the menu left the dock";
        EXPECT_EQ(now.x, opened.x);
    }

    bool menus_open(std::size_t count)
    {
        return wait_until([&] { return popup_menu_windows(dpy()).size() == count; });
    }

    bool exists(const char* name) { return std::filesystem::exists(out.path() / name); }
    void expect_nothing_ran()
    {
        for (const char* name : {"term", "editor", "shot", "shred"})
            EXPECT_FALSE(exists(name)) << name << " ran";
    }

    bool top_dock = false;   // a dock along the top: the menu opens below it and grows downward
    TempDir out;
    std::unique_ptr<PanelRun> panel;
    ::Window menu = 0;
    Rect opened{};
    int step = 0;
};

TEST_F(MenuSearch, TypingFindsEntriesInFoldersAndReturnRunsTheBest)
{
    type("sh");   // Shredder starts with it, Screenshot (two folders down) holds it
    expect_height(search_height(2));
    key_tap(dpy(), XK_Return);
    EXPECT_TRUE(wait_for_file(out.path() / "shred"));
    EXPECT_TRUE(menus_open(0));
    EXPECT_FALSE(exists("shot"));
}

TEST_F(MenuSearch, DownMovesAmongTheMatchesAndTypingNarrowsThem)
{
    type("t");   // Terminal, Text Editor, then Screenshot that holds a t
    expect_height(search_height(3));
    type("e");   // Terminal, Text Editor
    expect_height(search_height(2));
    key_tap(dpy(), XK_Down);
    key_tap(dpy(), XK_Return);
    EXPECT_TRUE(wait_for_file(out.path() / "editor"));
    EXPECT_TRUE(menus_open(0));
    EXPECT_FALSE(exists("term"));
}

TEST_F(MenuSearch, AMatchIsChosenWithThePointerToo)
{
    type("scr");
    expect_height(search_height(1));
    // The match row lies below the text's row and the separator.
    pointer_click(dpy(), opened.x + 20, opened.y + opened.height - search_height(1) + 5 + step + 10 + step / 2);
    EXPECT_TRUE(wait_for_file(out.path() / "shot"));
    EXPECT_TRUE(menus_open(0));
}

TEST_F(MenuSearch, BackSpaceAndEscapeBringTheRowsBackAndASecondEscapeCloses)
{
    type("zq");   // nothing: the text alone
    expect_height(search_height(0));
    key_tap(dpy(), XK_Return);   // chooses nothing, the menu stays
    key_tap(dpy(), XK_BackSpace);
    expect_height(search_height(0));
    key_tap(dpy(), XK_BackSpace);
    expect_height(opened.height);
    key_tap(dpy(), XK_BackSpace);   // nothing left to take back
    type("s");   // Screenshot, Shredder
    expect_height(search_height(2));
    key_tap(dpy(), XK_Escape);
    expect_height(opened.height);
    ASSERT_TRUE(menus_open(1));
    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(menus_open(0));
    expect_nothing_ran();
}

TEST_F(MenuSearch, ClosingDropsTheSearchForTheNextOpening)
{
    type("sh");
    expect_height(search_height(2));
    // A press outside closes the menu; the next opening shows the menu's own rows.
    pointer_click(dpy(), 600, 300);
    ASSERT_TRUE(menus_open(0));
    const std::optional<Rect> dock = window_rect(dpy(), panel->dock());
    ASSERT_TRUE(dock);
    pointer_click(dpy(), dock->x + 20, dock->y + 15);
    ASSERT_TRUE(wait_until([&] {
        const std::vector<::Window> menus = popup_menu_windows(dpy());
        return menus.size() == 1 && window_rect(dpy(), menus[0]).value_or(Rect{}).height == opened.height;
    }));
    expect_nothing_ran();
}

class MenuSearchTopDock : public MenuSearch {
protected:
    MenuSearchTopDock() { top_dock = true; }
};

TEST_F(MenuSearchTopDock, TheMenuBelowATopDockKeepsItsTopEdge)
{
    type("sh");
    expect_height(search_height(2));
    key_tap(dpy(), XK_Escape);
    expect_height(opened.height);
    type("t");
    expect_height(search_height(3));
    key_tap(dpy(), XK_Up);   // wraps to the last match
    key_tap(dpy(), XK_Return);
    EXPECT_TRUE(wait_for_file(out.path() / "shot"));
    EXPECT_TRUE(menus_open(0));
}

}  // namespace
}  // namespace vestrik::test
