#include "support/panel_parts.h"

#include "support/panel_run.h"
#include "support/wait.h"
#include "support/x_probe.h"

#include <algorithm>

namespace vestrik::test {
namespace {

void send_root_message(::Display* dpy, const char* type, long value)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = DefaultRootWindow(dpy);
    ev.xclient.message_type = atom(dpy, type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = value;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureNotifyMask | SubstructureRedirectMask, &ev);
    XSync(dpy, False);
}

}  // namespace

PanelParts panel_parts(::Display* dpy, ::Window dock)
{
    PanelParts parts;
    const std::vector<::Window> children = children_by_x(dpy, dock);
    if (children.size() >= 3) {
        parts.menu_button = children[0];
        parts.taskbar = children[1];
        parts.pager = children[2];
    }
    if (children.size() >= 4)
        parts.clock = children[3];
    return parts;
}

bool map_managed(::Display* client_dpy, ::Window window, ::Display* dpy)
{
    XMapWindow(client_dpy, window);
    XSync(client_dpy, False);
    return wait_until([&] {
        const std::vector<::Window> list = get_windows(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST");
        return std::find(list.begin(), list.end(), window) != list.end();
    });
}

void request_desktop(::Display* dpy, long desktop)
{
    send_root_message(dpy, "_NET_CURRENT_DESKTOP", desktop);
}

void request_desktop_count(::Display* dpy, long count)
{
    send_root_message(dpy, "_NET_NUMBER_OF_DESKTOPS", count);
}

}  // namespace vestrik::test
