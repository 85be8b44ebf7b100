// The pager: one cell per desktop, each a small picture of the work area with that desktop's windows;
// the current desktop's cell in its own colours. A press on a cell asks the window manager to switch.
#pragma once

#include "config/part_settings.h"
#include "panel/slot.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace vestrik {

// Creates the pager window in the dock window and draws it, from the root window's properties as
// root_properties keeps them (root_properties_watch comes first). work_height is the height of the screen
// above the panel.
void pager_build(::Window parent, int height, int work_height, const PagerSettings& settings, PanelSlot* slot);

void pager_draw();
// Draws and redisplays the whole window.
void pager_refresh();
// Something the pager shows changed: it is refreshed once by pager_redraw_dirty, when the main loop has
// dispatched the whole batch of events.
void pager_invalidate();
void pager_redraw_dirty();

std::uint32_t pager_current();
unsigned pager_desktops();
// The current desktop changed (already read from the root window).
void pager_set_current(std::uint32_t desktop);
// The number of desktops changed: new geometry, surface and window size, slot width. The panel is laid
// out again by the caller.
void pager_set_desktops(std::uint64_t desktops);
// The screen or the panel's place on it changed: the work area the cells picture starts at root y
// `top` and is `height` pixels high (the screen's width is the display's). The pager's width may change
// with it; the caller lays the panel out again.
void pager_set_work_area(int top, int height);

}  // namespace vestrik
