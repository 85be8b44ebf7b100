#include "gfx/icon_cache.h"

#include "gfx/builtin_images.h"
#include "gfx/png.h"
#include "gfx/scale.h"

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

}  // namespace

const Image* icon_cache_get(std::string_view name, std::uint32_t max_w, std::uint32_t max_h)
{
    Cache& c = cache();
    auto [it, added] = c.files.try_emplace(std::string(name));
    CachedFile& file = it->second;
    if (file.failed)
        return nullptr;
    if (name.starts_with(':'))
        max_w = max_h = 0;   // built-in images show at their own size, whatever the box
    for (const Sized& sized : file.sizes) {
        if (sized.max_w == max_w && sized.max_h == max_h)
            return sized.image.get();
    }

    std::optional<Image> decoded;
    const Image* source = file.original ? &*file.original : nullptr;
    if (!source) {
        ++c.stats.decodes;
        if (name.starts_with(':')) {
            decoded = builtin_image(name);
        } else {
            Image image;
            if (const std::optional<std::string> failure = read_png(std::string(name), image, kIconLimits))
                report_icon_failure(name, *failure);
            else
                decoded = std::move(image);
        }
        if (!decoded) {
            file.failed = true;
            return nullptr;
        }
        source = &*decoded;
    }

    auto image = std::make_unique<Image>();
    if (max_w && max_h && (source->width > max_w || source->height > max_h)) {
        if (std::optional<Image> shrunk = shrink_image(*source, max_w, max_h))
            *image = std::move(*shrunk);
    }
    if (!image->width) {
        // Fits already, or shrinking declined: shown as read.
        if (decoded)
            *image = *decoded;
        else
            *image = *source;
    }
    c.stats.bytes += image_bytes(*image);
    ++c.stats.images;
    if (decoded && std::uint64_t{decoded->width} * decoded->height <= kKeepOriginalPixels) {
        c.stats.bytes += image_bytes(*decoded);
        file.original = std::move(decoded);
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
    c.stats.images -= it->second.sizes.size();
    c.files.erase(it);
}

void icon_cache_clear()
{
    Cache& c = cache();
    std::unordered_map<std::string, CachedFile>().swap(c.files);
    c.stats.images = 0;
    c.stats.bytes = 0;
}

IconCacheStats icon_cache_stats()
{
    return cache().stats;
}

}  // namespace vestrik
