// Test harness: small X clients made by a test, with exactly the properties a case needs.
//
//   TestClient app({.title = "Editor", .wm_class = {"editor", "Editor"}, .desktop = 1});
//   app.window();                       // mapped and viewable when the constructor returns
//   app.set_title("Other");             // changes WM_NAME and _NET_WM_NAME
//   auto msg = app.next_client_message();   // ClientMessages sent to the window (WM_DELETE_WINDOW...)
//
//   RootMessageWatcher watch;           // ClientMessages sent to the root (_NET_ACTIVE_WINDOW, ...)
//   auto m = watch.next("_NET_ACTIVE_WINDOW");
//
// Each client has its own connection to $DISPLAY, like a real application.
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/wait.h"

namespace vestrik::test {

struct TestClientOptions {
    std::string title = "test client";
    std::pair<std::string, std::string> wm_class = {"testclient", "TestClient"};   // instance, class
    int x = 100, y = 100, width = 200, height = 150;
    // _NET_WM_ICON data: width, height, then width*height 0xAARRGGBB values (set as given, even if
    // malformed, so hostile clients can be built).
    std::optional<std::vector<long>> icon{};
    std::optional<long> desktop{};                 // _NET_WM_DESKTOP
    std::vector<std::string> window_types{};       // _NET_WM_WINDOW_TYPE atom names
    bool override_redirect = false;
    bool map = true;                                // map and wait until viewable
    std::uint32_t background = 0x808080;            // 0xRRGGBB on a 24-bit TrueColor server
};

class TestClient {
public:
    explicit TestClient(TestClientOptions options = {});
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    ::Display* display() const { return display_; }
    ::Window window() const { return window_; }

    void map_and_wait();
    void unmap();
    void destroy();                      // destroys the window now (the connection stays)
    void set_title(const std::string& title);
    void set_cardinal(const char* property, long value);
    // Reads ClientMessages that arrived for the window within timeout.
    std::optional<XClientMessageEvent> next_client_message(
        std::chrono::milliseconds timeout = kDefaultDeadline);

private:
    TestClientOptions options_;
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
};

// Watches ClientMessages sent to the root window with SubstructureNotify or SubstructureRedirect
// (how EWMH requests travel), on its own connection.
class RootMessageWatcher {
public:
    RootMessageWatcher();
    ~RootMessageWatcher();
    RootMessageWatcher(const RootMessageWatcher&) = delete;
    RootMessageWatcher& operator=(const RootMessageWatcher&) = delete;

    // The next message of the given type (atom name), skipping others; nullopt after timeout.
    std::optional<XClientMessageEvent> next(const char* message_type,
                                            std::chrono::milliseconds timeout = kDefaultDeadline);

private:
    ::Display* display_ = nullptr;
};

}  // namespace vestrik::test
