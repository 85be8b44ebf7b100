// The dispatch table and both loop modes with real events from the server.
#include "support/suite.h"

#include <chrono>

#include "core/display.h"
#include "core/event.h"
#include "core/log.h"
#include "core/surface.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

std::vector<std::string> g_calls;

// Records the call; stops the loop so the test can look.
int record_and_stop(void* user_data, XEvent* event)
{
    g_calls.push_back(std::string(static_cast<const char*>(user_data)) + ":" + std::to_string(event->type));
    event_loop_request_stop_for_testing();
    return 0;
}

char kFirst[] = "first";
char kSecond[] = "second";

class EventLoop : public ServerSuite {
public:
    static void SetUpTestSuite()
    {
        start_server();
        ASSERT_EQ(display_open(), 0);
    }
    static void TearDownTestSuite()
    {
        XCloseDisplay(display_state().display);
        display_state().display = nullptr;
        server.reset();
    }
    void SetUp() override
    {
        g_calls.clear();
        window = create_child_window(display_state().root, 50, 50, 100, 80,
                                     ExposureMask | ButtonPressMask | ButtonReleaseMask, 0);
        XSync(display_state().display, False);
        ASSERT_TRUE(wait_until([&] { return window_viewable(server->display(), window); }));
    }
    void TearDown() override
    {
        for (int type : {ButtonPress, ButtonRelease, ClientMessage})
            handler_remove(window, type);
        XDestroyWindow(display_state().display, window);
        event_loop_set_timed(false);
        event_loop_set_hooks({});
        event_loop_set_wait_limit_for_testing(0);
        log_set_sink({});
    }

    // A ClientMessage from another client, delivered to the panel's connection.
    void send_message()
    {
        send_client_message(server->display(), window, window, "VESTRIK_TEST");
    }
    // A real click in the window (through XTest), then the loop until a handler stops it.
    void click_and_run()
    {
        pointer_click(server->display(), 60, 60);
        run_event_loop();
    }

    ::Window window = 0;
};

using Calls = std::vector<std::string>;
const std::string kPress = ":" + std::to_string(ButtonPress);

TEST_F(EventLoop, ReplacedHandlerGetsNothing)
{
    handler_install(window, ButtonPress, kFirst, record_and_stop);
    handler_install(window, ButtonPress, kSecond, record_and_stop);
    click_and_run();
    EXPECT_EQ(g_calls, Calls{"second" + kPress});
}

TEST_F(EventLoop, SavedHandlerIsRestoredEvenAfterDelete)
{
    handler_install(window, ButtonPress, kFirst, record_and_stop);
    SavedHandler saved;
    handler_install(window, ButtonPress, kSecond, record_and_stop, &saved);
    click_and_run();
    handler_remove(window, ButtonPress, std::move(saved));
    click_and_run();
    EXPECT_EQ(g_calls, (Calls{"second" + kPress, "first" + kPress}));

    handler_install(window, ButtonPress, kSecond, record_and_stop, &saved);
    handler_remove(window, ButtonPress);   // the entry is gone...
    handler_remove(window, ButtonPress, std::move(saved));   // ...and comes back
    g_calls.clear();
    click_and_run();
    EXPECT_EQ(g_calls, Calls{"first" + kPress});
}

TEST_F(EventLoop, RootButtonsAreLoggedWithoutAHandler)
{
    std::vector<std::pair<int, std::string>> lines;
    log_set_sink([&](int priority, std::string_view line) {
        lines.emplace_back(priority, std::string(line));
        if (line == "root release\n")
            event_loop_request_stop_for_testing();
    });
    const DisplayState& ds = display_state();
    XSelectInput(ds.display, ds.root, ButtonPressMask | ButtonReleaseMask);
    XSync(ds.display, False);
    pointer_click(server->display(), 900, 700);
    run_event_loop();
    XSelectInput(ds.display, ds.root, NoEventMask);
    const std::vector<std::pair<int, std::string>> want = {{13, "root press\n"}, {13, "root release\n"}};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(g_calls, Calls{});
}

TEST_F(EventLoop, PlainModeNeverTicks)
{
    static int ticks;
    ticks = 0;
    event_loop_set_hooks({.tick = [] { ++ticks; }});
    handler_install(window, ClientMessage, kFirst, record_and_stop);
    send_message();
    run_event_loop();
    EXPECT_EQ(g_calls, Calls{"first:" + std::to_string(ClientMessage)});
    EXPECT_EQ(ticks, 0);
}

// Without events the wait times out and the tick still comes; an event wakes it too.
TEST_F(EventLoop, TimedModeTicksOnTimeoutsAndEvents)
{
    static std::vector<std::string> order;
    order.clear();
    event_loop_set_wait_limit_for_testing(1);
    event_loop_set_timed(true);
    event_loop_set_hooks({.tick = [] {
        order.push_back("tick");
        if (order.size() == 2)
            event_loop_request_stop_for_testing();
    }});
    run_event_loop();
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "tick"}));

    // An event sent from the first (timeout) tick is dispatched, and a tick follows it.
    order.clear();
    handler_install(window, ClientMessage, kFirst, [](void*, XEvent*) {
        order.push_back("event");
        return 0;
    });
    static EventLoop* self;
    self = this;
    event_loop_set_hooks({.tick = [] {
        order.push_back("tick");
        if (order.size() == 1)
            self->send_message();
        else
            event_loop_request_stop_for_testing();
    }});
    run_event_loop();
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "event", "tick"}));
}

// Timed work wakes the loop in both modes with no event at all, when it asked to, even while the timed
// mode's own limit is far off; once nothing is pending the loop asks no more of it than before a wait.
TEST_F(EventLoop, TimersWakeTheLoopInBothModes)
{
    using std::chrono::steady_clock;
    for (bool timed : {false, true}) {
        static steady_clock::time_point due;
        static int fired, ticks;
        fired = ticks = 0;
        due = steady_clock::now() + std::chrono::milliseconds(50);
        event_loop_set_wait_limit_for_testing(60);
        event_loop_set_timed(timed);
        event_loop_set_hooks({.tick = [] { ++ticks; },
                              .timers = [] {
                                  const auto left =
                                      std::chrono::ceil<std::chrono::milliseconds>(due - steady_clock::now()).count();
                                  if (left > 0)
                                      return static_cast<int>(left);
                                  ++fired;
                                  event_loop_request_stop_for_testing();
                                  return -1;
                              }});
        run_event_loop();
        EXPECT_EQ(fired, 1) << (timed ? "timed" : "plain");
        EXPECT_GE(steady_clock::now(), due);
        EXPECT_EQ(ticks, timed ? 1 : 0) << "the timed mode ticks after each wake-up";
    }
    event_loop_set_timed(false);
    event_loop_set_hooks({});
    event_loop_set_wait_limit_for_testing(0);
}

// Events already queued are all dispatched before the drained hook runs, once, in both modes: the
// parts draw a batch once, not once per event.
TEST_F(EventLoop, DrainedHookRunsOnceAfterTheQueuedBatch)
{
    static int dispatched;
    static std::vector<int> seen_at_drain;
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "plain");
        dispatched = 0;
        seen_at_drain.clear();
        handler_install(window, ClientMessage, nullptr, [](void*, XEvent*) {
            ++dispatched;
            return 0;
        });
        for (int i = 0; i < 3; ++i)
            send_message();
        XSync(display_state().display, False);   // all three are in the panel's queue now
        event_loop_set_timed(timed);
        event_loop_set_hooks({.drained = [] {
            seen_at_drain.push_back(dispatched);
            event_loop_request_stop_for_testing();
        }});
        run_event_loop();
        EXPECT_EQ(seen_at_drain, std::vector<int>{3});
    }
}

// Whether the thread tid sleeps in a wait (select or poll), as the kernel reports it.
bool thread_waits(pid_t tid)
{
    std::ifstream wchan("/proc/self/task/" + std::to_string(tid) + "/wchan");
    std::string where;
    wchan >> where;
    return where.starts_with("poll_schedule_timeout") || where.starts_with("do_select");
}

// An X error alone wakes the timed wait; it is handled without a blocking read, so the tick follows at
// once. A blocking read would wait for the next event, which only the rescue below would send. The
// harness holds the server while the loop sends the faulty request, and lets it go once the loop
// sleeps, so the error arrives during the wait and not during the flush before it.
TEST_F(EventLoop, AnErrorAloneDoesNotStopTheClock)
{
    static std::atomic<int> ticks;
    static std::atomic<int> errors;
    static std::atomic<bool> error_sent;
    ticks = 0;
    errors = 0;
    error_sent = false;
    g_calls.clear();
    XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) {
        ++errors;
        return 0;
    });
    handler_install(window, ClientMessage, kFirst, record_and_stop);
    event_loop_set_wait_limit_for_testing(60);
    event_loop_set_timed(true);
    static ::Display* harness;
    harness = server->display();
    event_loop_set_hooks({.tick = [] {
                              ++ticks;
                              event_loop_request_stop_for_testing();
                          },
                          .drained = [] {
                              if (error_sent)
                                  return;
                              XGrabServer(harness);
                              XSync(harness, False);
                              XMapWindow(display_state().display, 0x7FFFFFF0);   // sent by the loop's flush
                              error_sent = true;
                          }});
    const ::Window target = window;
    const pid_t loop_thread = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread helper([target, loop_thread] {
        wait_until([&] { return error_sent && thread_waits(loop_thread); }, std::chrono::seconds(20));
        XUngrabServer(harness);
        XFlush(harness);
        if (wait_until([] { return ticks > 0; }, std::chrono::seconds(20)))
            return;
        send_client_message(harness, target, target, "VESTRIK_TEST");   // the rescue
    });
    run_event_loop();
    helper.join();
    XSetErrorHandler(previous);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(g_calls, Calls{}) << "the tick waited for the next event";
}

// A signal ends the loop through its callback, run by the loop itself: one that comes while the loop
// sleeps, in either mode, and one that came before it started.
TEST_F(EventLoop, SignalsReachTheLoopInBothModes)
{
    static std::atomic<int> seen;
    event_loop_on_signal(SIGUSR2, [](int number) {
        seen = number;
        event_loop_stop();
    });
    const pid_t loop_thread = static_cast<pid_t>(::syscall(SYS_gettid));
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "plain");
        seen = 0;
        event_loop_set_timed(timed);
        std::thread helper([loop_thread] {
            wait_until([&] { return thread_waits(loop_thread); }, std::chrono::seconds(20));
            ::kill(::getpid(), SIGUSR2);
        });
        run_event_loop();
        helper.join();
        EXPECT_EQ(seen, SIGUSR2);
    }
    seen = 0;
    ::raise(SIGUSR2);
    run_event_loop();
    EXPECT_EQ(seen, SIGUSR2);
    event_loop_on_signal(SIGUSR2, [](int) {});
}

// A descriptor the loop watches (the configuration watch's) wakes it while it sleeps, in either mode,
// and its callback runs on the loop's thread; once unwatched it is left alone.
TEST_F(EventLoop, AWatchedDescriptorWakesTheLoopInBothModes)
{
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    static int reads;
    reads = 0;
    event_loop_set_hooks({});
    event_loop_watch_fd(pipe_fds[0], [](void* fd) {
        char byte;
        if (::read(*static_cast<int*>(fd), &byte, 1) == 1)
            ++reads;
        event_loop_stop();
    }, &pipe_fds[0]);
    const pid_t loop_thread = static_cast<pid_t>(::syscall(SYS_gettid));
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "plain");
        event_loop_set_timed(timed);
        std::thread writer([&] {
            wait_until([&] { return thread_waits(loop_thread); }, std::chrono::seconds(20));
            ASSERT_EQ(::write(pipe_fds[1], "x", 1), 1);
        });
        run_event_loop();  // returns only through the callback
        writer.join();
    }
    EXPECT_EQ(reads, 2);
    event_loop_unwatch_fd(pipe_fds[0]);
    event_loop_set_timed(false);
    ASSERT_EQ(::write(pipe_fds[1], "x", 1), 1);
    send_client_message(server->display(), window, window, "VESTRIK_TEST");
    handler_install(window, ClientMessage, kFirst, record_and_stop);
    run_event_loop();
    EXPECT_EQ(reads, 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

// A message sent to one of our windows that names another window in its window field reaches the
// handler of window 0, when no handler of the named window takes it.
TEST_F(EventLoop, ClientMessagesForNoHandlerReachTheCatchAll)
{
    handler_install(0, ClientMessage, kSecond, record_and_stop);
    send_client_message(server->display(), window, 0x1234, "VESTRIK_TEST");
    run_event_loop();
    handler_install(window, ClientMessage, kFirst, record_and_stop);
    send_client_message(server->display(), window, window, "VESTRIK_TEST");
    run_event_loop();
    handler_remove(0, ClientMessage);
    const std::string message = ":" + std::to_string(ClientMessage);
    EXPECT_EQ(g_calls, (Calls{"second" + message, "first" + message}));
}

}  // namespace
}  // namespace vestrik::test

namespace vestrik::test {
namespace {

// A signal that arrives while the loop waits, in either mode, wakes it; the callback runs on the loop's
// thread, where it may end the loop. Exit hooks then run newest first, once.
TEST_F(EventLoop, SignalsWakeTheLoopInBothModes)
{
    static std::vector<int> got;
    got.clear();
    event_loop_set_hooks({});
    event_loop_on_signal(SIGUSR2, [](int signal_number) {
        got.push_back(signal_number);
        event_loop_stop();
    });
    for (bool timed : {false, true}) {
        event_loop_set_wait_limit_for_testing(60);
        event_loop_set_timed(timed);
        std::thread sender([] { ::kill(::getpid(), SIGUSR2); });
        run_event_loop();  // returns only through the callback
        sender.join();
    }
    event_loop_set_timed(false);
    event_loop_set_wait_limit_for_testing(0);
    EXPECT_EQ(got, (std::vector<int>{SIGUSR2, SIGUSR2}));

    static std::string order;
    order.clear();
    exit_hook_add([](void* text) { order += static_cast<const char*>(text); }, kFirst);
    exit_hook_add([](void* text) { order += static_cast<const char*>(text); }, kSecond);
    exit_hooks_run();
    exit_hooks_run();
    EXPECT_EQ(order, "secondfirst");
    signal(SIGUSR2, SIG_DFL);
}

}  // namespace
}  // namespace vestrik::test
