// The settings each panel part works with, resolved from PanelConfig.
//
// Each struct's member initialisers are that part's built-in defaults, kept here and nowhere else. A
// resolver starts from them and replaces a value only where the file gave the key (apply_given).
// Colours are 0xRRGGBB.
#pragma once

#include "config/config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vestrik {

// Replaces `target` with the configured value when the file gave one.
template <class T, class V>
void apply_given(T& target, const ConfigValue<V>& field)
{
    if (field.given)
        target = static_cast<T>(field.value);
}

// The valid values of a numeric key that is a size, a gap or a font size: what a screen can show. A
// value outside is clamped to the nearest end when the key is consumed. Colours use their low 24 bits
// and flags only tell zero from non-zero, so every value of those is valid.
struct ConfigRange {
    std::string_view key;  // as written in the file, sections joined with '.'
    std::int32_t min;
    std::int32_t max;
};
inline constexpr ConfigRange kConfigRanges[] = {
    {"button_size", 1, 512},         {"spacing", 0, 256},
    {"left", 0, 32767},              {"right", 0, 32767},
    {"height", 1, 512},              {"menu_style.sepv", 0, 256},
    {"menu_style.seph", 0, 256},     {"menu_style.font_size", 1, 256},
    {"menu_style.icon_h", 0, 256},   {"menu_style.icon_w", 0, 256},
    {"menu_style.vspc", 0, 256},     {"menu_style.mid2", 0, 256},
    {"menu_style.mid", 0, 256},      {"menu_style.right", 0, 256},
    {"menu_style.left", 0, 256},     {"clock.font_size", 1, 256},
    {"clock.pad", 0, 256},           {"taskbar.mid", 0, 256},
    {"taskbar.right", 0, 256},       {"taskbar.left", 0, 256},
    {"taskbar.max_size", 1, 32767},  {"taskbar.icon_size", 0, 256},
    {"taskbar.font_size", 1, 256},   {"tray.icon_size", 0, 512},
    {"tray.spacing", 0, 256},
};

// The range of `key`; a key missing from the table does not compile.
consteval const ConfigRange& config_range(std::string_view key)
{
    for (const ConfigRange& range : kConfigRanges)
        if (range.key == key)
            return range;
    throw "no range for this key";
}

// Replaces `target` with the configured value when the file gave one, clamped to `range`. The first
// clamp of each key is reported on stderr.
void apply_in_range(std::int32_t& target, const ConfigInt& field, const ConfigRange& range);

// The panel window and its layout: the top-level keys.
struct PanelSettings {
    std::int32_t height = 32;         // panel height, also the height of every part
    std::int32_t left = 0;            // gap between the left screen edge and the panel
    std::int32_t right = 0;           // gap between the right screen edge and the panel
    std::int32_t bg = 0xEDEDED;       // panel background, also behind the menu button and launchers
    std::int32_t fg = 0x000000;       // kept; nothing draws with it yet
    std::int32_t spacing = 2;         // gap between neighbouring parts and between launcher buttons
    std::int32_t button_size = 24;    // largest icon size of a launcher button
    bool override_redirect = false;   // the dock window bypasses the window manager
    bool clock_on = true;             // show the clock (and let the main loop wake for it)
    bool top = false;                 // along the top edge of its monitor instead of the bottom
    std::string monitor;              // the monitor's 0-based index or name; empty: the primary one
    bool operator==(const PanelSettings&) const = default;
};
PanelSettings panel_settings(const PanelConfig& config);

// Both launcher boxes share these; they come from the top-level keys.
struct LauncherSettings {
    std::int32_t height = PanelSettings{}.height;
    std::int32_t button_size = PanelSettings{}.button_size;
    std::int32_t spacing = PanelSettings{}.spacing;
    std::int32_t bg = PanelSettings{}.bg;
    bool operator==(const LauncherSettings&) const = default;
};
LauncherSettings launcher_settings(const PanelConfig& config);

// The menu file of launcher box 0 (left) or 1 (right); absent when no configuration directory exists.
std::optional<std::string> launcher_box_file(const PanelConfig& config, int index);

// Section menu_style: every popup menu.
struct MenuStyleSettings {
    std::int32_t bg = 0xFFFFFF;        // menu background
    std::int32_t fg = 0x000000;        // labels and submenu arrows
    std::int32_t hilight = 0xFFFFFF;   // exclusive-ored over the highlighted row (the default inverts it)
    std::int32_t sepcolor = 0xE0E0E0;  // separator line
    std::int32_t sepv = 5;             // space above the first row; a separator row is twice this high
    std::int32_t seph = 5;             // inset of a separator line from both sides
    std::int32_t vspc = 5;             // space below each row
    std::int32_t left = 2;             // space left of the icon cell
    std::int32_t right = 4;            // space right of the submenu arrow
    std::int32_t mid = 2;              // gap between the icon cell and the label
    std::int32_t mid2 = 5;             // gap between the widest label and the arrow column
    std::int32_t icon_w = 16;          // icon cell width
    std::int32_t icon_h = 16;          // icon cell height
    std::string font_name = ":default";
    std::int32_t font_size = 10;
    bool operator==(const MenuStyleSettings&) const = default;
};
MenuStyleSettings menu_style_settings(const PanelConfig& config);

// Section clock (used only when clock_on).
inline constexpr const char* kClockDefaultFormat = "%-H:%M";
struct ClockSettings {
    std::int32_t bg = 0xEDEDED;
    std::int32_t fg = 0x000000;
    std::string font_name = ":default";
    std::int32_t font_size = 12;
    std::int32_t pad = 3;  // space on each side of the widest time text ("99:99" by default)
    std::string format = kClockDefaultFormat;   // strftime format; the default (or "") shows "9:45"
    bool operator==(const ClockSettings&) const = default;
};
ClockSettings clock_settings(const PanelConfig& config);

// Section taskbar.
struct TaskbarSettings {
    std::int32_t bg = 0xEDEDED;
    std::int32_t fg = 0x000000;        // title text
    std::int32_t border = 0x909090;    // one-pixel outline of every button
    std::int32_t active = 0x000000;    // frame inside the outline of the active window's button
    std::int32_t max_size = 150;       // largest button width
    std::int32_t icon_size = 16;       // icon cell, also the icon size asked of the client table
    std::int32_t left = 3;             // space between a button's outline and its icon
    std::int32_t right = 3;            // space kept free at a button's right end
    std::int32_t mid = 2;              // gap between the icon and the title
    std::string font_name = ":default";
    std::int32_t font_size = 10;
    std::int32_t urgent = 0xF0B040;    // background of a button whose window asks for attention
    bool title_window_names = false;   // title from the window's name before its icon name
    bool operator==(const TaskbarSettings&) const = default;
};
TaskbarSettings taskbar_settings(const PanelConfig& config);

// The colours of one kind of pager cell.
struct PagerColorSettings {
    std::int32_t root;           // cell background
    std::int32_t window;         // fill of a window rectangle
    std::int32_t window_border;  // outline of a window rectangle
    bool operator==(const PagerColorSettings&) const = default;
};

// Section pager_style.
struct PagerSettings {
    std::int32_t border = 0xEDEDED;  // outline of the pager and the lines between cells
    PagerColorSettings active{0x376594, 0x85BCF6, 0xFFFFFF};    // the current desktop and active window
    PagerColorSettings inactive{0xA6A6A6, 0xEDEDED, 0x313739};  // all other desktops
    bool operator==(const PagerSettings&) const = default;
};
PagerSettings pager_settings(const PanelConfig& config);

// Section tray: the notification area between the right launcher box and the pager.
struct TraySettings {
    bool enabled = true;          // take the system tray selection of the screen
    std::int32_t icon_size = 0;   // side of the square icons; 0: sized to the panel's height
    std::int32_t spacing = 2;     // gap between neighbouring icons
    std::int32_t bg = 0xEDEDED;   // behind the icons (those drawn with a transparent background)
    bool operator==(const TraySettings&) const = default;
};
TraySettings tray_settings(const PanelConfig& config);

// The directories the desktop-entry import searches, used while the config leaves a list empty.
// Shortcuts: $XDG_DATA_HOME/applications (else ~/.local/share/applications), then each directory of
// $XDG_DATA_DIRS (else /usr/local/share:/usr/share) with /applications; the first holding an entry wins.
// Icons: the same bases with /icons/<theme> for the user's icon theme (gtk-icon-theme-name in
// $XDG_CONFIG_HOME/gtk-3.0/settings.ini, unless it is hicolor), then with /icons/hicolor, then
// /usr/share/pixmaps.
std::vector<std::string> default_shortcut_dirs();
std::vector<std::string> default_icon_dirs();

// Fills menu_icon_path and then menu_shortcut_path with their defaults where they are empty.
void config_fill_default_dirs(PanelConfig& config);

}  // namespace vestrik
