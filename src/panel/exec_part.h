// Command parts: each shows the last line a command printed, run every `interval` seconds or, with
// interval 0, once for as long as it lives (a script following an event stream). A line
// "icon:NAME text" shows an icon before the text. The part is as wide as what it shows, up to its
// max_width, and takes no room while it shows nothing; presses and the wheel run commands of their own.
#pragma once

#include "config/part_settings.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

// A part for one exec block. A block without a command gives a part that stays absent.
std::unique_ptr<Part> exec_part_new(const PartContext& context, const ExecSettings& settings);

}  // namespace vestrik
