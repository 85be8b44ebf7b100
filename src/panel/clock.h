// The clock: local hours and minutes, or the text of a strftime format, redrawn by the main loop's tick
// when the shown minute (or second, for a format that shows seconds) changes. Resting the pointer on it
// shows the full date.
#pragma once

#include "config/part_settings.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

// The clock in the dock window. Its timers give the milliseconds until just after the shown minute or
// second changes; its tick redraws it when that happened.
std::unique_ptr<Part> clock_new(const PartContext& context, const ClockSettings& settings);

}  // namespace vestrik
