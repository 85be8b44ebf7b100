// Client lists longer than a thousand ids: a window listed after them still gets its taskbar button, and
// the top of the stacking list still reaches the pager.
#include "support/harness.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/raw_props.h"

namespace vestrik::test {
namespace {

TEST(LongClientLists, WindowsListedAfterTwoThousandIdsAreShown)
{
    XServer server({.width = 1024, .height = 768, .window_manager = true});
    ::Display* dpy = server.display();
    PanelRun panel(server, {.config = "clock_on 0\n"});
    const PanelParts parts = panel_parts(dpy, panel.dock());
    ASSERT_NE(parts.taskbar, 0u);
    TestClient app({.title = "last", .x = 100, .y = 100, .width = 400, .height = 300});
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy, parts.taskbar, 0, 16) == 0x909090; }));

    // 2000 ids that name no window, then the real one (last in both lists: the top of the stack).
    std::vector<std::uint64_t> ids;
    for (std::uint64_t i = 0; i < 2000; ++i)
        ids.push_back(0x7000000 + i);
    ids.push_back(app.window());
    const ::Window root = server.root();
    set_raw32(dpy, root, "_NET_CLIENT_LIST", "WINDOW", std::vector<std::uint64_t>(ids.begin(), ids.end() - 1));
    set_raw32(dpy, root, "_NET_CLIENT_LIST_STACKING", "WINDOW", std::vector<std::uint64_t>(ids.begin(), ids.end() - 1));
    // Gone from both: no button, and no window in the pager's cell.
    auto pager_shows_window = [&] {
        const std::optional<Rect> r = window_rect(dpy, parts.pager);
        const PixelGrab grab = grab_pixels(dpy, parts.pager, 0, 0, r ? r->width : 0, r ? r->height : 0);
        return std::find(grab.rgb.begin(), grab.rgb.end(), 0x85BCF6u) != grab.rgb.end();
    };
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy, parts.taskbar, 0, 16) == 0xEDEDED && !pager_shows_window(); }));

    set_raw32(dpy, root, "_NET_CLIENT_LIST", "WINDOW", ids);
    set_raw32(dpy, root, "_NET_CLIENT_LIST_STACKING", "WINDOW", ids);
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy, parts.taskbar, 0, 16) == 0x909090; }));
    EXPECT_TRUE(wait_until(pager_shows_window));
}

}  // namespace
}  // namespace vestrik::test
