// The settings window in process against a private server: its window and picture, the buttons through
// real pointer input, Done and the close request, several windows, and menu files that are hostile.
#include "support/suite.h"
#include "support/panel_events.h"
#include "support/panel_run.h"
#include "support/dialog_picture_png.h"

#include "config/config.h"
#include "core/display.h"
#include "menu/menu_file.h"
#include "settings/settings_window.h"

#include <X11/Xutil.h>

#include <unistd.h>

#include <fstream>

namespace vestrik::test {
namespace {

constexpr int kX = 300;  // no window manager: the window lies where it asks to
constexpr int kY = 200;

class SettingsWindowTest : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server_with_panel_layers({.width = 1200, .height = 800}); }

    void SetUp() override
    {
        files = {std::nullopt, path("appmenu"), path("leftbox"), path("rightbox")};
    }
    void TearDown() override
    {
        // Whatever a test left open goes away as a close request would.
        if (SettingsWindow* sw = settings_window_current()) close_by_wm(sw->window);
    }

    TempDir dir;
    PanelConfig config;
    ConfigPaths files;
    int done_calls = 0;

    std::string path(const char* name) const { return (dir.path() / name).string(); }

    // Counts the Done calls and keeps the trees each handed over.
    static void count_done(void* data, MenuTrees& saved)
    {
        auto* test = static_cast<SettingsWindowTest*>(data);
        ++test->done_calls;
        test->saved = std::move(saved);
    }
    MenuTrees saved;

    SettingsWindow* open()
    {
        SettingsWindow* sw = open_settings_window(display_state().root, kX, kY, files, config,
                                                  count_done, this);
        EXPECT_TRUE(pump_panel_events_until([&] { return window_viewable(dpy(), sw->window); }));
        return sw;
    }

    void close_by_wm(::Window window)
    {
        send_client_message(dpy(), window, window, "WM_PROTOCOLS",
                            {static_cast<long>(atom(dpy(), "WM_DELETE_WINDOW")), CurrentTime});
        EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), window); }));
    }

    // Presses and releases pointer `button` over a button of the table, the release at (off_x, off_y)
    // from the press.
    void click_code(int code, unsigned button = 1, int off_x = 0, int off_y = 0)
    {
        for (const DialogButton& b : kSettingsButtons) {
            if (b.code != code) continue;
            const int x = kX + b.x + b.width / 2, y = kY + b.y + b.height / 2;
            pointer_move(dpy(), x, y);
            pointer_press(dpy(), button);
            pump_panel_events();
            pointer_move(dpy(), x + off_x, y + off_y);
            pointer_release(dpy(), button);
            pump_panel_events();
            return;
        }
        ADD_FAILURE() << "no button " << code;
    }

    // Clicks row `index` of a pane's list.
    void click_row(SettingsWindow* sw, int pane, std::size_t index)
    {
        const ListWidget* list = sw->pane_rows[static_cast<std::size_t>(pane)].list.get();
        ASSERT_LT(index, list->rows.size());
        const Rect& r = kSettingsLists[static_cast<std::size_t>(pane)];
        const ListRow& row = *list->rows[index];
        pointer_click(dpy(), kX + r.x + 40, kY + r.y + row.y - list->scroll + static_cast<int>(row.height) / 2);
        pump_panel_events();
    }

    // Names of a pane's rows, "-" for a separator.
    static std::string rows(SettingsWindow* sw, int pane)
    {
        std::string out;
        for (const auto& row : sw->pane_rows[static_cast<std::size_t>(pane)].list->rows) {
            const auto* entry = static_cast<const MenuEntry*>(row->user_data);
            if (!out.empty()) out += ' ';
            out += entry->kind == MenuKind::separator ? "-" : entry->name.value_or("?");
        }
        return out;
    }

    static std::string names(const MenuList& list)
    {
        std::string out;
        for (const auto& entry : list.entries) {
            if (!out.empty()) out += ' ';
            out += entry->kind == MenuKind::separator ? "-" : entry->name.value_or("?");
        }
        return out;
    }

    // True when some pixel of the rectangle (window coordinates) is dark: text was drawn there.
    bool has_text(::Window window, const Rect& r)
    {
        PixelGrab g = grab_pixels(dpy(), window, r.x, r.y, r.width, r.height);
        return std::any_of(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return (p & 0xFF) < 0x80; });
    }
};

TEST_F(SettingsWindowTest, OpensManagedWithDefaultEntryAndDoneWritesIt)
{
    SettingsWindow* sw = open();
    const ::Window w = sw->window;
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(dpy(), w, &attrs));
    EXPECT_EQ(attrs.width, 640);
    EXPECT_EQ(attrs.height, 480);
    EXPECT_FALSE(attrs.override_redirect);
    // Who the window is, for window managers and taskbars: no zero byte in the title.
    EXPECT_EQ(get_string(dpy(), w, "WM_NAME"), "Vestrik Settings");
    EXPECT_EQ(get_string(dpy(), w, "_NET_WM_NAME"), "Vestrik Settings");
    EXPECT_EQ(get_string(dpy(), w, "WM_CLASS"), std::string("vestrik-settings\0Vestrik\0", 25));
    EXPECT_EQ(get_cardinals(dpy(), w, "_NET_WM_PID"), std::vector<long>{::getpid()});
    EXPECT_TRUE(get_string(dpy(), w, "WM_CLIENT_MACHINE").value_or("").size() > 0);
    XWMHints* hints = XGetWMHints(dpy(), w);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && hints->input);
    XFree(hints);
    const std::vector<long> icon = get_cardinals(dpy(), w, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u);
    EXPECT_EQ(icon.size(), 2 + static_cast<std::size_t>(icon[0] * icon[1]));
    EXPECT_EQ(get_atom_names(dpy(), w, "WM_PROTOCOLS"), std::vector<std::string>{"WM_DELETE_WINDOW"});

    // An empty (missing) menu file gives one entry, in both panes, both on the root.
    EXPECT_EQ(rows(sw, 0), "Vestrik Settings");
    EXPECT_EQ(rows(sw, 1), "Vestrik Settings");
    EXPECT_TRUE(pump_panel_events_until([&] { return has_text(w, kSettingsLabels[0]) && has_text(w, kSettingsLabels[1]); }));

    settings_window_action(*sw, kDone);
    EXPECT_EQ(done_calls, 1);
    EXPECT_TRUE(settings_window_current() == nullptr);
    EXPECT_TRUE(pump_panel_events_until([&] { return !window_exists(dpy(), w); }));

    auto menu = menu_file_read(path("appmenu"));
    ASSERT_EQ(menu->size(), 1u);
    const MenuEntry& e = *menu->entries[0];
    EXPECT_EQ(e.kind, MenuKind::command);
    EXPECT_EQ(e.name, "Vestrik Settings");
    EXPECT_EQ(e.icon, ":self-settings.png");
    EXPECT_EQ(e.command, ":configure");
    EXPECT_EQ(e.origin, ":internal");
    EXPECT_EQ(read_file(path("leftbox")), "E");
    EXPECT_EQ(read_file(path("rightbox")), "E");
    // What Done handed over is what it wrote.
    ASSERT_EQ(saved.menu_root->size(), 1u);
    EXPECT_EQ(saved.menu_root->entries[0]->name, "Vestrik Settings");
    EXPECT_EQ(saved.menu_root->entries[0]->command, ":configure");
    EXPECT_TRUE(saved.left_box->empty());
    EXPECT_TRUE(saved.right_box->empty());
}

// On a first start the window shows what the panel's menu offers (the installed applications), and Done
// keeps it; a menu file with entries, or a damaged one, is shown as it is.
TEST_F(SettingsWindowTest, FirstStartShowsTheOfferedApplicationsAndDoneKeepsThem)
{
    settings_window_set_first_menu([] {
        std::unique_ptr<MenuList> offered = menu_list_new();
        menu_entry_add(*offered, std::string("Editor"), std::nullopt, false).command = "editor";
        return offered;
    });
    SettingsWindow* sw = open();
    EXPECT_EQ(rows(sw, 0), "Editor - Vestrik Settings");
    settings_window_action(*sw, kDone);
    EXPECT_EQ(names(*menu_file_read(path("appmenu"))), "Editor - Vestrik Settings");

    // Not a first start any more: what the file holds.
    sw = open();
    EXPECT_EQ(rows(sw, 0), "Editor - Vestrik Settings");
    close_by_wm(sw->window);
    std::ofstream(path("appmenu"), std::ios::binary) << "damaged";
    sw = open();
    EXPECT_EQ(rows(sw, 0), "Vestrik Settings");
    close_by_wm(sw->window);
    settings_window_set_first_menu(nullptr);
}

TEST_F(SettingsWindowTest, PictureShowsEveryButtonFrameAndTheOutlines)
{
    EXPECT_FALSE(write_dialog_picture_png(settings_picture(), "settings").empty());
    SettingsWindow* sw = open();
    PixelGrab g = grab_pixels(dpy(), sw->window, 0, 0, 640, 480);
    ASSERT_EQ(g.width, 640);
    for (const DialogButton& b : kSettingsButtons) {
        SCOPED_TRACE(b.code);
        EXPECT_EQ(g.at(b.x, b.y + b.height / 2), 0x000000u);                // outer frame
        EXPECT_EQ(g.at(b.x + b.width - 1, b.y + b.height / 2), 0x000000u);
        EXPECT_EQ(g.at(b.x + 2, b.y + b.height / 2), 0x000000u);            // inner frame
        int dark = 0;  // the label or the arrow inside the inner frame
        for (int y = b.y + 4; y < b.y + b.height - 4; ++y)
            for (int x = b.x + 4; x < b.x + b.width - 4; ++x) dark += (g.at(x, y) & 0xFF) < 0x80;
        EXPECT_GT(dark, 4);
    }
    // Outlines just outside the lists and labels; white between them and the buttons.
    for (const Rect& r : {kSettingsLists[0], kSettingsLists[1], kSettingsLabels[0], kSettingsLabels[1]}) {
        EXPECT_NE(g.at(r.x - 1, r.y + r.height / 2), 0xFFFFFFu);
        EXPECT_NE(g.at(r.x + r.width, r.y + r.height / 2), 0xFFFFFFu);
    }
    EXPECT_EQ(g.at(320, 250), 0xFFFFFFu);
    // The heading between the top button rows.
    int heading = 0;
    for (int y = 4; y < 30; ++y)
        for (int x = 200; x < 440; ++x) heading += (g.at(x, y) & 0xFF) < 0x80;
    EXPECT_GT(heading, 20);
}

TEST_F(SettingsWindowTest, ReleaseOffTheButtonActsAndOtherPointerButtonsDoNothing)
{
    SettingsWindow* sw = open();
    const DialogButton& item = kSettingsButtons[26];
    ASSERT_EQ(item.code, kNewItemA);

    // Held down: the button is inverted.
    pointer_move(dpy(), kX + item.x + 30, kY + item.y + 12);
    pointer_press(dpy(), 1);
    EXPECT_TRUE(pump_panel_events_until([&] { return read_pixel(dpy(), sw->window, item.x, item.y + 12) == 0xFFFFFFu; }));
    pointer_move(dpy(), kX + 320, kY + 250);  // far off the button
    pointer_release(dpy(), 1);
    pump_panel_events();
    EXPECT_EQ(rows(sw, 0), "Vestrik Settings New Command");
    EXPECT_EQ(rows(sw, 1), "Vestrik Settings New Command");
    EXPECT_TRUE(pump_panel_events_until([&] { return read_pixel(dpy(), sw->window, item.x, item.y + 12) == 0u; }));

    click_code(kNewItemA, 3);
    click_code(kNewItemA, 2);
    EXPECT_EQ(rows(sw, 0), "Vestrik Settings New Command");
}

TEST_F(SettingsWindowTest, RestrictionsPerCodeAndList)
{
    SettingsWindow* sw = open();
    struct Case {
        int show;    // code that picks the list shown by the pane
        int code;
        bool acts;   // whether the pane's folder gains an entry
    } cases[] = {
        {kShowTrashA, kNewFolderA, false}, {kShowTrashA, kNewSepA, false},   {kShowTrashA, kNewItemA, false},
        {kShowLeftA, kNewFolderA, false},  {kShowLeftA, kNewSepA, false},    {kShowLeftA, kNewItemA, true},
        {kShowRightB, kNewFolderB, false}, {kShowRightB, kNewSepB, false},   {kShowRightB, kNewItemB, true},
        {kShowRootB, kNewFolderB, true},   {kShowRootA, kNewSepA, true},     {kShowTrashB, kNewItemB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.show << " then " << c.code);
        const int pane = c.code == kNewFolderA || c.code == kNewItemA || c.code == kNewSepA ? 0 : 1;
        settings_window_action(*sw, c.show);
        const std::size_t before = sw->panes[static_cast<std::size_t>(pane)].folder->size();
        settings_window_action(*sw, c.code);
        EXPECT_EQ(sw->panes[static_cast<std::size_t>(pane)].folder->size(), before + (c.acts ? 1 : 0));
    }

    // Up does nothing on the root, the trash and the boxes; Up from a folder goes to the root.
    for (int show : {kShowRootA, kShowTrashA, kShowLeftA, kShowRightA}) {
        settings_window_action(*sw, show);
        MenuList* shown = sw->panes[0].folder;
        settings_window_action(*sw, kParentA);
        EXPECT_EQ(sw->panes[0].folder, shown);
    }
    settings_window_action(*sw, kShowRootA);
    MenuEntry* folder = nullptr;
    for (auto& e : sw->menu_root->entries)
        if (e->is_folder()) folder = e.get();
    ASSERT_NE(folder, nullptr);
    pane_show(sw->panes[0], folder->children.get());
    settings_window_action(*sw, kParentA);
    EXPECT_EQ(sw->panes[0].folder, sw->menu_root.get());
}

TEST_F(SettingsWindowTest, CloseRequestDiscardsEverything)
{
    write_menu_file(path("appmenu"), {menu_command("a", "true"), menu_folder("F", {menu_command("b", "true")})});
    write_menu_file(path("leftbox"), {menu_command("l", "true")});
    const std::string appmenu = read_file(path("appmenu")), leftbox = read_file(path("leftbox"));

    SettingsWindow* sw = open();
    settings_window_action(*sw, kShowLeftB);
    click_row(sw, 0, 0);
    settings_window_action(*sw, kAcrossA);
    settings_window_action(*sw, kNewItemA);
    EXPECT_EQ(rows(sw, 1), "l a");
    close_by_wm(sw->window);

    EXPECT_TRUE(settings_window_current() == nullptr);
    EXPECT_EQ(done_calls, 0);
    EXPECT_EQ(read_file(path("appmenu")), appmenu);
    EXPECT_EQ(read_file(path("leftbox")), leftbox);
    EXPECT_FALSE(std::filesystem::exists(path("rightbox")));
}

TEST_F(SettingsWindowTest, DoubleClickEntersAFolderAndTheTrashSurvivesASave)
{
    write_menu_file(path("appmenu"), {menu_folder("F", {menu_command("b", "true"), menu_folder("G", {})}),
                                      menu_command("a", "true")});
    SettingsWindow* sw = open();
    click_row(sw, 0, 0);
    click_row(sw, 0, 0);
    EXPECT_EQ(rows(sw, 0), "b G");
    EXPECT_EQ(sw->panes[0].folder, sw->menu_root->entries[0]->children.get());

    // b to the trash, then the empty folder G to the trash with the arrow.
    click_row(sw, 0, 0);
    settings_window_action(*sw, kDeleteA);
    EXPECT_EQ(rows(sw, 1), "b");
    click_row(sw, 0, 0);
    settings_window_action(*sw, kAcrossA);
    EXPECT_EQ(rows(sw, 1), "b G");
    settings_window_action(*sw, kDone);
    EXPECT_EQ(done_calls, 1);

    // The trash comes back as the trash; a folder in it comes back at the end of the root.
    SettingsWindow* again = open();
    EXPECT_EQ(names(*again->trash), "b");
    EXPECT_EQ(names(*again->menu_root), "F a G");
    EXPECT_EQ(names(*menu_file_read(path("appmenu"))), "F a G");  // what the panel's menu reads
}

TEST_F(SettingsWindowTest, OpeningAgainRaisesTheOpenWindow)
{
    write_menu_file(path("appmenu"), {menu_command("a", "true")});
    SettingsWindow* first = open();
    settings_window_action(*first, kNewSepA);
    const ::Window other = XCreateSimpleWindow(dpy(), DefaultRootWindow(dpy()), kX, kY, 100, 100, 0, 0, 0);
    XMapRaised(dpy(), other);
    XSync(dpy(), False);
    SettingsWindow* second = open_settings_window(display_state().root, kX, kY, files, config,
                                                  count_done, this);
    EXPECT_EQ(second, first);
    EXPECT_EQ(rows(first, 0), "a -");  // the same window, edits and all
    // Raised above the window that covered it.
    EXPECT_TRUE(pump_panel_events_until([&] {
        ::Window root_return, parent_return, *children = nullptr;
        unsigned count = 0;
        XQueryTree(dpy(), DefaultRootWindow(dpy()), &root_return, &parent_return, &children, &count);
        const bool top = count > 0 && children[count - 1] == first->window;
        if (children) XFree(children);
        return top;
    }));
    XDestroyWindow(dpy(), other);
}

// Done writes all three files or none; a failure keeps the window, the edits and a message that names
// the file and the reason.
TEST_F(SettingsWindowTest, FailedDoneChangesNoFileAndKeepsTheWindow)
{
    write_menu_file(path("appmenu"), {menu_command("a", "true")});
    write_menu_file(path("leftbox"), {menu_command("l", "true")});
    write_menu_file(path("rightbox"), {});
    ASSERT_EQ(::chmod(path("rightbox").c_str(), 0444), 0);
    const std::string appmenu = read_file(path("appmenu")), leftbox = read_file(path("leftbox")),
                      rightbox = read_file(path("rightbox"));

    SettingsWindow* sw = open();
    settings_window_action(*sw, kShowRightB);
    click_row(sw, 0, 0);
    settings_window_action(*sw, kAcrossA);  // a into the right box
    settings_window_action(*sw, kDone);
    ASSERT_EQ(settings_window_current(), sw);
    EXPECT_EQ(settings_window_message(*sw), "rightbox: Permission denied");
    EXPECT_TRUE(pump_panel_events_until([&] { return has_text(sw->window, kSettingsMessage); }));
    EXPECT_EQ(done_calls, 0);
    EXPECT_EQ(read_file(path("appmenu")), appmenu);
    EXPECT_EQ(read_file(path("leftbox")), leftbox);
    EXPECT_EQ(read_file(path("rightbox")), rightbox);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "no temporary file left";

    // Made writable again, the same edits are saved.
    ASSERT_EQ(::chmod(path("rightbox").c_str(), 0644), 0);
    settings_window_action(*sw, kDone);
    EXPECT_EQ(done_calls, 1);
    EXPECT_EQ(names(*menu_file_read(path("rightbox"))), "a");
    EXPECT_EQ(names(*menu_file_read(path("appmenu"))), "");
}

// A damaged file is read as far as it goes; the window says so, and Done keeps the original beside it.
TEST_F(SettingsWindowTest, DamagedFileIsKeptBesideTheNewOne)
{
    write_menu_file(path("leftbox"), {menu_command("l", "true"), menu_command("m", "true")});
    std::string damaged = read_file(path("leftbox"));
    damaged.resize(damaged.size() - 6);  // cut inside the second command
    std::ofstream(path("leftbox"), std::ios::binary) << damaged;

    SettingsWindow* sw = open();
    settings_window_action(*sw, kShowLeftA);
    EXPECT_EQ(rows(sw, 0), "l");
    EXPECT_EQ(settings_window_message(*sw), "leftbox is damaged: Done keeps it as leftbox~");
    settings_window_action(*sw, kDone);
    EXPECT_EQ(done_calls, 1);
    EXPECT_EQ(read_file(path("leftbox~")), damaged);
    EXPECT_EQ(names(*menu_file_read(path("leftbox"))), "l");
}

// A message wider than its line goes on in a second one, under it between the path labels: nothing of
// it is cut ("leftbox: Too many levels of symbolic…" lost the reason).
TEST_F(SettingsWindowTest, LongMessagesShowWhole)
{
    ASSERT_EQ(::symlink("leftbox", path("leftbox").c_str()), 0);  // a link to itself
    SettingsWindow* sw = open();
    const auto shown_whole = [&](const std::string& message) {
        const std::vector<std::string> lines = settings_message_lines(message);
        ASSERT_EQ(lines.size(), 2u) << message;
        EXPECT_EQ(lines[0] + " " + lines[1], message);
        EXPECT_TRUE(pump_panel_events_until([&] {
            return has_text(sw->window, kSettingsMessageLines[0]) && has_text(sw->window, kSettingsMessageLines[1]);
        })) << message;
    };
    EXPECT_EQ(settings_window_message(*sw), "leftbox is damaged: Done keeps it as leftbox~");
    shown_whole(settings_window_message(*sw));
    settings_window_action(*sw, kDone);
    ASSERT_EQ(settings_window_current(), sw);
    EXPECT_EQ(settings_window_message(*sw), "leftbox: Too many levels of symbolic links");
    shown_whole(settings_window_message(*sw));
}

TEST_F(SettingsWindowTest, WithoutPathsNothingIsWrittenButDoneStillCompletes)
{
    SettingsWindow* sw = open_settings_window(display_state().root, kX, kY, ConfigPaths{}, PanelConfig{}, count_done, this);
    EXPECT_EQ(rows(sw, 0), "Vestrik Settings");
    settings_window_action(*sw, kDone);
    EXPECT_EQ(done_calls, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A folder nested 10 000 deep: opened, shown with its path label, climbed, and written back unchanged.
TEST_F(SettingsWindowTest, FolderNestedTenThousandDeep)
{
    auto root = menu_list_new();
    MenuList* list = root.get();
    for (int i = 0; i < 10000; ++i) list = menu_folder_add(*list, "deep", "").children.get();
    menu_entry_add(*list, "bottom", "", false).command = "true";
    ASSERT_TRUE(menu_file_write(path("appmenu"), *root, nullptr));
    const std::string bytes = read_file(path("appmenu"));

    SettingsWindow* sw = open();
    EXPECT_EQ(rows(sw, 0), "deep");
    MenuList* deepest = sw->menu_root.get();
    while (!deepest->entries.empty() && deepest->entries[0]->is_folder())
        deepest = deepest->entries[0]->children.get();
    pane_show(sw->panes[0], deepest);
    EXPECT_EQ(rows(sw, 0), "bottom");
    EXPECT_TRUE(pump_panel_events_until([&] { return has_text(sw->window, kSettingsLabels[0]); }));
    click_code(kParentA);
    EXPECT_EQ(rows(sw, 0), "deep");
    settings_window_action(*sw, kDone);
    EXPECT_EQ(read_file(path("appmenu")), bytes);
}

}  // namespace
}  // namespace vestrik::test
