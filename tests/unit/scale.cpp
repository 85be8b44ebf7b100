// Scaling images: output sizes from the step recurrence, linear-light averaging, smooth growing, declined
// calls.
#include "gfx/scale.h"

#include "gfx/gamma_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace vestrik {
namespace {

Image make_image(std::uint32_t w, std::uint32_t h, std::uint32_t (*pixel)(std::uint32_t x, std::uint32_t y))
{
    Image img;
    img.width = w;
    img.height = h;
    img.owned.resize(std::size_t(w) * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            img.owned[std::size_t(y) * w + x] = pixel(x, y);
    return img;
}

std::uint32_t grey(std::uint32_t, std::uint32_t)
{
    return 0xFF808080;
}

TEST(ShrinkImage, OutputSizes)
{
    struct Case {
        std::uint32_t w, h, max_w, max_h;
        std::uint32_t out_w, out_h; // 0: declined
    };
    const Case cases[] = {
        {32, 32, 16, 16, 16, 16}, {24, 24, 16, 16, 16, 16}, {48, 48, 16, 16, 16, 16}, {32, 16, 16, 16, 16, 8},
        {64, 32, 16, 16, 16, 8},  {20, 40, 16, 16, 8, 16},  {100, 10, 16, 16, 16, 1}, {10, 100, 16, 16, 1, 10},
        {16, 16, 16, 16, 0, 0},   {12, 12, 16, 16, 0, 0},   {32, 32, 0, 16, 0, 0},    {32, 32, 16, 0, 0, 0},
        {0, 32, 16, 16, 0, 0},    {32, 0, 16, 16, 0, 0},    {40, 20, 32, 32, 32, 16},
        // Steps of a third or two thirds fall short of 1 in double precision; the sizes still come out whole.
        {48, 48, 32, 32, 32, 32}, {96, 96, 32, 32, 32, 32}, {72, 72, 24, 24, 24, 24}, {36, 36, 24, 24, 24, 24},
        {1000, 1000, 24, 24, 24, 24}, {256, 256, 22, 22, 22, 22}, {48, 24, 32, 32, 32, 16},
    };
    for (const Case& k : cases) {
        const Image src = make_image(k.w, k.h, grey);
        const auto out = shrink_image(src, k.max_w, k.max_h);
        const std::string label = std::to_string(k.w) + "x" + std::to_string(k.h) + " into " +
                                  std::to_string(k.max_w) + "x" + std::to_string(k.max_h);
        if (k.out_w == 0) {
            EXPECT_FALSE(out) << label;
            continue;
        }
        ASSERT_TRUE(out) << label;
        EXPECT_EQ(out->width, k.out_w) << label;
        EXPECT_EQ(out->height, k.out_h) << label;
        EXPECT_EQ(out->owned.size(), std::size_t(k.out_w) * k.out_h) << label;
        EXPECT_FALSE(out->is_builtin()) << label;
    }
}

TEST(ShrinkImage, AveragesInLinearLight)
{
    struct Case {
        const char* name;
        std::uint32_t w, h;
        std::uint32_t (*pixel)(std::uint32_t, std::uint32_t);
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"black/white checkerboard", 32, 32,
         [](std::uint32_t x, std::uint32_t y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; },
         0xFFBABABA},
        {"solid red", 2, 2, [](std::uint32_t, std::uint32_t) { return 0xFFFF0000u; }, 0xFFFF0000},
        {"transparent/opaque checkerboard", 2, 2,
         [](std::uint32_t x, std::uint32_t y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0x00000000u; },
         0xBABABABA},
    };
    for (const Case& k : cases) {
        const auto out = shrink_image(make_image(k.w, k.h, k.pixel), k.w / 2, k.h / 2);
        ASSERT_TRUE(out) << k.name;
        for (std::uint32_t p : out->owned)
            ASSERT_EQ(p, k.expected) << k.name << std::hex << " got " << p;
    }
}

TEST(ShrinkImage, KeepsPixelPositions)
{
    // Quadrants of pure colours: each output pixel must be its own quadrant's colour, untouched by the
    // others.
    const auto quadrants = [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF};
        return colours[(y / 4) * 2 + x / 4];
    };
    const auto out = shrink_image(make_image(8, 8, quadrants), 2, 2);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->owned, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF}));
}

TEST(ShrinkImage, ReadsBuiltinPixels)
{
    static const std::uint32_t pixels[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    Image img;
    img.width = 2;
    img.height = 2;
    img.builtin = pixels;
    const auto out = shrink_image(img, 1, 1);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->owned, std::vector<std::uint32_t>{0xFF0000FF});
}

TEST(ShrinkImage, DeclinesPixelStoreSmallerThanSize)
{
    Image img = make_image(4, 4, grey);
    img.owned.resize(15);
    EXPECT_FALSE(shrink_image(img, 2, 2));
    img.width = 0xFFFFFFFF;
    img.height = 0xFFFFFFFF;
    EXPECT_FALSE(shrink_image(img, 2, 2));
}

TEST(ShrinkImage, ThirdsKeepEveryRowAndColumn)
{
    // 48 -> 32 takes steps of two thirds: the last output row and column must be averaged like the rest,
    // not left transparent.
    const auto out = shrink_image(make_image(48, 48, grey), 32, 32);
    ASSERT_TRUE(out);
    for (std::uint32_t p : out->owned)
        ASSERT_NEAR(static_cast<int>(p >> 24), 255, 1) << std::hex << p;
}

// A pattern of four quadrants, red, green, blue and yellow, opaque.
std::uint32_t quadrant_colour(std::uint32_t x, std::uint32_t y, std::uint32_t side)
{
    const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    return colours[(y >= side / 2) * 2 + (x >= side / 2)];
}

TEST(FitImage, SizesTakenFromTheBox)
{
    struct Case {
        std::uint32_t w, h, max_w, max_h;
        std::uint32_t out_w, out_h;   // 0: declined, the image is shown as it is
    };
    const Case cases[] = {
        {16, 16, 32, 32, 32, 32}, {16, 16, 24, 24, 24, 24}, {1, 1, 32, 32, 32, 32},   // grown
        {16, 8, 32, 32, 32, 16},  {8, 16, 32, 32, 16, 32},  {10, 3, 32, 32, 32, 10},  // proportions kept
        {48, 48, 32, 32, 32, 32}, {48, 24, 24, 24, 24, 12}, {48, 8, 32, 32, 32, 5},   // shrunk
        {16, 16, 32, 16, 0, 0},   {32, 32, 32, 32, 0, 0},                              // already fills
        {16, 16, 0, 32, 0, 0},    {0, 16, 32, 32, 0, 0},    {16, 16, 2048, 2048, 0, 0},
    };
    for (const Case& k : cases) {
        const auto out = fit_image(make_image(k.w, k.h, grey), k.max_w, k.max_h);
        const std::string label = std::to_string(k.w) + "x" + std::to_string(k.h) + " into " +
                                  std::to_string(k.max_w) + "x" + std::to_string(k.max_h);
        if (k.out_w == 0) {
            EXPECT_FALSE(out) << label;
            continue;
        }
        ASSERT_TRUE(out) << label;
        EXPECT_EQ(out->width, k.out_w) << label;
        EXPECT_EQ(out->height, k.out_h) << label;
        ASSERT_EQ(out->owned.size(), std::size_t(k.out_w) * k.out_h) << label;
        // Grey stays grey, scaled either way.
        for (std::uint32_t p : out->owned)
            ASSERT_EQ(p, 0xFF808080u) << label << std::hex << " got " << p;
    }
}

TEST(GrowImage, SmoothWithinAndSharpNowhereElse)
{
    Image src;
    src.width = src.height = 16;
    src.owned.resize(256);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            src.owned[y * 16 + x] = quadrant_colour(x, y, 16);
    const auto out = grow_image(src, 32, 32);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->owned.size(), 32u * 32u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return out->owned[y * 32 + x]; };
    // Each quadrant keeps its colour exactly away from the seams, the corners included.
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            if ((x < 14 || x > 17) && (y < 14 || y > 17)) {
                ASSERT_EQ(at(x, y), quadrant_colour(x, y, 32)) << x << "," << y;
            }
    // Across the seam between red and green the colours blend, in linear light: both channels lit.
    const std::uint32_t seam = at(15, 4);
    EXPECT_GT(seam >> 16 & 0xff, 0x80u);
    EXPECT_GT(seam >> 8 & 0xff, 0x40u);
    EXPECT_EQ(seam >> 24, 0xFFu);
}

TEST(GrowImage, TransparentNeighboursLendNoColour)
{
    // White opaque left half, transparent black right half: the blend fades out but stays white.
    Image src;
    src.width = 2;
    src.height = 1;
    src.owned = {0xFFFFFFFF, 0x00000000};
    const auto out = grow_image(src, 8, 4);
    ASSERT_TRUE(out);
    for (std::uint32_t y = 0; y < 4; ++y) {
        const std::uint32_t* row = out->owned.data() + y * 8;
        EXPECT_EQ(row[0], 0xFFFFFFFFu);
        EXPECT_EQ(row[7], 0u);
        for (int x = 1; x < 7; ++x) {
            EXPECT_LE(row[x] >> 24, row[x - 1] >> 24) << x;
            if (row[x] >> 24) {
                EXPECT_EQ(row[x] & 0xFFFFFF, 0xFFFFFFu) << x << std::hex << " got " << row[x];
            }
        }
    }
}

TEST(GrowImage, Declines)
{
    const Image img = make_image(4, 4, grey);
    EXPECT_FALSE(grow_image(img, 4, 4));
    EXPECT_FALSE(grow_image(img, 2, 8));
    EXPECT_FALSE(grow_image(img, kGrowMaxSide + 1, 8));
    Image torn = img;
    torn.owned.resize(15);
    EXPECT_FALSE(grow_image(torn, 8, 8));
    EXPECT_FALSE(fit_image(torn, 8, 8));
}

// Enlarging: sizes, flat areas kept exactly, a smooth step between two colours, transparent pixels
// lending no colour, and what is declined.
TEST(EnlargeImage, SizesFlatAreasEdgesAndAlpha)
{
    const Image flat = make_image(3, 2, grey);
    const std::optional<Image> twice = enlarge_image(flat, 6, 4);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->width, 6u);
    EXPECT_EQ(twice->height, 4u);
    for (std::uint32_t p : twice->owned)
        EXPECT_EQ(p, 0xFF808080u);

    // Black | white, doubled: the outer pixels keep their colour, the two at the seam blend a quarter.
    const Image step = make_image(2, 1, [](std::uint32_t x, std::uint32_t) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    const std::optional<Image> wide = enlarge_image(step, 4, 1);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->owned, (std::vector<std::uint32_t>{0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}));

    // A red pixel beside a transparent black one: the seam fades out in alpha but stays red.
    const Image edge = make_image(2, 1, [](std::uint32_t x, std::uint32_t) { return x ? 0x00000000u : 0xFFFF0000u; });
    const std::optional<Image> faded = enlarge_image(edge, 4, 1);
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->owned[1], 0xBFFF0000u);
    EXPECT_EQ(faded->owned[2], 0x40FF0000u);
    EXPECT_EQ(faded->owned[3] >> 24, 0u);

    // Without alpha every channel is filtered alike, the top byte too.
    const std::uint32_t screen[] = {0x00000000, 0x00FFFFFF};
    EXPECT_EQ(enlarge_pixels(screen, 2, 1, 4, 1, false),
              (std::vector<std::uint32_t>{0x00000000, 0x00404040, 0x00BFBFBF, 0x00FFFFFF}));

    EXPECT_FALSE(enlarge_image(Image{}, 4, 4));
    EXPECT_FALSE(enlarge_image(flat, 0, 4));
    EXPECT_FALSE(enlarge_image(flat, 5000, 5000)) << "past kEnlargeMaxPixels";
    EXPECT_TRUE(enlarge_pixels(std::span<const std::uint32_t>(flat.owned).first(5), 3, 2, 6, 4, false).empty());
}

// Sharp enlarging: a one-pixel line stays one colour, twice as thick; a diagonal step is rounded; by 3
// pixels repeat; factors out of 1..4 are declined.
TEST(EnlargeImage, SharpFactorsKeepLinesWhole)
{
    constexpr std::uint32_t K = 0, W = 0xFFFFFF;
    // A vertical black line in white, 3 x 2.
    const std::uint32_t line[] = {W, K, W, W, K, W};
    EXPECT_EQ(enlarge_pixels_sharp(line, 3, 2, 2),
              (std::vector<std::uint32_t>{W, W, K, K, W, W, W, W, K, K, W, W, W, W, K, K, W, W, W, W, K, K, W, W}));
    // A black diagonal: the white pixel beside two of its steps gives them the corner where they meet,
    // and keeps the far one.
    const std::uint32_t diagonal[] = {K, W, W, W, K, W, W, W, K};
    const std::vector<std::uint32_t> rounded = enlarge_pixels_sharp(diagonal, 3, 3, 2);
    ASSERT_EQ(rounded.size(), 36u);
    EXPECT_EQ(rounded[1 * 6 + 2], K);   // pixel (1, 0), its bottom-left quarter
    EXPECT_EQ(rounded[0 * 6 + 3], W);   // its top-right quarter
    EXPECT_EQ(rounded[2 * 6 + 1], K);   // pixel (0, 1), its top-right quarter
    const std::uint32_t two[] = {K, W};
    EXPECT_EQ(enlarge_pixels_sharp(two, 2, 1, 3), (std::vector<std::uint32_t>{K, K, K, W, W, W, K, K, K, W, W, W,
                                                                             K, K, K, W, W, W}));
    EXPECT_EQ(enlarge_pixels_sharp(two, 2, 1, 4).size(), 32u);
    EXPECT_EQ(enlarge_pixels_sharp(two, 2, 1, 1), (std::vector<std::uint32_t>{K, W}));
    EXPECT_TRUE(enlarge_pixels_sharp(two, 2, 1, 5).empty());
    EXPECT_TRUE(enlarge_pixels_sharp(two, 3, 1, 2).empty()) << "fewer pixels than the size";
}

// The generated tables stand in for per-pixel pow calls: they must give exactly what the formula gives,
// at every 8-bit value, around every threshold (where a wrong table shows first) and at random points.
TEST(GammaTables, MatchTheFormula)
{
    const auto direct = [](double v) { return static_cast<std::uint32_t>(std::pow(v, 1 / 2.2) * 255); };
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(kLinearOf8Bit[c], std::pow(c / 255.0, 2.2)) << c;
        if (c > 0 && c < 255) {
            EXPECT_EQ(encode_linear(kLinearOf8Bit[c]), direct(kLinearOf8Bit[c])) << c;
        }
    }
    for (int k = 1; k < 256; ++k) {
        std::uint64_t bits;
        std::memcpy(&bits, &kEncodeThreshold[k], sizeof bits);
        for (std::uint64_t b = bits - 64; b <= bits + 64; ++b) {
            double v;
            std::memcpy(&v, &b, sizeof v);
            if (v < 1) {
                ASSERT_EQ(encode_linear(v), direct(v)) << std::hexfloat << v;
            }
        }
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 200000; ++i) {
        const double v = unit(random);
        ASSERT_EQ(encode_linear(v), direct(v)) << std::hexfloat << v;
    }
    EXPECT_EQ(encode_linear(0), 0u);
    EXPECT_EQ(encode_linear(-1), 0u);
    EXPECT_EQ(encode_linear(1), 255u);
    EXPECT_EQ(encode_linear(2), 255u);
}

} // namespace
} // namespace vestrik
