// The settings window of the real panel, opened from a launcher button and driven with real presses:
// edits saved with Done reach the files and the panel at once; a close through the window manager
// changes nothing; a write that fails keeps the old file and still closes and reloads. Opened by a press
// or a key, it takes the focus with that input's time, from another desktop too.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/test_client.h"

#include "menu/menu_file.h"
#include "settings/settings_window.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>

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

    ::Window active() const
    {
        const std::vector<::Window> w = get_windows(dpy(), root(), "_NET_ACTIVE_WINDOW");
        return w.empty() ? 0 : w[0];
    }
    // The settings window's _NET_WM_USER_TIME, 0 while it has none.
    long user_time() const
    {
        const std::vector<long> t = get_cardinals(dpy(), settings, "_NET_WM_USER_TIME");
        return t.size() == 1 ? t[0] : 0;
    }
    // The server's time now, from the PropertyNotify of an empty append to a window of our own.
    long server_time() const
    {
        const ::Window w =
            XCreateWindow(dpy(), root(), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
        XSelectInput(dpy(), w, PropertyChangeMask);
        XChangeProperty(dpy(), w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(dpy(), w, PropertyChangeMask, &event);
        XDestroyWindow(dpy(), w);
        return static_cast<long>(event.xproperty.time);
    }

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

// The entry editor lies over the settings window as a white dialog with its framed panel, with no
// black field around the panel.
TEST_F(SettingsEdit, TheEntryEditorIsWhiteAroundItsPanel)
{
    PanelRun panel(*server, {.config = "clock_on 0\n", .appmenu = kMenu, .leftbox = configure_button()});
    open_settings(panel);
    click_first_row(0);   // Tools
    const DialogButton* edit = nullptr;
    for (const DialogButton& candidate : kSettingsButtons)
        if (candidate.code == kEditA) edit = &candidate;
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(pointer_move_onto(dpy(), settings, edit->x + edit->width / 2, edit->y + edit->height / 2));
    pointer_press(dpy(), 1);
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, edit->x, edit->y + 4) == 0xFFFFFFu; }));
    pointer_release(dpy(), 1);
    // The editor is the settings window's child that covers it whole.
    ::Window editor = 0;
    ASSERT_TRUE(wait_until([&] {
        for (::Window w : child_windows(dpy(), settings)) {
            const Rect r = window_rect(dpy(), w).value_or(Rect{});
            if (r.width == 640 && r.height == 480 && window_viewable(dpy(), w)) editor = w;
        }
        return editor != 0 && read_pixel(dpy(), editor, 60, 200) == 0x808080u;   // the panel's frame
    }));
    const PixelGrab g = grab_pixels(dpy(), editor, 0, 0, 640, 480);
    ASSERT_EQ(g.width, 640);
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 479}, {30, 300}, {600, 100}, {320, 50}, {320, 400}})
        EXPECT_EQ(g.at(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(std::count(g.rgb.begin(), g.rgb.end(), 0x000000u) * 20 < 640 * 480, true) << "mostly black";
    key_tap(dpy(), XK_Escape);
    EXPECT_TRUE(wait_until([&] { return !window_exists(dpy(), editor); }));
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

// However ":configure" runs (a launcher press, a menu row pressed or chosen with Return), the new window
// carries the time of that input as its user time and becomes the active window, taking the focus from
// the window the user worked in.
TEST_F(SettingsEdit, NewWindowTakesTheFocusWithTheTimeOfThePressOrKeyThatOpenedIt)
{
    PanelRun panel(*server, {.config = "clock_on 0\n",
                             .appmenu = std::vector<MenuSpec>{menu_command("Settings", ":configure")},
                             .leftbox = configure_button()});
    TestClient editor({.title = "editor", .x = 600, .y = 100});
    const std::vector<::Window> parts = children_by_x(dpy(), panel.dock());
    ASSERT_GE(parts.size(), 2u);
    // openbox now and then keeps a press on the dock that comes right after a click that focused another
    // window (as synthetic input comes): it never reaches the panel. Such a click is made again, but
    // only once it has shown nothing for a while.
    const auto click_part_until = [&](std::size_t index, const std::function<bool()>& shown) {
        const std::optional<Rect> r = window_rect(dpy(), parts[index]);
        if (!r)
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            pointer_click(dpy(), r->x + 8, r->y + r->height / 2);
            if (wait_until(shown, std::chrono::seconds(5)))
                return true;
        }
        return false;
    };
    const auto settings_shown = [&] {
        settings = find_window_by_class(dpy(), root(), "vestrik-settings");
        return settings != 0 && window_viewable(dpy(), settings);
    };
    // Opens the application menu and waits until it holds the input (its picture is in after the grabs).
    const auto open_menu = [&]() -> Rect {
        Rect menu;
        EXPECT_TRUE(click_part_until(0, [&] {
            const std::vector<::Window> menus = popup_menu_windows(dpy());
            menu = menus.size() == 1 ? window_rect(dpy(), menus[0]).value_or(Rect{}) : Rect{};
            return menu.width > 4 && read_pixel(dpy(), menus[0], menu.width - 4, 2) == 0xFFFFFF;
        }));
        return menu;
    };
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"launcher press", [&] { click_part_until(1, settings_shown); }},
        {"menu row press",
         [&] {
             const Rect menu = open_menu();
             pointer_click(dpy(), menu.x + 10, menu.y + menu.height / 2);   // the only row
         }},
        {"menu key",
         [&] {
             open_menu();
             key_tap(dpy(), XK_Down);
             key_tap(dpy(), XK_Return);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const std::optional<Rect> e = window_rect(dpy(), editor.window());
        ASSERT_TRUE(e);
        pointer_click(dpy(), e->x + 20, e->y + 20);
        ASSERT_TRUE(wait_until([&] { return active() == editor.window(); })) << "active " << active();
        const long before = server_time();

        way.open();
        ASSERT_TRUE(wait_until(settings_shown)) << panel.process().stderr_text();
        EXPECT_TRUE(wait_until([&] { return user_time() >= before; })) << "user time " << user_time();
        EXPECT_TRUE(wait_until([&] { return active() == settings; })) << "active " << active();

        send_client_message(dpy(), root(), settings, "_NET_CLOSE_WINDOW", {CurrentTime, 2},
                            SubstructureNotifyMask | SubstructureRedirectMask);
        ASSERT_TRUE(wait_until([&] { return settings_gone(); }));
    }
}

// ":configure" with the window open on another desktop brings it back to the user with the focus.
TEST_F(SettingsEdit, OpenWindowOnAnotherDesktopComesBackWithTheFocus)
{
    PanelRun panel(*server, {.config = "clock_on 0\n", .appmenu = kMenu, .leftbox = configure_button()});
    open_settings(panel);
    ASSERT_TRUE(wait_until([&] { return active() == settings; })) << "active " << active();
    const auto current_desktop = [&] {
        const std::vector<long> d = get_cardinals(dpy(), root(), "_NET_CURRENT_DESKTOP");
        return d.empty() ? -1 : d[0];
    };
    request_desktop(dpy(), 1);
    ASSERT_TRUE(wait_until([&] { return current_desktop() == 1 && !window_viewable(dpy(), settings); }));
    const long before = server_time();

    open_settings(panel);
    EXPECT_TRUE(wait_until([&] { return active() == settings && window_viewable(dpy(), settings); }))
        << "active " << active() << " on desktop " << current_desktop();
    EXPECT_GE(user_time(), before);
    request_desktop(dpy(), 0);
    EXPECT_TRUE(wait_until([&] { return current_desktop() == 0; }));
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
