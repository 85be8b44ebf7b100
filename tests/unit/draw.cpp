// Drawing primitives: pixel format, clipping of every primitive, and the exact blend arithmetic.
#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace vestrik {
namespace {

// Guard words outside the buffer and the untouched fill are different values, so a stray write
// shows up either as a broken guard or as a changed pixel.
constexpr std::uint32_t kGuard = 0xDEADBEEF;
constexpr std::uint32_t kUntouched = 0xA5A5A5A5;
constexpr int kGuardLen = 64;

// A destination buffer with guard words before and after it, to catch writes outside.
struct Canvas {
    int w, h;
    std::vector<std::uint32_t> store;

    // Storage is the w by h pixels plus 64 guard words at each end, all filled with the untouched
    // value before the guards are written over both ends.
    Canvas(int width, int height, std::uint32_t fill = kUntouched)
        : w(width), h(height), store(std::size_t(width) * height + 2 * kGuardLen, fill)
    {
        std::fill(store.begin(), store.begin() + kGuardLen, kGuard);
        std::fill(store.end() - kGuardLen, store.end(), kGuard);
    }
    // Points past the front guard, so a drawing call sees a plain w by h row-major buffer.
    std::uint32_t* dst() { return store.data() + kGuardLen; }
    std::uint32_t at(int x, int y) const { return store[kGuardLen + std::size_t(y) * w + x]; }
    // Checks both guard runs from the outer ends inward; any write past either edge of the pixel
    // area changes one of them.
    bool guards_intact() const
    {
        for (int i = 0; i < kGuardLen; ++i)
            if (store[i] != kGuard || store[store.size() - 1 - i] != kGuard)
                return false;
        return true;
    }
};

class DrawTest : public ::testing::Test {
  protected:
    // The pixel shifts are process-wide state and some tests switch them to 0,8,16, so each test
    // starts from 16,8,0 again.
    void SetUp() override { set_pixel_shifts(16, 8, 0); }
};

// Inclusive rectangle of pixels expected to change; empty when x0 > x1.
struct Span {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
// x0 greater than x1 makes contains false everywhere, so every pixel must stay untouched.
constexpr Span kNone{1, 1, 0, 0};

// Checks that exactly the pixels of `painted` hold `pixel` and the rest are untouched.
void expect_painted(const Canvas& c, Span painted, std::uint32_t pixel, const std::string& label)
{
    // The ASSERTs return from this helper only, so after the first mismatch the calling test keeps
    // running with its next case.
    ASSERT_TRUE(c.guards_intact()) << label;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            ASSERT_EQ(c.at(x, y), painted.contains(x, y) ? pixel : kUntouched)
                << label << " at (" << x << "," << y << ")";
}

TEST_F(DrawTest, PixelFromRgbPlacesChannelsAtShifts)
{
    EXPECT_EQ(pixel_from_rgb(0x123456), 0x00123456u);
    EXPECT_EQ(pixel_from_rgb(0xFF123456), 0x00123456u); // bits above 23 are ignored
    set_pixel_shifts(0, 8, 16);
    // Shifts 0,8,16 put red in the low byte and blue in the high one: 0x123456 becomes 0x563412.
    EXPECT_EQ(pixel_from_rgb(0x123456), 0x00563412u);
}

TEST_F(DrawTest, SolidRectanglesClip)
{
    struct Case {
        int x, y, w, h;
        Span painted;
    };
    // Each case is clipped to the 8x6 buffer; for example x -5 with width 10 covers -5 to 4 and
    // leaves columns 0 to 4. The INT_MAX and INT_MIN cases check that x + w is clipped without
    // overflowing, and INT_MIN with INT_MAX ends at -1, so nothing is drawn.
    const Case cases[] = {
        {1, 1, 3, 2, {1, 1, 3, 2}},
        {-5, 0, 10, 1, {0, 0, 4, 0}},
        {-5, 0, 5, 1, kNone}, // nothing left after clipping
        {6, 4, 10, 10, {6, 4, 7, 5}},
        {2, 2, 0, 3, kNone},
        {2, 2, 3, -1, kNone},
        {8, 0, 1, 1, kNone},
        {0, 6, 1, 1, kNone},
        {-1, -1, INT_MAX, 3, {0, 0, 7, 1}},
        {0, 0, INT_MAX, INT_MAX, {0, 0, 7, 5}},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, kNone},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, kNone},
        {5, 3, INT_MAX, INT_MAX, {5, 3, 7, 5}},
    };
    for (const Case& k : cases) {
        const std::string label = "rect " + std::to_string(k.x) + "," + std::to_string(k.y) + " " +
                                  std::to_string(k.w) + "x" + std::to_string(k.h);
        Canvas fill(8, 6);
        fill_rect(fill.dst(), 8, 6, k.x, k.y, k.w, k.h, 0x102030);
        expect_painted(fill, k.painted, 0x102030, "fill " + label);

        Canvas x(8, 6);
        xor_rect(x.dst(), 8, 6, k.x, k.y, k.w, k.h, 0xFFFFFF);
        // XOR with 0xFFFFFF flips the low 24 bits of the untouched value; a second identical XOR
        // restores every pixel, so nothing may differ from untouched.
        expect_painted(x, k.painted, kUntouched ^ 0xFFFFFFu, "xor " + label);
        xor_rect(x.dst(), 8, 6, k.x, k.y, k.w, k.h, 0xFFFFFF);
        expect_painted(x, kNone, 0, "xor twice " + label);
    }
}

TEST_F(DrawTest, XorWithMinusOneInvertsColourChannelsOnly)
{
    Canvas c(2, 1, 0x00102030);
    xor_rect(c.dst(), 2, 1, 0, 0, 2, 1, static_cast<std::uint32_t>(-1));
    // Only the colour bits are flipped: 0x00102030 becomes 0x00EFDFCF and the top byte stays 0
    // even though the mask has all 32 bits set.
    EXPECT_EQ(c.at(0, 0), 0x00EFDFCFu);
    EXPECT_EQ(c.at(1, 0), 0x00EFDFCFu);
}

TEST_F(DrawTest, LinesClipAlongTheirLength)
{
    // (a, b) are the ends along the line, `across` its position; painted is [from, to] along it.
    struct Case {
        int a, b, across;
        int from, to; // from > to: nothing
    };
    // The ends may come in either order; 3..40 in a width of 8 stops at 7; an across value of -1
    // or 4 lies outside the 4 lines; the INT_MIN..INT_MAX cases must cover the whole line without
    // overflow.
    const Case cases[] = {
        {2, 5, 1, 2, 5},
        {5, 2, 1, 2, 5},
        {-3, 4, 0, 0, 4},
        {3, 40, 2, 3, 7},
        {-5, -1, 1, 1, 0},
        {8, 20, 1, 1, 0},
        {2, 2, 3, 2, 2},
        {2, 5, -1, 1, 0},
        {2, 5, 4, 1, 0},
        {INT_MIN, INT_MAX, 0, 0, 7},
        {INT_MAX, INT_MIN, 3, 0, 7},
        {0, 3, INT_MIN, 1, 0},
        {0, 3, INT_MAX, 1, 0},
    };
    for (const Case& k : cases) {
        const std::string label =
            std::to_string(k.a) + ".." + std::to_string(k.b) + " @" + std::to_string(k.across);
        // Horizontal in an 8x4 buffer, vertical in the transposed 4x8 one.
        Canvas hc(8, 4);
        draw_hline(hc.dst(), 8, 4, k.a, k.b, k.across, 0x0000FF);
        // For the horizontal line across is the row; the vertical line uses the transposed 4x8
        // buffer, so the same numbers apply with x and y swapped.
        expect_painted(hc, {k.from, k.across, k.to, k.across}, 0x0000FF, "hline " + label);

        Canvas vc(4, 8);
        draw_vline(vc.dst(), 4, 8, k.across, k.a, k.b, 0x0000FF);
        expect_painted(vc, {k.across, k.from, k.across, k.to}, 0x0000FF, "vline " + label);
    }
}

TEST_F(DrawTest, RectOutline)
{
    Canvas c(6, 5);
    draw_rect(c.dst(), 6, 5, 1, 1, 4, 3, 0xFF0000);
    // A 4 by 3 rectangle at 1,1 covers columns 1 to 4 and rows 1 to 3; only its border changes and
    // the two interior pixels stay untouched.
    const char* expected[] = {
        "......", ".####.", ".#..#.", ".####.", "......",
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(c.at(x, y), expected[y][x] == '#' ? 0x00FF0000u : kUntouched) << x << "," << y;
}

TEST_F(DrawTest, RectOfWidthOneIsOneColumn)
{
    Canvas c(4, 6);
    draw_rect(c.dst(), 4, 6, 2, 1, 1, 4, 0x00FF00);
    expect_painted(c, {2, 1, 2, 4}, 0x0000FF00, "w=1");
}

TEST_F(DrawTest, RectWithHugeSizesClipsWithoutOverflow)
{
    Canvas c(4, 3);
    draw_rect(c.dst(), 4, 3, -1, 1, INT_MAX, INT_MAX, 0x00FF00);
    // Left and bottom edges fall outside; the top edge is row 1 from column 0 on; the right edge is far away.
    expect_painted(c, {0, 1, 3, 1}, 0x0000FF00, "huge");
    Canvas d(4, 3);
    // A rectangle starting at INT_MAX, or one with INT_MIN sizes, must draw nothing and must not
    // wrap around into the buffer.
    draw_rect(d.dst(), 4, 3, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0x00FF00);
    draw_rect(d.dst(), 4, 3, INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0x00FF00);
    expect_painted(d, kNone, 0, "far away");
}

TEST_F(DrawTest, CoverageBlendValues)
{
    struct Case {
        std::uint32_t fg, bg;
        std::uint8_t coverage;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 43, 0x00D3D3D3}, // 211.99999999999997 truncates to 211
        {0x000000, 0xFFFFFF, 0, 0x00FFFFFF},   {0x000000, 0xFFFFFF, 255, 0x00000000},
        {0x123456, 0xABCDEF, 0, 0x00ABCDEF},   {0x123456, 0xABCDEF, 255, 0x00123456},
        {0xABCDEF, 0x123456, 0, 0x00123456}, // swapped pair: the table is rebuilt
        {0xABCDEF, 0x123456, 255, 0x00ABCDEF}, {0xFF0000, 0x000000, 128, 0x00800000},
    };
    for (const Case& k : cases) {
        Canvas c(1, 1);
        // Arguments: destination buffer and size, destination origin, coverage source with its
        // size and origin, then foreground, background and the width and height to draw.
        draw_coverage(c.dst(), 1, 1, 0, 0, &k.coverage, 1, 1, 0, 0, k.fg, k.bg, 1, 1);
        EXPECT_EQ(c.at(0, 0), k.pixel)
            << std::hex << k.fg << " on " << k.bg << " at " << std::dec << int(k.coverage);
    }
}

TEST_F(DrawTest, CoverageTableFollowsShifts)
{
    const std::uint8_t full = 255;
    Canvas c(1, 1);
    draw_coverage(c.dst(), 1, 1, 0, 0, &full, 1, 1, 0, 0, 0x123456, 0, 1, 1);
    EXPECT_EQ(c.at(0, 0), 0x00123456u);
    // After the shifts change, the same foreground must come out with red and blue swapped, so a
    // table built under the old shifts cannot be reused.
    set_pixel_shifts(0, 8, 16);
    draw_coverage(c.dst(), 1, 1, 0, 0, &full, 1, 1, 0, 0, 0x123456, 0, 1, 1);
    EXPECT_EQ(c.at(0, 0), 0x00563412u);
}

TEST_F(DrawTest, ImageBlendValues)
{
    struct Case {
        std::uint32_t src, bg, pixel;
    };
    // The last case: alpha 128 over white leaves 255 * 127 / 255 = 127 of the background, 0x7F per
    // channel.
    const Case cases[] = {
        {0x00FFFFFF, 0x204060, 0x00204060}, // alpha 0 is exactly the background
        {0xFF123456, 0xFFFFFF, 0x00123456}, // alpha 255 is exactly the source, no alpha written
        {0x80FF0000, 0x000000, 0x00800000}, // trunc(255 * 128/255) = 128
        {0x80000000, 0xFFFFFF, 0x007F7F7F},
    };
    for (const Case& k : cases) {
        // The canvas starts at 0xFFFFFFFF, so a zero top byte in the result shows draw_image wrote
        // the whole word without alpha.
        Canvas c(1, 1, 0xFFFFFFFF);
        draw_image(c.dst(), 1, 1, 0, 0, &k.src, 1, 1, 0, 0, 1, 1, k.bg);
        EXPECT_EQ(c.at(0, 0), k.pixel) << std::hex << k.src << " over " << k.bg;
    }
}

// The three transfers clip alike; each is checked against the source pixel it should have copied.
TEST_F(DrawTest, TransfersClip)
{
    constexpr int DW = 6, DH = 5, SW = 4, SH = 3;
    struct Case {
        int dst_x, dst_y, src_x, src_y, w, h;
        int dx, dy, sx, sy, ew, eh; // expected origin on both sides and size; ew 0: nothing
    };
    // Two more traces: destination 4,3 in the 6x5 buffer leaves 2 columns and 2 rows; source 2,1
    // in the 4x3 source leaves 2 by 2 as well.
    const Case cases[] = {
        {1, 1, 0, 0, 4, 3, 1, 1, 0, 0, 4, 3},
        {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2},
        {-2, 0, 1, 0, 3, 2, 0, 0, 1, 0, 1, 2},  // negative destination: source not advanced
        {2, 1, -1, -2, 4, 3, 2, 1, 0, 0, 3, 1}, // negative source: destination not moved
        {0, -1, 0, 0, 4, 3, 0, 0, 0, 0, 4, 2},
        {4, 3, 0, 0, 4, 3, 4, 3, 0, 0, 2, 2}, // destination edge
        {0, 0, 2, 1, 4, 3, 0, 0, 2, 1, 2, 2}, // source edge
        {0, 0, 0, 0, INT_MAX, INT_MAX, 0, 0, 0, 0, 4, 3},
        {6, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0},  // right of the destination
        {0, 5, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0},  // below the destination
        {-4, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0}, // wholly left
        {0, 0, 4, 0, 2, 2, 0, 0, 0, 0, 0, 0},  // right of the source
        {0, 0, 0, 3, 2, 2, 0, 0, 0, 0, 0, 0},  // below the source
        {0, 0, -3, -3, 3, 3, 0, 0, 0, 0, 0, 0},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 0, 0, 0},
        {INT_MAX, INT_MAX, 0, 0, INT_MAX, INT_MAX, 0, 0, 0, 0, 0, 0},
        {0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 0, 0, 0, 0},
        {1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0},
    };

    std::vector<std::uint8_t> coverage(SW * SH);
    std::vector<std::uint32_t> image(SW * SH), raw(SW * SH);
    for (int i = 0; i < SW * SH; ++i) {
        // Every source index holds a different value: coverages 5, 25 up to 225; opaque image
        // colours; and raw words with non-zero top bytes, which copy_pixels must keep in full.
        coverage[i] = static_cast<std::uint8_t>(20 * i + 5);
        image[i] = 0xFF000000u | (0x010203u * (i + 1));
        raw[i] = 0x11111111u * (i + 1);
    }
    // What draw_coverage writes for each coverage value, taken from a full draw of a ramp.
    std::vector<std::uint8_t> ramp(256);
    // White on black drawn over a 0..255 ramp records the output for every coverage value, so the
    // coverage expectation below reads it instead of redoing the blend.
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint32_t> ramp_pixels(256);
    draw_coverage(ramp_pixels.data(), 256, 1, 0, 0, ramp.data(), 256, 1, 0, 0, 0xFFFFFF, 0x000000, 256, 1);

    using Draw = std::function<void(Canvas&, const Case&)>;
    using Expect = std::function<std::uint32_t(int)>;
    const struct {
        const char* name;
        Draw draw;
        Expect expect;
    } transfers[] = {
        {"coverage",
         [&](Canvas& c, const Case& k) {
             draw_coverage(c.dst(), DW, DH, k.dst_x, k.dst_y, coverage.data(), SW, SH, k.src_x, k.src_y,
                           0xFFFFFF, 0x000000, k.w, k.h);
         },
         [&](int i) { return ramp_pixels[coverage[i]]; }},
        {"image",
         [&](Canvas& c, const Case& k) {
             draw_image(c.dst(), DW, DH, k.dst_x, k.dst_y, image.data(), SW, SH, k.src_x, k.src_y, k.w, k.h,
                        0);
         },
         [&](int i) { return image[i] & 0xFFFFFFu; }},
        {"copy",
         [&](Canvas& c, const Case& k) {
             copy_pixels(c.dst(), DW, DH, k.dst_x, k.dst_y, raw.data(), SW, SH, k.src_x, k.src_y, k.w, k.h);
         },
         [&](int i) { return raw[i]; }},
    };

    for (const auto& t : transfers) {
        for (const Case& k : cases) {
            Canvas c(DW, DH);
            t.draw(c, k);
            const std::string label = std::string(t.name) + " dst " + std::to_string(k.dst_x) + "," +
                                      std::to_string(k.dst_y) + " src " + std::to_string(k.src_x) + "," +
                                      std::to_string(k.src_y) + " " + std::to_string(k.w) + "x" +
                                      std::to_string(k.h);
            ASSERT_TRUE(c.guards_intact()) << label;
            for (int y = 0; y < DH; ++y)
                for (int x = 0; x < DW; ++x) {
                    // c_ and r are offsets inside the expected rectangle; the source word expected
                    // there is at (sy + r) * SW + sx + c_.
                    const int c_ = x - k.dx, r = y - k.dy;
                    const bool inside = c_ >= 0 && c_ < k.ew && r >= 0 && r < k.eh;
                    const std::uint32_t want = inside ? t.expect((k.sy + r) * SW + k.sx + c_) : kUntouched;
                    ASSERT_EQ(c.at(x, y), want) << label << " at (" << x << "," << y << ")";
                }
        }
    }
}

TEST_F(DrawTest, TransfersWithEmptyBuffersDrawNothing)
{
    const std::uint32_t pixel = 0xFF123456;
    const std::uint8_t cov = 255;
    // Source sizes of 0, -1 and INT_MIN, and the same values as the destination width or height
    // for the fill and line calls, must all draw nothing.
    for (int size : {0, -1, INT_MIN}) {
        Canvas c(2, 2);
        draw_image(c.dst(), 2, 2, 0, 0, &pixel, size, 1, 0, 0, 1, 1, 0);
        draw_image(c.dst(), 2, 2, 0, 0, &pixel, 1, size, 0, 0, 1, 1, 0);
        copy_pixels(c.dst(), 2, 2, 0, 0, &pixel, size, 1, 0, 0, 1, 1);
        copy_pixels(c.dst(), 2, 2, 0, 0, &pixel, 1, size, 0, 0, 1, 1);
        draw_coverage(c.dst(), 2, 2, 0, 0, &cov, size, 1, 0, 0, 0xFFFFFF, 0, 1, 1);
        draw_coverage(c.dst(), 2, 2, 0, 0, &cov, 1, size, 0, 0, 0xFFFFFF, 0, 1, 1);
        fill_rect(c.dst(), size, 2, 0, 0, 1, 1, 0xFFFFFF);
        draw_hline(c.dst(), size, 2, 0, 1, 0, 0xFFFFFF);
        draw_vline(c.dst(), 2, size, 0, 0, 1, 0xFFFFFF);
        expect_painted(c, kNone, 0, "size " + std::to_string(size));
    }
}

TEST_F(DrawTest, CopyWithinOneBufferKeepsRowsIntact)
{
    std::vector<std::uint32_t> row = {1, 2, 3, 4, 5};
    // Source and destination overlap, one pixel apart; the result 1,1,2,3,4 matches a copy from
    // the unchanged source, where a plain forward loop would give 1,1,1,1,1.
    copy_pixels(row.data(), 5, 1, 1, 0, row.data(), 5, 1, 0, 0, 4, 1);
    EXPECT_EQ(row, (std::vector<std::uint32_t>{1, 1, 2, 3, 4}));
}

} // namespace
} // namespace vestrik
