#include "gfx/png.h"

#include "gfx/builtin_images.h"
#include "gfx/scale.h"

#include "core/file_read.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vestrik {
namespace {

// The file's bytes after the signature, handed to libpng by read_from_memory.
struct MemorySource {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

std::string message(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string message(const char* format, ...)
{
    char buffer[2000];  // longer messages are cut
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// libpng's own handlers would print to stderr; errors only jump back and warnings are dropped, so a
// failed read is reported by its message alone.
[[noreturn]] void jump_back(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->pos)
        png_error(png, "read past the end of the file");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

enum class Decode { ok, no_struct, no_info, no_end_info, jumped, too_large };

// Where decode_png puts the image. The vectors belong to read_png's frame, which libpng's long jump
// never crosses.
struct DecodeTarget {
    std::uint32_t max_side;  // the reader's size limit
    std::vector<std::uint32_t>* pixels;
    std::vector<png_bytep>* rows;
    std::uint32_t width;
    std::uint32_t height;
};

// Sizes the outputs; kept out of decode_png so that frame holds nothing with a destructor.
[[gnu::noinline]] void allocate_image(DecodeTarget* target)
{
    const std::size_t width = target->width;
    target->pixels->assign(width * target->height, 0);
    target->rows->resize(target->height);
    auto* bytes = reinterpret_cast<png_bytep>(target->pixels->data());
    for (std::size_t y = 0; y < target->height; ++y)
        (*target->rows)[y] = bytes + y * width * 4;
}

// The part of reading that libpng may leave by a long jump: every local is trivially destructible.
Decode decode_png(MemorySource* source, DecodeTarget* target)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_back, ignore_warning);
    if (!png)
        return Decode::no_struct;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Decode::no_info;
    }
    png_infop end_info = png_create_info_struct(png);
    if (!end_info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decode::no_end_info;
    }
    if (setjmp(png_jmpbuf(png))) {
        // A header over the size limits is stored before libpng refuses it: name that case.
        const png_uint_32 claimed_w = png_get_image_width(png, info);
        const png_uint_32 claimed_h = png_get_image_height(png, info);
        png_destroy_read_struct(&png, &info, &end_info);
        if (claimed_w <= target->max_side && claimed_h <= target->max_side)
            return Decode::jumped;
        target->width = claimed_w;
        target->height = claimed_h;
        return Decode::too_large;
    }
    // Headers claiming larger images are refused by libpng itself.
    png_set_user_limits(png, target->max_side, target->max_side);
    png_set_read_fn(png, source, read_from_memory);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);

    png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (bytes > kPngMaxBytes || png_get_rowbytes(png, info) != std::uint64_t{width} * 4) {
        png_destroy_read_struct(&png, &info, &end_info);
        target->width = width;
        target->height = height;
        return Decode::too_large;
    }
    target->width = width;
    target->height = height;
    allocate_image(target);
    png_read_image(png, target->rows->data());
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, &end_info);
    return Decode::ok;
}

}  // namespace

std::optional<std::string> read_png(const std::string& path, Image& out, const PngLimits& limits)
{
    // The whole file is read first, and only from a regular file: a FIFO or a device as an icon path
    // cannot block or flood the reader.
    const std::optional<std::string> file = read_regular_file(path, limits.max_file_bytes);
    if (!file)
        return message("can not open file %s: %s", path.c_str(), std::strerror(errno));
    constexpr std::size_t kSignature = 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file->data());
    if (file->size() < kSignature)
        return message("can not read signature bytes from file %s", path.c_str());
    if (png_sig_cmp(bytes, 0, kSignature))
        return message("file %s is not a PNG file.", path.c_str());

    MemorySource source{bytes, file->size(), kSignature};
    std::vector<std::uint32_t> pixels;
    std::vector<png_bytep> rows;
    DecodeTarget target{std::min(limits.max_side, kPngMaxSide), &pixels, &rows, 0, 0};
    switch (decode_png(&source, &target)) {
    case Decode::ok:
        break;
    case Decode::no_struct:
        return message("internal error. libpng: can not allocate PNG struct.");
    case Decode::no_info:
        return message("internal error. libpng: can not allocate first info struct.");
    case Decode::no_end_info:
        return message("internal error. libpng: can not allocate second info struct.");
    case Decode::jumped:
        return message("internal error. libpng jumped back.");
    case Decode::too_large:
        return message("image %s is too large: %u x %u pixels", path.c_str(), target.width, target.height);
    }

    // R, G, B, A bytes in memory order become 0xAARRGGBB words.
    for (std::uint32_t& p : pixels) {
        unsigned char b[4];
        std::memcpy(b, &p, 4);
        p = std::uint32_t{b[3]} << 24 | std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    }
    out.width = target.width;
    out.height = target.height;
    out.owned = std::move(pixels);
    out.builtin = nullptr;
    return std::nullopt;
}

void report_icon_failure(std::string_view name, const std::string& failure)
{
    // Said once per file: a menu names the same icon many times and is drawn again on every reload.
    static std::unordered_set<std::string> reported;
    if (!name.empty() && reported.emplace(name).second)
        std::fprintf(stderr, "vestrik: icon: %s\n", failure.c_str());
}

std::optional<Image> load_icon(std::string_view name, std::uint32_t max_w, std::uint32_t max_h, IconErrors errors)
{
    if (name.starts_with(':'))
        return builtin_image(name);
    Image image;
    if (const std::optional<std::string> failure = read_png(std::string(name), image, kIconLimits)) {
        if (errors == IconErrors::report)
            report_icon_failure(name, *failure);
        return std::nullopt;
    }
    if (image.width > max_w || image.height > max_h) {
        if (std::optional<Image> shrunk = shrink_image(image, max_w, max_h))
            return shrunk;
    }
    return image;
}

}  // namespace vestrik
