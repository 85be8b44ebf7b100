// A title that starts with many zero-width marks still shows its visible text: the taskbar stops
// rendering where the pen passes the button's clip, not after a count of code points.
#include "support/harness.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

namespace vestrik::test {
namespace {

TEST(ZeroWidthTitle, VisibleTextAfterTwoHundredCombiningMarksIsDrawn)
{
    XServer server({.width = 1024, .height = 768, .window_manager = true});
    ::Display* dpy = server.display();
    PanelRun panel(server, {.config = "clock_on 0\n"});
    const PanelParts parts = panel_parts(dpy, panel.dock());
    ASSERT_NE(parts.taskbar, 0u);
    std::string title;
    for (int i = 0; i < 200; ++i)
        title += "\xCC\x81";   // U+0301 COMBINING ACUTE ACCENT
    title += "Visible";
    TestClient app({.title = title});
    // The title's area of the first button: right of the icon cell, inside the active frame.
    auto text_pixels = [&] {
        const PixelGrab grab = grab_pixels(dpy, parts.taskbar, 22, 4, 120, 24);
        int ink = 0;
        for (std::uint32_t p : grab.rgb)
            ink += p != 0xEDEDED;
        return ink;
    };
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy, parts.taskbar, 0, 16) == 0x909090; }));
    EXPECT_TRUE(wait_until([&] { return text_pixels() > 20; })) << "ink pixels: " << text_pixels();
}

}  // namespace
}  // namespace vestrik::test
