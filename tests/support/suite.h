// Test harness: the fixtures the X suites derive from.
//
//   class Taskbar : public ServerSuite {                  // one private server for the suite's tests
//   protected:
//       static void SetUpTestSuite() { start_server({.window_manager = true}); }
//   };
//   class ListWidgetTest : public ServerSuite {           // and the panel's lower layers in this process
//   protected:
//       static void SetUpTestSuite() { start_server_with_panel_layers({.width = 800, .height = 600}); }
//   };
//   class Matrix : public WindowManagerSuite {};          // one server per window manager, the parameter
//   INSTANTIATE_TEST_SUITE_P(WindowManagers, Matrix, kWindowManagers, window_manager_name);
//
// Include it before any Xlib header (it brings gtest first; Xlib's None/Bool macros break gtest).
#pragma once

#include "support/harness.h"

#include <map>
#include <memory>
#include <string>

namespace vestrik::test {

class ServerSuite : public ::testing::Test {
public:
    // Starts the suite's server (from SetUpTestSuite); it lives, and DISPLAY names it, until the
    // suite's last test is over.
    static void start_server(XServerOptions options = {});
    // The same, then opens the panel's lower layers on it in this process (display, atoms, pixel
    // format, fonts), as the program's start-up does.
    static void start_server_with_panel_layers(XServerOptions options = {});

    static void SetUpTestSuite() { start_server(); }
    static void TearDownTestSuite() { server.reset(); }

    static ::Display* dpy() { return server->display(); }
    static ::Window root() { return server->root(); }

    static inline std::unique_ptr<XServer> server;
};

// The window managers the panel is tried under. One a parameter of a WindowManagerSuite.
inline const auto kWindowManagers = ::testing::Values("openbox", "fluxbox", "icewm", "jwm", "xfwm4");
inline std::string window_manager_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// A suite run under each window manager of its parameter: one server per manager, started at the
// first test that needs it and kept for the suite. A manager that is not installed, or that does not
// start and map a probe window here, skips the test and says why.
class WindowManagerSuite : public ::testing::TestWithParam<std::string> {
protected:
    static void TearDownTestSuite() { servers.clear(); }
    // A fixture with its own SetUp calls this first and returns when IsSkipped().
    void SetUp() override;

    XServer& server() const { return *servers.at(GetParam()); }
    ::Display* dpy() const { return server().display(); }
    ::Window root() const { return server().root(); }
    const std::string& window_manager() const { return GetParam(); }

    // The options each server starts with (the manager is the parameter).
    virtual XServerOptions server_options() const { return {.window_manager = true}; }

    static inline std::map<std::string, std::unique_ptr<XServer>> servers;
};

}  // namespace vestrik::test
