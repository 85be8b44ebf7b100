#include "gfx/icon_cache.h"

#include "gfx/builtin_images.h"
#include "gfx/icon_theme.h"
#include "gfx/png.h"
#include "gfx/scale.h"
#include "gfx/svg_icon.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vestrik {

namespace {

// A decoded picture is kept beside its shrunk copies only when it is small: another size of it then
// costs no second decoding. A large one (a 256 x 256 icon is 256 KiB) is dropped once shrunk and read
// again only if a second size is ever asked for.
constexpr std::uint64_t kKeepOriginalPixels = 64 * 64;

struct Sized {
    std::uint32_t max_w = 0;
    std::uint32_t max_h = 0;
    std::unique_ptr<Image> image;   // null: the file could not be loaded
};

struct CachedFile {
    std::optional<Image> original;   // kept only when small
    std::string original_path;       // the file it came from (a theme gives a file per size)
    bool failed = false;
    std::vector<Sized> sizes;        // a handful at most: the sizes the parts draw icons at
};

struct Cache {
    std::unordered_map<std::string, CachedFile> files;
    IconCacheStats stats;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

std::size_t image_bytes(const Image& image)
{
    return image.is_builtin() ? 0 : image.owned.size() * sizeof(std::uint32_t);
}

bool is_svg(std::string_view path)
{
    return path.size() > 4 && path.ends_with(".svg");
}

}  // namespace

const Image* icon_cache_get(std::string_view name, std::uint32_t max_w, std::uint32_t max_h)
{
    Cache& c = cache();
    auto [it, added] = c.files.try_emplace(std::string(name));
    CachedFile& file = it->second;
    if (file.failed)
        return nullptr;
    const bool builtin = name.starts_with(':');
    if (builtin)
        max_w = max_h = 0;   // built-in images show at their own size, whatever the box
    for (const Sized& sized : file.sizes) {
        if (sized.max_w == max_w && sized.max_h == max_h)
            return sized.image.get();
    }
    const auto failed_at_this_size = [&]() -> const Image* {
        file.sizes.push_back({max_w, max_h, nullptr});
        return nullptr;
    };

    // The file that holds the picture at this size: the name itself, or for a plain name the file a
    // theme has for the size; an SVG comes as the PNG it was drawn into.
    std::string path(name);
    const bool by_theme = !builtin && name.find('/') == std::string_view::npos;
    const unsigned size = std::max(max_w, max_h);
    if (by_theme) {
        std::optional<std::string> found = icon_theme_find(name, static_cast<int>(std::min(size, 1u << 16)));
        if (!found) {
            // Not installed: menus name icons of every theme, so this says nothing.
            file.failed = true;
            return nullptr;
        }
        path = std::move(*found);
    }
    if (!builtin && is_svg(path)) {
        std::optional<std::string> drawn = svg_icon_png(path, size);
        if (!drawn && by_theme)   // no SVG drawing here: a PNG of another size does better than nothing
            drawn = icon_theme_find(name, static_cast<int>(std::min(size, 1u << 16)), IconFormats::png_only);
        if (!drawn)
            return failed_at_this_size();
        path = std::move(*drawn);
    }

    std::optional<Image> decoded;
    const Image* source = file.original && file.original_path == path ? &*file.original : nullptr;
    if (!source) {
        ++c.stats.decodes;
        if (builtin) {
            decoded = builtin_image(name);
        } else {
            Image image;
            if (const std::optional<std::string> failure = read_png(path, image, kIconLimits))
                report_icon_failure(path, *failure);
            else
                decoded = std::move(image);
        }
        if (!decoded) {
            // A file named by its path fails at every size; a theme's file is one size's.
            if (!by_theme && path == name) {
                file.failed = true;
                return nullptr;
            }
            return failed_at_this_size();
        }
        source = &*decoded;
    }

    // Drawn at the box's size, whatever size the file has: shrunk, or grown when it is smaller.
    auto image = std::make_unique<Image>();
    if (max_w && max_h) {
        if (std::optional<Image> fitted = fit_image(*source, max_w, max_h))
            *image = std::move(*fitted);
    }
    if (!image->width) {
        // Fills the box already, or scaling declined: shown as read.
        if (decoded)
            *image = *decoded;
        else
            *image = *source;
    }
    c.stats.bytes += image_bytes(*image);
    ++c.stats.images;
    if (decoded && std::uint64_t{decoded->width} * decoded->height <= kKeepOriginalPixels) {
        if (file.original)
            c.stats.bytes -= image_bytes(*file.original);
        c.stats.bytes += image_bytes(*decoded);
        file.original = std::move(decoded);
        file.original_path = path;
    }
    file.sizes.push_back({max_w, max_h, std::move(image)});
    return file.sizes.back().image.get();
}

void icon_cache_forget(std::string_view name)
{
    Cache& c = cache();
    const auto it = c.files.find(std::string(name));
    if (it == c.files.end())
        return;
    const auto held = [](const CachedFile& file) {
        std::size_t bytes = file.original ? image_bytes(*file.original) : 0;
        for (const Sized& sized : file.sizes)
            bytes += sized.image ? image_bytes(*sized.image) : 0;
        return bytes;
    };
    c.stats.bytes -= held(it->second);
    for (const Sized& sized : it->second.sizes)
        c.stats.images -= sized.image ? 1 : 0;
    c.files.erase(it);
}

void icon_cache_clear()
{
    Cache& c = cache();
    std::unordered_map<std::string, CachedFile>().swap(c.files);
    icon_theme_reset();   // and icons installed since are found
    c.stats.images = 0;
    c.stats.bytes = 0;
}

IconCacheStats icon_cache_stats()
{
    return cache().stats;
}

}  // namespace vestrik
