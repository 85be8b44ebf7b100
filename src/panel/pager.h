// The pager: one cell per desktop, each a small picture of the work area with that desktop's windows;
// the current desktop's cell in its own colours. A press on a cell asks the window manager to switch.
#pragma once

#include "config/part_settings.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

// What a pager pictures: the whole screen less the dock's strip, or (monitor_only) the dock's monitor
// less the strip.
struct PagerOptions {
    bool monitor_only = false;
};

// The pager in the dock window, drawn from the root window's properties as root_properties keeps them
// (root_properties_watch comes first).
std::unique_ptr<Part> pager_new(const PartContext& context, const PagerSettings& settings,
                                const PagerOptions& options);

}  // namespace vestrik
