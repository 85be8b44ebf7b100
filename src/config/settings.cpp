/*
 * Turns a parsed PanelConfig into the plain settings structs used by the panel's parts. Each
 * function starts from its struct's defaults and overwrites only the values the file gave.
 * Integers are clamped into the range that config_range returns for their dotted key, and a value
 * outside it is reported once per key on stderr. config_fill_default_dirs is the one function that
 * changes the config itself, filling the icon and shortcut search paths when the file left them
 * empty.
 */
#include "config/settings.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

namespace vestrik {

// Leaves target untouched unless the key was given. With a range of 1..64 and a given 100, target
// becomes 64 and one line names the key, 100, the range and 64. A later out-of-range value for the
// same key is still clamped but not reported again, because the set remembers each key it has
// printed. std::clamp needs range.min to be no greater than range.max.
void apply_in_range(std::int32_t& target, const ConfigInt& field, const ConfigRange& range)
{
    if (!field.given)
        return;
    target = std::clamp(field.value, range.min, range.max);
    static std::set<std::string_view> reported;
    if (target != field.value && reported.insert(range.key).second)
        std::fprintf(stderr, "config: %.*s %d is outside %d..%d; using %d\n", static_cast<int>(range.key.size()),
                     range.key.data(), field.value, range.min, range.max, target);
}

// Keys that were not given keep the PanelSettings defaults.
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
    return s;
}

LauncherSettings launcher_settings(const PanelConfig& config)
{
    // Goes through panel_settings so the launcher sees the same clamped values as the panel; a key
    // that was already reported out of range is not reported a second time here.
    const PanelSettings panel = panel_settings(config);
    return {panel.height, panel.button_size, panel.spacing, panel.bg};
}

std::optional<std::string> launcher_box_file(const PanelConfig& config, int index)
{
    // Index 0 picks the left box file and every other index picks the right one; a key that was
    // not given yields no file rather than an empty path.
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
    return s;
}

namespace {

void apply_pager_colors(PagerColorSettings& s, const PagerColors& c)
{
    apply_given(s.root, c.root);
    apply_given(s.window, c.window);
    apply_given(s.window_border, c.window_border);
}

// A list the file filled is kept as it is, so defaults are never merged into it; they replace only
// an empty list.
void fill_if_empty(std::vector<std::string>& list, const std::vector<std::string>& defaults)
{
    if (list.empty())
        list = defaults;
}

}  // namespace

PagerSettings pager_settings(const PanelConfig& config)
{
    PagerSettings s;
    apply_given(s.border, config.pager_style.border);
    // The active and inactive states read the same three color keys through one helper.
    apply_pager_colors(s.active, config.pager_style.active);
    apply_pager_colors(s.inactive, config.pager_style.inactive);
    return s;
}

// Both search paths get their defaults independently, so giving one of them leaves the other to be
// filled.
void config_fill_default_dirs(PanelConfig& config)
{
    fill_if_empty(config.menu_icon_path, kDefaultIconDirs);
    fill_if_empty(config.menu_shortcut_path, kDefaultShortcutDirs);
}

}  // namespace vestrik
