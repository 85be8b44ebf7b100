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

void handler_install(::Window window, int type, void* user_data, EventCallback callback,
                     SavedHandler* previous_out = nullptr);
void handler_remove(::Window window, int type, SavedHandler previous = nullptr);
void dispatch_event(XEvent* event);
void invoke_saved_handler(const SavedHandler& saved, XEvent* event);
void release_saved_handler(SavedHandler saved);

// Hooks of the timed loop: the clock tick, set by the panel when the clock is on.
struct LoopHooks {
    void (*tick)() = nullptr;
};
void event_loop_set_hooks(LoopHooks hooks);
// true selects the timed mode (clock on); read again on every pass.
void event_loop_set_timed(bool timed);

void run_event_loop();

}  // namespace vestrik
