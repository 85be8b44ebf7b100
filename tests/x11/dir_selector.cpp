// The directory selector on a private server: its fallback to "/", marking and reporting selections,
// directories that vanish while shown, and names that are not UTF-8.
#include "support/suite.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "settings/dir_selector.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

// The 621 x 364 selector of the directory chooser: rows from y 37, 25 apart, at x 25.
constexpr int kW = 621, kH = 364, kRowY = 37, kPitch = 25;

// Gathers every path the selector reports through on_select, in the order reported, so a test can
// check both which choices were reported and how many times.
struct Selections {
    std::vector<std::string> paths;
};

// The selector hands back the user_data given to dir_selector_create, which open() sets to the
// fixture's own Selections.
void on_select(void* user_data, DirSelector*, const std::string& path)
{
    static_cast<Selections*>(user_data)->paths.push_back(path);
}

class DirSelectorTest : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        // One 800 x 600 server and one 700 x 400 parent serve the whole suite, which leaves room
        // for the 621 x 364 selector at the parent's origin.
        start_server_with_panel_layers({.width = 800, .height = 600});
        const DisplayState& ds = display_state();
        parent = XCreateSimpleWindow(ds.display, ds.root, 0, 0, 700, 400, 0, 0, 0);
        XMapWindow(ds.display, parent);
        // The parent must exist on the server before any test creates the selector inside it.
        XSync(ds.display, False);
    }
    static inline ::Window parent = 0;

    void SetUp() override
    {
        // Counts taken before each test, so TearDown can check that destroying the selector
        // released every handler and surface it installed.
        handlers_before = handler_count_for_testing();
        surfaces_before = live_surface_count_for_testing();
    }
    void TearDown() override
    {
        // The selector goes first, and its pending events are pumped, so the counts below see its
        // teardown finished.
        selector.reset();
        pump_panel_events();
        EXPECT_EQ(handler_count_for_testing(), handlers_before);
        EXPECT_EQ(live_surface_count_for_testing(), surfaces_before);
    }

    void open(const std::string& start)
    {
        // The selector is ready once its top-left pixel shows the 0xEDEDED ground, i.e. once it
        // has been drawn.
        selector = dir_selector_create(parent, 0, 0, kW, kH, start, 0, std::nullopt, on_select, &selections);
        ASSERT_TRUE(pump_panel_events_until(
            [&] { return read_pixel(server->display(), selector->window, 0, 0) == 0xEDEDEDu; }));
    }
    void click_row(int index)
    {
        XSync(display_state().display, False);
        // Clicks 10 pixels into the row: row 1, for example, is hit at y 37 + 25 + 10 = 72.
        pointer_click(server->display(), 40, kRowY + index * kPitch + 10);
        pump_panel_events();
    }
    // The band of row `index` as the window shows it: inverted (black ground) or not.
    bool row_marked(int index)
    {
        pump_panel_events();
        // Samples x 600, one pixel below the row's top, where a marked row shows black.
        return read_pixel(server->display(), selector->window, 600, kRowY + index * kPitch + 1) == 0x000000u;
    }

    DirSelectorPtr selector;
    Selections selections;
    // A fresh directory for each test, so listings hold only the files a test makes.
    TempDir dir;
    int handlers_before = 0;
    std::size_t surfaces_before = 0;
};

TEST_F(DirSelectorTest, AStartPathThatCannotBeListedShowsTheRoot)
{
    open((dir.path() / "missing").string());
    EXPECT_EQ(dir_selector_path(selector.get()), "/");
    EXPECT_NE(selector->entries.front().label, "<UP>");
}

TEST_F(DirSelectorTest, SelectingMarksOneRowAndReportsEachNewChoiceOnce)
{
    std::ofstream(dir.path() / "a.txt") << "x";
    std::ofstream(dir.path() / "b.txt") << "x";
    open(dir.str());  // <UP>, a.txt, b.txt
    // Clicking the marked row again reports nothing, which is why a.txt appears only once below.
    click_row(1);
    EXPECT_TRUE(row_marked(1));
    click_row(1);
    click_row(2);
    EXPECT_FALSE(row_marked(1));
    EXPECT_TRUE(row_marked(2));
    EXPECT_EQ(selections.paths, (std::vector<std::string>{dir.str() + "/a.txt", dir.str() + "/b.txt"}));
    // The gap between rows and the space below the last row hit nothing.
    XSync(display_state().display, False);
    // y 85 is 23 below row 1's top; y 187 is row 6's top, past b.txt in row 2.
    pointer_click(server->display(), 40, kRowY + kPitch + 23);
    pointer_click(server->display(), 40, kRowY + 6 * kPitch);
    pump_panel_events();
    EXPECT_EQ(selections.paths.size(), 2u);
}

TEST_F(DirSelectorTest, ADirectoryThatVanishedKeepsTheListing)
{
    fs::create_directory(dir.path() / "gone");
    std::ofstream(dir.path() / "file") << "x";
    open(dir.str());  // <UP>, gone/, file
    // Marks "file", then removes "gone" and clicks it: the listing cannot change to a directory
    // that no longer exists.
    click_row(2);
    fs::remove(dir.path() / "gone");
    click_row(1);
    EXPECT_EQ(dir_selector_path(selector.get()), dir.str());
    EXPECT_EQ(selector->selected, 2) << "the selection stays too";
    EXPECT_TRUE(row_marked(2));
    // "<UP>" lists the parent and starts at its top.
    click_row(0);
    EXPECT_EQ(dir_selector_path(selector.get()), dir.path().parent_path().string());
    EXPECT_EQ(selector->first, 0);
    EXPECT_EQ(selector->selected, -1);
}

TEST_F(DirSelectorTest, NamesThatAreNotUtf8AreShownAndSelectable)
{
    const std::string name = "\xff\xfe\x80-bad\xc3";
    std::ofstream(dir.path() / name) << "x";
    open(dir.str());
    // Only "<UP>" and the one file are listed, so the odd name was neither dropped nor split.
    ASSERT_EQ(selector->entries.size(), 2u);
    // Its row is drawn: some ink right of the row's start.
    const PixelGrab g = grab_pixels(server->display(), selector->window, 25, kRowY + kPitch, 80, 22);
    // White is the row's ground here, so any other pixel is drawn text.
    EXPECT_TRUE(std::any_of(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return p != 0xFFFFFFu; }));
    click_row(1);
    ASSERT_EQ(selections.paths.size(), 1u);
    EXPECT_EQ(selections.paths[0], dir.str() + "/" + name);
}

TEST_F(DirSelectorTest, ScrollingPagesByWholeRowsAndShowsArrowsOnlyWhenNeeded)
{
    for (int i = 0; i < 20; ++i)
        std::ofstream(dir.path() / ("f" + std::to_string(100 + i))) << "x";
    // "<UP>" plus 20 files is 21 rows; last == 12 means rows 0 to 12 are shown.
    open(dir.str());  // 21 rows, 13 shown
    EXPECT_EQ(selector->last, 12);
    // A 16 x 16 square at x 3 holds an arrow when any of its pixels differs from the ground.
    auto arrow_shown = [&](int y) {
        const PixelGrab g = grab_pixels(server->display(), selector->window, 3, y, 16, 16);
        return std::any_of(g.rgb.begin(), g.rgb.end(), [](std::uint32_t p) { return p != 0xEDEDEDu; });
    };
    EXPECT_FALSE(arrow_shown(176));
    EXPECT_TRUE(arrow_shown(202));
    XSync(display_state().display, False);
    pointer_click(server->display(), 3 + 8, 202 + 8);
    // Paging forward moves by whole rows: first becomes 13 and last reaches 20, the final row.
    ASSERT_TRUE(pump_panel_events_until([&] { return selector->first == 13; }));
    EXPECT_EQ(selector->last, 20);
    ASSERT_TRUE(pump_panel_events_until([&] { return arrow_shown(176) && !arrow_shown(202); }));
    // Button 4, the X wheel's up step, scrolls back until first is 1.
    pointer_click(server->display(), 300, 200, 4);
    ASSERT_TRUE(pump_panel_events_until([&] { return selector->first == 1; }));
}

}  // namespace
}  // namespace vestrik::test
