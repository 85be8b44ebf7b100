// The settings window of the real panel, opened from a launcher button and driven with real presses:
// edits saved with Done reach the files and the panel at once; a close through the window manager
// changes nothing; a write that fails keeps the old file and still closes and reloads.
#include "support/suite.h"
#include "support/panel_run.h"

#include "menu/menu_file.h"
#include "settings/settings_window.h"

#include <sys/resource.h>

#include <algorithm>

namespace vestrik::test {
namespace {

class SettingsEdit : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    static std::vector<MenuSpec> configure_button()
    {
        return {menu_command("Settings", ":configure", ":self-settings.png")};
    }

    // Clicks the launcher button that runs ":configure" and waits for the settings window.
    void open_settings(PanelRun& panel)
    {
        std::vector<::Window> parts = children_by_x(dpy(), panel.dock());
        EXPECT_GE(parts.size(), 2u);
        const std::optional<Rect> box = window_rect(dpy(), parts.at(1));
        EXPECT_TRUE(box);
        pointer_click(dpy(), box->x + 8, box->y + box->height / 2);
        EXPECT_TRUE(wait_until([&] {
            settings = find_window_by_class(dpy(), root(), "vestrik-settings");
            return settings != 0 && window_viewable(dpy(), settings);
        })) << panel.process().stderr_text();
    }

    // Presses and releases a button of the window, each step waiting until the window shows it took it
    // (the button's frame inverted while held, back after the release): the window manager may still
    // move the window while it places it, and hold pointer events back for a moment while it focuses it.
    void press(int code)
    {
        const DialogButton* b = nullptr;
        for (const DialogButton& candidate : kSettingsButtons)
            if (candidate.code == code) b = &candidate;
        ASSERT_NE(b, nullptr);
        const int fx = b->x, fy = b->y + b->height / 2;  // a pixel of the button's black frame
        ASSERT_TRUE(pointer_move_onto(dpy(), settings, b->x + b->width / 2, b->y + b->height / 2)) << code;
        pointer_press(dpy(), 1);
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, fx, fy) == 0xFFFFFFu; })) << code;
        if (code == kDone) return pointer_release(dpy(), 1);  // the window goes away
        pointer_release(dpy(), 1);
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, fx, fy) == 0x000000u; })) << code;
    }

    // Clicks the first row of a pane's list and waits until the row shows selected (inverted).
    void click_first_row(int pane)
    {
        const Rect& r = kSettingsLists[static_cast<std::size_t>(pane)];
        ASSERT_TRUE(pointer_move_onto(dpy(), settings, r.x + 60, r.y + 8));
        pointer_press(dpy(), 1);
        pointer_release(dpy(), 1);
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, r.x + kListRowsLeft + 1, r.y + 1) == 0u; }));
    }

    bool settings_gone() { return !window_exists(dpy(), settings) || !window_viewable(dpy(), settings); }

    static std::string names(const MenuList& list)
    {
        std::string out;
        for (const auto& entry : list.entries) out += (out.empty() ? "" : " ") + entry->name.value_or("?");
        return out;
    }

    ::Window settings = 0;
};

const std::vector<MenuSpec> kMenu = {
    menu_folder("Tools", {menu_command("T1", "true"), menu_separator(),
                          menu_folder("Sub", {menu_command("T2", "true"), menu_command("T3", "true")})}),
    menu_command("Editor", "true", ":self-settings.png"),
};

TEST_F(SettingsEdit, EditsSavedWithDoneReachTheFilesAndThePanel)
{
    PanelRun panel(*server, {.config = "clock_on 0\n", .appmenu = kMenu, .leftbox = configure_button()});
    const std::size_t parts_before = children_by_x(dpy(), panel.dock()).size();
    open_settings(panel);

    click_first_row(0);      // Tools
    press(kDeleteA);         // its commands go to the trash, shown by pane B
    press(kShowRightB);
    click_first_row(0);      // Editor
    press(kAcrossA);         // into the right launcher box
    press(kNewItemA);
    press(kDone);
    ASSERT_TRUE(wait_until([&] { return settings_gone(); }));

    // The panel reloaded and laid itself out again: the right box, after the taskbar, shows one 16-pixel
    // button.
    EXPECT_TRUE(wait_until([&] {
        std::vector<::Window> parts = children_by_x(dpy(), panel.dock());
        return parts.size() == parts_before + 1 && window_rect(dpy(), parts[3]).value_or(Rect{}).width == 16;
    }));

    std::unique_ptr<MenuList> trash;
    auto menu = menu_file_read((panel.config_dir() / "appmenu").string(), &trash);
    EXPECT_EQ(names(*menu), "New Command");
    EXPECT_EQ(names(*trash), "T1 T2 T3");
    auto right = menu_file_read((panel.config_dir() / "rightbox").string());
    ASSERT_EQ(names(*right), "Editor");
    EXPECT_EQ(right->entries[0]->command, "true");
    EXPECT_EQ(names(*menu_file_read((panel.config_dir() / "leftbox").string())), "Settings");
}

// Done without a change writes back what was read, byte for byte, even for a menu of 20 000 entries in
// folders, with separators, icons and names that are not UTF-8.
TEST_F(SettingsEdit, TwentyThousandEntriesRoundTripByteForByte)
{
    std::vector<MenuSpec> menu;
    for (int folder = 0; folder < 20; ++folder) {
        std::vector<MenuSpec> children;
        for (int i = 0; i < 998; ++i) {
            const std::string n = std::to_string(folder * 1000 + i);
            children.push_back(i % 3 == 0 ? menu_command("Caf\xe9 " + n, "true " + n, "/nonexistent/ic\xe9" + n + ".png")
                                          : menu_command("Command " + n, "echo " + n, i % 3 == 1 ? ":folder.png" : ""));
        }
        children.push_back(menu_separator());
        menu.push_back(menu_folder("Folder " + std::to_string(folder), std::move(children), ":folder.png"));
    }
    PanelRun panel(*server, {.config = "clock_on 0\n", .appmenu = menu, .leftbox = configure_button(),
                             .rightbox = std::vector<MenuSpec>{}});
    const std::filesystem::path dir = panel.config_dir();
    const std::string appmenu = read_file(dir / "appmenu"), leftbox = read_file(dir / "leftbox");
    std::unique_ptr<MenuList> trash;
    ASSERT_EQ(menu_tree_count(*menu_file_read((dir / "appmenu").string(), &trash)), 20u * 1000u)
        << "the fixture holds 20 000 entries and their folders";
    open_settings(panel);
    press(kDone);
    ASSERT_TRUE(wait_until([&] { return settings_gone(); }));
    EXPECT_TRUE(panel.process().running());
    EXPECT_TRUE(read_file(dir / "appmenu") == appmenu) << "appmenu changed";
    EXPECT_TRUE(read_file(dir / "leftbox") == leftbox) << "leftbox changed";
}

TEST_F(SettingsEdit, CloseThroughTheWindowManagerChangesNoFile)
{
    PanelRun panel(*server, {.config = "clock_on 0\n", .appmenu = kMenu, .leftbox = configure_button(),
                             .rightbox = std::vector<MenuSpec>{}});
    const std::filesystem::path dir = panel.config_dir();
    const std::string appmenu = read_file(dir / "appmenu"), leftbox = read_file(dir / "leftbox"),
                      rightbox = read_file(dir / "rightbox");
    open_settings(panel);

    click_first_row(0);
    press(kDeleteA);
    press(kShowRightB);
    click_first_row(0);
    press(kAcrossA);
    press(kNewFolderA);
    send_client_message(dpy(), root(), settings, "_NET_CLOSE_WINDOW", {CurrentTime, 2},
                        SubstructureNotifyMask | SubstructureRedirectMask);
    ASSERT_TRUE(wait_until([&] { return settings_gone(); }));

    // Still running, and nothing written: a second window shows the menu as it was.
    open_settings(panel);
    EXPECT_TRUE(panel.process().running());
    EXPECT_EQ(read_file(dir / "appmenu"), appmenu);
    EXPECT_EQ(read_file(dir / "leftbox"), leftbox);
    EXPECT_EQ(read_file(dir / "rightbox"), rightbox);
}

// Done writes the three files or none: when one cannot be written, all three stay byte for byte, the
// window stays open with the edits and says which file failed and why, and the panel is not reloaded.
TEST_F(SettingsEdit, FailedDoneChangesNoFileAndKeepsTheWindowOpen)
{
    // The application menu file outgrows a 64-byte file-size limit; the right box file stays under it.
    std::vector<MenuSpec> menu = {menu_command("x", "true", ":folder.png"),
                                  menu_command(std::string(200, 'n'), "true")};
    PanelRun panel(*server, {.config = "clock_on 0\n", .appmenu = menu, .leftbox = configure_button(),
                             .rightbox = std::vector<MenuSpec>{}});
    const std::filesystem::path dir = panel.config_dir();
    const std::string appmenu = read_file(dir / "appmenu"), leftbox = read_file(dir / "leftbox"),
                      rightbox = read_file(dir / "rightbox");
    rlimit limit{64, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(panel.process().pid(), RLIMIT_FSIZE, &limit, nullptr), 0);

    open_settings(panel);
    press(kShowRightB);
    click_first_row(0);  // x
    press(kAcrossA);     // into the right box: written alone, the launcher would be in neither file
    press(kDone);
    const Rect& m = kSettingsMessage;
    EXPECT_TRUE(wait_until([&] {
        const PixelGrab g = grab_pixels(dpy(), settings, m.x, m.y, m.width, m.height);
        return std::any_of(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return (p & 0xFF) < 0x80; });
    })) << "no message in the window";
    EXPECT_TRUE(window_viewable(dpy(), settings));
    EXPECT_TRUE(panel.process().running());
    EXPECT_EQ(read_file(dir / "appmenu"), appmenu);
    EXPECT_EQ(read_file(dir / "leftbox"), leftbox);
    EXPECT_EQ(read_file(dir / "rightbox"), rightbox);
    for (const auto& file : std::filesystem::directory_iterator(dir))  // no temporary file left behind
        EXPECT_TRUE(file.path().filename() == "appmenu" || file.path().filename() == "leftbox" ||
                    file.path().filename() == "rightbox" || file.path().filename() == "config")
            << file.path();

    // The edits are still there: with the limit lifted, Done saves them.
    limit = {RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(panel.process().pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    press(kDone);
    ASSERT_TRUE(wait_until([&] { return settings_gone(); }));
    EXPECT_EQ(names(*menu_file_read((dir / "rightbox").string())), "x");
}

}  // namespace
}  // namespace vestrik::test
