#include "core/surface.h"

#include "core/display.h"
#include "core/shm_requests.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vestrik {

namespace {

// Segments whose surfaces are gone: the server has been told to detach (the request's serial), and the
// client side stays attached until the server has handled that request. Detached any earlier, a segment
// the server has not attached yet would vanish under its attach request (it is marked for removal).
struct PendingDetach {
    void* address = nullptr;
    unsigned long serial = 0;
};
// Never destroyed: the parts are process-wide records too, and those destroyed after this file's
// statics at exit still hand their segments in.
class PendingDetachList {
public:
    PendingDetachList() : list_() {}
    ~PendingDetachList() {}
    std::vector<PendingDetach>& operator*() { return list_; }
    std::vector<PendingDetach>* operator->() { return &list_; }

private:
    union {
        std::vector<PendingDetach> list_;
    };
};
PendingDetachList g_pending_detach;
// Most segments left waiting: past this, a storm of rebuilds (reloads, resizes) waits for the server
// once and lets them all go, so it never holds more than a few sets of the panel's pictures.
constexpr std::size_t kMaxPendingDetach = 64;
// Surfaces created and not yet destroyed.
std::size_t g_live_surfaces = 0;

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// Null when any step fails (after its message); the caller falls back to ordinary memory.
std::unique_ptr<Surface> create_shared(const DisplayState& ds, int major, unsigned width, unsigned height)
{
    auto surface = std::make_unique<Surface>();
    surface->width = static_cast<int>(width);
    surface->height = static_cast<int>(height);
    ImagePtr image(XCreateImage(ds.display, ds.visual, static_cast<unsigned>(ds.depth), ZPixmap, 0, nullptr,
                                width, height, 32, 0));
    if (!image)
        return nullptr;
    surface->stride = image->bytes_per_line;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        std::fputs("can't shmget shared memory\n", stderr);
        return nullptr;
    }
    void* address = ::shmat(id, nullptr, 0);
    // Marked for removal at once: the segment goes away when the last process detaches.
    ::shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        std::fputs("can't attach shared memory\n", stderr);
        return nullptr;
    }
    // The whole picture is drawn before it is first shown, so all its pages are needed at once: one
    // request for all of them costs far less than a page fault for each (where the kernel offers it).
#ifdef MADV_POPULATE_WRITE
    (void)::madvise(address, bytes, MADV_POPULATE_WRITE);
#endif
    surface->segment.shmid = id;
    surface->segment.shmaddr = static_cast<char*>(address);
    surface->pixels = static_cast<std::uint32_t*>(address);
    image->data = static_cast<char*>(address);
    surface->segment.shmseg = shm_attach(ds.display, major, id);
    surface->shared = 1;
    surface->image = image.release();
    return surface;
}

// Null when the memory or the image cannot be had.
std::unique_ptr<Surface> create_plain(const DisplayState& ds, unsigned width, unsigned height)
{
    auto surface = std::make_unique<Surface>();
    surface->width = static_cast<int>(width);
    surface->height = static_cast<int>(height);
    auto* pixels = static_cast<char*>(std::malloc(std::size_t{width} * 4 * height));
    if (!pixels)
        return nullptr;
    surface->pixels = reinterpret_cast<std::uint32_t*>(pixels);
    surface->image = XCreateImage(ds.display, ds.visual, static_cast<unsigned>(ds.depth), ZPixmap, 0, pixels,
                                  width, height, 32, static_cast<int>(width * 4));
    if (!surface->image) {
        std::free(pixels);
        return nullptr;
    }
    // The image owns the pixels from here on: XDestroyImage releases them with free().
    surface->shared = 0;
    surface->stride = surface->image->bytes_per_line;
    return surface;
}

}  // namespace

SurfacePtr surface_create(unsigned width, unsigned height)
{
    // No window is larger than X can address, and no picture larger than kSurfaceMaxPixels is kept:
    // the parts draw clipped to the surface's own size, so a smaller one only shows less.
    width = std::clamp(width, 1u, kSurfaceMaxSide);
    height = std::clamp(height, 1u, std::min(kSurfaceMaxSide, static_cast<unsigned>(kSurfaceMaxPixels / width)));
    const DisplayState& ds = display_state();
    std::unique_ptr<Surface> surface;
    if (const int major = display_shm_opcode())
        surface = create_shared(ds, major, width, height);
    if (!surface)
        surface = create_plain(ds, width, height);
    if (!surface) {
        std::fputs("can't allocate a surface\n", stderr);
        surface = create_plain(ds, 1, 1);
    }
    if (!surface)
        std::abort();  // not even one pixel: nothing could be drawn at all
    ++g_live_surfaces;
    return SurfacePtr(surface.release());
}

void surface_destroy(Surface* raw)
{
    std::unique_ptr<Surface> surface(raw);
    if (!surface)
        return;
    --g_live_surfaces;
    if (surface->shared) {
        if (const int major = display_shm_opcode()) {
            ::Display* dpy = display_state().display;
            const unsigned long serial = NextRequest(dpy);
            shm_detach(dpy, major, surface->segment.shmseg);
            g_pending_detach->push_back({surface->segment.shmaddr, serial});
            if (g_pending_detach->size() >= kMaxPendingDetach)
                release_detached_segments();
        } else {
            ::shmdt(surface->segment.shmaddr);   // the connection is gone, and the server's side with it
        }
        // The image must not free the shared pixels.
        surface->image->data = nullptr;
    }
    const ImagePtr image(surface->image);
}

void release_detached_segments()
{
    if (g_pending_detach->empty())
        return;
    // Serials grow with every request: the last detach handled means all of them were. One round trip
    // at most, and only after surfaces went.
    ::Display* dpy = display_state().display;
    if (dpy && static_cast<long>(LastKnownRequestProcessed(dpy) - g_pending_detach->back().serial) < 0)
        XSync(dpy, False);
    for (const PendingDetach& pending : *g_pending_detach)
        ::shmdt(pending.address);
    g_pending_detach->clear();
}

std::size_t live_surface_count_for_testing()
{
    return g_live_surfaces;
}

std::size_t pending_detach_count_for_testing()
{
    return g_pending_detach->size();
}

void surface_blit(::Window window, int dst_x, int dst_y, const Surface& surface, int src_x, int src_y, int w,
                  int h)
{
    // Unsigned compare: a negative origin counts as outside too.
    if (static_cast<unsigned>(src_x) >= static_cast<unsigned>(surface.width) ||
        static_cast<unsigned>(src_y) >= static_cast<unsigned>(surface.height))
        return;
    if (src_x + w > surface.width)
        w = surface.width - src_x;
    if (src_y + h > surface.height)
        h = surface.height - src_y;
    if (w <= 0 || h <= 0)
        return;
    ::Display* dpy = display_state().display;
    GC gc = display_state().gc;
    if (!gc)   // no display_open yet: nothing to copy to
        return;
    if (surface.shared)
        shm_put_image(dpy, display_shm_opcode(), window, gc, *surface.image, surface.segment.shmseg, src_x,
                      src_y, dst_x, dst_y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    else
        XPutImage(dpy, window, gc, surface.image, src_x, src_y, dst_x, dst_y, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
}

void window_clear_area(::Window window, int x, int y, int width, int height)
{
    if (width > 0 && height > 0)
        XClearArea(display_state().display, window, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), True);
}

void window_clear(::Window window)
{
    XClearArea(display_state().display, window, 0, 0, 0, 0, True);
}

void fill_window_rect(::Window window, int x, int y, int w, int h, std::uint32_t pixel)
{
    const DisplayState& ds = display_state();
    if (!ds.gc || w <= 0 || h <= 0)
        return;
    // The copies of pictures through this GC do not use its foreground.
    XSetForeground(ds.display, ds.gc, pixel);
    XFillRectangle(ds.display, window, ds.gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

::Window create_child_window(::Window parent, int x, int y, unsigned width, unsigned height, long event_mask,
                             unsigned border_width)
{
    const DisplayState& ds = display_state();
    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;
    attrs.override_redirect = True;
    unsigned long mask = CWBackPixmap | CWOverrideRedirect;
    if (ds.colormap) {
        // A foreign visual needs its own colormap and an explicit border pixel (the parent's border
        // cannot be copied across visuals).
        attrs.colormap = ds.colormap;
        attrs.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    const ::Window window = XCreateWindow(ds.display, parent, x, y, width, height, border_width, ds.depth,
                                          InputOutput, ds.visual, mask, &attrs);
    XSelectInput(ds.display, window, event_mask);
    XMapWindow(ds.display, window);
    return window;
}

void redraw_exposed(::Window window, const Surface& surface, const XExposeEvent& event)
{
    surface_blit(window, event.x, event.y, surface, event.x, event.y, event.width, event.height);
}

}  // namespace vestrik
