/*
 * Tests the clock helpers, with TZ set to UTC before each test so that local-time formatting gives
 * fixed text. It covers the hour:minute text, the checks that report a new minute or unit and
 * store the new time, and which strftime formats show seconds. It also checks that clock_format is
 * bounded, that the sizing samples cover every name and width, that digits can be widened, and
 * that the time source can be replaced.
 */
#include "panel/clock_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace vestrik {
namespace {

class ClockTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tzset makes the C library read the new TZ before any conversion.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(ClockTime, TextHasNoLeadingZeroOnTheHour)
{
    // 9·3600 + 5·60 + 59 is 32759 s: 9:05, with the seconds dropped and no leading zero.
    EXPECT_EQ(clock_text(9 * 3600 + 5 * 60 + 59), "9:05");
    EXPECT_EQ(clock_text(0), "0:00");
    EXPECT_EQ(clock_text(86400 - 1), "23:59");
    EXPECT_EQ(clock_text(86400 * 365 + 12 * 3600 + 30 * 60), "12:30");
}

TEST_F(ClockTime, MinuteCheck)
{
    // 600 s and 659 s are both in minute 10, so the check is false, yet last still moves to 659.
    // 660 begins minute 11.
    std::int64_t last = 600;
    EXPECT_FALSE(clock_minute_changed(last, 659));
    EXPECT_EQ(last, 659);
    EXPECT_TRUE(clock_minute_changed(last, 660));
    EXPECT_FALSE(clock_minute_changed(last, 719));
    EXPECT_TRUE(clock_minute_changed(last, 6000));
    last = -1;   // before the Epoch the minute still spans 60 seconds
    // −1 and −60 both fall in minute −1, so minutes are floored rather than cut towards zero.
    EXPECT_FALSE(clock_minute_changed(last, -60));
    EXPECT_TRUE(clock_minute_changed(last, 0));
}

TEST_F(ClockTime, SecondCheck)
{
    std::int64_t last = 600;
    EXPECT_FALSE(clock_unit_changed(last, 600, 1));
    EXPECT_TRUE(clock_unit_changed(last, 601, 1));
    EXPECT_EQ(last, 601);
    // With a unit of 60 s it behaves like the minute check.
    EXPECT_FALSE(clock_unit_changed(last, 659, 60));
    EXPECT_TRUE(clock_unit_changed(last, 660, 60));
}

TEST_F(ClockTime, FormatsThatShowSecondsWakeEverySecond)
{
    // "%%S" is a literal percent and S, while "%%%S" ends in a real %S. A trailing lone % shows
    // nothing. Composite conversions such as %T, %r, %X, %c and %+, and epoch seconds %s, count as
    // showing seconds.
    const std::pair<const char*, bool> cases[] = {
        {"%-H:%M", false},       {"%a %d %b %H:%M", false}, {"%%S", false},  {"%H:%M %", false},
        {"%S", true},            {"%-S", true},             {"%_3S", true},  {"%OS", true},
        {"%s", true},            {"%T", true},              {"%r", true},    {"%X", true},
        {"%EX", true},           {"%c", true},              {"%Ec", true},   {"%+", true},
        {"%%%S", true},          {"", false},
    };
    for (const auto& [format, seconds] : cases)
        EXPECT_EQ(clock_format_shows_seconds(format), seconds) << format;
}

TEST_F(ClockTime, FormatTextIsBoundedAndTheDefaultFormatIsTheClassicText)
{
    // The default format "%-H:%M" must give exactly clock_text's output.
    for (std::int64_t t : {0LL, 9LL * 3600 + 5 * 60 + 59, 86400LL - 1, 86400LL * 365 + 12 * 3600 + 30 * 60})
        EXPECT_EQ(clock_format(t, "%-H:%M"), clock_text(t));
    EXPECT_EQ(clock_format(0, "%A %-d %B %Y, %H:%M:%S"), "Thursday 1 January 1970, 00:00:00");
    // Plain text of exactly kClockTextMax characters fits; one more gives nullopt.
    EXPECT_EQ(clock_format(0, std::string(kClockTextMax, 'x')), std::string(kClockTextMax, 'x'));
    EXPECT_EQ(clock_format(0, std::string(kClockTextMax + 1, 'x')), std::nullopt);
    std::string expanding;
    for (int i = 0; i < 20; ++i)
        expanding += "%c";   // short, but its text is not
    EXPECT_EQ(clock_format(0, expanding), std::nullopt);
    // An empty format gives nullopt, not an empty string.
    EXPECT_EQ(clock_format(0, ""), std::nullopt);
}

// The samples a clock is sized over show every name and two digits everywhere a number can have them.
TEST_F(ClockTime, SamplesCoverEveryNameAndTwoDigitNumbers)
{
    std::set<std::string> months, weekdays, halves;
    std::size_t longest_weeks_and_days = 0;
    for (const std::tm& t : clock_samples()) {
        months.insert(clock_format(t, "%B").value_or(""));
        weekdays.insert(clock_format(t, "%A").value_or(""));
        halves.insert(clock_format(t, "%p").value_or(""));
        // Five numbers of two digits plus four spaces make 14 characters, so each sample has two
        // digits in every field.
        EXPECT_EQ(clock_format(t, "%-d %-H %-I %-M %-S").value_or("").size(), 14u);
        longest_weeks_and_days = std::max(longest_weeks_and_days, clock_format(t, "%-U %-j").value_or("").size());
    }
    // A two-digit week number, a space and a three-digit day of the year make 6 characters.
    EXPECT_EQ(longest_weeks_and_days, 6u);
    EXPECT_EQ(months.size(), 12u);
    EXPECT_EQ(weekdays.size(), 7u);
    EXPECT_EQ(halves.size(), 2u);
    // Every digit becomes the given character, and other characters are left as they are.
    EXPECT_EQ(clock_widen_digits("Thu 17 Dec 09:45", '8'), "Thu 88 Dec 88:88");
}

std::int64_t fixed_time()
{
    return 4242;
}

TEST_F(ClockTime, TimeSourceCanBeReplaced)
{
    // fixed_time stands in for the clock, so clock_now returns 4242.
    clock_set_time_source(fixed_time);
    EXPECT_EQ(clock_now(), 4242);
    // nullptr restores the real clock, so clock_now then gives a present-day epoch time.
    clock_set_time_source(nullptr);
    EXPECT_GT(clock_now(), 1600000000);
}

}  // namespace
}  // namespace vestrik
