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

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

class Clock final : public Part {
public:
    // The window in the dock, as wide as its widest text ("99:99" by default) plus the padding. A format
    // that gives no text, or more than kClockTextMax bytes, for some time is reported on stderr and the
    // default is shown instead.
    Clock(const PartContext& context, const ClockSettings& settings)
        : settings_(settings), dock_(context.placement)
    {
        // The default format is the hour and minute as they have always been shown, "99:99" wide at most.
        if (settings_.format == kClockDefaultFormat)
            settings_.format.clear();
        font_ = font_open(settings_.font_name, settings_.font_size);
        int text_width = font_ ? static_cast<int>(text_render(*font_, "99:99").width) : 0;
        if (!settings_.format.empty() && font_ && !widest_text_width(settings_.format, text_width)) {
            std::fprintf(stderr,
                         "vestrik: the clock format gives no text or more than %zu bytes; the clock shows "
                         "hours and minutes\n",
                         kClockTextMax);
            settings_.format.clear();
            text_width = static_cast<int>(text_render(*font_, "99:99").width);
        }
        unit_ = clock_format_shows_seconds(settings_.format) ? 1 : 60;
        width_ = std::max(1, text_width + 2 * settings_.pad);
        height_ = context.height;
        surface_ = surface_create(static_cast<unsigned>(width_), static_cast<unsigned>(std::max(1, height_)));
        window_ = create_child_window(
            context.dock, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(std::max(1, height_)),
            ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, 0);
        handler_bind<&Clock::on_expose>(window_, Expose, this);
        handler_bind<&Clock::on_motion>(window_, MotionNotify, this);
        handler_bind<&Clock::on_motion>(window_, EnterNotify, this);
        handler_bind<&Clock::on_leave>(window_, LeaveNotify, this);
        handler_bind<&Clock::on_press>(window_, ButtonPress, this);
        clock_unit_changed(last_time_, clock_now(), unit_);
    }

    ~Clock() override
    {
        tooltip_leave(window_);
        handler_remove_window(window_);
    }

    ::Window window() const override { return window_; }
    int width() const override { return width_; }
    void dock_moved(const DockPlacement& placement) override { dock_ = placement; }

    // Redraws when the shown minute or second changed since the last tick.
    void tick() override
    {
        if (clock_unit_changed(last_time_, clock_now(), unit_))
            clock_draw();
    }

    // Just past the next change of the shown second or minute, by the system clock.
    int timers() override
    {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        const long long ms = static_cast<long long>(tv.tv_sec % unit_) * 1000 + tv.tv_usec / 1000;
        return static_cast<int>(unit_ * 1000LL - ms + 2);
    }

private:
    // The text for a time: the format's, or the hour and minute when there is none or it gives no text
    // that fits.
    std::string time_text(std::int64_t seconds)
    {
        if (!settings_.format.empty())
            if (std::optional<std::string> text = clock_format(seconds, settings_.format))
                return std::move(*text);
        return clock_text(seconds);
    }

    // Renders the time into the picture.
    void clock_render()
    {
        Surface& s = *surface_;
        const std::uint32_t bg = rgb(settings_.bg);
        fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
        if (font_) {
            text_render(*font_, time_text(last_time_), text_);
            const int w = std::min(static_cast<int>(text_.width), width_);
            const int lh = text_.height;
            const int x = w >= width_ ? 0 : (width_ - w) / 2;
            const int y = lh >= height_ ? 0 : (height_ - lh) / 2;
            draw_coverage(s.pixels, s.width, s.height, x, y, text_.coverage.data(),
                          static_cast<int>(text_.width), lh, 0, 0, rgb(settings_.fg), bg, w, lh);
        }
        drawn_ = true;
    }

    void clock_draw()
    {
        clock_render();
        window_clear(window_);
    }

    // The first picture is rendered when the window is first shown rather than when it is built: it can
    // show no sooner, and the dock is not kept waiting for it.
    int on_expose(XEvent* event)
    {
        if (!drawn_)
            clock_render();
        redraw_exposed(window_, *surface_, event->xexpose);
        return 0;
    }

    // The full date after a rest on the clock; a new day is a new item.
    int on_motion(XEvent* event)
    {
        const std::time_t now = static_cast<std::time_t>(clock_now());
        std::tm local{};
        if (!localtime_r(&now, &local))
            return 0;
        const long day = static_cast<long>(local.tm_year) * 1000 + local.tm_yday;
        if (tooltip_item(window_) == day)
            return 0;
        const int root_x = event->type == EnterNotify ? event->xcrossing.x_root : event->xmotion.x_root;
        tooltip_hover(dock_, window_, day, clock_format(local, kDateFormat).value_or(""), root_x);
        return 0;
    }

    int on_leave(XEvent*)
    {
        tooltip_leave(window_);
        return 0;
    }

    int on_press(XEvent*)
    {
        tooltip_press(window_);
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
            const long w = static_cast<long>(text_render(*font_, std::string(1, d)).width);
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
            widest = std::max(
                widest,
                static_cast<long>(text_render(*font_, clock_widen_digits(*text, widest_digit)).width));
        }
        width = static_cast<int>(std::min<long>(widest, 1 << 15));
        return true;
    }

    ClockSettings settings_;
    DockPlacement dock_;
    SurfacePtr surface_;
    ::Window window_ = 0;
    int width_ = 0;
    int height_ = 0;
    Font* font_ = nullptr;
    int unit_ = 60;   // seconds between changes of the text: 1 when the format shows seconds
    std::int64_t last_time_ = 0;
    TextBitmap text_;
    bool drawn_ = false;   // the picture shows last_time_
};

}  // namespace

std::unique_ptr<Part> clock_new(const PartContext& context, const ClockSettings& settings)
{
    return std::make_unique<Clock>(context, settings);
}

}  // namespace vestrik
