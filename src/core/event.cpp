#include "core/event.h"

#include "core/display.h"
#include "core/log.h"
#include "core/surface.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

namespace vestrik {

namespace {

// Priority of the root button lines: LOG_USER | LOG_NOTICE.
constexpr int kRootButtonPriority = 13;
constexpr int kDefaultWaitSeconds = 60;

std::vector<EventHandler> g_table;
LoopHooks g_hooks;
bool g_timed = false;
bool g_stop_requested = false;
std::vector<std::pair<ExitHook, void*>> g_exit_hooks;
int g_wait_seconds = kDefaultWaitSeconds;

// The self-pipe of the signals the loop takes: written by the handler, read by the loop.
struct SignalEntry {
    int number = 0;
    SignalCallback callback = nullptr;
};
std::vector<SignalEntry> g_signals;
int g_signal_pipe[2] = {-1, -1};
pid_t g_loop_pid = 0;

// Other descriptors the loop waits on.
struct WatchedFd {
    int fd = -1;
    ReadableCallback callback = nullptr;
    void* user_data = nullptr;
};
std::vector<WatchedFd> g_fds;

// Calls the callback of each watched descriptor that `readable` says is ready. A callback may unwatch
// descriptors, so the list is copied first.
template <class Readable>
void take_readable_fds(Readable readable)
{
    const std::vector<WatchedFd> fds = g_fds;
    for (const WatchedFd& watched : fds)
        if (readable(watched.fd) &&
            std::any_of(g_fds.begin(), g_fds.end(), [&](const WatchedFd& w) { return w.fd == watched.fd; }))
            watched.callback(watched.user_data);
}

void on_signal(int number)
{
    // A launched command between its fork and its exec shares the pipe; only the panel writes.
    if (::getpid() != g_loop_pid)
        return;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

// Calls the callback of every signal that came since the last call, once however often it came: a
// burst of the same signal asks for one thing.
void take_signals()
{
    std::vector<int> came;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(g_signal_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            if (std::find(came.begin(), came.end(), bytes[i]) == came.end())
                came.push_back(bytes[i]);
    }
    for (const int number : came)
        for (const SignalEntry& entry : g_signals)
            if (entry.number == number && entry.callback)
                entry.callback(entry.number);
}

// Waits until the connection is readable, a signal came (whose callbacks then run) or timeout_ms
// passed (-1: no limit). False when the wait itself fails.
bool wait_for_input(int fd, int timeout_ms)
{
    std::vector<pollfd> fds = {{fd, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}};
    for (const WatchedFd& watched : g_fds)
        fds.push_back({watched.fd, POLLIN, 0});
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (fds[1].revents & POLLIN)
            take_signals();
        take_readable_fds([&](int watched) {
            for (std::size_t i = 2; i < fds.size(); ++i)
                if (fds[i].fd == watched)
                    return (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
            return false;
        });
        return true;
    }
}

EventHandler* find_entry(::Window window, int type)
{
    for (EventHandler& entry : g_table) {
        if (entry.window == window && entry.type == type)
            return &entry;
    }
    return nullptr;
}

void append_entry(const EventHandler& entry)
{
    // 20 entries first, then grow by half: 20, 30, 45, 67, 100...
    if (g_table.size() == g_table.capacity()) {
        const std::size_t count = g_table.size();
        g_table.reserve(count == 0 ? 20 : count + count / 2);
    }
    g_table.push_back(entry);
}

// The parts' timed work that is due; the milliseconds until the next, or -1.
int run_timers()
{
    return g_hooks.timers ? g_hooks.timers() : -1;
}

// Blocks for the next event and dispatches it.
void dispatch_next(::Display* dpy)
{
    XEvent event;
    XNextEvent(dpy, &event);
    dispatch_event(&event);
}

// Lets the parts draw what the dispatched events changed. Drawing may read properties, and events that
// arrive during those round trips are queued by Xlib, where a wait on the descriptor would not see
// them: true when some are queued again.
bool run_drained(::Display* dpy)
{
    if (g_hooks.drained)
        g_hooks.drained();
    return XQLength(dpy) > 0;
}

// Dispatches every event that is queued or already readable. XPending reads what has arrived and
// hands X errors to the error handler, so an error alone dispatches nothing and never blocks.
void dispatch_pending(::Display* dpy)
{
    while (XPending(dpy))
        dispatch_next(dpy);
}

// Why a mode's loop returned.
enum class LoopExit { ended, stopped, mode_changed };

bool take_stop_request()
{
    const bool requested = g_stop_requested;
    g_stop_requested = false;
    return requested;
}

LoopExit run_plain(::Display* dpy)
{
    while (!g_timed) {
        if (take_stop_request())
            return LoopExit::stopped;
        if (XPending(dpy) == 0) {
            // The queue is empty: draw once for the whole batch before waiting.
            if (run_drained(dpy) || g_stop_requested)
                continue;
            const int due = run_timers();
            // Nothing destroyed keeps its segment through the wait: the wait may last until the next
            // event, however long that is.
            release_detached_segments();
            XFlush(dpy);
            // Timed work may have changed the mode (a reload that turns the clock on).
            if (XQLength(dpy) > 0 || g_stop_requested || g_timed)
                continue;
            // What arrives is read by XPending above: the descriptor may carry nothing but an X error,
            // and a blocking read of an event would then keep a signal waiting.
            if (!wait_for_input(ConnectionNumber(dpy), due))
                return LoopExit::ended;
            continue;
        }
        dispatch_next(dpy);
        // Without the timed wake-ups, destroyed shared segments are released here, after the
        // event that destroyed them, so they do not pile up for the life of the process.
        release_detached_segments();
    }
    return LoopExit::mode_changed;
}

LoopExit run_timed(::Display* dpy)
{
    const int fd = ConnectionNumber(dpy);
    for (;;) {
        // 1. A fresh limit, and every request processed by the server.
        timeval limit{g_wait_seconds, 1};
        XSync(dpy, False);
        for (;;) {
            // 2. Drain what is queued, then draw once what the batch changed.
            do
                dispatch_pending(dpy);
            while (run_drained(dpy));
            if (take_stop_request())
                return LoopExit::stopped;
            if (!g_timed)
                return LoopExit::mode_changed;
            // 3. Timed work that is due, then drawing requests reach the server before we sleep. The
            // flush also reads what has arrived; events it queued would not wake the wait, so they are
            // dispatched first. Segments of surfaces destroyed by this pass (a reload, a resize) go
            // before the wait, which may last until the next minute.
            const int due = run_timers();
            release_detached_segments();
            XFlush(dpy);
            if (XQLength(dpy) > 0 || g_stop_requested || !g_timed)
                continue;
            // 4. The limit is spent: start over with a new one.
            if (limit.tv_sec == 0)
                break;
            // 5. Wait, no longer than until the next timed work; Linux select leaves the remaining time
            // in the timeval, which makes the countdown. A wait ended by that work's time starts a fresh
            // limit after it: a clock that asks to wake on the minute wakes once a minute, not twice.
            timeval wait = limit;
            const timeval until_due{due / 1000, static_cast<suseconds_t>(due % 1000) * 1000};
            const bool wait_for_due = due >= 0 && timercmp(&until_due, &limit, <);
            if (wait_for_due)
                wait = until_due;
            fd_set readable, exceptional;
            FD_ZERO(&readable);
            FD_ZERO(&exceptional);
            FD_SET(fd, &readable);
            FD_SET(fd, &exceptional);
            const int signal_fd = g_signal_pipe[0];
            if (signal_fd >= 0)
                FD_SET(signal_fd, &readable);
            int highest = std::max(fd, signal_fd);
            for (const WatchedFd& watched : g_fds) {
                if (watched.fd < 0 || watched.fd >= FD_SETSIZE)
                    continue;
                FD_SET(watched.fd, &readable);
                highest = std::max(highest, watched.fd);
            }
            const int ready = ::select(highest + 1, &readable, nullptr, &exceptional, &wait);
            if (!wait_for_due) {
                limit = wait;
            } else if (ready == 0) {
                limit = {0, 0};
            } else {
                timeval waited{};
                timersub(&until_due, &wait, &waited);
                timersub(&limit, &waited, &limit);
            }
            // 6. Interrupted: retry shortly with a fresh limit; any other failure ends the loop.
            if (ready < 0) {
                if (errno != EINTR)
                    return LoopExit::ended;
                ::usleep(1000);
                break;
            }
            // 7. Exceptional condition on the connection.
            if (FD_ISSET(fd, &exceptional))
                return LoopExit::ended;
            if (signal_fd >= 0 && FD_ISSET(signal_fd, &readable)) {
                take_signals();
                if (g_stop_requested)
                    continue;
            }
            take_readable_fds([&](int watched) {
                return watched >= 0 && watched < FD_SETSIZE && FD_ISSET(watched, &readable);
            });
            // 8. What woke us. Only events are dispatched: a readable descriptor may carry nothing but
            // an X error, and a blocking read would then stop the clock until some later event.
            if (FD_ISSET(fd, &readable))
                dispatch_pending(dpy);
            // 9. The clock looks at the time.
            if (g_hooks.tick)
                g_hooks.tick();
        }
    }
}

}  // namespace

void handler_install(::Window window, int type, void* user_data, EventCallback callback,
                     SavedHandler* previous_out)
{
    if (EventHandler* found = find_entry(window, type)) {
        if (previous_out)
            *previous_out = std::make_unique<EventHandler>(*found);
        *found = EventHandler{window, type, user_data, callback};
        return;
    }
    if (previous_out)
        previous_out->reset();
    append_entry(EventHandler{window, type, user_data, callback});
}

void handler_remove(::Window window, int type, SavedHandler previous)
{
    EventHandler* found = find_entry(window, type);
    if (found && previous) {
        *found = *previous;
    } else if (found) {
        *found = g_table.back();
        g_table.pop_back();
    } else if (previous) {
        handler_install(window, type, previous->user_data, previous->callback);
    }
    // previous, when given, is released here.
}

void handler_remove_window(::Window window)
{
    std::erase_if(g_table, [window](const EventHandler& entry) { return entry.window == window; });
}

void dispatch_event(XEvent* event)
{
    const ::Window window = event->xany.window;
    const int type = event->type;
    if (window == display_state().root && display_state().root != 0) {
        if (type == ButtonPress)
            log_message(kRootButtonPriority, "root press\n");
        else if (type == ButtonRelease)
            log_message(kRootButtonPriority, "root release\n");
    }
    const EventHandler* found = find_entry(window, type);
    if (!found && type == ClientMessage)
        found = find_entry(0, ClientMessage);
    if (!found || !found->callback)
        return;
    // The callback may change the table; take what we need before calling.
    const EventCallback callback = found->callback;
    void* const user_data = found->user_data;
    callback(user_data, event);
}

void invoke_saved_handler(const SavedHandler& saved, XEvent* event)
{
    if (saved && saved->callback)
        saved->callback(saved->user_data, event);
}

void release_saved_handler(SavedHandler saved)
{
    saved.reset();
}

void event_loop_set_hooks(LoopHooks hooks)
{
    g_hooks = hooks;
}

void event_loop_set_timed(bool timed)
{
    g_timed = timed;
}

void run_event_loop()
{
    ::Display* dpy = display_state().display;
    for (;;) {
        const LoopExit exit = g_timed ? run_timed(dpy) : run_plain(dpy);
        if (exit != LoopExit::mode_changed)
            return;
    }
}

void event_loop_on_signal(int signal_number, SignalCallback callback)
{
    if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_loop_pid = ::getpid();
    auto same = [&](const SignalEntry& e) { return e.number == signal_number; };
    if (auto entry = std::find_if(g_signals.begin(), g_signals.end(), same); entry != g_signals.end())
        entry->callback = callback;
    else
        g_signals.push_back({signal_number, callback});
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
}

void event_loop_stop()
{
    g_stop_requested = true;
}

void event_loop_watch_fd(int fd, ReadableCallback callback, void* user_data)
{
    event_loop_unwatch_fd(fd);
    if (fd >= 0 && callback)
        g_fds.push_back({fd, callback, user_data});
}

void event_loop_unwatch_fd(int fd)
{
    std::erase_if(g_fds, [fd](const WatchedFd& watched) { return watched.fd == fd; });
}

void exit_hook_add(ExitHook hook, void* user_data)
{
    g_exit_hooks.emplace_back(hook, user_data);
}

void exit_hooks_run()
{
    while (!g_exit_hooks.empty()) {
        const auto [hook, user_data] = g_exit_hooks.back();
        g_exit_hooks.pop_back();
        hook(user_data);
    }
}

void event_loop_request_stop_for_testing()
{
    g_stop_requested = true;
}

void event_loop_set_wait_limit_for_testing(int seconds)
{
    g_wait_seconds = seconds > 0 ? seconds : kDefaultWaitSeconds;
}

int handler_count_for_testing()
{
    return static_cast<int>(g_table.size());
}

int handler_capacity_for_testing()
{
    return static_cast<int>(g_table.capacity());
}

}  // namespace vestrik
