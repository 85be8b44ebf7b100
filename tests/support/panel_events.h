// Test harness: running the panel's own event dispatch in process, for tests that build panel parts
// on the connection of display_open().
//
//   pump_panel_events();                                  // dispatch what has arrived
//   ASSERT_TRUE(pump_panel_events_until([&] { return done; }));
#pragma once

#include <functional>

namespace vestrik::test {

// Syncs the panel's connection and hands every queued event to dispatch_event.
void pump_panel_events();

// Pumps until the predicate holds (true) or the default deadline passes (false).
bool pump_panel_events_until(const std::function<bool()>& done);

}  // namespace vestrik::test
