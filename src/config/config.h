// PanelConfig: what the file "config" said, and the loader that fills it.
//
// The record holds no defaults. Each key of a part (config/part_settings.h) has a slot here, one per row
// of the part's key table, whose `given` flag is set once the file gave the key a value; the part's
// resolver starts from the part's defaults and replaces one only where the flag is set. A key may
// appear any number of times: a scalar keeps the last value, a list collects all values, a section
// merges all its blocks.
#pragma once

#include "config/part_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// One scalar setting and whether the file gave it.
template <class T>
struct ConfigValue {
    T value{};
    bool given = false;
};

using ConfigInt = ConfigValue<std::int32_t>;
using ConfigFloat = ConfigValue<double>;
using ConfigString = ConfigValue<std::string>;

// What the file gave for one key of a part: an integer for a number or a flag, a string for text.
struct ConfigSlot {
    ConfigInt number;
    ConfigString text;
};

// The slots of the keys of one table, slot i for row i.
template <const auto& Keys>
using ConfigSlots = std::array<ConfigSlot, std::size(Keys)>;

// Section pager_style: its own keys and its two sections of cell colours.
struct PagerStyleConfig {
    ConfigSlots<kPagerKeys> keys;
    ConfigSlots<kPagerColorKeys> inactive;
    ConfigSlots<kPagerColorKeys> active;
};

// One element of right_button / left_button.
struct ButtonSpec {
    ConfigString exe;
    ConfigString icon;
};

struct PanelConfig {
    ConfigSlots<kPanelKeys> panel;  // the top-level keys
    ConfigString right_box_file;    // accepted and ignored: the boxes' files are always those of the
    ConfigString left_box_file;     // configuration directory (ConfigPaths)
    std::vector<std::string> menu_shortcut_path;  // empty unless the file fills it
    std::vector<std::string> menu_icon_path;
    ConfigSlots<kMenuStyleKeys> menu_style;
    ConfigSlots<kClockKeys> clock;
    ConfigSlots<kTaskbarKeys> taskbar;
    PagerStyleConfig pager_style;
    std::vector<ButtonSpec> right_button;
    std::vector<ButtonSpec> left_button;
    ConfigSlots<kTrayKeys> tray;
    ConfigFloat scale;              // a number, or kScaleAuto
    // What `scale` comes to on this screen (config_scale), set by whoever loads the file; every
    // resolver of part_settings.h multiplies the sizes, gaps and font sizes by it.
    double scale_factor = 1;
};

// Most elements a list key keeps; the file's later elements are checked but dropped.
inline constexpr std::size_t config_list_max = 256;

// Largest configuration file read (1 MiB); a larger one is treated like one that cannot be opened.
inline constexpr std::size_t config_file_size_max = std::size_t{1} << 20;

// The first error of a configuration file, where it was found: the start of the token at which parsing
// stopped (the byte column counts from 1), and what was expected there.
struct ConfigError {
    std::string path;
    int line = 0;
    int column = 0;
    std::string message;

    // "<path>:<line>:<column>: <message>", or "<path>: <message>" when the file could not be read.
    std::string text() const;
};

// Reads the file at `path` into `config`. Returns nothing on success, else the error text:
// "can't open '<path>'\n" when the file cannot be opened, is not a regular file or is too large, or
// "error <path>:<line>:<message>\n" for the first error, where parsing stopped. Everything stored before
// the error stays in `config`. The text is at most 1999 bytes.
// When `error` is given it receives the error as the panel reports it.
std::optional<std::string> config_load(const std::string& path, PanelConfig& config, ConfigError* error = nullptr);

// The same for text in memory; `name` stands for the path in error texts.
std::optional<std::string> config_load_text(std::string_view text, const std::string& name, PanelConfig& config,
                                            ConfigError* error = nullptr);

}  // namespace vestrik
