#include "panel/client_icon.h"

#include <gtest/gtest.h>

#include <string>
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

// Offered sizes (w x h, in list order) -> the one chosen for a box, and whether it covers the box (then
// it is shrunk or shown as it is; otherwise grown).
TEST(ClientIcon, PicksTheSmallestThatCoversTheBoxElseTheLargest)
{
    struct Size {
        std::uint64_t w, h;
    };
    struct Case {
        std::vector<Size> offered;
        unsigned max_w, max_h;
        std::size_t chosen;   // index into offered
        bool covers;
    } cases[] = {
        {{{16, 16}, {48, 48}}, 32, 32, 1, true},                        // 48 shrunk, not 16 grown
        {{{48, 48}, {16, 16}}, 32, 32, 0, true},                        // order does not matter
        {{{16, 16}, {32, 32}, {48, 48}}, 32, 32, 1, true},              // the exact size, as it is
        {{{16, 16}, {32, 32}, {48, 48}}, 40, 40, 2, true},
        {{{16, 16}, {32, 32}, {48, 48}}, 24, 24, 1, true},
        {{{256, 256}, {128, 128}, {64, 64}}, 16, 16, 2, true},         // the fewest pixels to fetch
        {{{16, 16}}, 32, 32, 0, false},                                  // only smaller: grown
        {{{16, 16}, {24, 24}, {22, 22}}, 32, 32, 1, false},             // the largest of the smaller
        {{{64, 16}, {24, 24}}, 32, 32, 0, false},                       // wide but short: by area
        {{{64, 16}, {40, 40}}, 32, 32, 1, true},                        // covers in both directions
        {{{8, 2}, {4, 4}, {40, 10}, {20, 20}}, 8, 8, 2, true},          // equal areas: the earlier
        {{{8, 2}, {4, 4}, {40, 10}, {20, 20}}, 1, 1, 0, true},
        {{{8, 2}, {4, 4}}, 16, 16, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> list;
        std::string offered;
        for (std::size_t i = 0; i < c.offered.size(); ++i) {
            add_image(list, c.offered[i].w, c.offered[i].h, i);
            offered += std::to_string(c.offered[i].w) + "x" + std::to_string(c.offered[i].h) + " ";
        }
        const std::string label = offered + "for " + std::to_string(c.max_w) + "x" + std::to_string(c.max_h);
        auto choice = client_icon_choose(list, c.max_w, c.max_h);
        ASSERT_TRUE(choice) << label;
        EXPECT_EQ(list[choice->offset], c.chosen) << label;
        EXPECT_EQ(choice->width, c.offered[c.chosen].w) << label;
        EXPECT_EQ(choice->height, c.offered[c.chosen].h) << label;
        EXPECT_EQ(choice->covers, c.covers) << label;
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
    auto choice = client_icon_choose(list, 16, 16);   // the smallest usable one that covers 16 x 16
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->width, 32u);
    EXPECT_TRUE(choice->covers);
    EXPECT_EQ(list[choice->offset], 2u);

    list.resize(2 + 1025 * 1024);
    EXPECT_FALSE(client_icon_choose(list, 2000, 2000));
    add_image(list, 1024, 1024, 3);   // exactly at the cap: usable
    choice = client_icon_choose(list, 2000, 2000);
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->covers);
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
