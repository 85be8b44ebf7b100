// The text field on a real window: its pictures reach the screen only through exposures, a cursor
// move asks for exactly its two cells, and the cursor cell shows white on dark blue.
#include "support/suite.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "settings/text_entry.h"

#include <X11/keysym.h>

namespace vestrik::test {
namespace {

// Starts the suite's server together with the panel layers, once for all its tests.
class TextEntryX : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server_with_panel_layers(); }
};

// Ties a window to the surface it repaints from, and records each exposed rectangle in the order
// it arrives.
struct Shown {
    ::Window window = 0;
    SurfacePtr surface;
    std::vector<Rect> exposed;

    // Records the rectangle before repainting it from the surface. The self pointer must be the
    // Shown passed at install.
    static int on_expose(void* self, XEvent* ev)
    {
        auto& s = *static_cast<Shown*>(self);
        const XExposeEvent& e = ev->xexpose;
        s.exposed.push_back({e.x, e.y, e.width, e.height});
        redraw_exposed(s.window, *s.surface, e);
        return 0;
    }
};

TEST_F(TextEntryX, CursorMovesExposeTheirTwoCells)
{
    ::Display* d = display_state().display;
    ::Display* x = server->display();
    Shown s;
    s.window = create_child_window(display_state().root, 20, 20, 160, 40, ExposureMask, 0);
    s.surface = surface_create(160, 40);
    // Installed before the map, so the very first Expose is already repaired from the surface.
    handler_install(s.window, Expose, &s, Shown::on_expose);
    XMapWindow(d, s.window);
    TextEntryPtr e = text_entry_create(s.window, *s.surface, 8, 6, 140, 26, "abc", 1);
    // Window x of a cell, one pixel inside its left edge, so the read hits that cell and not its
    // neighbour.
    const auto column = [&](int cell) { return e->x + e->cells[static_cast<std::size_t>(cell)].x + 1; };

    // The field draws only into the surface and reaches the window through exposures, so this
    // waits until the cursor cell shows dark blue.
    ASSERT_TRUE(pump_panel_events_until([&] { return read_pixel(x, s.window, column(3), e->y) == 0x000088; }));
    EXPECT_EQ(read_pixel(x, s.window, e->x + e->width - 1, e->y + 1), 0xffffffu);   // the field's white
    EXPECT_EQ(read_pixel(x, s.window, e->x + 2, e->y + e->height - 1), 0xffffffu);  // below the line too

    // Cleared so that only the exposures caused by the key are compared.
    s.exposed.clear();
    text_entry_key(*e, XK_Left, {});
    const int lh = e->font->line_height;
    // Expected in order: the cell the cursor leaves, then the cell it enters, each at its left
    // edge and one line high.
    const std::vector<Rect> cells = {{column(3) - 1, e->y, e->cells[3].width, lh},
                                     {column(2) - 1, e->y, e->cells[2].width, lh}};
    ASSERT_TRUE(pump_panel_events_until([&] {
        return s.exposed.size() >= 2 && read_pixel(x, s.window, column(2), e->y) == 0x000088;
    }));
    EXPECT_EQ(s.exposed, cells);
    EXPECT_EQ(read_pixel(x, s.window, column(3), e->y), 0xffffffu);

    // Without focus, the cursor cell turns back to white.
    text_entry_set_focus(*e, 0);
    EXPECT_TRUE(pump_panel_events_until([&] { return read_pixel(x, s.window, column(2), e->y) == 0xffffff; }));

    // The handler points at s on this stack, so it is removed before s goes. The pump handles what
    // the destroy sends.
    handler_remove(s.window, Expose);
    XDestroyWindow(d, s.window);
    pump_panel_events();
}

}  // namespace
}  // namespace vestrik::test
