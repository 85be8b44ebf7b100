/*
 * Formats a line into a fixed buffer and hands it to the single global sink, or to syslog while
 * that sink is empty.
 */
#include "core/log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

namespace vestrik {

namespace {
LogSink g_sink;
}

void log_message(int priority, const char* format, ...)
{
    char line[2000];
    va_list args;
    va_start(args, format);
    // Longer lines are cut at 1999 bytes.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_sink)
        g_sink(priority, line);
    else
        ::syslog(priority, "%s", line);
}

void log_set_sink(LogSink sink)
{
    g_sink = std::move(sink);
}

}  // namespace vestrik
