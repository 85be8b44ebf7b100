// Asynchronous X protocol errors become one line of the system log instead of ending the program.
#pragma once

#include <X11/Xlib.h>

namespace vestrik {

// The name of a core protocol request by major opcode ("X_CreateWindow" for 1), or "Unknown request"
// for 0, the unassigned codes and every extension request.
const char* request_name(int major_code);

// Installed with XSetErrorHandler: logs "X11 error: [code] text. Resource: id. Request: name[major.minor]"
// at priority 5 and returns 1, so processing goes on.
int x_error_handler(::Display* display, XErrorEvent* event);

// While one lives, errors of requests about other clients' windows are expected (the window may be
// gone) and counted instead of logged. It syncs when made, so earlier errors are logged as usual, and
// when asked for the count and when it goes, so that every error of its requests has been seen.
class XErrorTrap {
public:
    explicit XErrorTrap(::Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Errors caught since the trap was made, after a sync.
    int errors();

private:
    ::Display* display_;
    int before_;
};

}  // namespace vestrik
