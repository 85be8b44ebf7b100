/*
 * Gives the panel a fixed-width button, a built-in picture scaled with the menu style and drawn
 * once, that opens the application menu beside the dock on a press or through open_menu. Opening
 * binds a handler to the event popup_menu_open_beside reports for the menu window; when it fires,
 * the handler unbinds, clears opened_ and only then runs the chosen entry's command with the time
 * of that choice. Resting on the button shows a tooltip, and a press dismisses it before opening.
 */
#include "panel/menu_button.h"

#include "core/display.h"
#include "core/event.h"
#include "core/launch.h"
#include "core/surface.h"
#include "gfx/builtin_images.h"
#include "gfx/draw.h"
#include "gfx/scale.h"
#include "panel/menu_style.h"
#include "panel/popup_menu.h"
#include "panel/tooltip.h"

namespace vestrik {

namespace {

class MenuButton final : public Part {
public:
    MenuButton(const PartContext& context, AppMenu& menu) : menu_(menu), dock_(context.placement)
    {
        // The picture grows with the scale of the whole look.
        std::optional<Image> image = builtin_image(":menubutton.png");
        // The picture is enlarged only when the scale is not 1 and enlarging succeeds; otherwise
        // the original size stays.
        if (const double scale = menu_style().scale; image && scale != 1)
            if (std::optional<Image> larger =
                    enlarge_image(*image, scaled(static_cast<int>(image->width), scale),
                                  scaled(static_cast<int>(image->height), scale)))
                image = std::move(larger);
        // Without the built-in picture, the button is a blank 40 pixel area in the dock's colour.
        const int iw = image ? static_cast<int>(image->width) : 40;
        const int ih = image ? static_cast<int>(image->height) : 20;
        const unsigned width = panel_drawable_size(iw);
        const unsigned height = panel_drawable_size(context.height);
        surface_ = surface_create(width, height);
        Surface& s = *surface_;
        fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, context.bg);
        if (image)
            draw_image(s.pixels, s.width, s.height, 0, centred_top(context.height, ih), image->pixels(), iw,
                       ih, 0, 0, iw, ih, context.bg);
        width_ = iw;
        // The surface is always made before the window and its handlers, which lets on_expose use
        // surface_ without a check.
        window_ = create_child_window(
            context.dock, 0, 0, width, height,
            ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, 0);
        handler_bind<&MenuButton::on_expose>(window_, Expose, this);
        handler_bind<&MenuButton::on_press>(window_, ButtonPress, this);
        handler_bind<&MenuButton::on_motion>(window_, MotionNotify, this);
        handler_bind<&MenuButton::on_motion>(window_, EnterNotify, this);
        handler_bind<&MenuButton::on_leave>(window_, LeaveNotify, this);
    }

    ~MenuButton() override
    {
        tooltip_leave(window_);
        handler_remove_window(window_);
        // A menu still open when the button goes would otherwise call back into a destroyed
        // object.
        if (opened_)
            handler_remove(opened_, DestroyNotify);
    }

    ::Window window() const override { return window_; }
    int width() const override { return width_; }
    void dock_moved(const DockPlacement& placement) override { dock_ = placement; }

private:
    int on_expose(XEvent* event)
    {
        redraw_exposed(window_, *surface_, event->xexpose);
        return 0;
    }

    // The menu has closed: run what was chosen, now that no menu window is left.
    int on_menu_destroyed(XEvent* event)
    {
        // Unbinds through the event's window, which is the same one stored in opened_.
        handler_remove(event->xdestroywindow.window, DestroyNotify);
        opened_ = 0;
        // The command is looked up only now, after the menu window is gone, so the launched
        // program does not start under an open menu.
        if (PopupMenu* menu = menu_.menu())
            if (const std::string* command = menu_.command(popup_menu_chosen(menu)))
                run_command(command->c_str(), popup_menu_chosen_time(menu));
        return 0;
    }

    // What the button opens, named after a rest on it.
    int on_motion(XEvent* event)
    {
        tooltip_hover(dock_, window_, 0, "Applications",
                      event->type == EnterNotify ? event->xcrossing.x_root : event->xmotion.x_root);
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
        open();
        return 0;
    }

    // The time is not used; opening is the same as a press.
    bool open_menu(::Time) override { return open(); }

    bool open()
    {
        // The menu is read and drawn when it is first wanted.
        PopupMenu* menu = menu_.build();
        // A null menu or one whose window already exists returns false, so a second press while it
        // is open does nothing.
        if (!menu || menu->window)
            return false;
        // At the left edge of the dock's monitor, whatever the dock's own margin.
        const PopupOpened opened = popup_menu_open_beside(menu, dock_, dock_.monitor.x);
        opened_ = opened.window;
        handler_bind<&MenuButton::on_menu_destroyed>(opened.window, opened.event_type, this);
        return true;
    }

    AppMenu& menu_;
    DockPlacement dock_;
    SurfacePtr surface_;
    ::Window window_ = 0;
    ::Window opened_ = 0;   // the menu window this button opened, until it closes
    int width_ = 0;
};

}  // namespace

std::unique_ptr<Part> menu_button_new(const PartContext& context, AppMenu& menu)
{
    return std::make_unique<MenuButton>(context, menu);
}

}  // namespace vestrik
