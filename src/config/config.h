// PanelConfig: what the file "config" said, and the loader that fills it.
//
// The record holds no defaults. Every scalar carries a `given` flag that is set once the file gave the
// key a value; each consumer keeps its own defaults and replaces one only when its flag is set (see
// config/part_settings.h). A key may appear any number of times: a scalar keeps the last value, a list
// collects all values, a section merges all its blocks.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Section menu_style: the popup menus.
struct MenuStyle {
    ConfigInt hilight;
    ConfigInt sepcolor;
    ConfigInt sepv;
    ConfigInt seph;
    ConfigInt fg;
    ConfigInt bg;
    ConfigString font_name;
    ConfigInt font_size;
    ConfigInt icon_h;
    ConfigInt icon_w;
    ConfigInt vspc;
    ConfigInt mid2;
    ConfigInt mid;
    ConfigInt right;
    ConfigInt left;
};

// Section clock.
struct ClockStyle {
    ConfigInt font_size;
    ConfigString font_name;
    ConfigInt pad;
    ConfigInt bg;
    ConfigInt fg;
    ConfigString format;   // strftime format of the time shown
};

// Section taskbar.
struct TaskbarStyle {
    ConfigInt mid;
    ConfigInt right;
    ConfigInt left;
    ConfigInt active;
    ConfigInt max_size;
    ConfigInt border;
    ConfigInt icon_size;
    ConfigInt font_size;
    ConfigString font_name;
    ConfigInt bg;
    ConfigInt fg;
    ConfigInt urgent;   // background of the button of a window asking for attention
    ConfigInt title;    // 0 (icon): icon names first; 1 (window): window names first
};

// The colours of one kind of pager cell (sections pager_style.active and pager_style.inactive).
struct PagerColors {
    ConfigInt window_border;
    ConfigInt window;
    ConfigInt root;
};

// Section pager_style.
struct PagerStyle {
    ConfigInt border;
    PagerColors inactive;
    PagerColors active;
};

// Section tray: the notification area.
struct TrayStyle {
    ConfigInt enabled;
    ConfigInt icon_size;
    ConfigInt spacing;
    ConfigInt bg;
};

// One element of right_button / left_button.
struct ButtonSpec {
    ConfigString exe;
    ConfigString icon;
};

struct PanelConfig {
    ConfigInt override_redirect;
    ConfigString right_box_file;  // start-up always sets these two to the files in the config directory
    ConfigString left_box_file;
    ConfigInt button_size;
    ConfigInt spacing;
    ConfigInt left;
    ConfigInt right;
    ConfigInt fg;
    ConfigInt bg;
    ConfigInt height;
    std::vector<std::string> menu_shortcut_path;  // empty until the file or the scan dialog fills it
    std::vector<std::string> menu_icon_path;
    MenuStyle menu_style;
    ConfigInt clock_on;
    ClockStyle clock;
    TaskbarStyle taskbar;
    PagerStyle pager_style;
    std::vector<ButtonSpec> right_button;
    std::vector<ButtonSpec> left_button;
    TrayStyle tray;
    ConfigInt position;     // 0 (bottom) or 1 (top): the edge of its monitor the panel runs along
    ConfigString monitor;   // the monitor the panel sits on: a 0-based index or a name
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
