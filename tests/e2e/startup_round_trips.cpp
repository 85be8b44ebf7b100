// However many windows a session holds, the panel waits for the server the same few times before it
// maps its dock, and again until its taskbar shows them: the listed windows are read in batches after
// the map, not one request after another.
#include "support/harness.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/x_proxy.h"

#include <X11/Xatom.h>

namespace vestrik::test {
namespace {

// Many titled windows with icons, made on one connection of their own (cheaper than a client each).
class ManyWindows {
public:
    ManyWindows() : display_(XOpenDisplay(nullptr)) {}
    ~ManyWindows()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    ::Display* display() const { return display_; }

    void grow_to(std::size_t count)
    {
        const ::Window root = DefaultRootWindow(display_);
        const ::Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        const ::Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        const ::Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
        std::vector<long> pixels{16, 16};
        pixels.resize(2 + 16 * 16, 0xFF3366CC);
        while (windows_.size() < count) {
            const ::Window w = XCreateSimpleWindow(display_, root, 10, 10, 120, 80, 0, 0, 0x808080);
            const std::string title = "window " + std::to_string(windows_.size());
            XStoreName(display_, w, title.c_str());
            XChangeProperty(display_, w, name, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
            XChangeProperty(display_, w, icon, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(pixels.data()), static_cast<int>(pixels.size()));
            XMapWindow(display_, w);
            windows_.push_back(w);
        }
        XSync(display_, False);
    }

private:
    ::Display* display_;
    std::vector<::Window> windows_;
};

std::size_t listed_windows(::Display* dpy)
{
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 100000,
                           False, XA_WINDOW, &type, &format, &items, &after, &data) != Success)
        return 0;
    if (data)
        XFree(data);
    return items;
}

TEST(StartupRoundTrips, DoNotGrowWithTheNumberOfWindows)
{
    XServer server({.width = 1024, .height = 768, .window_manager = true});
    ManyWindows windows;
    ASSERT_NE(windows.display(), nullptr);
    struct Trips {
        std::optional<int> before_map;
        int until_shown = 0;
    };
    const auto round_trips_with = [&](std::size_t count) {
        windows.grow_to(count);
        // The window manager takes up 200 windows at its own pace on a loaded machine.
        EXPECT_TRUE(wait_until([&] { return listed_windows(server.display()) >= count; }, std::chrono::minutes(2)))
            << listed_windows(server.display()) << " of " << count << " windows listed";
        XProxy proxy(server.display_name());
        PanelRun panel(server, {.config = "clock_on 0\n"}, {{"DISPLAY", proxy.display()}});
        const PanelParts parts = panel_parts(server.display(), panel.dock());
        // The first button's frame: the taskbar has drawn the windows read after the map.
        EXPECT_TRUE(wait_until([&] { return read_pixel(server.display(), parts.taskbar, 0, 16) == 0x909090; }));
        return Trips{proxy.round_trips_before_map(panel.dock()), proxy.round_trips()};
    };
    const Trips few = round_trips_with(10);
    const Trips many = round_trips_with(200);
    ASSERT_TRUE(few.before_map && many.before_map);
    EXPECT_GT(*few.before_map, 0);
    // A batch larger than the connection's output buffer goes out in several writes, and the server may
    // answer between them: a few more turns seen, not a round trip per window (nearly 2 000 then).
    EXPECT_LE(*many.before_map, *few.before_map + 10)
        << *few.before_map << " round trips before the map with 10 windows, " << *many.before_map << " with 200";
    EXPECT_LE(many.until_shown, few.until_shown + 10)
        << few.until_shown << " round trips until shown with 10 windows, " << many.until_shown << " with 200";
}

}  // namespace
}  // namespace vestrik::test
