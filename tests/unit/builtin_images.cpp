// Built-in images: the names and sizes callers rely on, exact-name lookup, and the pixel format.
#include "gfx/builtin_images.h"

#include <gtest/gtest.h>

#include <string>

namespace vestrik {
namespace {

// Name and pixel size of one built-in image as callers expect them.
struct Expected {
    const char* name;
    std::uint32_t width, height;
};
// Must list every built-in image: EveryNameHasItsSize compares its count with
// builtin_image_table().
const Expected kImages[] = {
    {":cat-accessories.png", 16, 16}, {":cat-development.png", 16, 16}, {":cat-games.png", 16, 16},
    {":cat-graphics.png", 16, 16},    {":cat-internet.png", 16, 16},    {":cat-multimedia.png", 16, 16},
    {":cat-office.png", 16, 16},      {":cat-other.png", 16, 16},       {":cat-settings.png", 16, 16},
    {":cat-system.png", 16, 16},      {":menubutton.png", 40, 20},      {":self-settings.png", 16, 16},
    {":default-button.png", 18, 18},  {":folder.png", 16, 16},
};

TEST(BuiltinImage, EveryNameHasItsSize)
{
    for (const Expected& e : kImages) {
        const auto image = builtin_image(e.name);
        ASSERT_TRUE(image) << e.name;
        EXPECT_EQ(image->width, e.width) << e.name;
        EXPECT_EQ(image->height, e.height) << e.name;
        EXPECT_TRUE(image->is_builtin()) << e.name;
        // A built-in image holds no owned buffer, yet pixels() must still point at data.
        EXPECT_TRUE(image->owned.empty()) << e.name;
        EXPECT_NE(image->pixels(), nullptr) << e.name;
    }
    EXPECT_EQ(builtin_image_table().size(), std::size(kImages));
}

TEST(BuiltinImage, OnlyExactNamesMatch)
{
    using namespace std::string_literals;
    // Near misses: prefixes, a wrong extension, trailing space, a doubled extension, a missing
    // colon, other case and a path ending in a name. The ""s literal keeps the embedded NUL that a
    // C string would cut off.
    const std::string misses[] = {
        "",
        ":",
        ":menubutton",
        ":menubutton.pn",
        ":menubutton.png ",
        ":menubutton.png.png",
        "menubutton.png",
        ":MENUBUTTON.PNG",
        ":menubutton.png\0"s,
        "/usr/share/icons/:folder.png",
    };
    for (const std::string& name : misses)
        EXPECT_FALSE(builtin_image(name)) << '"' << name << '"';
}

TEST(BuiltinImage, PixelsHaveStraightAlpha)
{
    // Each picture has an opaque body and soft or transparent edges. Straight alpha shows where a translucent
    // pixel carries a colour brighter than its alpha, which a premultiplied picture never has.
    bool any_unpremultiplied = false;
    for (const Expected& e : kImages) {
        const auto image = builtin_image(e.name);
        ASSERT_TRUE(image) << e.name;
        const std::uint32_t* p = image->pixels();
        int translucent = 0, opaque = 0;
        // Each pixel is packed ARGB with alpha in the top byte.
        for (std::uint32_t i = 0; i < image->width * image->height; ++i) {
            const std::uint32_t a = p[i] >> 24;
            translucent += a < 255;
            opaque += a == 255;
            const std::uint32_t r = p[i] >> 16 & 0xff, g = p[i] >> 8 & 0xff, b = p[i] & 0xff;
            // Premultiplied, every channel is at most alpha; one channel above it shows straight
            // alpha.
            if (a > 0 && a < 255 && (r > a || g > a || b > a))
                any_unpremultiplied = true;
        }
        EXPECT_GT(translucent, 0) << e.name;
        EXPECT_GT(opaque, 0) << e.name;
    }
    // One such pixel across all the images is enough, since dark translucent pixels pass either
    // way.
    EXPECT_TRUE(any_unpremultiplied);
}

} // namespace
} // namespace vestrik
