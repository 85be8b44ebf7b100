// The parts a dock shows and their order, as the `parts` setting names them, and the battery part over
// a power-supply directory the test writes.
#include "support/suite.h"
#include "support/panel_run.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// The tooltip windows on the screen: viewable children of the root of class "Vestrik", instance "tooltip".
std::vector<::Window> tooltips(::Display* dpy)
{
    std::vector<::Window> found;
    for (::Window w : child_windows(dpy, DefaultRootWindow(dpy))) {
        XClassHint hint{};
        if (!XGetClassHint(dpy, w, &hint))
            continue;
        const bool ours = std::string(hint.res_name) == "tooltip" && std::string(hint.res_class) == "Vestrik";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (ours && window_viewable(dpy, w))
            found.push_back(w);
    }
    return found;
}

// Writes a file whole, as the kernel's files change: a reader sees the old text or the new one.
void write_file(const fs::path& path, const std::string& text)
{
    const fs::path temporary = path.string() + ".new";
    std::ofstream(temporary) << text;
    fs::rename(temporary, path);
}

// A power-supply directory with mains and one battery.
void write_supplies(const fs::path& dir, bool charging)
{
    fs::create_directories(dir / "AC");
    fs::create_directories(dir / "BAT0");
    write_file(dir / "AC" / "type", "Mains\n");
    write_file(dir / "AC" / "online", charging ? "1\n" : "0\n");
    write_file(dir / "BAT0" / "type", "Battery\n");
    write_file(dir / "BAT0" / "status", charging ? "Charging\n" : "Discharging\n");
    write_file(dir / "BAT0" / "energy_full", "50000000\n");
    write_file(dir / "BAT0" / "energy_now", charging ? "40000000\n" : "28500000\n");
    write_file(dir / "BAT0" / "power_now", charging ? "13333333\n" : "12850000\n");
}

class Parts : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = kScreenW, .height = kScreenH, .window_manager = true});
    }
    void SetUp() override { pointer_move(dpy(), kScreenW / 2, kScreenH / 3); }
    void TearDown() override { pointer_move(dpy(), kScreenW / 2, kScreenH / 3); }

    std::vector<Rect> part_rects(::Window dock)
    {
        std::vector<Rect> rects;
        for (::Window w : children_by_x(dpy(), dock))
            rects.push_back(window_rect(dpy(), w).value_or(Rect{}));
        return rects;
    }
};

TEST_F(Parts, TheListOrdersTheDockAndItsMistakesAreSaidAndSkipped)
{
    PanelRun panel(*server, {.config = "clock_on 1\nparts { clock pager clock bogus \"nope\" }\n"});
    const std::vector<::Window> parts = children_by_x(dpy(), panel.dock());
    ASSERT_EQ(parts.size(), 2u);
    // The clock on the left in the dock's grey, the pager after it with the current desktop's blue, and
    // nothing stretching: the rest of the dock stays empty.
    EXPECT_EQ(read_pixel(dpy(), parts[0], 1, 1), 0xEDEDEDu);
    EXPECT_EQ(window_rect(dpy(), parts[0])->x, 0);
    const Rect pager = *window_rect(dpy(), parts[1]);
    EXPECT_EQ(read_pixel(dpy(), parts[1], 4, pager.height / 2), 0x376594u);
    EXPECT_LT(pager.x + pager.width, kScreenW / 2);

    const std::string said = panel.process().stderr_text();
    EXPECT_NE(said.find("'bogus' is not a value of 'parts'"), std::string::npos) << said;
    EXPECT_NE(said.find("vestrik: config: parts: unknown part 'nope'; skipped"), std::string::npos) << said;
    EXPECT_NE(said.find("vestrik: config: parts: 'clock' is named more than once; shown once"), std::string::npos)
        << said;
}

TEST_F(Parts, WithoutATaskbarTheFirstSpacerStretchesAndTheOthersAreGaps)
{
    PanelRun panel(*server, {.config = "clock_on 1 spacing 2\nparts { menu spacer clock spacer pager }\n"});
    const std::vector<Rect> r = part_rects(panel.dock());
    ASSERT_EQ(r.size(), 5u);
    // The fixed spacer is as wide as the spacing, with the spacing on each side; the pager ends the dock.
    EXPECT_EQ(r[1].x, r[0].x + r[0].width + 2);
    EXPECT_EQ(r[2].x, r[1].x + r[1].width + 2);
    EXPECT_EQ(r[3].width, 2);
    EXPECT_EQ(r[4].x, r[3].x + 2 + 2);
    EXPECT_EQ(r[4].x + r[4].width, kScreenW);
    EXPECT_GT(r[1].width, kScreenW / 2);
    EXPECT_TRUE(panel.process().stderr_text().empty()) << panel.process().stderr_text();
}

TEST_F(Parts, TheBatteryShowsItsStateAndFollowsTheFiles)
{
    TempDir power("vestrik-power");
    write_supplies(power.path(), false);
    PanelRun panel(*server, {.config = "clock_on 1\nparts { battery clock }\nbattery { path \"" + power.str() +
                                       "\" interval 1 }\n"},
                   Environment{{"LC_ALL", "C"}});
    const std::vector<Rect> r = part_rects(panel.dock());
    ASSERT_EQ(r.size(), 2u);
    const Rect dock = *window_rect(dpy(), panel.dock());

    pointer_move(dpy(), dock.x + r[0].x + r[0].width / 2, dock.y + r[0].height / 2);
    std::vector<::Window> shown;
    ASSERT_TRUE(wait_until([&] { return (shown = tooltips(dpy())).size() == 1; }));
    EXPECT_EQ(get_string(dpy(), shown[0], "_NET_WM_NAME"), "Battery: 57%, discharging, 2:13 left");

    const ::Window battery = children_by_x(dpy(), panel.dock())[0];
    const auto picture = [&] { return grab_pixels(dpy(), battery, 0, 0, r[0].width, r[0].height).rgb; };
    const std::vector<std::uint32_t> discharging = picture();

    // Plugged in: the next reading, a second later, shows it in the tooltip that stays up, and in the
    // part's picture (80% instead of 57%).
    write_supplies(power.path(), true);
    EXPECT_TRUE(wait_until([&] {
        shown = tooltips(dpy());
        return shown.size() == 1 &&
               get_string(dpy(), shown[0], "_NET_WM_NAME") == "Battery: 80%, charging, 0:45 until full";
    })) << (shown.empty() ? "no tooltip" : get_string(dpy(), shown[0], "_NET_WM_NAME").value_or("no name"));
    EXPECT_TRUE(wait_until([&] { return picture() != discharging; }));

    // Below `low` percent the part turns to its low colour.
    write_file(power.path() / "BAT0" / "energy_now", "2500000\n");
    EXPECT_TRUE(wait_until([&] {
        const std::vector<std::uint32_t> now = picture();
        return std::find(now.begin(), now.end(), 0xD01010u) != now.end();
    }));
}

TEST_F(Parts, WithoutABatteryThePartTakesNoRoom)
{
    TempDir power("vestrik-power");
    PanelRun panel(*server, {.config = "clock_on 1\nparts { battery clock }\nbattery { path \"" + power.str() +
                                       "\" }\n"});
    const std::vector<Rect> r = part_rects(panel.dock());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, 0);   // the clock, first
}

}  // namespace
}  // namespace vestrik::test
