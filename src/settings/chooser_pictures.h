// The button tables and pictures of the three chooser dialogs: the directory chooser's 640 x 480
// background and the strips along the bottom of the file and icon choosers. The strips' tables are in
// strip coordinates; a chooser places them with dialog_buttons_moved where it draws the strip.
#pragma once

#include "settings/dialog_button.h"
#include "settings/dialog_picture.h"

#include <array>

namespace vestrik {

inline constexpr int kDirChooserWidth = 640;
inline constexpr int kDirChooserHeight = 480;
inline constexpr std::array<DialogButton, 2> kDirChooserButtons{{
    {45, 36, 176, 34, 'O'},  // use the shown directory
    {10, 449, 65, 24, 'C'},  // cancel
}};
// Where the directory selector lies in the directory chooser.
inline constexpr int kDirChooserSelectorX = 8;
inline constexpr int kDirChooserSelectorY = 78;
inline constexpr int kDirChooserSelectorWidth = 621;
inline constexpr int kDirChooserSelectorHeight = 364;

inline constexpr int kChooserOk = 1;
inline constexpr int kChooserCancel = 2;

inline constexpr int kFileStripWidth = 154;
inline constexpr int kStripHeight = 43;
inline constexpr std::array<DialogButton, 2> kFileStripButtons{{
    {11, 7, 64, 26, kChooserOk},
    {78, 7, 64, 26, kChooserCancel},
}};

inline constexpr int kIconStripWidth = 200;
inline constexpr std::array<DialogButton, 2> kIconStripButtons{{
    {7, 8, 64, 26, kChooserOk},
    {127, 8, 64, 26, kChooserCancel},
}};
// The 32 x 32 preview square in the icon strip.
inline constexpr int kIconPreviewX = 84;
inline constexpr int kIconPreviewY = 6;
inline constexpr int kIconPreviewSize = 32;

const DialogPicture& dir_chooser_picture();
const DialogPicture& file_chooser_strip_picture();
const DialogPicture& icon_chooser_strip_picture();

}  // namespace vestrik
