// Pixel format and drawing primitives. Clipping is done in 64-bit arithmetic so that huge or negative
// arguments can neither overflow nor reach outside the destination or source buffers.
#include "gfx/draw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace vestrik {
namespace {

using i64 = std::int64_t;

// Channel positions used by channels_to_pixel; the defaults put red, green and blue at 0x00RRGGBB
// until set_pixel_shifts changes them.
unsigned red_shift = 16;
unsigned green_shift = 8;
unsigned blue_shift = 0;

// Last colour pair of draw_coverage and its 256 pixels; all zero is right for black on black.
struct GlyphColours {
    // The cached pair is kept masked to 24 bits, matching the masking in draw_coverage, so equal
    // colours compare equal whatever their top byte held.
    std::uint32_t fg = 0;
    std::uint32_t bg = 0;
    // Indexed by a coverage byte: entry 0 is bg, entry 255 is fg, the ones between are blends of
    // the two.
    std::array<std::uint32_t, 256> pixel{};
};
// Shared by every draw_coverage call and by set_pixel_shifts, so drawing from several threads at
// once would race on it.
GlyphColours glyph;

std::uint32_t channels_to_pixel(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    // Each channel is masked to 8 bits before shifting, so callers may pass a whole 0xRRGGBB value
    // shifted down, as pixel_from_rgb does.
    return (r & 0xff) << red_shift | (g & 0xff) << green_shift | (b & 0xff) << blue_shift;
}

// The blend truncates toward zero; for example coverage 128 over channel values fg 200 and bg 0
// gives 200 * 0.50196 = 100.39, stored as 100.
void build_glyph_table()
{
    const double fg[3] = {double(glyph.fg >> 16 & 0xff), double(glyph.fg >> 8 & 0xff),
                          double(glyph.fg & 0xff)};
    const double bg[3] = {double(glyph.bg >> 16 & 0xff), double(glyph.bg >> 8 & 0xff),
                          double(glyph.bg & 0xff)};
    for (int i = 0; i < 256; ++i) {
        const double a = i / 255.0;
        std::uint32_t v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = static_cast<std::uint32_t>(a * fg[c] + (1 - a) * bg[c]);
        glyph.pixel[i] = channels_to_pixel(v[0], v[1], v[2]);
    }
}

std::size_t offset(i64 x, i64 y, i64 stride)
{
    // Callers pass only clipped, non-negative coordinates inside the buffer, so the 64-bit product
    // and sum are non-negative and fit size_t.
    return static_cast<std::size_t>(y * stride + x);
}

// Clips a solid rectangle to the destination; false when nothing is left.
bool clip_solid(int dst_w, int dst_h, i64& x, i64& y, i64& w, i64& h)
{
    // A rectangle starting left of the buffer loses the part off the edge: x = -3, w = 10 becomes
    // x = 0, w = 7.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // The size checks run after the shift, so a rectangle lying wholly off the top or left edge
    // ends here with w or h at or below zero.
    if (h <= 0 || w <= 0 || y >= dst_h || x >= dst_w)
        return false;
    w = std::min<i64>(w, dst_w - x);
    h = std::min<i64>(h, dst_h - y);
    return true;
}

// Clips the rectangle, converts the colour once and hands each row to op(begin, end, pixel).
template <typename RowOp>
void solid_rect(std::uint32_t* dst, int dst_w, int dst_h, i64 x, i64 y, i64 w, i64 h, std::uint32_t rgb,
                RowOp op)
{
    if (!clip_solid(dst_w, dst_h, x, y, w, h))
        return;
    const std::uint32_t pixel = pixel_from_rgb(rgb);
    // The buffer's width serves as the row stride, so stepping row by dst_w moves down one row.
    std::uint32_t* row = dst + offset(x, y, dst_w);
    for (i64 r = 0; r < h; ++r, row += dst_w)
        op(row, row + w, pixel);
}

// Orders the ends of a line and clips them to [0, limit); false when nothing is left.
bool clip_span(i64& a, i64& b, int limit)
{
    if (a > b)
        std::swap(a, b);
    a = std::max<i64>(a, 0);
    // Working in 64 bits keeps limit - 1 defined; with a limit of zero b becomes -1 and the span
    // is rejected.
    b = std::min<i64>(b, i64{limit} - 1);
    return a <= b;
}

void hline(std::uint32_t* dst, int dst_w, int dst_h, i64 x0, i64 x1, i64 y, std::uint32_t pixel)
{
    if (y < 0 || y >= dst_h || !clip_span(x0, x1, dst_w))
        return;
    std::uint32_t* p = dst + offset(x0, y, dst_w);
    // The span includes both ends, so x0 = 2, x1 = 4 fills three pixels.
    std::fill(p, p + (x1 - x0 + 1), pixel);
}

void vline(std::uint32_t* dst, int dst_w, int dst_h, i64 x, i64 y0, i64 y1, std::uint32_t pixel)
{
    if (x < 0 || x >= dst_w || !clip_span(y0, y1, dst_h))
        return;
    std::uint32_t* p = dst + offset(x, y0, dst_w);
    for (i64 y = y0; y <= y1; ++y, p += dst_w)
        *p = pixel;
}

// The clipped rectangle of a transfer between two buffers.
struct Transfer {
    i64 dst_x, dst_y, src_x, src_y, w, h;
};

// A negative offset on either side shortens the rectangle without moving the other side's offset.
bool clip_transfer(int dst_w, int dst_h, int src_w, int src_h, Transfer& t)
{
    // An empty buffer on either side gives nothing to copy, and without this check the min below
    // could go negative.
    if (dst_w <= 0 || dst_h <= 0 || src_w <= 0 || src_h <= 0)
        return false;
    if (t.dst_x < 0) {
        t.w += t.dst_x;
        t.dst_x = 0;
    }
    if (t.src_x < 0) {
        t.w += t.src_x;
        t.src_x = 0;
    }
    if (t.dst_y < 0) {
        t.h += t.dst_y;
        t.dst_y = 0;
    }
    if (t.src_y < 0) {
        t.h += t.src_y;
        t.src_y = 0;
    }
    // Offsets past either buffer's far edge leave nothing to copy.
    if (t.w <= 0 || t.h <= 0 || t.dst_x >= dst_w || t.dst_y >= dst_h || t.src_x >= src_w || t.src_y >= src_h)
        return false;
    // Example: dst_x = -3, src_x = 5, w = 10 gives dst_x = 0 and w = 7, then w is cut again to fit
    // dst_w and src_w - 5.
    t.w = std::min({t.w, dst_w - t.dst_x, src_w - t.src_x});
    t.h = std::min({t.h, dst_h - t.dst_y, src_h - t.src_y});
    return t.w > 0 && t.h > 0;
}

} // namespace

void set_pixel_shifts(int red, int green, int blue)
{
    // Shifting a 32-bit value by 32 or more is undefined, so each shift is reduced to the range
    // 0..31.
    red_shift = static_cast<unsigned>(red) & 31;
    green_shift = static_cast<unsigned>(green) & 31;
    blue_shift = static_cast<unsigned>(blue) & 31;
    // Table entries hold pixels at the old positions.
    build_glyph_table();
}

std::uint32_t pixel_from_rgb(std::uint32_t rgb)
{
    // channels_to_pixel masks each channel, so the top byte of rgb is ignored.
    return channels_to_pixel(rgb >> 16, rgb >> 8, rgb);
}

void fill_rect(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, int w, int h, std::uint32_t rgb)
{
    // The coordinates widen to 64 bits when passed to solid_rect, so x + w cannot overflow int
    // during clipping.
    solid_rect(
        dst, dst_w, dst_h, x, y, w, h, rgb,
        [](std::uint32_t* begin, std::uint32_t* end, std::uint32_t pixel) { std::fill(begin, end, pixel); });
}

void xor_rect(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, int w, int h, std::uint32_t rgb)
{
    solid_rect(dst, dst_w, dst_h, x, y, w, h, rgb,
               [](std::uint32_t* begin, std::uint32_t* end, std::uint32_t pixel) {
                   // Applying the same colour twice restores the original pixels.
                   for (std::uint32_t* p = begin; p != end; ++p)
                       *p ^= pixel;
               });
}

void draw_hline(std::uint32_t* dst, int dst_w, int dst_h, int x0, int x1, int y, std::uint32_t rgb)
{
    hline(dst, dst_w, dst_h, x0, x1, y, pixel_from_rgb(rgb));
}

void draw_vline(std::uint32_t* dst, int dst_w, int dst_h, int x, int y0, int y1, std::uint32_t rgb)
{
    vline(dst, dst_w, dst_h, x, y0, y1, pixel_from_rgb(rgb));
}

void draw_rect(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, int w, int h, std::uint32_t rgb)
{
    const std::uint32_t pixel = pixel_from_rgb(rgb);
    // For x = 2, w = 3 the right edge is 4; computed in 64 bits so x + w cannot overflow.
    const i64 right = i64{x} + w - 1;
    const i64 bottom = i64{y} + h - 1;
    // The corner pixels are written by both a vertical and a horizontal line, which is harmless
    // for a plain store.
    vline(dst, dst_w, dst_h, x, y, bottom, pixel);
    vline(dst, dst_w, dst_h, right, y, bottom, pixel);
    hline(dst, dst_w, dst_h, x, right, y, pixel);
    hline(dst, dst_w, dst_h, x, right, bottom, pixel);
}

void draw_coverage(std::uint32_t* dst, int dst_w, int dst_h, int dst_x, int dst_y, const std::uint8_t* src,
                   int src_w, int src_h, int src_x, int src_y, std::uint32_t fg, std::uint32_t bg, int w,
                   int h)
{
    Transfer t{dst_x, dst_y, src_x, src_y, w, h};
    if (!clip_transfer(dst_w, dst_h, src_w, src_h, t))
        return;
    fg &= 0xffffff;
    bg &= 0xffffff;
    // The table is rebuilt only when the colour pair changes, so runs of text in one colour cost
    // one build.
    if (fg != glyph.fg || bg != glyph.bg) {
        glyph.fg = fg;
        glyph.bg = bg;
        build_glyph_table();
    }
    const std::uint32_t* table = glyph.pixel.data();
    for (i64 r = 0; r < t.h; ++r) {
        std::uint32_t* d = dst + offset(t.dst_x, t.dst_y + r, dst_w);
        const std::uint8_t* s = src + offset(t.src_x, t.src_y + r, src_w);
        for (i64 c = 0; c < t.w; ++c)
            d[c] = table[s[c]];
    }
}

void draw_image(std::uint32_t* dst, int dst_w, int dst_h, int dst_x, int dst_y, const std::uint32_t* src,
                int src_w, int src_h, int src_x, int src_y, int w, int h, std::uint32_t bg)
{
    Transfer t{dst_x, dst_y, src_x, src_y, w, h};
    if (!clip_transfer(dst_w, dst_h, src_w, src_h, t))
        return;
    // The background channels are converted once per call instead of once per pixel.
    const double bg_r = bg >> 16 & 0xff, bg_g = bg >> 8 & 0xff, bg_b = bg & 0xff;
    const std::uint32_t bg_pixel = pixel_from_rgb(bg);
    for (i64 r = 0; r < t.h; ++r) {
        std::uint32_t* d = dst + offset(t.dst_x, t.dst_y + r, dst_w);
        const std::uint32_t* s = src + offset(t.src_x, t.src_y + r, src_w);
        for (i64 c = 0; c < t.w; ++c) {
            const std::uint32_t p = s[c];
            const std::uint32_t alpha = p >> 24;
            // Alpha 0 and 255 are exact in the blend below; take them without the arithmetic.
            if (alpha == 0) {
                d[c] = bg_pixel;
            } else if (alpha == 255) {
                d[c] = pixel_from_rgb(p);
            } else {
                const double a = alpha / 255.0;
                const double sr = p >> 16 & 0xff, sg = p >> 8 & 0xff, sb = p & 0xff;
                // Example: alpha 128, source channel 200 over background 0 gives 200 * 0.50196 =
                // 100.39, which truncates to 100.
                d[c] = channels_to_pixel(static_cast<std::uint32_t>(sr * a + (1 - a) * bg_r),
                                         static_cast<std::uint32_t>(sg * a + (1 - a) * bg_g),
                                         static_cast<std::uint32_t>(sb * a + (1 - a) * bg_b));
            }
        }
    }
}

void copy_pixels(std::uint32_t* dst, int dst_w, int dst_h, int dst_x, int dst_y, const std::uint32_t* src,
                 int src_w, int src_h, int src_x, int src_y, int w, int h)
{
    Transfer t{dst_x, dst_y, src_x, src_y, w, h};
    if (!clip_transfer(dst_w, dst_h, src_w, src_h, t))
        return;
    // memmove keeps a row intact when source and destination are the same buffer.
    for (i64 r = 0; r < t.h; ++r)
        std::memmove(dst + offset(t.dst_x, t.dst_y + r, dst_w), src + offset(t.src_x, t.src_y + r, src_w),
                     static_cast<std::size_t>(t.w) * sizeof(std::uint32_t));
}

} // namespace vestrik
