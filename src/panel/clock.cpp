#include "panel/clock.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "panel/clock_time.h"

#include <algorithm>

namespace vestrik {
namespace {

struct Clock {
    SurfacePtr surface;
    ::Window window = 0;
    int width = 0;
    int height = 0;
    Font* font = nullptr;
    ClockSettings settings;
    std::int64_t last_time = 0;
    TextBitmap text;
    bool drawn = false;   // the picture shows last_time
};

Clock g_clock;

std::uint32_t rgb(std::int32_t colour)
{
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

// Renders the time into the picture.
void clock_render()
{
    Surface& s = *g_clock.surface;
    const std::uint32_t bg = rgb(g_clock.settings.bg);
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, bg);
    if (g_clock.font) {
        text_render(*g_clock.font, clock_text(g_clock.last_time), g_clock.text);
        const int w = static_cast<int>(g_clock.text.width);
        const int lh = g_clock.text.height;
        const int x = w >= g_clock.width ? 0 : (g_clock.width - w) / 2;
        const int y = lh >= g_clock.height ? 0 : (g_clock.height - lh) / 2;
        draw_coverage(s.pixels, s.width, s.height, x, y, g_clock.text.coverage.data(), w, lh, 0, 0,
                      rgb(g_clock.settings.fg), bg, w, lh);
    }
    g_clock.drawn = true;
}

void clock_draw()
{
    clock_render();
    window_clear(g_clock.window);
}

// The first picture is rendered when the window is first shown rather than when it is built: it can
// show no sooner, and the dock is not kept waiting for it.
int on_expose(void*, XEvent* event)
{
    if (!g_clock.drawn)
        clock_render();
    redraw_exposed(g_clock.window, *g_clock.surface, event->xexpose);
    return 0;
}

}  // namespace

void clock_build(::Window parent, int height, const ClockSettings& settings, PanelSlot* slot)
{
    g_clock.settings = settings;
    g_clock.font = font_open(settings.font_name, settings.font_size);
    const int text_width = g_clock.font ? static_cast<int>(text_render(*g_clock.font, "99:99").width) : 0;
    g_clock.width = std::max(1, text_width + 2 * settings.pad);
    g_clock.height = height;
    g_clock.surface = surface_create(static_cast<unsigned>(g_clock.width),
                                     static_cast<unsigned>(std::max(1, height)));
    g_clock.window = create_child_window(parent, 0, 0, static_cast<unsigned>(g_clock.width),
                                         static_cast<unsigned>(std::max(1, height)), ExposureMask, 0);
    handler_install(g_clock.window, Expose, nullptr, on_expose);
    if (slot) {
        slot->window = g_clock.window;
        slot->width = g_clock.width;
    }
    clock_minute_changed(g_clock.last_time, clock_now());
    g_clock.drawn = false;
}

void clock_tick()
{
    if (!g_clock.surface)
        return;
    if (clock_minute_changed(g_clock.last_time, clock_now()))
        clock_draw();
}

}  // namespace vestrik
