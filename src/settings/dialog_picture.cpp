/*
 * Renders a dialog's fixed picture into a 32-bit pixel buffer and copies it onto window surfaces:
 * a white ground, filled frames, captions, a centred heading and framed buttons with optional
 * arrows. dialog_picture_draw does the painting. dialog_picture_pixels paints each picture once
 * into a process-wide cache keyed by the picture's address and returns that buffer. The blit
 * functions copy the buffer, enlarged for factors above 1. A picture changed after its first use
 * keeps its old pixels until dialog_picture_cache_clear empties the cache.
 */
#include "settings/dialog_picture.h"

#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/scale.h"

#include <algorithm>
#include <map>

namespace vestrik {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kInk = 0x000000;
constexpr std::uint32_t kFrameLine = 0x808080;
constexpr int kHeadingSize = 16;
constexpr int kLabelSize = 12;
// The heading's top in picture pixels; captions carry their own positions.
constexpr int kHeadingTop = 6;

// The destination buffer and its size, bundled so every helper draws against the same bounds.
struct Target {
    std::uint32_t* pixels;
    int width;
    int height;
};

// Text with its top-left at (x, y), cut to at most max_w x max_h pixels.
void put_text(const Target& t, const Font& font, std::string_view text, int x, int y, int max_w, int max_h)
{
    const TextBitmap bitmap = text_render(font, text);
    // Text wider or taller than the room left is cut, not shrunk; with no room at all, nothing is
    // drawn.
    const int w = std::min(static_cast<int>(bitmap.width), max_w);
    const int h = std::min(bitmap.height, max_h);
    if (w <= 0 || h <= 0)
        return;
    draw_coverage(t.pixels, t.width, t.height, x, y, bitmap.coverage.data(), static_cast<int>(bitmap.width),
                  bitmap.height, 0, 0, kInk, kWhite, w, h);
}

int text_width(const Font& font, std::string_view text)
{
    return static_cast<int>(text_render(font, text).width);
}

// A 7-pixel wide, 4-pixel high arrowhead with its box's top-left at (x, y).
void put_arrow(const Target& t, PictureGlyph glyph, int x, int y)
{
    for (int row = 0; row < 4; ++row) {
        // Row 0 is 7 pixels wide for arrow_down and 1 pixel for any other glyph, changing by 2
        // pixels per row, so the point faces down or up.
        const int half = glyph == PictureGlyph::arrow_down ? 3 - row : row;
        draw_hline(t.pixels, t.width, t.height, x + 3 - half, x + 3 + half, y + row, kInk);
    }
}

constexpr int kArrowWidth = 7;
constexpr int kArrowHeight = 4;

// A 16-pixel wide, 7-pixel high arrow pointing left or right: a 4-pixel deep head and a 3-pixel shaft.
constexpr int kSideArrowWidth = 16;
constexpr int kSideArrowHeight = 7;

void put_side_arrow(const Target& t, PictureGlyph glyph, int x, int y)
{
    const bool right = glyph == PictureGlyph::arrow_right;
    for (int col = 0; col < 4; ++col) {
        // Head columns: for a right arrow the 7-pixel column is at x + 12 and the 1-pixel tip at x
        // + 15; a left arrow mirrors this with its tip at x.
        const int half = right ? 3 - col : col;
        const int cx = right ? x + kSideArrowWidth - 4 + col : x + col;
        draw_vline(t.pixels, t.width, t.height, cx, y + 3 - half, y + 3 + half, kInk);
    }
    const int x0 = right ? x : x + 4;
    const int x1 = right ? x + kSideArrowWidth - 5 : x + kSideArrowWidth - 1;
    // The shaft is rows 2 to 4 and runs from the tail up to the head without overlapping it: x to
    // x + 11 pointing right, x + 4 to x + 15 pointing left.
    for (int row = 2; row <= 4; ++row) draw_hline(t.pixels, t.width, t.height, x0, x1, y + row, kInk);
}

bool is_side_arrow(PictureGlyph glyph)
{
    return glyph == PictureGlyph::arrow_left || glyph == PictureGlyph::arrow_right;
}

void put_button(const Target& t, const Font& font, const PictureButton& pb, int ox, int oy)
{
    const DialogButton& b = pb.button;
    const int x = ox + b.x;
    const int y = oy + b.y;
    // The inner area inside the double frame, 3 pixels in on each side.
    const int inner_w = b.width - 6;
    const int inner_h = b.height - 6;
    if (!pb.label.empty()) {
        const int tw = text_width(font, pb.label);
        // Centred in the inner width; a label wider than that starts at the inner left edge and is
        // cut at inner_w.
        const int tx = x + 3 + std::max(0, (inner_w - tw) / 2);
        const int ty = y + (b.height - font.line_height) / 2;
        // Only rows inside the inner frame: the frames are drawn over the rest anyway.
        const int top = std::max(ty, y + 3);
        // Example: height 18 with a 16-pixel line gives ty = y + 1, top = y + 3 and bottom = y +
        // 15, so 12 rows are drawn, starting at source row 2.
        const int bottom = std::min(ty + font.line_height, y + 3 + inner_h);
        if (bottom > top) {
            const TextBitmap bitmap = text_render(font, pb.label);
            draw_coverage(t.pixels, t.width, t.height, tx, top, bitmap.coverage.data(),
                          static_cast<int>(bitmap.width), bitmap.height, 0, top - ty, kInk, kWhite,
                          std::min(static_cast<int>(bitmap.width), inner_w), bottom - top);
        }
    }
    if (pb.glyph != PictureGlyph::none) {
        const bool side = is_side_arrow(pb.glyph);
        const int gw = side ? kSideArrowWidth : kArrowWidth;
        const int gy = y + (b.height - (side ? kSideArrowHeight : kArrowHeight)) / 2;
        const auto put = side ? put_side_arrow : put_arrow;
        // A lone glyph is centred; beside a label, two copies sit 6 pixels in from each side.
        if (pb.label.empty()) {
            put(t, pb.glyph, x + (b.width - gw) / 2, gy);
        } else {
            put(t, pb.glyph, x + 6, gy);
            put(t, pb.glyph, x + b.width - 6 - gw, gy);
        }
    }
    // The outer frame lies on the button's edge and the inner one 2 pixels in, leaving a 1-pixel
    // white gap between them.
    draw_rect(t.pixels, t.width, t.height, x, y, b.width, b.height, kInk);
    draw_rect(t.pixels, t.width, t.height, x + 2, y + 2, b.width - 4, b.height - 4, kInk);
}

}  // namespace

void dialog_picture_draw(const DialogPicture& picture, std::uint32_t* dst, int dst_w, int dst_h, int x, int y)
{
    const Target t{dst, dst_w, dst_h};
    // Frames are painted before any text or button, which are drawn on top of them.
    fill_rect(dst, dst_w, dst_h, x, y, picture.width, picture.height, kWhite);
    for (const PictureFrame& f : picture.frames) {
        fill_rect(dst, dst_w, dst_h, x + f.x, y + f.y, f.width, f.height, f.fill);
        draw_rect(dst, dst_w, dst_h, x + f.x, y + f.y, f.width, f.height, kFrameLine);
    }
    Font* label_font = font_open(":default", kLabelSize);
    // Without the label font, only the background and frames are drawn.
    if (!label_font)
        return;
    for (const PictureCaption& c : picture.captions) {
        // A centred caption's x is its middle; its room runs from its left edge to the picture's
        // right and bottom edges.
        const int cx = c.centred ? c.x - text_width(*label_font, c.text) / 2 : c.x;
        put_text(t, *label_font, c.text, x + cx, y + c.y, picture.width - cx, picture.height - c.y);
    }
    if (!picture.heading.empty()) {
        // A missing heading font drops only the heading; captions and buttons are still drawn.
        if (const Font* heading_font = font_open(":default", kHeadingSize)) {
            const int hx = std::max(0, (picture.width - text_width(*heading_font, picture.heading)) / 2);
            put_text(t, *heading_font, picture.heading, x + hx, y + kHeadingTop, picture.width - hx,
                     picture.height - kHeadingTop);
        }
    }
    for (const PictureButton& pb : picture.buttons)
        put_button(t, *label_font, pb, x, y);
}

namespace {

std::map<const DialogPicture*, std::vector<std::uint32_t>>& picture_cache()
{
    static std::map<const DialogPicture*, std::vector<std::uint32_t>> cache;
    return cache;
}

}  // namespace

void dialog_picture_cache_clear()
{
    picture_cache().clear();
}

const std::vector<std::uint32_t>& dialog_picture_pixels(const DialogPicture& picture)
{
    // try_emplace adds an empty buffer only for an address not seen yet, so each picture is
    // painted once; references into the map stay valid until the cache is cleared.
    auto [it, inserted] = picture_cache().try_emplace(&picture);
    if (inserted) {
        // Negative sizes count as zero, which gives an empty buffer.
        const int w = std::max(picture.width, 0);
        const int h = std::max(picture.height, 0);
        it->second.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        dialog_picture_draw(picture, it->second.data(), w, h, 0, 0);
    }
    return it->second;
}

void dialog_picture_blit(const DialogPicture& picture, Surface& surface, int x, int y)
{
    const std::vector<std::uint32_t>& pixels = dialog_picture_pixels(picture);
    copy_pixels(surface.pixels, surface.width, surface.height, x, y, pixels.data(), picture.width,
                picture.height, 0, 0, picture.width, picture.height);
}

void dialog_picture_blit_scaled(const DialogPicture& picture, Surface& surface, int factor, int x, int y)
{
    // Factor 1 or less uses the cached pixels directly.
    if (factor <= 1)
        return dialog_picture_blit(picture, surface, x, y);
    // Not cached: a window opens its picture once, and the enlarged one is four times the size.
    const int w = picture.width * factor, h = picture.height * factor;
    const std::vector<std::uint32_t> larger =
        enlarge_pixels_sharp(dialog_picture_pixels(picture), picture.width, picture.height, factor);
    // When enlarging gives nothing, the picture is still shown at its plain size.
    if (larger.empty())
        return dialog_picture_blit(picture, surface, x, y);
    copy_pixels(surface.pixels, surface.width, surface.height, x, y, larger.data(), w, h, 0, 0, w, h);
}

}  // namespace vestrik
