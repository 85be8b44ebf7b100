// The clock: local hours and minutes, or the text of a strftime format, redrawn by the main loop's tick
// when the shown minute (or second, for a format that shows seconds) changes. Resting the pointer on it
// shows the full date.
#pragma once

#include "config/part_settings.h"
#include "panel/slot.h"

#include <X11/Xlib.h>

namespace vestrik {

// Creates the clock window in the dock window, as wide as its widest text ("99:99" by default) plus the
// padding, and draws it. A format that gives no text, or more than kClockTextMax bytes, for some time is
// reported on stderr and the default is shown instead.
void clock_build(::Window parent, int height, const ClockSettings& settings, PanelSlot* slot);

// Redraws when the shown minute or second changed since the last tick; does nothing before the clock is
// built.
void clock_tick();

// Forgets the clock: the dock that held its window is gone.
void clock_clear();

// For the main loop's timers: the milliseconds until just after the shown minute or second changes,
// or -1 before the clock is built.
int clock_timers();

}  // namespace vestrik
