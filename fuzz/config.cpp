// Arbitrary bytes as a configuration file: the loader and every settings resolver must cope.
#include "config/config.h"
#include "config/part_settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vestrik;
    PanelConfig config;
    const auto error = config_load_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", config);
    if (error && error->size() > 1999)
        __builtin_trap();
    (void)panel_settings(config);
    (void)launcher_settings(config);
    (void)menu_style_settings(config);
    (void)clock_settings(config);
    (void)taskbar_settings(config);
    (void)pager_settings(config);
    config_fill_default_dirs(config);
    return 0;
}
