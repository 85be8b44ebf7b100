// Icons by file name, shared by every part that shows them: a file is decoded once and shrunk once per
// size, however many menu rows, launchers and settings rows name it.
//
//   const Image* icon = icon_cache_get(entry.icon, 16, 16);   // null: no such icon
//   icon_cache_clear();                                         // the files are read again next time
#pragma once

#include "gfx/draw.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vestrik {

// The icon `name` as load_icon gives it (a built-in image at its own size, a PNG file shrunk to fit
// max_w x max_h), or null when it cannot be loaded; a failure is remembered as well, so a missing file
// is looked for once. The image stays valid until icon_cache_clear.
const Image* icon_cache_get(std::string_view name, std::uint32_t max_w, std::uint32_t max_h);

// Forgets one file's images (it was changed, or chosen again): the next use reads it anew.
void icon_cache_forget(std::string_view name);

// Forgets every icon and frees their memory (a reloaded menu, a closed settings window: the files may
// have changed since).
void icon_cache_clear();

// What the cache did so far: files decoded (successfully or not) and images it holds.
struct IconCacheStats {
    std::size_t decodes = 0;
    std::size_t images = 0;
    std::size_t bytes = 0;   // pixels held
};
IconCacheStats icon_cache_stats();

}  // namespace vestrik
