// The clock's time source, its minute check and its text.
#pragma once

#include <cstdint>
#include <string>

namespace vestrik {

// Seconds since the Epoch; the default reads the system clock. Tests install their own.
using ClockTimeSource = std::int64_t (*)();
void clock_set_time_source(ClockTimeSource source);   // nullptr restores the system clock
std::int64_t clock_now();

// Stores now in last and tells whether the minute differs from the one last held.
bool clock_minute_changed(std::int64_t& last, std::int64_t now);

// "%d:%02d" with the local hour (0 to 23) and minute.
std::string clock_text(std::int64_t seconds);

}  // namespace vestrik
