/*
 * Writes arbitrary data of a chosen type and format over a window's property. Both names are
 * interned with only_if_exists False, so atoms are created if needed, and each write is flushed at
 * once.
 */
#include "support/raw_props.h"

#include <X11/Xatom.h>

namespace vestrik::test {
namespace {

Atom intern(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

}  // namespace

void set_raw32(Display* display, Window window, const char* property, const char* type,
               const std::vector<std::uint64_t>& items)
{
    // Xlib takes format-32 data as an array of longs.
    std::vector<long> longs(items.begin(), items.end());
    XChangeProperty(display, window, intern(display, property), intern(display, type), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(longs.data()), static_cast<int>(longs.size()));
    // XFlush sends the request without waiting for the server to process it.
    XFlush(display);
}

void set_raw8(Display* display, Window window, const char* property, const char* type,
              std::string_view bytes)
{
    XChangeProperty(display, window, intern(display, property), intern(display, type), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    XFlush(display);
}

}  // namespace vestrik::test
