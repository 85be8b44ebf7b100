// Opening the display and choosing the visual, on servers with different root depths.
#include "support/harness.h"

#include "core/display.h"
#include "core/surface.h"

#include <X11/Xutil.h>

namespace vestrik::test {
namespace {

std::uint32_t pixel_of(const DisplayState& ds, std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) << ds.red_shift | ((rgb >> 8) & 0xFF) << ds.green_shift | (rgb & 0xFF)
                                                                                              << ds.blue_shift;
}

// Closes the connection display_open made before the test's server goes away.
struct ClosesDisplay {
    ~ClosesDisplay()
    {
        if (display_state().display)
            XCloseDisplay(display_state().display);
        display_state().display = nullptr;
    }
};

// A child window filled from a surface shows the surface's colours on screen.
void expect_window_shows_surface(XServer& server)
{
    const DisplayState& ds = display_state();
    const ::Window w = create_child_window(ds.root, 10, 20, 40, 30, ExposureMask, 0);
    XSync(ds.display, False);
    ASSERT_TRUE(wait_until([&] { return window_viewable(server.display(), w); }));
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(ds.display, w, &attrs));
    EXPECT_EQ(attrs.visual, ds.visual);
    EXPECT_EQ(attrs.depth, ds.depth);

    SurfacePtr surface = surface_create(40, 30);
    for (int i = 0; i < 40 * 30; ++i)
        surface->pixels[i] = pixel_of(ds, i < 40 * 15 ? 0x12AB34 : 0xC0FFEE);
    surface_blit(w, 0, 0, *surface, 0, 0, 40, 30);
    XSync(ds.display, False);
    const PixelGrab grab = grab_pixels(server.display(), w, 0, 0, 40, 30);
    ASSERT_EQ(grab.width, 40);
    EXPECT_EQ(grab.at(0, 0), 0x12AB34u);
    EXPECT_EQ(grab.at(39, 14), 0x12AB34u);
    EXPECT_EQ(grab.at(0, 15), 0xC0FFEEu);
    EXPECT_EQ(grab.at(39, 29), 0xC0FFEEu);
    XDestroyWindow(ds.display, w);
    XSync(ds.display, False);
}

TEST(DisplayOpen, TrueColor24)
{
    XServer server;
    ClosesDisplay closes;
    ASSERT_EQ(display_open(), 0);
    const DisplayState& ds = display_state();
    ASSERT_NE(ds.display, nullptr);
    EXPECT_EQ(ds.depth, 24);
    EXPECT_EQ(ds.visual, DefaultVisual(ds.display, ds.screen));
    EXPECT_EQ(ds.colormap, 0u);   // the root's own visual needs no colormap
    EXPECT_EQ(ds.root, server.root());
    EXPECT_EQ(ds.red_shift, 16);
    EXPECT_EQ(ds.green_shift, 8);
    EXPECT_EQ(ds.blue_shift, 0);
    EXPECT_EQ(ds.screen_width, 1024);
    EXPECT_EQ(ds.screen_height, 768);
    expect_window_shows_surface(server);
}

// A DirectColor root (-cc 5) with TrueColor visuals beside it: the chosen TrueColor visual is not the
// root's, and windows in it need their own colormap or the server refuses them.
TEST(DisplayOpen, VisualOtherThanTheRootsGetsAColormap)
{
    XServer server({.width = 320, .height = 240, .extra_args = {"-cc", "5"}});
    ClosesDisplay closes;
    ASSERT_EQ(display_open(), 0);
    const DisplayState& ds = display_state();
    ASSERT_NE(ds.display, nullptr);
    ASSERT_EQ(DefaultVisual(ds.display, ds.screen)->c_class, DirectColor);
    EXPECT_EQ(ds.depth, 24);
    EXPECT_EQ(ds.visual->c_class, TrueColor);
    EXPECT_NE(ds.colormap, 0u);
    EXPECT_EQ(ds.screen_width, 320);
    expect_window_shows_surface(server);
}

// The display's second screen (DISPLAY=:N.1): windows, the visual and the copies all belong to it.
TEST(DisplayOpen, SecondScreenOfTheDisplay)
{
    XServer server({.width = 320, .height = 240, .more_screens = {"400x300x24"}});
    const std::string saved = std::getenv("DISPLAY");
    ::setenv("DISPLAY", (server.display_name() + ".1").c_str(), 1);
    ClosesDisplay closes;
    const int result = display_open();
    ::setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_EQ(result, 0);
    const DisplayState& ds = display_state();
    EXPECT_EQ(ds.screen, 1);
    EXPECT_EQ(ds.root, RootWindow(server.display(), 1));
    EXPECT_EQ(ds.screen_width, 400);
    expect_window_shows_surface(server);
}

// A 32-bit visual beside a 24-bit root: windows and copies at depth 32.
TEST(DisplayOpen, ThirtyTwoBitVisualOnATwentyFourBitRoot)
{
    XServer server({.width = 320, .height = 240});
    ClosesDisplay closes;
    ASSERT_EQ(display_open(), 0);
    XVisualInfo info{};
    if (!XMatchVisualInfo(display_state().display, display_state().screen, 32, TrueColor, &info))
        GTEST_SKIP() << "the server offers no 32-bit TrueColor visual";
    display_set_visual(info);
    const DisplayState& ds = display_state();
    EXPECT_EQ(ds.depth, 32);
    EXPECT_NE(ds.colormap, 0u);
    expect_window_shows_surface(server);
}

// A 16-bit root lists depth 24 before 32 but has visuals only at 32: only the first qualifying depth
// is tried.
TEST(DisplayOpen, FirstQualifyingDepthWithoutVisualFails)
{
    XServer server({.width = 320, .height = 240, .depth = 16});
    ::testing::internal::CaptureStderr();
    const int result = display_open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vestrik: can't find a 24 or 32 bit TrueColor/DirectColor visual\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(display_state().display, nullptr);
}

TEST(DisplayOpen, NoDisplayIsReportedOnStderr)
{
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    ::unsetenv("DISPLAY");
    ::testing::internal::CaptureStderr();
    const int result = display_open();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (old)
        ::setenv("DISPLAY", saved.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err, "vestrik: can't open display (DISPLAY is not set)\n");
    EXPECT_EQ(display_state().display, nullptr);
}

}  // namespace
}  // namespace vestrik::test
