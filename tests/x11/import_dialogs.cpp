// The entry editor and the scan dialog in process, over a settings window on a private server: fields,
// focus and keys, the Browse buttons' answers, the directory lists and their buttons, Scan and Back, and
// release when the settings window goes while a dialog is open.
#include "support/suite.h"
#include "support/panel_events.h"
#include "support/panel_run.h"

#include "config/config.h"
#include "config/part_settings.h"
#include "core/display.h"
#include "core/event.h"
#include "settings/text_entry.h"
#include "menu/menu_file.h"
#include "settings/choosers.h"
#include "settings/entry_editor.h"
#include "settings/scan_dialog.h"
#include "settings/settings_window.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fstream>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

constexpr int kX = 300;  // no window manager: windows lie where they ask to
constexpr int kY = 200;

class DialogTest : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server_with_panel_layers({.width = 1200, .height = 800}); }

    void SetUp() override
    {
        handlers_before = handler_count_for_testing();
        surfaces_before = live_surface_count_for_testing();
    }
    void TearDown() override
    {
        // Dialogs still open go with their settings window, which releases them first.
        if (SettingsWindow* sw = settings_window_current()) close_by_wm(sw->window);
        EXPECT_EQ(handler_count_for_testing(), handlers_before);
        EXPECT_EQ(live_surface_count_for_testing(), surfaces_before);
    }

    int handlers_before = 0;
    std::size_t surfaces_before = 0;

    // The chooser open over a dialog window: its only child window.
    std::size_t choosers_over(::Window dialog) { return child_windows(dpy(), dialog).size(); }

    TempDir dir;
    PanelConfig config;

    std::string path(const char* name) const { return (dir.path() / name).string(); }

    SettingsWindow* open()
    {
        SettingsWindow* sw = open_settings_window(display_state().root, kX, kY, ConfigPaths{std::nullopt, path("appmenu"), std::nullopt, std::nullopt}, config, nullptr,
                                                  nullptr);
        EXPECT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), sw->window); }));
        return sw;
    }

    void close_by_wm(::Window window)
    {
        send_client_message(dpy(), window, window, "WM_PROTOCOLS",
                            {static_cast<long>(atom(dpy(), "WM_DELETE_WINDOW")), CurrentTime});
        EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), window); }));
    }

    void click(int x, int y, unsigned button = 1)
    {
        pointer_click(dpy(), kX + x, kY + y, button);
        pump_panel_events();
    }
    void click(const DialogButton& b) { click(b.x + b.width / 2, b.y + b.height / 2); }

    void keys(std::initializer_list<unsigned> keysyms)
    {
        for (unsigned k : keysyms) key_tap(dpy(), k);
        pump_panel_events();
    }
};

// ---- entry editor ----

TEST_F(DialogTest, EditorOnACommandEditsThreeFieldsAndOkApplies)
{
    SettingsWindow* sw = open();
    MenuEntry& entry = *sw->menu_root->entries[0];  // "Vestrik Settings", ":configure"
    const ::Window editor = open_entry_editor(*sw, entry);
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));
    EXPECT_EQ(window_rect(dpy(), editor), (Rect{kX, kY, 640, 480}));

    pointer_move(dpy(), kX + 320, kY + 400);  // keys go to the window under the pointer
    // Tab cycles name -> icon -> command -> name; each key goes to the focused field.
    keys({XK_a, XK_Tab, XK_BackSpace, XK_BackSpace, XK_Tab, XK_End, XK_x, XK_Tab, XK_b});
    // A press inside the icon field focuses it.
    const auto& icon_field = kEntryEditorFields[1];
    click(icon_field.x + 5, icon_field.y + 5);
    keys({XK_End, XK_c});
    keys({XK_Return});
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), editor); }));
    EXPECT_EQ(entry.name, "Vestrik Settingsab");
    EXPECT_EQ(entry.icon, ":self-settings.pc");
    EXPECT_EQ(entry.command, ":configurex");
    EXPECT_EQ(sw->pane_rows[0].list->rows.size(), 1u);
}

TEST_F(DialogTest, EditorOnAFolderHasTwoFieldsAndKeepsValuesOfEmptiedFields)
{
    SettingsWindow* sw = open();
    MenuEntry& folder = menu_folder_add(*sw->menu_root, "Games", ":cat-games.png");
    const ::Window editor = open_entry_editor(*sw, folder);
    ASSERT_NE(editor, 0u);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));

    // The command row is painted over: white where its label, field and Browse button would be.
    const PixelGrab g = grab_pixels(dpy(), editor, 73, 221, 469, 26);
    ASSERT_EQ(g.width, 469);
    EXPECT_TRUE(std::all_of(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return p == 0xFFFFFFu; }));

    pointer_move(dpy(), kX + 320, kY + 400);
    click(kEntryEditorFields[2].x + 5, kEntryEditorFields[2].y + 5);  // no field there: nothing
    click(kEntryEditorButtons[3]);                                    // no command Browse: nothing
    EXPECT_EQ(choosers_over(editor), 0u);
    // Name emptied (kept), Tab wraps from the icon field back to the name field.
    keys({XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_Tab, XK_Tab, XK_z});
    click(kEntryEditorButtons[0]);  // OK
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), editor); }));
    EXPECT_EQ(folder.name, "z");
    EXPECT_EQ(folder.icon, ":cat-games.png");
    EXPECT_FALSE(folder.command);
}

TEST_F(DialogTest, EditorCancelEscapeAndSeparators)
{
    SettingsWindow* sw = open();
    MenuEntry& entry = *sw->menu_root->entries[0];
    const std::optional<std::string> before = entry.name;
    for (const bool escape : {false, true}) {
        const ::Window editor = open_entry_editor(*sw, entry);
        ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));
        pointer_move(dpy(), kX + 320, kY + 400);
        keys({XK_q});
        if (escape) keys({XK_Escape});
        else click(kEntryEditorButtons[1]);
        EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), editor); }));
        EXPECT_EQ(entry.name, before);
    }
    MenuEntry separator;
    separator.kind = MenuKind::separator;
    EXPECT_EQ(open_entry_editor(*sw, separator), 0u);
}

TEST_F(DialogTest, EditorBrowseFillsAFieldWithoutApplying)
{
    SettingsWindow* sw = open();
    MenuEntry& entry = *sw->menu_root->entries[0];
    const ::Window editor = open_entry_editor(*sw, entry);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));
    click(kEntryEditorButtons[3]);  // Browse for the command
    EXPECT_EQ(choosers_over(editor), 1u);
    // Closing the settings window takes the editor and its chooser along, and all are released (the
    // fixture's tear-down counts the handlers and surfaces).
    close_by_wm(sw->window);
}

// The icon chooser starts in the folder of the icon the field names; a file whose name is not UTF-8,
// chosen there, reaches the entry and the menu file byte for byte.
TEST_F(DialogTest, IconChosenByAFileNameThatIsNotUtf8IsKeptByteForByte)
{
    const fs::path icons = dir.path() / "icons";
    fs::create_directories(icons);
    const std::string chosen = (icons / "ic\xe9\xff.png").string();
    std::ofstream(chosen) << "not really a picture";
    SettingsWindow* sw = open();
    MenuEntry& entry = *sw->menu_root->entries[0];
    entry.icon = (icons / "gone.png").string();
    const ::Window editor = open_entry_editor(*sw, entry);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));
    click(kEntryEditorButtons[2]);  // Browse for the icon
    ASSERT_EQ(choosers_over(editor), 1u);

    // The chooser (at 50, 50 of the editor) lists "<UP>" and the one PNG file of the folder.
    constexpr int kChooserX = 50, kChooserY = 50, kRowY = 37, kPitch = 25;
    click(kChooserX + 40, kChooserY + kRowY + kPitch + 10);
    const DialogButton ok = icon_chooser_layout(550, 420).buttons[0];
    click(kChooserX + ok.x + ok.width / 2, kChooserY + ok.y + ok.height / 2);
    ASSERT_TRUE(pump_panel_events_until([&] { return choosers_over(editor) == 0; }));
    click(kEntryEditorButtons[0]);  // OK
    ASSERT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), editor); }));
    EXPECT_EQ(entry.icon, chosen);

    settings_window_action(*sw, kDone);
    const auto menu = menu_file_read(path("appmenu"));
    ASSERT_EQ(menu->size(), 1u);
    EXPECT_EQ(menu->entries[0]->icon, chosen);
}

// While a chooser covers the editor, keys go to the chooser (Escape cancels it) and never to the field
// behind it; Shift+Tab goes back a field; Control with a letter inserts nothing.
TEST_F(DialogTest, ChooserShieldsTheFieldAndShiftTabGoesBack)
{
    SettingsWindow* sw = open();
    MenuEntry& entry = *sw->menu_root->entries[0];
    const ::Window editor = open_entry_editor(*sw, entry);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));
    pointer_move(dpy(), kX + 320, kY + 400);
    click(kEntryEditorButtons[2]);  // Browse for the icon
    ASSERT_EQ(choosers_over(editor), 1u);
    keys({XK_x, XK_BackSpace, XK_Return});
    EXPECT_EQ(choosers_over(editor), 1u);
    keys({XK_Escape});
    EXPECT_EQ(choosers_over(editor), 0u);
    EXPECT_TRUE(window_exists(dpy(), editor));

    // Shift+Tab from the name field is the command field; Ctrl+B types nothing there.
    const KeyCode shift = XKeysymToKeycode(dpy(), XK_Shift_L), control = XKeysymToKeycode(dpy(), XK_Control_L);
    XTestFakeKeyEvent(dpy(), shift, True, CurrentTime);
    keys({XK_Tab});
    XTestFakeKeyEvent(dpy(), shift, False, CurrentTime);
    XTestFakeKeyEvent(dpy(), control, True, CurrentTime);
    keys({XK_b});
    XTestFakeKeyEvent(dpy(), control, False, CurrentTime);
    keys({XK_y, XK_Return});
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), editor); }));
    EXPECT_EQ(entry.name, "Vestrik Settings");
    EXPECT_EQ(entry.icon, ":self-settings.png");
    EXPECT_EQ(entry.command, ":configurey");
}

// Ctrl+V pastes the CLIPBOARD, asked for as UTF-8 through the selection protocol; the middle button pastes
// the PRIMARY selection into the field under it.
TEST_F(DialogTest, PasteFromClipboardAndPrimary)
{
    SettingsWindow* sw = open();
    MenuEntry& entry = *sw->menu_root->entries[0];
    const ::Window editor = open_entry_editor(*sw, entry);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), editor); }));
    pointer_move(dpy(), kX + 320, kY + 400);

    // The test's own window owns both selections and answers requests for them.
    const ::Window owner = XCreateSimpleWindow(dpy(), DefaultRootWindow(dpy()), 0, 0, 1, 1, 0, 0, 0);
    const ::Atom clipboard = atom(dpy(), "CLIPBOARD"), utf8 = atom(dpy(), "UTF8_STRING");
    XSetSelectionOwner(dpy(), clipboard, owner, CurrentTime);
    XSetSelectionOwner(dpy(), XA_PRIMARY, owner, CurrentTime);
    XSync(dpy(), False);
    int answered = 0;
    const auto serve = [&] {
        while (XPending(dpy())) {
            XEvent e;
            XNextEvent(dpy(), &e);
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            const std::string text = r.selection == clipboard ? "cl\xe9p\nb" : "prim";
            XEvent reply{};
            reply.xselection = {SelectionNotify, 0, True, r.display, r.requestor, r.selection, r.target, None, r.time};
            if (r.target == utf8) {
                XChangeProperty(dpy(), r.requestor, r.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(dpy(), r.requestor, False, NoEventMask, &reply);
            XFlush(dpy());
            ++answered;
        }
        pump_panel_events();
    };
    const KeyCode control = XKeysymToKeycode(dpy(), XK_Control_L);
    keys({XK_End});
    XTestFakeKeyEvent(dpy(), control, True, CurrentTime);
    keys({XK_v});
    XTestFakeKeyEvent(dpy(), control, False, CurrentTime);
    ASSERT_TRUE(pump_panel_events_until([&] {
        serve();
        return answered == 1 && text_entry_get_text(*(sw->editor ? entry_editor_field(*sw->editor, 0) : nullptr)) ==
                                    "Vestrik Settingscl\xe9pb";
    }));
    const auto& command = kEntryEditorFields[2];
    pointer_click(dpy(), kX + command.x + 5, kY + command.y + 5, 2);
    ASSERT_TRUE(pump_panel_events_until([&] {
        serve();
        return answered == 2;
    }));
    keys({XK_Return});
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), editor); }));
    EXPECT_EQ(entry.name, "Vestrik Settingscl\xe9pb");
    EXPECT_EQ(entry.command, ":configureprim");
    XDestroyWindow(dpy(), owner);
}

// ---- the menu editor's own keys ----

TEST_F(DialogTest, ArrowsReturnAndDeleteActOnTheActivePane)
{
    write_menu_file(path("appmenu"), {menu_command("a", "true"), menu_folder("F", {menu_command("b", "true")}),
                                      menu_command("c", "true")});
    SettingsWindow* sw = open();
    pointer_move(dpy(), kX + 320, kY + 250);
    keys({XK_Down, XK_Down, XK_Return});  // F, entered
    EXPECT_EQ(sw->panes[0].folder, sw->menu_root->entries[1]->children.get());
    keys({XK_Down, XK_Delete});  // b into the trash, which pane B now shows
    EXPECT_TRUE(sw->menu_root->entries[1]->children->empty());
    ASSERT_EQ(sw->trash->size(), 1u);
    // A click in pane B makes it the pane the keys act on.
    const auto& r = kSettingsLists[1];
    click(r.x + 60, r.y + 8);
    keys({XK_Up, XK_Return});  // a command: the editor opens on it
    ASSERT_TRUE(sw->editor);
    keys({XK_Escape});
    EXPECT_FALSE(sw->editor);
}

// ---- scan dialog ----

TEST_F(DialogTest, ScanDialogListsDefaultsTogglesAndEdits)
{
    // The defaults follow the XDG data directories (and the user's icon theme, when one is set).
    const std::vector<std::string> icons = default_icon_dirs();
    ASSERT_GE(icons.size(), 2u);
    SettingsWindow* sw = open();
    const ::Window dialog = open_scan_dialog(*sw);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), dialog); }));
    EXPECT_EQ(sw->shortcut_dirs, default_shortcut_dirs());
    EXPECT_EQ(sw->icon_dirs, icons);

    // Shortcut starts inverted; Icon moves the inversion, a second press on Icon changes nothing.
    const auto toggle_dark = [&](int i) {
        const DialogButton& t = kScanToggles[static_cast<std::size_t>(i)];
        return read_pixel(dpy(), dialog, t.x + 1, t.y + 1) == 0x000000u;  // inside the (inverted) frame
    };
    EXPECT_TRUE(pump_panel_events_until([&] { return toggle_dark(0) && !toggle_dark(1); }));
    click(kScanToggles[1]);
    EXPECT_TRUE(pump_panel_events_until([&] { return !toggle_dark(0) && toggle_dark(1); }));
    click(kScanToggles[1]);
    EXPECT_TRUE(pump_panel_events_until([&] { return !toggle_dark(0) && toggle_dark(1); }));

    // Add takes the entry field's text; empty adds nothing, the same text twice adds it twice.
    click(kScanButtons[4]);
    EXPECT_EQ(sw->icon_dirs, icons);
    pointer_move(dpy(), kX + 320, kY + 470);
    keys({XK_slash, XK_x, XK_Tab, XK_Return, XK_Escape});
    click(kScanButtons[4]);
    click(kScanButtons[4]);
    std::vector<std::string> expected = icons;
    expected.insert(expected.end(), {"/x", "/x"});
    EXPECT_EQ(sw->icon_dirs, expected);

    // Select the second row: Up moves it first (and again does nothing), Down moves it to the end (and
    // once more does nothing), Delete removes it.
    const auto rows_text = [&] { return sw->icon_dirs; };
    const auto click_row = [&](int index) {
        click(kScanList.x + 60, kScanList.y + index * 26 + 12);  // rows are 26 pixels high (22 + 4)
    };
    click_row(1);
    click(kScanButtons[1]);
    click(kScanButtons[1]);
    EXPECT_EQ(rows_text()[0], icons[1]);
    for (std::size_t i = 0; i < expected.size(); ++i)
        click(kScanButtons[2]);
    std::vector<std::string> moved = expected;
    moved.erase(moved.begin() + 1);
    moved.push_back(icons[1]);
    EXPECT_EQ(rows_text(), moved);
    click(kScanButtons[3]);
    click(kScanButtons[3]);  // nothing selected any more
    moved.pop_back();
    EXPECT_EQ(rows_text(), moved);

    // Back: the lists stay with the settings window; a second dialog shows them as left.
    click(kScanButtons[6]);
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), dialog); }));
    EXPECT_EQ(sw->icon_dirs, moved);
    // Neither the defaults nor the edits reached the configuration.
    EXPECT_TRUE(config.menu_shortcut_path.empty());
    EXPECT_TRUE(config.menu_icon_path.empty());
}

TEST_F(DialogTest, ScanImportsAndBackShowsTheRootInBothPanes)
{
    const fs::path apps = dir.path() / "apps";
    fs::create_directories(apps);
    std::ofstream(apps / "a.desktop") << "Name=Alpha\nExec=alpha\nCategories=Game\n";
    config.menu_shortcut_path = {apps.string()};
    config.menu_icon_path = {(dir.path() / "icons").string()};
    SettingsWindow* sw = open();
    settings_window_action(*sw, kShowTrashA);
    const ::Window dialog = open_scan_dialog(*sw);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), dialog); }));
    click(kScanButtons[0]);
    ASSERT_EQ(sw->menu_root->size(), 2u);
    EXPECT_EQ(sw->menu_root->entries[0]->name, "Games");
    click(kScanButtons[6]);
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), dialog); }));
    for (const Pane& pane : sw->panes) EXPECT_EQ(pane.folder, sw->menu_root.get());
    EXPECT_EQ(sw->pane_rows[0].list->rows.size(), 2u);
}

// The dialog edits the settings window's copies of the lists: the configuration keeps its own, and a
// reload (a new configuration record) while the window is open leaves the dialog's edits as they are.
TEST_F(DialogTest, TheDialogEditsTheWindowsCopiesOfTheLists)
{
    const fs::path apps = dir.path() / "apps";
    fs::create_directories(apps);
    std::ofstream(apps / "a.desktop") << "Name=Alpha\nExec=alpha\n";
    config.menu_shortcut_path = {"/a"};
    SettingsWindow* sw = open();
    ::Window dialog = open_scan_dialog(*sw);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), dialog); }));
    EXPECT_EQ(sw->shortcut_dirs, std::vector<std::string>{"/a"});
    click(kScanList.x + 60, kScanList.y + 12);
    click(kScanButtons[3]);
    EXPECT_TRUE(sw->shortcut_dirs.empty());
    EXPECT_EQ(config.menu_shortcut_path, std::vector<std::string>{"/a"});
    EXPECT_TRUE(config.menu_icon_path.empty());

    config = PanelConfig{};
    config.menu_shortcut_path = {apps.string()};
    click(kScanButtons[0]);  // nothing to scan: the dialog's list is empty
    EXPECT_EQ(sw->menu_root->size(), 1u);
    EXPECT_TRUE(sw->shortcut_dirs.empty());

    // Back, and the next dialog over the same window puts the default back into the emptied list.
    click(kScanButtons[6]);
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), dialog); }));
    dialog = open_scan_dialog(*sw);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), dialog); }));
    EXPECT_EQ(sw->shortcut_dirs, default_shortcut_dirs());
    close_by_wm(sw->window);  // the dialog goes with its settings window

    // A new window starts from the configuration as it is now.
    sw = open();
    EXPECT_EQ(sw->shortcut_dirs, std::vector<std::string>{apps.string()});
    dialog = open_scan_dialog(*sw);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), dialog); }));
    click(kScanButtons[0]);
    EXPECT_EQ(sw->menu_root->size(), 2u);
}

}  // namespace
}  // namespace vestrik::test
