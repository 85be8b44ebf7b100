#include "config/schema.h"

#include <array>

namespace vestrik {

namespace {

constexpr std::array kMenuStyle{
    config_field<&MenuStyle::hilight>("hilight"),     config_field<&MenuStyle::sepcolor>("sepcolor"),
    config_field<&MenuStyle::sepv>("sepv"),           config_field<&MenuStyle::seph>("seph"),
    config_field<&MenuStyle::fg>("fg"),               config_field<&MenuStyle::bg>("bg"),
    config_field<&MenuStyle::font_name>("font_name"), config_field<&MenuStyle::font_size>("font_size"),
    config_field<&MenuStyle::icon_h>("icon_h"),       config_field<&MenuStyle::icon_w>("icon_w"),
    config_field<&MenuStyle::vspc>("vspc"),           config_field<&MenuStyle::mid2>("mid2"),
    config_field<&MenuStyle::mid>("mid"),             config_field<&MenuStyle::right>("right"),
    config_field<&MenuStyle::left>("left"),
};

constexpr std::array kClockStyle{
    config_field<&ClockStyle::font_size>("font_size"), config_field<&ClockStyle::font_name>("font_name"),
    config_field<&ClockStyle::pad>("pad"),             config_field<&ClockStyle::bg>("bg"),
    config_field<&ClockStyle::fg>("fg"),               config_field<&ClockStyle::format>("format"),
};

// taskbar { title icon } or { title window }: which names a button's title is taken from first.
constexpr std::array kTitleSources{
    ConfigConstant{"icon", std::int32_t{0}},
    ConfigConstant{"window", std::int32_t{1}},
};

constexpr std::array kTaskbarStyle{
    config_field<&TaskbarStyle::mid>("mid"),
    config_field<&TaskbarStyle::right>("right"),
    config_field<&TaskbarStyle::left>("left"),
    config_field<&TaskbarStyle::active>("active"),
    config_field<&TaskbarStyle::max_size>("max_size"),
    config_field<&TaskbarStyle::border>("border"),
    config_field<&TaskbarStyle::icon_size>("icon_size"),
    config_field<&TaskbarStyle::font_size>("font_size"),
    config_field<&TaskbarStyle::font_name>("font_name"),
    config_field<&TaskbarStyle::bg>("bg"),
    config_field<&TaskbarStyle::fg>("fg"),
    config_field<&TaskbarStyle::urgent>("urgent"),
    config_field<&TaskbarStyle::title>("title", {}, kTitleSources),
};

constexpr std::array kPagerColors{
    config_field<&PagerColors::window_border>("window_border"),
    config_field<&PagerColors::window>("window"),
    config_field<&PagerColors::root>("root"),
};

constexpr std::array kPagerStyle{
    config_field<&PagerStyle::border>("border"),
    config_field<&PagerStyle::inactive>("inactive", kPagerColors),
    config_field<&PagerStyle::active>("active", kPagerColors),
};

constexpr std::array kTrayStyle{
    config_field<&TrayStyle::enabled>("enabled"),
    config_field<&TrayStyle::icon_size>("icon_size"),
    config_field<&TrayStyle::spacing>("spacing"),
    config_field<&TrayStyle::bg>("bg"),
};

constexpr std::array kButtonSpec{
    config_field<&ButtonSpec::exe>("exe"),
    config_field<&ButtonSpec::icon>("icon"),
};

// position bottom or position top.
constexpr std::array kPositions{
    ConfigConstant{"bottom", std::int32_t{0}},
    ConfigConstant{"top", std::int32_t{1}},
};

constexpr std::array kPanelConfig{
    config_field<&PanelConfig::override_redirect>("override_redirect"),
    config_field<&PanelConfig::right_box_file>("right_box_file"),
    config_field<&PanelConfig::left_box_file>("left_box_file"),
    config_field<&PanelConfig::button_size>("button_size"),
    config_field<&PanelConfig::spacing>("spacing"),
    config_field<&PanelConfig::left>("left"),
    config_field<&PanelConfig::right>("right"),
    config_field<&PanelConfig::fg>("fg"),
    config_field<&PanelConfig::bg>("bg"),
    config_field<&PanelConfig::height>("height"),
    config_field<&PanelConfig::menu_shortcut_path>("menu_shortcut_path"),
    config_field<&PanelConfig::menu_icon_path>("menu_icon_path"),
    config_field<&PanelConfig::menu_style>("menu_style", kMenuStyle),
    config_field<&PanelConfig::clock_on>("clock_on"),
    config_field<&PanelConfig::clock>("clock", kClockStyle),
    config_field<&PanelConfig::taskbar>("taskbar", kTaskbarStyle),
    config_field<&PanelConfig::pager_style>("pager_style", kPagerStyle),
    config_field<&PanelConfig::right_button>("right_button", kButtonSpec),
    config_field<&PanelConfig::left_button>("left_button", kButtonSpec),
    config_field<&PanelConfig::tray>("tray", kTrayStyle),
    config_field<&PanelConfig::position>("position", {}, kPositions),
    config_text_or_number_field<&PanelConfig::monitor>("monitor"),
};

}  // namespace

std::span<const ConfigField> panel_config_schema() { return kPanelConfig; }

}  // namespace vestrik
