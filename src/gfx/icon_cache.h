// Icons by name, shared by every part that shows them: a file is decoded once and scaled once per
// size, however many menu rows, launchers and settings rows name it.
//
//   const Image* icon = icon_cache_get(entry.icon, 16, 16);   // null: no such icon
//   icon_cache_get("utilities-terminal", 32, 32);              // from the icon theme, for 32 pixels
//   icon_cache_clear();                                         // the files are read again next time
#pragma once

#include "gfx/draw.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vestrik {

// The icon `name` scaled to fill max_w x max_h on one side, proportions kept (shrunk when larger, grown
// smoothly when smaller), or null when it cannot be loaded: a ':' name is a built-in image at its own
// size; a name with '/' a PNG or SVG file of any size; any other name an icon of the installed themes,
// taken for the larger side of the box (a name found nowhere draws nothing and says nothing; a file
// that cannot be read is said once). A failure is remembered as well, so a missing file is looked for
// once. The image stays valid until icon_cache_clear.
const Image* icon_cache_get(std::string_view name, std::uint32_t max_w, std::uint32_t max_h);

// Forgets one file's images (it was changed, or chosen again): the next use reads it anew.
void icon_cache_forget(std::string_view name);

// Forgets every icon and frees their memory (a reloaded menu, a closed settings window: the files may
// have changed since, and themes may have new icons).
void icon_cache_clear();

// What the cache did so far: files decoded (successfully or not) and images it holds.
struct IconCacheStats {
    std::size_t decodes = 0;
    std::size_t images = 0;
    std::size_t bytes = 0;   // pixels held
};
IconCacheStats icon_cache_stats();

}  // namespace vestrik
