#include "config/part_settings.h"

#include "core/file_read.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string_view>

namespace vestrik {

void apply_in_range(std::int32_t& target, const ConfigInt& field, const ConfigRange& range)
{
    if (!field.given)
        return;
    target = std::clamp(field.value, range.min, range.max);
    static std::set<std::string_view> reported;
    if (target != field.value && reported.insert(range.key).second)
        std::fprintf(stderr, "vestrik: config: %.*s %d is outside %d..%d; using %d\n", static_cast<int>(range.key.size()),
                     range.key.data(), field.value, range.min, range.max, target);
}

PanelSettings panel_settings(const PanelConfig& config)
{
    PanelSettings s;
    apply_in_range(s.height, config.height, config_range("height"));
    apply_in_range(s.left, config.left, config_range("left"));
    apply_in_range(s.right, config.right, config_range("right"));
    apply_given(s.bg, config.bg);
    apply_given(s.fg, config.fg);
    apply_in_range(s.spacing, config.spacing, config_range("spacing"));
    apply_in_range(s.button_size, config.button_size, config_range("button_size"));
    apply_given(s.override_redirect, config.override_redirect);
    apply_given(s.clock_on, config.clock_on);
    apply_given(s.top, config.position);
    apply_given(s.monitor, config.monitor);
    return s;
}

LauncherSettings launcher_settings(const PanelConfig& config)
{
    const PanelSettings panel = panel_settings(config);
    return {panel.height, panel.button_size, panel.spacing, panel.bg};
}

std::optional<std::string> launcher_box_file(const PanelConfig& config, int index)
{
    const ConfigString& file = index == 0 ? config.left_box_file : config.right_box_file;
    if (!file.given)
        return std::nullopt;
    return file.value;
}

MenuStyleSettings menu_style_settings(const PanelConfig& config)
{
    const MenuStyle& c = config.menu_style;
    MenuStyleSettings s;
    apply_given(s.bg, c.bg);
    apply_given(s.fg, c.fg);
    apply_given(s.hilight, c.hilight);
    apply_given(s.sepcolor, c.sepcolor);
    apply_in_range(s.sepv, c.sepv, config_range("menu_style.sepv"));
    apply_in_range(s.seph, c.seph, config_range("menu_style.seph"));
    apply_in_range(s.vspc, c.vspc, config_range("menu_style.vspc"));
    apply_in_range(s.left, c.left, config_range("menu_style.left"));
    apply_in_range(s.right, c.right, config_range("menu_style.right"));
    apply_in_range(s.mid, c.mid, config_range("menu_style.mid"));
    apply_in_range(s.mid2, c.mid2, config_range("menu_style.mid2"));
    apply_in_range(s.icon_w, c.icon_w, config_range("menu_style.icon_w"));
    apply_in_range(s.icon_h, c.icon_h, config_range("menu_style.icon_h"));
    apply_given(s.font_name, c.font_name);
    apply_in_range(s.font_size, c.font_size, config_range("menu_style.font_size"));
    return s;
}

ClockSettings clock_settings(const PanelConfig& config)
{
    const ClockStyle& c = config.clock;
    ClockSettings s;
    apply_given(s.bg, c.bg);
    apply_given(s.fg, c.fg);
    apply_given(s.font_name, c.font_name);
    apply_in_range(s.font_size, c.font_size, config_range("clock.font_size"));
    apply_in_range(s.pad, c.pad, config_range("clock.pad"));
    apply_given(s.format, c.format);
    return s;
}

TaskbarSettings taskbar_settings(const PanelConfig& config)
{
    const TaskbarStyle& c = config.taskbar;
    TaskbarSettings s;
    apply_given(s.bg, c.bg);
    apply_given(s.fg, c.fg);
    apply_given(s.border, c.border);
    apply_given(s.active, c.active);
    apply_in_range(s.max_size, c.max_size, config_range("taskbar.max_size"));
    apply_in_range(s.icon_size, c.icon_size, config_range("taskbar.icon_size"));
    apply_in_range(s.left, c.left, config_range("taskbar.left"));
    apply_in_range(s.right, c.right, config_range("taskbar.right"));
    apply_in_range(s.mid, c.mid, config_range("taskbar.mid"));
    apply_given(s.font_name, c.font_name);
    apply_in_range(s.font_size, c.font_size, config_range("taskbar.font_size"));
    apply_given(s.urgent, c.urgent);
    apply_given(s.title_window_names, c.title);
    return s;
}

namespace {

void apply_pager_colors(PagerColorSettings& s, const PagerColors& c)
{
    apply_given(s.root, c.root);
    apply_given(s.window, c.window);
    apply_given(s.window_border, c.window_border);
}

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

PagerSettings pager_settings(const PanelConfig& config)
{
    PagerSettings s;
    apply_given(s.border, config.pager_style.border);
    apply_pager_colors(s.active, config.pager_style.active);
    apply_pager_colors(s.inactive, config.pager_style.inactive);
    return s;
}

TraySettings tray_settings(const PanelConfig& config)
{
    const TrayStyle& c = config.tray;
    TraySettings s;
    apply_given(s.enabled, c.enabled);
    apply_in_range(s.icon_size, c.icon_size, config_range("tray.icon_size"));
    apply_in_range(s.spacing, c.spacing, config_range("tray.spacing"));
    apply_given(s.bg, c.bg);
    return s;
}

void config_fill_default_dirs(PanelConfig& config)
{
    fill_if_empty(config.menu_icon_path, default_icon_dirs);
    fill_if_empty(config.menu_shortcut_path, default_shortcut_dirs);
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
