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
    const ConfigReport report =
        config_load_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", config);
    // Reading goes on past every mistake: each one is counted once, kept up to the limit, placed inside
    // the input, and cut to a sane length.
    if (report.errors.size() > config_errors_kept || report.count < report.errors.size() || report.unreadable)
        __builtin_trap();
    for (const ConfigError& error : report.errors)
        if (error.line < 1 || error.column < 1 || error.message.empty() || error.message.size() > 1999)
            __builtin_trap();
    (void)config_report_text(report);
    (void)panel_settings(config);
    (void)launcher_settings(config);
    (void)menu_style_settings(config);
    (void)clock_settings(config);
    (void)taskbar_settings(config);
    (void)pager_settings(config);
    config_fill_default_dirs(config);
    return 0;
}
