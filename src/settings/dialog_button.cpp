#include "settings/dialog_button.h"

#include "core/display.h"
#include "gfx/draw.h"

namespace vestrik {

namespace {

void invert(::Window window, Surface& surface, const DialogButton& b)
{
    xor_rect(surface.pixels, surface.width, surface.height, b.x, b.y, b.width, b.height, 0xFFFFFFFF);
    window_clear_area(window, b.x, b.y, b.width, b.height);
}

}  // namespace

const DialogButton* dialog_button_at(std::span<const DialogButton> table, int x, int y)
{
    for (const DialogButton& b : table) {
        if (rect_contains({b.x, b.y, b.width, b.height}, x, y))
            return &b;
    }
    return nullptr;
}

bool dialog_button_press(::Window window, Surface& surface, std::span<const DialogButton> table,
                         const XButtonEvent& event, DialogButton& pressed)
{
    // A button still held (button 1 down, then another press) shows released again before it is dropped.
    if (pressed.x != -1)
        invert(window, surface, pressed);
    const DialogButton* hit = event.button == Button1 ? dialog_button_at(table, event.x, event.y) : nullptr;
    if (!hit) {
        pressed = kNoDialogButton;
        return false;
    }
    pressed = *hit;
    invert(window, surface, pressed);
    return true;
}

int dialog_button_release(::Window window, Surface& surface, const XButtonEvent& event, DialogButton& pressed)
{
    if (event.button != Button1 || pressed.x == -1)
        return -1;
    invert(window, surface, pressed);
    // Released: a later press of another pointer button has nothing to show released again.
    const int code = pressed.code;
    pressed = kNoDialogButton;
    return code;
}

}  // namespace vestrik
