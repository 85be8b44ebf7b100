#include "panel/launcher.h"

#include "core/display.h"
#include "core/event.h"
#include "core/launch.h"
#include "core/surface.h"
#include "gfx/builtin_images.h"
#include "gfx/draw.h"
#include "gfx/png.h"
#include "panel/layout.h"
#include "panel/tooltip.h"
#include "menu/menu_file.h"

#include <array>
#include <vector>

namespace vestrik {

namespace {

struct LauncherBox {
    SurfacePtr surface;
    ::Window window = 0;
    std::vector<std::string> commands;
    std::vector<std::string> names;   // the entries' names, for their tooltips
    std::vector<int> button_x;
    std::vector<int> button_width;
    PanelSlot* slot = nullptr;
};

struct SharedSettings {
    ::Window parent = 0;
    int height = 32;
    int button_size = 24;
    int spacing = 2;
    std::uint32_t bg = 0xEDEDED;
};

SharedSettings g_settings;
std::array<LauncherBox, 2> g_boxes;

LauncherBox* box_at(int index)
{
    return index == 0 || index == 1 ? &g_boxes[index] : nullptr;
}

int on_expose(void* user_data, XEvent* event)
{
    const auto* box = static_cast<const LauncherBox*>(user_data);
    if (box->surface)
        redraw_exposed(box->window, *box->surface, event->xexpose);
    return 0;
}

// Any pointer button, the wheel included, runs the command of the button under it; a gap runs nothing.
int on_press(void* user_data, XEvent* event)
{
    const auto* box = static_cast<const LauncherBox*>(user_data);
    tooltip_press(box->window);
    const int k = row_item_at(box->button_x, box->button_width, event->xbutton.x);
    if (k >= 0)
        run_command(box->commands[k].c_str(), event->xbutton.time);
    return 0;
}

// The pointer on a button shows its entry's name after a rest.
int on_motion(void* user_data, XEvent* event)
{
    const auto* box = static_cast<const LauncherBox*>(user_data);
    const bool crossing = event->type == EnterNotify;
    const int x = crossing ? event->xcrossing.x : event->xmotion.x;
    const int k = row_item_at(box->button_x, box->button_width, x);
    if (k >= 0)
        tooltip_hover(box->window, k, box->names[static_cast<std::size_t>(k)],
                      crossing ? event->xcrossing.x_root : event->xmotion.x_root);
    else
        tooltip_leave(box->window);
    return 0;
}

int on_leave(void* user_data, XEvent*)
{
    tooltip_leave(static_cast<const LauncherBox*>(user_data)->window);
    return 0;
}

}  // namespace

void launcher_box_clear(int index)
{
    LauncherBox* box = box_at(index);
    if (!box)
        return;
    if (box->window) {
        handler_remove(box->window, Expose);
        handler_remove(box->window, ButtonPress);
        handler_remove(box->window, MotionNotify);
        handler_remove(box->window, EnterNotify);
        handler_remove(box->window, LeaveNotify);
        tooltip_leave(box->window);
        XDestroyWindow(display_state().display, box->window);
        if (box->slot)
            box->slot->window = 0;
        box->window = 0;
    }
    box->commands.clear();
    box->names.clear();
    box->button_x.clear();
    box->button_width.clear();
    box->surface.reset();
}

void launcher_box_build(int index, const std::optional<std::string>& path)
{
    LauncherBox* box = box_at(index);
    if (!box)
        return;
    launcher_box_clear(index);

    std::unique_ptr<MenuList> list = menu_file_read(path);
    std::vector<Image> icons;
    for (const auto& entry : list->entries) {
        if (entry->kind != MenuKind::command)
            continue;   // folders (with everything in them) and separators
        if (static_cast<int>(box->commands.size()) == kLauncherMaxButtons)
            break;
        const unsigned size = g_settings.button_size > 0 ? static_cast<unsigned>(g_settings.button_size) : 0u;
        std::optional<Image> icon = load_icon(entry->icon.value_or(""), size, size);
        if (!icon)
            icon = builtin_image(":default-button.png");
        if (!icon)
            icon = Image{};   // a zero-width button; only without the built-in images
        icons.push_back(std::move(*icon));
        box->commands.push_back(entry->command.value_or(""));
        box->names.push_back(entry->name.value_or(""));
    }
    if (box->commands.empty())
        return;

    for (const Image& icon : icons)
        box->button_width.push_back(static_cast<int>(icon.width));
    RowLayout row = row_layout(box->button_width, g_settings.spacing);
    box->button_x = std::move(row.x);

    const unsigned width = panel_drawable_size(row.width);
    const unsigned height = panel_drawable_size(g_settings.height);
    box->surface = surface_create(width, height);
    Surface& s = *box->surface;
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, g_settings.bg);
    for (std::size_t k = 0; k < icons.size(); ++k) {
        const Image& icon = icons[k];
        const int w = static_cast<int>(icon.width), h = static_cast<int>(icon.height);
        draw_image(s.pixels, s.width, s.height, box->button_x[k], centred_top(g_settings.height, h), icon.pixels(),
                   w, h, 0, 0, w, h, g_settings.bg);
    }

    box->window = create_child_window(g_settings.parent, 0, 0, width, height,
                                      ExposureMask | ButtonPressMask | PointerMotionMask | EnterWindowMask |
                                          LeaveWindowMask,
                                      0);
    if (box->slot) {
        box->slot->window = box->window;
        box->slot->width = row.width;
    }
    handler_install(box->window, Expose, box, on_expose);
    handler_install(box->window, ButtonPress, box, on_press);
    handler_install(box->window, MotionNotify, box, on_motion);
    handler_install(box->window, EnterNotify, box, on_motion);
    handler_install(box->window, LeaveNotify, box, on_leave);
}

void launcher_box_setup(::Window parent, int height, int index, const std::optional<std::string>& path,
                        int button_size, int spacing, std::uint32_t bg, PanelSlot* slot)
{
    g_settings = {parent, height, button_size, spacing, bg};
    LauncherBox* box = box_at(index);
    if (!box)
        return;
    box->slot = slot;
    if (path)
        launcher_box_build(index, path);
    else
        launcher_box_clear(index);
}

}  // namespace vestrik
