// The clock: local hours and minutes, redrawn by the main loop's tick when the minute changes.
#pragma once

#include "config/part_settings.h"
#include "panel/slot.h"

#include <X11/Xlib.h>

namespace vestrik {

// Creates the clock window in the dock window, as wide as "99:99" plus the padding, and draws it.
void clock_build(::Window parent, int height, const ClockSettings& settings, PanelSlot* slot);

// Redraws when the minute changed since the last tick; does nothing before the clock is built.
void clock_tick();

}  // namespace vestrik
