#include "panel/exec_part.h"

#include "core/command_output.h"
#include "core/display.h"
#include "core/event.h"
#include "core/launch.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/icon_cache.h"
#include "gfx/utf8.h"
#include "panel/exec_line.h"
#include "panel/layout.h"
#include "panel/tooltip.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vestrik {
namespace {

using Clock = std::chrono::steady_clock;

// The icon cache keeps every name it is asked for: a part asks for this many different names at most, so
// a command that names a new file on every line cannot make it grow without end. Past them a line
// shows its text without the icon.
constexpr std::size_t kMaxIconNames = 64;

// What stands between the lines of the tooltip command's output, shown on one line.
constexpr std::string_view kTooltipLineGap = " \u00B7 ";

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

// A command as a message shows it: cut after 200 bytes.
std::string shown_command(const std::string& command)
{
    constexpr std::size_t kShownBytes = 200;
    return command.size() > kShownBytes ? command.substr(0, kShownBytes) + "..." : command;
}

class ExecPart final : public Part {
public:
    ExecPart(const PartContext& context, const ExecSettings& settings)
        : settings_(settings), dock_(context.placement), height_(context.height),
          width_changed_(context.width_changed),
          runner_({.line = [this](std::string_view line) { latest_line(line); },
                   .ended = [this](const CommandEnd& end) { run_ended(end); }}),
          tip_runner_({.line = [this](std::string_view line) { tip_line(line); },
                       .ended = [this](const CommandEnd& end) { tip_ended(end); }})
    {
        if (settings_.command.empty())
            return;
        font_ = font_open(settings_.font_name, settings_.font_size);
        window_ = create_child_window(
            context.dock, 0, 0, 1, panel_drawable_size(height_),
            ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, 0);
        // Nothing to show until the command says something.
        XUnmapWindow(display_state().display, window_);
        handler_bind<&ExecPart::on_expose>(window_, Expose, this);
        handler_bind<&ExecPart::on_press>(window_, ButtonPress, this);
        handler_bind<&ExecPart::on_motion>(window_, MotionNotify, this);
        handler_bind<&ExecPart::on_motion>(window_, EnterNotify, this);
        handler_bind<&ExecPart::on_leave>(window_, LeaveNotify, this);
        start_run();
    }

    ~ExecPart() override
    {
        if (window_) {
            tooltip_leave(window_);
            handler_remove_window(window_);
            XDestroyWindow(display_state().display, window_);
        }
        // The runners kill their commands' process groups as they go.
    }

    ::Window window() const override { return width_ > 0 ? window_ : 0; }
    int width() const override { return width_; }
    void dock_moved(const DockPlacement& placement) override { dock_ = placement; }

    void redraw_dirty() override
    {
        if (!line_changed_)
            return;
        line_changed_ = false;
        ExecLine line = exec_line_parse(latest_);
        if (line == shown_)
            return;
        show(std::move(line));
    }

    int timers() override
    {
        int due = sooner_wait(runner_.timers(), tip_runner_.timers());
        if (window_ && settings_.interval > 0) {
            const Clock::time_point now = Clock::now();
            if (now >= next_run_)
                start_run();
            due = sooner_wait(due, static_cast<int>(
                                       std::chrono::ceil<std::chrono::milliseconds>(next_run_ - now).count()));
        }
        // What the timed work changed (a run that ended silent) is drawn now: the loop does not come
        // back to the drawing before its wait.
        redraw_dirty();
        return due;
    }

private:
    // Starts the command unless its last run is still going; periodic runs keep their beat.
    void start_run()
    {
        const Clock::time_point now = Clock::now();
        if (settings_.interval > 0) {
            const auto interval = std::chrono::seconds(settings_.interval);
            next_run_ = next_run_ == Clock::time_point{} ? now + interval : next_run_ + interval;
            if (next_run_ <= now)
                next_run_ = now + interval;
        }
        if (runner_.running())
            return;
        runner_.start(settings_.command);
    }

    void latest_line(std::string_view line)
    {
        // Only the last line of a batch is looked at, when the batch is drawn.
        latest_.assign(line);
        line_changed_ = true;
    }

    // A run that failed or printed nothing shows nothing, and says why once.
    void run_ended(const CommandEnd& end)
    {
        const std::string why = command_end_text(end);
        if (why.empty())
            return;
        latest_.clear();
        line_changed_ = true;
        if (!said_) {
            said_ = true;
            std::fprintf(stderr, "vestrik: exec \"%s\": %s\n", shown_command(settings_.command).c_str(),
                         why.c_str());
        }
    }

    // Takes `line` as what the part shows: its width follows, and the dock lays out again when it
    // changed.
    void show(ExecLine line)
    {
        if (line.icon != shown_.icon) {
            icon_.reset();
            const bool known = std::find(icon_names_.begin(), icon_names_.end(), line.icon) != icon_names_.end();
            if (!line.icon.empty() && (known || icon_names_.size() < kMaxIconNames)) {
                if (!known)
                    icon_names_.push_back(line.icon);
                const auto size = static_cast<std::uint32_t>(settings_.icon_size);
                if (const Image* cached = icon_cache_get(line.icon, size, size))
                    icon_ = *cached;
            }
        }
        shown_ = std::move(line);
        codepoints_ = text_to_codepoints(shown_.text);

        int content = 0;
        if (icon_ && icon_->width > 0)
            content += static_cast<int>(icon_->width);
        const long text_w = font_ && !codepoints_.empty() ? text_width(*font_, codepoints_) : 0;
        if (text_w > 0)
            content += (content > 0 ? settings_.pad : 0) + static_cast<int>(std::min<long>(text_w, 1 << 15));
        const int width = content > 0 ? std::min(content + 2 * settings_.pad, settings_.max_width) : 0;

        ::Display* dpy = display_state().display;
        if (width != width_) {
            if (width > 0) {
                XResizeWindow(dpy, window_, static_cast<unsigned>(width), panel_drawable_size(height_));
                surface_ = surface_create(static_cast<unsigned>(width), panel_drawable_size(height_));
            } else {
                surface_.reset();
            }
            if (width > 0 && width_ == 0)
                XMapWindow(dpy, window_);
            else if (width == 0)
                XUnmapWindow(dpy, window_);
            width_ = width;
            if (width_changed_)
                width_changed_();
        }
        if (width_ == 0) {
            full_text_.clear();
            tooltip_leave(window_);
            return;
        }
        render();
        window_clear(window_);
    }

    void render()
    {
        Surface& s = *surface_;
        const std::uint32_t bg = rgb(settings_.bg);
        fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
        int x = settings_.pad;
        if (icon_ && icon_->width > 0) {
            const int w = static_cast<int>(icon_->width), h = static_cast<int>(icon_->height);
            draw_image(s.pixels, s.width, s.height, x, centred_top(height_, h), icon_->pixels(), w, h, 0, 0, w,
                       h, bg);
            x += w + settings_.pad;
        }
        full_text_.clear();
        if (!font_ || codepoints_.empty())
            return;
        const long room = std::max(0, width_ - x - settings_.pad);
        std::vector<std::int32_t> drawn = codepoints_;
        // A cut text shows whole in the tooltip, unless the tooltip command says something else.
        if (text_render_cut(*font_, drawn, text_, room))
            full_text_ = shown_.text;
        const int w = std::min(static_cast<int>(text_.width), static_cast<int>(room));
        const int lh = text_.height;
        draw_coverage(s.pixels, s.width, s.height, x, centred_top(height_, lh), text_.coverage.data(),
                      static_cast<int>(text_.width), lh, 0, 0, rgb(settings_.fg), bg, w, lh);
    }

    int on_expose(XEvent* event)
    {
        if (surface_)
            redraw_exposed(window_, *surface_, event->xexpose);
        return 0;
    }

    // Button 1, 2 and 3 and the wheel run their commands as a launcher's do.
    int on_press(XEvent* event)
    {
        tooltip_press(window_);
        const std::string* command = nullptr;
        switch (event->xbutton.button) {
        case Button1: command = &settings_.click; break;
        case Button2: command = &settings_.middle_click; break;
        case Button3: command = &settings_.right_click; break;
        case Button4: command = &settings_.wheel_up; break;
        case Button5: command = &settings_.wheel_down; break;
        default: break;
        }
        if (command && !command->empty())
            run_command(command->c_str(), event->xbutton.time);
        return 0;
    }

    // Resting on the part shows the tooltip command's output, run afresh for each visit, or else the
    // whole of a text cut to fit.
    int on_motion(XEvent* event)
    {
        const bool entered = event->type == EnterNotify;
        root_x_ = entered ? event->xcrossing.x_root : event->xmotion.x_root;
        if (settings_.tooltip.empty()) {
            tooltip_hover(dock_, window_, 0, full_text_, root_x_);
            return 0;
        }
        if (!hovering_) {
            hovering_ = true;
            ++visit_;
            tip_text_.clear();
            tip_ready_ = false;
            tip_runner_.start(settings_.tooltip);
        } else if (tip_ready_) {
            tooltip_hover(dock_, window_, visit_, tip_text_, root_x_);
        }
        return 0;
    }

    int on_leave(XEvent*)
    {
        hovering_ = false;
        tooltip_leave(window_);
        return 0;
    }

    void tip_line(std::string_view line)
    {
        const std::string clean = exec_text_clean(line);
        if (clean.empty())
            return;
        const std::size_t room = kCommandLineMax - std::min(kCommandLineMax, tip_text_.size());
        const std::size_t gap = tip_text_.empty() ? 0 : kTooltipLineGap.size();
        if (gap + clean.size() > room)
            return;
        if (gap)
            tip_text_ += kTooltipLineGap;
        tip_text_ += clean;
    }

    void tip_ended(const CommandEnd& end)
    {
        const std::string why = command_end_text(end);
        if (!why.empty() && end.failed() && !tip_said_) {
            tip_said_ = true;
            std::fprintf(stderr, "vestrik: exec tooltip \"%s\": %s\n", shown_command(settings_.tooltip).c_str(),
                         why.c_str());
        }
        tip_ready_ = true;
        if (hovering_)
            tooltip_hover(dock_, window_, visit_, tip_text_, root_x_);
    }

    ExecSettings settings_;
    DockPlacement dock_;
    int height_ = 0;
    std::function<void()> width_changed_;
    ::Window window_ = 0;
    SurfacePtr surface_;
    Font* font_ = nullptr;
    int width_ = 0;                  // 0 while nothing shows: the part takes no room

    CommandOutput runner_;
    Clock::time_point next_run_{};
    std::string latest_;             // the last line printed, raw
    bool line_changed_ = false;
    bool said_ = false;              // a failure was said on stderr

    ExecLine shown_;
    std::optional<Image> icon_;
    std::vector<std::string> icon_names_;   // asked of the icon cache, at most kMaxIconNames
    std::vector<std::int32_t> codepoints_;
    TextBitmap text_;
    std::string full_text_;          // the text when it was cut to fit, for the tooltip

    CommandOutput tip_runner_;
    bool hovering_ = false;
    long visit_ = 0;
    int root_x_ = 0;
    std::string tip_text_;
    bool tip_ready_ = false;
    bool tip_said_ = false;
};

}  // namespace

std::unique_ptr<Part> exec_part_new(const PartContext& context, const ExecSettings& settings)
{
    return std::make_unique<ExecPart>(context, settings);
}

}  // namespace vestrik
