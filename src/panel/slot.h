// One of the seven places along the panel. A part fills `window` and `width` when it builds; the layout
// sets `x`. A window of 0 means the part is absent and takes no room.
#pragma once

#include <X11/Xlib.h>

namespace vestrik {

struct PanelSlot {
    ::Window window = 0;
    int x = 0;
    int width = 0;
};

// Slot indices, left to right.
enum PanelSlotIndex { kSlotMenuButton = 0, kSlotLeftBox, kSlotTaskbar, kSlotRightBox, kSlotTray, kSlotPager,
                      kSlotClock, kSlotCount };

}  // namespace vestrik
