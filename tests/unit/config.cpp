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

// Formats a stored value the way the expected dumps spell it: a string inside single quotes,
// anything else through std::to_string, so a double prints with six decimals (0.5 as "0.500000").
template <class T>
std::string show(const T& value)
{
    // The branch is chosen at compile time, so std::to_string is never instantiated for a
    // std::string argument.
    if constexpr (std::is_same_v<T, std::string>)
        return "'" + value + "'";
    else
        return std::to_string(value);
}

// A slot is written if its flag is set or its value differs from T{}, so a default-constructed
// record dumps nothing. A flag set with a zero value still shows, as "clock_on=0 ". A value stored
// by hand without the flag shows with '~', e.g. "height~40 ".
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
    // An empty list writes nothing, which is why "menu_shortcut_path {}" expects an empty dump.
    if (list.empty())
        return;
    // Elements are joined by commas inside brackets, e.g. ['a','b','c'] for three strings.
    out += key + "=[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? "," : "") + show(list[i]);
    out += "] ";
}

// Everything a parse stored, walking the schema itself, e.g. "height=40 clock.pad=4 ".
void dump(std::string& out, std::span<const ConfigField> schema, void* record, const std::string& prefix)
{
    for (const ConfigField& row : schema) {
        // locate turns the record's base address into the field's address. Each cast below depends
        // on the row's kind matching the member's real type.
        void* at = row.locate(record);
        const std::string key = prefix + std::string(row.name);
        switch (row.kind) {
        case ConfigKind::integer: dump_scalar(out, key, *static_cast<ConfigInt*>(at)); break;
        case ConfigKind::floating: dump_scalar(out, key, *static_cast<ConfigFloat*>(at)); break;
        case ConfigKind::string: dump_scalar(out, key, *static_cast<ConfigString*>(at)); break;
        // A nested record is dumped through its own sub-schema, with its key and a dot as the new
        // prefix, e.g. "pager_style.active.".
        case ConfigKind::record: dump(out, row.sub, at, key + "."); break;
        case ConfigKind::integer_list: dump_list(out, key, *static_cast<std::vector<std::int32_t>*>(at)); break;
        case ConfigKind::float_list: dump_list(out, key, *static_cast<std::vector<double>*>(at)); break;
        case ConfigKind::string_list: dump_list(out, key, *static_cast<std::vector<std::string>*>(at)); break;
        case ConfigKind::record_list: {
            auto& list = *static_cast<std::vector<ButtonSpec>*>(at);  // the only record list element
            // Each element is dumped as a record of its own under an indexed prefix, e.g.
            // "right_button[0].exe='xterm' ".
            for (std::size_t i = 0; i < list.size(); ++i)
                dump(out, row.sub, &list[i], key + "[" + std::to_string(i) + "].");
            break;
        }
        }
    }
}

// Dumps a whole PanelConfig, starting at the top-level schema with an empty prefix.
std::string dump(PanelConfig& config)
{
    std::string out;
    dump(out, panel_config_schema(), &config, "");
    return out;
}

// The mistakes of a report as "line:column: message", one a line.
std::string said(const ConfigReport& report)
{
    // The first message gets no leading break; each later one is preceded by "\n".
    std::string out;
    for (const ConfigError& error : report.errors)
        out += (out.empty() ? "" : "\n") + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
               error.message;
    return out;
}

// One row of the parse tables: the input text, the expected dump of the stored record, and the
// expected said() text.
struct ParseCase {
    std::string text;
    std::string record;  // dump of what was stored
    std::string error;   // the mistakes, said(); "" for none
};

// Test names show the input, with bytes outside printable ASCII escaped.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    for (unsigned char b : c.text) {
        // Only 0x20..0x7e are printed as they are; control bytes, DEL and bytes of multibyte UTF-8
        // such as 0xc3 print as "\xc3".
        if (b >= 0x20 && b < 0x7f) {
            *out << b;
        } else {
            char hex[8];
            // "\x" plus two hex digits is four characters and a terminator, which fits the
            // eight-byte buffer.
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            *out << hex;
        }
    }
}

// A parameterised fixture with no state of its own; each INSTANTIATE_TEST_SUITE_P below feeds it a
// table of ParseCase rows.
class ParseTable : public testing::TestWithParam<ParseCase> {};

// Each row checks three things: the mistakes as said, that the count matches the kept list, and
// what was stored despite the mistakes.
TEST_P(ParseTable, RecordAndError)
{
    // A fresh config for each row, so nothing from an earlier row shows up in the dump.
    PanelConfig config;
    // "cfg" is the file name, but said() prints only line:column, so the name does not appear in
    // the expectations.
    const ConfigReport report = config_load_text(GetParam().text, "cfg", config);
    EXPECT_EQ(said(report), GetParam().error) << GetParam().text;
    // Every row here has only a few mistakes, so none are dropped and the count equals the kept
    // list. The twenty-mistake test below shows count can exceed it.
    EXPECT_EQ(report.count, report.errors.size());
    // Compared with a dump, so a value stored for a key that should have been skipped also fails
    // the row.
    EXPECT_EQ(dump(config), GetParam().record) << GetParam().text;
}

// Plain values. A later key overwrites an earlier one ("height 1 height 2" keeps 2), and a
// fraction given for an integer key is cut (40.9 stores 40). 0xffffffff is stored as the 32-bit
// pattern -1. Out-of-range values are clamped and said at the value's column: "spacing " ends at
// column 22, so 3000000000.5 starts at 23. In the last row, the text holds the four characters
// \x00 inside the quotes, and the stored string ends where that escape stands.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseTable,
    testing::Values(
        ParseCase{"", "", ""},
        ParseCase{"# nothing\n", "", ""},
        ParseCase{"height 40", "height=40 ", ""},
        ParseCase{"clock_on 0 # hide", "clock_on=0 ", ""},
        ParseCase{"height 1 height 2", "height=2 ", ""},
        ParseCase{"height 40.9 fg -3 bg 0xededed", "fg=-3 bg=15592941 height=40 ", ""},
        ParseCase{"fg 0xffffffff spacing 3000000000.5 left -3", "spacing=256 left=0 fg=-1 ",
                  "1:23: spacing 3000000000.5 is outside 0..256; using 256\n1:41: left -3 is outside 0..32767; using 0"},
        ParseCase{"clock font_name 'a' clock font_name \"b\"", "clock.font_name='b' ", ""},
        ParseCase{"clock font_name 'a\\x00b'", "clock.font_name='a' ", ""}));

// Sections. A block and a repeated prefix fill the same record, and an empty block stores nothing.
// Prefix and block forms mix at any depth (pager_style { ... active window_border 3 }), and braces
// need no blanks around them.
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

// Lists. String elements from a block and from single entries append in file order. Each
// occurrence of a record-list key starts a new element, so "exe 'a'" and "icon 'b'" land in [0]
// and [1] rather than in one button.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParseTable,
    testing::Values(
        ParseCase{"menu_icon_path { 'a' \"b\" }\nmenu_icon_path 'c'", "menu_icon_path=['a','b','c'] ", ""},
        ParseCase{"menu_shortcut_path {}", "", ""},
        ParseCase{"right_button { exe 'xterm' icon ':term.png' }",
                  "right_button[0].exe='xterm' right_button[0].icon=':term.png' ", ""},
        ParseCase{"left_button exe 'a' left_button icon 'b' left_button {}",
                  "left_button[0].exe='a' left_button[1].icon='b' ", ""}));

// A mistake costs only itself: it is said, its entry skipped (a value to its end, a block to its
// matching '}'), and every other entry applies.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, ParseTable,
    testing::Values(
        ParseCase{"height abc left 1", "left=1 ", "1:8: 'abc' is not a value of 'height', which takes a number (1..512)"},
        ParseCase{"height 'x'\nleft 1", "left=1 ", "1:8: 'height' takes a number (1..512), not the string \"x\""},
        ParseCase{"height }", "", "1:1: 'height' has no value; it takes a number (1..512)\n1:8: '}' closes no block"},
        ParseCase{"height", "", "1:1: 'height' has no value; it takes a number (1..512)"},
        ParseCase{"height { 3 } left 2", "left=2 ", "1:8: 'height' takes a number (1..512), not a { } block"},
        ParseCase{"clock { font_name 5 pad 1 }", "clock.pad=1 ", "1:19: 'clock.font_name' takes a quoted string, not 5"},
        ParseCase{"clock font_name 5 pad 1\nleft 1", "left=1 ", "1:17: 'clock.font_name' takes a quoted string, not 5"},
        ParseCase{"\n\nHeight 1\nheigth 2 left 3\nheight 4",
                  "left=3 height=4 ",
                  "3:1: unknown key 'Height' (did you mean 'height'?)\n4:1: unknown key 'heigth' (did you mean 'height'?)"},
        ParseCase{"font_size 1", "", "1:1: unknown key 'font_size' (it belongs in menu_style, clock, taskbar, exec or battery)"},
        ParseCase{"menu_style { font_sise 3 fg 1 }", "menu_style.fg=1 ",
                  "1:14: unknown key 'font_sise' in menu_style (did you mean 'font_size'?)"},
        ParseCase{"panel_itemz { a b { c } }\nbg 1", "bg=1 ", "1:1: unknown key 'panel_itemz'"},
        ParseCase{"positon top\nleft 1", "left=1 ", "1:1: unknown key 'positon' (did you mean 'position'?)"},
        ParseCase{"}\nleft 1", "left=1 ", "1:1: '}' closes no block"},
        ParseCase{"42 'x' left 1", "left=1 ", "1:1: a key was expected, not 42"},
        ParseCase{"{ bg 1 } left 1", "left=1 ", "1:1: a key was expected before '{'"},
        // A stray character is said as itself, with what stood there instead.
        ParseCase{"height = 30\nleft 1", "left=1 ",
                  "1:8: unexpected '=' after 'height': a key and its value are separated by blanks, as in 'height 30'"},
        ParseCase{"height 40 ;", "height=40 ",
                  "1:11: unexpected ';' where a key was expected (entries and list elements are separated by blanks)"},
        ParseCase{"clock font_name 'x' ;", "clock.font_name='x' ",
                  "1:21: unexpected ';' where a key was expected (entries and list elements are separated by blanks)"},
        ParseCase{"clock_on 0\nheight 5\n\xc3\xa9t\xc3\xa9 7\nleft 1", "left=1 height=5 clock_on=0 ",
                  "3:1: unexpected '\xc3\xa9' where a key was expected"},
        // The value taken for a comment.
        ParseCase{"bg #2B303B\nspacing 4", "spacing=4 ",
                  "1:4: 'bg' has no value: '#' starts a comment, so '#2B303B' is not read; colours are written "
                  "0xRRGGBB (0x2B303B)"},
        ParseCase{"taskbar {\n  fg # black\n}", "",
                  "2:6: 'taskbar.fg' has no value: '#' starts a comment, so '#' is not read; colours are written "
                  "0xRRGGBB"},
        // A block that is not closed: said where it is found, with the line it opened on.
        ParseCase{"clock {\n  pad 4\n", "clock.pad=4 ",
                  "3:1: '}' missing at the end of the file: the block 'clock' opened on line 1 is not closed"},
        ParseCase{"taskbar {\n  bg 1\nmenu_style {\n  bg 2\n}\nheight 30", "height=30 menu_style.bg=2 taskbar.bg=1 ",
                  "3:1: '}' missing before 'menu_style': the block 'taskbar' opened on line 1 is not closed"},
        ParseCase{"pager_style {\n active {\n  root 1\n border 2\n}", "pager_style.border=2 pager_style.active.root=1 ",
                  "4:2: '}' missing before 'border': the block 'pager_style.active' opened on line 2 is not closed"},
        ParseCase{"menu_icon_path { 'a'\nclock_on 0", "clock_on=0 menu_icon_path=['a'] ",
                  "2:1: '}' missing before 'clock_on': the block 'menu_icon_path' opened on line 1 is not closed"},
        ParseCase{"menu_shortcut_path }", "", "1:1: 'menu_shortcut_path' has no value; it takes a quoted string\n"
                                              "1:20: '}' closes no block"},
        ParseCase{"menu_shortcut_path { 'a' 5 'b' }", "menu_shortcut_path=['a','b'] ",
                  "1:26: 'menu_shortcut_path' takes a quoted string, not 5"},
        ParseCase{"x { {", "", "1:1: unknown key 'x'\n1:6: '}' missing at the end of the file: the block opened on line 1 is not closed"},
        // The good keys of an element stay.
        ParseCase{"left_button exe 'a' left_button { exe 'b' icon 7 }",
                  "left_button[0].exe='a' left_button[1].exe='b' ", "1:48: 'left_button.icon' takes a quoted string, not 7"},
        // Lines count every line break, inside strings too.
        ParseCase{"clock font_name 'a\nb'\nbad", "clock.font_name='ab' ", "3:1: unknown key 'bad'"}));

// Keyword values in any case.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ParseTable,
    testing::Values(ParseCase{"position Top taskbar title WINDOW", "position=1 taskbar.title=1 ", ""},
                    ParseCase{"monitor ALL", "monitor='all' ", ""},
                    ParseCase{"position left", "",
                              "1:10: 'left' is not a value of 'position', which takes bottom or top"}));

// The file users reported: a dark theme of 30 lines with the mistakes people make. Each is said once,
// where it stands, and every good line applies.
TEST(ConfigRecovery, EveryGoodLineOfAFileWithMistakesApplies)
{
    const std::string text = "height 30\n"
                             "heigth 30\n"                       // 2: misspelt
                             "position Top\n"
                             "bg #2B303B\n"                      // 4: a colour taken for a comment
                             "spacing 4\n"
                             "left = 10\n"                       // 6: '='
                             "right 10\n"
                             "taskbar {\n"                       // 8: never closed
                             "    bg 0x2B303B\n"
                             "    fg 0xC0C5CE\n"
                             "    font_sise 11\n"                // 11: misspelt
                             "    title window\n"
                             "menu_style {\n"
                             "    bg 0x2B303B\n"
                             "    fg 0xC0C5CE\n"
                             "    hilight 0x3B270F;\n"           // 16: ';'
                             "}\n"
                             "clock {\n"
                             "    bg 0x2B303B\n"
                             "    fg 0xC0C5CE\n"
                             "    pad 999\n"                     // 21: out of range, clamped
                             "}\n"
                             "pager_style {\n"
                             "    border 0x2B303B\n"
                             "    active { root 0x4F5B66 }\n"
                             "    inactive { root = 0x343D46 }\n"  // 26: '='
                             "}\n"
                             "tray { bg 0x2B303B icon_size 'big' }\n"  // 28: a string for a number
                             "clock_on 1\n"
                             "button_size 20\n";
    PanelConfig config;
    // The file is named "config" here, but said() leaves the name out.
    const ConfigReport report = config_load_text(text, "config", config);
    EXPECT_EQ(said(report),
              "2:1: unknown key 'heigth' (did you mean 'height'?)\n"
              "4:4: 'bg' has no value: '#' starts a comment, so '#2B303B' is not read; colours are written 0xRRGGBB "
              "(0x2B303B)\n"
              "6:6: unexpected '=' after 'left': a key and its value are separated by blanks, as in 'left 10'\n"
              "11:5: unknown key 'font_sise' in taskbar (did you mean 'font_size'?)\n"
              "13:1: '}' missing before 'menu_style': the block 'taskbar' opened on line 8 is not closed\n"
              "16:21: unexpected ';' where a key was expected (entries and list elements are separated by blanks)\n"
              "21:9: clock.pad 999 is outside 0..256; using 256\n"
              "26:21: unexpected '=' after 'pager_style.inactive.root': a key and its value are separated by blanks, "
              "as in 'root 0x343D46'\n"
              "28:30: 'tray.icon_size' takes a number (0..512), not the string \"big\"");

    // Starts from the defaults and sets only what the good lines give. left stays at its default
    // because "left = 10" was skipped, and bg because "bg #2B303B" had no value.
    PanelSettings panel;
    panel.height = 30;
    panel.top = true;
    panel.spacing = 4;
    panel.right = 10;
    panel.button_size = 20;
    EXPECT_EQ(panel_settings(config), panel);
    // The taskbar's bg, fg and title were written before the missing '}', so they are kept; only
    // the misspelt font_sise was dropped.
    const TaskbarSettings taskbar = taskbar_settings(config);
    EXPECT_EQ(taskbar.bg, 0x2B303B);
    EXPECT_EQ(taskbar.fg, 0xC0C5CE);
    EXPECT_TRUE(taskbar.title_window_names);
    const MenuStyleSettings menu = menu_style_settings(config);
    EXPECT_EQ(menu.bg, 0x2B303B);
    // The value before the stray ';' stands; only the ';' is reported.
    EXPECT_EQ(menu.hilight, 0x3B270F);
    // 999 was clamped to 256 during loading, so the resolved clock setting sees 256.
    EXPECT_EQ(clock_settings(config).pad, 256);
    EXPECT_EQ(clock_settings(config).fg, 0xC0C5CE);
    const PagerSettings pager = pager_settings(config);
    EXPECT_EQ(pager.border, 0x2B303B);
    EXPECT_EQ(pager.active.root, 0x4F5B66);
    // "root = 0x343D46" was skipped at the '=', so the inactive root keeps its default, while the
    // active one was set.
    EXPECT_EQ(pager.inactive.root, PagerSettings{}.inactive.root);
    // The tray's bg applies even though icon_size in the same block was rejected for being a
    // string.
    EXPECT_EQ(tray_settings(config).bg, 0x2B303B);
}

// The panel says the first 20 mistakes, then how many more there are.
TEST(ConfigRecovery, TheReportSaysTwentyMistakesThenHowManyMore)
{
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "nokey " + std::to_string(i) + "\n";
    text += "height 40\n";
    PanelConfig config;
    const ConfigReport report = config_load_text(text, "f", config);
    EXPECT_EQ(report.count, 25u);
    EXPECT_EQ(panel_settings(config).height, 40);
    // The report text prefixes each line with "vestrik: " and the file name. By default it lists
    // the first 20 mistakes and then "and N more" for the rest, here 25 - 20 = 5.
    const std::string shown = config_report_text(report);
    EXPECT_TRUE(shown.starts_with("vestrik: f:1:1: unknown key 'nokey'\nvestrik: f:2:1: ")) << shown;
    EXPECT_TRUE(shown.ends_with("vestrik: f:20:1: unknown key 'nokey'\nvestrik: f: and 5 more\n")) << shown;
    // With a limit of 25, all mistakes are listed, so no "more" line appears.
    EXPECT_EQ(config_report_text(report, 25).find("more"), std::string::npos);
    // An empty report prints nothing at all, not even a prefix.
    EXPECT_EQ(config_report_text(ConfigReport{}), "");

    // A file of nothing but mistakes keeps a bounded report and still counts them all.
    std::string nonsense;
    // Each ";\n" is two bytes, so the text is exactly config_file_size_max bytes, with one mistake
    // per line.
    for (std::size_t i = 0; i < config_file_size_max / 2; ++i)
        nonsense += ";\n";
    const ConfigReport many = config_load_text(nonsense, "f", config);
    // Every mistake is counted, while the kept list stops at config_errors_kept.
    EXPECT_EQ(many.count, config_file_size_max / 2);
    EXPECT_EQ(many.errors.size(), config_errors_kept);
}

// A record of the kinds the panel's own schema does not use, with constants.
struct Probe {
    ConfigFloat ratio;
    ConfigInt mode;
    ConfigString place;
    std::vector<std::int32_t> ints;
    std::vector<double> floats;
};

// Mixes integer constants with a floating one; the test at "mode half" shows the floating constant
// is not accepted for the integer field.
constexpr ConfigConstant kModes[] = {{"fast", 2}, {"slow", 1}, {"half", 0.5}};
constexpr ConfigConstant kRatios[] = {{"half", 0.5}};
// A string constant: the word home stores the string "/home".
constexpr ConfigConstant kPlaces[] = {{"home", std::string_view("/home")}};
// Each row binds a key name to a Probe member through a pointer-to-member and gives the constant
// table its values may come from. The ints list shares kModes, and the floats list shares kRatios.
constexpr ConfigField kProbe[] = {
    config_field<&Probe::ratio>("ratio", {}, kRatios), config_field<&Probe::mode>("mode", {}, kModes),
    config_field<&Probe::place>("place", {}, kPlaces), config_field<&Probe::ints>("ints", {}, kModes),
    config_field<&Probe::floats>("floats", {}, kRatios),
};

// Everything one probe parse yields: the said() text, the filled record and the raw report.
struct ProbeResult {
    std::string error;
    Probe probe;
    ConfigReport report;
};

// Parses text directly against kProbe through the lexer and config_parse, without the PanelConfig
// schema that config_load_text uses.
ProbeResult parse_probe(std::string_view text)
{
    ProbeResult result;
    CfglLexer lexer = cfgl_from_text(text);
    // The record is passed as a void pointer that the schema's rows locate fields in, so it must
    // be the Probe that kProbe describes.
    result.report = config_parse(lexer, "p", kProbe, &result.probe);
    result.error = said(result.report);
    return result;
}

TEST(ConfigParse, FloatsNumberListsAndConstants)
{
    // One line covering each kind. "ratio 3" gives 3.0 with the flag set. "ints { 1 2.7 slow }"
    // gives {1, 2, 1}, since 2.7 is cut and slow is 1. "floats { 4 half 0.25 }" gives {4, 0.5,
    // 0.25}.
    auto r = parse_probe("ratio 3 mode fast place home ints { 1 2.7 slow } floats { 4 half 0.25 }");
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.probe.ratio.given);
    EXPECT_EQ(r.probe.ratio.value, 3.0);
    EXPECT_EQ(r.probe.mode.value, 2);
    EXPECT_EQ(r.probe.place.value, "/home");
    EXPECT_EQ(r.probe.ints, (std::vector<std::int32_t>{1, 2, 1}));
    EXPECT_EQ(r.probe.floats, (std::vector<double>{4, 0.5, 0.25}));

    EXPECT_EQ(parse_probe("ratio half").probe.ratio.value, 0.5);
    // Constant names match in any case: HALF and Slow are accepted.
    EXPECT_EQ(parse_probe("ratio HALF mode Slow").probe.mode.value, 1);
    // The message lists the field's constant names after "a number".
    EXPECT_EQ(parse_probe("ratio 'x'").error, "1:7: 'ratio' takes a number, or half, not the string \"x\"");
    // Only "fast or slow" are offered, because half in kModes holds a floating value that an
    // integer list does not take.
    EXPECT_EQ(parse_probe("ints 'x'").error, "1:6: 'ints' takes fast or slow, not the string \"x\"");
    // A constant of another type in the field's table does not count.
    EXPECT_EQ(parse_probe("mode half").error, "1:6: 'half' is not a value of 'mode', which takes fast or slow");

    // The value stands, whatever follows it.
    r = parse_probe("ratio 1 ;");
    // Column 9 is the ';' after "ratio 1 ", and the 1 before it remains stored with its flag set.
    EXPECT_EQ(r.error, "1:9: unexpected ';' where a key was expected (entries and list elements are separated by blanks)");
    EXPECT_TRUE(r.probe.ratio.given);
}

TEST(ConfigParse, ListsKeepAtMostTheListLimit)
{
    // config_list_max + 40 strings in one block.
    std::string text = "menu_icon_path {";
    for (std::size_t i = 0; i < config_list_max + 40; ++i)
        text += " 'd" + std::to_string(i) + "'";
    text += " }\n";
    // One button per line, config_list_max + 40 lines in all.
    for (std::size_t i = 0; i < config_list_max + 40; ++i)
        text += "left_button { exe 'e" + std::to_string(i) + "' }\n";
    PanelConfig config;
    // Elements past the limit are dropped without a mistake; the report stays clean.
    EXPECT_TRUE(config_load_text(text, "cfg", config).clean());
    // The first config_list_max elements are kept in file order, so the last one kept is "d"
    // followed by config_list_max - 1.
    ASSERT_EQ(config.menu_icon_path.size(), config_list_max);
    EXPECT_EQ(config.menu_icon_path.back(), "d" + std::to_string(config_list_max - 1));
    ASSERT_EQ(config.left_button.size(), config_list_max);
    EXPECT_EQ(config.left_button.back().exe.value, "e" + std::to_string(config_list_max - 1));

    // Elements past the limit are still checked.
    EXPECT_EQ(said(config_load_text(text + "menu_icon_path 5\n", "cfg", config)),
              std::to_string(config_list_max + 42) + ":16: 'menu_icon_path' takes a quoted string, not 5");
    // "left_button { exe " is 18 characters, so the bad 5 is at column 19. The same config is
    // reused, which does not affect the reported text.
    EXPECT_EQ(said(config_load_text(text + "left_button { exe 5 }\n", "cfg", config)),
              std::to_string(config_list_max + 42) + ":19: 'left_button.exe' takes a quoted string, not 5");
}

// A word from the file is quoted up to 40 bytes, so a message stays readable whatever the file holds.
TEST(ConfigLoad, LongWordsAreCutInMessages)
{
    PanelConfig config;
    // A 3000-byte key is quoted as its first 40 bytes plus "...".
    EXPECT_EQ(said(config_load_text(std::string(3000, 'k'), "cfg", config)),
              "1:1: unknown key '" + std::string(40, 'k') + "...'");
    // The string is cut at 40 bytes before the \x01 byte at its end, so the control byte never
    // reaches the message.
    EXPECT_EQ(said(config_load_text("height '" + std::string(3000, 's') + "\x01'", "cfg", config)),
              "1:8: 'height' takes a number (1..512), not the string \"" + std::string(40, 's') + "...\"");
}

TEST(ConfigLoad, MissingFileLeavesTheRecordEmpty)
{
    PanelConfig config;
    // A path that cannot be opened sets unreadable. The report text is the path and the system's
    // error text, with no line or column.
    const ConfigReport report = config_load("/nonexistent/vestrik/config", config);
    EXPECT_TRUE(report.unreadable);
    EXPECT_EQ(config_report_text(report), "vestrik: /nonexistent/vestrik/config: No such file or directory\n");
    // A load that fails to open leaves the record as it was, here still empty.
    EXPECT_EQ(dump(config), "");
    EXPECT_EQ(panel_settings(config), PanelSettings{});
}

TEST(ConfigLoad, ReadsAFileAndReportsItsPath)
{
    char path[] = "/tmp/vestrik-config-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so path names the created file afterwards.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "height 40\nclock {\n font_size 14\n}\nbogus 1\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);

    PanelConfig config;
    EXPECT_EQ(config_report_text(config_load(path, config)),
              std::string("vestrik: ") + path + ":5:1: unknown key 'bogus'\n");
    EXPECT_EQ(dump(config), "height=40 clock.font_size=14 ");
    // Removes the temporary file after the checks; an ASSERT failing above would return before
    // this line.
    unlink(path);
}

// Only a regular file within the size limit is read: a FIFO with no writer would block start-up for ever.
TEST(ConfigLoad, WhatIsNotASaneRegularFileCannotBeOpened)
{
    char dir[] = "/tmp/vestrik-config-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    // A FIFO with no writer; the existing comment says why opening it would block.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = std::string(dir) + "/big";
    {
        std::string text = "height 40\n";
        // Padded with '#' so the content is one comment after a valid line; the file is rejected
        // for its size, one byte over the limit, not for its content.
        text.resize(config_file_size_max + 1, '#');
        std::ofstream(big, std::ios::binary) << text;
    }
    // Three paths: a directory, a FIFO and a file that is too large. Each must give exactly one
    // position-less error and leave the record empty.
    for (const std::string& path : {std::string(dir), fifo, big}) {
        PanelConfig config;
        const ConfigReport report = config_load(path, config);
        EXPECT_TRUE(report.unreadable) << path;
        ASSERT_EQ(report.errors.size(), 1u) << path;
        // text() is the path followed by the reason; the directory and the FIFO share "not a
        // regular file".
        EXPECT_EQ(report.errors[0].text(),
                  path + ": " + (path == big ? "the file is too large" : "not a regular file"));
        EXPECT_EQ(dump(config), "") << path;
    }
    std::filesystem::remove_all(dir);
}

TEST(ConfigSettings, OnlyGivenValuesReplaceDefaults)
{
    PanelConfig config;
    // Finds the row of height in kPanelKeys; config.panel is indexed by that row's position below.
    const auto height = std::find_if(std::begin(kPanelKeys), std::end(kPanelKeys),
                                     [](const auto& key) { return key.name == "height"; });
    // The value is set but its given flag is not, so panel_settings keeps the default of 32. The
    // flag, not the value, decides whether a default is replaced.
    config.panel[static_cast<std::size_t>(height - std::begin(kPanelKeys))].number.value = 40;  // no flag
    EXPECT_EQ(panel_settings(config).height, 32);

    // Resets the whole record, including the slot written by hand above.
    config = {};
    // clock_on 0 gives false and override_redirect 5 gives true, since a nonzero number counts as
    // true. hilight 0 is a given zero.
    ASSERT_TRUE(config_load_text("taskbar font_name 'Sans.ttf' pager_style active root 1 clock_on 0 "
                                  "override_redirect 5 button_size 48 menu_style hilight 0",
                                  "cfg", config).clean());
    TaskbarSettings taskbar;
    taskbar.font_name = "Sans.ttf";
    EXPECT_EQ(taskbar_settings(config), taskbar);
    PagerSettings pager;
    pager.active.root = 1;
    EXPECT_EQ(pager_settings(config), pager);
    // Starts from the defaults and changes only what the file gave, so any other key changing its
    // resolved value fails the comparison.
    PanelSettings panel;
    panel.clock_on = false;
    panel.override_redirect = true;
    panel.button_size = 48;
    EXPECT_EQ(panel_settings(config), panel);
    // button_size also reaches the launcher's settings.
    EXPECT_EQ(launcher_settings(config).button_size, 48);
    MenuStyleSettings menu;
    menu.hilight = 0;
    EXPECT_EQ(menu_style_settings(config), menu);
    // Parts the file did not mention resolve to their defaults.
    EXPECT_EQ(clock_settings(config), ClockSettings{});
    EXPECT_EQ(tray_settings(config), TraySettings{});
    // Loaded into the same config without a reset; only tray settings are compared afterwards.
    ASSERT_TRUE(config_load_text("tray { enabled 0 bg 0x102030 }", "cfg", config).clean());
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
// Must hold exactly one row per entry of config_ranged_keys(); the sizes are compared at the start
// of the clamping test, and rows are matched by key name, not position.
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

// int64 so INT_MIN and INT_MAX pass through to_string unchanged, e.g. ("clock.pad", 5) gives
// "clock pad 5\n".
std::string config_line(std::string_view key, std::int64_t value)
{
    std::string text(key);
    // Dots become blanks, so a section key is written in the prefix form the parser accepts.
    std::replace(text.begin(), text.end(), '.', ' ');  // "clock.pad" is written "clock pad"
    return text + " " + std::to_string(value) + "\n";
}

// The active frame and a minimised window's title follow the taskbar's text and background colours
// unless given, so a dark configuration that names only those two still shows every state.
TEST(ConfigSettings, TaskbarStateColoursFollowTextAndBackground)
{
    // An unset active colour follows fg. The expected iconified_fg values match the per-channel
    // mean of fg and bg rounded down: (0x10+0x30)/2 = 0x20, (0x20+0x50)/2 = 0x38 and (0x30+0x70)/2
    // = 0x50 give 0x203850, and 0xFF with 0x00 gives 0x7F. In the last case, both colours given
    // explicitly win.
    struct Case {
        const char* text;
        std::int32_t active, iconified_fg;
    } cases[] = {
        {"", 0x000000, 0x767676},
        {"taskbar { fg 0xE0E0E0 bg 0x202020 }", 0xE0E0E0, 0x808080},
        {"taskbar { fg 0xFFFFFF bg 0x000000 }", 0xFFFFFF, 0x7F7F7F},
        {"taskbar { fg 0x102030 bg 0x305070 }", 0x102030, 0x203850},
        {"taskbar { fg 0xFFFFFF active 0x123456 iconified_fg 0x010203 }", 0x123456, 0x010203},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        // Each case must load without mistakes, so the differences come only from derivation.
        ASSERT_TRUE(config_load_text(c.text, "cfg", config).clean()) << c.text;
        const TaskbarSettings s = taskbar_settings(config);
        EXPECT_EQ(s.active, c.active) << c.text;
        EXPECT_EQ(s.iconified_fg, c.iconified_fg) << c.text;
    }
    // The derived colours of an empty config equal the in-class defaults of TaskbarSettings.
    EXPECT_EQ(taskbar_settings(PanelConfig{}), TaskbarSettings{}) << "the defaults as written";
}

// The taskbar's title source is named by a constant; the window's title by default; other identifiers
// are rejected.
TEST(ConfigSettings, TaskbarTitleSourceByName)
{
    PanelConfig config;
    // window as the title source sets title_window_names; urgent is taken from the same block.
    ASSERT_TRUE(config_load_text("taskbar { title window urgent 0x123456 }", "cfg", config).clean());
    EXPECT_TRUE(taskbar_settings(config).title_window_names);
    EXPECT_EQ(taskbar_settings(config).urgent, 0x123456);
    config = {};
    ASSERT_TRUE(config_load_text("taskbar title icon", "cfg", config).clean());
    EXPECT_FALSE(taskbar_settings(config).title_window_names);
    // With nothing given, window names are used.
    EXPECT_TRUE(taskbar_settings(PanelConfig{}).title_window_names);
    config = {};
    // An unknown identifier is said at its column, 15 after "taskbar title ", with the accepted
    // names.
    EXPECT_EQ(said(config_load_text("taskbar title name", "cfg", config)),
              "1:15: 'name' is not a value of 'taskbar.title', which takes icon or window");
}


// A highlight colour makes the highlight solid; the one not given is whichever of the part's fg and bg
// stands out more against the one given. Neither given: the exclusive-or stays.
TEST(ConfigHilight, TheColourNotGivenContrastsWithTheOneGiven)
{
    // One expectation per case: whether the highlight is solid, and the resolved highlight fg and
    // bg.
    struct Case {
        const char* text;
        bool solid;
        std::int32_t fg, bg;
    };
    // With nothing given, the highlight stays non-solid with 0xFFFFFF and 0x000000. For a dark
    // hilight_bg 0x202080 the light part colour 0xFFFFFF is chosen as text, and for a light
    // 0xFFFF80 the dark 0x000000. Against 0x000080 the lighter 0xFFFFFF is chosen as bg. hilight
    // alone does not make it solid.
    const Case menu_cases[] = {
        {"", false, 0xFFFFFF, 0x000000},
        {"menu_style { hilight_fg 0x112233 hilight_bg 0x445566 }", true, 0x112233, 0x445566},
        {"menu_style { hilight_bg 0x202080 }", true, 0xFFFFFF, 0x202080},   // dark band: the light bg
        {"menu_style { hilight_bg 0xFFFF80 }", true, 0x000000, 0xFFFF80},   // light band: the dark fg
        {"menu_style { hilight_fg 0xFFFFFF }", true, 0xFFFFFF, 0x000000},
        {"menu_style { hilight_fg 0x000080 }", true, 0x000080, 0xFFFFFF},
        {"menu_style { bg 0x202020 fg 0xE0E0E0 hilight_bg 0x3050A0 }", true, 0xE0E0E0, 0x3050A0},
        {"menu_style { bg 0x202020 fg 0xE0E0E0 hilight_fg 0x000000 }", true, 0x000000, 0xE0E0E0},
        {"menu_style { hilight 0x00FF00 }", false, 0xFFFFFF, 0x000000},
    };
    for (const Case& c : menu_cases) {
        PanelConfig config;
        ASSERT_TRUE(config_load_text(c.text, "cfg", config).clean()) << c.text;
        const MenuStyleSettings s = menu_style_settings(config);
        EXPECT_EQ(s.hilight_solid, c.solid) << c.text;
        EXPECT_EQ(s.hilight_fg, c.fg) << c.text;
        EXPECT_EQ(s.hilight_bg, c.bg) << c.text;
    }
    // For the taskbar, hilight_bg 0x000080 picks 0xEDEDED as text. fg 0x101010 with hilight_fg
    // 0xFFFFFF picks 0x101010 as bg. A menu highlight leaves the taskbar's as it was.
    const Case taskbar_cases[] = {
        {"", false, 0xFFFFFF, 0x000000},
        {"taskbar { hilight_bg 0x000080 }", true, 0xEDEDED, 0x000080},
        {"taskbar { fg 0x101010 hilight_fg 0xFFFFFF }", true, 0xFFFFFF, 0x101010},
        {"menu_style { hilight_bg 0x000080 }", false, 0xFFFFFF, 0x000000},   // each part its own
    };
    for (const Case& c : taskbar_cases) {
        PanelConfig config;
        ASSERT_TRUE(config_load_text(c.text, "cfg", config).clean()) << c.text;
        const TaskbarSettings s = taskbar_settings(config);
        EXPECT_EQ(s.hilight_solid, c.solid) << c.text;
        EXPECT_EQ(s.hilight_fg, c.fg) << c.text;
        EXPECT_EQ(s.hilight_bg, c.bg) << c.text;
    }
}
// position by name; monitor by index (written as a number or a string) or by name.
TEST(ConfigSettings, PositionAndMonitor)
{
    PanelConfig config;
    // monitor written as a number resolves to the string "1".
    ASSERT_TRUE(config_load_text("position top monitor 1", "cfg", config).clean());
    EXPECT_TRUE(panel_settings(config).top);
    EXPECT_EQ(panel_settings(config).monitor, "1");
    config = {};
    // The same key takes a quoted output name.
    ASSERT_TRUE(config_load_text("position bottom monitor \"HDMI-1\"", "cfg", config).clean());
    EXPECT_FALSE(panel_settings(config).top);
    EXPECT_EQ(panel_settings(config).monitor, "HDMI-1");
}

// A size outside its key's range is clamped where the file gives it, and said there with its place; the
// part then sees a value inside the range and says nothing more.
TEST(ConfigSettings, SizesAreClampedToTheirRangeAndReportedWithTheirPlace)
{
    // kRangedKeys and config_ranged_keys() must list the same number of keys.
    ASSERT_EQ(std::size(kRangedKeys), std::size(config_ranged_keys()));
    std::string low, high, inside;
    for (const ConfigRangedKey& range : config_ranged_keys()) {
        // One line per key, in config_ranged_keys() order, so line i+1 holds key i and its error
        // comes i-th in the report.
        low += config_line(range.key, INT_MIN);
        high += config_line(range.key, INT_MAX);
        // max - 1 lies inside every range that has more than one value, so that file must load
        // cleanly.
        inside += config_line(range.key, range.max - 1);
    }
    PanelConfig at_low, at_high, at_inside;
    const ConfigReport low_report = config_load_text(low, "cfg", at_low);
    const ConfigReport high_report = config_load_text(high, "cfg", at_high);
    ASSERT_TRUE(config_load_text(inside, "cfg", at_inside).clean());
    // One clamping message per key, at each end.
    ASSERT_EQ(low_report.count, std::size(kRangedKeys));
    ASSERT_EQ(high_report.count, std::size(kRangedKeys));
    for (std::size_t i = 0; i < std::size(kRangedKeys); ++i) {
        const ConfigRangedKey& range = config_ranged_keys()[i];
        EXPECT_EQ(low_report.errors[i].line, static_cast<int>(i + 1));
        // INT_MIN is echoed as written and replaced by the key's minimum; the high report's texts
        // are not compared.
        EXPECT_EQ(low_report.errors[i].message, range.key + " -2147483648 is outside " + std::to_string(range.min) +
                                                    ".." + std::to_string(range.max) + "; using " +
                                                    std::to_string(range.min));
    }

    // Captures stderr around the resolving calls to show that the settings functions print nothing
    // once loading has clamped.
    testing::internal::CaptureStderr();
    for (const RangedKey& k : kRangedKeys) {
        // Looks up the range by key name, so kRangedKeys's order does not have to match
        // config_ranged_keys().
        const ConfigRangedKey& range =
            *std::find_if(std::begin(config_ranged_keys()), std::end(config_ranged_keys()),
                          [&](const ConfigRangedKey& r) { return r.key == k.key; });
        EXPECT_EQ(k.resolved(at_low), range.min) << k.key;
        EXPECT_EQ(k.resolved(at_high), range.max) << k.key;
        EXPECT_EQ(k.resolved(at_inside), range.max - 1) << k.key;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// scale: a number or auto, and what it does to every size, gap and font size, given or default.
TEST(ConfigSettings, ScaleMultipliesSizesGapsAndFontSizes)
{
    // Loads the text, then calls config_scale with a dpi callback that records whether it was
    // called and returns the given dpi.
    const auto scale_of = [](const std::string& text, std::optional<double> dpi) {
        PanelConfig config;
        EXPECT_TRUE(config_load_text(text, "cfg", config).clean()) << text;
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
    // 100 is clamped to kScaleMax and 0.1 to kScaleMin. The captured text shows the message comes
    // from config_scale under the name "config", not from loading.
    EXPECT_EQ(scale_of("scale 100", std::nullopt), std::pair(kScaleMax, false));
    EXPECT_EQ(scale_of("scale 0.1", std::nullopt), std::pair(kScaleMin, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vestrik: config: scale 100 is outside 0.5..4; using 4\n");
    PanelConfig bad;
    // A quoted string and an unknown word for scale are both load mistakes.
    EXPECT_FALSE(config_load_text("scale 'big'", "cfg", bad).clean());
    EXPECT_FALSE(config_load_text("scale huge", "cfg", bad).clean());

    PanelConfig config;
    ASSERT_TRUE(config_load_text("height 40 left 400 bg 0x123456 taskbar { icon_size 20 max_size 30000 }\n"
                                 "tray { icon_size 0 } clock_on 7",
                                 "cfg", config)
                    .clean());
    // Set directly rather than through the file, so config_scale is not involved in the size
    // checks below.
    config.scale_factor = 2;
    const PanelSettings panel = panel_settings(config);
    // Sizes double: height 40 to 80, left 400 to 800, and defaults too (spacing 4, button_size
    // 48). Colours and flags are not scaled.
    EXPECT_EQ(panel.height, 80);
    EXPECT_EQ(panel.left, 800);
    EXPECT_EQ(panel.spacing, 4);
    EXPECT_EQ(panel.button_size, 48);
    EXPECT_EQ(panel.bg, 0x123456) << "colours are not sizes";
    EXPECT_TRUE(panel.clock_on);
    EXPECT_EQ(launcher_settings(config).height, 80);
    const TaskbarSettings taskbar = taskbar_settings(config);
    EXPECT_EQ(taskbar.icon_size, 40);
    // 30000 × 2 = 60000 is clamped back to 32767 after scaling.
    EXPECT_EQ(taskbar.max_size, 32767) << "clamped to the range after scaling";
    EXPECT_EQ(taskbar.font_size, 20);
    EXPECT_EQ(taskbar.left, 6);
    EXPECT_EQ(taskbar.border, TaskbarSettings{}.border);
    // A zero size stays zero after scaling.
    EXPECT_EQ(tray_settings(config).icon_size, 0) << "0 still means: sized to the panel";
    const MenuStyleSettings menu = menu_style_settings(config);
    EXPECT_EQ(menu.icon_w, 32);
    EXPECT_EQ(menu.vspc, 10);
    EXPECT_EQ(menu.font_size, 20);
    EXPECT_EQ(menu.scale, 2);
    // A scaled default clock pad resolves to 6.
    EXPECT_EQ(clock_settings(config).pad, 6);
    EXPECT_EQ(pager_settings(config).border, PagerSettings{}.border);
    // The pager's icon size equals the taskbar's scaled icon size of 40.
    EXPECT_EQ(pager_settings(config).icon_size, 40u) << "the pager asks for the taskbar's icons";
    // A quarter step rounds to the nearest pixel.
    config.scale_factor = 1.25;
    // 2 × 1.25 = 2.5 rounds to 3, and 40 × 1.25 is exactly 50.
    EXPECT_EQ(panel_settings(config).spacing, 3);   // 2.5
    EXPECT_EQ(panel_settings(config).height, 50);
}

// Each row of a part's key table on its own: its name is its table's only one, its default lies in its
// range, and a value written for it in the file reaches the member it names and no other. Members that
// follow other keys unless given (`followers`) are left out of the others' rows; their own test checks
// what they follow.
template <class Settings, std::size_t N>
void expect_rows_reach_their_members(const ConfigKey<Settings> (&keys)[N],
                                     Settings (*resolved)(const PanelConfig&), const std::string& section,
                                     std::initializer_list<std::int32_t Settings::*> followers = {})
{
    // Defaults come from resolving an empty config, so they include any derived values.
    const PanelConfig empty;
    const Settings defaults = resolved(empty);
    std::set<std::string_view> names;
    for (const ConfigKey<Settings>& key : keys) {
        const std::string line = section + std::string(key.name) + " ";
        SCOPED_TRACE(line);
        // A name seen twice in a table fails here.
        EXPECT_TRUE(names.insert(key.name).second) << "a second row of this name is never reached";
        // key.member is a variant of pointers-to-member; the lambda receives the active one and T
        // is the member's type.
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(defaults.*member)>;
                std::vector<std::pair<std::string, T>> written;
                if constexpr (std::is_same_v<T, std::string>) {
                    // A quoted value with a blank in it, to show the blank is kept.
                    written = {{"'a b'", "a b"}};
                } else if constexpr (std::is_same_v<T, bool>) {
                    // Any nonzero number counts as true, so 7 must give true.
                    written = {{"0", false}, {"7", true}};
                } else {
                    // A numeric default must already lie inside its own range.
                    EXPECT_LE(key.range.min, defaults.*member);
                    EXPECT_LE(defaults.*member, key.range.max);
                    // The ends of a range are inside it (and a value outside would be reported, once).
                    const std::int32_t low = key.range.bounded() ? key.range.min : -1;
                    const std::int32_t high = key.range.bounded() ? key.range.max : 0x123456;
                    written = {{std::to_string(low), low}, {std::to_string(high), high}};
                }
                for (const auto& [text, value] : written) {
                    PanelConfig config;
                    // Each written value is loaded into a fresh config, so one value's effect
                    // cannot leak into the next.
                    ASSERT_TRUE(config_load_text(line + text, "cfg", config).clean()) << text;
                    Settings want = defaults;
                    want.*member = value;
                    Settings got = resolved(config);
                    // Members listed as followers change along with what they follow, so their
                    // resolved value is copied into want unless the row being tested is that
                    // follower.
                    for (std::int32_t Settings::*follower : followers)
                        if (key.member != decltype(key.member)(follower))
                            want.*follower = got.*follower;
                    // A highlight colour given alone also chooses the other one (ConfigHilight).
                    if constexpr (requires { got.hilight_solid; }) {
                        if (key.name == "hilight_fg" || key.name == "hilight_bg") {
                            EXPECT_TRUE(got.hilight_solid) << text;
                            got.hilight_solid = false;
                            (key.name == "hilight_fg" ? got.hilight_bg : got.hilight_fg) =
                                key.name == "hilight_fg" ? want.hilight_bg : want.hilight_fg;
                        }
                    }
                    // Compares whole structs, so the written value must reach its member and
                    // change no other.
                    EXPECT_TRUE(got == want) << text;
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
    // active and iconified_fg are followers: they change with fg and bg unless given.
    expect_rows_reach_their_members(kTaskbarKeys, taskbar_settings, "taskbar ",
                                    {&TaskbarSettings::active, &TaskbarSettings::iconified_fg});
    expect_rows_reach_their_members(kPagerKeys, pager_settings, "pager_style ");
    // A captureless lambda does not take part in template deduction as a function pointer, so the
    // settings type is named explicitly on the next two calls.
    const auto active = [](const PanelConfig& c) { return pager_settings(c).active; };
    const auto inactive = [](const PanelConfig& c) { return pager_settings(c).inactive; };
    // The same colour table is tested twice, once under active and once under inactive, since both
    // use it.
    expect_rows_reach_their_members<PagerColorSettings>(kPagerColorKeys, active, "pager_style active ");
    expect_rows_reach_their_members<PagerColorSettings>(kPagerColorKeys, inactive, "pager_style inactive ");
    expect_rows_reach_their_members(kTrayKeys, tray_settings, "tray ");
}

TEST(ConfigSettings, DefaultDirsFillOnlyEmptyLists)
{
    PanelConfig config;
    config.menu_icon_path = {"/icons"};
    // A list already holding entries is kept; only the empty shortcut list is filled.
    config_fill_default_dirs(config);
    EXPECT_EQ(config.menu_icon_path, std::vector<std::string>{"/icons"});
    EXPECT_EQ(config.menu_shortcut_path, default_shortcut_dirs());
}

TEST(ConfigSettings, DefaultDirsFollowTheEnvironment)
{
    // A temporary directory used as XDG_CONFIG_HOME, so the test does not read the user's real
    // settings.ini.
    test::TempDir tmp;
    const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "HOME"};
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : names)
        saved[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;

    // With HOME set and the data variables unset, the expected dirs are HOME's .local/share and
    // then /usr/local/share and /usr/share.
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
    // A theme name read from gtk-3.0/settings.ini under XDG_CONFIG_HOME; the quotes and blanks
    // around it are not part of the name.
    std::ofstream(tmp.path() / "gtk-3.0/settings.ini") << "[Settings]\ngtk-icon-theme-name = \"Tango\"\n";
    setenv("XDG_DATA_HOME", "/data", 1);
    // The empty entry and the repeated /data, already given as XDG_DATA_HOME, are dropped, leaving
    // /data, /sys1, /sys2.
    setenv("XDG_DATA_DIRS", "/sys1::/data:/sys2", 1);
    EXPECT_EQ(default_shortcut_dirs(),
              (std::vector<std::string>{"/data/applications", "/sys1/applications", "/sys2/applications"}));
    // The theme's directories come first, in data-dir order, then hicolor in the same order, then
    // /usr/share/pixmaps.
    EXPECT_EQ(default_icon_dirs(),
              (std::vector<std::string>{"/data/icons/Tango", "/sys1/icons/Tango", "/sys2/icons/Tango",
                                        "/data/icons/hicolor", "/sys1/icons/hicolor", "/sys2/icons/hicolor",
                                        "/usr/share/pixmaps"}));
    // A theme name is a directory name, nothing more.
    std::ofstream(tmp.path() / "gtk-3.0/settings.ini") << "gtk-icon-theme-name=../../etc\n";
    // A name with path parts is not used as a theme, so hicolor comes first again.
    EXPECT_EQ(default_icon_dirs().front(), "/data/icons/hicolor");

    // Restores each saved variable, or unsets it if it was absent; this runs only if the test
    // reaches the end.
    for (const auto& [name, value] : saved)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
}

// Scalars whose flag is still unset, by key.
void unset_keys(std::vector<std::string>& out, std::span<const ConfigField> schema, void* record,
                const std::string& prefix)
{
    // Only integer and string scalars are checked; floats and lists are not visited, and record
    // lists are not descended into.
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
    // VESTRIK_SOURCE_DIR is a string literal macro joined to the path at compile time.
    const ConfigReport report = config_load(VESTRIK_SOURCE_DIR "/docs/config", config);
    // The shipped example must load without a single mistake.
    ASSERT_TRUE(report.clean()) << config_report_text(report);

    std::vector<std::string> unset;
    // Collects every integer or string key whose flag stayed unset, so any key the example leaves
    // out shows up here.
    unset_keys(unset, panel_config_schema(), &config, "");
    // The highlight colours, given, replace the exclusive-or: they have no value that keeps it.
    EXPECT_EQ(unset, (std::vector<std::string>{"right_box_file", "left_box_file", "menu_style.hilight_fg",
                                               "menu_style.hilight_bg", "taskbar.hilight_fg",
                                               "taskbar.hilight_bg"}));

    // Keys set to their defaults must resolve to the default structs exactly.
    EXPECT_EQ(panel_settings(config), PanelSettings{});
    EXPECT_EQ(launcher_settings(config), LauncherSettings{});
    EXPECT_EQ(menu_style_settings(config), MenuStyleSettings{});
    EXPECT_EQ(clock_settings(config), ClockSettings{});
    EXPECT_EQ(taskbar_settings(config), TaskbarSettings{});
    EXPECT_EQ(pager_settings(config), PagerSettings{});
    EXPECT_EQ(tray_settings(config), TraySettings{});
    // The directory lists must stay empty, so that config_fill_default_dirs can supply them.
    EXPECT_TRUE(config.menu_shortcut_path.empty()) << "left to the environment";
    EXPECT_TRUE(config.menu_icon_path.empty());
    EXPECT_TRUE(config.right_button.empty() && config.left_button.empty());
}

// Each line of the example that names a key (possibly commented out), by its full dotted key.
std::map<std::string, std::string> documented_keys(const std::string& path)
{
    // Maps each full dotted key to the first line naming it. sections is a stack of the blocks
    // open at the current line.
    std::map<std::string, std::string> lines;
    std::vector<std::string> sections;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Blanks, an optional '#', blanks, then a key or a closing brace.
        std::size_t at = line.find_first_not_of(" \t");
        // A line commented out still names a key, so the '#' and the blanks after it are skipped.
        if (at != std::string::npos && line[at] == '#')
            at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos)
            continue;
        // A closing brace ends the innermost open section; an unmatched one is ignored.
        if (line[at] == '}') {
            if (!sections.empty())
                sections.pop_back();
            continue;
        }
        // Key names take only lowercase letters, digits and '_'; end is npos when the name runs to
        // the end of the line.
        const std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789", at);
        const std::string name = line.substr(at, end - at);
        // The name must end the line or be followed by a blank, so prose words such as "key:" are
        // not taken for keys.
        if (name.empty() || (end != std::string::npos && line[end] != ' ' && line[end] != '\t'))
            continue;
        std::string key;
        for (const std::string& section : sections)
            key += section + ".";
        // emplace keeps the first line found for a key.
        lines.emplace(key + name, line);
        const std::string rest = end == std::string::npos ? "" : line.substr(end);
        // Only a line that opens a block without closing it pushes a section; "active { root 1 }"
        // on one line does not.
        if (rest.find('{') != std::string::npos && rest.find('}') == std::string::npos)
            sections.push_back(name);
    }
    return lines;
}

void schema_keys(std::vector<std::string>& out, std::span<const ConfigField> schema, const std::string& prefix)
{
    // Every row's key is listed, and record and record-list rows add their sub-keys too, e.g.
    // "left_button.exe".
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
    // Every schema key needs a line in the example.
    for (const std::string& key : keys)
        EXPECT_TRUE(lines.count(key)) << key << " is not in docs/config";
    for (const ConfigRangedKey& range : config_ranged_keys()) {
        const auto line = lines.find(std::string(range.key));
        ASSERT_NE(line, lines.end()) << range.key;
        // A ranged key's line must show its range as "min..max", e.g. "1..512".
        EXPECT_NE(line->second.find(std::to_string(range.min) + ".." + std::to_string(range.max)), std::string::npos)
            << line->second;
    }
}

}  // namespace
}  // namespace vestrik

namespace vestrik {
namespace {

// What the user is told about the mistakes of a file: where, to the column, and what was expected.
TEST(ConfigDiagnostic, FileLineColumnAndWhatWasExpected)
{
    struct Case {
        std::string text;
        std::string want;
    };
    // Each text has exactly one mistake. text() formats it as file:line:column: message, without
    // the "vestrik: " prefix that config_report_text adds.
    const Case cases[] = {
        {"height 30\nheigth 3\n", "c:2:1: unknown key 'heigth' (did you mean 'height'?)"},
        {"menu_style {\n  bg 0xffffff\n    font_sise 3 }\n", "c:3:5: unknown key 'font_sise' in menu_style (did you mean 'font_size'?)"},
        {"height \"tall\"", "c:1:8: 'height' takes a number (1..512), not the string \"tall\""},
        {"clock { font_name 12 }", "c:1:19: 'clock.font_name' takes a quoted string, not 12"},
        {"menu_style {\n bg 1\n", "c:3:1: '}' missing at the end of the file: the block 'menu_style' opened on line 1 is not closed"},
        {"menu_icon_path { \"/a\"", "c:1:22: '}' missing at the end of the file: the block 'menu_icon_path' opened on line 1 is not closed"},
        {"height 3 }", "c:1:10: '}' closes no block"},
        {"height abc", "c:1:8: 'abc' is not a value of 'height', which takes a number (1..512)"},
        {"height 30;", "c:1:10: unexpected ';' where a key was expected (entries and list elements are separated by blanks)"},
        {"\xc3\xa9t\xc3\xa9", "c:1:1: unexpected '\xc3\xa9' where a key was expected"},
        // A raw line break inside a string still counts as a line here.
        {"clock { font_name \"a\nb\" } x 1", "c:2:6: unknown key 'x'"},
    };
    // A fresh config for each case.
    for (const Case& c : cases) {
        PanelConfig config;
        const ConfigReport report = config_load_text(c.text, "c", config);
        ASSERT_EQ(report.errors.size(), 1u) << c.text << "\n" << config_report_text(report);
        EXPECT_EQ(report.errors[0].text(), c.want) << c.text;
    }
    // Only a missing (or unreadable) file has no position.
    PanelConfig config;
    const ConfigReport report = config_load("/nonexistent/vestrik/config", config);
    ASSERT_EQ(report.errors.size(), 1u);
    // An unreadable file gives only the path and the system's reason.
    EXPECT_EQ(report.errors[0].text(), "/nonexistent/vestrik/config: No such file or directory");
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
    // 0x100000028 is the same value as 4294967336. 300 nines are echoed as 37 digits plus "...",
    // 40 bytes in all. Keys without a range clamp to the int32 limits and say "out of range"
    // instead of a range. 0xffffffff is the bit pattern -1, which for right falls below 0 and is
    // clamped to 0; its column 7 follows "right ".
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
        // Within 32 bits a key without a range takes any number: a hexadecimal number is a bit pattern.
        {"fg 0xffffffff bg 2147483647", "fg=-1 bg=2147483647 ", ""},
        // A key's own range is checked here too.
        {"right 0xffffffff height 2147483647", "right=0 height=512 ",
         "vestrik: c:1:7: right 0xffffffff is outside 0..32767; using 0\n"
         "vestrik: c:1:25: height 2147483647 is outside 1..512; using 512\n"},
    };
    for (const Case& c : cases) {
        PanelConfig config;
        // The report text includes the prefix and file name, so the texts here end in "\n".
        EXPECT_EQ(config_report_text(config_load_text(c.text, "c", config)), c.said) << c.text;
        // The record shows the clamped values, and the keys after a clamped one still apply, such
        // as clock_on=0.
        EXPECT_EQ(dump(config), c.record) << c.text;
    }

    // Clamped once: the key's own check finds the value within range and says nothing more.
    PanelConfig config;
    // Both lines are clamped and said at load time, and the second overwrites the first.
    EXPECT_EQ(config_report_text(config_load_text("height 4294967336\nheight 5000000000", "c", config)),
              "vestrik: c:1:8: height 4294967336 is outside 1..512; using 512\n"
              "vestrik: c:2:8: height 5000000000 is outside 1..512; using 512\n");
    // Resolving the already-clamped 512 writes nothing to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(panel_settings(config).height, 512);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // List elements too.
    const ProbeResult r = parse_probe("ints { 7 99999999999 }");
    EXPECT_EQ(r.error, "1:10: ints 99999999999 is out of range; using 2147483647");
    EXPECT_EQ(r.probe.ints, (std::vector<std::int32_t>{7, 2147483647}));
}

}  // namespace
}  // namespace vestrik
