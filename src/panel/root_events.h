// The one handler of the root window's property changes: the window manager's lists, the current
// desktop, the number of desktops and the active window reach the pager, the taskbar and the layout
// through it. The values themselves are kept by root_properties.
#pragma once

namespace vestrik {

// Installs the handler of the root window's PropertyNotify events (the panel build selects them).
void root_events_install();

// Applies what the root events of the last batch changed: a new number of desktops (new pager size,
// layout), a new current desktop, then the parts redraw what became dirty. The main loop calls it when
// its queue is drained, so a burst of events costs one drawing.
void root_events_redraw_dirty();

}  // namespace vestrik
