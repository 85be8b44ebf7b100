// The window manager's root window properties as last read: the client lists, the current desktop, the
// number of desktops and the active window. Each is read from the server once after it changed, however
// many parts use it and however often they draw. The pager and the taskbar read them here; the root
// event handler (root_events) marks them changed.
#pragma once

#include "core/properties.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vestrik {

// Selects PropertyChangeMask on the root window and forgets every kept value: changes made before the
// selection took effect came without an event. The reads of all of them go out at once, in the batch
// returned, which answers them at their next use while it lives (the caller builds other parts
// meanwhile, while the server answers).
PropertyBatch root_properties_watch();

// A PropertyNotify on the root named `atom`: its kept value, if it is one of ours, is read again at its
// next use.
void root_property_stale(::Atom atom);

// Root window facts whose values changed, one bit each.
enum RootChange : unsigned {
    kRootClientList = 1,
    kRootStacking = 2,
    kRootCurrentDesktop = 4,
    kRootDesktopCount = 8,
    kRootActiveWindow = 16,
};

// Every kept value that a PropertyNotify marked since it was last read, read again in one round trip, so
// that the parts' reads that follow cost nothing: in a burst, a desktop switch changes the current
// desktop, the client list and the active window at once. Returns the RootChange bits of the values that
// differ from what was kept (a property set again to the same value changes nothing).
unsigned root_properties_refresh();

// The root window's properties, read at the first use after their last change. Empty when the property
// cannot be read; the active window is 0 then, and when the list is empty.
const std::optional<std::vector<unsigned long>>& root_client_list();
const std::optional<std::vector<unsigned long>>& root_stacking_list();
std::optional<std::uint32_t> root_current_desktop();
std::optional<std::uint32_t> root_desktop_count();
::Window root_active_window();

}  // namespace vestrik
