/*
 * Shows the battery as a dock part: a child window with a gauge and a percentage label, both drawn
 * into an off-screen surface, and a tooltip with the whole state. The constructor reads the state
 * once, and with no battery it creates no window, so the part reports width 0 and timers never
 * reads again. Otherwise timers calls read each interval; read maps or unmaps the window and asks
 * the dock for a new layout when the battery comes or goes. It redraws only after the first expose
 * has rendered, and refreshes a shown tooltip at the last pointer position.
 */
#include "panel/battery.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "panel/battery_state.h"
#include "panel/tooltip.h"

#include <algorithm>
#include <chrono>

namespace vestrik {
namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t rgb(std::int32_t colour)
{
    // Keeps the low 24 bits only, so any alpha or sign bits of the setting drop out: -1 gives
    // 0xFFFFFF.
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

// The one item of the part, for the tooltip.
constexpr long kTooltipItem = 0;

class Battery final : public Part {
public:
    Battery(const PartContext& context, const BatterySettings& settings)
        : settings_(settings), dock_(context.placement), width_changed_(context.width_changed),
          height_(std::max(1, context.height))
    {
        state_ = battery_state_read(settings_.path);
        if (!state_.present)
            return;   // nothing to show, now or later: no window, no timer
        font_ = font_open(settings_.font_name, settings_.font_size);
        const int line = font_ ? font_->line_height : 0;
        gauge_h_ = std::clamp(line * 3 / 4, 6, std::max(6, height_ - 4));
        gauge_w_ = gauge_h_ * 2;
        // Measured on "100%", the widest label, so the part's width never changes with the charge.
        const int text_w = font_ ? static_cast<int>(text_render(*font_, "100%").width) : 0;
        // Example: pad 4, gauge 24, nub 2 and text 30 give 4+24+2+4+30+4 = 68; without a font the
        // text and its pad are left out.
        width_ = settings_.pad + gauge_w_ + nub_width() + (text_w > 0 ? settings_.pad + text_w : 0) + settings_.pad;
        // Held to 1..32768 before it becomes an unsigned window size.
        width_ = std::clamp(width_, 1, 1 << 15);
        surface_ = surface_create(static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        window_ = create_child_window(
            context.dock, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
            ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, 0);
        handler_bind<&Battery::on_expose>(window_, Expose, this);
        handler_bind<&Battery::on_motion>(window_, MotionNotify, this);
        handler_bind<&Battery::on_motion>(window_, EnterNotify, this);
        handler_bind<&Battery::on_leave>(window_, LeaveNotify, this);
        handler_bind<&Battery::on_press>(window_, ButtonPress, this);
        // The state was just read above, so the first timed read comes one interval later.
        next_read_ = Clock::now() + std::chrono::seconds(settings_.interval);
    }

    ~Battery() override
    {
        width_changed_ = nullptr;   // the dock is going: no layout
        if (window_ == 0)
            return;
        tooltip_leave(window_);
        handler_remove_window(window_);
    }

    // Absent (0) while no battery is there.
    ::Window window() const override { return state_.present ? window_ : 0; }
    int width() const override { return state_.present ? width_ : 0; }
    void dock_moved(const DockPlacement& placement) override { dock_ = placement; }

    // Reads the directory when its interval is over; the milliseconds until the next reading.
    int timers() override
    {
        // No window means no battery at construction, so the part asks for no timer.
        if (window_ == 0)
            return -1;
        const Clock::time_point now = Clock::now();
        if (now >= next_read_) {
            read();
            // Counted from now, not from the old deadline, so a late wake-up does not bring a
            // burst of catch-up reads.
            next_read_ = now + std::chrono::seconds(settings_.interval);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_read_ - Clock::now()).count();
        // Rounded up and held to 1 ms..1 hour: 4.2 ms left gives 5, and a deadline already past
        // gives 1 rather than 0.
        return static_cast<int>(std::clamp<long long>(wait, 1, 3600 * 1000LL));
    }

private:
    // A fifth of the gauge height, at least 2: a gauge 12 high gives 2, one 20 high gives 4.
    int nub_width() const { return std::max(2, gauge_h_ / 5); }
    // Strictly below: with low 20, a charge of 20 is not low.
    bool low() const { return state_.percent < settings_.low; }

    void read()
    {
        const BatteryState before = state_;
        state_ = battery_state_read(settings_.path);
        // When presence flips, width() switches between 0 and width_, so the dock must lay out
        // again.
        if (state_.present != before.present) {
            ::Display* dpy = display_state().display;
            if (state_.present) {
                XMapWindow(dpy, window_);
            } else {
                tooltip_leave(window_);
                XUnmapWindow(dpy, window_);
            }
            if (width_changed_)
                width_changed_();
        }
        if (!state_.present)
            return;
        // Only a change of what shows is drawn: the percentage, its colour, the charging mark.
        if (drawn_ && (state_.percent != before.percent || state_.charge != before.charge || !before.present)) {
            render();
            window_clear(window_);
        }
        // A shown tooltip takes the new text where it is.
        if (tooltip_item(window_) == kTooltipItem)
            tooltip_hover(dock_, window_, kTooltipItem, battery_text(state_), pointer_x_);
    }

    void render()
    {
        Surface& s = *surface_;
        const std::uint32_t bg = rgb(settings_.bg);
        const std::uint32_t fg = rgb(low() ? settings_.low_fg : settings_.fg);
        fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
        // The gauge: an outline with a nub on its right, filled from the left as far as the charge goes.
        const int gx = settings_.pad;
        // Centred: height 24 and a gauge 12 high give gy 6.
        const int gy = (height_ - gauge_h_) / 2;
        draw_rect(s.pixels, s.width, s.height, gx, gy, gauge_w_, gauge_h_, fg);
        const int nub_h = std::max(2, gauge_h_ / 2);
        fill_rect(s.pixels, s.width, s.height, gx + gauge_w_, gy + (gauge_h_ - nub_h) / 2, nub_width(), nub_h, fg);
        const int inner = gauge_w_ - 4;
        // The fill keeps a 2-pixel margin inside the outline: gauge 24 wide gives inner 20, and
        // 57% fills 11 pixels.
        const int filled = inner * state_.percent / 100;
        fill_rect(s.pixels, s.width, s.height, gx + 2, gy + 2, filled, gauge_h_ - 4, fg);
        // Charging: a line along the gauge's middle, in whichever colour stands out against most of it.
        if (state_.charge == BatteryCharge::charging)
            draw_hline(s.pixels, s.width, s.height, gx + 2, gx + 2 + inner - 1, gy + gauge_h_ / 2,
                       filled > inner / 2 ? bg : fg);
        if (font_) {
            text_render(*font_, battery_label(state_), text_);
            const int x = gx + gauge_w_ + nub_width() + settings_.pad;
            // Cut at the surface's right edge, so a label wider than the room measured cannot draw
            // past it.
            const int w = std::min(static_cast<int>(text_.width), std::max(0, width_ - x));
            const int lh = text_.height;
            // Centred vertically, or from the top when the text is as tall as the part or taller.
            const int y = lh >= height_ ? 0 : (height_ - lh) / 2;
            draw_coverage(s.pixels, s.width, s.height, x, y, text_.coverage.data(), static_cast<int>(text_.width),
                          lh, 0, 0, fg, bg, w, lh);
        }
        drawn_ = true;
    }

    int on_expose(XEvent* event)
    {
        // The first render waits for the first expose.
        if (!drawn_)
            render();
        redraw_exposed(window_, *surface_, event->xexpose);
        return 0;
    }

    int on_motion(XEvent* event)
    {
        // Bound to both EnterNotify and MotionNotify, so the root x comes from whichever event
        // union member applies.
        pointer_x_ = event->type == EnterNotify ? event->xcrossing.x_root : event->xmotion.x_root;
        // Only opened when not already showing, so each motion does not redo the text.
        if (tooltip_item(window_) != kTooltipItem)
            tooltip_hover(dock_, window_, kTooltipItem, battery_text(state_), pointer_x_);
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

    BatterySettings settings_;
    DockPlacement dock_;
    std::function<void()> width_changed_;
    BatteryState state_;
    SurfacePtr surface_;
    ::Window window_ = 0;
    int width_ = 0;
    int height_ = 0;
    int gauge_w_ = 0;
    int gauge_h_ = 0;
    Font* font_ = nullptr;
    TextBitmap text_;
    bool drawn_ = false;
    int pointer_x_ = 0;
    Clock::time_point next_read_;
};

}  // namespace

// Built even without a battery; such a part has no window and no width.
std::unique_ptr<Part> battery_new(const PartContext& context, const BatterySettings& settings)
{
    return std::make_unique<Battery>(context, settings);
}

}  // namespace vestrik
