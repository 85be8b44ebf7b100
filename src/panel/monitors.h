// The screen's monitors as the server lists them, and the notifications that tell when the screen or its
// monitors change.
#pragma once

#include "panel/layout.h"

#include <X11/Xlib.h>

#include <functional>
#include <vector>

namespace vestrik {

// Most monitors read; more than any desk holds.
inline constexpr int kMonitorLimit = 64;

// The monitors of the screen: the RandR 1.5 monitors when the server lists more than one, else the
// Xinerama heads when there are several, else the one monitor either lists, else the whole screen of
// screen_w x screen_h. Never empty.
std::vector<Monitor> monitors_read(int screen_w, int screen_h);

// Asks RandR (when the server has it) for notice of changes of the screen's size and of its outputs and
// CRTCs, and calls `changed` for each such event. The root window's ConfigureNotify, which the caller
// selects, tells of a new size where RandR is missing.
void monitors_watch(std::function<void()> changed);

}  // namespace vestrik
