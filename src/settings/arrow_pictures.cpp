/*
 * Builds the four arrow pictures from two 16 row text drawings, each made once on first use, and
 * keeps enlarged copies for larger factors. Each down picture is its up drawing read from the
 * bottom row first, so each pair shares one drawing. The references handed out stay valid for the
 * whole run, since they point at function statics or at map entries.
 */
#include "settings/arrow_pictures.h"

#include "gfx/scale.h"

#include <array>
#include <map>
#include <string_view>
#include <utility>

namespace vestrik {

namespace {

// '#' opaque black, '+' half-transparent black (smooths the slopes), '.' transparent.
using Art = std::array<std::string_view, kArrowPictureSize>;

constexpr Art kChevronUp{
    "................", "................", "................", "................",
    ".......++.......", "......+##+......", ".....+####+.....", "....+##++##+....",
    "...+##+..+##+...", "..+##+....+##+..", ".+##+......+##+.", ".+#+........+#+.",
    "................", "................", "................", "................",
};

constexpr Art kNotchedUp{
    "................", "................", "................", ".......##.......",
    "......+##+......", "......####......", ".....+####+.....", ".....######.....",
    "....+######+....", "....########....", "...+###++###+...", "...###+..+###...",
    "..+##+....+##+..", "................", "................", "................",
};

// Each character becomes one pixel, in row order, and flipped reads the rows from the last one,
// mirroring the drawing top to bottom. Every row must hold kArrowPictureSize characters for the
// pixel count to match width times height.
Image picture_from_art(const Art& art, bool flipped)
{
    Image image;
    image.width = kArrowPictureSize;
    image.height = kArrowPictureSize;
    image.owned.reserve(kArrowPictureSize * kArrowPictureSize);
    for (int row = 0; row < kArrowPictureSize; ++row) {
        const std::string_view line = art[static_cast<std::size_t>(flipped ? kArrowPictureSize - 1 - row : row)];
        for (const char c : line)
            image.owned.push_back(c == '#' ? 0xFF000000u : c == '+' ? 0x80000000u : 0u);
    }
    return image;
}

}  // namespace

const Image& list_arrow_up_picture()
{
    // Built on the first call only; later calls return the same object.
    static const Image image = picture_from_art(kChevronUp, false);
    return image;
}

const Image& list_arrow_down_picture()
{
    static const Image image = picture_from_art(kChevronUp, true);
    return image;
}

const Image& selector_arrow_up_picture()
{
    static const Image image = picture_from_art(kNotchedUp, false);
    return image;
}

const Image& selector_arrow_down_picture()
{
    static const Image image = picture_from_art(kNotchedUp, true);
    return image;
}

const Image& arrow_picture_scaled(const Image& picture, int factor)
{
    if (factor <= 1)
        return picture;
    // Keyed by the picture's address, which suits pictures that live for the whole run, like the
    // four above. Entries of a std::map do not move when others are added, so references already
    // returned stay valid.
    static std::map<std::pair<const Image*, int>, Image> enlarged;
    auto [it, added] = enlarged.try_emplace({&picture, factor});
    if (added) {
        const int side = kArrowPictureSize * factor;
        // A failed enlargement is stored as an empty image of width 0. It is then never retried,
        // and the unscaled picture is returned for that picture and factor from then on.
        it->second = enlarge_image(picture, side, side).value_or(Image{});
    }
    return it->second.width ? it->second : picture;
}

}  // namespace vestrik
