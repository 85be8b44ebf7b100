// Under a window manager that gives the focus to any managed window it is asked about (jwm), a click
// on the panel leaves the keyboard focus on the user's window. Skipped where jwm is not installed.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

namespace vestrik::test {
namespace {

class FocusJwm : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        if (program_on_path("jwm"))
            server = std::make_unique<XServer>(XServerOptions{
                .width = 1024, .height = 768, .window_manager = true, .window_manager_program = "jwm"});
    }
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "jwm is not installed";
    }

    ::Window focus() const
    {
        ::Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy(), &w, &revert);
        return w;
    }
};

TEST_F(FocusJwm, ClickOnThePagerKeepsTheFocusOnTheUsersWindow)
{
    PanelRun panel(*server, {.config = "clock_on 0\n"});
    const PanelParts parts = panel_parts(dpy(), panel.dock());
    ASSERT_NE(parts.pager, 0u);
    TestClient app({.title = "editor", .x = 200, .y = 200});
    const std::optional<Rect> r = window_rect(dpy(), app.window());
    ASSERT_TRUE(r);
    pointer_click(dpy(), r->x + 20, r->y + 20);
    ASSERT_TRUE(wait_until([&] { return focus() == app.window(); })) << "focus on " << focus();

    // The current desktop's cell: the pager asks for nothing, so only the window manager could move the focus.
    const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(pager);
    pointer_click(dpy(), pager->x + 5, pager->y + pager->height / 2);
    // A focus change would follow the press at once; give it a generous moment to show.
    EXPECT_FALSE(wait_until([&] { return focus() != app.window(); }, std::chrono::milliseconds(1500)))
        << "focus moved to " << focus();
}

}  // namespace
}  // namespace vestrik::test
