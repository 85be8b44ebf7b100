#include "panel/clock_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vestrik {
namespace {

class ClockTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(ClockTime, TextHasNoLeadingZeroOnTheHour)
{
    EXPECT_EQ(clock_text(9 * 3600 + 5 * 60 + 59), "9:05");
    EXPECT_EQ(clock_text(0), "0:00");
    EXPECT_EQ(clock_text(86400 - 1), "23:59");
    EXPECT_EQ(clock_text(86400 * 365 + 12 * 3600 + 30 * 60), "12:30");
}

TEST_F(ClockTime, MinuteCheck)
{
    std::int64_t last = 600;
    EXPECT_FALSE(clock_minute_changed(last, 659));
    EXPECT_EQ(last, 659);
    EXPECT_TRUE(clock_minute_changed(last, 660));
    EXPECT_FALSE(clock_minute_changed(last, 719));
    EXPECT_TRUE(clock_minute_changed(last, 6000));
    last = -1;   // before the Epoch the minute still spans 60 seconds
    EXPECT_FALSE(clock_minute_changed(last, -60));
    EXPECT_TRUE(clock_minute_changed(last, 0));
}

std::int64_t fixed_time()
{
    return 4242;
}

TEST_F(ClockTime, TimeSourceCanBeReplaced)
{
    clock_set_time_source(fixed_time);
    EXPECT_EQ(clock_now(), 4242);
    clock_set_time_source(nullptr);
    EXPECT_GT(clock_now(), 1600000000);
}

}  // namespace
}  // namespace vestrik
