// The one handler of the root window's property changes: the window manager's lists, the current
// desktop, the number of desktops and the active window reach the pager, the taskbar and the layout
// through it. It also keeps those properties as last read: each is read from the server once after
// it changed, however many parts use it and however often they draw.
#pragma once

#include "core/properties.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vestrik {

// Installs the handler and selects PropertyChangeMask on the root window. Every kept value is read
// again: the reads of all of them go out at once, in the batch returned, which answers them at their
// next use while it lives (the caller builds other parts meanwhile, while the server answers).
PropertyBatch root_events_install();

// The root window's properties, read at the first use after their last PropertyNotify. Empty when the
// property cannot be read; the active window is 0 then, and when the list is empty.
const std::optional<std::vector<unsigned long>>& root_client_list();
const std::optional<std::vector<unsigned long>>& root_stacking_list();
std::optional<std::uint32_t> root_current_desktop();
std::optional<std::uint32_t> root_desktop_count();
::Window root_active_window();

// Applies what the root events of the last batch changed: a new number of desktops (new pager size,
// layout), a new current desktop, then the parts redraw what became dirty. The main loop calls it when
// its queue is drained, so a burst of events costs one drawing.
void root_events_redraw_dirty();

}  // namespace vestrik
