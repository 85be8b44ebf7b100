// More desktops than cells of the natural width fit on the screen: the cells get narrower, and every
// desktop, the last one included, can be reached with a press, at start and after a change at run time.
#include "support/harness.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

namespace vestrik::test {
namespace {

constexpr std::uint32_t kActiveRoot = 0x376594;

class PagerManyDesktops : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<XServer>(XServerOptions{.width = 800, .height = 600, .window_manager = true});
    }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<XServer> server;
    ::Display* dpy() const { return server->display(); }

    bool desktops_are(long count, long current) const
    {
        return wait_until([&] {
            return get_cardinals(dpy(), server->root(), "_NET_NUMBER_OF_DESKTOPS") == std::vector<long>{count} &&
                   get_cardinals(dpy(), server->root(), "_NET_CURRENT_DESKTOP") == std::vector<long>{current};
        });
    }
    // Presses the middle of the last cell and waits for the window manager to switch to it; the
    // pager then paints that cell in the current desktop's colour.
    void reach_last(::Window pager, long count)
    {
        std::optional<Rect> r;
        ASSERT_TRUE(wait_until([&] {
            r = window_rect(dpy(), pager);
            return r && r->width > 2 * count;   // laid out for all of them
        }));
        EXPECT_LE(r->x + r->width, 800);
        const int cell = (r->width - 1) / static_cast<int>(count);   // cell width + 1
        const int last_x = cell * static_cast<int>(count - 1) + cell / 2;
        pointer_click(dpy(), r->x + last_x, r->y + r->height / 2);
        ASSERT_TRUE(desktops_are(count, count - 1));
        EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), pager, last_x, r->height - 2) == kActiveRoot; }));
        request_desktop(dpy(), 0);
        ASSERT_TRUE(desktops_are(count, 0));
    }
};

TEST_F(PagerManyDesktops, EveryDesktopIsReachableOnANarrowScreen)
{
    request_desktop_count(dpy(), 20);
    request_desktop(dpy(), 0);
    ASSERT_TRUE(desktops_are(20, 0));
    PanelRun panel(*server, {.config = "clock_on 0 override_redirect 1\n"});
    const PanelParts parts = panel_parts(dpy(), panel.dock());
    ASSERT_NE(parts.pager, 0u);
    reach_last(parts.pager, 20);

    request_desktop_count(dpy(), 30);
    ASSERT_TRUE(desktops_are(30, 0));
    reach_last(parts.pager, 30);
    request_desktop_count(dpy(), 4);
    EXPECT_TRUE(desktops_are(4, 0));
}

}  // namespace
}  // namespace vestrik::test
