/*
 * Holds the constant pictures of the three chooser dialogs, built at compile time from the button
 * tables and geometry in the header, and hands out references to them that last for the whole run.
 * Each label is tied to its button by copying that button's table entry, so a button moved in the
 * header takes its label along.
 */
#include "settings/chooser_pictures.h"

namespace vestrik {

namespace {

// Only the directory chooser's use button carries a glyph.
constexpr PictureButton kDirLabels[] = {
    {kDirChooserButtons[0], "Use this Dir", PictureGlyph::arrow_down},
    {kDirChooserButtons[1], "Cancel"},
};
// A line around the selector.
constexpr PictureFrame kDirFrames[] = {
    {kDirChooserSelectorX - 1, kDirChooserSelectorY - 1, kDirChooserSelectorWidth + 2,
     kDirChooserSelectorHeight + 2},
};
constexpr DialogPicture kDirPicture{kDirChooserWidth, kDirChooserHeight, "Select Directory", kDirLabels, {},
                                    kDirFrames};

constexpr PictureButton kFileLabels[] = {
    {kFileStripButtons[0], "OK"},
    {kFileStripButtons[1], "Cancel"},
};
// The file strip has nothing but its two labelled buttons.
constexpr DialogPicture kFilePicture{kFileStripWidth, kStripHeight, {}, kFileLabels};

constexpr PictureButton kIconLabels[] = {
    {kIconStripButtons[0], "OK"},
    {kIconStripButtons[1], "Cancel"},
};
// The frame lies just outside the preview square, which the chooser fills.
constexpr PictureFrame kIconFrames[] = {
    {kIconPreviewX - 1, kIconPreviewY - 1, kIconPreviewSize + 2, kIconPreviewSize + 2},
};
// The icon strip adds one frame, placed one pixel outside the preview square on every side.
constexpr DialogPicture kIconPicture{kIconStripWidth, kStripHeight, {}, kIconLabels, {}, kIconFrames};

}  // namespace

const DialogPicture& dir_chooser_picture()
{
    return kDirPicture;
}

const DialogPicture& file_chooser_strip_picture()
{
    return kFilePicture;
}

const DialogPicture& icon_chooser_strip_picture()
{
    return kIconPicture;
}

}  // namespace vestrik
