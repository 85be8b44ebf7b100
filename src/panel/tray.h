// The notification area: the system tray of the panel's screen. Status icons of other programs dock
// into it (they find it through the selection _NET_SYSTEM_TRAY_S<screen>); each is embedded (XEmbed)
// into a square slot window of its own, left to right in the order they docked. The part sits between
// the right launcher box and the pager and is as wide as its shown icons: with none it takes no room.
#pragma once

#include "config/part_settings.h"
#include "panel/slot.h"

#include <X11/Xlib.h>

namespace vestrik {

// Creates the part's window in the dock (unmapped while it holds no icon) and keeps the slot.
// panel_width bounds how many icons are shown (half of it at most); width_changed is called whenever the
// part's width changed, to lay the panel out again. Nothing is asked of the server yet.
void tray_build(::Window parent, int height, int panel_width, const TraySettings& settings, PanelSlot* slot,
                void (*width_changed)());

// Takes the selection and announces the tray to the icons (MANAGER on the root window). When another
// program owns the selection, the panel runs without a tray and says so once on standard error. Called
// once the dock is on the screen.
void tray_start();

// Places the shown icons' slots and sets the part's width: its drawing (the server paints the
// background).
void tray_draw();
// Something the part shows changed: drawn once by tray_redraw_dirty when the main loop has dispatched
// the whole batch of events, so a burst of docks and undocks costs one layout.
void tray_invalidate();
void tray_redraw_dirty();

// Gives every icon back to the root window and releases the selection, so the icons' programs keep
// running and dock into the next tray. On the panel's exit.
void tray_release();

// For tests and benchmarks: icons docked, and whether the selection is ours.
int tray_icon_count();
bool tray_active();

}  // namespace vestrik
