// Test harness: status icons of the suite's own, speaking the system tray and XEmbed protocols with
// plain Xlib, so a test can be exactly as careless or hostile as a case needs.
//
//   TrayClient client(server.display_name());            // its own connection, like an applet
//   ::Window icon = client.make_icon(0x00FF00);         // unmapped, _XEMBED_INFO {0, mapped}
//   client.request_dock(icon);                           // SYSTEM_TRAY_REQUEST_DOCK to the tray
//   wait_until([&] { client.pump(); return client.embedded(icon); });
//
// pump() answers a MANAGER message (a new tray) by asking every icon it made to dock again, as
// applets do. tray_owner() reads the selection of screen 0 on any connection.
//
//   OtherTray other(server.display_name());              // another program holds the selection
//   other.end();                                         // and exits
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vestrik::test {

// The owner of _NET_SYSTEM_TRAY_S0, 0 when nobody is the tray.
::Window tray_owner(::Display* dpy);

class TrayClient {
public:
    explicit TrayClient(const std::string& display_name);
    ~TrayClient();
    TrayClient(const TrayClient&) = delete;
    TrayClient& operator=(const TrayClient&) = delete;

    ::Display* display() const { return display_; }

    // A new icon window filled with colour (0xRRGGBB), not mapped. With flags its _XEMBED_INFO is
    // {0, flags}; without, it has none.
    ::Window make_icon(std::uint32_t colour, std::optional<long> xembed_flags = 1);
    void set_xembed_flags(::Window icon, long flags);

    // Opcode messages to the current tray owner; false when there is none.
    bool request_dock(::Window icon);
    bool send_opcode(::Window window_field, long opcode, long data1, long data2 = 0, long data3 = 0);
    bool send_message_data(::Window icon, const std::string& twenty_bytes);

    // Handles what arrived: MANAGER docks every icon again, XEMBED_EMBEDDED_NOTIFY is remembered.
    void pump();
    bool embedded(::Window icon) const { return embedded_.count(icon) > 0; }
    void forget_embedded() { embedded_.clear(); }
    int manager_messages() const { return managers_; }

    // The icon's parent window now; 0 when the window is gone.
    ::Window parent_of(::Window icon);

private:
    ::Display* display_ = nullptr;
    std::vector<::Window> icons_;
    std::set<::Window> embedded_;
    int managers_ = 0;
};

// Another program that is the system tray of screen 0: a connection and a window of its own holding the
// selection. With `announce` it tells the icons with MANAGER on the root window, as a tray does.
class OtherTray {
public:
    explicit OtherTray(const std::string& display_name, bool announce = false);
    ~OtherTray() { end(); }
    OtherTray(const OtherTray&) = delete;
    OtherTray& operator=(const OtherTray&) = delete;

    ::Display* display() const { return display_; }
    ::Window owner() const { return owner_; }
    // The program exits: its connection closes and its window goes.
    void end();

private:
    ::Display* display_ = nullptr;
    ::Window owner_ = 0;
};

}  // namespace vestrik::test
