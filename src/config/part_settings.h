// The settings each panel part works with, and the keys of the configuration file that set them.
//
// Each part's struct holds its settings, with the part's built-in defaults as member initialisers, and
// is followed by the table of its keys: one row per key gives the key's name in the file (within the
// part's section), the member it sets and, for a size, a gap or a font size, its range. The parser's
// schema (config/schema.cpp), the range checks and the resolvers below all follow from these rows, so a
// key is added with its member and its row. Colours are 0xRRGGBB.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vestrik {

struct PanelConfig;

// A named value that may stand wherever a scalar value is expected.
struct ConfigConstant {
    std::string_view name;
    std::variant<std::int32_t, double, std::string_view> value;
};

// The valid values of a numeric key. A size, a gap or a font size takes what a screen can show, and a
// value outside is clamped to the nearest end when the key is resolved. Colours use their low 24 bits
// and flags only tell zero from non-zero, so those take every 32-bit value, the range a row has unless
// it gives one.
struct ConfigRange {
    std::int32_t min = std::numeric_limits<std::int32_t>::min();
    std::int32_t max = std::numeric_limits<std::int32_t>::max();

    // Narrower than the 32-bit range: a value can lie outside it.
    constexpr bool bounded() const { return *this != ConfigRange{}; }
    bool operator==(const ConfigRange&) const = default;
};

// One key of a part. An integer value sets a number member, or a flag member (non-zero is true); a
// string value sets a string member.
template <class Settings>
struct ConfigKey {
    std::string_view name;  // as written in the file, within the part's section
    std::variant<std::int32_t Settings::*, bool Settings::*, std::string Settings::*> member;
    ConfigRange range = {};
    std::span<const ConfigConstant> constants = {};  // names the value may be written as
    bool number_as_text = false;  // a string key that also takes an integer, kept as its decimal text

    constexpr bool sets_text() const { return std::holds_alternative<std::string Settings::*>(member); }
};

// The top-level key `scale`: the factor every size, gap and font size is drawn at, those the file gives
// in pixels included, so one file serves a screen of 96 dpi and one of 192. A number (1, 1.5, 2), or
// auto (the default): Xft.dpi of the screen's X resources divided by 96, in quarter steps, 1 without it.
inline constexpr double kScaleMin = 0.5;
inline constexpr double kScaleMax = 4;
inline constexpr double kScaleAuto = 0;   // how `scale auto` stands in the configuration
inline constexpr ConfigConstant kScaleConstants[] = {{"auto", kScaleAuto}};

// The factor for a screen whose fonts are drawn at `dpi`: dpi / 96 to the nearest quarter, held inside
// kScaleMin..kScaleMax; 1 for no dpi.
double scale_for_dpi(std::optional<double> dpi);

// The factor `config` asks for: its `scale` held inside kScaleMin..kScaleMax (a value outside is said
// on standard error), or for auto scale_for_dpi(screen_dpi()). `screen_dpi` is asked only for auto.
double config_scale(const PanelConfig& config, const std::function<std::optional<double>()>& screen_dpi);

// A size of `pixels` at `scale`, rounded to the nearest pixel.
int scaled(int pixels, double scale);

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
    bool reload_on_change = true;     // read the settings and menu files again when they change
    bool top = false;                 // along the top edge of its monitor instead of the bottom
    std::string monitor;              // the monitor's 0-based index or name; empty: the primary one;
                                      // "all": a dock on every monitor
    bool operator==(const PanelSettings&) const = default;
};
// monitor all: a dock on every monitor.
inline constexpr ConfigConstant kMonitorAll[] = {{"all", std::string_view("all")}};
// position bottom or position top: the edge the panel runs along.
inline constexpr ConfigConstant kPositions[] = {{"bottom", 0}, {"top", 1}};
inline constexpr ConfigKey<PanelSettings> kPanelKeys[] = {
    {"override_redirect", &PanelSettings::override_redirect},
    {"button_size", &PanelSettings::button_size, {1, 512}},
    {"spacing", &PanelSettings::spacing, {0, 256}},
    {"left", &PanelSettings::left, {0, 32767}},
    {"right", &PanelSettings::right, {0, 32767}},
    {"fg", &PanelSettings::fg},
    {"bg", &PanelSettings::bg},
    {"height", &PanelSettings::height, {1, 512}},
    {"clock_on", &PanelSettings::clock_on},
    {"reload_on_change", &PanelSettings::reload_on_change},
    {.name = "position", .member = &PanelSettings::top, .constants = kPositions},
    {.name = "monitor", .member = &PanelSettings::monitor, .constants = kMonitorAll, .number_as_text = true},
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


// Section menu_style: every popup menu.
struct MenuStyleSettings {
    std::int32_t bg = 0xFFFFFF;        // menu background
    std::int32_t fg = 0x000000;        // labels and submenu arrows
    std::int32_t hilight = 0xFFFFFF;   // exclusive-ored over the highlighted row (the default inverts it)
    // A solid highlight instead, once either key is given: the row's band in hilight_bg, its label and
    // arrow in hilight_fg, its icon as it is. The key not given takes whichever of fg and bg stands out
    // more against the one given.
    std::int32_t hilight_fg = 0xFFFFFF;
    std::int32_t hilight_bg = 0x000000;
    bool hilight_solid = false;        // set by the resolver: hilight_fg or hilight_bg was given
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
    double scale = 1;                  // not a key: the configuration's scale, for the menus' built-in
                                       // pictures (submenu arrows, icons) and the tooltip
    bool operator==(const MenuStyleSettings&) const = default;
};
inline constexpr ConfigKey<MenuStyleSettings> kMenuStyleKeys[] = {
    {"bg", &MenuStyleSettings::bg},
    {"fg", &MenuStyleSettings::fg},
    {"hilight", &MenuStyleSettings::hilight},
    {"hilight_fg", &MenuStyleSettings::hilight_fg},
    {"hilight_bg", &MenuStyleSettings::hilight_bg},
    {"sepcolor", &MenuStyleSettings::sepcolor},
    {"sepv", &MenuStyleSettings::sepv, {0, 256}},
    {"seph", &MenuStyleSettings::seph, {0, 256}},
    {"vspc", &MenuStyleSettings::vspc, {0, 256}},
    {"left", &MenuStyleSettings::left, {0, 256}},
    {"right", &MenuStyleSettings::right, {0, 256}},
    {"mid", &MenuStyleSettings::mid, {0, 256}},
    {"mid2", &MenuStyleSettings::mid2, {0, 256}},
    {"icon_w", &MenuStyleSettings::icon_w, {0, 256}},
    {"icon_h", &MenuStyleSettings::icon_h, {0, 256}},
    {"font_name", &MenuStyleSettings::font_name},
    {"font_size", &MenuStyleSettings::font_size, {1, 256}},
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
inline constexpr ConfigKey<ClockSettings> kClockKeys[] = {
    {"bg", &ClockSettings::bg},
    {"fg", &ClockSettings::fg},
    {"font_name", &ClockSettings::font_name},
    {"font_size", &ClockSettings::font_size, {1, 256}},
    {"pad", &ClockSettings::pad, {0, 256}},
    {"format", &ClockSettings::format},
};
ClockSettings clock_settings(const PanelConfig& config);

// Section taskbar.
struct TaskbarSettings {
    std::int32_t bg = 0xEDEDED;
    std::int32_t fg = 0x000000;        // title text
    std::int32_t border = 0x909090;    // one-pixel outline of every button
    std::int32_t active = 0x000000;    // frame inside the outline of the active window's button; unless
                                       // given, the colour of fg
    std::int32_t max_size = 150;       // largest button width
    std::int32_t icon_size = 16;       // icon cell, also the icon size asked of the client table
    std::int32_t left = 3;             // space between a button's outline and its icon
    std::int32_t right = 3;            // space kept free at a button's right end
    std::int32_t mid = 2;              // gap between the icon and the title
    std::string font_name = ":default";
    std::int32_t font_size = 10;
    std::int32_t urgent = 0xF0B040;    // background of a button whose window asks for attention
    std::int32_t iconified_fg = 0x767676;   // title of a minimised window; unless given, halfway from fg to bg
    bool title_window_names = true;    // title from the window's name before its icon name
    bool monitor_only = true;          // with a dock on every monitor: the windows of its monitor only
    // A pressed button: inverted, or with either key given drawn in these colours (as menu_style's).
    std::int32_t hilight_fg = 0xFFFFFF;
    std::int32_t hilight_bg = 0x000000;
    bool hilight_solid = false;
    bool operator==(const TaskbarSettings&) const = default;
};
// title icon or title window: which names a button's title is taken from first.
inline constexpr ConfigConstant kTitleSources[] = {{"icon", 0}, {"window", 1}};
inline constexpr ConfigKey<TaskbarSettings> kTaskbarKeys[] = {
    {"bg", &TaskbarSettings::bg},
    {"fg", &TaskbarSettings::fg},
    {"border", &TaskbarSettings::border},
    {"active", &TaskbarSettings::active},
    {"max_size", &TaskbarSettings::max_size, {1, 32767}},
    {"icon_size", &TaskbarSettings::icon_size, {0, 256}},
    {"left", &TaskbarSettings::left, {0, 256}},
    {"right", &TaskbarSettings::right, {0, 256}},
    {"mid", &TaskbarSettings::mid, {0, 256}},
    {"font_name", &TaskbarSettings::font_name},
    {"font_size", &TaskbarSettings::font_size, {1, 256}},
    {"urgent", &TaskbarSettings::urgent},
    {.name = "title", .member = &TaskbarSettings::title_window_names, .constants = kTitleSources},
    {"monitor_only", &TaskbarSettings::monitor_only},
    {"iconified_fg", &TaskbarSettings::iconified_fg},
    {"hilight_fg", &TaskbarSettings::hilight_fg},
    {"hilight_bg", &TaskbarSettings::hilight_bg},
};
TaskbarSettings taskbar_settings(const PanelConfig& config);

// The colours of one kind of pager cell.
struct PagerColorSettings {
    std::int32_t root;           // cell background
    std::int32_t window;         // fill of a window rectangle
    std::int32_t window_border;  // outline of a window rectangle
    bool operator==(const PagerColorSettings&) const = default;
};
// Sections pager_style.active and pager_style.inactive.
inline constexpr ConfigKey<PagerColorSettings> kPagerColorKeys[] = {
    {"root", &PagerColorSettings::root},
    {"window", &PagerColorSettings::window},
    {"window_border", &PagerColorSettings::window_border},
};

// Section pager_style.
struct PagerSettings {
    std::int32_t border = 0xEDEDED;  // outline of the pager and the lines between cells
    PagerColorSettings active{0x376594, 0x85BCF6, 0xFFFFFF};    // the current desktop and active window
    PagerColorSettings inactive{0xA6A6A6, 0xEDEDED, 0x313739};  // all other desktops
    // Not a key: the taskbar's icon size. A window's icon is read once, at the size first asked for,
    // so the pager asks for the icons the taskbar shows (and draws one only where it fits).
    unsigned icon_size = static_cast<unsigned>(TaskbarSettings{}.icon_size);
    bool operator==(const PagerSettings&) const = default;
};
// The keys of pager_style itself; its sections active and inactive hold the colour keys above.
inline constexpr ConfigKey<PagerSettings> kPagerKeys[] = {
    {"border", &PagerSettings::border},
};
PagerSettings pager_settings(const PanelConfig& config);

// Section tray: the notification area between the right launcher box and the pager.
struct TraySettings {
    bool enabled = true;          // take the system tray selection of the screen
    std::int32_t icon_size = 0;   // side of the square icons; 0: sized to the panel's height
    std::int32_t spacing = 2;     // gap between neighbouring icons
    std::int32_t bg = 0xEDEDED;   // behind the icons (those drawn with a transparent background)
    std::string monitor;          // with a dock on every monitor, the one that holds the tray (index or
                                  // name); empty: the primary monitor
    bool operator==(const TraySettings&) const = default;
};
inline constexpr ConfigKey<TraySettings> kTrayKeys[] = {
    {"enabled", &TraySettings::enabled},
    {"icon_size", &TraySettings::icon_size, {0, 512}},
    {"spacing", &TraySettings::spacing, {0, 256}},
    {"bg", &TraySettings::bg},
    {.name = "monitor", .member = &TraySettings::monitor, .number_as_text = true},
};
TraySettings tray_settings(const PanelConfig& config);

// Section battery: the charge of the machine's batteries, as the power-supply class of the kernel shows
// it. The part is shown when `parts` names it, or by default when the file has a battery block.
struct BatterySettings {
    std::string path = "/sys/class/power_supply";   // one directory per power supply
    std::int32_t interval = 30;       // seconds between readings (1..3600)
    std::int32_t low = 10;            // below this percentage the charge is drawn in low_fg (0..100)
    std::int32_t fg = 0x000000;       // gauge and percentage
    std::int32_t bg = 0xEDEDED;       // unless given, the panel's bg
    std::int32_t low_fg = 0xD01010;   // gauge and percentage while the charge is low
    std::string font_name = ":default";
    std::int32_t font_size = 12;
    std::int32_t pad = 3;             // space on each side of the gauge and the text
    bool operator==(const BatterySettings&) const = default;
};
// interval and low are not sizes: they take no range here, which would scale them, and are held inside
// theirs by battery_settings.
inline constexpr ConfigKey<BatterySettings> kBatteryKeys[] = {
    {"path", &BatterySettings::path},
    {"interval", &BatterySettings::interval},
    {"low", &BatterySettings::low},
    {"fg", &BatterySettings::fg},
    {"bg", &BatterySettings::bg},
    {"low_fg", &BatterySettings::low_fg},
    {"font_name", &BatterySettings::font_name},
    {"font_size", &BatterySettings::font_size, {1, 256}},
    {"pad", &BatterySettings::pad, {0, 256}},
};
inline constexpr ConfigRange kBatteryIntervalRange{1, 3600};
inline constexpr ConfigRange kBatteryLowRange{0, 100};
BatterySettings battery_settings(const PanelConfig& config);

// The names `parts` takes, left to right along the dock, as bare words.
inline constexpr ConfigConstant kPartNames[] = {
    {"menu", std::string_view("menu")},         {"leftbox", std::string_view("leftbox")},
    {"taskbar", std::string_view("taskbar")},   {"rightbox", std::string_view("rightbox")},
    {"tray", std::string_view("tray")},         {"pager", std::string_view("pager")},
    {"clock", std::string_view("clock")},       {"battery", std::string_view("battery")},
    {"spacer", std::string_view("spacer")},     {"exec", std::string_view("exec")},
};

// Block exec, as many as wanted: a part that shows the last line a command printed.
inline constexpr std::int32_t kExecIntervalMax = 86400;
struct ExecSettings {
    std::string command;            // run with /bin/sh -c; a block without it shows nothing
    std::int32_t interval = 10;     // seconds between runs; 0: run once, each line replacing the last
    std::string click;              // run on a press of button 1, 2, 3, or the wheel
    std::string middle_click;
    std::string right_click;
    std::string wheel_up;
    std::string wheel_down;
    std::string tooltip;            // run when the pointer comes to rest on the part; its lines are shown
    std::int32_t max_width = 200;   // widest the part grows with its text
    std::int32_t pad = 3;           // space on each side of the icon and text
    std::int32_t fg = 0x000000;     // text
    std::int32_t bg = 0xEDEDED;     // unless given, the panel's bg
    std::string font_name = ":default";
    std::int32_t font_size = 10;
    std::int32_t icon_size = 24;    // not a key: the launchers' button size, within the panel's height
    bool operator==(const ExecSettings&) const = default;
};
inline constexpr ConfigKey<ExecSettings> kExecKeys[] = {
    {"command", &ExecSettings::command},
    // Not scaled as a size: its range is checked by exec_settings.
    {"interval", &ExecSettings::interval},
    {"click", &ExecSettings::click},
    {"middle_click", &ExecSettings::middle_click},
    {"right_click", &ExecSettings::right_click},
    {"wheel_up", &ExecSettings::wheel_up},
    {"wheel_down", &ExecSettings::wheel_down},
    {"tooltip", &ExecSettings::tooltip},
    {"max_width", &ExecSettings::max_width, {1, 32767}},
    {"pad", &ExecSettings::pad, {0, 256}},
    {"fg", &ExecSettings::fg},
    {"bg", &ExecSettings::bg},
    {"font_name", &ExecSettings::font_name},
    {"font_size", &ExecSettings::font_size, {1, 256}},
};
// One element per exec block of the file, in its order; a block without a command keeps its place
// with an empty one.
std::vector<ExecSettings> exec_settings(const PanelConfig& config);

// The directories the desktop-entry import searches, used while the config leaves a list empty.
// Shortcuts: $XDG_DATA_HOME/applications (else ~/.local/share/applications), then each directory of
// $XDG_DATA_DIRS (else /usr/local/share:/usr/share) with /applications; the first holding an entry wins.
// Icons: the same bases with /icons/<theme> for the user's icon theme (gtk-icon-theme-name in
// $XDG_CONFIG_HOME/gtk-3.0/settings.ini, unless it is hicolor), then with /icons/hicolor, then
// /usr/share/pixmaps.
std::vector<std::string> default_shortcut_dirs();
std::vector<std::string> default_icon_dirs();

// Fills the icon directories and then the shortcut directories with their defaults where they are empty.
void config_fill_default_dirs(std::vector<std::string>& shortcut_dirs, std::vector<std::string>& icon_dirs);
// The same for menu_shortcut_path and menu_icon_path.
void config_fill_default_dirs(PanelConfig& config);

}  // namespace vestrik
