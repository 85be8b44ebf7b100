// Dialog pictures: drawn from their tables, with every mark inside a button, frame, caption or the
// heading band, and written as PNG files under the build tree for a developer to look at.
// gtest before Xlib: Xlib's None/Bool macros break gtest's headers.
#include <gtest/gtest.h>

#include "settings/chooser_pictures.h"
#include "settings/dialog_picture.h"
#include "support/dialog_picture_png.h"

#include "gfx/draw.h"
#include "gfx/start.h"
#include "gfx/font.h"

#include <filesystem>
#include <vector>

namespace vestrik {
namespace {

// Colours are compared as 0xRRGGBB after masking off the top byte, so any bits above 23 in a
// stored pixel never affect a comparison with this background.
constexpr std::uint32_t kWhite = 0xFFFFFF;

class DialogPictureTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite, before its first test, so every test below draws through
        // a started gfx layer.
        gfx_start(16, 8, 0);
    }
};

// The name appears in every failure message and is also passed to the PNG writer as the file name
// for that picture.
struct Picture {
    const char* name;
    const DialogPicture& picture;
};

std::vector<Picture> chooser_pictures()
{
    return {{"dir_chooser", dir_chooser_picture()},
            {"file_chooser_strip", file_chooser_strip_picture()},
            {"icon_chooser_strip", icon_chooser_strip_picture()}};
}

// Half-open test: with rx 10 and rw 5 the columns 10 to 14 are inside and 15 is not, which matches
// the button and frame extents used below.
bool inside(int x, int y, int rx, int ry, int rw, int rh)
{
    return rx <= x && x < rx + rw && ry <= y && y < ry + rh;
}

TEST_F(DialogPictureTest, ButtonsAreDoubleFramedAndLabelledInsideTheirRectangles)
{
    for (const Picture& p : chooser_pictures()) {
        const DialogPicture& pic = p.picture;
        const std::vector<std::uint32_t>& px = dialog_picture_pixels(pic);
        // Pixels are row-major, one word per pixel, so the buffer must hold exactly width times
        // height words before indexing with y * width + x.
        ASSERT_EQ(px.size(), static_cast<std::size_t>(pic.width) * pic.height) << p.name;
        auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * pic.width + x] & 0xFFFFFF; };
        for (const PictureButton& b : pic.buttons) {
            const DialogButton& r = b.button;
            // Corners at offsets 0, 1 and 2 give a black outer frame, a one-pixel white gap and a
            // black inner frame, so a label can only start at offset 3.
            EXPECT_EQ(at(r.x, r.y), 0u) << p.name << " outer frame of " << b.label;
            EXPECT_EQ(at(r.x + r.width - 1, r.y + r.height - 1), 0u) << p.name << " " << b.label;
            EXPECT_EQ(at(r.x + 1, r.y + 1), kWhite) << p.name << " gap between the frames of " << b.label;
            EXPECT_EQ(at(r.x + 2, r.y + 2), 0u) << p.name << " inner frame of " << b.label;
            int ink = 0;
            // Counts non-white pixels in the interior, shrunk by 3 on every side to skip both
            // frames; more than 20 shows some label text was drawn.
            for (int y = r.y + 3; y < r.y + r.height - 3; ++y)
                for (int x = r.x + 3; x < r.x + r.width - 3; ++x)
                    ink += at(x, y) != kWhite;
            EXPECT_GT(ink, 20) << p.name << " label of " << b.label;
        }
        // Nothing is drawn outside the elements the description names.
        int stray = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                if (at(x, y) == kWhite)
                    continue;
                // The top 40 rows count as the heading band only when the picture has a heading,
                // so a picture without one may not draw there outside its buttons and frames.
                bool placed = !pic.heading.empty() && y < 40;
                for (const PictureButton& b : pic.buttons)
                    placed = placed || inside(x, y, b.button.x, b.button.y, b.button.width, b.button.height);
                for (const PictureFrame& f : pic.frames)
                    placed = placed || inside(x, y, f.x, f.y, f.width, f.height);
                stray += !placed;
            }
        }
        EXPECT_EQ(stray, 0) << p.name;
    }
}

TEST_F(DialogPictureTest, HeadingIsCentredNearTheTop)
{
    const DialogPicture& pic = dir_chooser_picture();
    const std::vector<std::uint32_t>& px = dialog_picture_pixels(pic);
    int left = pic.width, right = -1;
    // Only the top 34 rows are scanned, which holds the heading of the directory chooser picture.
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < pic.width; ++x)
            if ((px[static_cast<std::size_t>(y) * pic.width + x] & 0xFFFFFF) != kWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    // Integer midpoint of the ink extent: left 100 and right 201 give 150, which must lie within 3
    // pixels of half the width.
    EXPECT_NEAR((left + right) / 2, pic.width / 2, 3);
}

TEST_F(DialogPictureTest, CachedPictureIsDrawnOnceAndMatchesADirectDrawing)
{
    const DialogPicture& pic = icon_chooser_strip_picture();
    const std::vector<std::uint32_t>& first = dialog_picture_pixels(pic);
    // Equal addresses show the second call returns the same cached vector instead of drawing a new
    // one.
    EXPECT_EQ(&first, &dialog_picture_pixels(pic));
    std::vector<std::uint32_t> direct(first.size());
    // Drawing into a fresh full-size buffer at origin 0,0 must give exactly the cached pixels.
    dialog_picture_draw(pic, direct.data(), pic.width, pic.height, 0, 0);
    EXPECT_EQ(direct, first);
}

TEST_F(DialogPictureTest, WritesEachPictureAsAPngUnderTheBuildTree)
{
    for (const Picture& p : chooser_pictures()) {
        const std::filesystem::path path = test::write_dialog_picture_png(p.picture, p.name);
        // An empty path means the writer failed; a file of 100 bytes or less is not counted as
        // holding a picture.
        ASSERT_FALSE(path.empty()) << p.name;
        EXPECT_GT(std::filesystem::file_size(path), 100u) << path;
    }
}

}  // namespace
}  // namespace vestrik
