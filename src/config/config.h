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

// One exec block.
struct ExecSpec {
    ConfigSlots<kExecKeys> keys;
    int line = 0;     // where its `exec` stands in the file
    int column = 0;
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
    // One element per battery block, merged in order by battery_settings; empty when the file has none.
    std::vector<ConfigSlots<kBatteryKeys>> battery;
    std::vector<std::string> parts;   // the parts shown, left to right; empty: the default order
    std::vector<ExecSpec> exec;
    ConfigFloat scale;              // a number, or kScaleAuto
    // What `scale` comes to on this screen (config_scale), set by whoever loads the file; every
    // resolver of part_settings.h multiplies the sizes, gaps and font sizes by it.
    double scale_factor = 1;
};

// Most elements a list key keeps; the file's later elements are checked but dropped.
inline constexpr std::size_t config_list_max = 256;

// Largest configuration file read (1 MiB); a larger one is treated like one that cannot be opened.
inline constexpr std::size_t config_file_size_max = std::size_t{1} << 20;

// One mistake of a configuration file and where it stands: the start of the token it was found at (the
// byte column counts from 1), and what was wrong there.
struct ConfigError {
    std::string path;
    int line = 0;
    int column = 0;
    std::string message;

    // "<path>:<line>:<column>: <message>", or "<path>: <message>" when the file could not be read.
    std::string text() const;
};

// Most mistakes a report holds; past them it only counts. A 1 MiB file of nonsense stays cheap.
inline constexpr std::size_t config_errors_kept = 10000;
// Most mistakes the panel writes on standard error for one reading of the file.
inline constexpr std::size_t config_errors_shown = 20;

// What one reading of a configuration file found wrong. A mistake costs only itself: an unknown key, a
// bad value or a bad block is skipped (a value to its end, a block to its matching '}') and the reading
// goes on, so every good entry applies.
struct ConfigReport {
    std::vector<ConfigError> errors;  // in the order of the file, at most config_errors_kept
    std::size_t count = 0;            // every mistake, those past the kept ones too
    bool unreadable = false;          // the file could not be read; errors holds why, without a place

    bool clean() const { return count == 0; }
};

// The report as the panel writes it: "vestrik: <error>\n" for each of the first `shown` mistakes, then
// "vestrik: <path>: and N more\n" for the rest. Empty for a clean report.
std::string config_report_text(const ConfigReport& report, std::size_t shown = config_errors_shown);

// Reads the file at `path` into `config`. A file that cannot be opened, is not a regular file or is too
// large leaves `config` as it was and comes back `unreadable`.
ConfigReport config_load(const std::string& path, PanelConfig& config);

// The same for text in memory; `name` stands for the path in the report.
ConfigReport config_load_text(std::string_view text, const std::string& name, PanelConfig& config);

}  // namespace vestrik
