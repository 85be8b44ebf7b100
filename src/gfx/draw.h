// Pixel format, the shared Image type and the drawing primitives.
// Destinations are (pixels, width, height) with the width as the row stride; colours are 0xRRGGBB.
#pragma once

#include <cstdint>
#include <vector>

namespace vestrik {

// 0xAARRGGBB pixels with straight alpha, row-major, no padding. Built-in images (names starting with
// ':') point at constant pixels that are never released; loaded images own theirs.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> owned;           // loaded and scaled images
    const std::uint32_t* builtin = nullptr;     // built-in images

    const std::uint32_t* pixels() const { return builtin ? builtin : owned.data(); }
    bool is_builtin() const { return builtin != nullptr; }
};

void set_pixel_shifts(int red_shift, int green_shift, int blue_shift);
std::uint32_t pixel_from_rgb(std::uint32_t rgb);

void fill_rect(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, int w, int h, std::uint32_t rgb);
void xor_rect(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, int w, int h, std::uint32_t rgb);
void draw_hline(std::uint32_t* dst, int dst_w, int dst_h, int x0, int x1, int y, std::uint32_t rgb);
void draw_vline(std::uint32_t* dst, int dst_w, int dst_h, int x, int y0, int y1, std::uint32_t rgb);
void draw_rect(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, int w, int h, std::uint32_t rgb);
void draw_coverage(std::uint32_t* dst, int dst_w, int dst_h, int dst_x, int dst_y, const std::uint8_t* src,
                   int src_w, int src_h, int src_x, int src_y, std::uint32_t fg, std::uint32_t bg, int w, int h);
void draw_image(std::uint32_t* dst, int dst_w, int dst_h, int dst_x, int dst_y, const std::uint32_t* src,
                int src_w, int src_h, int src_x, int src_y, int w, int h, std::uint32_t bg);
void copy_pixels(std::uint32_t* dst, int dst_w, int dst_h, int dst_x, int dst_y, const std::uint32_t* src,
                 int src_w, int src_h, int src_x, int src_y, int w, int h);

}  // namespace vestrik
