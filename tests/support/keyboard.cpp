/*
 * Gives tests keys the server's keymap lacks by taking the highest keycode with no keysym, giving
 * it one keysym and pressing it through XTest. SpareKey maps its keysym on construction and clears
 * it on destruction, syncing each change. panel_keymap_until then pumps the panel's own connection
 * until that connection's keymap agrees. fake_key_event builds key events for the panel's display
 * and root.
 */
#include "support/keyboard.h"

#include "support/wait.h"

#include "core/display.h"
#include "core/event.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace vestrik::test {
namespace {

struct XFreeDeleter {
    void operator()(void* p) const { XFree(p); }
};

// The highest keycode without any keysym.
::KeyCode find_empty_keycode(::Display* dpy)
{
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(dpy, &min, &max);
    const std::unique_ptr<::KeySym, XFreeDeleter> syms(
        XGetKeyboardMapping(dpy, static_cast<::KeyCode>(min), max - min + 1, &per));
    // Scans from the highest keycode down; a failed mapping query (null syms) skips the loop and
    // yields 0, which SpareKey treats as having no key.
    for (int code = max; syms && code >= min; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && syms.get()[(code - min) * per + i] == NoSymbol;
        if (empty)
            return static_cast<::KeyCode>(code);
    }
    return 0;
}

}  // namespace

SpareKey::SpareKey(::Display* dpy, ::KeySym keysym) : dpy_(dpy), code_(find_empty_keycode(dpy))
{
    EXPECT_NE(code_, 0) << "no spare keycode in the server's keymap";
    map(keysym);
}

SpareKey::~SpareKey()
{
    if (code_)
        map(NoSymbol);
}

void SpareKey::map(::KeySym keysym)
{
    if (!code_)
        return;
    // One keysym per keycode sets only the first column, and mapping NoSymbol empties the key
    // again for the destructor.
    XChangeKeyboardMapping(dpy_, code_, 1, &keysym, 1);
    XSync(dpy_, False);
}

void SpareKey::tap() const
{
    XTestFakeKeyEvent(dpy_, code_, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code_, False, CurrentTime);
    XSync(dpy_, False);
}

bool panel_keymap_until(::KeyCode code, ::KeySym keysym)
{
    ::Display* d = vestrik::display_state().display;
    // A connection that uses XKB hears of keymap changes only through XkbMapNotify, once selected.
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event_base, &error_base, &major, &minor))
        return false;
    XkbSelectEvents(d, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
    return wait_until([&] {
        XSync(d, False);
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            // Keymap notices refresh Xlib's cached map; every other event still goes to the
            // panel's dispatcher, so the panel keeps running while the test waits.
            if (ev.type == MappingNotify || ev.type == event_base)
                XRefreshKeyboardMapping(&ev.xmapping);
            else
                vestrik::dispatch_event(&ev);
        }
        return XkbKeycodeToKeysym(d, code, 0, 0) == keysym;
    });
}

XEvent fake_key_event(::Window window, ::KeyCode code, int type, unsigned state)
{
    const vestrik::DisplayState& ds = vestrik::display_state();
    XEvent ev{};
    ev.xkey.type = type;
    ev.xkey.display = ds.display;
    ev.xkey.window = window;
    ev.xkey.root = ds.root;
    ev.xkey.time = CurrentTime;
    ev.xkey.state = state;
    ev.xkey.keycode = code;
    ev.xkey.same_screen = True;
    return ev;
}

}  // namespace vestrik::test
