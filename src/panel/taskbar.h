// The taskbar: one button per normal window of the current desktop, in the order the windows first
// appeared in the window manager's client list, with icon and title; the active window's button framed.
// Button 1 activates a window, button 3 opens the window menu (move to another desktop, close).
#pragma once

#include "config/part_settings.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

// Most desktops listed in the window menu; more would not fit on a screen.
inline constexpr unsigned kWindowMenuMaxDesktops = 64;

struct TaskbarOptions {
    // Only the windows whose centre is on the dock's monitor (a dock on every monitor).
    bool monitor_only = false;
};

// The taskbar in the dock window: the stretching part, as wide as the others leave.
std::unique_ptr<Part> taskbar_new(const PartContext& context, const TaskbarSettings& settings,
                                  const TaskbarOptions& options);

}  // namespace vestrik
