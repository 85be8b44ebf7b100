#include "panel/menu_button.h"

#include "core/display.h"
#include "core/event.h"
#include "core/launch.h"
#include "core/surface.h"
#include "gfx/builtin_images.h"
#include "gfx/draw.h"
#include "panel/app_menu.h"
#include "panel/layout.h"
#include "panel/popup_menu.h"
#include "panel/tooltip.h"

namespace vestrik {

namespace {

SurfacePtr g_surface;
::Window g_window = 0;
DockPlacement g_dock;

int on_expose(void*, XEvent* event)
{
    if (g_surface)
        redraw_exposed(g_window, *g_surface, event->xexpose);
    return 0;
}

// The menu has closed: run what was chosen, now that no menu window is left.
int on_menu_destroyed(void*, XEvent* event)
{
    handler_remove(event->xdestroywindow.window, DestroyNotify);
    if (PopupMenu* menu = app_menu())
        if (const std::string* command = app_menu_command(popup_menu_chosen(menu)))
            run_command(command->c_str(), popup_menu_chosen_time(menu));
    return 0;
}

// What the button opens, named after a rest on it.
int on_motion(void*, XEvent* event)
{
    tooltip_hover(g_window, 0, "Applications",
                  event->type == EnterNotify ? event->xcrossing.x_root : event->xmotion.x_root);
    return 0;
}

int on_leave(void*, XEvent*)
{
    tooltip_leave(g_window);
    return 0;
}

int on_press(void*, XEvent*)
{
    tooltip_press(g_window);
    // The menu is read and drawn when it is first wanted.
    PopupMenu* menu = app_menu_build();
    if (!menu || menu->window)
        return 0;
    // At the left edge of the dock's monitor, whatever the dock's own margin.
    const PopupOpened opened = popup_menu_open_beside(menu, g_dock, g_dock.monitor.x);
    handler_install(opened.window, opened.event_type, nullptr, on_menu_destroyed);
    return 0;
}

}  // namespace

void menu_button_build(::Window parent, int panel_y, int panel_height, PanelSlot* slot, std::uint32_t bg)
{
    g_dock.geometry.y = panel_y;
    g_dock.geometry.height = panel_height;
    const std::optional<Image> image = builtin_image(":menubutton.png");
    const int iw = image ? static_cast<int>(image->width) : 40;
    const int ih = image ? static_cast<int>(image->height) : 20;
    const unsigned width = panel_drawable_size(iw);
    const unsigned height = panel_drawable_size(panel_height);
    g_surface = surface_create(width, height);
    Surface& s = *g_surface;
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
    if (image)
        draw_image(s.pixels, s.width, s.height, 0, centred_top(panel_height, ih), image->pixels(), iw, ih, 0, 0, iw,
                   ih, bg);

    g_window = create_child_window(parent, 0, 0, width, height,
                                   ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask |
                                       LeaveWindowMask,
                                   0);
    handler_install(g_window, Expose, nullptr, on_expose);
    handler_install(g_window, ButtonPress, nullptr, on_press);
    handler_install(g_window, MotionNotify, nullptr, on_motion);
    handler_install(g_window, EnterNotify, nullptr, on_motion);
    handler_install(g_window, LeaveNotify, nullptr, on_leave);
    slot->window = g_window;
    slot->width = iw;
}

void menu_button_set_placement(const DockPlacement& dock)
{
    g_dock = dock;
}

}  // namespace vestrik
