// Test harness: reading the truth from the X server and driving real input.
//
// Every function takes the Display it should use (normally XServer::display(), the harness's own
// connection) and syncs it, so what it returns is the server's current state.
//
//   pointer_click(dpy, x, y);                         // XTest: move, press, release button 1
//   get_cardinals(dpy, root, "_NET_CURRENT_DESKTOP"); // {} when missing or of another format
//   get_string(dpy, w, "_NET_WM_NAME");                // nullopt when missing
//   window_rect(dpy, w);                               // absolute position and size
//   PixelGrab g = grab_pixels(dpy, root, x, y, w, h);  // 0xRRGGBB values, g.at(x, y)
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include "core/rect.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vestrik::test {

::Atom atom(::Display* dpy, const char* name);

// --- input through XTest (the server sees real device events) ---
void pointer_move(::Display* dpy, int x, int y);
void pointer_press(::Display* dpy, unsigned button = 1);
void pointer_release(::Display* dpy, unsigned button = 1);
void pointer_click(::Display* dpy, int x, int y, unsigned button = 1);
// Moves the pointer to (x, y) inside w, from w's position now, and waits until the server puts the
// pointer there with w (or one of its children) on top at that point: false when another window covers
// it or w is gone. A press that follows lands on w, even if the window manager moved w since it was mapped.
bool pointer_move_onto(::Display* dpy, ::Window w, int x, int y);
void key_tap(::Display* dpy, unsigned keysym);

// --- messages ---
// Sends a 32-bit ClientMessage about window to target. With mask NoEventMask it goes to the client
// that created target; EWMH requests use target = root and SubstructureNotify|SubstructureRedirect.
void send_client_message(::Display* dpy, ::Window target, ::Window window, const char* type,
                         const std::vector<long>& data = {}, long mask = NoEventMask);

// --- properties (untyped reads: any type of the right format is accepted) ---
// Cardinals come back as unsigned 32-bit values (0xFFFFFFFF, not -1).
std::vector<long> get_cardinals(::Display* dpy, ::Window w, const char* property);
std::vector<::Window> get_windows(::Display* dpy, ::Window w, const char* property);
std::vector<::Atom> get_atoms(::Display* dpy, ::Window w, const char* property);
std::vector<std::string> get_atom_names(::Display* dpy, ::Window w, const char* property);
// 8-bit property (STRING, UTF8_STRING, ...) as raw bytes.
std::optional<std::string> get_string(::Display* dpy, ::Window w, const char* property);
void set_cardinals(::Display* dpy, ::Window w, const char* property, const std::vector<long>& values);

// --- windows ---
using vestrik::Rect;
// Position relative to the root window; nullopt when the window does not exist.
std::optional<Rect> window_rect(::Display* dpy, ::Window w);
bool window_viewable(::Display* dpy, ::Window w);
bool window_exists(::Display* dpy, ::Window w);
std::vector<::Window> child_windows(::Display* dpy, ::Window parent);
// Depth-first search below parent for a window whose WM_CLASS class or instance is name.
::Window find_window_by_class(::Display* dpy, ::Window parent, const std::string& name);

// --- pixels ---
struct PixelGrab {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;   // row-major 0xRRGGBB
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
// XGetImage of the rectangle (relative to drawable), converted through the image's channel masks.
// Empty grab (width 0) when the request fails, e.g. outside the window.
PixelGrab grab_pixels(::Display* dpy, ::Drawable drawable, int x, int y, int w, int h);
std::uint32_t read_pixel(::Display* dpy, ::Drawable drawable, int x, int y);

}  // namespace vestrik::test
