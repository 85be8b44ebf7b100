#include "panel/taskbar.h"

#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/utf8.h"
#include "panel/client_table.h"
#include "panel/popup_menu.h"
#include "panel/root_properties.h"
#include "panel/taskbar_layout.h"
#include "panel/tooltip.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vestrik {
namespace {

// A button names its window by id: the window's record is looked up at each use, so a window destroyed
// before the root's client list drops it leaves nothing behind to read.
struct TaskbarButton {
    ::Window window = 0;
    int x = 0;
    int width = 0;
};

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

class Taskbar final : public Part {
public:
    Taskbar(const PartContext& context, const TaskbarSettings& settings, const TaskbarOptions& options)
        : dock_(context.placement), settings_(settings), options_(options)
    {
        new_surface(1, context.height);
        window_ =
            create_child_window(context.dock, 0, 0, 1, static_cast<unsigned>(std::max(1, context.height)),
                                ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                    EnterWindowMask | LeaveWindowMask,
                                0);
        metrics_ = {settings.max_size, settings.icon_size, settings.left, settings.right, settings.mid};
        font_ = font_open(settings.font_name, settings.font_size);
        client_table_set_title_source(settings.title_window_names ? ClientTitleSource::kWindowName
                                                                  : ClientTitleSource::kIconName);
        buttons_.reserve(kTaskbarMaxButtons);
        handler_bind<&Taskbar::on_expose>(window_, Expose, this);
        handler_bind<&Taskbar::on_press>(window_, ButtonPress, this);
        handler_bind<&Taskbar::on_release>(window_, ButtonRelease, this);
        handler_bind<&Taskbar::on_motion>(window_, MotionNotify, this);
        handler_bind<&Taskbar::on_motion>(window_, EnterNotify, this);
        handler_bind<&Taskbar::on_leave>(window_, LeaveNotify, this);
        draw();
    }

    ~Taskbar() override
    {
        tooltip_leave(window_);
        handler_remove_window(window_);
        // An open window menu closes with the taskbar; its closing must not reach it.
        if (menu_window_)
            handler_remove(menu_window_, DestroyNotify);
    }

    ::Window window() const override { return window_; }
    int width() const override { return width_; }
    bool stretches() const override { return true; }
    void placed(int x) override { x_ = x; }

    // New width from the dock's layout; redraws.
    void resize(int width) override
    {
        new_surface(width, height_);
        XResizeWindow(display_state().display, window_, static_cast<unsigned>(std::max(1, width)),
                      static_cast<unsigned>(std::max(1, height_)));
        refresh();
    }

    void dock_moved(const DockPlacement& placement) override
    {
        if (options_.monitor_only && !(placement.monitor == dock_.monitor))
            dirty_ = true;
        dock_ = placement;
    }

    // What changed since the last drawing; redraw_dirty draws it once the main loop has dispatched the
    // whole batch of events: the whole taskbar when the client list or the current desktop changed,
    // otherwise only the buttons of retitled windows, then the two frames of an active-window change.
    void root_changed(unsigned changes) override
    {
        if (changes & (kRootClientList | kRootCurrentDesktop))
            dirty_ = true;
        if (changes & kRootActiveWindow)
            active_dirty_ = true;
        if (changes & kRootDesktopCount)
            window_menu_desktop_ = -1;   // the window menu is rebuilt at its next use
    }

    // A window moved: a taskbar of one monitor follows it to another.
    void window_changed(unsigned changes) override
    {
        if ((changes & kWindowListed) || (options_.monitor_only && (changes & kWindowPictured)))
            dirty_ = true;
    }

    void window_retitled(::Window client) override
    {
        if (dirty_ || std::find(retitled_.begin(), retitled_.end(), client) != retitled_.end())
            return;
        if (retitled_.size() >= static_cast<std::size_t>(kTaskbarMaxButtons)) {
            dirty_ = true;   // more windows than buttons: one whole drawing is cheaper
            return;
        }
        retitled_.push_back(client);
    }

    void redraw_dirty() override
    {
        if (dirty_) {
            refresh();
            return;
        }
        // Only the buttons of retitled windows; a retitled window without a button costs nothing, and
        // neither does one whose buttons have no room for a title (they look the same whatever it says).
        for (const ::Window window : retitled_) {
            if (tooltip_item(window_) == static_cast<long>(window))
                if (const TaskbarButton* b = button_of(window))
                    tooltip_hover(dock_, window_, static_cast<long>(window), title_of(b->window), 0);
            for (std::size_t i = 0; i < buttons_.size(); ++i) {
                if (buttons_[i].window == window && shows_title(buttons_[i]) && !redraw_button(i)) {
                    refresh();
                    return;
                }
            }
        }
        retitled_.clear();
        if (active_dirty_) {
            active_dirty_ = false;
            // A window asking for attention that becomes active loses its colour: its button is drawn anew.
            const ::Window active = root_active_window();
            ClientWindow* client = active && button_of(active) ? client_find(active) : nullptr;
            if (client && client_wants_attention(client)) {
                refresh();
                return;
            }
            mark_active(true);
        }
    }

private:
    // Rebuilds the buttons and the picture from the server's lists.
    void draw()
    {
        dirty_ = false;
        active_dirty_ = false;
        retitled_.clear();
        buttons_.clear();
        const bool pressed = pressed_index_ >= 0;
        pressed_index_ = -1;
        collect_buttons();
        // A tooltip stays only while its window's button is still the one under the pointer.
        if (const long item = tooltip_item(window_); item >= 0) {
            const TaskbarButton* b = button_at(pointer_x_);
            if (!b || static_cast<long>(b->window) != item)
                tooltip_forget(window_, item);
            else
                tooltip_hover(dock_, window_, item, title_of(b->window), 0);   // the title may be new
        }
        framed_ = root_active_window();
        if (!buttons_.empty()) {
            const TaskbarButton& last = buttons_.back();
            cover(stays_inside(last) ? last.x + last.width : width_);
        }

        Surface& s = *surface_;
        fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, rgb(settings_.bg));
        if (buttons_.empty())
            return;
        for (const TaskbarButton& button : buttons_)
            draw_button(button);
        mark_active(false);
        // A press held across a redraw stays on its window's button (or is dropped when it is gone).
        if (pressed) {
            if (const TaskbarButton* b = button_of(pressed_window_)) {
                pressed_index_ = static_cast<int>(b - buttons_.data());
                press_picture(*b);
            }
        }
    }

    // Draws and redisplays the whole window.
    void refresh()
    {
        draw();
        redisplay(0, 0, std::max(1, width_), std::max(1, height_));
    }

    // Moves the active-window frame to the window now named by _NET_ACTIVE_WINDOW.
    void mark_active(bool erase)
    {
        if (erase && framed_ != 0)
            if (const TaskbarButton* b = button_of(framed_))
                draw_frame(*b, rgb(settings_.bg));
        framed_ = root_active_window();
        if (framed_ == 0)
            return;
        if (const TaskbarButton* b = button_of(framed_))
            draw_frame(*b, rgb(settings_.active));
    }

    void redisplay(int x, int y, int w, int h) { window_clear_area(window_, x, y, w, h); }

    // Renders only as much of the title as can show: rendering stops where the pen passes the clip, so
    // the cost follows the button's width, not the title's length (which the client table bounds). No
    // count of code points is taken as a width: zero-width marks would use it up before any visible glyph.
    // A title too wide for its button ends with an ellipsis after the glyphs that fit before it.
    void render_title(std::string_view title, int clip_width)
    {
        taskbar_title_codepoints(title, codepoints_);
        text_render_cut(*font_, codepoints_, text_, clip_width);
    }

    // Whether a button is drawn in the attention colour: its window asks for attention and is not the
    // active one. Becoming active settles the request until the window asks anew.
    bool wants_attention(const TaskbarButton& button)
    {
        ClientWindow* client = client_find(button.window);
        if (!client || !client_wants_attention(client))
            return false;
        if (button.window == framed_ && framed_ != 0) {
            client->urgency_seen = true;
            return false;
        }
        return true;
    }

    std::string_view title_of(::Window window)
    {
        ClientWindow* client = client_find(window);
        return client && client_title(client) && client->title ? std::string_view(*client->title) : "Window";
    }

    void draw_button(const TaskbarButton& button)
    {
        Surface& s = *surface_;
        const TaskbarSettings& st = settings_;
        ClientWindow* client = client_find(button.window);
        const int line_height = font_ ? font_->line_height : 0;
        const bool lit = solid_press(button);
        const std::uint32_t bg =
            lit ? rgb(st.hilight_bg) : wants_attention(button) ? rgb(st.urgent) : rgb(st.bg);
        if (bg != rgb(st.bg))
            fill_rect(s.pixels, s.width, s.height, button.x, 0, button.width, height_, bg);

        int icon_w = 0, icon_h = 0;
        const bool has_icon = client && client_icon(client, static_cast<unsigned>(std::max(1, st.icon_size)),
                                                    static_cast<unsigned>(std::max(1, st.icon_size)));
        if (has_icon) {
            icon_w = client->icon_width;
            icon_h = client->icon_height;
        }
        const ButtonPlacement p =
            taskbar_place_button(metrics_, button.x, button.width, height_, line_height, icon_w, icon_h);
        if (has_icon && p.icon_w > 0 && p.icon_h > 0)
            draw_image(s.pixels, s.width, s.height, p.icon_x, p.icon_y, client->icon_pixels.data(), icon_w,
                       icon_h, p.icon_src_x, p.icon_src_y, p.icon_w, p.icon_h, bg);

        if (font_ && p.text_w > 0) {
            render_title(title_of(button.window), p.text_w);
            const int w = std::min(static_cast<int>(text_.width), p.text_w);
            const int h = std::min(text_.height, height_ - p.text_y);
            // A minimised window's title is dimmer; a pressed button's is in the highlight's colour.
            const bool minimised = client && client_state(client) && client->hidden;
            const std::uint32_t fg = rgb(lit ? st.hilight_fg : minimised ? st.iconified_fg : st.fg);
            if (w > 0 && h > 0)
                draw_coverage(s.pixels, s.width, s.height, p.text_x, p.text_y, text_.coverage.data(),
                              static_cast<int>(text_.width), text_.height, 0, 0, fg, bg, w, h);
        }
        draw_rect(s.pixels, s.width, s.height, button.x, 0, button.width, height_, rgb(st.border));
    }

    const TaskbarButton* button_of(::Window window)
    {
        for (const TaskbarButton& b : buttons_)
            if (b.window == window)
                return &b;
        return nullptr;
    }

    const TaskbarButton* button_at(int x)
    {
        for (const TaskbarButton& b : buttons_)
            if (b.x <= x && x < b.x + b.width)
                return &b;
        return nullptr;
    }

    // The pointer on a button shows its window's whole title after a rest; between buttons nothing.
    int on_motion(XEvent* event)
    {
        const bool crossing = event->type == EnterNotify;
        const int x = crossing ? event->xcrossing.x : event->xmotion.x;
        const int root_x = crossing ? event->xcrossing.x_root : event->xmotion.x_root;
        pointer_x_ = x;
        if (const TaskbarButton* b = button_at(x))
            tooltip_hover(dock_, window_, static_cast<long>(b->window), title_of(b->window), root_x);
        else
            tooltip_leave(window_);
        return 0;
    }

    int on_leave(XEvent*)
    {
        pointer_x_ = -1;
        tooltip_leave(window_);
        return 0;
    }

    void draw_frame(const TaskbarButton& b, std::uint32_t colour)
    {
        Surface& s = *surface_;
        draw_rect(s.pixels, s.width, s.height, b.x + 1, 1, b.width - 2, height_ - 2, colour);
        draw_rect(s.pixels, s.width, s.height, b.x + 2, 2, b.width - 4, height_ - 4, colour);
        redisplay(b.x + 1, 1, b.width - 2, height_ - 2);
    }

    // Whether a button is drawn pressed in the highlight's colours.
    bool solid_press(const TaskbarButton& button) const
    {
        return settings_.hilight_solid && pressed_index_ >= 0 && &button - buttons_.data() == pressed_index_;
    }

    // A held press on its button in the picture (not redisplayed): inverted, or under a solid highlight
    // the button drawn again in the highlight's colours with its outline and active frame.
    void press_picture(const TaskbarButton& b)
    {
        Surface& s = *surface_;
        if (!settings_.hilight_solid) {
            xor_rect(s.pixels, s.width, s.height, b.x, 0, b.width, height_, 0xFFFFFF);
            return;
        }
        fill_rect(s.pixels, s.width, s.height, b.x, 0, b.width, height_, rgb(settings_.hilight_bg));
        draw_button(b);
        if (b.window == framed_ && button_of(b.window) == &b) {
            const std::uint32_t active = rgb(settings_.active);
            draw_rect(s.pixels, s.width, s.height, b.x + 1, 1, b.width - 2, height_ - 2, active);
            draw_rect(s.pixels, s.width, s.height, b.x + 2, 2, b.width - 4, height_ - 4, active);
        }
    }

    // Shows the press on button `index` (the pressed one) or takes it off, which ends it.
    void show_press(int index, bool pressed)
    {
        const TaskbarButton& b = buttons_[static_cast<std::size_t>(index)];
        if (!settings_.hilight_solid || pressed) {
            press_picture(b);   // the exclusive-or is its own undoing
            redisplay(b.x, 0, b.width, height_);
            return;
        }
        pressed_index_ = -1;
        if (!redraw_button(static_cast<std::size_t>(index)))
            refresh();
    }

    // Where the button's icon and title go, whatever the icon's size.
    ButtonPlacement placement(const TaskbarButton& b)
    {
        const int line_height = font_ ? font_->line_height : 0;
        return taskbar_place_button(metrics_, b.x, b.width, height_, line_height, 0, 0);
    }

    // Whether the button's picture stays inside its own rectangle; negative paddings from the settings can
    // make its icon or title reach past it.
    bool stays_inside(const TaskbarButton& b)
    {
        const ButtonPlacement p = placement(b);
        return p.icon_x >= b.x &&
               (p.text_w <= 0 || (p.text_x >= b.x && p.text_x + p.text_w <= b.x + b.width));
    }

    // Whether the button draws any of its window's title.
    bool shows_title(const TaskbarButton& b) { return font_ && placement(b).text_w > 0; }

    // Draws one button again as a whole drawing leaves it: background, icon, title, outline, the active
    // frame (on the first button of the active window) and a held press; then redisplays only its
    // rectangle. False when its picture could reach past its own rectangle (negative paddings from the
    // settings), where only a whole drawing gives the same pixels.
    bool redraw_button(std::size_t index)
    {
        const TaskbarButton& b = buttons_[index];
        if (!stays_inside(b))
            return false;
        Surface& s = *surface_;
        fill_rect(s.pixels, s.width, s.height, b.x, 0, b.width, height_, rgb(settings_.bg));
        draw_button(b);
        if (b.window == framed_ && button_of(b.window) == &b) {
            draw_rect(s.pixels, s.width, s.height, b.x + 1, 1, b.width - 2, height_ - 2,
                      rgb(settings_.active));
            draw_rect(s.pixels, s.width, s.height, b.x + 2, 2, b.width - 4, height_ - 4,
                      rgb(settings_.active));
        }
        if (pressed_index_ == static_cast<int>(index) && !settings_.hilight_solid)
            xor_rect(s.pixels, s.width, s.height, b.x, 0, b.width, height_, 0xFFFFFF);
        redisplay(b.x, 0, b.width, height_);
        return true;
    }

    int on_expose(XEvent* event)
    {
        const XExposeEvent& e = event->xexpose;
        redraw_exposed(window_, *surface_, e);
        const int covered = surface_->width;
        if (e.x + e.width > covered) {
            const int x = std::max(e.x, covered);
            fill_window_rect(window_, x, e.y, e.x + e.width - x, e.height, pixel_from_rgb(rgb(settings_.bg)));
        }
        return 0;
    }

    int on_window_menu_closed(XEvent* event)
    {
        handler_remove(event->xany.window, DestroyNotify);
        menu_window_ = 0;
        if (!window_menu_)
            return 0;
        popup_menu_set_ready(window_menu_.get());
        const int chosen = popup_menu_chosen(window_menu_.get());
        if (chosen == 1)
            request_window_close(window_menu_target_);
        else if (chosen >= 1000 && chosen <= 1999)
            request_window_desktop(window_menu_target_, chosen - 1000);
        return 0;
    }

    void build_window_menu()
    {
        window_menu_ = popup_menu_new();
        const std::uint32_t current = root_current_desktop().value_or(0);
        const unsigned count = std::min(root_desktop_count().value_or(1), kWindowMenuMaxDesktops);
        for (unsigned k = 1; k <= count; ++k) {
            if (k - 1 == current)
                continue;
            char text[32];
            std::snprintf(text, sizeof text, "Move to [%u]", k);
            popup_menu_add_command(window_menu_.get(), 0, 0, nullptr, text, 999 + static_cast<int>(k));
        }
        popup_menu_add_command(window_menu_.get(), 0, 0, nullptr, "Close", 1);
        popup_menu_render(window_menu_.get());
        window_menu_desktop_ = current;
    }

    void open_window_menu(const TaskbarButton& button)
    {
        if (window_menu_ && !popup_menu_is_ready(window_menu_.get()))
            return;   // already open
        if (window_menu_ && window_menu_desktop_ != static_cast<long>(root_current_desktop().value_or(0)))
            window_menu_.reset();
        if (!window_menu_)
            build_window_menu();
        // The menu's left edge at the button's left edge on the screen: the dock's own x, the taskbar's x
        // inside the dock (the one the layout gave it), then the button's.
        const PopupOpened opened =
            popup_menu_open_beside(window_menu_.get(), dock_, dock_.geometry.x + x_ + button.x);
        window_menu_target_ = pressed_window_;
        menu_window_ = opened.window;
        handler_bind<&Taskbar::on_window_menu_closed>(opened.window, opened.event_type, this);
    }

    // Asks the window manager to activate a window (and raises it at once, for those that only focus).
    void activate(::Window window)
    {
        XRaiseWindow(display_state().display, window);
        request_window_activation(window, CurrentTime, ActivationSource::kPager);
    }

    // The wheel moves the activation along the buttons, round from one end to the other; with no active
    // window among them it starts at the first (down) or the last (up) button.
    void activate_neighbour(bool next)
    {
        const int count = static_cast<int>(buttons_.size());
        if (count == 0)
            return;
        const TaskbarButton* active = framed_ ? button_of(framed_) : nullptr;
        int index = next ? 0 : count - 1;
        if (active) {
            const int at = static_cast<int>(active - buttons_.data());
            index = (at + (next ? 1 : count - 1)) % count;
        }
        activate(buttons_[static_cast<std::size_t>(index)].window);
    }

    int on_press(XEvent* event)
    {
        const XButtonEvent& e = event->xbutton;
        if (e.button == Button4 || e.button == Button5) {
            activate_neighbour(e.button == Button5);
            return 0;
        }
        tooltip_press(window_);
        if (e.button != Button1 && e.button != Button3)
            return 0;
        pressed_index_ = -1;
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const TaskbarButton& b = buttons_[i];
            if (b.x <= e.x && e.x < b.x + b.width) {
                pressed_button_ = static_cast<int>(e.button);
                pressed_index_ = static_cast<int>(i);
                pressed_window_ = b.window;
                show_press(pressed_index_, true);
                break;
            }
        }
        return 0;
    }

    int on_release(XEvent*)
    {
        if (pressed_index_ < 0 || pressed_index_ >= static_cast<int>(buttons_.size()))
            return 0;
        const TaskbarButton button = buttons_[static_cast<std::size_t>(pressed_index_)];
        show_press(pressed_index_, false);
        if (pressed_button_ == Button1) {
            // A click on the active window's button minimises it; on any other button it activates. The
            // active window as it is now, not as last drawn: an activation in this same batch counts.
            // A window gone since its button was drawn gets nothing: the root's list has not caught up yet.
            if (ClientWindow* client = client_find(button.window)) {
                client_state(client);
                if (button.window == root_active_window() && !client->hidden) {
                    const DisplayState& ds = display_state();
                    XIconifyWindow(ds.display, button.window, ds.screen);
                } else {
                    activate(pressed_window_);
                }
            }
        } else if (pressed_button_ == Button3) {
            open_window_menu(button);
        }
        pressed_index_ = -1;
        return 0;
    }

    void new_surface(int width, int height)
    {
        width_ = width;
        height_ = height;
        // No button yet: a one-pixel-wide picture, grown by cover. A taskbar squeezed to nothing keeps a
        // one-pixel window too; it shows no buttons.
        surface_ = surface_create(1, static_cast<unsigned>(std::max(1, height)));
    }

    // Makes the picture reach at least to x = needed (within the taskbar). It grows to twice its width
    // when that is more, so a run of new windows makes few new pictures; it never shrinks. Memory a
    // taskbar with few windows never shows is not taken, nor filled at every drawing.
    void cover(int needed)
    {
        needed = std::min(needed, width_);
        if (needed <= surface_->width)
            return;
        const int width = std::min(std::max(needed, 2 * surface_->width), width_);
        surface_ = surface_create(static_cast<unsigned>(width), static_cast<unsigned>(std::max(1, height_)));
    }

    // Whether a window's centre is on the dock's monitor (a window whose place cannot be read is not).
    bool centre_on_monitor(ClientWindow* client)
    {
        if (!client_geometry(client))
            return false;
        const ScreenArea& m = dock_.monitor;
        const long long cx = static_cast<long long>(client->x) + client->width / 2;
        const long long cy = static_cast<long long>(client->y) + client->height / 2;
        return cx >= m.x && cx < static_cast<long long>(m.x) + m.width && cy >= m.y &&
               cy < static_cast<long long>(m.y) + m.height;
    }

    // The buttons of the windows to show, placed in a row from the left edge (not drawn).
    void collect_buttons()
    {
        const auto& list = root_client_list();
        if (!list || list->empty())
            return;
        const std::uint32_t current = root_current_desktop().value_or(0);

        listed_.clear();
        for (unsigned long id : *list) {
            const auto [at, added] = first_seen_.try_emplace(id, next_seen_);
            next_seen_ += added ? 1 : 0;
            listed_.emplace_back(at->second, id);
        }
        std::sort(listed_.begin(), listed_.end());
        listed_.erase(std::unique(listed_.begin(), listed_.end()), listed_.end());
        if (first_seen_.size() > listed_.size()) {   // windows the list no longer names
            first_seen_.clear();
            for (const auto& [seen, id] : listed_)
                first_seen_.emplace(id, seen);
        }

        for (const auto& [seen, id] : listed_) {
            if (buttons_.size() >= static_cast<std::size_t>(kTaskbarMaxButtons))
                break;
            ClientWindow* client = client_get(id);
            if (!client)
                continue;
            client_type(client);
            if (client->special)
                continue;
            // A window on every desktop has a button on every desktop.
            if (client_desktop(client) && client->desktop != current && client->desktop != kAllDesktops)
                continue;
            if (options_.monitor_only && !centre_on_monitor(client))
                continue;
            buttons_.push_back({id, 0, 0});
        }
        if (buttons_.empty())
            return;

        const TaskbarRow row = taskbar_layout(width_, static_cast<int>(buttons_.size()), settings_.max_size);
        buttons_.resize(static_cast<std::size_t>(row.count));
        int x = 0;
        for (TaskbarButton& button : buttons_) {
            button.x = x;
            button.width = row.button_width;
            x += row.button_width + 1;
        }
    }

    DockPlacement dock_;   // where the dock is on the screen; the window menu opens beside it
    TaskbarSettings settings_;
    TaskbarOptions options_;
    int x_ = 0;                // in the dock, as last laid out
    ::Window menu_window_ = 0;   // the window menu while it is open

    // The picture of the buttons: as high as the taskbar, as wide as its buttons have ever reached (see
    // cover). The rest of the taskbar is plain background, painted straight into the window.
    SurfacePtr surface_;
    ::Window window_ = 0;
    int width_ = 0;
    int height_ = 0;
    // where the dock is on the screen; the window menu opens beside it

    TaskbarMetrics metrics_;
    Font* font_ = nullptr;
    std::vector<TaskbarButton> buttons_;   // at most kTaskbarMaxButtons
    ::Window framed_ = 0;                // the window whose button has the active frame drawn
    int pressed_index_ = -1;
    int pressed_button_ = -1;
    int pointer_x_ = -1;   // where the pointer last moved in the taskbar, for its tooltip
    ::Window pressed_window_ = 0;
    PopupMenuPtr window_menu_;
    long window_menu_desktop_ = -1;
    ::Window window_menu_target_ = 0;
    // Reused on every drawing, so a refresh allocates nothing once warmed up.
    std::vector<std::int32_t> codepoints_;
    TextBitmap text_;
    // Changes waiting for the end of the batch of events (taskbar_redraw_dirty).
    bool dirty_ = false;
    bool active_dirty_ = false;
    std::vector<::Window> retitled_;   // at most kTaskbarMaxButtons; more make the whole taskbar dirty
    // Each listed window's place in the order windows first appeared: the buttons keep it whatever order
    // the root's list comes in (some window managers reorder it when a window is minimised, and the
    // buttons would jump under the pointer). Only windows the list still names are kept.
    std::unordered_map<::Window, std::uint64_t> first_seen_;
    std::uint64_t next_seen_ = 0;
    std::vector<std::pair<std::uint64_t, ::Window>> listed_;   // reused: (first seen, window)
};

}  // namespace

std::unique_ptr<Part> taskbar_new(const PartContext& context, const TaskbarSettings& settings,
                                  const TaskbarOptions& options)
{
    return std::make_unique<Taskbar>(context, settings, options);
}

}  // namespace vestrik
