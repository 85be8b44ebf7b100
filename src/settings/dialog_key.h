// A key as the settings window hands it to its topmost dialog. Keys arrive at the focused top-level
// window wherever the pointer is; the window turns them into text once (its TextInput) and passes this.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <span>

namespace vestrik {

struct DialogKey {
    unsigned long keysym = 0;
    unsigned state = 0;                   // modifier bits of the event (ShiftMask, ControlMask, ...)
    std::span<const std::int32_t> text;   // what the key typed; empty for none
    ::Time time = 0;
};

}  // namespace vestrik
