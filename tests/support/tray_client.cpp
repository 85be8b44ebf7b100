/*
 * Simulates system tray icon clients and a competing tray owner. TrayClient opens its own
 * connection, creates 16x16 icon windows, and sends _NET_SYSTEM_TRAY_OPCODE requests to the
 * current owner of _NET_SYSTEM_TRAY_S0. pump() reads the queued events: each MANAGER announcement
 * for that selection is counted and makes it request docking for every icon made so far, and each
 * XEMBED message with opcode 0 records its window as embedded. OtherTray takes the selection on
 * its own connection and can announce itself; end() closes that connection, which destroys its
 * owner window.
 */
#include "support/tray_client.h"

#include "support/x_probe.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vestrik::test {

::Window tray_owner(::Display* dpy)
{
    // Returns 0 (None) when no tray owns the selection.
    return XGetSelectionOwner(dpy, atom(dpy, "_NET_SYSTEM_TRAY_S0"));
}

TrayClient::TrayClient(const std::string& display_name)
{
    display_ = XOpenDisplay(display_name.c_str());
    if (!display_)
        throw std::runtime_error("tray client cannot open the display");
    // MANAGER comes to the root window with StructureNotifyMask.
    XSelectInput(display_, DefaultRootWindow(display_), StructureNotifyMask);
    XSync(display_, False);
}

TrayClient::~TrayClient()
{
    XCloseDisplay(display_);
}

::Window TrayClient::make_icon(std::uint32_t colour, std::optional<long> xembed_flags)
{
    XSetWindowAttributes attrs{};
    attrs.background_pixel = colour;
    attrs.event_mask = StructureNotifyMask;
    // Each icon starts as an unmapped 16x16 top-level window until a tray embeds it.
    const ::Window w = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    if (xembed_flags)
        set_xembed_flags(w, *xembed_flags);
    XSync(display_, False);
    icons_.push_back(w);
    return w;
}

void TrayClient::set_xembed_flags(::Window icon, long flags)
{
    // The _XEMBED_INFO property holds version 0 followed by the flags, and its type is the same
    // atom as its name.
    const long info[] = {0, flags};
    const ::Atom xembed_info = atom(display_, "_XEMBED_INFO");
    XChangeProperty(display_, icon, xembed_info, xembed_info, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XSync(display_, False);
}

bool TrayClient::send_opcode(::Window window_field, long opcode, long data1, long data2, long data3)
{
    const ::Window owner = tray_owner(display_);
    if (!owner)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    // A window_field of 0 puts the owner itself in the window field.
    ev.xclient.window = window_field ? window_field : owner;
    ev.xclient.message_type = atom(display_, "_NET_SYSTEM_TRAY_OPCODE");
    ev.xclient.format = 32;
    // The data layout is timestamp, opcode, then three arguments.
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = opcode;
    ev.xclient.data.l[2] = data1;
    ev.xclient.data.l[3] = data2;
    ev.xclient.data.l[4] = data3;
    XSendEvent(display_, owner, False, NoEventMask, &ev);
    XSync(display_, False);
    return true;
}

bool TrayClient::request_dock(::Window icon)
{
    // Opcode 0 with the icon in data1 is the dock request; the result is false when no tray owns
    // the selection.
    return send_opcode(0, 0, static_cast<long>(icon));
}

bool TrayClient::send_message_data(::Window icon, const std::string& twenty_bytes)
{
    const ::Window owner = tray_owner(display_);
    if (!owner)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = icon;
    ev.xclient.message_type = atom(display_, "_NET_SYSTEM_TRAY_MESSAGE_DATA");
    ev.xclient.format = 8;
    // At most 20 bytes are copied; a shorter string leaves the remaining bytes zero, because ev is
    // zero-initialised.
    std::memcpy(ev.xclient.data.b, twenty_bytes.data(), std::min<std::size_t>(20, twenty_bytes.size()));
    XSendEvent(display_, owner, False, NoEventMask, &ev);
    return true;
}

void TrayClient::pump()
{
    const ::Atom manager = atom(display_, "MANAGER");
    const ::Atom xembed = atom(display_, "_XEMBED");
    const ::Atom selection = atom(display_, "_NET_SYSTEM_TRAY_S0");
    while (XPending(display_)) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type != ClientMessage)
            continue;
        // data.l[1] carries the selection atom, so MANAGER messages for other selections are
        // ignored.
        if (ev.xclient.message_type == manager && static_cast<::Atom>(ev.xclient.data.l[1]) == selection) {
            ++managers_;
            for (::Window icon : icons_)
                request_dock(icon);
        } else if (ev.xclient.message_type == xembed && ev.xclient.data.l[1] == 0) {
            embedded_.insert(ev.xclient.window);
        }
    }
}

::Window TrayClient::parent_of(::Window icon)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // A failed query gives 0. Only the parent is needed, so the children list is freed.
    if (!XQueryTree(display_, icon, &root, &parent, &children, &n))
        return 0;
    if (children)
        XFree(children);
    return parent;
}

OtherTray::OtherTray(const std::string& display_name, bool announce)
{
    display_ = XOpenDisplay(display_name.c_str());
    if (!display_)
        throw std::runtime_error("the other tray cannot open the display");
    const ::Window root = DefaultRootWindow(display_);
    const ::Atom selection = atom(display_, "_NET_SYSTEM_TRAY_S0");
    // A 1x1 window that is never mapped serves as the selection owner.
    owner_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, selection, owner_, CurrentTime);
    if (announce) {
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = atom(display_, "MANAGER");
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(owner_);
        // Sent to the root with StructureNotifyMask, the mask TrayClient selects on the root.
        XSendEvent(display_, root, False, StructureNotifyMask, &manager);
    }
    XSync(display_, False);
}

void OtherTray::end()
{
    // display_ is reset to null, so a second end() does nothing.
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
}

}  // namespace vestrik::test
