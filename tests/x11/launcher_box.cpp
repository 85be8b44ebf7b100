// Launcher boxes in-process against a private server: the button cap, and rebuilds that replace the box.
#include "support/suite.h"
#include "support/panel_events.h"
#include "support/panel_run.h"

#include "core/display.h"
#include "core/event.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "menu/menu_file.h"
#include "panel/launcher.h"

namespace vestrik::test {
namespace {

class LauncherBox : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server_with_panel_layers({.width = 1200, .height = 600});
        const DisplayState& ds = display_state();
        parent = XCreateSimpleWindow(ds.display, ds.root, 0, 568, 1200, 32, 0, 0, 0);
        XMapWindow(ds.display, parent);
        XSync(ds.display, False);
    }
    static inline ::Window parent = 0;

    TempDir dir;

    // The panel side's events (Expose) are handled as the main loop would.
    static void pump() { pump_panel_events(); }
};

TEST_F(LauncherBox, FortyButtonsAtMostAndRebuildsReplaceEverything)
{
    std::vector<MenuSpec> many;
    for (int i = 0; i < 45; ++i)
        many.push_back(menu_command("c" + std::to_string(i), "true", ":self-settings.png"));
    write_menu_file(dir.path() / "many", many);
    const std::unique_ptr<Part> box =
        launcher_box_new(PartContext{parent, 32, 0xEDEDED, {}, {}},
                         {MenuFileKind::left_box, (dir.path() / "many").string(), 24, 2});
    ASSERT_NE(box->window(), 0u);
    EXPECT_EQ(box->width(), 40 * 16 + 39 * 2);
    XSync(display_state().display, False);
    std::optional<Rect> rect = window_rect(dpy(), box->window());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width, box->width());
    EXPECT_EQ(rect->height, 32);
    // Background above the centred 16-pixel icon, icon pixels inside it.
    EXPECT_TRUE(wait_until([&] {
        pump();
        return read_pixel(dpy(), box->window(), 8, 3) == 0xEDEDEDu;
    }));
    EXPECT_NE(read_pixel(dpy(), box->window(), 8, 16), 0xEDEDEDu);

    // Entries saved for the box whose only top-level entries are a folder and a separator: no box at all.
    write_menu_file(dir.path() / "folder",
                    {menu_folder("f", {menu_command("x", "true"), menu_command("y", "true")}), menu_separator()});
    const ::Window old = box->window();
    box->menu_saved(MenuFileKind::left_box, *menu_file_read((dir.path() / "folder").string()));
    EXPECT_EQ(box->window(), 0u);
    XSync(display_state().display, False);
    EXPECT_FALSE(window_exists(dpy(), old));

    // Rebuilt from new entries: a new window of the new width; the other box's entries change nothing;
    // no entries empty it again.
    write_menu_file(dir.path() / "two", {menu_command("a", "true", "/missing.png"), menu_command("b", "true")});
    box->menu_saved(MenuFileKind::left_box, *menu_file_read((dir.path() / "two").string()));
    ASSERT_NE(box->window(), 0u);
    EXPECT_EQ(box->width(), 18 + 2 + 18);
    box->menu_saved(MenuFileKind::right_box, *menu_file_read((dir.path() / "many").string()));
    EXPECT_EQ(box->width(), 18 + 2 + 18);
    box->menu_saved(MenuFileKind::left_box, *menu_file_read((dir.path() / "absent").string()));
    EXPECT_EQ(box->window(), 0u);
}

}  // namespace
}  // namespace vestrik::test
