// The state of the machine's batteries, read from a power-supply directory as the kernel lays it out
// (/sys/class/power_supply): one directory per supply, each with a `type` file ("Battery", "Mains", ...)
// and the figures of its kind in files of their own. Every file is read as untrusted: a few bytes at
// most, and a figure that is not a plain number counts as absent.
#pragma once

#include <optional>
#include <string>

namespace vestrik {

enum class BatteryCharge { discharging, charging, full, not_charging };

struct BatteryState {
    bool present = false;            // at least one battery with a charge and a capacity
    int batteries = 0;               // how many were counted
    int percent = 0;                 // the charge of all of them together, 0..100
    BatteryCharge charge = BatteryCharge::discharging;
    std::optional<int> minutes;      // to empty while discharging, to full while charging, where the
                                     // present draw is known
    bool operator==(const BatteryState&) const = default;
};

// Reads the supplies below `directory`. No battery (or no such directory) gives present == false.
BatteryState battery_state_read(const std::string& directory);

// What the part shows: the percentage, "57%".
std::string battery_label(const BatteryState& state);
// The whole state, for the tooltip: "Battery: 57%, discharging, 2:13 left",
// "Battery: 80%, charging, 0:45 until full", "Battery: 100%, full", "Battery: 93%, not charging".
// Two or more batteries say so: "Batteries (2): ...".
std::string battery_text(const BatteryState& state);

}  // namespace vestrik
