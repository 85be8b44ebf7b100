#include "panel/clock_time.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace vestrik {
namespace {

std::int64_t system_time()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return tv.tv_sec;
}

ClockTimeSource time_source = system_time;

// Floor division, so that times before the Epoch still change minute every 60 seconds.
std::int64_t minute_of(std::int64_t s)
{
    return s / 60 - (s % 60 < 0 ? 1 : 0);
}

}  // namespace

void clock_set_time_source(ClockTimeSource source)
{
    time_source = source ? source : system_time;
}

std::int64_t clock_now()
{
    return time_source();
}

bool clock_minute_changed(std::int64_t& last, std::int64_t now)
{
    const bool changed = minute_of(now) != minute_of(last);
    last = now;
    return changed;
}

std::string clock_text(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return "0:00";
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", local.tm_hour, local.tm_min);
    return text;
}

}  // namespace vestrik
