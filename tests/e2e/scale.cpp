// The scale of the whole panel on a screen of high resolution: taken from Xft.dpi in the root window's
// X resources (as xrdb sets them), overridden by `scale` in the file, read again on SIGUSR1.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include "settings/settings_window.h"

#include <X11/Xatom.h>

#include <signal.h>

#include <algorithm>
#include <string>

namespace vestrik::test {
namespace {

constexpr std::uint32_t kGreen = 0x00FF00;

class Scale : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1280, .height = 1024, .window_manager = true}); }

    void TearDown() override
    {
        clients.clear();
        panel.reset();
        XDeleteProperty(dpy(), server->root(), atom(dpy(), "RESOURCE_MANAGER"));
        XSync(dpy(), False);
    }

    // The root's resources, as xrdb leaves them.
    void set_resources(const std::string& text)
    {
        XChangeProperty(dpy(), server->root(), atom(dpy(), "RESOURCE_MANAGER"), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(dpy(), False);
    }

    void start_panel(const std::string& config)
    {
        panel = std::make_unique<PanelRun>(*server, PanelFiles{.config = config});
    }

    int dock_height() const { return window_rect(dpy(), panel->dock()).value_or(Rect{}).height; }

    // A window whose icon is a green 64 x 64 square, which the taskbar shrinks to its icon size.
    void add_green_window()
    {
        std::vector<long> icon{64, 64};
        icon.resize(2 + 64 * 64, static_cast<long>(0xFF00FF00));
        clients.push_back(std::make_unique<TestClient>(TestClientOptions{.title = "green", .icon = icon}));
    }

    // The side of the green square on the taskbar, once it shows: its widest row and tallest column.
    int icon_side()
    {
        const ::Window bar = panel_parts(dpy(), panel->dock()).taskbar;
        int side = 0;
        wait_until([&] {
            const std::optional<Rect> r = window_rect(dpy(), bar);
            if (!r)
                return false;
            const PixelGrab grab = grab_pixels(dpy(), bar, 0, 0, std::min(r->width, 200), r->height);
            int widest = 0, tallest = 0;
            for (int y = 0; y < grab.height; ++y)
                widest = std::max<int>(widest, static_cast<int>(std::count_if(
                                                   grab.rgb.begin() + y * grab.width,
                                                   grab.rgb.begin() + (y + 1) * grab.width,
                                                   [](std::uint32_t p) { return p == kGreen; })));
            for (int x = 0; x < grab.width; ++x) {
                int n = 0;
                for (int y = 0; y < grab.height; ++y)
                    n += grab.at(x, y) == kGreen;
                tallest = std::max(tallest, n);
            }
            side = widest == tallest ? widest : -1;
            return side > 0;
        });
        return side;
    }

    std::unique_ptr<PanelRun> panel;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(Scale, XftDpiDoublesTheDockAndItsIcons)
{
    set_resources("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n");
    start_panel("clock_on 0\n");
    EXPECT_EQ(dock_height(), 64);
    add_green_window();
    EXPECT_EQ(icon_side(), 32);
}

TEST_F(Scale, ScaleInTheFileOverridesXftDpi)
{
    set_resources("Xft.dpi:\t192\n");
    start_panel("clock_on 0\nscale 1\n");
    EXPECT_EQ(dock_height(), 32);
    add_green_window();
    EXPECT_EQ(icon_side(), 16);
}

// Sizes given in pixels are scaled too; garbage in the resources means 1; a reload reads them again.
TEST_F(Scale, GivenSizesScaleAndAReloadReadsTheResourcesAgain)
{
    set_resources("Xft.dpi:\tlots\n");
    start_panel("clock_on 0\nheight 40\n");
    EXPECT_EQ(dock_height(), 40);
    set_resources("Xft.dpi:\t144\n");
    ASSERT_EQ(::kill(panel->process().pid(), SIGUSR1), 0);
    EXPECT_TRUE(wait_until([&] {
        // The dock is made anew by the reload.
        const ::Window dock = find_window_with_role(dpy(), server->root(), "Panel");
        return dock && window_rect(dpy(), dock).value_or(Rect{}).height == 60;
    })) << window_rect(dpy(), find_window_with_role(dpy(), server->root(), "Panel")).value_or(Rect{}).height;
}

// At scale 2 the settings window is twice its size: its picture, its buttons and where a press lands.
TEST_F(Scale, TheSettingsWindowDoublesAndItsButtonsFollow)
{
    PanelRun run(*server, {.config = "clock_on 0\nscale 2\n",
                           .leftbox = {{menu_command("Settings", ":configure", ":self-settings.png")}}});
    const std::vector<::Window> parts = children_by_x(dpy(), run.dock());
    ASSERT_GE(parts.size(), 2u);
    const Rect box = window_rect(dpy(), parts.at(1)).value_or(Rect{});
    pointer_click(dpy(), box.x + 8, box.y + box.height / 2);
    ::Window settings = 0;
    ASSERT_TRUE(wait_until([&] {
        settings = find_window_by_class(dpy(), server->root(), "vestrik-settings");
        return settings != 0 && window_viewable(dpy(), settings);
    })) << run.process().stderr_text();
    const Rect r = window_rect(dpy(), settings).value_or(Rect{});
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 960);

    // Done, where it is at twice the size (its middle lies outside a 640 x 480 window): held, its black
    // frame turns white; released, it writes the menu files and the window goes.
    const DialogButton done = *std::find_if(std::begin(kSettingsButtons), std::end(kSettingsButtons),
                                            [](const DialogButton& b) { return b.code == kDone; });
    const int fx = 2 * done.x, fy = 2 * (done.y + done.height / 2);
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, fx, fy) == 0x000000u; }));
    ASSERT_TRUE(pointer_move_onto(dpy(), settings, 2 * done.x + done.width, 2 * done.y + done.height));
    pointer_press(dpy(), 1);
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), settings, fx, fy) == 0xFFFFFFu; }));
    pointer_release(dpy(), 1);
    EXPECT_TRUE(wait_until([&] { return !window_exists(dpy(), settings) || !window_viewable(dpy(), settings); }));
    EXPECT_TRUE(wait_for_file(run.config_dir() / "appmenu"));
}

// What the settings window shows at one scale: its rows' pitch and the height of the ink of their text
// and of the path label, found in the pixels.
struct SettingsLook {
    int row_pitch = 0;
    int row_ink = 0;
    int label_ink = 0;
};

bool dark(std::uint32_t rgb)
{
    return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) < 3 * 128;
}

// The runs of rows [y0, y1) of a grab holding a dark pixel between columns x0 and x1: (start, length).
std::vector<std::pair<int, int>> ink_runs(const PixelGrab& g, int x0, int x1, int y0, int y1)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = y0; y < y1; ++y) {
        bool ink = false;
        for (int x = x0; x < x1 && !ink; ++x) ink = dark(g.at(x, y));
        if (!ink) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == y) ++runs.back().second;
        else runs.emplace_back(y, 1);
    }
    return runs;
}

class ScaledSettings : public Scale {
protected:
    // Opens the settings window of a panel at `scale` over a menu of two items of the same look.
    ::Window open_settings(int scale)
    {
        panel = std::make_unique<PanelRun>(
            *server, PanelFiles{.config = "clock_on 0\nscale " + std::to_string(scale) + "\n",
                                .appmenu = {{menu_command("Item A", "true"), menu_command("Item B", "true")}},
                                .leftbox = {{menu_command("Settings", ":configure", ":self-settings.png")}}});
        const std::vector<::Window> parts = children_by_x(dpy(), panel->dock());
        if (parts.size() < 2) return 0;
        const Rect box = window_rect(dpy(), parts.at(1)).value_or(Rect{});
        pointer_click(dpy(), box.x + 8, box.y + box.height / 2);
        ::Window settings = 0;
        wait_until([&] {
            settings = find_window_by_class(dpy(), server->root(), "vestrik-settings");
            return settings != 0 && window_viewable(dpy(), settings);
        });
        return settings;
    }

    // The pitch of the first two rows of pane A and the height of their text, and the ink of its path
    // label, once both rows show.
    SettingsLook look(::Window settings, int f)
    {
        const Rect list = settings_scaled(kSettingsLists[0], f);
        const Rect label = settings_scaled(kSettingsLabels[0], f);
        SettingsLook seen;
        wait_until([&] {
            // Only what is measured: a window as wide as the screen may reach past its edge.
            const PixelGrab g = grab_pixels(dpy(), settings, list.x, list.y, list.width, list.height / 2);
            const PixelGrab l = grab_pixels(dpy(), settings, label.x, label.y, label.width, label.height);
            if (g.width == 0 || l.width == 0) return false;
            const auto rows = ink_runs(g, kListRowsLeft * f, g.width, 0, g.height);
            const auto text = ink_runs(l, 0, l.width, 0, l.height);
            if (rows.size() < 2 || text.empty()) return false;
            seen = {rows[1].first - rows[0].first, rows[0].second, text[0].second};
            return true;
        });
        return seen;
    }
};

// At scale 2 the window's rows, their text and the path label are twice their size, a press lands on
// the row drawn under it, and the entry editor opens over the whole window with its buttons doubled.
TEST_F(ScaledSettings, RowsLabelsAndTheEntryEditorDouble)
{
    ::Window settings = open_settings(1);
    ASSERT_NE(settings, 0u) << panel->process().stderr_text();
    const SettingsLook one = look(settings, 1);
    ASSERT_GT(one.row_pitch, 0);
    panel.reset();
    ASSERT_TRUE(wait_until([&] { return !window_exists(dpy(), settings); }));

    settings = open_settings(2);
    ASSERT_NE(settings, 0u) << panel->process().stderr_text();
    const SettingsLook two = look(settings, 2);
    EXPECT_EQ(two.row_pitch, 2 * one.row_pitch);
    EXPECT_GE(two.row_ink * 10, one.row_ink * 18) << one.row_ink << " " << two.row_ink;
    EXPECT_GE(two.label_ink * 10, one.label_ink * 18) << one.label_ink << " " << two.label_ink;

    // A press in the middle of the second row selects it: its band turns dark, the first row's stays light.
    const Rect list = settings_scaled(kSettingsLists[0], 2);
    const int left = list.x + kListRowsLeft * 2;
    const auto band_dark = [&](int row) {
        const PixelGrab g = grab_pixels(dpy(), settings, left, list.y + row * two.row_pitch, 8, two.row_pitch);
        if (g.width == 0) return false;
        return std::count_if(g.rgb.begin(), g.rgb.end(), dark) * 2 > std::ssize(g.rgb);
    };
    ASSERT_TRUE(pointer_move_onto(dpy(), settings, left + 10, list.y + two.row_pitch * 3 / 2));
    pointer_press(dpy(), 1);
    pointer_release(dpy(), 1);
    EXPECT_TRUE(wait_until([&] { return band_dark(1); }));
    EXPECT_FALSE(band_dark(0));

    // Edit opens the editor on it, as large as the window; its Cancel, where it lies at twice the size,
    // closes it.
    const auto button = [](int code) {
        return *std::find_if(std::begin(kSettingsButtons), std::end(kSettingsButtons),
                             [&](const DialogButton& b) { return b.code == code; });
    };
    const DialogButton edit = button(kEditA);
    ASSERT_TRUE(pointer_move_onto(dpy(), settings, 2 * edit.x + edit.width, 2 * edit.y + edit.height));
    pointer_press(dpy(), 1);
    pointer_release(dpy(), 1);
    ::Window editor = 0;
    ASSERT_TRUE(wait_until([&] {
        for (::Window w : child_windows(dpy(), settings))
            if (window_viewable(dpy(), w) && window_rect(dpy(), w).value_or(Rect{}).width == 1280) editor = w;
        return editor != 0;
    }));
    const Rect editor_rect = window_rect(dpy(), editor).value_or(Rect{});
    EXPECT_EQ(editor_rect.height, 960);
    const DialogButton cancel = kEntryEditorButtons[1];
    ASSERT_TRUE(pointer_move_onto(dpy(), editor, 2 * cancel.x + cancel.width, 2 * cancel.y + cancel.height));
    // Its frame at twice the size lies outside a 640 x 480 dialog: black, white while held.
    const int fx = 2 * cancel.x + 1, fy = 2 * cancel.y + cancel.height;
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), editor, fx, fy) == 0x000000u; }));
    pointer_press(dpy(), 1);
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), editor, fx, fy) == 0xFFFFFFu; }));
    pointer_release(dpy(), 1);
    EXPECT_TRUE(wait_until([&] { return !window_exists(dpy(), editor); }));

    // So does the scan dialog: its Icon toggle, pressed where it lies at twice the size, turns dark, and
    // its Back closes it.
    const auto press_at = [&](::Window w, const DialogButton& b) {
        ASSERT_TRUE(pointer_move_onto(dpy(), w, 2 * b.x + b.width, 2 * b.y + b.height));
        pointer_press(dpy(), 1);
        pointer_release(dpy(), 1);
    };
    press_at(settings, button(kScan));
    ::Window scan = 0;
    ASSERT_TRUE(wait_until([&] {
        for (::Window w : child_windows(dpy(), settings))
            if (window_viewable(dpy(), w) && window_rect(dpy(), w).value_or(Rect{}).height == 960) scan = w;
        return scan != 0;
    }));
    const DialogButton icon = kScanToggles[1];
    press_at(scan, icon);
    // The white between its two frames, now inverted: two pixels wide at twice the size.
    EXPECT_TRUE(
        wait_until([&] { return read_pixel(dpy(), scan, 2 * icon.x + 3, 2 * icon.y + icon.height) == 0x000000u; }));
    press_at(scan, kScanButtons[6]);
    EXPECT_TRUE(wait_until([&] { return !window_exists(dpy(), scan); }));
}

}  // namespace
}  // namespace vestrik::test
