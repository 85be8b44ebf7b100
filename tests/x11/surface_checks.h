// Surface tests shared by the server with MIT-SHM (surface.cpp) and the one without (surface_noshm.cpp).
// The shared-memory question is asked once per process, hence two programs.
#pragma once

#include "support/suite.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"

#include <X11/Xutil.h>

namespace vestrik::test {

// Fixture shared by both programs: kShm picks whether the suite's server offers MIT-SHM. The suite
// keeps one server and one display connection, and each test gets a fresh 40×40 child window
// painted grey.
template <bool kShm>
class SurfaceTest : public ServerSuite {
public:
    static void SetUpTestSuite()
    {
        // The server has to be running before display_open connects to it, and a non-zero return
        // fails the suite's setup.
        start_server({.mit_shm = kShm});
        ASSERT_EQ(display_open(), 0);
    }
    static void TearDownTestSuite()
    {
        // The connection is closed and its pointer cleared before the server is reset, so the
        // display state never holds a connection to a server that is gone.
        XCloseDisplay(display_state().display);
        display_state().display = nullptr;
        server.reset();
    }

    void SetUp() override
    {
        const DisplayState& ds = display_state();
        // The sync pushes the window's requests out before the probe connection, a separate
        // client, polls until the window is viewable. Only then is the grey background painted.
        window = create_child_window(ds.root, 0, 0, 40, 40, ExposureMask, 0);
        XSync(ds.display, False);
        ASSERT_TRUE(wait_until([&] { return window_viewable(server->display(), window); }));
        paint_background();
    }
    void TearDown() override
    {
        // Destroyed and synced so that the next test's window starts after the server has finished
        // with this one.
        XDestroyWindow(display_state().display, window);
        XSync(display_state().display, False);
    }

    static std::uint32_t pixel(std::uint32_t rgb)
    {
        const DisplayState& ds = display_state();
        // Packs a 0xRRGGBB colour into the display's channel positions. With shifts 16, 8 and 0,
        // kGrey stays 0x777777.
        return (rgb >> 16 & 0xFF) << ds.red_shift | (rgb >> 8 & 0xFF) << ds.green_shift |
               (rgb & 0xFF) << ds.blue_shift;
    }
    // A colour per position, so a shifted copy shows.
    static std::uint32_t pattern(int x, int y)
    {
        // Red is x*6 and green is y*6, so positions up to 42 fit in a byte; (39, 39) gives
        // 0xEAEA40.
        return static_cast<std::uint32_t>(x * 6) << 16 | static_cast<std::uint32_t>(y * 6) << 8 | 0x40u;
    }

    static SurfacePtr patterned(int w, int h)
    {
        SurfacePtr s = surface_create(static_cast<unsigned>(w), static_cast<unsigned>(h));
        // Rows are written at y*w, which relies on a stride of exactly w*4 bytes, as the copy
        // check asserts.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s->pixels[y * w + x] = pixel(pattern(x, y));
        return s;
    }

    void paint_background()
    {
        SurfacePtr grey = surface_create(40, 40);
        std::fill(grey->pixels, grey->pixels + 40 * 40, pixel(kGrey));
        // The copy covers the whole window, so every pixel the checks compare starts out grey.
        surface_blit(window, 0, 0, *grey, 0, 0, 40, 40);
        XSync(display_state().display, False);
    }

    static constexpr std::uint32_t kGrey = 0x777777;
    ::Window window = 0;
};

// Runs the cases against one fixture: whole copies, clipping and exposures.
template <bool kShm>
void check_surface_copies(SurfaceTest<kShm>& t)
{
    using T = SurfaceTest<kShm>;
    ::Display* probe = T::server->display();
    SurfacePtr s = T::patterned(16, 12);
    EXPECT_EQ(s->shared, kShm ? 1 : 0);
    EXPECT_EQ(s->stride, 16 * 4);

    // Each painted size is the copy clipped to the 16×12 surface. For example, {10, 4, 100, 100}
    // leaves 16-10 = 6 columns and 12-4 = 8 rows. An origin at or past an edge, or a negative one,
    // paints nothing.
    const struct {
        int src_x, src_y, w, h;
        int painted_w, painted_h;
    } cases[] = {
        {0, 0, 16, 12, 16, 12},     // whole surface
        {10, 4, 100, 100, 6, 8},    // cut at the right and bottom edges
        {3, 2, 4, 5, 4, 5},         // inside
        {16, 0, 4, 4, 0, 0},        // origin at the width
        {0, 12, 4, 4, 0, 0},        // origin at the height
        {-1, 0, 4, 4, 0, 0},        // negative origins count as outside
        {0, -3, 4, 4, 0, 0},
    };
    for (const auto& c : cases) {
        // Repainting grey first keeps one case's pixels from making the next case pass or fail.
        t.paint_background();
        surface_blit(t.window, 5, 5, *s, c.src_x, c.src_y, c.w, c.h);
        XSync(display_state().display, False);
        // Read back through the probe connection, so the check sees what actually reached the
        // window.
        const PixelGrab grab = grab_pixels(probe, t.window, 0, 0, 40, 40);
        ASSERT_EQ(grab.width, 40);
        int wrong = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool painted = x >= 5 && x < 5 + c.painted_w && y >= 5 && y < 5 + c.painted_h;
                // Compared with the 0xRRGGBB pattern rather than the server pixel. A painted pixel
                // (x, y) comes from source (src_x + x - 5, src_y + y - 5).
                const std::uint32_t want = painted ? T::pattern(c.src_x + x - 5, c.src_y + y - 5) : T::kGrey;
                // Only the first wrong pixel of a case is reported, so a shifted copy gives one
                // message instead of hundreds.
                if (grab.at(x, y) != want && wrong++ == 0)
                    ADD_FAILURE() << "source " << c.src_x << "," << c.src_y << " " << c.w << "x" << c.h
                                  << ": pixel " << x << "," << y << " is " << std::hex << grab.at(x, y)
                                  << " instead of " << want;
            }
        }
    }
}

// An exposure is repaired from the surface through the dispatch table and the main loop.
template <bool kShm>
void check_expose_repaint(SurfaceTest<kShm>& t)
{
    using T = SurfaceTest<kShm>;
    const DisplayState& ds = display_state();
    SurfacePtr s = T::patterned(40, 40);
    // Owner lives on this stack frame, so the handler that points at it is removed before the
    // function returns.
    struct Owner {
        ::Window window;
        Surface* surface;
    } owner{t.window, s.get()};
    handler_install(t.window, Expose, &owner, [](void* data, XEvent* event) {
        auto* o = static_cast<Owner*>(data);
        redraw_exposed(o->window, *o->surface, event->xexpose);
        // Stopping on the first Expose ends the untimed loop once the repaint is done.
        event_loop_request_stop_for_testing();
        return 0;
    });
    // A zero width and height clear to the window's edges, and True asks the server for an Expose
    // of the whole window.
    XClearArea(ds.display, t.window, 0, 0, 0, 0, True);
    event_loop_set_timed(false);
    run_event_loop();
    handler_remove(t.window, Expose);
    XSync(ds.display, False);
    const PixelGrab grab = grab_pixels(T::server->display(), t.window, 0, 0, 40, 40);
    ASSERT_EQ(grab.width, 40);
    // Two corners and an inner point catch a repaint that is shifted or only partial.
    EXPECT_EQ(grab.at(0, 0), T::pattern(0, 0));
    EXPECT_EQ(grab.at(39, 39), T::pattern(39, 39));
    EXPECT_EQ(grab.at(17, 23), T::pattern(17, 23));
}

// Sizes beyond what X or memory can hold give a surface within the limits, every pixel of it writable.
inline void check_surface_limits()
{
    // The expected sizes cap each side at 32767 and cut the height so that width × height stays
    // within 4096 × 4096 pixels. So 16777216 / 32767 gives 512, 4096 × 8192 becomes 4096 × 4096,
    // and a zero size becomes 1 × 1.
    const struct {
        unsigned w, h;
        int want_w, want_h;
    } cases[] = {
        {0, 0, 1, 1},
        {4294967295u, 4294967295u, 32767, 512},
        {2147483647u, 1, 32767, 1},
        {1, 2147483647u, 1, 32767},
        {100000, 100000, 32767, 512},
        {4096, 8192, 4096, 4096},
    };
    for (const auto& c : cases) {
        SurfacePtr s = surface_create(c.w, c.h);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(s->height, c.want_h) << c.w << "x" << c.h;
        // No row padding: the stride is exactly four bytes per pixel.
        EXPECT_EQ(s->stride, s->width * 4);
        // Every reported pixel is written, with the count kept in size_t, so a buffer smaller than
        // its reported size would be overrun here.
        std::fill(s->pixels, s->pixels + static_cast<std::size_t>(s->width) * s->height, 0xFFFFFFu);
    }
}

}  // namespace vestrik::test
