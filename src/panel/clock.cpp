#include "panel/clock.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "panel/clock_time.h"
#include "panel/tooltip.h"

#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace vestrik {
namespace {

// The date behind the clock, shown in its tooltip.
constexpr const char* kDateFormat = "%A %-d %B %Y";

struct Clock {
    SurfacePtr surface;
    ::Window window = 0;
    int width = 0;
    int height = 0;
    Font* font = nullptr;
    ClockSettings settings;
    int unit = 60;   // seconds between changes of the text: 1 when the format shows seconds
    std::int64_t last_time = 0;
    TextBitmap text;
    bool drawn = false;   // the picture shows last_time
};

Clock g_clock;

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

// The text for a time: the format's, or the hour and minute when there is none or it gives no text
// that fits.
std::string time_text(std::int64_t seconds)
{
    if (!g_clock.settings.format.empty())
        if (std::optional<std::string> text = clock_format(seconds, g_clock.settings.format))
            return std::move(*text);
    return clock_text(seconds);
}

// Renders the time into the picture.
void clock_render()
{
    Surface& s = *g_clock.surface;
    const std::uint32_t bg = rgb(g_clock.settings.bg);
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
    if (g_clock.font) {
        text_render(*g_clock.font, time_text(g_clock.last_time), g_clock.text);
        const int w = std::min(static_cast<int>(g_clock.text.width), g_clock.width);
        const int lh = g_clock.text.height;
        const int x = w >= g_clock.width ? 0 : (g_clock.width - w) / 2;
        const int y = lh >= g_clock.height ? 0 : (g_clock.height - lh) / 2;
        draw_coverage(s.pixels, s.width, s.height, x, y, g_clock.text.coverage.data(),
                      static_cast<int>(g_clock.text.width), lh, 0, 0, rgb(g_clock.settings.fg), bg, w, lh);
    }
    g_clock.drawn = true;
}

void clock_draw()
{
    clock_render();
    window_clear(g_clock.window);
}

// The first picture is rendered when the window is first shown rather than when it is built: it can
// show no sooner, and the dock is not kept waiting for it.
int on_expose(void*, XEvent* event)
{
    if (!g_clock.drawn)
        clock_render();
    redraw_exposed(g_clock.window, *g_clock.surface, event->xexpose);
    return 0;
}

// The full date after a rest on the clock; a new day is a new item.
int on_motion(void*, XEvent* event)
{
    const std::time_t now = static_cast<std::time_t>(clock_now());
    std::tm local{};
    if (!localtime_r(&now, &local))
        return 0;
    const long day = static_cast<long>(local.tm_year) * 1000 + local.tm_yday;
    if (tooltip_item(g_clock.window) == day)
        return 0;
    const int root_x = event->type == EnterNotify ? event->xcrossing.x_root : event->xmotion.x_root;
    tooltip_hover(g_clock.window, day, clock_format(local, kDateFormat).value_or(""), root_x);
    return 0;
}

int on_leave(void*, XEvent*)
{
    tooltip_leave(g_clock.window);
    return 0;
}

int on_press(void*, XEvent*)
{
    tooltip_press(g_clock.window);
    return 0;
}

// The widest text the format can give, measured with the font's widest digit in every digit's place
// over times that show every month, weekday and half of the day. False when some time gives no text
// that fits: the format is not used.
bool widest_text_width(const std::string& format, int& width)
{
    char widest_digit = '9';
    long digit_width = -1;
    for (char d = '0'; d <= '9'; ++d) {
        const long w = static_cast<long>(text_render(*g_clock.font, std::string(1, d)).width);
        if (w > digit_width) {
            digit_width = w;
            widest_digit = d;
        }
    }
    long widest = 0;
    for (const std::tm& sample : clock_samples()) {
        const std::optional<std::string> text = clock_format(sample, format);
        if (!text)
            return false;
        widest = std::max(widest, static_cast<long>(
                                      text_render(*g_clock.font, clock_widen_digits(*text, widest_digit)).width));
    }
    width = static_cast<int>(std::min<long>(widest, 1 << 15));
    return true;
}

}  // namespace

void clock_build(::Window parent, int height, const ClockSettings& settings, PanelSlot* slot)
{
    g_clock.settings = settings;
    // The default format is the hour and minute as they have always been shown, "99:99" wide at most.
    if (g_clock.settings.format == kClockDefaultFormat)
        g_clock.settings.format.clear();
    g_clock.font = font_open(settings.font_name, settings.font_size);
    int text_width = g_clock.font ? static_cast<int>(text_render(*g_clock.font, "99:99").width) : 0;
    if (!g_clock.settings.format.empty() && g_clock.font &&
        !widest_text_width(g_clock.settings.format, text_width)) {
        std::fprintf(stderr, "vestrik: the clock format gives no text or more than %zu bytes; the clock shows "
                             "hours and minutes\n",
                     kClockTextMax);
        g_clock.settings.format.clear();
        text_width = static_cast<int>(text_render(*g_clock.font, "99:99").width);
    }
    g_clock.unit = clock_format_shows_seconds(g_clock.settings.format) ? 1 : 60;
    g_clock.width = std::max(1, text_width + 2 * settings.pad);
    g_clock.height = height;
    g_clock.surface = surface_create(static_cast<unsigned>(g_clock.width),
                                     static_cast<unsigned>(std::max(1, height)));
    g_clock.window = create_child_window(parent, 0, 0, static_cast<unsigned>(g_clock.width),
                                         static_cast<unsigned>(std::max(1, height)),
                                         ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask |
                                             LeaveWindowMask,
                                         0);
    handler_install(g_clock.window, Expose, nullptr, on_expose);
    handler_install(g_clock.window, MotionNotify, nullptr, on_motion);
    handler_install(g_clock.window, EnterNotify, nullptr, on_motion);
    handler_install(g_clock.window, LeaveNotify, nullptr, on_leave);
    handler_install(g_clock.window, ButtonPress, nullptr, on_press);
    if (slot) {
        slot->window = g_clock.window;
        slot->width = g_clock.width;
    }
    clock_unit_changed(g_clock.last_time, clock_now(), g_clock.unit);
    g_clock.drawn = false;
}

void clock_tick()
{
    if (!g_clock.surface)
        return;
    if (clock_unit_changed(g_clock.last_time, clock_now(), g_clock.unit))
        clock_draw();
}

void clock_clear()
{
    g_clock.surface.reset();
    g_clock.window = 0;
    g_clock.drawn = false;
}

int clock_timers()
{
    if (!g_clock.surface)
        return -1;
    // Just past the next change of the shown second or minute, by the system clock.
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const long long ms = static_cast<long long>(tv.tv_sec % g_clock.unit) * 1000 + tv.tv_usec / 1000;
    return static_cast<int>(g_clock.unit * 1000LL - ms + 2);
}

}  // namespace vestrik
