// Test harness: the panel's lower layers started in process, and its own event dispatch, for tests that
// build panel parts on the connection of display_open().
//
//   ASSERT_TRUE(start_panel_layers());                   // display, pixel format, atoms, fonts
//   pump_panel_events();                                  // dispatch what has arrived
//   ASSERT_TRUE(pump_panel_events_until([&] { return done; }));
#pragma once

#include <functional>

namespace vestrik::test {

// Does what start-up does before the panel build: opens the display (on $DISPLAY, the suite's server),
// hands the channel shifts to the pixel format, interns the atoms, initialises the font library and
// registers the embedded font (once per process). False when the display cannot be opened.
bool start_panel_layers();

// Syncs the panel's connection, hands every queued event to dispatch_event, then lets the parts draw
// what the events changed, as the main loop does when its queue is drained.
void pump_panel_events();

// Pumps until the predicate holds (true) or the default deadline passes (false).
bool pump_panel_events_until(const std::function<bool()>& done);

}  // namespace vestrik::test
