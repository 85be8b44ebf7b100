// The battery: a small gauge and the charge in percent, in a colour of its own while the charge is low;
// resting the pointer on it shows the whole state. It reads the power-supply directory every `interval`
// seconds through its timers, and redraws only when what it shows changed. Without a battery when it is
// built it takes no room and never reads again; a battery that goes later hides it until it is back.
#pragma once

#include "config/part_settings.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

std::unique_ptr<Part> battery_new(const PartContext& context, const BatterySettings& settings);

}  // namespace vestrik
