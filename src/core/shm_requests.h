// The three MIT-SHM requests the panel sends, written into Xlib's request buffer the way any extension
// library does. Doing it here spares a second shared library at start-up, and that library's extra
// round trips to set up generic events, which the panel never uses.
#pragma once

#include <X11/Xlib.h>

namespace vestrik {

// major is the extension's opcode (display_shm_opcode). Returns the server's name for the segment.
::XID shm_attach(::Display* dpy, int major, int shmid);
void shm_detach(::Display* dpy, int major, ::XID shmseg);
// Copies a w x h rectangle of a ZPixmap image whose pixels start at the segment's first byte.
void shm_put_image(::Display* dpy, int major, ::Drawable drawable, GC gc, const XImage& image, ::XID shmseg,
                   int src_x, int src_y, int dst_x, int dst_y, unsigned w, unsigned h);

}  // namespace vestrik
