// Test harness: a private Xvfb (and optionally a window manager) for one test suite.
//
//   static std::unique_ptr<XServer> server;
//   static void SetUpTestSuite() { server = std::make_unique<XServer>(XServerOptions{.mit_shm = false}); }
//   static void TearDownTestSuite() { server.reset(); }
//
// The server picks its own display number (-displayfd), listens on no TCP port, and DISPLAY is set for
// the whole process while it lives, so code that calls XOpenDisplay(nullptr) reaches it. With
// window_manager set, the window manager runs with a private HOME and XDG directories (never the user's
// configuration) and the constructor returns only after _NET_SUPPORTING_WM_CHECK is on the root.
// Destruction kills openbox and Xvfb by process group and restores the previous DISPLAY.
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include "support/process.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace vestrik::test {

struct XServerOptions {
    int width = 1024;
    int height = 768;
    int depth = 24;
    bool mit_shm = true;                  // false passes -extension MIT-SHM
    bool window_manager = false;          // start the window manager and wait until it manages the screen
    std::vector<std::string> extra_args{};  // appended to the Xvfb command line
    // "openbox", "fluxbox", "icewm", "jwm", "xfwm4" or "spectrwm"
    std::string window_manager_program = "openbox";
    std::vector<std::string> more_screens{};   // "WxHxD" of screens 1, 2, ... (DISPLAY=:N.1 reaches screen 1)
    // Not empty: the display of the tests is an Xephyr with these arguments, nested in the Xvfb (which
    // must be large enough to show it), for what Xvfb cannot do: "-resizeable" lets RandR change the
    // screen's size, "+xinerama" with two "-screen WxH" gives one screen of two monitors.
    std::vector<std::string> nested{};
};

// Whether an executable of that name is on PATH (for suites that skip without an optional program).
bool program_on_path(const std::string& name);

class XServer {
public:
    explicit XServer(XServerOptions options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display_name() const { return name_; }   // ":N"
    // The harness's own connection, for probes and XTest input; separate from the code under test.
    ::Display* display() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }
    const XServerOptions& options() const { return options_; }
    // A private directory living as long as the server (openbox's HOME lives in it as "wm-home").
    const TempDir& scratch() const { return scratch_; }
    // The window manager's check window (0 without a window manager).
    ::Window wm_check_window() const { return wm_check_; }

private:
    void start_xvfb();
    void start_window_manager();

    XServerOptions options_;
    TempDir scratch_{"vestrik-x"};
    pid_t xvfb_pid_ = -1;
    pid_t xephyr_pid_ = -1;
    std::string name_;
    std::string saved_display_;
    bool had_display_ = false;
    ::Display* display_ = nullptr;
    std::unique_ptr<ChildProcess> wm_;
    ::Window wm_check_ = 0;
};

}  // namespace vestrik::test
