// The one X connection of the process and the visual every window and surface uses.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vestrik {

struct DisplayState {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    int depth = 0;
    ::Visual* visual = nullptr;
    // Colormap of the chosen visual when it is not the root window's visual (the server refuses
    // windows of a foreign visual without one); 0 when windows can share their parent's colormap.
    ::Colormap colormap = 0;
    int red_shift = 0;
    int green_shift = 0;
    int blue_shift = 0;
    int screen_width = 0;
    int screen_height = 0;
    // For copies of pictures into our windows: made for the chosen screen and depth.
    GC gc = nullptr;
};

// The process-wide record, filled by display_open.
DisplayState& display_state();

// Opens the display named by the environment and chooses a 24- or 32-bit TrueColor/DirectColor visual.
// Returns 0 on success, 1 after writing its message to standard error.
int display_open();

// The major opcode of the server's MIT-SHM extension, 0 when it has none (or no display is open). Asked
// once per connection (display_open asks without waiting); the answer is kept.
int display_shm_opcode();

// Takes a visual of the display's screen for every window and surface: depth, channel shifts, a
// colormap when it is not the root's visual, and the GC for that depth. display_open calls it.
void display_set_visual(const XVisualInfo& info);

}  // namespace vestrik
