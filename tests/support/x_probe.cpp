/*
 * Reads window state, properties and pixels from the server and fakes pointer and keyboard input
 * through XTest. Every reader syncs its connection before asking, so requests already queued on it
 * are handled first. The property getters share one path: read_property fetches the raw bytes,
 * longs_of turns format-32 data into longs, and each getter converts those longs to its own type.
 * pointer_move_onto reruns its move and check inside wait_until, so it keeps following a window
 * that is still being placed.
 */
#include "support/x_probe.h"

#include "support/wait.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace vestrik::test {

namespace {

// Skips null, so a unique_ptr can hold an Xlib result that may be absent.
struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p)
            XFree(p);
    }
};

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

struct RawProperty {
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

std::optional<RawProperty> read_property(::Display* dpy, ::Window w, const char* name)
{
    // Syncs first so properties set by requests still queued on this connection are already
    // stored.
    XSync(dpy, False);
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Offset and length count 32-bit units, so up to 4 MiB of the property is read.
    if (XGetWindowProperty(dpy, w, atom(dpy, name), 0, 1L << 20, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return std::nullopt;
    RawProperty prop;
    // Taken over before the None check, so a buffer Xlib returns is freed on every path.
    prop.data.reset(data);
    if (type == None)
        return std::nullopt;
    prop.format = format;
    prop.count = count;
    return prop;
}

// Format-32 items arrive as longs in Xlib.
std::vector<long> longs_of(::Display* dpy, ::Window w, const char* name)
{
    auto prop = read_property(dpy, w, name);
    if (!prop || prop->format != 32 || !prop->data)
        return {};
    const long* values = reinterpret_cast<const long*>(prop->data.get());
    return std::vector<long>(values, values + prop->count);
}

// Scales the field under mask to 0..255: for mask 0xF800 and pixel 0xF800, shift is 11, value and
// max are both 31, and the result is 255; for mask 0xFF0000 and pixel 0x800000 the result is 128.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long max = mask >> shift;
    return static_cast<std::uint32_t>(value * 255 / max);
}

}  // namespace

::Atom atom(::Display* dpy, const char* name)
{
    return XInternAtom(dpy, name, False);
}

void pointer_move(::Display* dpy, int x, int y)
{
    // Screen -1 moves the pointer on whatever screen it is on now.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
}

bool pointer_move_onto(::Display* dpy, ::Window w, int x, int y)
{
    // A failed check returns false, so wait_until moves the pointer again from w's newest position
    // until the deadline.
    return wait_until([&] {
        const std::optional<Rect> r = window_rect(dpy, w);
        if (!r)
            return false;
        pointer_move(dpy, r->x + x, r->y + y);
        // Down the stack of windows under the pointer: w must be on the way to the deepest one.
        ::Window current = DefaultRootWindow(dpy);
        // XQueryPointer names the child of current that holds the pointer; descending through
        // those children walks the stack down to the deepest window, ending when child is 0.
        while (current != 0) {
            ::Window root = 0, child = 0;
            int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
            unsigned mask = 0;
            // Fails when the pointer is on another screen than current.
            if (!XQueryPointer(dpy, current, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask))
                return false;
            if (current == w)
                return win_x == x && win_y == y;
            current = child;
        }
        return false;
    });
}

void pointer_press(::Display* dpy, unsigned button)
{
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XSync(dpy, False);
}

void pointer_release(::Display* dpy, unsigned button)
{
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
}

void pointer_click(::Display* dpy, int x, int y, unsigned button)
{
    pointer_move(dpy, x, y);
    pointer_press(dpy, button);
    pointer_release(dpy, button);
}

void key_tap(::Display* dpy, unsigned keysym)
{
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    // Press then release, both sent before one sync.
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

void send_client_message(::Display* dpy, ::Window target, ::Window window, const char* type,
                         const std::vector<long>& data, long mask)
{
    // Zeroed, so data slots the caller does not fill are 0.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.format = 32;
    ev.xclient.message_type = atom(dpy, type);
    // A 32-bit ClientMessage holds five longs; any further values are dropped.
    for (std::size_t i = 0; i < data.size() && i < 5; ++i)
        ev.xclient.data.l[i] = data[i];
    XSendEvent(dpy, target, False, mask, &ev);
    XSync(dpy, False);
}

std::vector<long> get_cardinals(::Display* dpy, ::Window w, const char* property)
{
    // Xlib sign-extends 32-bit items; a CARDINAL is unsigned.
    std::vector<long> values = longs_of(dpy, w, property);
    for (long& v : values)
        v = static_cast<long>(static_cast<std::uint32_t>(v));
    return values;
}

std::vector<::Window> get_windows(::Display* dpy, ::Window w, const char* property)
{
    const auto values = longs_of(dpy, w, property);
    std::vector<::Window> out;
    for (long v : values)
        out.push_back(static_cast<::Window>(static_cast<unsigned long>(v)));
    return out;
}

std::vector<::Atom> get_atoms(::Display* dpy, ::Window w, const char* property)
{
    const auto values = longs_of(dpy, w, property);
    std::vector<::Atom> out;
    for (long v : values)
        out.push_back(static_cast<::Atom>(static_cast<unsigned long>(v)));
    return out;
}

std::vector<std::string> get_atom_names(::Display* dpy, ::Window w, const char* property)
{
    std::vector<std::string> out;
    for (::Atom a : get_atoms(dpy, w, property)) {
        std::unique_ptr<char, XFreeDeleter> name(XGetAtomName(dpy, a));
        // An atom whose name cannot be fetched gives an empty string, so the result keeps one
        // entry per atom.
        out.emplace_back(name ? name.get() : "");
    }
    return out;
}

std::optional<std::string> get_string(::Display* dpy, ::Window w, const char* property)
{
    auto prop = read_property(dpy, w, property);
    if (!prop || prop->format != 8)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(prop->data.get());
    // A property with no data gives an empty string, not nullopt.
    return std::string(text, text ? prop->count : 0);
}

void set_cardinals(::Display* dpy, ::Window w, const char* property, const std::vector<long>& values)
{
    // Format 32 data goes to Xlib as an array of longs, which matches the vector's element type.
    XChangeProperty(dpy, w, atom(dpy, property), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XSync(dpy, False);
}

std::optional<Rect> window_rect(::Display* dpy, ::Window w)
{
    XSync(dpy, False);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs))
        return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating w's (0, 0) gives its inside origin on the root, whereas attrs.x and y are
    // relative to its parent, such as a frame.
    if (!XTranslateCoordinates(dpy, w, attrs.root, 0, 0, &x, &y, &child))
        return std::nullopt;
    return Rect{x, y, attrs.width, attrs.height};
}

bool window_viewable(::Display* dpy, ::Window w)
{
    XSync(dpy, False);
    XWindowAttributes attrs;
    // A mapped window with an unmapped ancestor is not IsViewable and counts as false.
    return XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable;
}

bool window_exists(::Display* dpy, ::Window w)
{
    XSync(dpy, False);
    XWindowAttributes attrs;
    return XGetWindowAttributes(dpy, w, &attrs) != 0;
}

std::vector<::Window> child_windows(::Display* dpy, ::Window parent)
{
    XSync(dpy, False);
    ::Window root = 0, up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &count))
        return {};
    // The list Xlib allocated is freed after it has been copied.
    std::unique_ptr<::Window, XFreeDeleter> owned(children);
    return std::vector<::Window>(children, children + count);
}

::Window find_window_by_class(::Display* dpy, ::Window parent, const std::string& name)
{
    // Each child is checked before its own subtree, and the first match found is returned.
    for (::Window w : child_windows(dpy, parent)) {
        XClassHint hint{};
        if (XGetClassHint(dpy, w, &hint)) {
            // Both strings are freed whether or not they match.
            std::unique_ptr<char, XFreeDeleter> res_name(hint.res_name), res_class(hint.res_class);
            if ((res_name && name == res_name.get()) || (res_class && name == res_class.get()))
                return w;
        }
        if (::Window found = find_window_by_class(dpy, w, name))
            return found;
    }
    return 0;
}

PixelGrab grab_pixels(::Display* dpy, ::Drawable drawable, int x, int y, int w, int h)
{
    XSync(dpy, False);
    XImage* raw = XGetImage(dpy, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!raw)
        return {};
    std::unique_ptr<XImage, ImageDeleter> image(raw);
    PixelGrab grab;
    grab.width = w;
    grab.height = h;
    // Filled row by row, so at(x, y) indexes y * width + x.
    grab.rgb.reserve(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const unsigned long p = XGetPixel(image.get(), col, row);
            grab.rgb.push_back(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                               channel(p, image->blue_mask));
        }
    }
    return grab;
}

std::uint32_t read_pixel(::Display* dpy, ::Drawable drawable, int x, int y)
{
    const PixelGrab grab = grab_pixels(dpy, drawable, x, y, 1, 1);
    // 0xFFFFFFFF cannot be a 0xRRGGBB value, so it marks a failed read.
    return grab.rgb.empty() ? 0xFFFFFFFFu : grab.rgb[0];
}

}  // namespace vestrik::test
