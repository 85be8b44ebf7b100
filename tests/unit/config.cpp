// The configuration parser and loader: records and error texts for whole files, and the settings each
// panel part resolves from them.
#include "config/config.h"
#include "config/schema.h"
#include "config/part_settings.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vestrik {
namespace {

template <class T>
std::string show(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return "'" + value + "'";
    else
        return std::to_string(value);
}

template <class T>
void dump_scalar(std::string& out, const std::string& key, const ConfigValue<T>& slot)
{
    // "key=value" when given; "key~value" for a value stored while its flag stayed unset.
    if (slot.given || slot.value != T{})
        out += key + (slot.given ? "=" : "~") + show(slot.value) + " ";
}

template <class T>
void dump_list(std::string& out, const std::string& key, const std::vector<T>& list)
{
    if (list.empty())
        return;
    out += key + "=[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? "," : "") + show(list[i]);
    out += "] ";
}

// Everything a parse stored, walking the schema itself, e.g. "height=40 clock.pad=4 ".
void dump(std::string& out, std::span<const ConfigField> schema, void* record, const std::string& prefix)
{
    for (const ConfigField& row : schema) {
        void* at = row.locate(record);
        const std::string key = prefix + std::string(row.name);
        switch (row.kind) {
        case ConfigKind::integer: dump_scalar(out, key, *static_cast<ConfigInt*>(at)); break;
        case ConfigKind::floating: dump_scalar(out, key, *static_cast<ConfigFloat*>(at)); break;
        case ConfigKind::string: dump_scalar(out, key, *static_cast<ConfigString*>(at)); break;
        case ConfigKind::record: dump(out, row.sub, at, key + "."); break;
        case ConfigKind::integer_list: dump_list(out, key, *static_cast<std::vector<std::int32_t>*>(at)); break;
        case ConfigKind::float_list: dump_list(out, key, *static_cast<std::vector<double>*>(at)); break;
        case ConfigKind::string_list: dump_list(out, key, *static_cast<std::vector<std::string>*>(at)); break;
        case ConfigKind::record_list: {
            auto& list = *static_cast<std::vector<ButtonSpec>*>(at);  // the only record list element
            for (std::size_t i = 0; i < list.size(); ++i)
                dump(out, row.sub, &list[i], key + "[" + std::to_string(i) + "].");
            break;
        }
        }
    }
}

std::string dump(PanelConfig& config)
{
    std::string out;
    dump(out, panel_config_schema(), &config, "");
    return out;
}

struct ParseCase {
    std::string text;
    std::string record;  // dump of what was stored
    std::string error;   // "" for success
};

// Test names show the input, with bytes outside printable ASCII escaped.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    for (unsigned char b : c.text) {
        if (b >= 0x20 && b < 0x7f) {
            *out << b;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            *out << hex;
        }
    }
}

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, RecordAndError)
{
    PanelConfig config;
    const auto error = config_load_text(GetParam().text, "cfg", config);
    EXPECT_EQ(error.value_or(""), GetParam().error) << GetParam().text;
    EXPECT_EQ(dump(config), GetParam().record) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParseTable,
    testing::Values(
        ParseCase{"", "", ""},
        ParseCase{"# nothing\n", "", ""},
        ParseCase{"height 40", "height=40 ", ""},
        ParseCase{"clock_on 0 # hide", "clock_on=0 ", ""},
        ParseCase{"height 1 height 2", "height=2 ", ""},
        ParseCase{"height 40.9 left -3 bg 0xededed", "left=-3 bg=15592941 height=40 ", ""},
        ParseCase{"right 0xffffffff spacing 3000000000.5", "spacing=2147483647 right=-1 ", ""},
        ParseCase{"clock font_name 'a' clock font_name \"b\"", "clock.font_name='b' ", ""},
        ParseCase{"clock font_name 'a\\x00b'", "clock.font_name='a' ", ""}));

INSTANTIATE_TEST_SUITE_P(
    Sections, ParseTable,
    testing::Values(
        ParseCase{"menu_style { font_size 12 bg 0xf0f0f0 }", "menu_style.bg=15790320 menu_style.font_size=12 ", ""},
        ParseCase{"menu_style font_size 12\nmenu_style bg 0xf0f0f0",
                  "menu_style.bg=15790320 menu_style.font_size=12 ", ""},
        ParseCase{"menu_style { }", "", ""},
        ParseCase{"pager_style active root 0x10", "pager_style.active.root=16 ", ""},
        ParseCase{"pager_style { border 1 inactive { window 2 } active window_border 3 }",
                  "pager_style.border=1 pager_style.inactive.window=2 pager_style.active.window_border=3 ", ""},
        ParseCase{"taskbar{max_size 90}clock{pad 1}", "clock.pad=1 taskbar.max_size=90 ", ""}));

INSTANTIATE_TEST_SUITE_P(
    Lists, ParseTable,
    testing::Values(
        ParseCase{"menu_icon_path { 'a' \"b\" }\nmenu_icon_path 'c'", "menu_icon_path=['a','b','c'] ", ""},
        ParseCase{"menu_shortcut_path {}", "", ""},
        ParseCase{"right_button { exe 'xterm' icon ':term.png' }",
                  "right_button[0].exe='xterm' right_button[0].icon=':term.png' ", ""},
        ParseCase{"left_button exe 'a' left_button icon 'b' left_button {}",
                  "left_button[0].exe='a' left_button[1].icon='b' ", ""}));

INSTANTIATE_TEST_SUITE_P(
    Errors, ParseTable,
    testing::Values(
        ParseCase{"height abc", "", "error cfg:1:unknown constant 'abc'\n"},
        ParseCase{"height 'x'", "", "error cfg:1:syntax error. expecting an integer\n"},
        ParseCase{"height }", "", "error cfg:1:syntax error. expecting an integer\n"},
        ParseCase{"height", "", "error cfg:1:syntax error. expecting an integer\n"},
        ParseCase{"clock font_name 5", "", "error cfg:1:syntax error. expecting a string value\n"},
        ParseCase{"\n\nHeight 1", "", "error cfg:3:unknown field 'Height'\n"},
        ParseCase{"font_size 1", "", "error cfg:1:unknown field 'font_size'\n"},
        ParseCase{"menu_style menu_style bg 1", "", "error cfg:1:unknown field 'menu_style'\n"},
        ParseCase{"}", "", "error cfg:1:an identifier was expected\n"},
        ParseCase{"42", "", "error cfg:1:an identifier was expected\n"},
        ParseCase{"height 1 x 2 left 3", "height=1 ", "error cfg:1:unknown field 'x'\n"},
        // The flag of an integer is set only after the following token has been read; strings'
        // flags are set before.
        ParseCase{"height 40 ;", "height~40 ", "error cfg:1:unhandled char (59)\n"},
        ParseCase{"clock font_name 'x' ;", "clock.font_name='x' ", "error cfg:1:unhandled char (59)\n"},
        ParseCase{"clock {\n  pad 4\n", "clock.pad=4 ", "error cfg:3:an identifier was expected\n"},
        ParseCase{"menu_shortcut_path }", "", "error cfg:1:an identifier was expected\n"},
        ParseCase{"menu_shortcut_path { 'a' 5 }", "menu_shortcut_path=['a'] ",
                  "error cfg:1:a string value or constant was expected\n"},
        ParseCase{"menu_icon_path { 'a'", "menu_icon_path=['a'] ",
                  "error cfg:1:a string value or constant was expected\n"},
        // An element is counted only when it is complete.
        ParseCase{"left_button exe 'a' left_button { exe 'b' icon 7 }", "left_button[0].exe='a' ",
                  "error cfg:1:syntax error. expecting a string value\n"},
        // A raw line break inside a string is not counted.
        ParseCase{"clock font_name 'a\nb'\nbad", "clock.font_name='ab' ", "error cfg:2:unknown field 'bad'\n"},
        ParseCase{"clock_on 0\nheight 5\n\xc3\xa9", "height~5 clock_on=0 ", "error cfg:3:unhandled char (-61)\n"}));

// A record of the kinds the panel's own schema does not use, with constants.
struct Probe {
    ConfigFloat ratio;
    ConfigInt mode;
    ConfigString place;
    std::vector<std::int32_t> ints;
    std::vector<double> floats;
};

constexpr ConfigConstant kModes[] = {{"fast", 2}, {"slow", 1}, {"half", 0.5}};
constexpr ConfigConstant kRatios[] = {{"half", 0.5}};
constexpr ConfigConstant kPlaces[] = {{"home", std::string_view("/home")}};
constexpr ConfigField kProbe[] = {
    config_field<&Probe::ratio>("ratio", {}, kRatios), config_field<&Probe::mode>("mode", {}, kModes),
    config_field<&Probe::place>("place", {}, kPlaces), config_field<&Probe::ints>("ints", {}, kModes),
    config_field<&Probe::floats>("floats", {}, kRatios),
};

struct ProbeResult {
    std::string error;
    Probe probe;
};

ProbeResult parse_probe(std::string_view text)
{
    ProbeResult result;
    CfglLexer lexer = cfgl_from_text(text);
    result.error = config_parse(lexer, "p", kProbe, &result.probe).value_or("");
    return result;
}

TEST(ConfigParse, FloatsNumberListsAndConstants)
{
    auto r = parse_probe("ratio 3 mode fast place home ints { 1 2.7 slow } floats { 4 half 0.25 }");
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.probe.ratio.given);
    EXPECT_EQ(r.probe.ratio.value, 3.0);
    EXPECT_EQ(r.probe.mode.value, 2);
    EXPECT_EQ(r.probe.place.value, "/home");
    EXPECT_EQ(r.probe.ints, (std::vector<std::int32_t>{1, 2, 1}));
    EXPECT_EQ(r.probe.floats, (std::vector<double>{4, 0.5, 0.25}));

    EXPECT_EQ(parse_probe("ratio half").probe.ratio.value, 0.5);
    EXPECT_EQ(parse_probe("ratio 'x'").error, "error p:1:syntax error. expecting an floating point number\n");
    EXPECT_EQ(parse_probe("ints 'x'").error, "error p:1:a number token or constant was expected\n");
    // A constant of another type in the field's table does not count.
    EXPECT_EQ(parse_probe("mode half").error, "error p:1:unknown constant 'half'\n");

    // Unlike an integer, a float's flag is set before the next token is read.
    r = parse_probe("ratio 1 ;");
    EXPECT_EQ(r.error, "error p:1:unhandled char (59)\n");
    EXPECT_TRUE(r.probe.ratio.given);
}

TEST(ConfigParse, ListsKeepAtMostTheListLimit)
{
    std::string text = "menu_icon_path {";
    for (std::size_t i = 0; i < config_list_max + 40; ++i)
        text += " 'd" + std::to_string(i) + "'";
    text += " }\n";
    for (std::size_t i = 0; i < config_list_max + 40; ++i)
        text += "left_button { exe 'e" + std::to_string(i) + "' }\n";
    PanelConfig config;
    EXPECT_EQ(config_load_text(text, "cfg", config), std::nullopt);
    ASSERT_EQ(config.menu_icon_path.size(), config_list_max);
    EXPECT_EQ(config.menu_icon_path.back(), "d" + std::to_string(config_list_max - 1));
    ASSERT_EQ(config.left_button.size(), config_list_max);
    EXPECT_EQ(config.left_button.back().exe.value, "e" + std::to_string(config_list_max - 1));

    // Elements past the limit are still checked.
    EXPECT_EQ(config_load_text(text + "menu_icon_path 5\n", "cfg", config).value_or(""),
              "error cfg:" + std::to_string(config_list_max + 42) + ":a string value or constant was expected\n");
    EXPECT_EQ(config_load_text(text + "left_button { exe 5 }\n", "cfg", config).value_or(""),
              "error cfg:" + std::to_string(config_list_max + 42) + ":syntax error. expecting a string value\n");
}

TEST(ConfigLoad, ErrorTextsAreCutTo1999Bytes)
{
    PanelConfig config;
    const auto error = config_load_text(std::string(3000, 'k'), "cfg", config);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->size(), 1999u);
    EXPECT_EQ(error->rfind("error cfg:1:unknown field 'kkk", 0), 0u);

    const std::string long_path = "/nonexistent/" + std::string(3000, 'p');
    EXPECT_EQ(config_load(long_path, config)->size(), 1999u);
}

TEST(ConfigLoad, MissingFileLeavesTheRecordEmpty)
{
    PanelConfig config;
    EXPECT_EQ(config_load("/nonexistent/vestrik/config", config).value_or(""),
              "can't open '/nonexistent/vestrik/config'\n");
    EXPECT_EQ(dump(config), "");
    EXPECT_EQ(panel_settings(config), PanelSettings{});
}

TEST(ConfigLoad, ReadsAFileAndReportsItsPath)
{
    char path[] = "/tmp/vestrik-config-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "height 40\nclock {\n font_size 14\n}\nbogus 1\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);

    PanelConfig config;
    EXPECT_EQ(config_load(path, config).value_or(""), std::string("error ") + path + ":5:unknown field 'bogus'\n");
    EXPECT_EQ(dump(config), "height=40 clock.font_size=14 ");
    unlink(path);
}

// Only a regular file within the size limit is read: a FIFO with no writer would block start-up for ever.
TEST(ConfigLoad, WhatIsNotASaneRegularFileCannotBeOpened)
{
    char dir[] = "/tmp/vestrik-config-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = std::string(dir) + "/big";
    {
        std::string text = "height 40\n";
        text.resize(config_file_size_max + 1, '#');
        std::ofstream(big, std::ios::binary) << text;
    }
    for (const std::string& path : {std::string(dir), fifo, big}) {
        PanelConfig config;
        EXPECT_EQ(config_load(path, config).value_or(""), "can't open '" + path + "'\n");
        EXPECT_EQ(dump(config), "") << path;
    }
    std::filesystem::remove_all(dir);
}

TEST(ConfigSettings, OnlyGivenValuesReplaceDefaults)
{
    PanelConfig config;
    ASSERT_TRUE(config_load_text("height 40 ;", "cfg", config));  // stored, flag unset
    EXPECT_EQ(panel_settings(config).height, 32);

    config = {};
    ASSERT_FALSE(config_load_text("taskbar font_name 'Sans.ttf' pager_style active root 1 clock_on 0 "
                                  "override_redirect 5 button_size 48 menu_style hilight 0",
                                  "cfg", config));
    TaskbarSettings taskbar;
    taskbar.font_name = "Sans.ttf";
    EXPECT_EQ(taskbar_settings(config), taskbar);
    PagerSettings pager;
    pager.active.root = 1;
    EXPECT_EQ(pager_settings(config), pager);
    PanelSettings panel;
    panel.clock_on = false;
    panel.override_redirect = true;
    panel.button_size = 48;
    EXPECT_EQ(panel_settings(config), panel);
    EXPECT_EQ(launcher_settings(config).button_size, 48);
    MenuStyleSettings menu;
    menu.hilight = 0;
    EXPECT_EQ(menu_style_settings(config), menu);
    EXPECT_EQ(clock_settings(config), ClockSettings{});
    EXPECT_EQ(tray_settings(config), TraySettings{});
    ASSERT_FALSE(config_load_text("tray { enabled 0 bg 0x102030 }", "cfg", config));
    TraySettings tray;
    tray.enabled = false;
    tray.bg = 0x102030;
    EXPECT_EQ(tray_settings(config), tray);
}

// Every size, gap and font size as the part that uses it sees it, by key.
struct RangedKey {
    const char* key;
    std::int32_t (*resolved)(const PanelConfig&);
};
const RangedKey kRangedKeys[] = {
    {"button_size", [](const PanelConfig& c) { return panel_settings(c).button_size; }},
    {"spacing", [](const PanelConfig& c) { return launcher_settings(c).spacing; }},
    {"left", [](const PanelConfig& c) { return panel_settings(c).left; }},
    {"right", [](const PanelConfig& c) { return panel_settings(c).right; }},
    {"height", [](const PanelConfig& c) { return launcher_settings(c).height; }},
    {"menu_style.sepv", [](const PanelConfig& c) { return menu_style_settings(c).sepv; }},
    {"menu_style.seph", [](const PanelConfig& c) { return menu_style_settings(c).seph; }},
    {"menu_style.font_size", [](const PanelConfig& c) { return menu_style_settings(c).font_size; }},
    {"menu_style.icon_h", [](const PanelConfig& c) { return menu_style_settings(c).icon_h; }},
    {"menu_style.icon_w", [](const PanelConfig& c) { return menu_style_settings(c).icon_w; }},
    {"menu_style.vspc", [](const PanelConfig& c) { return menu_style_settings(c).vspc; }},
    {"menu_style.mid2", [](const PanelConfig& c) { return menu_style_settings(c).mid2; }},
    {"menu_style.mid", [](const PanelConfig& c) { return menu_style_settings(c).mid; }},
    {"menu_style.right", [](const PanelConfig& c) { return menu_style_settings(c).right; }},
    {"menu_style.left", [](const PanelConfig& c) { return menu_style_settings(c).left; }},
    {"clock.font_size", [](const PanelConfig& c) { return clock_settings(c).font_size; }},
    {"clock.pad", [](const PanelConfig& c) { return clock_settings(c).pad; }},
    {"taskbar.mid", [](const PanelConfig& c) { return taskbar_settings(c).mid; }},
    {"taskbar.right", [](const PanelConfig& c) { return taskbar_settings(c).right; }},
    {"taskbar.left", [](const PanelConfig& c) { return taskbar_settings(c).left; }},
    {"taskbar.max_size", [](const PanelConfig& c) { return taskbar_settings(c).max_size; }},
    {"taskbar.icon_size", [](const PanelConfig& c) { return taskbar_settings(c).icon_size; }},
    {"taskbar.font_size", [](const PanelConfig& c) { return taskbar_settings(c).font_size; }},
    {"tray.icon_size", [](const PanelConfig& c) { return tray_settings(c).icon_size; }},
    {"tray.spacing", [](const PanelConfig& c) { return tray_settings(c).spacing; }},
};

std::string config_line(std::string_view key, std::int64_t value)
{
    std::string text(key);
    std::replace(text.begin(), text.end(), '.', ' ');  // "clock.pad" is written "clock pad"
    return text + " " + std::to_string(value) + "\n";
}

// The taskbar's title source is named by a constant; other identifiers are rejected.
TEST(ConfigSettings, TaskbarTitleSourceByName)
{
    PanelConfig config;
    ASSERT_FALSE(config_load_text("taskbar { title window urgent 0x123456 }", "cfg", config));
    EXPECT_TRUE(taskbar_settings(config).title_window_names);
    EXPECT_EQ(taskbar_settings(config).urgent, 0x123456);
    config = {};
    ASSERT_FALSE(config_load_text("taskbar title icon", "cfg", config));
    EXPECT_FALSE(taskbar_settings(config).title_window_names);
    config = {};
    EXPECT_EQ(config_load_text("taskbar title name", "cfg", config), "error cfg:1:unknown constant 'name'\n");
}

// position by name; monitor by index (written as a number or a string) or by name.
TEST(ConfigSettings, PositionAndMonitor)
{
    PanelConfig config;
    ASSERT_FALSE(config_load_text("position top monitor 1", "cfg", config));
    EXPECT_TRUE(panel_settings(config).top);
    EXPECT_EQ(panel_settings(config).monitor, "1");
    config = {};
    ASSERT_FALSE(config_load_text("position bottom monitor \"HDMI-1\"", "cfg", config));
    EXPECT_FALSE(panel_settings(config).top);
    EXPECT_EQ(panel_settings(config).monitor, "HDMI-1");
    config = {};
    EXPECT_EQ(config_load_text("position left", "cfg", config), "error cfg:1:unknown constant 'left'\n");
}

TEST(ConfigSettings, SizesAreClampedToTheirRangeAndReportedOnce)
{
    ASSERT_EQ(std::size(kRangedKeys), std::size(config_ranged_keys()));
    std::string low, high, inside;
    for (const ConfigRangedKey& range : config_ranged_keys()) {
        low += config_line(range.key, INT_MIN);
        high += config_line(range.key, INT_MAX);
        inside += config_line(range.key, range.max - 1);
    }
    PanelConfig at_low, at_high, at_inside;
    ASSERT_EQ(config_load_text(low, "cfg", at_low), std::nullopt);
    ASSERT_EQ(config_load_text(high, "cfg", at_high), std::nullopt);
    ASSERT_EQ(config_load_text(inside, "cfg", at_inside), std::nullopt);

    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
        for (const RangedKey& k : kRangedKeys) {
            const ConfigRangedKey& range =
                *std::find_if(std::begin(config_ranged_keys()), std::end(config_ranged_keys()),
                              [&](const ConfigRangedKey& r) { return r.key == k.key; });
            EXPECT_EQ(k.resolved(at_low), range.min) << k.key;
            EXPECT_EQ(k.resolved(at_high), range.max) << k.key;
            EXPECT_EQ(k.resolved(at_inside), range.max - 1) << k.key;
        }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("config: height -2147483648 is outside 1..512; using 1\n"), std::string::npos) << said;
    for (const ConfigRangedKey& range : config_ranged_keys()) {
        const std::string head = "config: " + std::string(range.key) + " ";
        const std::size_t first = said.find(head);
        EXPECT_NE(first, std::string::npos) << range.key;
        EXPECT_EQ(said.find(head, first + 1), std::string::npos) << "reported twice: " << range.key;
    }
}

// scale: a number or auto, and what it does to every size, gap and font size, given or default.
TEST(ConfigSettings, ScaleMultipliesSizesGapsAndFontSizes)
{
    const auto scale_of = [](const std::string& text, std::optional<double> dpi) {
        PanelConfig config;
        EXPECT_EQ(config_load_text(text, "cfg", config), std::nullopt) << text;
        bool asked = false;
        const double scale = config_scale(config, [&] {
            asked = true;
            return dpi;
        });
        return std::pair(scale, asked);
    };
    // auto (or nothing) asks the screen; a number never does.
    EXPECT_EQ(scale_of("", 192.0), std::pair(2.0, true));
    EXPECT_EQ(scale_of("scale auto", 144.0), std::pair(1.5, true));
    EXPECT_EQ(scale_of("scale auto", std::nullopt), std::pair(1.0, true));
    EXPECT_EQ(scale_of("scale 1", 192.0), std::pair(1.0, false));
    EXPECT_EQ(scale_of("scale 1.5", 192.0), std::pair(1.5, false));
    testing::internal::CaptureStderr();
    EXPECT_EQ(scale_of("scale 100", std::nullopt), std::pair(kScaleMax, false));
    EXPECT_EQ(scale_of("scale 0.1", std::nullopt), std::pair(kScaleMin, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vestrik: config: scale 100 is outside 0.5..4; using 4\n");
    PanelConfig bad;
    EXPECT_NE(config_load_text("scale 'big'", "cfg", bad), std::nullopt);
    EXPECT_NE(config_load_text("scale huge", "cfg", bad), std::nullopt);

    PanelConfig config;
    ASSERT_EQ(config_load_text("height 40 left 400 bg 0x123456 taskbar { icon_size 20 max_size 30000 }\n"
                               "tray { icon_size 0 } clock_on 7",
                               "cfg", config),
              std::nullopt);
    config.scale_factor = 2;
    const PanelSettings panel = panel_settings(config);
    EXPECT_EQ(panel.height, 80);
    EXPECT_EQ(panel.left, 800);
    EXPECT_EQ(panel.spacing, 4);
    EXPECT_EQ(panel.button_size, 48);
    EXPECT_EQ(panel.bg, 0x123456) << "colours are not sizes";
    EXPECT_TRUE(panel.clock_on);
    EXPECT_EQ(launcher_settings(config).height, 80);
    const TaskbarSettings taskbar = taskbar_settings(config);
    EXPECT_EQ(taskbar.icon_size, 40);
    EXPECT_EQ(taskbar.max_size, 32767) << "clamped to the range after scaling";
    EXPECT_EQ(taskbar.font_size, 20);
    EXPECT_EQ(taskbar.left, 6);
    EXPECT_EQ(taskbar.border, TaskbarSettings{}.border);
    EXPECT_EQ(tray_settings(config).icon_size, 0) << "0 still means: sized to the panel";
    const MenuStyleSettings menu = menu_style_settings(config);
    EXPECT_EQ(menu.icon_w, 32);
    EXPECT_EQ(menu.vspc, 10);
    EXPECT_EQ(menu.font_size, 20);
    EXPECT_EQ(menu.scale, 2);
    EXPECT_EQ(clock_settings(config).pad, 6);
    EXPECT_EQ(pager_settings(config).border, PagerSettings{}.border);
    EXPECT_EQ(pager_settings(config).icon_size, 40u) << "the pager asks for the taskbar's icons";
    // A quarter step rounds to the nearest pixel.
    config.scale_factor = 1.25;
    EXPECT_EQ(panel_settings(config).spacing, 3);   // 2.5
    EXPECT_EQ(panel_settings(config).height, 50);
}

// Each row of a part's key table on its own: its name is its table's only one, its default lies in its
// range, and a value written for it in the file reaches the member it names and no other.
template <class Settings, std::size_t N>
void expect_rows_reach_their_members(const ConfigKey<Settings> (&keys)[N],
                                     Settings (*resolved)(const PanelConfig&), const std::string& section)
{
    const PanelConfig empty;
    const Settings defaults = resolved(empty);
    std::set<std::string_view> names;
    for (const ConfigKey<Settings>& key : keys) {
        const std::string line = section + std::string(key.name) + " ";
        SCOPED_TRACE(line);
        EXPECT_TRUE(names.insert(key.name).second) << "a second row of this name is never reached";
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(defaults.*member)>;
                std::vector<std::pair<std::string, T>> written;
                if constexpr (std::is_same_v<T, std::string>) {
                    written = {{"'a b'", "a b"}};
                } else if constexpr (std::is_same_v<T, bool>) {
                    written = {{"0", false}, {"7", true}};
                } else {
                    EXPECT_LE(key.range.min, defaults.*member);
                    EXPECT_LE(defaults.*member, key.range.max);
                    // The ends of a range are inside it (and a value outside would be reported, once).
                    const std::int32_t low = key.range.bounded() ? key.range.min : -1;
                    const std::int32_t high = key.range.bounded() ? key.range.max : 0x123456;
                    written = {{std::to_string(low), low}, {std::to_string(high), high}};
                }
                for (const auto& [text, value] : written) {
                    PanelConfig config;
                    ASSERT_EQ(config_load_text(line + text, "cfg", config), std::nullopt) << text;
                    Settings want = defaults;
                    want.*member = value;
                    EXPECT_TRUE(resolved(config) == want) << text;
                }
            },
            key.member);
    }
}

TEST(ConfigKeys, EachRowNamesItsMemberAndRange)
{
    expect_rows_reach_their_members(kPanelKeys, panel_settings, "");
    expect_rows_reach_their_members(kMenuStyleKeys, menu_style_settings, "menu_style ");
    expect_rows_reach_their_members(kClockKeys, clock_settings, "clock ");
    expect_rows_reach_their_members(kTaskbarKeys, taskbar_settings, "taskbar ");
    expect_rows_reach_their_members(kPagerKeys, pager_settings, "pager_style ");
    const auto active = [](const PanelConfig& c) { return pager_settings(c).active; };
    const auto inactive = [](const PanelConfig& c) { return pager_settings(c).inactive; };
    expect_rows_reach_their_members<PagerColorSettings>(kPagerColorKeys, active, "pager_style active ");
    expect_rows_reach_their_members<PagerColorSettings>(kPagerColorKeys, inactive, "pager_style inactive ");
    expect_rows_reach_their_members(kTrayKeys, tray_settings, "tray ");
}

TEST(ConfigSettings, DefaultDirsFillOnlyEmptyLists)
{
    PanelConfig config;
    config.menu_icon_path = {"/icons"};
    config_fill_default_dirs(config);
    EXPECT_EQ(config.menu_icon_path, std::vector<std::string>{"/icons"});
    EXPECT_EQ(config.menu_shortcut_path, default_shortcut_dirs());
}

TEST(ConfigSettings, DefaultDirsFollowTheEnvironment)
{
    test::TempDir tmp;
    const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "HOME"};
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : names)
        saved[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;

    setenv("HOME", "/home/u", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    setenv("XDG_CONFIG_HOME", tmp.str().c_str(), 1);
    EXPECT_EQ(default_shortcut_dirs(), (std::vector<std::string>{"/home/u/.local/share/applications",
                                                                 "/usr/local/share/applications",
                                                                 "/usr/share/applications"}));
    EXPECT_EQ(default_icon_dirs(), (std::vector<std::string>{"/home/u/.local/share/icons/hicolor",
                                                             "/usr/local/share/icons/hicolor",
                                                             "/usr/share/icons/hicolor", "/usr/share/pixmaps"}));

    // The user's icon theme comes before hicolor; repeated and empty entries of the list are dropped.
    std::filesystem::create_directories(tmp.path() / "gtk-3.0");
    std::ofstream(tmp.path() / "gtk-3.0/settings.ini") << "[Settings]\ngtk-icon-theme-name = \"Tango\"\n";
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("XDG_DATA_DIRS", "/sys1::/data:/sys2", 1);
    EXPECT_EQ(default_shortcut_dirs(),
              (std::vector<std::string>{"/data/applications", "/sys1/applications", "/sys2/applications"}));
    EXPECT_EQ(default_icon_dirs(),
              (std::vector<std::string>{"/data/icons/Tango", "/sys1/icons/Tango", "/sys2/icons/Tango",
                                        "/data/icons/hicolor", "/sys1/icons/hicolor", "/sys2/icons/hicolor",
                                        "/usr/share/pixmaps"}));
    // A theme name is a directory name, nothing more.
    std::ofstream(tmp.path() / "gtk-3.0/settings.ini") << "gtk-icon-theme-name=../../etc\n";
    EXPECT_EQ(default_icon_dirs().front(), "/data/icons/hicolor");

    for (const auto& [name, value] : saved)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
}

// Scalars whose flag is still unset, by key.
void unset_keys(std::vector<std::string>& out, std::span<const ConfigField> schema, void* record,
                const std::string& prefix)
{
    for (const ConfigField& row : schema) {
        void* at = row.locate(record);
        const std::string key = prefix + std::string(row.name);
        if (row.kind == ConfigKind::record)
            unset_keys(out, row.sub, at, key + ".");
        else if ((row.kind == ConfigKind::integer && !static_cast<ConfigInt*>(at)->given) ||
                 (row.kind == ConfigKind::string && !static_cast<ConfigString*>(at)->given))
            out.push_back(key);
    }
}

// The example shipped for users sets every key the panel reads, each to the built-in default.
TEST(ConfigExample, SetsEveryKeyToItsDefault)
{
    PanelConfig config;
    ASSERT_EQ(config_load(VESTRIK_SOURCE_DIR "/docs/config", config), std::nullopt);

    std::vector<std::string> unset;
    unset_keys(unset, panel_config_schema(), &config, "");
    EXPECT_EQ(unset, (std::vector<std::string>{"right_box_file", "left_box_file"}));

    EXPECT_EQ(panel_settings(config), PanelSettings{});
    EXPECT_EQ(launcher_settings(config), LauncherSettings{});
    EXPECT_EQ(menu_style_settings(config), MenuStyleSettings{});
    EXPECT_EQ(clock_settings(config), ClockSettings{});
    EXPECT_EQ(taskbar_settings(config), TaskbarSettings{});
    EXPECT_EQ(pager_settings(config), PagerSettings{});
    EXPECT_EQ(tray_settings(config), TraySettings{});
    EXPECT_TRUE(config.menu_shortcut_path.empty()) << "left to the environment";
    EXPECT_TRUE(config.menu_icon_path.empty());
    EXPECT_TRUE(config.right_button.empty() && config.left_button.empty());
}

// Each line of the example that names a key (possibly commented out), by its full dotted key.
std::map<std::string, std::string> documented_keys(const std::string& path)
{
    std::map<std::string, std::string> lines;
    std::vector<std::string> sections;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Blanks, an optional '#', blanks, then a key or a closing brace.
        std::size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line[at] == '#')
            at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos)
            continue;
        if (line[at] == '}') {
            if (!sections.empty())
                sections.pop_back();
            continue;
        }
        const std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789", at);
        const std::string name = line.substr(at, end - at);
        if (name.empty() || (end != std::string::npos && line[end] != ' ' && line[end] != '\t'))
            continue;
        std::string key;
        for (const std::string& section : sections)
            key += section + ".";
        lines.emplace(key + name, line);
        const std::string rest = end == std::string::npos ? "" : line.substr(end);
        if (rest.find('{') != std::string::npos && rest.find('}') == std::string::npos)
            sections.push_back(name);
    }
    return lines;
}

void schema_keys(std::vector<std::string>& out, std::span<const ConfigField> schema, const std::string& prefix)
{
    for (const ConfigField& row : schema) {
        const std::string key = prefix + std::string(row.name);
        out.push_back(key);
        if (row.kind == ConfigKind::record || row.kind == ConfigKind::record_list)
            schema_keys(out, row.sub, key + ".");
    }
}

TEST(ConfigExample, DocumentsEveryKeyAndEveryRange)
{
    const auto lines = documented_keys(VESTRIK_SOURCE_DIR "/docs/config");
    std::vector<std::string> keys;
    schema_keys(keys, panel_config_schema(), "");
    for (const std::string& key : keys)
        EXPECT_TRUE(lines.count(key)) << key << " is not in docs/config";
    for (const ConfigRangedKey& range : config_ranged_keys()) {
        const auto line = lines.find(std::string(range.key));
        ASSERT_NE(line, lines.end()) << range.key;
        EXPECT_NE(line->second.find(std::to_string(range.min) + ".." + std::to_string(range.max)), std::string::npos)
            << line->second;
    }
}

}  // namespace
}  // namespace vestrik

namespace vestrik {
namespace {

// What the user is told about the first mistake of a file: where, to the column, and what was expected.
TEST(ConfigDiagnostic, FileLineColumnAndWhatWasExpected)
{
    struct Case {
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"height 30\nheigth 3\n", "c:2:1: unknown key 'heigth'"},
        {"menu_style {\n  bg 0xffffff\n    font_sise 3 }\n", "c:3:5: unknown key 'font_sise'"},
        {"height \"tall\"", "c:1:8: syntax error. expecting an integer"},
        {"clock { font_name 12 }", "c:1:19: syntax error. expecting a string value"},
        {"menu_style {\n bg 1\n", "c:3:1: '}' was expected before the end of the file (an unclosed block)"},
        {"menu_icon_path { \"/a\"", "c:1:22: '}' was expected before the end of the file (an unclosed block)"},
        {"height 3 }", "c:1:10: a key was expected, not '}' (no block is open)"},
        {"height abc", "c:1:8: unknown constant 'abc'"},
        {"height 30;", "c:1:10: unhandled char (59)"},
        {"\xc3\xa9t\xc3\xa9", "c:1:1: unhandled char (-61)"},
        // A raw line break inside a string still counts as a line here.
        {"clock { font_name \"a\nb\" } x 1", "c:2:6: unknown key 'x'"},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        ConfigError error;
        ASSERT_TRUE(config_load_text(c.text, "c", config, &error)) << c.text;
        EXPECT_EQ(error.text(), c.want) << c.text;
    }
    // Only a missing (or unreadable) file has no position.
    PanelConfig config;
    ConfigError error;
    ASSERT_TRUE(config_load("/nonexistent/vestrik/config", config, &error));
    EXPECT_EQ(error.text(), "/nonexistent/vestrik/config: No such file or directory");
}

// A number past the 32-bit range is not wrapped (2^32 + 40 was a 40-pixel panel): it is clamped to the
// key's range, or to the 32-bit range for a key without one, said with its place in the file, and the
// rest of the file still applies.
TEST(ConfigDiagnostic, IntegersPastTheIntRangeAreClampedAndReportedWithTheirPlace)
{
    struct Case {
        std::string text;
        std::string record;
        std::string said;
    };
    const Case cases[] = {
        {"height 4294967336 clock_on 0", "height=512 clock_on=0 ",
         "vestrik: c:1:8: height 4294967336 is outside 1..512; using 512\n"},
        {"height 99999999999999999999", "height=512 ",
         "vestrik: c:1:8: height 99999999999999999999 is outside 1..512; using 512\n"},
        {"height -99999999999999999999", "height=1 ",
         "vestrik: c:1:8: height -99999999999999999999 is outside 1..512; using 1\n"},
        {"height 0x100000028", "height=512 ", "vestrik: c:1:8: height 0x100000028 is outside 1..512; using 512\n"},
        {"menu_style {\n  sepv 0x10000000000 }", "menu_style.sepv=256 ",
         "vestrik: c:2:8: menu_style.sepv 0x10000000000 is outside 0..256; using 256\n"},
        {"bg 4294967296 fg -4294967296", "fg=-2147483648 bg=2147483647 ",
         "vestrik: c:1:4: bg 4294967296 is out of range; using 2147483647\n"
         "vestrik: c:1:18: fg -4294967296 is out of range; using -2147483648\n"},
        {"monitor 4294967296", "monitor='2147483647' ",
         "vestrik: c:1:9: monitor 4294967296 is out of range; using 2147483647\n"},
        {"height " + std::string(300, '9'), "height=512 ",
         "vestrik: c:1:8: height " + std::string(37, '9') + "... is outside 1..512; using 512\n"},
        // Within 32 bits nothing is said here: a hexadecimal number is a bit pattern, and the key's own
        // range check reports what is outside it.
        {"right 0xffffffff height 2147483647", "right=-1 height=2147483647 ", ""},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        testing::internal::CaptureStderr();
        EXPECT_EQ(config_load_text(c.text, "c", config), std::nullopt) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.text;
        EXPECT_EQ(dump(config), c.record) << c.text;
    }

    // Clamped once: the key's own check finds the value within range and says nothing more.
    PanelConfig config;
    testing::internal::CaptureStderr();
    ASSERT_EQ(config_load_text("height 4294967336\nheight 5000000000", "c", config), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vestrik: c:1:8: height 4294967336 is outside 1..512; using 512\n"
              "vestrik: c:2:8: height 5000000000 is outside 1..512; using 512\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(panel_settings(config).height, 512);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // List elements too.
    testing::internal::CaptureStderr();
    const ProbeResult r = parse_probe("ints { 7 99999999999 }");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vestrik: p:1:10: ints 99999999999 is out of range; using 2147483647\n");
    EXPECT_EQ(r.probe.ints, (std::vector<std::int32_t>{7, 2147483647}));
}

}  // namespace
}  // namespace vestrik
