// The pager under a real window manager: windows drawn in their desktop's cell, a press switching
// desktops, and a change of the number of desktops laying the panel out again.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include "panel/pager_layout.h"

#include <sstream>

namespace vestrik::test {
namespace {

// Screen size for the suite's server; SetUp feeds it to the pager layout code so the cell
// positions come from that code, not from hard-coded numbers.
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
// Pixel colours the pager paints: cell background, window fill and window border, for the current
// desktop (Active) and for the others (Inactive).
constexpr std::uint32_t kActiveRoot = 0x376594, kActiveWindow = 0x85BCF6, kActiveBorder = 0xFFFFFF;
constexpr std::uint32_t kInactiveRoot = 0xA6A6A6, kInactiveWindow = 0xEDEDED, kInactiveBorder = 0x313739;

class Pager : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = kScreenW, .height = kScreenH, .window_manager = true});
    }

    // Starts every test on four desktops with desktop 0 current, and waits for the window manager
    // to publish both on the root before the panel starts. Otherwise the panel could lay out or
    // paint for a stale count.
    void SetUp() override
    {
        request_desktop_count(dpy(), 4);
        request_desktop(dpy(), 0);
        ASSERT_TRUE(wait_until([&] {
            return get_cardinals(dpy(), server->root(), "_NET_NUMBER_OF_DESKTOPS") == std::vector<long>{4} &&
                   get_cardinals(dpy(), server->root(), "_NET_CURRENT_DESKTOP") == std::vector<long>{0};
        }));
        PanelFiles files;
        // Not managed, so the pictures depend on the panel alone.
        files.config = "clock_on 0 override_redirect 1\n";
        panel = std::make_unique<PanelRun>(*server, files);
        parts = panel_parts(dpy(), panel->dock());
        ASSERT_NE(parts.pager, 0u);
        // Computed with the same layout functions the panel includes, for four desktops, so the
        // cell checks below follow the panel's own layout.
        geometry = pager_geometry(kScreenW, kScreenH - 32, 32, 4);
    }
    // Test windows are destroyed before the panel. The server belongs to the suite and outlives
    // both.
    void TearDown() override
    {
        clients.clear();
        panel.reset();
    }

    std::uint32_t pixel(int x, int y) const { return read_pixel(dpy(), parts.pager, x, y); }
    // The bottom-right pixel of cell k, where no test window reaches.
    std::uint32_t cell_colour(unsigned k) const
    {
        // Cells start one row down, so with cells filling rows 1 to cell_height, row cell_height
        // is a cell's last row.
        return pixel(pager_cell_x(geometry, k) + geometry.cell_width - 1, geometry.cell_height);
    }
    // Whether the pager shows the window in cell k with the given border and fill colours.
    bool shows(const TestClient& client, unsigned k, std::uint32_t border, std::uint32_t fill) const
    {
        const std::optional<Rect> r = window_rect(dpy(), client.window());
        if (!r)
            return false;
        // Maps the window's screen rectangle into a cell. An empty result means the pager draws
        // nothing for it, so it cannot be shown.
        const auto s = pager_scale_window(geometry, r->x, r->y, r->width, r->height);
        if (!s)
            return false;
        const int rx = pager_cell_x(geometry, k) + s->x;
        // The 1 is the top row above the cells, the same offset cell_colour relies on.
        const int ry = 1 + s->y;
        // Four samples: the middles of the left, right and top edges must be border, and the
        // centre must be fill.
        return pixel(rx, ry + s->height / 2) == border &&
               pixel(rx + s->width - 1, ry + s->height / 2) == border && pixel(rx + s->width / 2, ry) == border &&
               pixel(rx + s->width / 2, ry + s->height / 2) == fill;
    }

    // Text picture of the pager's top 32 rows for failure messages: one letter per known colour,
    // '?' for anything else, after the window's geometry.
    std::string dump(const TestClient& client) const
    {
        std::ostringstream out;
        const std::optional<Rect> r = window_rect(dpy(), client.window());
        if (r)
            out << r->x << "," << r->y << " " << r->width << "x" << r->height << "\n";
        PixelGrab g = grab_pixels(dpy(), parts.pager, 0, 0, geometry.width, 32);
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const std::uint32_t p = g.at(x, y);
                out << (p == kActiveRoot ? 'A' : p == kInactiveRoot ? 'i' : p == kActiveBorder ? 'B' : p == kActiveWindow ? 'W' : p == kInactiveBorder ? 'b' : p == kInactiveWindow ? 'w' : '?');
            }
            out << "\n";
        }
        return out.str();
    }

    std::unique_ptr<PanelRun> panel;
    PanelParts parts;
    PagerGeometry geometry;
    std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(Pager, WindowsAppearInTheirCellsAndPressesSwitchDesktops)
{
    const std::optional<Rect> r = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width, geometry.width);   // (41 + 1) x 4 + 1
    EXPECT_EQ(geometry.width, 169);

    clients.push_back(std::make_unique<TestClient>(TestClientOptions{.x = 100, .y = 100, .width = 300, .height = 200}));
    // Created unmapped with desktop 2 set, then mapped through map_managed, which must succeed
    // before the pager checks.
    clients.push_back(std::make_unique<TestClient>(
        TestClientOptions{.x = 500, .y = 300, .width = 400, .height = 300, .desktop = 2, .map = false}));
    ASSERT_TRUE(map_managed(clients.back()->display(), clients.back()->window(), dpy()));
    // 0xFFFFFFFF is the EWMH value for all desktops, so this window must appear in all four cells,
    // with active colours only in cell 0.
    clients.push_back(std::make_unique<TestClient>(
        TestClientOptions{.x = 500, .y = 50, .width = 300, .height = 150, .desktop = 0xFFFFFFFF}));
    const TestClient& here = *clients[0];
    const TestClient& there = *clients[1];
    const TestClient& sticky = *clients[2];

    ASSERT_TRUE(wait_until([&] { return shows(here, 0, kActiveBorder, kActiveWindow); }));
    ASSERT_TRUE(wait_until([&] { return shows(there, 2, kInactiveBorder, kInactiveWindow); }));
    for (unsigned k = 0; k < 4; ++k)
        ASSERT_TRUE(wait_until([&] {
            return shows(sticky, k, k == 0 ? kActiveBorder : kInactiveBorder,
                         k == 0 ? kActiveWindow : kInactiveWindow);
        })) << k;
    // Sampled where the window would be scaled in cell 1. It must not all match, since the window
    // lives on desktop 0 only.
    EXPECT_FALSE(shows(here, 1, kInactiveBorder, kInactiveWindow));
    EXPECT_EQ(cell_colour(0), kActiveRoot);
    EXPECT_EQ(cell_colour(2), kInactiveRoot);

    // A press in cell 2 switches there, and the cells follow the window manager.
    pointer_click(dpy(), r->x + pager_cell_x(geometry, 2) + 3, r->y + 5);
    ASSERT_TRUE(wait_until([&] {
        return get_cardinals(dpy(), server->root(), "_NET_CURRENT_DESKTOP") == std::vector<long>{2};
    }));
    // The background swap is awaited before the window colours, and all four cell colours are
    // printed in hex on failure.
    ASSERT_TRUE(wait_until([&] { return cell_colour(2) == kActiveRoot && cell_colour(0) == kInactiveRoot; }))
        << std::hex << cell_colour(0) << " " << cell_colour(1) << " " << cell_colour(2) << " " << cell_colour(3);
    ASSERT_TRUE(wait_until([&] { return shows(there, 2, kActiveBorder, kActiveWindow); })) << dump(there);
    ASSERT_TRUE(wait_until([&] { return shows(here, 0, kInactiveBorder, kInactiveWindow); }));
}

// The wheel steps to the next (down) or previous (up) desktop, wherever the pointer is over the pager,
// and goes no further than the last or the first.
TEST_F(Pager, WheelStepsDesktops)
{
    const std::optional<Rect> r = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(r);
    const auto current = [&] { return get_cardinals(dpy(), server->root(), "_NET_CURRENT_DESKTOP"); };
    // Buttons 4 and 5 are the X wheel up and down. Every press lands on cell 0, so the result
    // depends only on the wheel direction, not on the cell under the pointer.
    const auto wheel = [&](unsigned button) {
        pointer_click(dpy(), r->x + pager_cell_x(geometry, 0) + 3, r->y + 5, button);
    };
    wheel(5);
    ASSERT_TRUE(wait_until([&] { return current() == std::vector<long>{1}; }));
    ASSERT_TRUE(wait_until([&] { return cell_colour(1) == kActiveRoot; }));
    wheel(5);
    ASSERT_TRUE(wait_until([&] { return current() == std::vector<long>{2}; }));
    ASSERT_TRUE(wait_until([&] { return cell_colour(2) == kActiveRoot; }));
    wheel(4);
    ASSERT_TRUE(wait_until([&] { return current() == std::vector<long>{1}; }));
    ASSERT_TRUE(wait_until([&] { return cell_colour(1) == kActiveRoot; }));
    wheel(4);
    ASSERT_TRUE(wait_until([&] { return current() == std::vector<long>{0}; }));
    ASSERT_TRUE(wait_until([&] { return cell_colour(0) == kActiveRoot; }));
    // At the first desktop, up asks for nothing; the next step down still goes to desktop 1.
    wheel(4);
    wheel(5);
    ASSERT_TRUE(wait_until([&] { return current() == std::vector<long>{1}; }));
}

TEST_F(Pager, MoreDesktopsWidenThePagerAndShrinkTheTaskbar)
{
    const std::optional<Rect> bar_before = window_rect(dpy(), parts.taskbar);
    ASSERT_TRUE(bar_before);
    const std::optional<Rect> dock = window_rect(dpy(), panel->dock());
    ASSERT_TRUE(dock);

    // Only the count changes, and desktop 0 stays current, so cell 0 keeps the active colour.
    request_desktop_count(dpy(), 6);
    const PagerGeometry six = pager_geometry(kScreenW, kScreenH - 32, 32, 6);
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
        // The pager must grow to the six-cell width while keeping its right edge on the dock's
        // right edge.
        return pager && pager->width == six.width && pager->x + pager->width == dock->x + dock->width;
    }));
    ASSERT_TRUE(wait_until([&] {
        const std::optional<Rect> bar = window_rect(dpy(), parts.taskbar);
        // The taskbar gives up exactly the pager's extra width, with no other part moving.
        return bar && bar->width == bar_before->width - (six.width - geometry.width);
    }));
    // cell_colour reads positions from geometry, so it must hold the six-cell layout before cell 5
    // can be sampled.
    geometry = six;
    ASSERT_TRUE(wait_until([&] { return cell_colour(5) == kInactiveRoot && cell_colour(0) == kActiveRoot; }));
}

}  // namespace
}  // namespace vestrik::test
