// A rectangle in a window's (or the screen's) pixels, and whether a point lies in it.
#pragma once

namespace vestrik {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// True when (x, y) lies in the rectangle: its left and top edges count, its right and bottom ones not.
// Summed wide, so a rectangle reaching past the int range cannot overflow.
constexpr bool rect_contains(const Rect& r, int x, int y)
{
    return r.x <= x && static_cast<long long>(x) < static_cast<long long>(r.x) + r.width && r.y <= y &&
           static_cast<long long>(y) < static_cast<long long>(r.y) + r.height;
}

}  // namespace vestrik
