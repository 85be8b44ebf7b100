// The taskbar: one button per normal window of the current desktop, in the window manager's client
// list order, with icon and title; the active window's button framed. Button 1 activates a window,
// button 3 opens the window menu (move to another desktop, close).
#pragma once

#include "config/part_settings.h"
#include "panel/layout.h"
#include "panel/slot.h"

#include <X11/Xlib.h>

namespace vestrik {

// Creates the taskbar window (width x height) in the dock window and draws it; (panel_x, panel_y) is the
// dock window's position. Stores the window in the slot.
void taskbar_build(::Window parent, int width, int height, int panel_x, int panel_y, const TaskbarSettings& settings,
                   PanelSlot* slot);

// Rebuilds the buttons and the picture from the server's lists.
void taskbar_draw();
// Draws and redisplays the whole window.
void taskbar_refresh();
// New size from the panel layout; redraws.
void taskbar_resize(int width, int height);
// Moves the active-window frame to the window now named by _NET_ACTIVE_WINDOW.
void taskbar_mark_active(bool erase);

// What changed since the last drawing; taskbar_redraw_dirty draws it once the main loop has dispatched
// the whole batch of events: the whole taskbar when the client list or the current desktop changed,
// otherwise only the buttons of retitled windows, then the two frames of an active-window change.
void taskbar_invalidate();
void taskbar_title_changed(::Window client);
void taskbar_active_changed();
void taskbar_redraw_dirty();
// Where the dock is now: the window menu opens beside it.
void taskbar_set_placement(const DockPlacement& dock);
// The number of desktops changed: the window menu is rebuilt at its next use.
void taskbar_forget_window_menu();

// Most desktops listed in the window menu; more would not fit on a screen.
inline constexpr unsigned kWindowMenuMaxDesktops = 64;

}  // namespace vestrik
