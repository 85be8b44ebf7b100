// One place along a dock, as the layout sees it: a part's window, its x and its width. A window of 0
// means the part is absent and takes no room.
#pragma once

#include <X11/Xlib.h>

namespace vestrik {

struct PanelSlot {
    ::Window window = 0;
    int x = 0;
    int width = 0;
};

}  // namespace vestrik
