/*
 * Writes the MIT-SHM Attach, Detach and PutImage requests straight into Xlib's output buffer, each
 * under the display lock, and returns without waiting for the server. A failure shows up later as
 * an asynchronous error. The server handles requests in order, so an id from an attach can be used
 * by the detach and put-image requests sent after it.
 */
#include "core/shm_requests.h"

// Xlibint.h defines macros (min, max) that clash with the standard library; this file includes nothing
// else.
#include <X11/Xlibint.h>
#include <X11/extensions/shmproto.h>

namespace vestrik {

::XID shm_attach(::Display* dpy, int major, int shmid)
{
    xShmAttachReq* req = nullptr;
    LockDisplay(dpy);
    // GetReq stores the request's own code in reqType, so the extension's major opcode overwrites
    // it and that code moves to shmReqType.
    GetReq(ShmAttach, req);
    req->reqType = static_cast<CARD8>(major);
    req->shmReqType = X_ShmAttach;
    // The id is allocated on the client side with no round trip; the server binds it to the
    // segment when it handles this request.
    const ::XID shmseg = XAllocID(dpy);
    req->shmseg = static_cast<CARD32>(shmseg);
    req->shmid = static_cast<CARD32>(shmid);
    req->readOnly = xFalse;
    UnlockDisplay(dpy);
    SyncHandle();
    return shmseg;
}

void shm_detach(::Display* dpy, int major, ::XID shmseg)
{
    xShmDetachReq* req = nullptr;
    LockDisplay(dpy);
    GetReq(ShmDetach, req);
    req->reqType = static_cast<CARD8>(major);
    req->shmReqType = X_ShmDetach;
    req->shmseg = static_cast<CARD32>(shmseg);
    UnlockDisplay(dpy);
    SyncHandle();
}

void shm_put_image(::Display* dpy, int major, ::Drawable drawable, GC gc, const XImage& image, ::XID shmseg,
                   int src_x, int src_y, int dst_x, int dst_y, unsigned w, unsigned h)
{
    xShmPutImageReq* req = nullptr;
    LockDisplay(dpy);
    // Pending changes to the GC go out first, so the server copies with the GC's current state.
    FlushGC(dpy, gc);
    GetReq(ShmPutImage, req);
    req->reqType = static_cast<CARD8>(major);
    req->shmReqType = X_ShmPutImage;
    req->drawable = static_cast<CARD32>(drawable);
    req->gc = static_cast<CARD32>(gc->gid);
    req->totalWidth = static_cast<CARD16>(image.width);
    req->totalHeight = static_cast<CARD16>(image.height);
    req->srcX = static_cast<CARD16>(src_x);
    req->srcY = static_cast<CARD16>(src_y);
    req->srcWidth = static_cast<CARD16>(w);
    req->srcHeight = static_cast<CARD16>(h);
    req->dstX = static_cast<INT16>(dst_x);
    req->dstY = static_cast<INT16>(dst_y);
    req->depth = static_cast<CARD8>(image.depth);
    req->format = ZPixmap;
    req->sendEvent = xFalse;
    req->shmseg = static_cast<CARD32>(shmseg);
    req->offset = 0;
    UnlockDisplay(dpy);
    SyncHandle();
}

}  // namespace vestrik
