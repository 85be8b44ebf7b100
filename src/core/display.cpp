#include "core/display.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace vestrik {

namespace {

DisplayState g_state;

// MIT-SHM, as XCB knows extensions: its presence is asked as soon as the display is open, and the answer,
// which comes with the replies to the atoms, is kept by XCB for the connection.
xcb_extension_t g_shm_extension = {"MIT-SHM", 0};

struct XFreeDeleter {
    void operator()(int* p) const
    {
        if (p)
            XFree(p);
    }
};

int trailing_zeros(unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int fail(const std::string& message)
{
    std::fputs(("vestrik: " + message).c_str(), stderr);
    if (g_state.display)
        XCloseDisplay(g_state.display);
    g_state.display = nullptr;
    return 1;
}

// The server went away (or closed the connection): the process ends here, as Xlib's own handler ends
// it, but without running the destructors of static objects, which would tear the panel's windows
// down through a connection that is gone and through tables already destroyed.
int on_connection_lost(::Display* display)
{
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "vestrik: lost the connection to the X server '%s'\n", name ? name : "");
    std::_Exit(1);
}

}  // namespace

DisplayState& display_state()
{
    return g_state;
}

void display_set_visual(const XVisualInfo& info)
{
    ::Display* dpy = g_state.display;
    g_state.depth = info.depth;
    g_state.visual = info.visual;
    g_state.red_shift = trailing_zeros(info.red_mask);
    g_state.green_shift = trailing_zeros(info.green_mask);
    g_state.blue_shift = trailing_zeros(info.blue_mask);

    // A window of a visual other than its parent's needs a colormap of that visual, or the server
    // refuses it (BadMatch). One colormap serves every window of the process.
    g_state.colormap = 0;
    if (info.visual != DefaultVisual(dpy, g_state.screen))
        g_state.colormap = XCreateColormap(dpy, g_state.root, info.visual, AllocNone);

    // The screen's default GC belongs to the root's depth (and screen 0's is for screen 0 only); copies
    // into our windows need one made for this screen and depth. A pixmap of the depth stands in for a
    // window when making it.
    if (g_state.gc)
        XFreeGC(dpy, g_state.gc);
    const Pixmap pixmap = XCreatePixmap(dpy, g_state.root, 1, 1, static_cast<unsigned>(info.depth));
    g_state.gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XFreePixmap(dpy, pixmap);
}

int display_shm_opcode()
{
    ::Display* dpy = g_state.display;
    if (!dpy)
        return 0;
    // Waits for the answer only the first time; a failure to ask counts as no extension.
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(XGetXCBConnection(dpy), &g_shm_extension);
    return reply && reply->present ? reply->major_opcode : 0;
}

int display_open()
{
    g_state = DisplayState{};
    g_state.display = XOpenDisplay(nullptr);
    if (!g_state.display) {
        // The display as Xlib read it from DISPLAY, so a typo there can be seen.
        const char* name = XDisplayName(nullptr);
        return fail(name && *name ? "can't open display '" + std::string(name) + "'\n"
                                  : std::string("can't open display (DISPLAY is not set)\n"));
    }
    ::Display* dpy = g_state.display;
    XSetIOErrorHandler(on_connection_lost);
    g_state.screen = DefaultScreen(dpy);
    g_state.root = RootWindow(dpy, g_state.screen);

    int count = 0;
    std::unique_ptr<int, XFreeDeleter> depths(XListDepths(dpy, g_state.screen, &count));
    if (!depths)
        return fail("can't get depth list for display\n");
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        if (depths.get()[i] == 24 || depths.get()[i] == 32) {
            chosen = depths.get()[i];
            break;
        }
    }
    depths.reset();
    if (chosen == 0)
        return fail("display doesn't support 24 or 32 bit depth.\n");
    g_state.depth = chosen;

    XVisualInfo info{};
    if (!XMatchVisualInfo(dpy, g_state.screen, chosen, TrueColor, &info) &&
        !XMatchVisualInfo(dpy, g_state.screen, chosen, DirectColor, &info))
        return fail("can't find a 24 or 32 bit TrueColor/DirectColor visual\n");
    display_set_visual(info);
    g_state.screen_width = DisplayWidth(dpy, g_state.screen);
    g_state.screen_height = DisplayHeight(dpy, g_state.screen);
    // Last, after Xlib's own requests: the question waits in XCB's buffer for the next requests there.
    xcb_prefetch_extension_data(XGetXCBConnection(dpy), &g_shm_extension);
    return 0;
}

}  // namespace vestrik
