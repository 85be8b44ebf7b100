/*
 * Starts the panel's display, atom and graphics layers inside the test process and drains the
 * panel connection's queue through its own dispatch_event, repeated under wait_until for the
 * predicate form.
 */
#include "support/panel_events.h"

#include "support/wait.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "gfx/start.h"

namespace vestrik::test {

bool start_panel_layers()
{
    if (display_open() != 0)
        return false;
    intern_atoms();
    const DisplayState& ds = display_state();
    return gfx_start(ds.red_shift, ds.green_shift, ds.blue_shift) == 0;
}

void pump_panel_events()
{
    ::Display* d = display_state().display;
    // Events caused by earlier requests are queued before XPending looks.
    XSync(d, False);
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        dispatch_event(&ev);
    }
}

bool pump_panel_events_until(const std::function<bool()>& done)
{
    return wait_until([&] {
        pump_panel_events();
        return done();
    });
}

}  // namespace vestrik::test
