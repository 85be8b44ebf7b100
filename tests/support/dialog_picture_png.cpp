/*
 * Turns 0xAARRGGBB pixel arrays into 8-bit RGBA PNG files, for dialog pictures and test icons.
 * write_dialog_picture_png draws a picture into a buffer, forces each pixel opaque and passes it
 * to write_png_argb. That function reorders the channels into bytes, writes them through libpng to
 * a .tmp sibling of the target, then renames the sibling over the target. dialog_picture_dir gives
 * the output directory under the build tree.
 */
#include "support/dialog_picture_png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace vestrik::test {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp here; the locals that live across it are trivially destructible.
bool write_rgba(std::FILE* file, png_bytepp rows, png_uint_32 width, png_uint_32 height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when libpng later reports an error by longjmp; control lands here,
    // both structs are freed and the call fails.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::filesystem::path dialog_picture_dir()
{
    const std::filesystem::path dir = std::filesystem::path(VESTRIK_BUILD_DIR) / "dialog-pictures";
    std::error_code ignored;
    // A failure to create the directory is ignored here; it surfaces later as fopen failing in
    // write_png_argb.
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

bool write_png_argb(const std::filesystem::path& path, int width, int height, const std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0)
        return false;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<png_byte> bytes(w * h * 4);
    for (std::size_t i = 0; i < w * h; ++i) {
        // Bytes go out per pixel as R, G, B, A: red from bits 16-23, alpha from the top byte, so
        // 0x80FF0000 becomes FF 00 00 80.
        bytes[i * 4] = static_cast<png_byte>(pixels[i] >> 16);
        bytes[i * 4 + 1] = static_cast<png_byte>(pixels[i] >> 8);
        bytes[i * 4 + 2] = static_cast<png_byte>(pixels[i]);
        bytes[i * 4 + 3] = static_cast<png_byte>(pixels[i] >> 24);
    }
    std::vector<png_bytep> rows(h);
    for (std::size_t r = 0; r < h; ++r)
        rows[r] = bytes.data() + r * w * 4;
    // Writing to a sibling and renaming it afterwards means a reader never sees a half-written
    // file at path.
    const std::filesystem::path temp = path.string() + ".tmp";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temp.c_str(), "wb"));
    if (!file)
        return false;
    const bool written =
        write_rgba(file.get(), rows.data(), static_cast<png_uint_32>(w), static_cast<png_uint_32>(h));
    // release hands the FILE to fclose directly so the deleter does not close it a second time; a
    // failing fclose catches buffered data that could not be flushed.
    if (std::fclose(file.release()) != 0 || !written)
        return false;
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    return !error;
}

std::filesystem::path write_dialog_picture_png(const DialogPicture& picture, std::string_view name)
{
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(picture.width) * picture.height);
    dialog_picture_draw(picture, pixels.data(), picture.width, picture.height, 0, 0);
    // The picture's pixels are 0xRRGGBB: opaque.
    for (std::uint32_t& p : pixels)
        p = 0xFF000000u | (p & 0xFFFFFFu);
    const std::filesystem::path path = dialog_picture_dir() / (std::string(name) + ".png");
    return write_png_argb(path, picture.width, picture.height, pixels.data()) ? path : std::filesystem::path{};
}

}  // namespace vestrik::test
