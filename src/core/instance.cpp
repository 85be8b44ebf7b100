/*
 * Keeps one panel per screen by owning a selection named after the screen number. instance_claim
 * reads the current owner under a server grab, creates a hidden input-only window and takes the
 * selection with a server timestamp from that window. It then installs the handlers: losing the
 * selection calls the lost callback, and a ClientMessage of the menu atom calls the request
 * callback. With replace, it waits up to five seconds for the previous owner's window to be
 * destroyed. instance_send_request lets another process find the owner window and send it the menu
 * message, and instance_release drops the handlers and the window.
 */
#include "core/instance.h"

#include "core/display.h"
#include "core/event.h"

#include <X11/Xatom.h>
#include <sys/select.h>

#include <chrono>
#include <string>

namespace vestrik {

namespace {

::Window g_owner = 0;   // our window holding the selection
InstanceLostCallback g_on_lost = nullptr;
InstanceRequestCallback g_on_request = nullptr;
::Atom g_menu_request = 0;

constexpr const char* kMenuRequest = "_VESTRIK_MENU";

::Atom selection_atom(::Display* dpy, int screen)
{
    // Screen 0 gives _VESTRIK_S0, so panels on different screens each claim their own selection.
    const std::string name = "_VESTRIK_S" + std::to_string(screen);
    return XInternAtom(dpy, name.c_str(), False);
}

constexpr auto kReplaceWait = std::chrono::seconds(5);

int is_property_notify_of(::Display*, XEvent* event, XPointer window)
{
    return event->type == PropertyNotify && event->xproperty.window == reinterpret_cast<::Window>(window);
}

// A server timestamp for the claim: the time of a property change on our own window.
Time server_time(::Display* dpy, ::Window window, ::Atom property)
{
    const unsigned char nothing = 0;
    // A zero-length append leaves the property as it was but still makes the server send
    // PropertyNotify, stamped with the server's time; the window's PropertyChangeMask delivers it.
    XChangeProperty(dpy, window, property, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent event;
    // Blocks until that notify arrives, leaving other events in the queue.
    XIfEvent(dpy, &event, is_property_notify_of, reinterpret_cast<XPointer>(window));
    return event.xproperty.time;
}

// Waits until `window` is destroyed, or the wait is over.
void wait_destroyed(::Display* dpy, ::Window window)
{
    const auto deadline = std::chrono::steady_clock::now() + kReplaceWait;
    for (;;) {
        XEvent event;
        if (XCheckTypedWindowEvent(dpy, window, DestroyNotify, &event))
            return;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        // For example, 2.3 s left gives 2300000 microseconds, split into {2, 300000}.
        timeval limit{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(dpy), &readable);
        XFlush(dpy);
        ::select(ConnectionNumber(dpy) + 1, &readable, nullptr, nullptr, &limit);
        // select only says bytes arrived; this reads them into Xlib's queue so the next
        // XCheckTypedWindowEvent can find the DestroyNotify.
        XEventsQueued(dpy, QueuedAfterReading);
    }
}

int on_selection_clear(void*, XEvent*)
{
    if (g_on_lost)
        g_on_lost();
    return 0;
}

// Any client may ask: what it can ask for is only what a key bound to it would do.
int on_client_message(void*, XEvent* event)
{
    const XClientMessageEvent& message = event->xclient;
    // Both the format and the atom must match; any other client message is ignored. data.l[0]
    // carries the request's timestamp.
    if (g_on_request && message.format == 32 &&
        message.message_type == g_menu_request)
        g_on_request(InstanceRequest::open_menu, static_cast<::Time>(message.data.l[0]));
    return 0;
}

}  // namespace

InstanceClaim instance_claim(bool replace)
{
    const DisplayState& ds = display_state();
    ::Display* dpy = ds.display;
    const ::Atom selection = selection_atom(dpy, ds.screen);
    XGrabServer(dpy);   // the owner we look at cannot change before we watch it
    const ::Window previous = XGetSelectionOwner(dpy, selection);
    if (previous != 0 && !replace) {
        XUngrabServer(dpy);
        return InstanceClaim::running;
    }
    // Selected while the grab still holds, so the old window's DestroyNotify reaches us even if it
    // goes right after the ungrab.
    if (previous != 0)
        XSelectInput(dpy, previous, StructureNotifyMask);
    XUngrabServer(dpy);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    g_owner = XCreateWindow(dpy, ds.root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &attributes);
    XSetSelectionOwner(dpy, selection, g_owner, server_time(dpy, g_owner, selection));
    // Reading the owner back tells whether the claim took effect.
    if (XGetSelectionOwner(dpy, selection) != g_owner) {
        XDestroyWindow(dpy, g_owner);
        g_owner = 0;
        return InstanceClaim::failed;
    }
    handler_install(g_owner, SelectionClear, nullptr, on_selection_clear);
    g_menu_request = XInternAtom(dpy, kMenuRequest, False);
    handler_install(g_owner, ClientMessage, nullptr, on_client_message);
    // The previous owner now gets SelectionClear; after five seconds the claim returns whether or
    // not its window is gone.
    if (previous != 0)
        wait_destroyed(dpy, previous);
    return InstanceClaim::claimed;
}

void instance_on_lost(InstanceLostCallback callback)
{
    g_on_lost = callback;
}

bool instance_send_request(InstanceRequest)
{
    const DisplayState& ds = display_state();
    ::Display* dpy = ds.display;
    const ::Window owner = XGetSelectionOwner(dpy, selection_atom(dpy, ds.screen));
    if (owner == 0)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = owner;
    event.xclient.message_type = XInternAtom(dpy, kMenuRequest, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    // No event mask: the event goes to the client that made the window, the panel.
    XSendEvent(dpy, owner, False, 0, &event);
    // Flushes and waits until the server has processed the send before returning true.
    XSync(dpy, False);
    return true;
}

void instance_on_request(InstanceRequestCallback callback)
{
    g_on_request = callback;
}

void instance_release()
{
    if (g_owner == 0)
        return;
    // Handlers go first so the table keeps no entry for a window id the server may later reuse.
    handler_remove_window(g_owner);
    XDestroyWindow(display_state().display, g_owner);
    XSync(display_state().display, False);
    g_owner = 0;
}

}  // namespace vestrik
