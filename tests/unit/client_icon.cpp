#include "panel/client_icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace vestrik {
namespace {

// Appends a w x h image whose pixels all hold tag.
void add_image(std::vector<std::uint64_t>& list, std::uint64_t w, std::uint64_t h, std::uint64_t tag)
{
    list.push_back(w);
    list.push_back(h);
    list.insert(list.end(), w * h, tag);
}

TEST(ClientIcon, PicksTheLargestThatFitsElseTheLargestOfAll)
{
    std::vector<std::uint64_t> three;
    add_image(three, 16, 16, 1);
    add_image(three, 32, 32, 2);
    add_image(three, 48, 48, 3);
    std::vector<std::uint64_t> two;
    add_image(two, 32, 32, 2);
    add_image(two, 48, 48, 3);
    std::vector<std::uint64_t> ties;   // equal areas: the earlier wins, fitting or not
    add_image(ties, 8, 2, 1);
    add_image(ties, 4, 4, 2);
    add_image(ties, 40, 10, 3);
    add_image(ties, 20, 20, 4);

    struct Case {
        const std::vector<std::uint64_t>* list;
        unsigned max;
        std::uint32_t w, h;
        std::uint64_t tag;
        bool fits;
    } cases[] = {
        {&three, 40, 32, 32, 2, true},
        {&three, 24, 16, 16, 1, true},
        {&three, 48, 48, 48, 3, true},
        {&two, 24, 48, 48, 3, false},
        {&ties, 8, 8, 2, 1, true},
        {&ties, 1, 40, 10, 3, false},
    };
    for (const Case& c : cases) {
        auto choice = client_icon_choose(*c.list, c.max, c.max);
        ASSERT_TRUE(choice) << c.max;
        EXPECT_EQ(choice->width, c.w) << c.max;
        EXPECT_EQ(choice->height, c.h) << c.max;
        EXPECT_EQ(choice->fits, c.fits) << c.max;
        EXPECT_EQ((*c.list)[choice->offset], c.tag) << c.max;
    }
}

TEST(ClientIcon, HostileHeadersEndTheWalkWithoutReadingPastTheList)
{
    std::vector<std::uint64_t> good;
    add_image(good, 2, 2, 7);

    struct Case {
        const char* what;
        std::vector<std::uint64_t> tail;
    } cases[] = {
        {"2^31 square", {1ull << 31, 1ull << 31, 1, 2, 3}},
        {"product overflows 64 bits", {1ull << 32, 1ull << 33}},
        {"all ones", {~0ull, ~0ull, 5}},
        {"one pixel short", {3, 3, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"header only", {1}},
        {"zero width, huge height", {0, ~0ull}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> list = good;
        list.insert(list.end(), c.tail.begin(), c.tail.end());
        auto choice = client_icon_choose(list, 16, 16);
        ASSERT_TRUE(choice) << c.what;
        EXPECT_EQ(choice->offset, 2u) << c.what;
        EXPECT_EQ(choice->width, 2u) << c.what;

        auto alone = client_icon_choose(c.tail, 16, 16);
        EXPECT_FALSE(alone) << c.what;
    }
    EXPECT_FALSE(client_icon_choose({}, 16, 16));
}

TEST(ClientIcon, EmptyImagesAreSkippedButTheWalkGoesOn)
{
    std::vector<std::uint64_t> list;
    add_image(list, 0, 5, 0);
    add_image(list, 7, 0, 0);
    add_image(list, 3, 1, 9);
    auto choice = client_icon_choose(list, 16, 16);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->width, 3u);
    EXPECT_EQ(list[choice->offset], 9u);
}

TEST(ClientIcon, ImagesOverTheAreaCapAreSkippedButTheWalkGoesOn)
{
    std::vector<std::uint64_t> list;
    add_image(list, 1025, 1024, 1);   // one row over 1024 x 1024
    add_image(list, 32, 32, 2);
    auto choice = client_icon_choose(list, 16, 16);   // nothing fits: the largest usable one
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->width, 32u);
    EXPECT_FALSE(choice->fits);
    EXPECT_EQ(list[choice->offset], 2u);

    list.resize(2 + 1025 * 1024);
    EXPECT_FALSE(client_icon_choose(list, 2000, 2000));
    add_image(list, 1024, 1024, 3);   // exactly at the cap: usable
    choice = client_icon_choose(list, 2000, 2000);
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->fits);
    EXPECT_EQ(list[choice->offset], 3u);
}

// WM_HINTS icon pixmaps: bitmaps are black on white, colour pixmaps go through the visual's masks
// (of any width), and the mask decides the alpha.
TEST(ClientIcon, PixmapPixelsBecomeArgb)
{
    struct Case {
        const char* name;
        PixmapFormat format;
        std::vector<unsigned long> pixels;
        std::vector<std::uint8_t> mask;
        std::vector<std::uint32_t> expected;
    };
    const PixmapFormat rgb888{24, 0xFF0000, 0x00FF00, 0x0000FF};
    const PixmapFormat rgb565{16, 0xF800, 0x07E0, 0x001F};
    const std::vector<Case> cases = {
        {"bitmap", {1, 0, 0, 0}, {1, 0, 3, 2}, {}, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"888 with mask", rgb888, {0x123456, 0xFFFFFF, 0, 0xFF00FF}, {1, 0, 1, 0},
         {0xFF123456, 0x00FFFFFF, 0xFF000000, 0x00FF00FF}},
        {"565", rgb565, {0xF800, 0x07E0, 0x001F, 0xFFFF}, {}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client_icon_from_pixmap(c.pixels, 2, 2, c.format, c.mask), c.expected) << c.name;

    // Sizes that disagree, and a colour format without masks, give nothing.
    const std::vector<unsigned long> four(4, 1);
    EXPECT_TRUE(client_icon_from_pixmap(four, 2, 3, rgb888).empty());
    EXPECT_TRUE(client_icon_from_pixmap(four, 2, 2, rgb888, std::vector<std::uint8_t>(3, 1)).empty());
    EXPECT_TRUE(client_icon_from_pixmap(four, 2, 2, PixmapFormat{24, 0, 0, 0}).empty());
    EXPECT_TRUE(client_icon_from_pixmap({}, 0, 0, rgb888).empty());
}

}  // namespace
}  // namespace vestrik
