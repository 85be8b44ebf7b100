// Tooltips: the full name of what the pointer rests on in the dock (a window's title, a launcher entry,
// the date behind the clock), shown after a short rest in a small override-redirect window beside the
// dock, inside its monitor. It never takes the focus, and goes when the pointer leaves the item, presses
// a button, or the item goes away. Only a pending tooltip keeps a timer: an idle panel never wakes for it.
#pragma once

#include "core/rect.h"
#include "panel/layout.h"

#include <X11/Xlib.h>

#include <string_view>

namespace vestrik {

inline constexpr int kTooltipDelayMs = 500;
// Room between the dock and the tooltip, and around the text inside it.
inline constexpr int kTooltipGap = 4;
inline constexpr int kTooltipPad = 4;


// The pointer is on item `key` of the part window `part` of the dock at `dock`, named `text`, at root x
// `root_x`; the tooltip shows beside that dock, inside its monitor. Another item
// than the last one hides a shown tooltip and starts the rest anew; the same one only takes a new text
// (a shown tooltip is drawn again with it, where it was). An empty text shows nothing.
void tooltip_hover(const DockPlacement& dock, ::Window part, long key, std::string_view text, int root_x);
// The pointer rests on row `key` of the open popup menu `menu`, whose row is `row` on the root: the
// tooltip `text` shows beside the row (right of the menu, else left of it), inside `monitor`. Menus never
// show the dock's tooltips, only their own.
void tooltip_hover_row(::Window menu, long key, std::string_view text, const Rect& row, const ScreenArea& monitor);
// The pointer left the part, or pressed in it: the tooltip goes, and comes back only once the pointer
// rests on another item.
void tooltip_leave(::Window part);
void tooltip_press(::Window part);
// The item under the tooltip of `part` is gone or is no longer `key`: its tooltip goes.
void tooltip_forget(::Window part, long key);
// The item of `part` the pointer rests on, or -1.
long tooltip_item(::Window part);
// Hides everything and forgets the item (the dock is rebuilt).
void tooltip_reset();

// For the main loop's timers: shows a tooltip whose rest is over; the milliseconds until the pending
// one is due, or -1 when none is pending.
int tooltip_timers();

// The tooltip's window rectangle (outer size width x height) for a pointer at root x: centred on the
// pointer, beside the dock (above one at the bottom, below one at the top), moved inside the monitor.
Rect tooltip_place(int width, int height, int pointer_x, const DockPlacement& dock);
// The same beside a menu row: right of it, or left of it where the monitor has no room on the right,
// level with the row, moved inside the monitor.
Rect tooltip_place_beside(int width, int height, const Rect& row, const ScreenArea& monitor);

}  // namespace vestrik
