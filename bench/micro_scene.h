// What the micro-benchmarks share: the embedded font, and a taskbar of 100 buttons against a private
// Xvfb that the program starts on first use and stops at exit.
#pragma once

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "gfx/draw.h"
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "panel/slot.h"
#include "panel/taskbar.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vestrik::bench {

// The panel spans the full 1024-pixel width of the 1024x768 Xvfb screen started below.
constexpr int kPanelWidth = 1024;
constexpr int kPanelHeight = 24;

inline vestrik::Font* default_font()
{
    // The lambda runs once, on the first call: it initialises the font library, registers the
    // embedded font under ":default" and opens it at size 10.
    static vestrik::Font* font = [] {
        font_library_init();
        register_resource(":default", embedded_font_data());
        return font_open(":default", 10);
    }();
    return font;
}

// A private Xvfb, started on first use and stopped at exit.
class PrivateServer {
public:
    bool start()
    {
        // With -displayfd, Xvfb writes the display number it picked to this pipe, followed by a
        // newline.
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The child gets a process group of its own.
            setpgid(0, 0);
            freopen("/dev/null", "w", stderr);  // its start-up chatter would break the results table
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                   static_cast<char*>(nullptr));
            // If exec fails, _exit leaves at once without running the copied parent's exit
            // handlers, and closing the pipe's write end gives the parent an empty number.
            _exit(127);
        }
        // The parent closes its write end, so the read loop sees end-of-file once the child or
        // Xvfb lets go of the pipe, instead of blocking.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        // A failed fork (pid_ -1) also gets here, and its empty number likewise returns false.
        if (pid_ < 0 || number.empty())
            return false;
        // Later XOpenDisplay(nullptr) calls and display_open reach the private server through
        // DISPLAY.
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~PrivateServer()
    {
        if (pid_ > 0) {
            // SIGTERM stops the server, and waitpid reaps it so no zombie is left.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// 100 client windows listed on the root, each with a 16 x 16 icon and a title of `title_length`
// characters, made through a connection of their own as other programs would.
class Clients {
public:
    explicit Clients(Display* dpy) : dpy_(dpy)
    {
        const Window root = DefaultRootWindow(dpy_);
        // The _NET_WM_ICON data is width and height followed by 16 x 16 pixels of one colour, 258
        // longs in all, because Xlib passes format-32 data as longs.
        std::vector<unsigned long> icon(2 + 16 * 16, 0xFF3366CCu);
        icon[0] = icon[1] = 16;
        for (int i = 0; i < 100; ++i) {
            const Window w = XCreateSimpleWindow(dpy_, root, 0, 0, 100, 100, 0, 0, 0);
            XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
            windows_.push_back(w);
        }
        XChangeProperty(dpy_, root, XInternAtom(dpy_, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(windows_.data()), static_cast<int>(windows_.size()));
        // The value is a long, not an int, because Xlib reads format-32 data as longs.
        const long desktop = 0;
        XChangeProperty(dpy_, root, XInternAtom(dpy_, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
    }

    ::Window window(std::size_t i) const { return windows_[i]; }

    void set_titles(std::size_t length)
    {
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            // The title is padded with repeated letters and then cut, so "Window 3 " at length 40
            // becomes exactly 40 bytes.
            std::string title = "Window " + std::to_string(i) + " ";
            while (title.size() < length)
                title += "abcdefghij klmnopqrstuvwxyz ";
            title.resize(length);
            XChangeProperty(dpy_, windows_[i], XInternAtom(dpy_, "_NET_WM_NAME", False),
                            XInternAtom(dpy_, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        }
        // XSync makes the title properties reach the server before the caller goes on.
        XSync(dpy_, False);
    }

private:
    Display* dpy_;
    std::vector<::Window> windows_;
};

// Members are destroyed in reverse order, so the taskbar and the clients go before the server is
// killed.
struct TaskbarScene {
    PrivateServer server;
    Display* clients_dpy = nullptr;
    std::unique_ptr<Clients> clients;
    bool ok = false;
    std::unique_ptr<Part> taskbar;

    TaskbarScene()
    {
        // Each failed step returns early and leaves ok false, which the benchmarks check before
        // running.
        if (!server.start() || !(clients_dpy = XOpenDisplay(nullptr)))
            return;
        clients = std::make_unique<Clients>(clients_dpy);
        clients->set_titles(40);
        if (display_open() != 0)
            return;
        const DisplayState& ds = display_state();
        // The atoms, the font and the pixel shifts are set up before taskbar_new, which builds the
        // taskbar on them.
        intern_atoms();
        default_font();
        set_pixel_shifts(ds.red_shift, ds.green_shift, ds.blue_shift);
        // The dock sits on the bottom edge: 768 - 24 puts its top at y = 744.
        const ::Window dock = XCreateSimpleWindow(ds.display, ds.root, 0, 768 - kPanelHeight, kPanelWidth,
                                                  kPanelHeight, 0, 0, 0);
        const DockPlacement placement{{0, 768 - kPanelHeight, kPanelWidth, kPanelHeight}, PanelEdge::kBottom,
                                      {0, 0, kPanelWidth, 768}};
        taskbar = taskbar_new(PartContext{dock, kPanelHeight, 0xEDEDED, placement, {}}, TaskbarSettings{}, {});
        taskbar->resize(kPanelWidth);
        XSync(ds.display, False);
        ok = true;
    }

    // Hands every queued event of the panel's connection to its handlers, as the main loop would:
    // title changes reach the client table this way.
    static void drain()
    {
        Display* dpy = display_state().display;
        XSync(dpy, False);
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            dispatch_event(&ev);
        }
    }
};

inline TaskbarScene& scene()
{
    static TaskbarScene s;
    return s;
}

}  // namespace vestrik::bench
