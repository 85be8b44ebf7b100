// Rectangles of a dialog's picture that act as buttons: a press inverts the button, the release
// (anywhere) inverts it back and reports its code.
#pragma once

#include "core/surface.h"

#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <span>

namespace vestrik {

struct DialogButton {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
    int code = -1;
};

// The pressed-button record when no button is held (x = -1).
inline constexpr DialogButton kNoDialogButton{-1, -1, -1, -1, -1};

// The first button of the table containing (x, y), or null.
const DialogButton* dialog_button_at(std::span<const DialogButton> table, int x, int y);

// The same table moved by (dx, dy): tables drawn in a strip are placed where the strip is drawn.
template <std::size_t N>
constexpr std::array<DialogButton, N> dialog_buttons_moved(const std::array<DialogButton, N>& table, int dx,
                                                           int dy)
{
    std::array<DialogButton, N> moved = table;
    for (DialogButton& b : moved) {
        b.x += dx;
        b.y += dy;
    }
    return moved;
}

// The same table `factor` times larger: the tables of a dialog drawn for a scaled screen.
template <std::size_t N>
constexpr std::array<DialogButton, N> dialog_buttons_scaled(const std::array<DialogButton, N>& table, int factor)
{
    std::array<DialogButton, N> scaled = table;
    for (DialogButton& b : scaled) {
        b.x *= factor;
        b.y *= factor;
        b.width *= factor;
        b.height *= factor;
    }
    return scaled;
}

// A rectangle of a dialog's tables `factor` times larger.
constexpr Rect dialog_rect_scaled(const Rect& r, int factor)
{
    return {r.x * factor, r.y * factor, r.width * factor, r.height * factor};
}

// Button 1 on a button of the table: holds it in `pressed`, inverts it on the surface, clears that part
// of the window (exposures on) and returns true. Any other press drops the held button (pressed x = -1),
// showing it released again, and returns false.
bool dialog_button_press(::Window window, Surface& surface, std::span<const DialogButton> table,
                         const XButtonEvent& event, DialogButton& pressed);

// Button 1 released while a button is held: inverts it back and returns its code, wherever the pointer
// is now, and drops it. Otherwise -1.
int dialog_button_release(::Window window, Surface& surface, const XButtonEvent& event,
                          DialogButton& pressed);

}  // namespace vestrik
