/*
 * Builds, at compile time, the tables that tell the configuration parser which keys PanelConfig
 * accepts and where each value is stored. It also derives from them the list of keys that carry a
 * valid range. Section tables are made from their key tables. Records that mix slot-backed keys
 * with named members are formed by joining the two row arrays. panel_config_schema hands out the
 * top-level table, and config_ranged_keys walks it once to name every bounded integer key by its
 * dotted path.
 */
#include "config/schema.h"

#include <array>

namespace vestrik {

namespace {

constexpr auto kMenuStyle = config_section_fields<kMenuStyleKeys>();
constexpr auto kClockStyle = config_section_fields<kClockKeys>();
constexpr auto kTaskbarStyle = config_section_fields<kTaskbarKeys>();
constexpr auto kPagerColors = config_section_fields<kPagerColorKeys>();
constexpr auto kTrayStyle = config_section_fields<kTrayKeys>();
constexpr auto kBatteryStyle = config_section_fields<kBatteryKeys>();
constexpr auto kExecBlock =
    config_key_fields(kExecKeys, [](void* record) { return static_cast<ExecSpec*>(record)->keys.data(); });

// The pager section puts its own key slots first, followed by two nested sections; inactive and
// active share one color table, so both accept the same keys.
constexpr auto kPagerStyle = config_fields_join(
    config_key_fields(kPagerKeys,
                      [](void* record) { return static_cast<PagerStyleConfig*>(record)->keys.data(); }),
    std::array{
        config_field<&PagerStyleConfig::inactive>("inactive", kPagerColors),
        config_field<&PagerStyleConfig::active>("active", kPagerColors),
    });

// One table serves both right_button and left_button below.
constexpr std::array kButtonSpec{
    config_field<&ButtonSpec::exe>("exe"),
    config_field<&ButtonSpec::icon>("icon"),
};

// Rows for the panel's own keys come first; scale and parts take no nested table, only a table of
// constants for their values.
constexpr auto kPanelConfig = config_fields_join(
    config_key_fields(kPanelKeys,
                      [](void* record) { return static_cast<PanelConfig*>(record)->panel.data(); }),
    std::array{
        config_field<&PanelConfig::right_box_file>("right_box_file"),
        config_field<&PanelConfig::left_box_file>("left_box_file"),
        config_field<&PanelConfig::menu_shortcut_path>("menu_shortcut_path"),
        config_field<&PanelConfig::menu_icon_path>("menu_icon_path"),
        config_field<&PanelConfig::menu_style>("menu_style", kMenuStyle),
        config_field<&PanelConfig::clock>("clock", kClockStyle),
        config_field<&PanelConfig::taskbar>("taskbar", kTaskbarStyle),
        config_field<&PanelConfig::pager_style>("pager_style", kPagerStyle),
        config_field<&PanelConfig::right_button>("right_button", kButtonSpec),
        config_field<&PanelConfig::left_button>("left_button", kButtonSpec),
        config_field<&PanelConfig::tray>("tray", kTrayStyle),
        config_field<&PanelConfig::exec>("exec", kExecBlock),
        config_field<&PanelConfig::scale>("scale", {}, kScaleConstants),
        config_field<&PanelConfig::battery>("battery", kBatteryStyle),
        config_field<&PanelConfig::parts>("parts", {}, kPartNames),
    });

// Appends to out each integer row with a bounded range, named by prefix plus its name, and
// descends only into record rows; record_list rows and unbounded or non-integer rows add nothing.
// For example, a bounded font_size row inside the clock record is reached with prefix "clock." and
// recorded as clock.font_size.
void collect_ranged_keys(std::vector<ConfigRangedKey>& out, std::span<const ConfigField> schema,
                         const std::string& prefix)
{
    for (const ConfigField& row : schema) {
        const std::string key = prefix + std::string(row.name);
        if (row.kind == ConfigKind::integer && row.range.bounded())
            out.push_back({key, row.range.min, row.range.max});
        else if (row.kind == ConfigKind::record)
            collect_ranged_keys(out, row.sub, key + ".");
    }
}

}  // namespace

std::span<const ConfigField> panel_config_schema() { return kPanelConfig; }

const std::vector<ConfigRangedKey>& config_ranged_keys()
{
    // Built on the first call and kept for the life of the process, so later calls return the same
    // vector without walking the schema again.
    static const std::vector<ConfigRangedKey> keys = [] {
        std::vector<ConfigRangedKey> out;
        collect_ranged_keys(out, panel_config_schema(), "");
        return out;
    }();
    return keys;
}

}  // namespace vestrik
