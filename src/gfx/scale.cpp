// Box-filter shrinking and bilinear growing, both in linear light. Shrunk sizes come from a
// floating-point step recurrence whose exact order of operations decides the result, so the arithmetic
// below keeps that order.
#include "gfx/scale.h"

#include "gfx/gamma_tables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vestrik {
namespace {

// A running sum of steps s = target / n reaches a whole number exactly in real arithmetic, but may fall
// short of it by a rounding error in double precision (a third summed three times): without this slack
// 24 pixels shrunk into 16 gave 15, and an icon never filled its cell. Partial sums that truly fall
// short miss a whole number by at least 1 / n, far more than this.
constexpr double kStepSlack = 1e-9;

// Whether adding a step of size s to a partial output step a completes it; the slack lets a sum
// that lands a rounding error below 1 count as complete.
bool step_completes(double a, double s)
{
    return a + s >= 1 - kStepSlack;
}

// Number of output steps for n source steps of size s.
std::uint32_t step_count(std::uint32_t n, double s)
{
    std::uint32_t count = 0;
    double a = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (step_completes(a, s)) {
            ++count;
            // Keep the part of this step beyond the boundary. With n = 24 and s = 2/3, a runs 0,
            // 2/3, 1/3, 0, so every three source steps complete two output steps, and 24 give 16.
            a = s - (1 - a);
        } else {
            a = a + s;
        }
    }
    return count;
}

} // namespace

// Counts the thresholds at or below v; they were made from the formula, so the values are the same.
std::uint32_t encode_linear(double v)
{
    if (v <= 0)
        return 0;
    if (v >= 1)
        return 255;
    // upper_bound returns the first threshold above v, so the distance counts thresholds at or
    // below v among entries 1 to 255, giving 0 to 255; entry 0 is never searched.
    const double* first = kEncodeThreshold + 1;
    return static_cast<std::uint32_t>(std::upper_bound(first, kEncodeThreshold + 256, v) - first);
}

std::optional<Image> shrink_image(const Image& src, unsigned max_w, unsigned max_h)
{
    const std::uint32_t width = src.width, height = src.height;
    if (width == 0 || height == 0 || max_w == 0 || max_h == 0)
        return std::nullopt;
    if (max_h >= height && max_w >= width)
        return std::nullopt;
    // A loaded image whose pixel store does not cover its size is not read.
    const std::uint64_t count = std::uint64_t{width} * height;
    if (!src.is_builtin() && src.owned.size() < count)
        return std::nullopt;
    const std::uint32_t* pixels = src.pixels();
    if (pixels == nullptr)
        return std::nullopt;

    const double r = double(height) / width;
    // r is height over width. The width is max_w when max_h can hold the matching height, else
    // max_h / r truncated. 48x32 into 16x16: r = 2/3, 16 x 2/3 is about 10.7, which is at most 16,
    // so target_w = 16 and s = 1/3. One s serves both axes, so the proportion holds: out is 16x10,
    // since 32 thirds complete ten whole steps.
    const std::uint32_t target_w = max_h >= max_w * r ? max_w : static_cast<std::uint32_t>(max_h / r);
    const double s = double(target_w) / width;
    const std::uint32_t out_w = step_count(width, s);
    const std::uint32_t out_h = step_count(height, s);
    // A target width of zero makes s zero and no step completes: 1x100 into 10x1 gives max_h / r =
    // 0.01, truncated to 0.
    if (out_w == 0 || out_h == 0)
        return std::nullopt;

    Image out;
    out.width = out_w;
    out.height = out_h;
    out.owned.assign(std::size_t{out_w} * out_h, 0);
    std::vector<double> acc(width), row(width);
    const double* linear = kLinearOf8Bit;

    // Each pass shrinks one 8-bit channel and ORs its results in at the same shift, which is why
    // out starts zeroed.
    for (unsigned shift = 0; shift < 32; shift += 8) {
        std::fill(acc.begin(), acc.end(), 0.0);
        double f = 0;
        std::uint32_t out_y = 0;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t* in = pixels + std::size_t{y} * width;
            for (std::uint32_t k = 0; k < width; ++k)
                row[k] = linear[in[k] >> shift & 0xff];
            // f is how much of the current output row is already filled. A row either completes it
            // with its remaining share 1 - f, or adds its full share s and the loop moves to the
            // next row.
            const bool completes = step_completes(f, s);
            double w;
            if (completes) {
                w = 1 - f;
            } else {
                w = s;
                f = f + s;
            }
            for (std::uint32_t k = 0; k < width; ++k)
                acc[k] = row[k] * w + acc[k];
            if (!completes)
                continue;

            if (out_y < out_h) {
                std::uint32_t* dst = out.owned.data() + std::size_t{out_y} * out_w;
                // The same recurrence across columns: carry holds the weighted sum of the output
                // pixel in progress. The weights for one output pixel add up to 1, so v is the
                // average in linear light of the source area it covers.
                double carry = 0, g = 0;
                std::uint32_t out_x = 0;
                for (std::uint32_t k = 0; k < width; ++k) {
                    if (step_completes(g, s)) {
                        const double u = 1 - g;
                        const double v = u * acc[k] + carry;
                        if (out_x < out_w)
                            dst[out_x] |= encode_linear(v) << shift;
                        ++out_x;
                        // The rest of this column, s - u, starts the next output pixel.
                        g = s - u;
                        carry = g * acc[k];
                    } else {
                        carry = carry + s * acc[k];
                        g = s + g;
                    }
                }
            }
            ++out_y;
            // The part of this row past the boundary opens the next output row; acc restarts with
            // only that share.
            f = s - w;
            for (std::uint32_t k = 0; k < width; ++k)
                acc[k] = f * row[k];
        }
    }
    return out;
}

namespace {

// The 8-bit value nearest to a linear value: growing interpolates between pixels, and a colour that is
// the same on every side must come back as it was, not one step darker by truncation.
std::uint32_t encode_linear_nearest(double v)
{
    const std::uint32_t c = encode_linear(v);
    // encode_linear truncates; this moves up one code when the next code's linear value is closer
    // to v.
    if (c < 255 && kLinearOf8Bit[c + 1] - v < v - kLinearOf8Bit[c])
        return c + 1;
    return c;
}

// Where output column (or row) o of out falls between two of the n source ones.
struct Tap {
    std::uint32_t i0 = 0, i1 = 0;
    double f = 0;   // weight of i1
};

std::vector<Tap> taps(std::uint32_t n, std::uint32_t out)
{
    std::vector<Tap> t(out);
    for (std::uint32_t o = 0; o < out; ++o) {
        // Maps output pixel centres onto source centres. n = 2, out = 4: positions -0.25 (raised
        // to 0), 0.25, 0.75 and 1.25; the last has no pixel to its right and takes pixel 1 alone
        // with weight 0.
        const double pos = std::max(0.0, (o + 0.5) * n / out - 0.5);
        const auto i0 = static_cast<std::uint32_t>(pos);
        if (i0 + 1 >= n)
            t[o] = {n - 1, n - 1, 0};
        else
            t[o] = {i0, i0 + 1, pos - i0};
    }
    return t;
}

}  // namespace

std::vector<std::uint32_t> enlarge_pixels(std::span<const std::uint32_t> src, int src_w, int src_h, int dst_w,
                                          int dst_h, bool alpha)
{
    // Returns empty for any non-positive size, a source shorter than src_w x src_h or more than
    // kEnlargeMaxPixels output pixels; the products are formed in 64 bits so they cannot overflow
    // int. Works on the stored 8-bit values, not linear light.
    if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0 ||
        src.size() < static_cast<std::uint64_t>(src_w) * static_cast<std::uint64_t>(src_h) ||
        static_cast<std::uint64_t>(dst_w) * static_cast<std::uint64_t>(dst_h) > kEnlargeMaxPixels)
        return {};
    // Where each output column and row falls between two source ones, and how far.
    struct Tap {
        int a, b;
        double t;
    };
    const auto taps = [](int from, int to) {
        std::vector<Tap> out(static_cast<std::size_t>(to));
        const double step = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            // Clamped at both ends, and b is capped at the last pixel, so edge outputs repeat the
            // border pixel instead of reading past it.
            const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, static_cast<double>(from - 1));
            const int a = static_cast<int>(at);
            out[static_cast<std::size_t>(i)] = {a, std::min(a + 1, from - 1), at - a};
        }
        return out;
    };
    const std::vector<Tap> xs = taps(src_w, dst_w), ys = taps(src_h, dst_h);
    const auto channel = [](std::uint32_t p, int shift) { return static_cast<double>((p >> shift) & 0xFF); };
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(dst_w) * static_cast<std::size_t>(dst_h));
    for (int y = 0; y < dst_h; ++y) {
        const Tap& ty = ys[static_cast<std::size_t>(y)];
        const std::size_t stride = static_cast<std::size_t>(src_w);
        const std::uint32_t* row_a = src.data() + static_cast<std::size_t>(ty.a) * stride;
        const std::uint32_t* row_b = src.data() + static_cast<std::size_t>(ty.b) * stride;
        for (int x = 0; x < dst_w; ++x) {
            const Tap& tx = xs[static_cast<std::size_t>(x)];
            const std::uint32_t p[4] = {row_a[tx.a], row_a[tx.b], row_b[tx.a], row_b[tx.b]};
            const double w[4] = {(1 - tx.t) * (1 - ty.t), tx.t * (1 - ty.t), (1 - tx.t) * ty.t, tx.t * ty.t};
            double sum[4] = {0, 0, 0, 0};   // by bit position 0, 8, 16, 24
            double weight = 0;
            for (int k = 0; k < 4; ++k) {
                // With alpha, each colour is weighted by its pixel's alpha and then divided by the
                // total alpha weight, so fully transparent neighbours add no colour. When all four
                // are transparent the colour is 0. Alpha itself is plain bilinear.
                const double a = alpha ? channel(p[k], 24) / 255 : 1;
                for (int c = 0; c < 3; ++c)
                    sum[c] += w[k] * a * channel(p[k], 8 * c);
                sum[3] += w[k] * channel(p[k], 24);
                weight += w[k] * a;
            }
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const double v = c == 3 || !alpha ? sum[c] : (weight > 0 ? sum[c] / weight : 0);
                // Rounded, then clamped to 0 to 255 before it is packed at its bit position.
                out |= static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << (8 * c);
            }
            dst[static_cast<std::size_t>(y) * static_cast<std::size_t>(dst_w) + static_cast<std::size_t>(x)] =
                out;
        }
    }
    return dst;
}

namespace {

// Each source pixel becomes a 2x2 block. A corner takes the colour of the two neighbours flanking
// it when they match each other and differ from the opposite ones, so diagonal edges step at half
// size instead of doubling into blocks. Reads past the border repeat the edge pixel.
std::vector<std::uint32_t> scale2x(std::span<const std::uint32_t> src, int w, int h)
{
    const int ow = 2 * w;
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(ow) * static_cast<std::size_t>(2 * h));
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return src[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = at(x, y), a = at(x, y - 1), b = at(x + 1, y), c = at(x - 1, y),
                                d = at(x, y + 1);
            std::uint32_t* top = &dst[static_cast<std::size_t>(2 * y) * static_cast<std::size_t>(ow) +
                                      static_cast<std::size_t>(2 * x)];
            std::uint32_t* bottom = top + ow;
            top[0] = c == a && c != d && a != b ? a : p;
            top[1] = a == b && a != c && b != d ? b : p;
            bottom[0] = d == c && d != b && c != a ? c : p;
            bottom[1] = b == d && b != a && d != c ? d : p;
        }
    return dst;
}

}  // namespace

std::optional<Image> grow_image(const Image& src, unsigned out_w, unsigned out_h)
{
    const std::uint32_t width = src.width, height = src.height;
    // Grows only: nothing when a side would shrink or the size would stay the same.
    if (width == 0 || height == 0 || out_w < width || out_h < height || (out_w == width && out_h == height))
        return std::nullopt;
    if (out_w > kGrowMaxSide || out_h > kGrowMaxSide)
        return std::nullopt;
    const std::size_t count = std::size_t{width} * height;
    if (!src.is_builtin() && src.owned.size() < count)
        return std::nullopt;
    const std::uint32_t* pixels = src.pixels();
    if (pixels == nullptr)
        return std::nullopt;

    // Alpha, then the colours in linear light weighted by it: a transparent pixel lends its neighbours
    // no colour, so edges get no dark fringe.
    std::vector<double> lin(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        // Alpha as a fraction 0 to 1; the three colours that follow are premultiplied by it.
        const double a = (p >> 24) / 255.0;
        lin[i * 4] = a;
        lin[i * 4 + 1] = kLinearOf8Bit[p >> 16 & 0xff] * a;
        lin[i * 4 + 2] = kLinearOf8Bit[p >> 8 & 0xff] * a;
        lin[i * 4 + 3] = kLinearOf8Bit[p & 0xff] * a;
    }
    const std::vector<Tap> xs = taps(width, out_w), ys = taps(height, out_h);

    Image out;
    out.width = out_w;
    out.height = out_h;
    out.owned.resize(std::size_t{out_w} * out_h);
    for (std::uint32_t oy = 0; oy < out_h; ++oy) {
        const Tap& ty = ys[oy];
        const double* row0 = lin.data() + std::size_t{ty.i0} * width * 4;
        const double* row1 = lin.data() + std::size_t{ty.i1} * width * 4;
        for (std::uint32_t ox = 0; ox < out_w; ++ox) {
            const Tap& tx = xs[ox];
            double v[4];
            for (int c = 0; c < 4; ++c) {
                const double top = row0[tx.i0 * 4 + c] * (1 - tx.f) + row0[tx.i1 * 4 + c] * tx.f;
                const double bottom = row1[tx.i0 * 4 + c] * (1 - tx.f) + row1[tx.i1 * 4 + c] * tx.f;
                // Bilinear in both directions on the premultiplied values, alpha included.
                v[c] = top * (1 - ty.f) + bottom * ty.f;
            }
            std::uint32_t pixel = 0;
            // Dividing by the interpolated alpha undoes the premultiplying; zero alpha leaves a
            // fully transparent black pixel.
            if (v[0] > 0) {
                const auto alpha = static_cast<std::uint32_t>(std::lround(std::min(v[0], 1.0) * 255));
                pixel = alpha << 24 | encode_linear_nearest(v[1] / v[0]) << 16 |
                        encode_linear_nearest(v[2] / v[0]) << 8 | encode_linear_nearest(v[3] / v[0]);
            }
            out.owned[std::size_t{oy} * out_w + ox] = pixel;
        }
    }
    return out;
}

std::optional<Image> fit_image(const Image& src, unsigned max_w, unsigned max_h)
{
    const std::uint64_t width = src.width, height = src.height;
    if (width == 0 || height == 0 || max_w == 0 || max_h == 0)
        return std::nullopt;
    if (width > max_w || height > max_h)
        return shrink_image(src, max_w, max_h);
    // The side that meets the box first fills it; the other keeps the proportion, rounded.
    std::uint64_t w = max_w, h = max_h;
    // Compares the proportions by cross-multiplying in 64 bits. The other side is rounded as (2 x
    // height x max_w + width) / (2 x width): 30x20 into 48x48 gives h = 1950 / 60 = 32, so 48x32.
    // When the image already meets the box on the side that fills it, the size comes out as its
    // own and grow_image returns nothing.
    if (width * max_h >= height * max_w)
        h = std::max<std::uint64_t>(1, (2 * height * max_w + width) / (2 * width));
    else
        w = std::max<std::uint64_t>(1, (2 * width * max_h + height) / (2 * height));
    return grow_image(src, static_cast<unsigned>(std::min<std::uint64_t>(w, max_w)),
                      static_cast<unsigned>(std::min<std::uint64_t>(h, max_h)));
}

std::vector<std::uint32_t> enlarge_pixels_sharp(std::span<const std::uint32_t> src, int src_w, int src_h,
                                                int factor)
{
    // factor must be 1 to 4, and the output pixel count, not the source count, is checked against
    // kEnlargeMaxPixels.
    if (src_w <= 0 || src_h <= 0 || factor < 1 || factor > 4 ||
        src.size() < static_cast<std::uint64_t>(src_w) * static_cast<std::uint64_t>(src_h) ||
        static_cast<std::uint64_t>(src_w) * static_cast<std::uint64_t>(src_h) * static_cast<std::uint64_t>(
                factor * factor) > kEnlargeMaxPixels)
        return {};
    const std::span<const std::uint32_t> whole = src.first(static_cast<std::size_t>(src_w) * src_h);
    if (factor == 2)
        return scale2x(whole, src_w, src_h);
    if (factor == 4)
        return scale2x(scale2x(whole, src_w, src_h), 2 * src_w, 2 * src_h);
    const int ow = src_w * factor;
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(ow) * static_cast<std::size_t>(src_h * factor));
    // Factors 1 and 3 copy each source pixel into a factor x factor block, found by integer
    // division of the output position.
    for (int y = 0; y < src_h * factor; ++y)
        for (int x = 0; x < ow; ++x)
            dst[static_cast<std::size_t>(y) * static_cast<std::size_t>(ow) + static_cast<std::size_t>(x)] =
                whole[static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(src_w) +
                      static_cast<std::size_t>(x / factor)];
    return dst;
}

std::optional<Image> enlarge_image(const Image& src, int width, int height)
{
    const std::span<const std::uint32_t> pixels(src.pixels(), std::size_t{src.width} * src.height);
    // Passes alpha as true so transparent pixels lend no colour; any size enlarge_pixels refuses
    // gives an empty vector, which becomes nothing.
    std::vector<std::uint32_t> out = enlarge_pixels(pixels, static_cast<int>(src.width),
                                                    static_cast<int>(src.height), width, height, true);
    if (out.empty())
        return std::nullopt;
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.owned = std::move(out);
    return image;
}

}  // namespace vestrik
