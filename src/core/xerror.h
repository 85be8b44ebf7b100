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

}  // namespace vestrik
