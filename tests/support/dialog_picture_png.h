// Test harness: writing a dialog picture as a PNG file a developer can look at.
//
//   write_dialog_picture_png(dir_chooser_picture(), "dir_chooser");
//   // -> <build tree>/dialog-pictures/dir_chooser.png
//
// The picture is drawn with the pixel format in force, read as 0xRRGGBB: the default format of unit
// tests, and the one of the harness's 24-bit Xvfb.
#pragma once

#include "settings/dialog_picture.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vestrik::test {

// Writes width x height 0xAARRGGBB pixels as an 8-bit RGBA PNG file (replaced atomically); false on
// failure. Tests use it for their icon files too.
bool write_png_argb(const std::filesystem::path& path, int width, int height, const std::uint32_t* pixels);

// The directory the pictures go to (created on demand).
std::filesystem::path dialog_picture_dir();

// Draws the picture and writes it as <dialog_picture_dir()>/<name>.png; returns the path, or an empty
// path when the file could not be written.
std::filesystem::path write_dialog_picture_png(const DialogPicture& picture, std::string_view name);

}  // namespace vestrik::test
