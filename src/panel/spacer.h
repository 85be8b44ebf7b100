// An empty part of the dock: the dock's background between its neighbours. The stretching one takes the
// width the others leave (it stands in for the taskbar where the dock has none); any other is a fixed
// gap as wide as the dock's spacing, besides the spacing on each side of it.
#pragma once

#include "panel/part.h"

#include <memory>

namespace vestrik {

std::unique_ptr<Part> spacer_new(const PartContext& context, bool stretches, int width);

}  // namespace vestrik
