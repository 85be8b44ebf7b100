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

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

// The root area a pager pictures: the whole screen (or the dock's monitor) less the dock's strip.
ScreenArea pictured_area(const DockPlacement& dock, bool monitor_only)
{
    const DisplayState& ds = display_state();
    const ScreenArea area = monitor_only ? dock.monitor : ScreenArea{0, 0, ds.screen_width, ds.screen_height};
    const int strip = dock.geometry.height;
    const int top = dock.edge == PanelEdge::kTop ? area.y + strip : area.y;
    return {area.x, top, area.width, area.height - strip};
}

class Pager final : public Part {
public:
    Pager(const PartContext& context, const PagerSettings& settings, const PagerOptions& options)
        : settings_(settings), options_(options)
    {
        area_ = pictured_area(context.placement, options_.monitor_only);
        geometry_.work_height = area_.height;
        geometry_.height = context.height;
        const std::uint32_t announced = root_desktop_count().value_or(1);
        new_geometry(std::min(announced, kPagerStartDesktops));
        window_ =
            create_child_window(context.dock, 0, 0, static_cast<unsigned>(geometry_.width),
                                static_cast<unsigned>(geometry_.height), ExposureMask | ButtonPressMask, 0);
        draw();
        handler_bind<&Pager::on_expose>(window_, Expose, this);
        handler_bind<&Pager::on_press>(window_, ButtonPress, this);
    }

    ~Pager() override { handler_remove_window(window_); }

    ::Window window() const override { return window_; }
    int width() const override { return geometry_.width; }

    // The screen or the dock's place on it changed: the pictured area, and with it the pager's width,
    // may change; the dock lays itself out again after telling its parts.
    void dock_moved(const DockPlacement& placement) override
    {
        const ScreenArea area = pictured_area(placement, options_.monitor_only);
        if (area == area_)
            return;
        area_ = area;
        geometry_.work_height = area.height;
        set_desktops(geometry_.desktops);
        dirty_ = true;
    }

    void root_changed(unsigned changes) override
    {
        if (changes & kRootDesktopCount) {
            const std::optional<std::uint32_t> count = root_desktop_count();
            if (count && *count != geometry_.desktops)
                set_desktops(*count);   // the dock lays itself out again after a change of the count
        }
        if (changes & (kRootStacking | kRootCurrentDesktop | kRootDesktopCount))
            dirty_ = true;
    }

    void window_changed(unsigned changes) override
    {
        if (changes & kWindowPictured)
            dirty_ = true;
    }

    void redraw_dirty() override
    {
        if (!dirty_)
            return;
        draw();
        window_clear(window_);
    }

private:
    // The cells take the current desktop's colours as the root names it now: the current desktop has
    // one place, the root property cache.
    const PagerColorSettings& colours_of(unsigned desktop) const
    {
        return desktop == root_current_desktop().value_or(1) ? settings_.active : settings_.inactive;
    }

    void draw_window(ClientWindow* client)
    {
        Surface& s = *surface_;
        const PagerGeometry& g = geometry_;
        client_state(client);
        client_type(client);
        if (client->hidden || client->special)
            return;
        std::int64_t x = 0, y = 0, w = g.screen_width, h = g.work_height;
        if (client_geometry(client)) {
            x = static_cast<std::int64_t>(client->x) - area_.x;
            y = static_cast<std::int64_t>(client->y) - area_.y;
            w = client->width;
            h = client->height;
        }
        const bool every = !client_desktop(client) || client->desktop >= g.desktops;
        const bool has_icon = client_icon(client, settings_.icon_size, settings_.icon_size);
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
            fill_rect(s.pixels, s.width, s.height, rx + 1, ry + 1, r->width - 2, r->height - 2,
                      rgb(c.window));
            if (icon_fits)
                draw_image(s.pixels, s.width, s.height, rx + (r->width - client->icon_width) / 2,
                           ry + (r->height - client->icon_height) / 2, client->icon_pixels.data(),
                           client->icon_width, client->icon_height, 0, 0, client->icon_width,
                           client->icon_height, rgb(c.window));
        }
    }

    void draw()
    {
        Surface& s = *surface_;
        const PagerGeometry& g = geometry_;
        const std::uint32_t border = rgb(settings_.border);
        draw_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, border);
        for (unsigned i = 1; i < g.desktops; ++i)
            draw_vline(s.pixels, s.width, s.height, (g.cell_width + 1) * static_cast<int>(i), 1, s.height - 1,
                       border);
        for (unsigned i = 0; i < g.desktops; ++i)
            fill_rect(s.pixels, s.width, s.height, pager_cell_x(g, i), 1, g.cell_width, g.cell_height,
                      rgb(colours_of(i).root));

        dirty_ = false;
        const auto& list = root_stacking_list();
        if (!list)
            return;
        // Bottom of the stack first, so higher windows cover lower ones.
        for (unsigned long id : *list)
            if (ClientWindow* client = client_get(id))
                draw_window(client);
    }

    int on_expose(XEvent* event)
    {
        redraw_exposed(window_, *surface_, event->xexpose);
        return 0;
    }

    int on_press(XEvent* event)
    {
        // The desktop as it is now: a change that came in the same batch as this press is drawn only at
        // the batch's end, but a click or a wheel step must go from where the user is.
        const unsigned current = root_current_desktop().value_or(1);
        const unsigned button = event->xbutton.button;
        if (button >= Button4 && button <= Button4 + 3) {
            // The wheel steps to the previous (up, left) or next (down, right) desktop, no further than
            // the first or the last.
            const bool next = button == Button5 || button == Button4 + 3;
            const unsigned count = geometry_.desktops;
            if (current >= count)
                return 0;
            if (next && current + 1 < count)
                request_current_desktop(static_cast<std::int32_t>(current + 1));
            else if (!next && current > 0)
                request_current_desktop(static_cast<std::int32_t>(current - 1));
            return 0;
        }
        const unsigned d = pager_desktop_at(geometry_, event->xbutton.x);
        // The window manager answers with a change of _NET_CURRENT_DESKTOP; the cells follow that.
        if (d != current && d < geometry_.desktops)
            request_current_desktop(static_cast<std::int32_t>(d));
        return 0;
    }

    void new_geometry(std::uint64_t desktops)
    {
        geometry_ = pager_geometry(area_.width, geometry_.work_height, geometry_.height, desktops);
        surface_ =
            surface_create(static_cast<unsigned>(geometry_.width), static_cast<unsigned>(geometry_.height));
    }

    // The number of desktops changed: new geometry, surface and window size.
    void set_desktops(std::uint64_t desktops)
    {
        new_geometry(desktops);
        if (window_)
            XResizeWindow(display_state().display, window_, static_cast<unsigned>(geometry_.width),
                          static_cast<unsigned>(geometry_.height));
    }

    PagerSettings settings_;
    PagerOptions options_;
    ScreenArea area_;   // the root area pictured
    SurfacePtr surface_;
    ::Window window_ = 0;
    PagerGeometry geometry_;
    bool dirty_ = false;
};

}  // namespace

std::unique_ptr<Part> pager_new(const PartContext& context, const PagerSettings& settings,
                                const PagerOptions& options)
{
    return std::make_unique<Pager>(context, settings, options);
}

}  // namespace vestrik
