#include "panel/pager.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "panel/client_table.h"
#include "panel/pager_layout.h"
#include "panel/root_properties.h"

#include <algorithm>

namespace vestrik {
namespace {

struct Pager {
    SurfacePtr surface;
    ::Window window = 0;
    PagerGeometry geometry;
    std::uint32_t current = 1;
    PagerSettings settings;
    PanelSlot* slot = nullptr;
    bool dirty = false;
    int work_top = 0;   // root y of the work area's top edge (the panel's height when it is at the top)
};

Pager g_pager;

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

const PagerColorSettings& colours_of(unsigned desktop)
{
    return desktop == g_pager.current ? g_pager.settings.active : g_pager.settings.inactive;
}

void draw_window(ClientWindow* client)
{
    Surface& s = *g_pager.surface;
    const PagerGeometry& g = g_pager.geometry;
    client_state(client);
    client_type(client);
    if (client->hidden || client->special)
        return;
    std::int64_t x = 0, y = 0, w = g.screen_width, h = g.work_height;
    if (client_geometry(client)) {
        x = client->x;
        y = static_cast<std::int64_t>(client->y) - g_pager.work_top;
        w = client->width;
        h = client->height;
    }
    const bool every = !client_desktop(client) || client->desktop >= g.desktops;
    const bool has_icon = client_icon(client, 16, 16);
    const auto r = pager_scale_window(g, x, y, w, h);
    if (!r)
        return;
    const bool icon_fits = has_icon && client->icon_width <= r->width && client->icon_height <= r->height;
    const unsigned first = every ? 0 : static_cast<unsigned>(client->desktop);
    const unsigned last = every ? g.desktops - 1 : first;
    for (unsigned k = first; k <= last; ++k) {
        const PagerColorSettings& c = colours_of(k);
        const int rx = pager_cell_x(g, k) + r->x;
        const int ry = 1 + r->y;
        draw_rect(s.pixels, s.width, s.height, rx, ry, r->width, r->height, rgb(c.window_border));
        fill_rect(s.pixels, s.width, s.height, rx + 1, ry + 1, r->width - 2, r->height - 2, rgb(c.window));
        if (icon_fits)
            draw_image(s.pixels, s.width, s.height, rx + (r->width - client->icon_width) / 2,
                       ry + (r->height - client->icon_height) / 2, client->icon_pixels.data(), client->icon_width,
                       client->icon_height, 0, 0, client->icon_width, client->icon_height, rgb(c.window));
    }
}

int on_expose(void*, XEvent* event)
{
    redraw_exposed(g_pager.window, *g_pager.surface, event->xexpose);
    return 0;
}

int on_press(void*, XEvent* event)
{
    // The desktop as it is now: a change that came in the same batch as this press is drawn only at
    // the batch's end, but a click or a wheel step must go from where the user is.
    const unsigned current = root_current_desktop().value_or(g_pager.current);
    const unsigned button = event->xbutton.button;
    if (button >= Button4 && button <= Button4 + 3) {
        // The wheel steps to the previous (up, left) or next (down, right) desktop, no further than
        // the first or the last.
        const bool next = button == Button5 || button == Button4 + 3;
        const unsigned count = g_pager.geometry.desktops;
        if (current >= count)
            return 0;
        if (next && current + 1 < count)
            request_current_desktop(static_cast<std::int32_t>(current + 1));
        else if (!next && current > 0)
            request_current_desktop(static_cast<std::int32_t>(current - 1));
        return 0;
    }
    const unsigned d = pager_desktop_at(g_pager.geometry, event->xbutton.x);
    // The window manager answers with a change of _NET_CURRENT_DESKTOP; the cells follow that.
    if (d != current && d < g_pager.geometry.desktops)
        request_current_desktop(static_cast<std::int32_t>(d));
    return 0;
}

void new_geometry(std::uint64_t desktops)
{
    const DisplayState& ds = display_state();
    g_pager.geometry = pager_geometry(ds.screen_width, g_pager.geometry.work_height, g_pager.geometry.height,
                                      desktops);
    g_pager.surface = surface_create(static_cast<unsigned>(g_pager.geometry.width),
                                     static_cast<unsigned>(g_pager.geometry.height));
    if (g_pager.slot)
        g_pager.slot->width = g_pager.geometry.width;
}

}  // namespace

void pager_build(::Window parent, int height, int work_height, const PagerSettings& settings, PanelSlot* slot)
{
    g_pager.settings = settings;
    g_pager.slot = slot;
    g_pager.geometry.work_height = work_height;
    g_pager.geometry.height = height;
    const std::uint32_t announced = root_desktop_count().value_or(1);
    g_pager.current = root_current_desktop().value_or(1);
    new_geometry(std::min(announced, kPagerStartDesktops));
    g_pager.window = create_child_window(parent, 0, 0, static_cast<unsigned>(g_pager.geometry.width),
                                         static_cast<unsigned>(g_pager.geometry.height),
                                         ExposureMask | ButtonPressMask, 0);
    if (slot)
        slot->window = g_pager.window;
    pager_draw();
    handler_install(g_pager.window, Expose, nullptr, on_expose);
    handler_install(g_pager.window, ButtonPress, nullptr, on_press);
}

void pager_draw()
{
    if (!g_pager.surface)
        return;
    Surface& s = *g_pager.surface;
    const PagerGeometry& g = g_pager.geometry;
    const std::uint32_t border = rgb(g_pager.settings.border);
    draw_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, border);
    for (unsigned i = 1; i < g.desktops; ++i)
        draw_vline(s.pixels, s.width, s.height, (g.cell_width + 1) * static_cast<int>(i), 1, s.height - 1,
                   border);
    for (unsigned i = 0; i < g.desktops; ++i)
        fill_rect(s.pixels, s.width, s.height, pager_cell_x(g, i), 1, g.cell_width, g.cell_height,
                  rgb(colours_of(i).root));

    g_pager.dirty = false;
    const auto& list = root_stacking_list();
    if (!list)
        return;
    // Bottom of the stack first, so higher windows cover lower ones.
    for (unsigned long id : *list)
        if (ClientWindow* client = client_get(id))
            draw_window(client);
}

void pager_refresh()
{
    pager_draw();
    if (g_pager.window)
        window_clear(g_pager.window);
}

void pager_invalidate()
{
    g_pager.dirty = true;
}

void pager_redraw_dirty()
{
    if (g_pager.dirty)
        pager_refresh();
}

std::uint32_t pager_current()
{
    return g_pager.current;
}

unsigned pager_desktops()
{
    return g_pager.geometry.desktops;
}

void pager_set_current(std::uint32_t desktop)
{
    g_pager.current = desktop;
}

void pager_set_work_area(int top, int height)
{
    if (top == g_pager.work_top && height == g_pager.geometry.work_height &&
        g_pager.geometry.screen_width == display_state().screen_width)
        return;
    g_pager.work_top = top;
    g_pager.geometry.work_height = height;
    pager_set_desktops(g_pager.geometry.desktops);
    g_pager.dirty = true;
}

void pager_set_desktops(std::uint64_t desktops)
{
    new_geometry(desktops);
    if (g_pager.window)
        XResizeWindow(display_state().display, g_pager.window, static_cast<unsigned>(g_pager.geometry.width),
                      static_cast<unsigned>(g_pager.geometry.height));
}

}  // namespace vestrik
