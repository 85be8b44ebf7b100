// One door to the system log, so tests can watch the lines the panel writes.
#pragma once

#include <functional>
#include <string_view>

namespace vestrik {

// Receives the priority value and the formatted line.
using LogSink = std::function<void(int priority, std::string_view line)>;

// Formats like printf and hands the line to the sink (syslog by default).
void log_message(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink; an empty function restores syslog.
void log_set_sink(LogSink sink);

}  // namespace vestrik
