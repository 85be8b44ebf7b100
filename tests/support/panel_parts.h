// Test harness: finding the taskbar and the pager of a running panel, and reading their pictures.
//
//   PanelParts parts = panel_parts(dpy, panel.dock());   // needs no launcher files (and any clock setting)
//   read_pixel(dpy, parts.taskbar, 0, 16);
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace vestrik::test {

// The parts of a panel without launcher boxes: menu button, taskbar, pager and maybe the clock.
struct PanelParts {
    ::Window menu_button = 0;
    ::Window taskbar = 0;
    ::Window pager = 0;
    ::Window clock = 0;
};
PanelParts panel_parts(::Display* dpy, ::Window dock);

// Whether a taskbar of the default look (32 high) shows buttons outlined at exactly these left edges,
// each 150 wide, and the background after the last one.
bool taskbar_buttons_at(::Display* dpy, ::Window taskbar, const std::vector<int>& xs);

// Maps a client made with .map = false (on a desktop not shown, say) and waits until the window manager
// lists it in _NET_CLIENT_LIST.
bool map_managed(::Display* client_dpy, ::Window window, ::Display* dpy);

// Asks the window manager for a desktop or a number of desktops, as a pager would.
void request_desktop(::Display* dpy, long desktop);
void request_desktop_count(::Display* dpy, long count);

}  // namespace vestrik::test
