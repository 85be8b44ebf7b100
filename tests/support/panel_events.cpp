#include "support/panel_events.h"

#include "support/wait.h"

#include "core/display.h"
#include "core/event.h"

namespace vestrik::test {

void pump_panel_events()
{
    ::Display* d = display_state().display;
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
