// Off-screen 32-bit pixel buffers backed by X images, in MIT-SHM segments when the server offers them.
#pragma once

#include "core/rect.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vestrik {

// A shared-memory segment as the server and this process know it.
struct ShmSegment {
    ::XID shmseg = 0;     // the server's name for it
    int shmid = -1;       // the kernel's
    char* shmaddr = nullptr;  // where it is mapped here
};

struct Surface {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int shared = 0;
    ShmSegment segment{};
    XImage* image = nullptr;
};

void surface_destroy(Surface* surface);

struct SurfaceDeleter {
    void operator()(Surface* surface) const { surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

// Largest surface side (what X can address) and largest number of pixels (64 MiB of them).
inline constexpr unsigned kSurfaceMaxSide = 32767;
inline constexpr std::size_t kSurfaceMaxPixels = std::size_t{1} << 24;

// Never fails: falls back to ordinary memory when shared memory cannot be used. Each side is kept
// within 1..kSurfaceMaxSide and the height cut so that the pixels stay within kSurfaceMaxPixels; the
// surface's width and height say what was made.
SurfacePtr surface_create(unsigned width, unsigned height);
void surface_blit(::Window window, int dst_x, int dst_y, const Surface& surface, int src_x, int src_y,
                  int w, int h);
// Detaches the client side of every segment whose surface was destroyed, once the server has handled
// its own detach (asked for by surface_destroy), waiting for it when it has not yet.
void release_detached_segments();
// For tests only: segments waiting for release_detached_segments.
std::size_t pending_detach_count_for_testing();
// For tests only: surfaces created and not yet destroyed.
std::size_t live_surface_count_for_testing();

// Clears a rectangle of the window with exposures on, so its Expose handler copies the surface there.
// An empty rectangle clears nothing (XClearArea would read a width or height of 0 as "to the edge").
void window_clear_area(::Window window, int x, int y, int width, int height);
// Clears the whole window with exposures on.
void window_clear(::Window window);

// Paints a rectangle of a window in one pixel value (a plain background no picture covers).
void fill_window_rect(::Window window, int x, int y, int w, int h, std::uint32_t pixel);

::Window create_child_window(::Window parent, int x, int y, unsigned width, unsigned height,
                             long event_mask, unsigned border_width);
void redraw_exposed(::Window window, const Surface& surface, const XExposeEvent& event);

// The Expose handler of any record that owns a `window` and its `surface`: copies the exposed rectangle.
template <class Owner>
int expose_handler(void* owner, XEvent* event)
{
    const auto* o = static_cast<const Owner*>(owner);
    redraw_exposed(o->window, *o->surface, event->xexpose);
    return 0;
}

}  // namespace vestrik
