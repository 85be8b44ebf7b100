// The one handler of the root window's property changes: the window manager's lists, the current
// desktop, the number of desktops and the active window reach the pager, the taskbar and the layout
// through it.
#pragma once

namespace vestrik {

// Installs the handler and selects PropertyChangeMask on the root window.
void root_events_install();

}  // namespace vestrik
