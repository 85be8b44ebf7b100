// Icons at the size of their cell, in the default look and a dark one: a window's icon is made from the
// smallest image it offers that covers the taskbar's icon cell, or grown from its largest, and centred
// in the cell; a launcher icon file of another size is scaled to its button and centred.
#include "support/suite.h"
#include "support/dialog_picture_png.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vestrik::test {
namespace {

struct Look {
    const char* name;
    std::string config;        // what the look sets beside the taskbar's icon cell
    std::uint32_t panel_bg;    // behind the launcher icons
    std::uint32_t taskbar_bg;  // behind a window's icon
};

const Look kLooks[] = {
    {"Default", "", 0xEDEDED, 0xEDEDED},
    {"Dark",
     "bg 0x202020\n"
     "taskbar { bg 0x303030 fg 0xE0E0E0 border 0x707070 active 0xFFFFFF }\n"
     "pager_style { border 0x101010 }\n",
     0x202020, 0x303030},
};

// Quadrants of four colours, red green / blue yellow, that survive scaling away from their seams; a
// pattern of another orientation tells the images of a window apart.
constexpr std::uint32_t kQuadrants[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
constexpr std::uint32_t kMirrored[] = {0xFFFF00, 0x0000FF, 0x00FF00, 0xFF0000};

std::uint32_t quadrant(const std::uint32_t (&colours)[4], int x, int y, int side)
{
    return colours[(y >= side / 2) * 2 + (x >= side / 2)];
}

void add_icon(std::vector<long>& list, int side, const std::uint32_t (&colours)[4])
{
    list.push_back(side);
    list.push_back(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            list.push_back(static_cast<long>(0xFF000000u | quadrant(colours, x, y, side)));
}

// Within a channel step or two: shrinking averages in linear light and truncates.
bool near(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (d < -2 || d > 2)
            return false;
    }
    return true;
}

class IconSizes : public ServerSuite, public ::testing::WithParamInterface<Look> {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }

    void TearDown() override
    {
        clients.clear();
        panel.reset();
    }

    void start_panel(const std::string& config, const PanelFiles& more = {})
    {
        PanelFiles files = more;
        files.config = "clock_on 0\n" + GetParam().config + config;
        panel = std::make_unique<PanelRun>(*server, files);
    }

    // Whether the square of side pixels at (x, y) of the window shows the pattern, judged at the middle
    // of each quadrant and at its outer corner, one pixel in, and the background just around the square.
    bool shows_square(::Window w, int x, int y, int side, const std::uint32_t (&colours)[4], std::uint32_t bg,
                      std::string& seen, bool sides = true)
    {
        seen.clear();
        const auto check = [&](int px, int py, std::uint32_t want) {
            const std::uint32_t got = read_pixel(dpy(), w, px, py);
            if (near(got, want))
                return true;
            char text[96];
            std::snprintf(text, sizeof text, "(%d,%d) is %06x, not %06x", px, py, got, want);
            seen = text;
            return false;
        };
        const int q = side / 4, last = side - 2;
        for (int qy : {q, side - q - 1})
            for (int qx : {q, side - q - 1})
                if (!check(x + qx, y + qy, quadrant(colours, qx, qy, side)))
                    return false;
        for (int cy : {1, last})
            for (int cx : {1, last})
                if (!check(x + cx, y + cy, quadrant(colours, cx, cy, side)))
                    return false;
        const int mid = side / 2 - 1;
        if (sides && !(check(x - 1, y + mid, bg) && check(x + side, y + mid, bg)))
            return false;
        return check(x + mid, y - 1, bg) && check(x + mid, y + side, bg) && check(x + 1, y - 1, bg) &&
               check(x + side - 2, y + side, bg);
    }

    // The taskbar's first button shows the window's icon as a side x side square at (x, y).
    void expect_window_icon(TestClientOptions options, int x, int y, int side, const std::uint32_t (&colours)[4])
    {
        clients.push_back(std::make_unique<TestClient>(std::move(options)));
        const ::Window bar = panel_parts(dpy(), panel->dock()).taskbar;
        ASSERT_NE(bar, 0u);
        std::string seen;
        EXPECT_TRUE(wait_until([&] { return shows_square(bar, x, y, side, colours, GetParam().taskbar_bg, seen); }))
            << seen;
    }

    std::unique_ptr<PanelRun> panel;
    std::vector<std::unique_ptr<TestClient>> clients;
};

// taskbar { icon_size 32 } on a 40-pixel panel: the cell starts at (4, 4), right of the outline and the
// three pixels of left space, with three rows above it and three below inside the outline (the
// active window's frame takes two of them).
constexpr const char* kBigCell = "height 40\ntaskbar { icon_size 32 }\n";

TEST_P(IconSizes, WindowIconShrunkFromTheLargerImage)
{
    start_panel(kBigCell);
    std::vector<long> icon;
    add_icon(icon, 16, kMirrored);
    add_icon(icon, 48, kQuadrants);
    expect_window_icon({.title = "two sizes", .icon = icon}, 4, 4, 32, kQuadrants);
}

TEST_P(IconSizes, WindowIconGrownFromASmallerImage)
{
    start_panel(kBigCell);
    std::vector<long> icon;
    add_icon(icon, 16, kQuadrants);
    expect_window_icon({.title = "small only", .icon = icon}, 4, 4, 32, kQuadrants);
}

// A 16-pixel image in the default 16-pixel cell of a 32-pixel panel stays as it is, at (4, 8).
TEST_P(IconSizes, WindowIconOfTheCellsSizeAsItIs)
{
    start_panel("");
    std::vector<long> icon;
    add_icon(icon, 16, kQuadrants);
    add_icon(icon, 48, kMirrored);
    expect_window_icon({.title = "exact", .icon = icon}, 4, 8, 16, kQuadrants);
}

// A 48-pixel icon file in the default 24-pixel launcher button of a 32-pixel panel: 24 x 24 at (0, 4).
TEST_P(IconSizes, LauncherIconShrunkAndCentred)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vestrik-icon-sizes-" + std::to_string(getpid()) + ".png");
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            pixels.push_back(0xFF000000u | quadrant(kQuadrants, x, y, 48));
    ASSERT_TRUE(write_png_argb(file, 48, 48, pixels.data()));
    start_panel("", {.leftbox = {{menu_command("icon", "true", file.string())}}});
    std::filesystem::remove(file);
    // The parts from the left: menu button, the box.
    const std::vector<::Window> parts = children_by_x(dpy(), panel->dock());
    ASSERT_GE(parts.size(), 2u);
    const std::optional<Rect> box = window_rect(dpy(), parts[1]);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 24);
    // The box is only as wide as its button, so only the rows above and below show the background.
    std::string seen;
    EXPECT_TRUE(wait_until([&] {
        return shows_square(parts[1], 0, 4, 24, kQuadrants, GetParam().panel_bg, seen, false);
    })) << seen;
}

// A menu style with a 24-pixel icon cell: the row's icon, from the same 48-pixel file, fills the cell.
TEST_P(IconSizes, MenuRowIconFillsItsCell)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("vestrik-icon-menu-" + std::to_string(getpid()) + ".png");
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            pixels.push_back(0xFF000000u | quadrant(kQuadrants, x, y, 48));
    ASSERT_TRUE(write_png_argb(file, 48, 48, pixels.data()));
    start_panel("menu_style { icon_w 24 icon_h 24 }\n", {.appmenu = {{menu_command("icon", "true", file.string())}}});
    const ::Window button = panel_parts(dpy(), panel->dock()).menu_button;
    ASSERT_NE(button, 0u);
    const std::optional<Rect> r = window_rect(dpy(), button);
    ASSERT_TRUE(r);
    pointer_click(dpy(), r->x + r->width / 2, r->y + r->height / 2);
    const ::Window menu = wait_for_open_menu(dpy());
    std::filesystem::remove(file);
    ASSERT_NE(menu, 0u);
    // The icon's extent among the menu's first columns, left of the label.
    const std::optional<Rect> shown = window_rect(dpy(), menu);
    ASSERT_TRUE(shown);
    int left = 1000, top = 1000, right = -1, bottom = -1;
    for (int y = 0; y < std::min(40, shown->height); ++y)
        for (int x = 0; x < 27; ++x)
            if (read_pixel(dpy(), menu, x, y) != 0xFFFFFF) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(right - left + 1, 24);
    EXPECT_EQ(bottom - top + 1, 24);
    std::string seen;
    EXPECT_TRUE(shows_square(menu, left, top, 24, kQuadrants, 0xFFFFFF, seen)) << seen;
    pointer_click(dpy(), 1000, 300);   // outside: closes the menu
    EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Looks, IconSizes, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vestrik::test
