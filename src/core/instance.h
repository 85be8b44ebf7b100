// One panel per screen: the panel owns the selection _VESTRIK_S<screen> for as long as it runs. A second
// panel is refused, or, asked to replace, takes the selection over; the first one then sees the
// selection go and ends cleanly.
#pragma once

#include <X11/Xlib.h>

namespace vestrik {

enum class InstanceClaim {
    claimed,   // the selection is ours
    running,   // another panel owns it and we were not asked to replace it
    failed,    // the server did not give it to us
};

// Claims the selection of the default screen of display_state(). With `replace`, waits (a few seconds at
// most) until the panel it replaces has gone, so its dock and struts are gone before ours appear.
InstanceClaim instance_claim(bool replace);

// Called (on the main thread, from the event loop) when another panel takes the selection over.
using InstanceLostCallback = void (*)();
void instance_on_lost(InstanceLostCallback callback);

// Requests from another process to the panel that runs (vestrik --menu): a client message to the window
// holding the selection. False when no panel holds it.
enum class InstanceRequest { open_menu };
bool instance_send_request(InstanceRequest request);
// Called from the event loop when a request comes; `time` is the sender's, CurrentTime when it has none.
using InstanceRequestCallback = void (*)(InstanceRequest request, ::Time time);
void instance_on_request(InstanceRequestCallback callback);

// Gives the selection back (destroying the window that holds it): the last step of a clean exit.
void instance_release();

}  // namespace vestrik
