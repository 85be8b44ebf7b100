// PNG files read into 8-bit RGBA images, and the icon loader every part uses.
#pragma once

#include "gfx/draw.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vestrik {

// Largest image read_png accepts: a side of at most kPngMaxSide pixels and at most kPngMaxBytes of
// pixels. Anything larger is refused before its pixels are allocated.
constexpr std::uint32_t kPngMaxSide = 16384;
constexpr std::uint64_t kPngMaxBytes = 64u << 20;

// What one read accepts: images with no side over max_side (itself capped by kPngMaxSide) from regular
// files of at most max_file_bytes.
struct PngLimits {
    std::uint32_t max_side = kPngMaxSide;
    std::size_t max_file_bytes = std::size_t{64} << 20;
};

// Icons: a panel shows them at a few dozen pixels, so decoding a bigger picture only to shrink it
// is wasted start-up time; such files are refused like broken ones.
inline constexpr PngLimits kIconLimits{1024, std::size_t{16} << 20};

// Reads a PNG file of any colour type and depth into `out` (0xAARRGGBB pixels it owns). Returns
// nothing on success, else the reason (at most 1999 characters); `out` is then left as it was.
std::optional<std::string> read_png(const std::string& path, Image& out, const PngLimits& limits = {});

// An icon by name: ':' names give the built-in image at its own size; other names are PNG paths within
// kIconLimits, shrunk to fit max_w x max_h (never enlarged; kept as read when shrinking declines).
// Nothing on any failure; with IconErrors::report the failure is said on stderr, once per file.
enum class IconErrors { report, quiet };
// Says on stderr that the icon file `name` could not be read (`failure`: read_png's reason), once per
// file for the whole process.
void report_icon_failure(std::string_view name, const std::string& failure);
std::optional<Image> load_icon(std::string_view name, std::uint32_t max_w, std::uint32_t max_h,
                               IconErrors errors = IconErrors::report);

}  // namespace vestrik
