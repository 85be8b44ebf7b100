// The scan dialog and the entry editor of the real panel, driven with real presses and keys over the
// settings window: a scan fills the application menu from a directory of desktop entries (and a second
// scan adds nothing); the dialog's edits of its directory lists outlive a reload of the settings; typing
// in the entry editor changes an entry, Escape leaves it as it was; keys reach the dialog wherever the
// pointer is; bytes that are not UTF-8 survive an edit; and a close through the window manager while
// input for a dialog is still queued leaves the panel running.
#include "support/suite.h"
#include "support/panel_run.h"

#include "gfx/font.h"
#include "gfx/start.h"
#include "menu/menu_file.h"
#include "settings/entry_editor.h"
#include "settings/scan_dialog.h"
#include "settings/settings_window.h"

#include <X11/keysym.h>

#include <signal.h>

#include <fstream>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

class ImportDialogs : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    static std::vector<MenuSpec> configure_button() { return {menu_command("Settings", ":configure")}; }

    ::Window clicked_box = 0;  // the launcher box clicked to open the settings window last

    // Clicks the launcher button that runs ":configure" and waits for the settings window.
    // Done rebuilds the launcher boxes as new windows, so a reopening waits for the new box: a click on
    // the old one, still there while the panel reloads, would be lost.
    void open_settings(PanelRun& panel)
    {
        ::Window box_window = 0;
        ASSERT_TRUE(wait_until([&] {
            std::vector<::Window> parts = children_by_x(dpy(), panel.dock());
            if (parts.size() < 2) return false;
            box_window = parts.at(1);
            return box_window != clicked_box && window_viewable(dpy(), box_window);
        }));
        clicked_box = box_window;
        const std::optional<Rect> box = window_rect(dpy(), box_window);
        ASSERT_TRUE(box);
        pointer_click(dpy(), box->x + 8, box->y + box->height / 2);
        ASSERT_TRUE(wait_until([&] {
            settings = find_window_by_class(dpy(), root(), "vestrik-settings");
            return settings != 0 && window_viewable(dpy(), settings);
        })) << panel.process().stderr_text();
        origin = window_rect(dpy(), settings).value_or(Rect{});
    }

    // The dialog laid over the settings window, once it is viewable.
    ::Window wait_dialog()
    {
        ::Window found = 0;
        EXPECT_TRUE(wait_until([&] {
            for (::Window child : child_windows(dpy(), settings)) {
                const auto r = window_rect(dpy(), child);
                if (r && r->width == 640 && r->height == 480 && window_viewable(dpy(), child)) found = child;
            }
            return found != 0;
        }));
        return found;
    }

    bool dialog_gone(::Window dialog) { return !window_exists(dpy(), dialog); }

    // Presses and releases a button of `window` (the settings window or a dialog on it), waiting until
    // the button shows held and then released: its black outer frame turns white while it is held. A
    // button that closes the window or covers it with a dialog is not watched after the release.
    void press(::Window window, const DialogButton& b, bool closes = false)
    {
        const int fx = b.x, fy = b.y + b.height / 2;
        ASSERT_TRUE(pointer_move_onto(dpy(), window, b.x + b.width / 2, b.y + b.height / 2)) << b.code;
        pointer_press(dpy(), 1);
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), window, fx, fy) == 0xFFFFFFu; })) << b.code;
        pointer_release(dpy(), 1);
        if (closes) return;
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), window, fx, fy) == 0x000000u; })) << b.code;
    }
    void press_settings(int code)
    {
        const bool covers = code == kDone || code == kScan || code == kEditA;
        for (const DialogButton& b : kSettingsButtons)
            if (b.code == code) return press(settings, b, covers);
        FAIL() << "no settings button " << code;
    }
    void press_scan(::Window dialog, int code)
    {
        for (const DialogButton& b : kScanButtons)
            if (b.code == code) return press(dialog, b, code == kScanBack);
        FAIL() << "no scan button " << code;
    }

    void click_first_row(int pane)
    {
        const Rect& r = kSettingsLists[static_cast<std::size_t>(pane)];
        ASSERT_TRUE(pointer_move_onto(dpy(), settings, r.x + 60, r.y + 8));
        pointer_press(dpy(), 1);
        pointer_release(dpy(), 1);
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, r.x + kListRowsLeft + 1, r.y + 1) == 0u; }));
    }

    // Done, then the window is gone and the files written.
    void done()
    {
        press_settings(kDone);
        ASSERT_TRUE(wait_until([&] { return !window_exists(dpy(), settings) || !window_viewable(dpy(), settings); }));
    }

    // One full scan: open the settings window, Scan in the scan dialog, Back, Done.
    void scan_and_save(PanelRun& panel)
    {
        ASSERT_NO_FATAL_FAILURE(open_settings(panel));
        press_settings(kScan);
        const ::Window dialog = wait_dialog();
        ASSERT_NE(dialog, 0u);
        press_scan(dialog, kScanScan);
        EXPECT_TRUE(wait_until([&] { return status_text_width(dialog) == text_width(kScanComplete); }))
            << status_text_width(dialog) << " != " << text_width(kScanComplete);
        press_scan(dialog, kScanBack);
        ASSERT_TRUE(wait_until([&] { return dialog_gone(dialog); }));
        done();
    }

    // Columns from the status line's left edge to its rightmost dark pixel.
    int status_text_width(::Window dialog)
    {
        const Rect& s = kScanStatus;
        const PixelGrab g = grab_pixels(dpy(), dialog, s.x, s.y, s.width, s.height);
        int right = 0;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if ((g.at(x, y) & 0xFF) < 0x80) right = std::max(right, x + 1);
        return right;
    }
    static int text_width(std::string_view text)
    {
        gfx_start(16, 8, 0);
        const TextBitmap bitmap = text_render(*font_open(":default", 12), text);
        int right = 0;
        for (int y = 0; y < bitmap.height; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                if (bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x] >= 0x80)
                    right = std::max(right, static_cast<int>(x) + 1);
        return right;
    }

    void type(std::string_view text)
    {
        for (char c : text) key_tap(dpy(), c == '-' ? XK_minus : c == ' ' ? XK_space : static_cast<unsigned>(c));
    }
    void tap(unsigned keysym, int times = 1)
    {
        for (int i = 0; i < times; ++i) key_tap(dpy(), keysym);
    }

    // What a window manager sends when the user closes the window: straight to the window, so that it is
    // queued before any input the test sends after it.
    void close_by_wm()
    {
        send_client_message(dpy(), settings, settings, "WM_PROTOCOLS",
                            {static_cast<long>(atom(dpy(), "WM_DELETE_WINDOW")), CurrentTime});
    }

    // The panel is alive and well: the settings window opens again.
    void expect_alive(PanelRun& panel)
    {
        ASSERT_TRUE(wait_until([&] { return !window_exists(dpy(), settings); }));
        EXPECT_TRUE(panel.process().running());
        const ::Window before = settings;
        clicked_box = 0;  // the boxes were not rebuilt: the same one opens the window again
        ASSERT_NO_FATAL_FAILURE(open_settings(panel));
        EXPECT_NE(settings, before);
        EXPECT_TRUE(panel.process().running()) << panel.process().stderr_text();
    }

    // Holds pointer button 1 down on a dialog button until the button shows held.
    void hold(::Window window, const DialogButton& b)
    {
        ASSERT_TRUE(pointer_move_onto(dpy(), window, b.x + b.width / 2, b.y + b.height / 2));
        pointer_press(dpy(), 1);
        ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), window, b.x, b.y + b.height / 2) == 0xFFFFFFu; }));
    }

    ::Window settings = 0;
    Rect origin;
};

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string text(const std::optional<std::string>& value)
{
    return value ? *value : "~";
}

// Commands as name|icon|command|origin, folders as name|icon[...].
std::string dump(const MenuList& list)
{
    std::string out;
    for (const auto& entry : list.entries) {
        if (!out.empty()) out += ' ';
        out += text(entry->name) + '|' + text(entry->icon);
        if (entry->is_folder()) out += '[' + dump(*entry->children) + ']';
        else out += '|' + text(entry->command) + '|' + text(entry->origin);
    }
    return out;
}

TEST_F(ImportDialogs, ScanFillsTheMenuAndASecondScanAddsNothing)
{
    TempDir data;
    const std::string apps = data.str() + "/applications", icons = data.str() + "/icons";
    write(apps + "/alpha.desktop", "[Desktop Entry]\nName=Alpha\nExec=alpha %U\nIcon=alpha\nCategories=Utility;\n");
    write(apps + "/beta.desktop", "[Desktop Entry]\nName=Beta\nExec=beta --x\nIcon=/opt/beta.png\nCategories=Education\n");
    write(apps + "/gamma.desktop", "[Desktop Entry]\nExec=gamma\nIcon=missing\n");
    write(apps + "/hidden.desktop", "[Desktop Entry]\nName=Hidden\nExec=hidden\nNoDisplay=true\n");
    write(icons + "/22x22/apps/alpha.png", "");
    write(icons + "/48x48/apps/alpha.png", "");
    PanelRun panel(*server, {.config = "clock_on 0\nmenu_shortcut_path { '" + apps + "' }\nmenu_icon_path { '" +
                                       icons + "' }\n",
                             .appmenu = std::vector<MenuSpec>{menu_command("Keep", "keep")},
                             .leftbox = configure_button()});
    const fs::path appmenu = panel.config_dir() / "appmenu";

    ASSERT_NO_FATAL_FAILURE(scan_and_save(panel));
    const std::string first = read_file(appmenu);
    const std::string want = "Accessories|:cat-accessories.png[Alpha|" + icons + "/48x48/apps/alpha.png|alpha|" +
                             apps + "/alpha.desktop] Education|[Beta|/opt/beta.png|beta --x|" + apps +
                             "/beta.desktop] Keep||keep| Other|:cat-other.png[gamma|missing|gamma|" + apps +
                             "/gamma.desktop]";
    EXPECT_EQ(dump(*menu_file_read(appmenu.string())), want);

    ASSERT_NO_FATAL_FAILURE(scan_and_save(panel));
    EXPECT_EQ(read_file(appmenu), first);
}

// The scan dialog edits the settings window's own copies of the directory lists: the settings read
// again (SIGUSR1) while the window is open leave the dialog's edits as they were, and its next scan
// searches the lists as edited.
TEST_F(ImportDialogs, AReloadKeepsTheDialogsEditsOfTheLists)
{
    TempDir data;
    const std::string kept = data.str() + "/kept", deleted = data.str() + "/deleted";
    write(kept + "/alpha.desktop", "[Desktop Entry]\nName=Alpha\nExec=alpha\nCategories=Utility;\n");
    write(deleted + "/beta.desktop", "[Desktop Entry]\nName=Beta\nExec=beta\nCategories=Utility;\n");
    const std::string config = "clock_on 0\nmenu_shortcut_path { '" + deleted + "' '" + kept +
                               "' }\nmenu_icon_path '" + data.str() + "/icons'\n";
    PanelRun panel(*server, {.config = config + "height 30\n",
                             .appmenu = std::vector<MenuSpec>{menu_command("Keep", "keep")},
                             .leftbox = configure_button()});
    const fs::path appmenu = panel.config_dir() / "appmenu";

    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    press_settings(kScan);
    const ::Window dialog = wait_dialog();
    ASSERT_NE(dialog, 0u);
    // The first directory's row, selected (drawn inverted), then deleted.
    ASSERT_TRUE(pointer_move_onto(dpy(), dialog, kScanList.x + 60, kScanList.y + 12));
    pointer_press(dpy(), 1);
    pointer_release(dpy(), 1);
    ASSERT_TRUE(wait_until(
        [&] { return read_pixel(dpy(), dialog, kScanList.x + kListRowsLeft + 1, kScanList.y + 1) == 0u; }));
    press_scan(dialog, kScanDelete);

    // The same lists read again, with the panel rebuilt at another height to show that it happened.
    std::ofstream(panel.config_dir() / "config") << config << "height 40\n";
    ASSERT_EQ(::kill(panel.process().pid(), SIGUSR1), 0);
    ASSERT_TRUE(wait_until([&] {
        std::vector<::Window> docks;
        find_windows_with_role(dpy(), root(), "Panel", docks);
        return docks.size() == 1 && window_rect(dpy(), docks[0]).value_or(Rect{}).height == 40;
    }));

    press_scan(dialog, kScanScan);
    EXPECT_TRUE(wait_until([&] { return status_text_width(dialog) == text_width(kScanComplete); }));
    press_scan(dialog, kScanBack);
    ASSERT_TRUE(wait_until([&] { return dialog_gone(dialog); }));
    ASSERT_NO_FATAL_FAILURE(done());
    const std::string saved = read_file(appmenu);
    EXPECT_NE(saved.find("Alpha"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Beta"), std::string::npos) << saved;
}

TEST_F(ImportDialogs, TypingInTheEntryEditorChangesTheEntryAndEscapeDoesNot)
{
    PanelRun panel(*server, {.config = "clock_on 0\n",
                             .appmenu = std::vector<MenuSpec>{menu_command("old", "old-cmd", ":folder.png")},
                             .leftbox = configure_button()});
    const fs::path appmenu = panel.config_dir() / "appmenu";
    const std::string before = read_file(appmenu);

    // Escape: typed text is thrown away.
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    click_first_row(0);
    press_settings(kEditA);
    ::Window editor = wait_dialog();
    ASSERT_NE(editor, 0u);
    type("xyz");
    tap(XK_Tab);
    type("abc");
    tap(XK_Escape);
    ASSERT_TRUE(wait_until([&] { return dialog_gone(editor); }));
    done();
    EXPECT_EQ(read_file(appmenu), before);

    // BackSpace, text, Tab to the command field, Return applies.
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    click_first_row(0);
    press_settings(kEditA);
    editor = wait_dialog();
    ASSERT_NE(editor, 0u);
    tap(XK_BackSpace, 3);
    type("new name");
    tap(XK_Tab, 2);
    tap(XK_BackSpace, 3);
    type("new");
    tap(XK_Return);
    ASSERT_TRUE(wait_until([&] { return dialog_gone(editor); }));
    done();
    EXPECT_EQ(dump(*menu_file_read(appmenu.string())), "new name|:folder.png|old-new|");
}

// OK held in the entry editor, the window closed by the window manager, then the release: the release
// and the keys after it were queued for a dialog that went with its window, and reach nobody.
TEST_F(ImportDialogs, CloseWithInputQueuedForTheEntryEditor)
{
    PanelRun panel(*server, {.config = "clock_on 0\n",
                             .appmenu = std::vector<MenuSpec>{menu_command("old", "old-cmd")},
                             .leftbox = configure_button()});
    const std::string before = read_file(panel.config_dir() / "appmenu");
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    click_first_row(0);
    press_settings(kEditA);
    const ::Window editor = wait_dialog();
    ASSERT_NE(editor, 0u);
    type("x");
    ASSERT_NO_FATAL_FAILURE(hold(editor, kEntryEditorButtons[0]));
    close_by_wm();
    pointer_release(dpy(), 1);
    tap(XK_Return);
    ASSERT_NO_FATAL_FAILURE(expect_alive(panel));
    EXPECT_EQ(read_file(panel.config_dir() / "appmenu"), before);
}

// The same for the scan dialog: Scan held (its release would start a scan into freed trees), the window
// closed, then the release and a click on Back.
TEST_F(ImportDialogs, CloseWithInputQueuedForTheScanDialog)
{
    TempDir data;
    write(data.str() + "/apps/a.desktop", "[Desktop Entry]\nName=A\nExec=a\n");
    PanelRun panel(*server, {.config = "clock_on 0\nmenu_shortcut_path { '" + data.str() + "/apps' }\n",
                             .leftbox = configure_button()});
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    press_settings(kScan);
    const ::Window dialog = wait_dialog();
    ASSERT_NE(dialog, 0u);
    ASSERT_NO_FATAL_FAILURE(hold(dialog, kScanButtons[0]));
    close_by_wm();
    pointer_release(dpy(), 1);
    const DialogButton& back = kScanButtons[6];
    pointer_click(dpy(), origin.x + back.x + 5, origin.y + back.y + 5);
    ASSERT_NO_FATAL_FAILURE(expect_alive(panel));
    EXPECT_FALSE(fs::exists(panel.config_dir() / "appmenu"));
}

// ":configure" while the window is open raises that window instead of opening a second one.
TEST_F(ImportDialogs, ConfigureAgainRaisesTheOpenWindow)
{
    PanelRun panel(*server, {.config = "clock_on 0\n", .leftbox = configure_button()});
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    const ::Window first = settings;
    press_settings(kNewSepA);
    const std::optional<Rect> box = window_rect(dpy(), clicked_box);
    ASSERT_TRUE(box);
    pointer_click(dpy(), box->x + 8, box->y + box->height / 2);
    std::vector<::Window> all;
    ASSERT_TRUE(wait_until([&] {
        all.clear();
        for (::Window w : get_windows(dpy(), root(), "_NET_CLIENT_LIST"))
            if (get_string(dpy(), w, "WM_CLASS").value_or("").starts_with("vestrik-settings")) all.push_back(w);
        return all.size() == 1;
    }));
    EXPECT_EQ(all[0], first);
    EXPECT_TRUE(window_viewable(dpy(), first));
}

// With the window focused, keys reach the entry editor with the pointer far outside the window.
TEST_F(ImportDialogs, TypingWithThePointerOutsideTheWindow)
{
    PanelRun panel(*server, {.config = "clock_on 0\n",
                             .appmenu = std::vector<MenuSpec>{menu_command("old", "old-cmd")},
                             .leftbox = configure_button()});
    const fs::path appmenu = panel.config_dir() / "appmenu";
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    click_first_row(0);
    press_settings(kEditA);
    const ::Window editor = wait_dialog();
    ASSERT_NE(editor, 0u);
    // The window manager gave the window the keyboard focus.
    ASSERT_TRUE(wait_until([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy(), &focus, &revert);
        return focus == settings;
    }));
    pointer_move(dpy(), origin.x + 700, origin.y + 10);  // right of the window
    type("z");
    tap(XK_Return);
    ASSERT_TRUE(wait_until([&] { return dialog_gone(editor); }));
    done();
    EXPECT_EQ(dump(*menu_file_read(appmenu.string())), "oldz||old-cmd|");
}

// Name, icon and command hold bytes that are not UTF-8: Edit and OK without typing write them back as
// they were.
TEST_F(ImportDialogs, BytesThatAreNotUtf8SurviveAnEdit)
{
    const std::string name = "Caf\xe9", icon = "/x/ic\xe9.png", command = "run \xff\xfe";
    PanelRun panel(*server, {.config = "clock_on 0\n",
                             .appmenu = std::vector<MenuSpec>{menu_command(name, command, icon)},
                             .leftbox = configure_button()});
    const fs::path appmenu = panel.config_dir() / "appmenu";
    const std::string before = read_file(appmenu);
    ASSERT_NO_FATAL_FAILURE(open_settings(panel));
    click_first_row(0);
    press_settings(kEditA);
    const ::Window editor = wait_dialog();
    ASSERT_NE(editor, 0u);
    press(editor, kEntryEditorButtons[0], true);
    ASSERT_TRUE(wait_until([&] { return dialog_gone(editor); }));
    done();
    EXPECT_EQ(read_file(appmenu), before);
}

}  // namespace
}  // namespace vestrik::test
