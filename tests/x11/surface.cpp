// Surfaces on a server with MIT-SHM: shared segments, copies, and the release of destroyed segments.
#include "surface_checks.h"

namespace vestrik::test {
namespace {

using SharedSurface = SurfaceTest<true>;

TEST_F(SharedSurface, CopiesReachTheScreenAndAreClipped)
{
    check_surface_copies(*this);
}

TEST_F(SharedSurface, HugeSizesAreCutToTheLimits)
{
    check_surface_limits();
}

TEST_F(SharedSurface, ExposureIsRepairedFromTheSurface)
{
    check_expose_repaint(*this);
}

int stop_loop(void*, XEvent*)
{
    event_loop_request_stop_for_testing();
    return 0;
}

// Destroyed surfaces keep their client-side mapping until the server has handled their detach, and
// never through the loop's wait, in either loop mode.
TEST_F(SharedSurface, DestroyedSegmentsAreReleasedBeforeTheLoopWaits)
{
    const std::size_t before = pending_detach_count_for_testing();   // the fixture's background surfaces
    SurfacePtr a = surface_create(30, 20), b = surface_create(30, 20);
    ASSERT_EQ(a->shared, 1);
    a.reset();
    b.reset();
    EXPECT_EQ(pending_detach_count_for_testing(), before + 2);

    handler_install(window, ClientMessage, nullptr, stop_loop);
    send_client_message(server->display(), window, window, "VESTRIK_TEST");
    event_loop_set_timed(false);
    run_event_loop();
    handler_remove(window, ClientMessage);
    EXPECT_EQ(pending_detach_count_for_testing(), 0u);

    // In timed mode they go before the loop waits, however long the wait: here a handler destroys
    // one, and the tick after the wait (the limit's timeout) finds it released.
    handler_install(window, ClientMessage, nullptr, [](void*, XEvent*) {
        surface_create(8, 8).reset();
        return 0;
    });
    send_client_message(server->display(), window, window, "VESTRIK_TEST");
    static std::size_t pending_at_tick;
    pending_at_tick = 99;
    event_loop_set_wait_limit_for_testing(1);
    event_loop_set_timed(true);
    event_loop_set_hooks({.tick = [] {
        pending_at_tick = pending_detach_count_for_testing();
        event_loop_request_stop_for_testing();
    }});
    run_event_loop();
    event_loop_set_hooks({});
    event_loop_set_timed(false);
    event_loop_set_wait_limit_for_testing(0);
    handler_remove(window, ClientMessage);
    EXPECT_EQ(pending_at_tick, 0u);
    EXPECT_EQ(pending_detach_count_for_testing(), 0u);
}

}  // namespace
}  // namespace vestrik::test
