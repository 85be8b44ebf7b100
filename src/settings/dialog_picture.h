// The fixed pictures of the settings editor's dialogs, drawn by our own code from the dialogs' tables.
//
// A dialog describes its picture once, as static data built from the same DialogButton table that
// places its buttons, so a label can never sit anywhere but on its button:
//
//   constexpr std::array<DialogButton, 2> kButtons{{{45, 36, 176, 34, 'O'}, {10, 449, 65, 24, 'C'}}};
//   constexpr PictureButton kLabels[] = {{kButtons[0], "Use this Dir", PictureGlyph::arrow_down},
//                                        {kButtons[1], "Cancel"}};
//   constexpr PictureFrame kFrames[] = {{7, 77, 623, 366}};
//   constexpr DialogPicture kPicture{640, 480, "Select Directory", kLabels, {}, kFrames};
//
//   dialog_picture_blit(kPicture, surface, 0, 0);   // drawn on first use, then copied from the cache
//
// What is drawn, in this order: the whole picture white; each frame (a 1-pixel grey line around its
// rectangle, filled with its fill colour); each caption; the heading; each button (its label centred,
// then an outer black frame on the button's rectangle and an inner one 2 pixels inside, so a pressed
// button inverts as a whole). Text uses the embedded font (":default"): size 16 for the heading, 12
// (line height 22) for labels and captions.
//
// To look at a picture, a test calls test::write_dialog_picture_png(picture, "name") from
// tests/support/dialog_picture_png.h: it lands in build/dialog-pictures/name.png.
#pragma once

#include "core/surface.h"
#include "settings/dialog_button.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vestrik {

// A small arrowhead drawn on a button. With a label it is drawn at both ends of the button (inside the
// inner frame, 4 pixels from it); without a label it is centred. Left and right arrows carry a shaft too.
enum class PictureGlyph { none, arrow_up, arrow_down, arrow_left, arrow_right };

struct PictureButton {
    DialogButton button;           // the rectangle, copied from the dialog's own button table
    std::string_view label = {};   // centred on the button; empty for none
    PictureGlyph glyph = PictureGlyph::none;
};

// Text at a position: (x, y) is the top-left of the text line, or with centred set, x is its centre.
struct PictureCaption {
    int x = 0;
    int y = 0;
    std::string_view text;
    bool centred = false;
};

// A framed rectangle: list areas, path bands, text fields, preview squares. The grey line lies on the
// rectangle's outermost pixels; the inside is filled.
struct PictureFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t fill = 0xFFFFFF;
};

struct DialogPicture {
    int width = 0;
    int height = 0;
    std::string_view heading = {};   // centred near the top; empty for none (strips)
    std::span<const PictureButton> buttons = {};
    std::span<const PictureCaption> captions = {};
    std::span<const PictureFrame> frames = {};
};

// Draws the picture with its top-left at (x, y) of a destination (pixels, width, height) in the
// current pixel format, clipped to it. The embedded font must be registered.
void dialog_picture_draw(const DialogPicture& picture, std::uint32_t* dst, int dst_w, int dst_h, int x, int y);

// The picture in the current pixel format (width x height pixels), drawn on the first call for this
// description and reused after. The description must live as long as the process (static data): the
// cache is keyed by its address.
const std::vector<std::uint32_t>& dialog_picture_pixels(const DialogPicture& picture);
// Frees every cached picture (a closed settings window gives its memory back); the next use draws anew.
void dialog_picture_cache_clear();

// Copies the cached picture into a surface with its top-left at (x, y).
void dialog_picture_blit(const DialogPicture& picture, Surface& surface, int x, int y);
// The picture enlarged `factor` times (its lines kept sharp, see enlarge_pixels_sharp) with its top-left at
// (x, y), for a scaled screen; a factor of 1 is dialog_picture_blit.
void dialog_picture_blit_scaled(const DialogPicture& picture, Surface& surface, int factor, int x = 0, int y = 0);

}  // namespace vestrik
