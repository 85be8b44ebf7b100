/*
 * Makes X clients for tests, each on its own connection to $DISPLAY. The TestClient constructor
 * creates a top-level window with size hints, class hint, the WM_DELETE_WINDOW protocol, a title
 * and optional icon, desktop and window types, syncs, and by default maps it and waits until it is
 * viewable. TestClient and RootMessageWatcher both read ClientMessages through
 * poll_client_message, called repeatedly by wait_until, which drains queued events and discards
 * those that do not match.
 */
#include "support/test_client.h"

#include "support/x_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <stdexcept>

namespace vestrik::test {

namespace {

// Consumes pending events up to the first match, so non-matching events, including other
// ClientMessages, are lost. An only of 0 accepts any window, and a type of None accepts any type.
bool poll_client_message(::Display* dpy, ::Window only, ::Atom type, XClientMessageEvent* out)
{
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != ClientMessage)
            continue;
        if (only && ev.xclient.window != only)
            continue;
        if (type != None && ev.xclient.message_type != type)
            continue;
        *out = ev.xclient;
        return true;
    }
    return false;
}

}  // namespace

TestClient::TestClient(TestClientOptions options) : options_(std::move(options))
{
    // A null name opens the display named by $DISPLAY.
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        throw std::runtime_error("test client cannot open the display");
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = options_.background;
    attrs.override_redirect = options_.override_redirect ? True : False;
    attrs.event_mask = StructureNotifyMask | PropertyChangeMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), options_.x, options_.y,
                            static_cast<unsigned>(options_.width), static_cast<unsigned>(options_.height), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);

    XSizeHints hints{};
    // The US flags mark the position and size as user-specified.
    hints.flags = USPosition | USSize;
    hints.x = options_.x;
    hints.y = options_.y;
    hints.width = options_.width;
    hints.height = options_.height;
    XSetWMNormalHints(display_, window_, &hints);

    // The strings are copied because XClassHint holds non-const char pointers.
    std::string instance = options_.wm_class.first, klass = options_.wm_class.second;
    XClassHint class_hint{instance.data(), klass.data()};
    XSetClassHint(display_, window_, &class_hint);
    ::Atom delete_window = atom(display_, "WM_DELETE_WINDOW");
    XSetWMProtocols(display_, window_, &delete_window, 1);
    set_title(options_.title);

    // Icon data is written exactly as given, counted in longs for format 32.
    if (options_.icon)
        XChangeProperty(display_, window_, atom(display_, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(options_.icon->data()),
                        static_cast<int>(options_.icon->size()));
    if (options_.desktop)
        set_cardinal("_NET_WM_DESKTOP", *options_.desktop);
    if (!options_.window_types.empty()) {
        std::vector<long> types;
        for (const auto& name : options_.window_types)
            types.push_back(static_cast<long>(atom(display_, name.c_str())));
        XChangeProperty(display_, window_, atom(display_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    }
    // XSync makes the server hold every property before the window is mapped.
    XSync(display_, False);
    if (options_.map)
        map_and_wait();
}

TestClient::~TestClient()
{
    if (display_)
        XCloseDisplay(display_);
}

void TestClient::map_and_wait()
{
    XMapRaised(display_, window_);
    XSync(display_, False);
    // Throws if the window is not viewable before wait_until's deadline.
    if (!wait_until([&] { return window_viewable(display_, window_); }))
        throw std::runtime_error("test client window was not mapped: " + options_.title);
}

void TestClient::unmap()
{
    XUnmapWindow(display_, window_);
    XSync(display_, False);
}

void TestClient::destroy()
{
    // destroy is idempotent, because window_ becomes 0 after the first call.
    if (!window_)
        return;
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    window_ = 0;
}

void TestClient::set_title(const std::string& title)
{
    // The same bytes go into WM_NAME as STRING and into _NET_WM_NAME as UTF8_STRING.
    XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XChangeProperty(display_, window_, atom(display_, "_NET_WM_NAME"), atom(display_, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XSync(display_, False);
}

void TestClient::set_cardinal(const char* property, long value)
{
    // Format 32 with a count of 1 writes the single long value.
    XChangeProperty(display_, window_, atom(display_, property), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(display_, False);
}

std::optional<XClientMessageEvent> TestClient::next_client_message(std::chrono::milliseconds timeout)
{
    XClientMessageEvent found{};
    // Accepts messages of any type, but only those addressed to this window.
    if (wait_until([&] { return poll_client_message(display_, window_, None, &found); }, timeout))
        return found;
    return std::nullopt;
}

RootMessageWatcher::RootMessageWatcher()
{
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        throw std::runtime_error("root message watcher cannot open the display");
    // Selecting SubstructureNotify on the root makes this connection receive ClientMessages sent
    // to the root with that mask.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

RootMessageWatcher::~RootMessageWatcher()
{
    XCloseDisplay(display_);
}

std::optional<XClientMessageEvent> RootMessageWatcher::next(const char* message_type,
                                                           std::chrono::milliseconds timeout)
{
    const ::Atom type = atom(display_, message_type);
    XClientMessageEvent found{};
    // A window filter of 0 accepts any window; messages of other types are consumed and lost.
    if (wait_until([&] { return poll_client_message(display_, 0, type, &found); }, timeout))
        return found;
    return std::nullopt;
}

}  // namespace vestrik::test
