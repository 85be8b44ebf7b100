// The chooser dialogs on a private server, driven with XTest: navigating a temporary tree, OK and
// Cancel, the held-button rules, the icon preview, and no leaks after many open/close cycles.
#include "support/suite.h"
#include "support/dialog_picture_png.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/font.h"
#include "settings/chooser_pictures.h"
#include "settings/choosers.h"

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

// The test window the choosers open in, on the root at (kParentX, kParentY).
constexpr int kParentX = 10, kParentY = 10;
// File and icon choosers as the entry editor opens them: (50, 50), 550 x 420.
constexpr int kChooserX = 50, kChooserY = 50, kChooserW = 550, kChooserH = 420;
// Rows of a chooser's selector: the list area starts 37 pixels down (line height 22), rows 25 apart.
constexpr int kFirstRowY = 37, kRowPitch = 25, kRowX = 40;

// The owner of the chooser under test: it keeps the chooser and releases it when the chooser answers.
struct Done {
    ChooserPtr chooser;
    std::vector<std::string> paths;
    int cancels = 0;
    int open() const { return chooser ? 1 : 0; }
};

void on_done(void* user_data, const std::optional<std::string>& path)
{
    auto* done = static_cast<Done*>(user_data);
    if (path) done->paths.push_back(*path);
    else ++done->cancels;
    done->chooser.reset();
}

class Choosers : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server_with_panel_layers({.width = 800, .height = 600}); }


    void SetUp() override
    {
        const DisplayState& ds = display_state();
        parent = XCreateSimpleWindow(ds.display, ds.root, kParentX, kParentY, 700, 520, 0, 0, 0x336699);
        XMapWindow(ds.display, parent);
        pump_panel_events();
        handlers_before = handler_count_for_testing();
        surfaces_before = live_surface_count_for_testing();
        fs::create_directories(dir.path() / "sub" / "deeper");
        std::ofstream(dir.path() / "sub" / "deep.txt") << "x";
        std::ofstream(dir.path() / "a.txt") << "x";
    }
    void TearDown() override
    {
        done.chooser.reset();
        XDestroyWindow(display_state().display, parent);
        pump_panel_events();
        EXPECT_EQ(handler_count_for_testing(), handlers_before);
        EXPECT_EQ(live_surface_count_for_testing(), surfaces_before);
    }

    // Clicks at a position of the chooser (whose top-left is at (cx, cy) in the parent).
    void click_at(int cx, int cy, int x, int y, unsigned button = 1)
    {
        XSync(display_state().display, False);  // the chooser's windows exist before the pointer acts
        pointer_click(dpy(), kParentX + cx + x, kParentY + cy + y, button);
        pump_panel_events();
    }
    // Clicks row `index` of the selector of a file or icon chooser.
    void click_row(int index) { click_at(kChooserX, kChooserY, kRowX, kFirstRowY + index * kRowPitch + 10); }
    void click_button(const DialogButton& b, int cx = kChooserX, int cy = kChooserY)
    {
        click_at(cx, cy, b.x + b.width / 2, b.y + b.height / 2);
    }
    // Waits until the window shows pixels of the chooser (its strip's white next to the OK button).
    void settle(::Window w)
    {
        ASSERT_TRUE(pump_panel_events_until([&] { return read_pixel(dpy(), w, 2, kChooserH - 2) == 0xFFFFFFu; }));
    }
    std::string root() const { return dir.path().string(); }

    ::Window parent = 0;
    TempDir dir;
    Done done;
    int handlers_before = 0;
    std::size_t surfaces_before = 0;
};

TEST_F(Choosers, FileChooserNavigatesAndReturnsTheExactPathOnOk)
{
    const ChooserLayout layout = file_chooser_layout(kChooserW, kChooserH);
    done.chooser = file_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt, root(),
                                         on_done, &done);
    const ::Window w = chooser_window(*done.chooser);
    settle(w);
    // Rows: <UP>, sub/, a.txt. OK without a chosen file does nothing.
    click_button(layout.buttons[0]);
    EXPECT_EQ(done.open(), 1);
    click_row(1);  // into sub/: <UP>, deeper/, deep.txt
    click_row(1);  // into deeper/: <UP>
    click_row(0);  // back up to sub/
    click_row(2);  // deep.txt
    click_button(layout.buttons[0]);
    ASSERT_TRUE(pump_panel_events_until([&] { return !done.paths.empty(); }));
    EXPECT_EQ(done.paths, std::vector<std::string>{root() + "/sub/deep.txt"});
    EXPECT_EQ(done.open(), 0);
    XSync(display_state().display, False);
    EXPECT_FALSE(window_exists(dpy(), w));
}

TEST_F(Choosers, ADirectoryChangeForgetsTheChosenFileAndEscapeCancels)
{
    const ChooserLayout layout = file_chooser_layout(kChooserW, kChooserH);
    done.chooser = file_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt, root(),
                                     on_done, &done);
    settle(chooser_window(*done.chooser));
    click_row(2);  // a.txt
    click_row(1);  // into sub/: nothing is marked there
    click_button(layout.buttons[0]);
    EXPECT_EQ(done.open(), 1);
    EXPECT_TRUE(done.paths.empty());
    chooser_key(*done.chooser, XK_a);
    EXPECT_EQ(done.open(), 1);
    chooser_key(*done.chooser, XK_Escape);
    EXPECT_EQ(done.open(), 0);
    EXPECT_EQ(done.cancels, 1);
}

TEST_F(Choosers, CancelCallsNobodyAndOtherButtonsClearTheHeldButton)
{
    const ChooserLayout layout = file_chooser_layout(kChooserW, kChooserH);
    done.chooser = file_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt, root(),
                                         on_done, &done);
    const ::Window w = chooser_window(*done.chooser);
    settle(w);
    click_row(2);  // a.txt
    // Button 1 down on OK, then button 3: the held button is dropped and nothing happens on release.
    const DialogButton& ok = layout.buttons[0];
    XSync(display_state().display, False);
    pointer_move(dpy(), kParentX + kChooserX + ok.x + 5, kParentY + kChooserY + ok.y + 5);
    pointer_press(dpy(), 1);
    const auto ok_inverted = [&] { return read_pixel(dpy(), w, ok.x, ok.y + ok.height / 2) == 0xFFFFFFu; };
    ASSERT_TRUE(pump_panel_events_until(ok_inverted));
    pointer_press(dpy(), 3);
    pointer_release(dpy(), 3);
    pointer_release(dpy(), 1);
    pump_panel_events();
    EXPECT_EQ(done.open(), 1);
    EXPECT_TRUE(pump_panel_events_until([&] { return !ok_inverted(); })) << "the OK button stays pressed";
    // OK pressed, pointer moved off, released elsewhere: still OK.
    pointer_press(dpy(), 1);
    pointer_move(dpy(), kParentX + 400, kParentY + 30);
    pointer_release(dpy(), 1);
    ASSERT_TRUE(pump_panel_events_until([&] { return done.paths.size() == 1; }));
    EXPECT_EQ(done.paths[0], root() + "/a.txt");

    done.chooser = file_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt, root(), on_done, &done);
    click_row(2);
    click_button(layout.buttons[1]);
    ASSERT_TRUE(pump_panel_events_until([&] { return done.open() == 0; }));
    EXPECT_EQ(done.paths.size(), 1u);
}

TEST_F(Choosers, WheelAndArrowsScrollTheSelector)
{
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        std::ofstream(dir.path() / "sub" / name) << "x";
    }
    const ChooserLayout layout = file_chooser_layout(kChooserW, kChooserH);
    done.chooser = file_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt,
                                         root() + "/sub", on_done, &done);
    const ::Window w = chooser_window(*done.chooser);
    settle(w);
    // Rows: <UP>, deeper/, deep.txt, f00 ... f29. The 334-pixel list area shows 14 rows (0..13), so one
    // wheel turn down makes row 14 (f11) the first; the down arrow then again shows row 28 (f25) first.
    click_at(kChooserX, kChooserY, 200, 200, 5);
    click_row(0);
    click_at(kChooserX, kChooserY, 3 + 8, (377 - 22 - 12 - 45) / 2 + 34 + 26 + 8);
    click_row(1);
    click_button(layout.buttons[0]);
    ASSERT_TRUE(pump_panel_events_until([&] { return !done.paths.empty(); }));
    EXPECT_EQ(done.paths[0], root() + "/sub/f26.txt");
}

TEST_F(Choosers, DirectoryChooserReturnsTheDirectoryShown)
{
    done.chooser = dir_chooser_open(parent, root() + "/sub", on_done, &done);
    const ::Window w = chooser_window(*done.chooser);
    ASSERT_TRUE(pump_panel_events_until([&] { return read_pixel(dpy(), w, 1, 1) == 0xFFFFFFu; }));
    // The selector lies at (8, 78): rows start 37 pixels into it. Click deep.txt (row 2), then <UP>.
    click_at(0, 0, 8 + kRowX, 78 + kFirstRowY + 2 * kRowPitch + 10);
    click_at(0, 0, 8 + kRowX, 78 + kFirstRowY + 10);
    click_button(kDirChooserButtons[0], 0, 0);
    ASSERT_TRUE(pump_panel_events_until([&] { return !done.paths.empty(); }));
    EXPECT_EQ(done.paths[0], root());
}

// At factor 2 (a settings window on a scaled screen) the strip, its buttons and the selector's rows
// are twice their size, in a font twice as large, and presses land where they are drawn.
TEST_F(Choosers, AtFactorTwoRowsAndButtonsLieWhereTheyAreDrawn)
{
    constexpr int kW = 680, kH = 500;
    const ChooserLayout layout = file_chooser_layout(kW, kH, 2);
    EXPECT_EQ(layout.strip_y, kH - 2 * kStripHeight);
    EXPECT_EQ(layout.buttons[0].width, 2 * kFileStripButtons[0].width);
    done.chooser = file_chooser_open(parent, 0, 0, kW, kH, std::nullopt, root(), on_done, &done, 2);
    const ::Window w = chooser_window(*done.chooser);
    ASSERT_TRUE(pump_panel_events_until([&] { return read_pixel(dpy(), w, 2, kH - 2) == 0xFFFFFFu; }));
    const Font* font = font_open(":default", 24);
    ASSERT_NE(font, nullptr);
    const int first = font->line_height + 30, pitch = font->line_height + 6;
    // Rows: <UP>, sub/, a.txt; in sub/: <UP>, deeper/, deep.txt.
    click_at(0, 0, 2 * kRowX, first + pitch + pitch / 2);
    click_at(0, 0, 2 * kRowX, first + 2 * pitch + pitch / 2);
    const DialogButton ok = layout.buttons[0];
    click_at(0, 0, ok.x + ok.width - 4, ok.y + ok.height - 4);
    ASSERT_TRUE(pump_panel_events_until([&] { return !done.paths.empty(); }));
    EXPECT_EQ(done.paths, std::vector<std::string>{root() + "/sub/deep.txt"});
}

TEST_F(Choosers, IconPreviewShowsTheMiddleOfALargeIconAndCentresASmallOne)
{
    std::vector<std::uint32_t> big(48 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            big[static_cast<std::size_t>(y) * 48 + x] = 0xFF000040u | static_cast<std::uint32_t>(x * 5) << 16 |
                                                         static_cast<std::uint32_t>(y * 5) << 8;
    ASSERT_TRUE(write_png_argb(dir.path() / "big.png", 48, 48, big.data()));
    const std::vector<std::uint32_t> small(16 * 16, 0xFFC00000u);
    ASSERT_TRUE(write_png_argb(dir.path() / "Small.PNG", 16, 16, small.data()));

    const ChooserLayout layout = icon_chooser_layout(kChooserW, kChooserH);
    EXPECT_EQ(layout.preview_x, 259);
    EXPECT_EQ(layout.preview_y, 383);
    done.chooser = icon_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, root(), on_done, &done);
    const ::Window w = chooser_window(*done.chooser);
    settle(w);
    // Rows: <UP>, sub/, Small.PNG, big.png (a.txt is filtered out).
    click_row(3);
    ASSERT_TRUE(pump_panel_events_until(
        [&] { return read_pixel(dpy(), w, layout.preview_x, layout.preview_y) == (0x282840u); }));
    const PixelGrab g = grab_pixels(dpy(), w, layout.preview_x, layout.preview_y, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(g.at(x, y), big[static_cast<std::size_t>(y + 8) * 48 + x + 8] & 0xFFFFFFu) << x << "," << y;
    click_row(2);
    ASSERT_TRUE(pump_panel_events_until(
        [&] { return read_pixel(dpy(), w, layout.preview_x + 8, layout.preview_y + 8) == 0xC00000u; }));
    EXPECT_EQ(read_pixel(dpy(), w, layout.preview_x + 7, layout.preview_y + 8), 0xFFFFFFu);
    EXPECT_EQ(read_pixel(dpy(), w, layout.preview_x + 23, layout.preview_y + 23), 0xC00000u);
    EXPECT_EQ(read_pixel(dpy(), w, layout.preview_x + 24, layout.preview_y + 23), 0xFFFFFFu);
    click_button(layout.buttons[0]);
    ASSERT_TRUE(pump_panel_events_until([&] { return !done.paths.empty(); }));
    EXPECT_EQ(done.paths[0], root() + "/Small.PNG");
}

TEST_F(Choosers, IconChooserButtonsFollowTheDialogSize)
{
    const ChooserLayout icon = icon_chooser_layout(550, 420);
    EXPECT_EQ(icon.buttons[0].x, 182);
    EXPECT_EQ(icon.buttons[0].y, 385);
    EXPECT_EQ(icon.buttons[0].x + icon.buttons[0].width - 1, 245);
    EXPECT_EQ(icon.buttons[0].y + icon.buttons[0].height - 1, 410);
    EXPECT_EQ(icon.buttons[1].x, 302);
    EXPECT_EQ(icon.buttons[1].x + icon.buttons[1].width - 1, 365);
    const ChooserLayout file = file_chooser_layout(550, 420);
    EXPECT_EQ(file.strip_x, 198);
    EXPECT_EQ(file.strip_y, 377);
    EXPECT_EQ(file.buttons[0].x, 209);
    EXPECT_EQ(file.buttons[0].x + file.buttons[0].width - 1, 272);
}

TEST_F(Choosers, HundredOpenCloseCyclesLeaveNothingBehind)
{
    const ChooserLayout file = file_chooser_layout(kChooserW, kChooserH);
    const ChooserLayout icon = icon_chooser_layout(kChooserW, kChooserH);
    ::Display* d = display_state().display;
    for (int i = 0; i < 100; ++i) {
        switch (i % 4) {
        case 0:  // directory chooser, Cancel
            done.chooser = dir_chooser_open(parent, root(), on_done, &done);
            click_button(kDirChooserButtons[1], 0, 0);
            break;
        case 1:  // file chooser, a choice and OK
            done.chooser = file_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt, root(), on_done,
                              &done);
            click_row(2);
            click_button(file.buttons[0]);
            break;
        case 2:  // icon chooser, Cancel
            done.chooser = icon_chooser_open(parent, kChooserX, kChooserY, kChooserW, kChooserH, root(), on_done, &done);
            click_button(icon.buttons[1]);
            break;
        default: {  // all three over a window, released by their owner before it destroys the window,
                    // with a press still queued for each
            const ::Window owner = XCreateSimpleWindow(d, parent, 0, 0, 640, 480, 0, 0, 0);
            XMapWindow(d, owner);
            std::vector<ChooserPtr> open;
            open.push_back(dir_chooser_open(owner, root(), on_done, &done));
            open.push_back(file_chooser_open(owner, kChooserX, kChooserY, kChooserW, kChooserH, std::nullopt, root(),
                                             on_done, &done));
            open.push_back(icon_chooser_open(owner, kChooserX, kChooserY, kChooserW, kChooserH, root(), on_done,
                                             &done));
            XSync(d, False);
            pointer_move(dpy(), kParentX + kChooserX + icon.buttons[1].x + 5, kParentY + kChooserY + icon.buttons[1].y + 5);
            pointer_press(dpy(), 1);
            XSync(d, False);
            open.clear();
            XDestroyWindow(d, owner);
            pointer_release(dpy(), 1);
            break;
        }
        }
        ASSERT_TRUE(pump_panel_events_until([&] { return done.open() == 0; })) << "cycle " << i;
    }
    EXPECT_EQ(done.paths.size(), 25u);
    EXPECT_EQ(done.cancels, 50);
    EXPECT_EQ(handler_count_for_testing(), handlers_before);
    EXPECT_EQ(live_surface_count_for_testing(), surfaces_before);
    release_detached_segments();
    EXPECT_EQ(pending_detach_count_for_testing(), 0u);
    EXPECT_TRUE(child_windows(dpy(), parent).empty());
}

}  // namespace
}  // namespace vestrik::test
