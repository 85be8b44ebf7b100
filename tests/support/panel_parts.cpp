/*
 * Locates a running panel's parts by ordering the dock's mapped children by x. It checks taskbar
 * buttons by sampling pixels at fixed offsets and drives the window manager through root client
 * messages or by polling _NET_CLIENT_LIST.
 */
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
    // Sent to the root with both substructure masks, so a client that selects substructure
    // redirect on the root, as a window manager does, receives the request.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureNotifyMask | SubstructureRedirectMask, &ev);
    XSync(dpy, False);
}

}  // namespace

PanelParts panel_parts(::Display* dpy, ::Window dock)
{
    PanelParts parts;
    const std::vector<::Window> children = children_by_x(dpy, dock);
    // With fewer than three mapped children every field stays 0; a fourth child, when present, is
    // taken as the clock.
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

bool taskbar_buttons_at(::Display* dpy, ::Window taskbar, const std::vector<int>& xs)
{
    constexpr std::uint32_t kBg = 0xEDEDED;
    constexpr std::uint32_t kBorder = 0x909090;
    constexpr int kMid = 16;
    const auto pixel = [&](int x, int y) { return read_pixel(dpy, taskbar, x, y); };
    for (int x : xs)
        if (pixel(x, kMid) != kBorder || pixel(x + 149, kMid) != kBorder)
            return false;
    // One pixel past the last button's right edge: with xs {0, 150} it checks x 301; with no
    // buttons it checks x 0.
    const int after = xs.empty() ? 0 : xs.back() + 151;
    return pixel(after, kMid) == kBg && pixel(after, 0) == kBg;
}

}  // namespace vestrik::test
