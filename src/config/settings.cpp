#include "config/settings.h"

namespace vestrik {

PanelSettings panel_settings(const PanelConfig& config)
{
    PanelSettings s;
    apply_given(s.height, config.height);
    apply_given(s.left, config.left);
    apply_given(s.right, config.right);
    apply_given(s.bg, config.bg);
    apply_given(s.fg, config.fg);
    apply_given(s.spacing, config.spacing);
    apply_given(s.button_size, config.button_size);
    apply_given(s.override_redirect, config.override_redirect);
    apply_given(s.clock_on, config.clock_on);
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
    apply_given(s.sepv, c.sepv);
    apply_given(s.seph, c.seph);
    apply_given(s.vspc, c.vspc);
    apply_given(s.left, c.left);
    apply_given(s.right, c.right);
    apply_given(s.mid, c.mid);
    apply_given(s.mid2, c.mid2);
    apply_given(s.icon_w, c.icon_w);
    apply_given(s.icon_h, c.icon_h);
    apply_given(s.font_name, c.font_name);
    apply_given(s.font_size, c.font_size);
    return s;
}

ClockSettings clock_settings(const PanelConfig& config)
{
    const ClockStyle& c = config.clock;
    ClockSettings s;
    apply_given(s.bg, c.bg);
    apply_given(s.fg, c.fg);
    apply_given(s.font_name, c.font_name);
    apply_given(s.font_size, c.font_size);
    apply_given(s.pad, c.pad);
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
    apply_given(s.max_size, c.max_size);
    apply_given(s.icon_size, c.icon_size);
    apply_given(s.left, c.left);
    apply_given(s.right, c.right);
    apply_given(s.mid, c.mid);
    apply_given(s.font_name, c.font_name);
    apply_given(s.font_size, c.font_size);
    return s;
}

namespace {

void apply_pager_colors(PagerColorSettings& s, const PagerColors& c)
{
    apply_given(s.root, c.root);
    apply_given(s.window, c.window);
    apply_given(s.window_border, c.window_border);
}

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
    apply_pager_colors(s.active, config.pager_style.active);
    apply_pager_colors(s.inactive, config.pager_style.inactive);
    return s;
}

void config_fill_default_dirs(PanelConfig& config)
{
    fill_if_empty(config.menu_icon_path, kDefaultIconDirs);
    fill_if_empty(config.menu_shortcut_path, kDefaultShortcutDirs);
}

}  // namespace vestrik
