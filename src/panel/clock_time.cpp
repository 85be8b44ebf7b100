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

bool clock_unit_changed(std::int64_t& last, std::int64_t now, int unit)
{
    if (unit == 60)
        return clock_minute_changed(last, now);
    const bool changed = now != last;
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

std::optional<std::string> clock_format(const std::tm& local, const std::string& format)
{
    if (format.empty())
        return std::nullopt;
    // One byte more than the limit: strftime reports a text that does not fit (and an empty one) as 0.
    char text[kClockTextMax + 1];
    const std::size_t n = std::strftime(text, sizeof text, format.c_str(), &local);
    if (n == 0)
        return std::nullopt;
    return std::string(text, n);
}

std::optional<std::string> clock_format(std::int64_t seconds, const std::string& format)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::nullopt;
    return clock_format(local, format);
}

bool clock_format_shows_seconds(std::string_view format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        // Flags, a field width and the E or O modifier may come between the % and the conversion.
        while (i < format.size() && std::string_view("_-0^#123456789EO").find(format[i]) != std::string_view::npos)
            ++i;
        if (i == format.size())
            return false;
        if (std::string_view("SsTrXc+").find(format[i]) != std::string_view::npos)
            return true;
    }
    return false;
}

std::vector<std::tm> clock_samples()
{
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    std::vector<std::tm> samples;
    samples.reserve(12 * 7 * 2);
    for (int month = 0; month < 12; ++month)
        for (int day = 22; day <= 28; ++day)   // seven weekdays, two digits, and week numbers past 9
            for (int hour : {11, 23}) {
                std::tm t{};
                t.tm_year = today.tm_year;
                t.tm_mon = month;
                t.tm_mday = day;
                t.tm_hour = hour;
                t.tm_min = 59;
                t.tm_sec = 59;
                t.tm_isdst = -1;
                // Weekday, day of the year and the zone's name and offset as the system has them.
                const std::time_t at = std::mktime(&t);
                std::tm local{};
                if (at != static_cast<std::time_t>(-1) && localtime_r(&at, &local))
                    samples.push_back(local);
                else
                    samples.push_back(t);
            }
    return samples;
}

std::string clock_widen_digits(std::string text, char digit)
{
    for (char& c : text)
        if (c >= '0' && c <= '9')
            c = digit;
    return text;
}

}  // namespace vestrik
