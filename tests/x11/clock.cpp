// The clock window: its width, its centred text and redraws on a change of minute (or second), with
// the time taken from a source the test controls; formats and their bounds.
#include "support/suite.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "panel/clock.h"
#include "panel/clock_time.h"

#include <algorithm>
#include <cstdlib>

namespace vestrik::test {
namespace {

std::int64_t g_now = 0;
std::int64_t fake_now()
{
    return g_now;
}

class Clock : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        start_server_with_panel_layers();
    }
    static void pump() { pump_panel_events(); }
};

// Columns holding any text pixel (anything but the background).
std::pair<int, int> text_columns(const PixelGrab& g, std::uint32_t bg)
{
    int first = g.width, last = -1;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y) != bg) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(Clock, WidthTextAndMinuteRedraws)
{
    const DisplayState& ds = display_state();
    const ::Window parent = XCreateSimpleWindow(ds.display, ds.root, 0, 0, 300, 32, 0, 0, 0);
    XMapWindow(ds.display, parent);
    g_now = 9 * 3600 + 5 * 60;   // 9:05
    clock_set_time_source(fake_now);
    ClockSettings settings;
    const std::unique_ptr<Part> clock = clock_new(PartContext{parent, 32, 0xEDEDED, {}, {}}, settings);
    const PanelSlot slot{clock->window(), 0, clock->width()};
    XMapWindow(ds.display, slot.window);
    pump();

    Font* font = font_open(":default", 12);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(slot.width, static_cast<int>(text_render(*font, "99:99").width) + 6);

    const std::uint32_t bg = 0xEDEDED;
    PixelGrab shown;
    ASSERT_TRUE(wait_until([&] {
        pump();
        shown = grab_pixels(server->display(), slot.window, 0, 0, slot.width, 32);
        return shown.width > 0 && text_columns(shown, bg).second >= 0;
    }));
    // "9:05" is narrower than "99:99" and centred in the clock.
    const auto [first, last] = text_columns(shown, bg);
    const int w = static_cast<int>(text_render(*font, "9:05").width);
    EXPECT_NEAR(first, (slot.width - w) / 2, 2);
    EXPECT_NEAR(slot.width - 1 - last, slot.width - w - (slot.width - w) / 2, 3);

    g_now += 30;   // same minute: the picture stays
    clock->tick();
    pump();
    EXPECT_EQ(grab_pixels(server->display(), slot.window, 0, 0, slot.width, 32).rgb, shown.rgb);

    g_now = 23 * 3600 + 59 * 60;   // 23:59
    clock->tick();
    ASSERT_TRUE(wait_until([&] {
        pump();
        return grab_pixels(server->display(), slot.window, 0, 0, slot.width, 32).rgb != shown.rgb;
    }));
    const auto wide = text_columns(grab_pixels(server->display(), slot.window, 0, 0, slot.width, 32), bg);
    EXPECT_GT(wide.second - wide.first, last - first);
    clock_set_time_source(nullptr);
}

// A format with names and seconds: no text of a whole year is wider than the clock leaves for it, and
// the picture changes with every second.
TEST_F(Clock, AFormatIsSizedToItsWidestTextAndShowsSeconds)
{
    const DisplayState& ds = display_state();
    const ::Window parent = XCreateSimpleWindow(ds.display, ds.root, 0, 0, 600, 32, 0, 0, 0);
    XMapWindow(ds.display, parent);
    g_now = 1797552000;   // 2026-12-18 00:00:00 UTC
    clock_set_time_source(fake_now);
    ClockSettings settings;
    settings.format = "%A %-d %B %-I:%M:%S %p";
    const std::unique_ptr<Part> clock = clock_new(PartContext{parent, 32, 0xEDEDED, {}, {}}, settings);
    const PanelSlot slot{clock->window(), 0, clock->width()};
    XMapWindow(ds.display, slot.window);

    Font* font = font_open(":default", 12);
    ASSERT_NE(font, nullptr);
    long widest = 0;
    for (std::int64_t t = g_now - 366 * 86400LL; t < g_now; t += 86400 + 3600 + 61)
        widest = std::max(widest, static_cast<long>(text_render(*font, *clock_format(t, settings.format)).width));
    EXPECT_GE(slot.width, widest + 2 * settings.pad);
    EXPECT_LE(slot.width, widest + 2 * settings.pad + 40) << "far wider than any text";

    PixelGrab shown;
    ASSERT_TRUE(wait_until([&] {
        pump();
        shown = grab_pixels(server->display(), slot.window, 0, 0, slot.width, 32);
        return shown.width > 0 && text_columns(shown, 0xEDEDED).second >= 0;
    }));
    g_now += 1;
    clock->tick();
    EXPECT_TRUE(wait_until([&] {
        pump();
        return grab_pixels(server->display(), slot.window, 0, 0, slot.width, 32).rgb != shown.rgb;
    }));
    clock_set_time_source(nullptr);
}

// A format that gives more than a clock's text can hold is reported once and the hours and minutes
// show, as wide as they always were.
TEST_F(Clock, AnOverlongFormatFallsBackToTheDefault)
{
    const DisplayState& ds = display_state();
    const ::Window parent = XCreateSimpleWindow(ds.display, ds.root, 0, 0, 300, 32, 0, 0, 0);
    XMapWindow(ds.display, parent);
    ClockSettings settings;
    for (int i = 0; i < 40; ++i)
        settings.format += "%c ";
    ::testing::internal::CaptureStderr();
    const std::unique_ptr<Part> clock = clock_new(PartContext{parent, 32, 0xEDEDED, {}, {}}, settings);
    const PanelSlot slot{clock->window(), 0, clock->width()};
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("vestrik: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    Font* font = font_open(":default", 12);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(slot.width, static_cast<int>(text_render(*font, "99:99").width) + 6);
}

}  // namespace
}  // namespace vestrik::test
