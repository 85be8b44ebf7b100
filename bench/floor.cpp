// The floor of bench/compare: the least an X client does to show a panel. It opens the display, makes
// one dock-typed window along the bottom edge, maps it and waits for events forever. Nothing else:
// no toolkit, no fonts, no C++ library beyond what the compiler needs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const int screen = DefaultScreen(dpy);
    const int width = DisplayWidth(dpy, screen);
    const int height = 32;
    const Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, DisplayHeight(dpy, screen) - height,
                                         static_cast<unsigned>(width), height, 0, 0, 0xEDEDED);
    const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(dpy, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    XSelectInput(dpy, w, ExposureMask);
    XMapWindow(dpy, w);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
    }
}
