// The dispatch table from (window, event type) to a callback, and the main loop.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace vestrik {

using EventCallback = int (*)(void* user_data, XEvent* event);

struct EventHandler {
    ::Window window = 0;
    int type = 0;
    void* user_data = nullptr;
    EventCallback callback = nullptr;
};

// A saved copy of a replaced handler; its owner gives it back with handler_remove.
using SavedHandler = std::unique_ptr<EventHandler>;

// A handler installed for window 0 and ClientMessage receives every ClientMessage that no handler of its
// own window takes: messages sent to one of our windows may name another window in their window field
// (the system tray's opcode messages name the icon).
void handler_install(::Window window, int type, void* user_data, EventCallback callback,
                     SavedHandler* previous_out = nullptr);
void handler_remove(::Window window, int type, SavedHandler previous = nullptr);
// Removes every handler of a window that is going away.
void handler_remove_window(::Window window);
void dispatch_event(XEvent* event);
void invoke_saved_handler(const SavedHandler& saved, XEvent* event);

// Binds a member function `int T::method(XEvent*)` of an object as the handler of (window, type); the
// object must outlive the handler (objects remove their handlers with their windows).
template <auto Method, class T>
void handler_bind(::Window window, int type, T* object)
{
    handler_install(window, type, object,
                    [](void* self, XEvent* event) { return (static_cast<T*>(self)->*Method)(event); });
}
void release_saved_handler(SavedHandler saved);

// Hooks of the loop, installed at start-up. tick: the clock, after every wake-up of the timed mode.
// drained: called in both modes whenever every queued event has been dispatched, before the loop
// blocks or waits; the panel parts draw there what the events of the batch changed, once.
// timers: runs whatever timed work of the parts is due and returns the milliseconds until the next is,
// or -1 when none is pending; asked in both modes before every wait, which it then bounds, so a part
// with nothing pending costs no wake-up.
struct LoopHooks {
    void (*tick)() = nullptr;
    void (*drained)() = nullptr;
    int (*timers)() = nullptr;
};
void event_loop_set_hooks(LoopHooks hooks);
// The sooner of two timed works' waits in milliseconds, where -1 means none.
inline int sooner_wait(int a, int b)
{
    return a < 0 ? b : b < 0 ? a : (a < b ? a : b);
}
// true selects the timed mode (clock on); read again on every pass.
void event_loop_set_timed(bool timed);

// Signals taken through the loop: the handler only writes the signal's number into a pipe, and the loop
// calls `callback` with it once its events are dispatched, never inside the signal handler. The callback
// may end the loop with event_loop_stop.
using SignalCallback = void (*)(int signal_number);
void event_loop_on_signal(int signal_number, SignalCallback callback);
// Makes run_event_loop return at its next pass.
void event_loop_stop();

// A descriptor the loop also waits on (the configuration watch's inotify): `callback` runs with
// `user_data` between events whenever it is readable. One callback per descriptor; unwatch it before
// closing it.
using ReadableCallback = void (*)(void* user_data);
void event_loop_watch_fd(int fd, ReadableCallback callback, void* user_data = nullptr);
void event_loop_unwatch_fd(int fd);

// Plain mode blocks until an event or a signal comes; timed mode also wakes for the clock and returns
// when the wait on the connection fails (other than EINTR) or reports an exceptional condition. Both
// return after event_loop_stop, and call the drained hook each time the queue runs empty.
void run_event_loop();

// Work to do when the panel ends cleanly, after the loop returned: each part that put something on the
// screen or took something from others registers how to give it back. Hooks run newest first, once.
using ExitHook = void (*)(void* user_data);
void exit_hook_add(ExitHook hook, void* user_data = nullptr);
void exit_hooks_run();

// For tests only: make run_event_loop return at its next pass (set from a callback or the tick), and
// shorten the timed mode's wait limit (whole seconds; 60 by default, 0 restores the default).
void event_loop_request_stop_for_testing();
void event_loop_set_wait_limit_for_testing(int seconds);
// For tests only: current number of entries and capacity of the dispatch table.
int handler_count_for_testing();
int handler_capacity_for_testing();

}  // namespace vestrik
