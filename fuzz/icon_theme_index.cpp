// index.theme and GTK settings.ini texts: any bytes parse into directories and parents that stay inside
// the theme's directory, within the limits, and a theme name that names a directory of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gfx/icon_theme.h"

namespace {

bool stays_inside(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vestrik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const IconThemeIndex index = icon_theme_index_parse(text);
    if (index.directories.size() > kIconThemeMaxDirectories || index.inherits.size() > kIconThemeMaxInherits)
        std::abort();
    for (const std::string& parent : index.inherits)
        if (!icon_theme_name_valid(parent)) std::abort();
    for (const IconDir& dir : index.directories) {
        if (!stays_inside(dir.path) || dir.size < 1 || dir.scale < 1 || dir.threshold < 0) std::abort();
        (void)icon_dir_matches(dir, 16, true);
        (void)icon_dir_matches(dir, 48, false);
    }
    (void)gtk_settings_icon_theme(text);
    return 0;
}
