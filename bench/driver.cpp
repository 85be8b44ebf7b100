// The X side of bench/compare: plays the same clients and the same events to every panel measured.
//
//   driver waitmap      prints "ready", then the CLOCK_MONOTONIC time (seconds) of the first top-level
//                       window mapped after that, and exits
//   driver storm        the fixed storm: 40 windows, 300 title changes, 60 windows created and destroyed,
//                       20 desktop switches; prints "done" and keeps its windows until stdin closes
//   driver burst        the same steps sent as fast as a client can send them, waiting for nothing (how
//                       real bursts arrive); prints "done" once the server has taken them all
//   driver populate N   maps N titled windows and prints "ready"; each line "title" on stdin then changes
//                       one window's title and answers "ok"; exits when stdin closes
//   driver populate N cjk   the same with titles in Japanese (characters the panel's own font lacks)
//   driver tray N       N status icons dock into the system tray in waves of at most 50 (it holds 64), each
//                       waiting until it is embedded; after each wave it prints "docked K" and waits for a
//                       line on stdin, then destroys the wave's icons; prints "done" at the end
//   driver docks ID     prints "ready", counts the docks the client of window ID creates (top-level
//                       windows larger than 1 x 1: one per rebuild) until stdin closes, prints the count
//
// In the storm every step waits for the window manager to take it up (the map, the desktop change), so
// all subjects see the same sequence of client-list and property changes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Display* dpy = nullptr;
Window root = 0;
Atom net_wm_name = 0;
Atom utf8_string = 0;
Atom net_current_desktop = 0;
bool cjk_titles = false;

// 日本語のページ and 東京の天気, for titles drawn from a fallback font.
const std::string kCjkTitle = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8 ";
const std::string kCjkRenamed = "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xA4\xA9\xE6\xB0\x97 ";

double monotonic_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Waits up to timeout_ms for the X connection to become readable; false on timeout.
bool wait_readable(int timeout_ms)
{
    if (XPending(dpy) > 0)
        return true;
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0;
}

// Reads events until one matches, giving up after ten seconds without any event.
template <class Match>
bool wait_event(Match match)
{
    for (;;) {
        if (!wait_readable(10000))
            return false;
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (match(ev))
            return true;
    }
}

void set_title(Window w, const std::string& title)
{
    XChangeProperty(dpy, w, net_wm_name, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

// A normal top-level window with a title, mapped; paced, also taken up by the window manager.
Window map_client(int n, bool paced)
{
    const Window w = XCreateSimpleWindow(dpy, root, 10 + n % 50, 10 + n % 40, 200, 100, 0, 0, 0xFFFFFF);
    XSelectInput(dpy, w, StructureNotifyMask);
    const std::string name = (cjk_titles ? kCjkTitle : std::string("bench client ")) + std::to_string(n);
    XStoreName(dpy, w, name.c_str());
    set_title(w, name);
    XMapWindow(dpy, w);
    if (paced)
        wait_event([w](const XEvent& ev) { return ev.type == MapNotify && ev.xmap.window == w; });
    return w;
}

long current_desktop()
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(dpy, root, net_current_desktop, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success && data && count == 1 && format == 32)
        value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return value;
}

void switch_desktop(long desktop, bool paced)
{
    XEvent msg{};
    msg.xclient.type = ClientMessage;
    msg.xclient.window = root;
    msg.xclient.message_type = net_current_desktop;
    msg.xclient.format = 32;
    msg.xclient.data.l[0] = desktop;
    msg.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &msg);
    if (!paced)
        return;
    XFlush(dpy);
    wait_event([desktop](const XEvent& ev) {
        return ev.type == PropertyNotify && ev.xproperty.atom == net_current_desktop && current_desktop() == desktop;
    });
}

void wait_stdin_closed()
{
    char buf[256];
    while (read(0, buf, sizeof buf) > 0) {
    }
}

int waitmap()
{
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        if (!wait_readable(30000))
            return 1;
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.event == root) {
            std::printf("%.6f\n", monotonic_seconds());
            return 0;
        }
    }
}

int docks(unsigned long dock)
{
    const unsigned long client = dock & ~0x1FFFFFUL;  // the server's resource bits of the panel's client
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    int created = 0;
    for (;;) {
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            const XCreateWindowEvent& c = ev.xcreatewindow;
            if (ev.type == CreateNotify && c.parent == root && (c.window & ~0x1FFFFFUL) == client && c.width > 1 &&
                c.height > 1)
                ++created;
        }
        if (poll(fds, 2, -1) < 0)
            return 1;
        char buf[64];
        if ((fds[1].revents & (POLLIN | POLLHUP)) && read(0, buf, sizeof buf) <= 0)
            break;
    }
    std::printf("%d\n", created);
    return 0;
}

int storm(bool paced)
{
    XSelectInput(dpy, root, PropertyChangeMask);
    std::vector<Window> clients;
    for (int i = 0; i < 40; ++i)
        clients.push_back(map_client(i, paced));
    for (int i = 0; i < 300; ++i) {
        set_title(clients[static_cast<std::size_t>(i) % clients.size()], "title change " + std::to_string(i));
        if (paced && i % 10 == 9)
            XSync(dpy, False);
    }
    if (paced)
        XSync(dpy, False);
    for (int i = 0; i < 60; ++i) {
        const Window w = map_client(100 + i, paced);
        XDestroyWindow(dpy, w);
        if (paced)
            XSync(dpy, False);
    }
    for (int i = 0; i < 20; ++i)
        switch_desktop((i + 1) % 2, paced);
    XSync(dpy, False);
    std::printf("done\n");
    std::fflush(stdout);
    wait_stdin_closed();
    return 0;
}

int populate(int count)
{
    std::vector<Window> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(map_client(i, true));
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    int changes = 0;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (line == "title") {
            set_title(clients.front(), (cjk_titles ? kCjkRenamed : std::string("renamed ")) + std::to_string(++changes));
            XSync(dpy, False);
            std::printf("ok\n");
            std::fflush(stdout);
        }
        line.clear();
    }
    return 0;
}

int tray(int count)
{
    const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom xembed = XInternAtom(dpy, "_XEMBED", False);
    const Atom xembed_info = XInternAtom(dpy, "_XEMBED_INFO", False);
    const Window owner = XGetSelectionOwner(dpy, selection);
    if (!owner) {
        std::printf("no tray\n");
        return 1;
    }
    for (int left = count; left > 0;) {
        const int wave = left < 50 ? left : 50;
        std::vector<Window> icons;
        for (int i = 0; i < wave; ++i) {
            const Window w = XCreateSimpleWindow(dpy, root, 0, 0, 16, 16, 0, 0, 0x3070C0 + static_cast<unsigned>(i));
            XSelectInput(dpy, w, StructureNotifyMask);
            const long info[] = {0, 1};
            XChangeProperty(dpy, w, xembed_info, xembed_info, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
            XEvent dock{};
            dock.xclient.type = ClientMessage;
            dock.xclient.window = owner;
            dock.xclient.message_type = opcode;
            dock.xclient.format = 32;
            dock.xclient.data.l[0] = CurrentTime;
            dock.xclient.data.l[1] = 0;   // SYSTEM_TRAY_REQUEST_DOCK
            dock.xclient.data.l[2] = static_cast<long>(w);
            XSendEvent(dpy, owner, False, NoEventMask, &dock);
            XFlush(dpy);
            if (!wait_event([&](const XEvent& ev) {
                    return ev.type == ClientMessage && ev.xclient.message_type == xembed && ev.xclient.window == w &&
                           ev.xclient.data.l[1] == 0;
                })) {
                std::printf("not embedded\n");
                return 1;
            }
            icons.push_back(w);
        }
        std::printf("docked %d\n", wave);
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            return 1;
        for (Window w : icons)
            XDestroyWindow(dpy, w);
        XSync(dpy, False);
        left -= wave;
    }
    std::printf("done\n");
    std::fflush(stdout);
    wait_stdin_closed();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: driver waitmap | storm | burst | populate N [cjk] | tray N | docks ID\n");
        return 2;
    }
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "driver: can't open display\n");
        return 1;
    }
    root = DefaultRootWindow(dpy);
    net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    utf8_string = XInternAtom(dpy, "UTF8_STRING", False);
    net_current_desktop = XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False);
    const std::string command = argv[1];
    if (command == "waitmap")
        return waitmap();
    if (command == "storm" || command == "burst")
        return storm(command == "storm");
    if (command == "populate" && argc > 2) {
        cjk_titles = argc > 3 && std::strcmp(argv[3], "cjk") == 0;
        return populate(std::atoi(argv[2]));
    }
    if (command == "tray" && argc > 2)
        return tray(std::atoi(argv[2]));
    if (command == "docks" && argc > 2)
        return docks(std::strtoul(argv[2], nullptr, 0));
    std::fprintf(stderr, "driver: unknown command %s\n", command.c_str());
    return 2;
}
