#include "panel/launcher.h"

#include "core/display.h"
#include "core/event.h"
#include "core/launch.h"
#include "core/surface.h"
#include "gfx/builtin_images.h"
#include "gfx/draw.h"
#include "gfx/icon_cache.h"
#include "menu/menu_file.h"
#include "panel/layout.h"
#include "panel/tooltip.h"

#include <algorithm>
#include <vector>

namespace vestrik {

namespace {

class LauncherBox final : public Part {
public:
    LauncherBox(const PartContext& context, const LauncherBoxSettings& settings)
        : settings_(settings), parent_(context.dock), height_(context.height), bg_(context.bg),
          dock_(context.placement)
    {
        if (settings_.path)
            show(*menu_file_read(settings_.path));
    }

    ~LauncherBox() override { clear(); }

    ::Window window() const override { return window_; }
    int width() const override { return width_; }
    void dock_moved(const DockPlacement& placement) override { dock_ = placement; }
    void menu_saved(MenuFileKind kind, const MenuList& entries) override
    {
        if (kind == settings_.kind)
            show(entries);
    }

private:
    // Removes the window, the buttons and the picture.
    void clear()
    {
        if (window_) {
            handler_remove_window(window_);
            tooltip_leave(window_);
            XDestroyWindow(display_state().display, window_);
            window_ = 0;
        }
        width_ = 0;
        commands_.clear();
        names_.clear();
        button_x_.clear();
        button_width_.clear();
        surface_.reset();
    }

    // Builds the box again from the top-level commands of `list`.
    void show(const MenuList& list)
    {
        clear();
        std::vector<Image> icons;
        for (const auto& entry : list.entries) {
            if (entry->kind != MenuKind::command)
                continue;   // folders (with everything in them) and separators
            if (static_cast<int>(commands_.size()) == kLauncherMaxButtons)
                break;
            const unsigned size =
                settings_.button_size > 0 ? static_cast<unsigned>(settings_.button_size) : 0u;
            // Through the cache, which knows icons by theme name too; the button keeps its own copy.
            const Image* cached = icon_cache_get(entry->icon.value_or(""), size, size);
            std::optional<Image> icon = cached ? std::optional<Image>(*cached) : std::nullopt;
            if (!icon)
                icon = builtin_image(":default-button.png");
            if (!icon)
                icon = Image{};   // a zero-width button; only without the built-in images
            icons.push_back(std::move(*icon));
            commands_.push_back(entry->command.value_or(""));
            names_.push_back(entry->name.value_or(""));
        }
        if (commands_.empty())
            return;

        // A button is as wide as its icon cell: the button size, which icons from files and themes
        // fill on their longer side; a built-in image keeps its own size.
        const int cell = std::max(0, settings_.button_size);
        for (const Image& icon : icons)
            button_width_.push_back(icon.is_builtin() ? static_cast<int>(icon.width)
                                                      : std::max(static_cast<int>(icon.width), cell));
        RowLayout row = row_layout(button_width_, settings_.spacing);
        button_x_ = std::move(row.x);

        const unsigned width = panel_drawable_size(row.width);
        const unsigned height = panel_drawable_size(height_);
        surface_ = surface_create(width, height);
        Surface& s = *surface_;
        fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg_);
        for (std::size_t k = 0; k < icons.size(); ++k) {
            const Image& icon = icons[k];
            const int w = static_cast<int>(icon.width), h = static_cast<int>(icon.height);
            draw_image(s.pixels, s.width, s.height, button_x_[k] + (button_width_[k] - w) / 2,
                       centred_top(height_, h), icon.pixels(), w, h, 0, 0, w, h, bg_);
        }

        window_ = create_child_window(
            parent_, 0, 0, width, height,
            ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, 0);
        width_ = row.width;
        handler_bind<&LauncherBox::on_expose>(window_, Expose, this);
        handler_bind<&LauncherBox::on_press>(window_, ButtonPress, this);
        handler_bind<&LauncherBox::on_motion>(window_, MotionNotify, this);
        handler_bind<&LauncherBox::on_motion>(window_, EnterNotify, this);
        handler_bind<&LauncherBox::on_leave>(window_, LeaveNotify, this);
    }

    int on_expose(XEvent* event)
    {
        if (surface_)
            redraw_exposed(window_, *surface_, event->xexpose);
        return 0;
    }

    // Any pointer button, the wheel included, runs the command of the button under it; a gap runs nothing.
    int on_press(XEvent* event)
    {
        tooltip_press(window_);
        const int k = row_item_at(button_x_, button_width_, event->xbutton.x);
        if (k >= 0)
            run_command(commands_[static_cast<std::size_t>(k)].c_str(), event->xbutton.time);
        return 0;
    }

    // The pointer on a button shows its entry's name after a rest.
    int on_motion(XEvent* event)
    {
        const bool crossing = event->type == EnterNotify;
        const int x = crossing ? event->xcrossing.x : event->xmotion.x;
        const int k = row_item_at(button_x_, button_width_, x);
        if (k >= 0)
            tooltip_hover(dock_, window_, k, names_[static_cast<std::size_t>(k)],
                          crossing ? event->xcrossing.x_root : event->xmotion.x_root);
        else
            tooltip_leave(window_);
        return 0;
    }

    int on_leave(XEvent*)
    {
        tooltip_leave(window_);
        return 0;
    }

    LauncherBoxSettings settings_;
    ::Window parent_ = 0;
    int height_ = 0;
    std::uint32_t bg_ = 0;
    DockPlacement dock_;
    SurfacePtr surface_;
    ::Window window_ = 0;
    int width_ = 0;
    std::vector<std::string> commands_;
    std::vector<std::string> names_;   // the entries' names, for their tooltips
    std::vector<int> button_x_;
    std::vector<int> button_width_;
};

}  // namespace

std::unique_ptr<Part> launcher_box_new(const PartContext& context, const LauncherBoxSettings& settings)
{
    return std::make_unique<LauncherBox>(context, settings);
}

}  // namespace vestrik
