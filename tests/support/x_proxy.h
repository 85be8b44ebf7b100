// Test harness: a proxy between one X client and the server that counts the client's round trips.
//
//   XProxy proxy(server.display_name());
//   PanelRun panel(server, {...}, {{"DISPLAY", proxy.display()}});
//   proxy.round_trips_before_map(panel.dock());   // how often the panel waited before mapping its dock
//
// A round trip is counted each time the client writes again after the server has sent it something: a
// client that waits for every reply turns once per request, one that sends a batch of requests and then
// takes their replies turns once per batch.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vestrik::test {

class XProxy {
public:
    explicit XProxy(const std::string& display_name);   // ":N" of the server to reach
    ~XProxy();
    XProxy(const XProxy&) = delete;
    XProxy& operator=(const XProxy&) = delete;

    // The DISPLAY value for the client (":N").
    const std::string& display() const { return display_; }
    // Round trips before the client's first MapWindow request of window; nothing when it sent none.
    std::optional<int> round_trips_before_map(::Window window);
    // Round trips so far.
    int round_trips() const { return trips_; }

private:
    void run(int listener, std::string server_path);

    std::string display_, lock_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<::Window, int>> maps_;   // windows mapped, with the round trips before
    std::atomic<int> trips_{0};
    std::thread thread_;
};

}  // namespace vestrik::test
