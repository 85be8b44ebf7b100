#include "config/part_settings.h"

#include "config/config.h"
#include "core/file_read.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

namespace vestrik {

namespace {

// `value` clamped to the range of `key`. The first clamp of each key is reported on stderr.
template <class Settings>
std::int32_t in_range(std::int32_t value, const ConfigKey<Settings>& key, std::string_view section)
{
    const std::int32_t kept = std::clamp(value, key.range.min, key.range.max);
    if (kept == value)
        return kept;
    static std::set<std::string> reported;
    std::string name(section);
    if (!name.empty())
        name += '.';
    name += key.name;
    if (reported.insert(name).second)
        std::fprintf(stderr, "vestrik: config: %s %d is outside %d..%d; using %d\n", name.c_str(), value,
                     key.range.min, key.range.max, kept);
    return kept;
}

// Whether a row of `Keys` sets a string.
template <const auto& Keys>
constexpr bool kSetsText = std::ranges::any_of(Keys, [](const auto& key) { return key.sets_text(); });

// Replaces each setting of `settings` whose key the file gave with the file's value, a number clamped
// to its key's range. Then every number with a bounded range (a size, a gap, a font size), given or
// default, is multiplied by `scale`, rounded and clamped again. `section` is where the keys stand in the
// file, for the report of a clamp.
template <const auto& Keys, class Settings>
void resolve(Settings& settings, const ConfigSlots<Keys>& given, std::string_view section, double scale)
{
    for (std::size_t i = 0; i < std::size(Keys); ++i) {
        const ConfigKey<Settings>& key = Keys[i];
        const ConfigSlot& slot = given[i];
        if (const auto* text = std::get_if<std::string Settings::*>(&key.member)) {
            // Not compiled for a part without strings: g++ warns of a string stored into a smaller struct.
            if constexpr (kSetsText<Keys>)
                if (slot.text.given)
                    settings.*(*text) = slot.text.value;
            continue;
        }
        if (const auto* flag = std::get_if<bool Settings::*>(&key.member)) {
            if (slot.number.given)
                settings.*(*flag) = slot.number.value != 0;
            continue;
        }
        std::int32_t& number = settings.*std::get<std::int32_t Settings::*>(key.member);
        if (slot.number.given)
            number = in_range(slot.number.value, key, section);
        if (key.range.bounded() && scale != 1)
            number = std::clamp(scaled(number, scale), key.range.min, key.range.max);
    }
}

// Whether the file gave the key of `Keys` named `name`.
template <const auto& Keys>
bool key_given(const ConfigSlots<Keys>& given, std::string_view name)
{
    for (std::size_t i = 0; i < std::size(Keys); ++i)
        if (Keys[i].name == name)
            return given[i].number.given;
    return false;
}

// Relative luminance of a 0xRRGGBB colour, 0 for black to 1 for white (sRGB, as the W3C reckons it).
double luminance(std::int32_t colour)
{
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = ((static_cast<std::uint32_t>(colour) >> (16 - 8 * c)) & 0xFF) / 255.0;
        sum += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double contrast(std::int32_t a, std::int32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The solid highlight of a part whose file gave hilight_fg or hilight_bg (else the exclusive-or stays):
// the colour not given is whichever of the part's own fg and bg contrasts more with the one given (fg
// on a tie).
template <const auto& Keys, class Settings>
void resolve_hilight(Settings& s, const ConfigSlots<Keys>& given)
{
    const bool fg = key_given<Keys>(given, "hilight_fg");
    const bool bg = key_given<Keys>(given, "hilight_bg");
    s.hilight_solid = fg || bg;
    const auto other = [&](std::int32_t colour) {
        return contrast(s.fg, colour) >= contrast(s.bg, colour) ? s.fg : s.bg;
    };
    if (fg && !bg)
        s.hilight_bg = other(s.hilight_fg);
    else if (bg && !fg)
        s.hilight_fg = other(s.hilight_bg);
}

}  // namespace

int scaled(int pixels, double scale)
{
    const double value = std::round(pixels * scale);
    constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

double scale_for_dpi(std::optional<double> dpi)
{
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0)
        return 1;
    return std::clamp(std::round(*dpi / 96 * 4) / 4, kScaleMin, kScaleMax);
}

double config_scale(const PanelConfig& config, const std::function<std::optional<double>()>& screen_dpi)
{
    const double value = config.scale.value;
    if (!config.scale.given || value == kScaleAuto)
        return scale_for_dpi(screen_dpi ? screen_dpi() : std::nullopt);
    const double kept = std::isnan(value) ? 1 : std::clamp(value, kScaleMin, kScaleMax);
    static bool reported = false;
    if (kept != value && !reported) {
        reported = true;
        std::fprintf(stderr, "vestrik: config: scale %g is outside %g..%g; using %g\n", value, kScaleMin,
                     kScaleMax, kept);
    }
    return kept;
}

PanelSettings panel_settings(const PanelConfig& config)
{
    PanelSettings s;
    resolve<kPanelKeys>(s, config.panel, "", config.scale_factor);
    return s;
}

LauncherSettings launcher_settings(const PanelConfig& config)
{
    const PanelSettings panel = panel_settings(config);
    return {panel.height, panel.button_size, panel.spacing, panel.bg};
}


MenuStyleSettings menu_style_settings(const PanelConfig& config)
{
    MenuStyleSettings s;
    resolve<kMenuStyleKeys>(s, config.menu_style, "menu_style", config.scale_factor);
    s.scale = config.scale_factor;
    resolve_hilight<kMenuStyleKeys>(s, config.menu_style);
    return s;
}

ClockSettings clock_settings(const PanelConfig& config)
{
    ClockSettings s;
    resolve<kClockKeys>(s, config.clock, "clock", config.scale_factor);
    return s;
}

namespace {

// The colour halfway from a to b, channel by channel.
std::int32_t halfway(std::int32_t a, std::int32_t b)
{
    std::int32_t mixed = 0;
    for (int shift : {0, 8, 16})
        mixed |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return mixed;
}

}  // namespace

TaskbarSettings taskbar_settings(const PanelConfig& config)
{
    TaskbarSettings s;
    resolve<kTaskbarKeys>(s, config.taskbar, "taskbar", config.scale_factor);
    // Colours that follow the text and background unless given, so that the active frame and a minimised
    // window's dimmer title show in a dark configuration as well as in the default one.
    if (!key_given<kTaskbarKeys>(config.taskbar, "active"))
        s.active = s.fg;
    if (!key_given<kTaskbarKeys>(config.taskbar, "iconified_fg"))
        s.iconified_fg = halfway(s.fg, s.bg);
    resolve_hilight<kTaskbarKeys>(s, config.taskbar);
    return s;
}

PagerSettings pager_settings(const PanelConfig& config)
{
    PagerSettings s;
    const double scale = config.scale_factor;
    resolve<kPagerKeys>(s, config.pager_style.keys, "pager_style", scale);
    resolve<kPagerColorKeys>(s.active, config.pager_style.active, "pager_style.active", scale);
    resolve<kPagerColorKeys>(s.inactive, config.pager_style.inactive, "pager_style.inactive", scale);
    s.icon_size = static_cast<unsigned>(std::max(1, taskbar_settings(config).icon_size));
    return s;
}

TraySettings tray_settings(const PanelConfig& config)
{
    TraySettings s;
    resolve<kTrayKeys>(s, config.tray, "tray", config.scale_factor);
    return s;
}

BatterySettings battery_settings(const PanelConfig& config)
{
    BatterySettings s;
    // Blocks merge as a section's do: a key given in a later block replaces the earlier value.
    bool bg_given = false;
    for (const ConfigSlots<kBatteryKeys>& block : config.battery) {
        BatterySettings given = s;
        resolve<kBatteryKeys>(given, block, "battery", 1);
        s = given;
        bg_given = bg_given || key_given<kBatteryKeys>(block, "bg");
    }
    // The sizes are scaled once, whatever the number of blocks.
    resolve<kBatteryKeys>(s, ConfigSlots<kBatteryKeys>{}, "battery", config.scale_factor);
    if (!bg_given)
        s.bg = panel_settings(config).bg;
    constexpr ConfigKey<BatterySettings> interval{"interval", &BatterySettings::interval, kBatteryIntervalRange};
    constexpr ConfigKey<BatterySettings> low{"low", &BatterySettings::low, kBatteryLowRange};
    s.interval = in_range(s.interval, interval, "battery");
    s.low = in_range(s.low, low, "battery");
    return s;
}

std::vector<ExecSettings> exec_settings(const PanelConfig& config)
{
    const PanelSettings panel = panel_settings(config);
    std::vector<ExecSettings> all;
    all.reserve(config.exec.size());
    for (const ExecSpec& spec : config.exec) {
        ExecSettings s;
        s.bg = panel.bg;
        resolve<kExecKeys>(s, spec.keys, "exec", config.scale_factor);
        const std::int32_t interval = std::clamp(s.interval, 0, kExecIntervalMax);
        static bool reported = false;
        if (interval != s.interval && !reported) {
            reported = true;
            std::fprintf(stderr, "vestrik: config: exec.interval %d is outside 0..%d; using %d\n", s.interval,
                         kExecIntervalMax, interval);
        }
        s.interval = interval;
        s.icon_size = std::max(1, std::min(panel.button_size, panel.height));
        all.push_back(std::move(s));
    }
    return all;
}

namespace {

void fill_if_empty(std::vector<std::string>& list, std::vector<std::string> (*defaults)())
{
    if (list.empty())
        list = defaults();
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// The entries of a colon-separated variable, or `fallback` when it is unset or empty.
std::vector<std::string> split_dirs(const char* value, std::string_view fallback)
{
    std::string_view rest = value && *value ? std::string_view(value) : fallback;
    std::vector<std::string> dirs;
    for (;;) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) dirs.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return dirs;
}

// $XDG_DATA_HOME, then $XDG_DATA_DIRS, without repeats.
std::vector<std::string> data_dirs()
{
    std::vector<std::string> dirs;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home) {
        dirs.emplace_back(data_home);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dirs.push_back(std::string(home) + "/.local/share");
    }
    for (auto& dir : split_dirs(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
    return dirs;
}

// The icon theme the user chose for GTK applications, when one is named.
std::optional<std::string> user_icon_theme()
{
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::string(home) + "/.config";
    else return std::nullopt;
    const auto text = read_regular_file(config + "/gtk-3.0/settings.ini", 1 << 16);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    std::optional<std::string> theme;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != "gtk-icon-theme-name") continue;
        std::string_view value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // A theme name is one directory name.
        if (!value.empty() && value.find('/') == std::string_view::npos && value != "." && value != "..")
            theme = std::string(value);
    }
    return theme;
}


}  // namespace

void config_fill_default_dirs(std::vector<std::string>& shortcut_dirs, std::vector<std::string>& icon_dirs)
{
    fill_if_empty(icon_dirs, default_icon_dirs);
    fill_if_empty(shortcut_dirs, default_shortcut_dirs);
}

void config_fill_default_dirs(PanelConfig& config)
{
    config_fill_default_dirs(config.menu_shortcut_path, config.menu_icon_path);
}

std::vector<std::string> default_shortcut_dirs()
{
    std::vector<std::string> dirs;
    for (const auto& base : data_dirs())
        dirs.push_back(base + "/applications");
    return dirs;
}

std::vector<std::string> default_icon_dirs()
{
    const std::vector<std::string> bases = data_dirs();
    std::vector<std::string> dirs;
    if (const auto theme = user_icon_theme(); theme && *theme != "hicolor")
        for (const auto& base : bases)
            dirs.push_back(base + "/icons/" + *theme);
    for (const auto& base : bases)
        dirs.push_back(base + "/icons/hicolor");
    dirs.emplace_back("/usr/share/pixmaps");
    return dirs;
}

}  // namespace vestrik
