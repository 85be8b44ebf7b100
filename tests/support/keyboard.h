// Test harness: keys the server's keymap does not have, reached by remapping a spare keycode.
//
//   SpareKey key(dpy, XK_Cyrillic_zhe);     // an empty keycode now carries the keysym
//   key.tap();                              // XTest press and release
//   key.map(XK_EuroSign);                   // the same keycode, another keysym
//
// The keycode is emptied again when the object goes. The panel's connection sees a change once
// panel_keymap_until has returned true.
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace vestrik::test {

class SpareKey {
public:
    SpareKey(::Display* dpy, ::KeySym keysym);
    ~SpareKey();
    SpareKey(const SpareKey&) = delete;
    SpareKey& operator=(const SpareKey&) = delete;

    ::KeyCode code() const { return code_; }
    void map(::KeySym keysym);
    void tap() const;

private:
    ::Display* dpy_;
    ::KeyCode code_ = 0;
};


// Pumps the panel's connection (display_open's), refreshing its keymap on every keymap change it hears
// of (it is made to listen) and dispatching the other events, until that connection maps code to keysym.
// False after the deadline. Call it after each SpareKey change, before a lookup or a tap of that key.
bool panel_keymap_until(::KeyCode code, ::KeySym keysym);

// A KeyPress (or KeyRelease) event of the panel's connection for window, as the server would send it.
XEvent fake_key_event(::Window window, ::KeyCode code, int type = KeyPress, unsigned state = 0);

}  // namespace vestrik::test
