/*
 * Lists the screen's monitors and reports changes to them. monitors_read asks RandR 1.5 and
 * Xinerama, keeps only areas X coordinates can hold, caps the list at kMonitorLimit and prefers
 * whichever source names several monitors. monitors_watch stores one callback in g_changed and
 * routes RandR's screen and output notifications on the root window to it through on_randr_event.
 */
#include "panel/monitors.h"

#include "core/display.h"
#include "core/event.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace vestrik {
namespace {

// Replaced by each monitors_watch call; when empty, events still update Xlib but call nothing.
std::function<void()> g_changed;   // the screen or its monitors changed

struct XFreeDeleter {
    void operator()(void* p) const { XFree(p); }
};

// An area a monitor may have: inside what X coordinates can express and not empty.
bool usable(long long x, long long y, long long w, long long h)
{
    return w > 0 && h > 0 && w <= 32767 && h <= 32767 && x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767;
}

std::vector<Monitor> randr_monitors(::Display* display, ::Window root)
{
    std::vector<Monitor> out;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // Below 1.5 XRRGetMonitors is unavailable, so the empty result sends monitors_read on to
    // Xinerama.
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
        (major < 1 || (major == 1 && minor < 5)))
        return out;
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count);
    if (!list)
        return out;
    // Skipped entries do not count toward kMonitorLimit; only kept monitors do.
    for (int i = 0; i < count && static_cast<int>(out.size()) < kMonitorLimit; ++i) {
        const XRRMonitorInfo& m = list[i];
        if (!usable(m.x, m.y, m.width, m.height))
            continue;
        Monitor monitor{{m.x, m.y, m.width, m.height}, {}, m.primary != 0};
        if (m.name != None) {
            // The atom's name is released by XFree when this scope ends.
            std::unique_ptr<char, XFreeDeleter> name(XGetAtomName(display, m.name));
            if (name)
                monitor.name = name.get();
        }
        out.push_back(std::move(monitor));
    }
    XRRFreeMonitors(list);
    return out;
}

std::vector<Monitor> xinerama_heads(::Display* display)
{
    std::vector<Monitor> out;
    int event_base = 0, error_base = 0;
    if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display))
        return out;
    int count = 0;
    std::unique_ptr<XineramaScreenInfo, XFreeDeleter> heads(XineramaQueryScreens(display, &count));
    // A null list from XineramaQueryScreens ends the loop before any read.
    for (int i = 0; heads && i < count && static_cast<int>(out.size()) < kMonitorLimit; ++i) {
        const XineramaScreenInfo& h = heads.get()[i];
        if (usable(h.x_org, h.y_org, h.width, h.height))
            out.push_back({{h.x_org, h.y_org, h.width, h.height}, {}, false});
    }
    return out;
}

int on_randr_event(void*, XEvent* event)
{
    XRRUpdateConfiguration(event);   // Xlib's own idea of the screen size
    if (g_changed)
        g_changed();
    return 0;
}

}  // namespace

std::vector<Monitor> monitors_read(int screen_w, int screen_h)
{
    const DisplayState& ds = display_state();
    std::vector<Monitor> randr = randr_monitors(ds.display, ds.root);
    // Example: RandR lists one monitor and Xinerama two, so Xinerama's two win; with one each,
    // RandR's keeps its name and primary flag.
    if (randr.size() > 1)
        return randr;
    std::vector<Monitor> xinerama = xinerama_heads(ds.display);
    if (xinerama.size() > 1)
        return xinerama;
    if (!randr.empty())
        return randr;
    if (!xinerama.empty())
        return xinerama;
    // The fallback counts as the primary monitor, so the result is never empty.
    return {Monitor{{0, 0, screen_w, screen_h}, {}, true}};
}

void monitors_watch(std::function<void()> changed)
{
    // Stored before the extension check, so passing nullptr clears it even without RandR.
    g_changed = std::move(changed);
    const DisplayState& ds = display_state();
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(ds.display, &event_base, &error_base))
        return;
    XRRSelectInput(ds.display, ds.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    // Both event kinds share one handler, so each calls `changed` once.
    handler_install(ds.root, event_base + RRScreenChangeNotify, nullptr, on_randr_event);
    handler_install(ds.root, event_base + RRNotify, nullptr, on_randr_event);
}

}  // namespace vestrik
