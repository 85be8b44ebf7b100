// The clock's time source, its minute check, its text and what its formats show.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// Seconds since the Epoch; the default reads the system clock. Tests install their own.
using ClockTimeSource = std::int64_t (*)();
void clock_set_time_source(ClockTimeSource source);   // nullptr restores the system clock
std::int64_t clock_now();

// Stores now in last and tells whether the minute differs from the one last held.
bool clock_minute_changed(std::int64_t& last, std::int64_t now);

// Stores now in last and tells whether the second (unit 1) or the minute (unit 60) differs from the one
// last held.
bool clock_unit_changed(std::int64_t& last, std::int64_t now, int unit);

// "%d:%02d" with the local hour (0 to 23) and minute.
std::string clock_text(std::int64_t seconds);

// A clock format's text is at most this long; a longer one (or none at all) is not shown.
inline constexpr std::size_t kClockTextMax = 255;

// The strftime text of `format` for a local time; nullopt when it is empty or longer than kClockTextMax.
std::optional<std::string> clock_format(const std::tm& local, const std::string& format);
std::optional<std::string> clock_format(std::int64_t seconds, const std::string& format);

// Whether a format may show seconds, so that the clock must change every second: any conversion that
// shows them (%S, %s, %T, %r, %X, %c, %+, with or without flags, width and E/O modifiers). Unsure
// cases count as seconds: a late clock is worse than a wake-up.
bool clock_format_shows_seconds(std::string_view format);

// Local times that together give the widest text of any format: every month and weekday, morning and
// afternoon, winter and summer, two-digit days, hours, minutes and seconds.
std::vector<std::tm> clock_samples();

// The text with every digit replaced by `digit`: measured with the font's widest digit, it is as wide
// as any time of the same shape can be.
std::string clock_widen_digits(std::string text, char digit);

}  // namespace vestrik
