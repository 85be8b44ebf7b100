// Command parts without a server: what a printed line shows, how output is cut into lines, and the exec
// blocks of the configuration.
#include "config/config.h"
#include "config/part_settings.h"
#include "core/command_output.h"
#include "panel/exec_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestrik {
namespace {

// Each raw line must parse to an ExecLine of icon then text. The icon name ends at the first
// blank, so a path with a space is split there. The prefix must be exactly "icon:" at the very
// start, and the icon name is cleaned the same way as the text.
TEST(ExecLine, CleansTextAndSplitsTheIcon)
{
    struct Case {
        std::string raw;
        ExecLine line;
    };
    const Case cases[] = {
        {"plain 42%", {"", "plain 42%"}},
        {"", {"", ""}},
        // Control characters go, a tab is a blank, a carriage return before the newline goes too.
        {"a\x01" "b\x1b[31mc\x7f\r", {"", "ab[31mc"}},
        {"col\tumn", {"", "col umn"}},
        {"c1\xc2\x85x", {"", "c1x"}},
        // Bytes that are not UTF-8 show as U+FFFD, one for each; good UTF-8 stays.
        {"bad\xff\xfe!", {"", "bad\xEF\xBF\xBD\xEF\xBF\xBD!"}},
        {"\xc3(", {"", "\xEF\xBF\xBD("}},
        {"caf\xc3\xa9 \xe2\x82\xac", {"", "caf\xc3\xa9 \xe2\x82\xac"}},
        // icon:NAME then the text after one blank.
        {"icon:battery-low 12%", {"battery-low", "12%"}},
        {"icon:/usr/share/a b.png rest", {"/usr/share/a", "b.png rest"}},
        {"icon:audio-volume-high", {"audio-volume-high", ""}},
        {"icon: text", {"", "text"}},
        {"icon:\x01x\xff y", {"x\xEF\xBF\xBD", "y"}},
        {" icon:x y", {"", " icon:x y"}},
        {"Icon:x y", {"", "Icon:x y"}},
    };
    // Streaming the raw line names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(exec_line_parse(c.raw), c.line) << c.raw;
    // The explicit length of 8 carries the embedded NUL to the parser, which drops it like any
    // other control character; a bare literal would end at the NUL.
    EXPECT_EQ(exec_line_parse(std::string("nul\0byte", 8)).text, "nulbyte");
}

// Feeds the chunks in order to one LineSplitter and collects every line it hands out. finish then
// delivers a last line that has no newline; passing false shows what stays held back.
std::vector<std::string> split(const std::vector<std::string>& chunks, bool finish = true)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    // Each view is stored as its own string, so the result does not rely on the view outliving the
    // callback.
    const auto take = [&](std::string_view line) { lines.emplace_back(line); };
    for (const std::string& chunk : chunks)
        splitter.feed(chunk, take);
    if (finish)
        splitter.finish(take);
    return lines;
}

TEST(LineSplitter, CompleteLinesAcrossChunksAndTheUnfinishedOneAtTheEnd)
{
    using Lines = std::vector<std::string>;
    // A trailing newline does not produce an extra empty line.
    EXPECT_EQ(split({"one\ntwo\n"}), (Lines{"one", "two"}));
    // Lines cut across chunk boundaries come out whole, and "three", which has no newline, appears
    // only because finish is called.
    EXPECT_EQ(split({"o", "ne\ntw", "o\nthr", "ee"}), (Lines{"one", "two", "three"}));
    EXPECT_EQ(split({"o", "ne\ntw", "o\nthr", "ee"}, false), (Lines{"one", "two"}));
    // Only the newline ends a line: empty lines are kept and a carriage return stays in the text.
    EXPECT_EQ(split({"\n\nx\r\n"}), (Lines{"", "", "x\r"}));
    // Empty input gives no lines, even after finish.
    EXPECT_EQ(split({""}), Lines{});

    // An over-long line keeps its first kCommandLineMax bytes, however it arrives; the next line is whole.
    const std::string long_line(3 * kCommandLineMax, 'a');
    const Lines cut = {std::string(kCommandLineMax, 'a'), "next"};
    // The whole over-long line arrives in a single chunk here.
    EXPECT_EQ(split({long_line + "\nnext\n"}), cut);
    // Here the same line arrives as 100-byte pieces. The last piece has no trailing newline, so
    // "next" comes from finish.
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < long_line.size(); at += 100)
        pieces.push_back(long_line.substr(at, 100));
    pieces.push_back("\nnext");
    EXPECT_EQ(split(pieces), cut);
}

// The designated initializers show the defaults: {} means started, exited, status 0 and nothing
// printed. Only a run that printed and exited with 0 gives an empty text.
TEST(CommandEnd, WhatARunSays)
{
    EXPECT_EQ(command_end_text({.printed = true}), "");
    EXPECT_EQ(command_end_text({}), "printed nothing");
    EXPECT_EQ(command_end_text({.status = 3, .printed = true}), "exited with status 3");
    EXPECT_EQ(command_end_text({.exited = false, .status = 9, .printed = true}), "killed by signal 9");
    // Only the prefix is compared; the text after it is not checked.
    EXPECT_EQ(command_end_text({.started = false, .error = EAGAIN}).rfind("cannot start: ", 0), 0u);
}

TEST(ExecConfig, BlocksInOrderWithTheirKeysAndDefaults)
{
    PanelConfig config;
    // The second argument is the name used in messages ("cfg:1:1" below), and strings may be
    // quoted with double or single quotes.
    const ConfigReport report = config_load_text(
        "fg 0x112233 bg 0x445566 height 20 button_size 24\n"
        "exec { command \"date\" interval 0 click 'a' middle_click 'b' right_click 'c' wheel_up 'u'\n"
        "       wheel_down 'd' tooltip 't' max_width 120 pad 5 fg 0xFF0000 bg 0x00FF00 font_size 9 }\n"
        "exec { command 'uptime' }\n",
        "cfg", config);
    ASSERT_TRUE(report.clean()) << config_report_text(report);
    const std::vector<ExecSettings> all = exec_settings(config);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].command, "date");
    EXPECT_EQ(all[0].interval, 0);
    // Joining the five texts checks in one comparison that each key landed in its own field.
    EXPECT_EQ(all[0].click + all[0].middle_click + all[0].right_click + all[0].wheel_up + all[0].wheel_down, "abcud");
    EXPECT_EQ(all[0].tooltip, "t");
    EXPECT_EQ(all[0].max_width, 120);
    EXPECT_EQ(all[0].pad, 5);
    EXPECT_EQ(all[0].fg, 0xFF0000);
    EXPECT_EQ(all[0].bg, 0x00FF00);
    EXPECT_EQ(all[0].font_size, 9);
    // Unless given: every ten seconds, on the panel's background, icons no taller than the panel.
    EXPECT_EQ(all[1].command, "uptime");
    EXPECT_EQ(all[1].interval, 10);
    EXPECT_EQ(all[1].fg, 0x000000) << "the top-level fg draws nothing";
    EXPECT_EQ(all[1].bg, 0x445566);
    EXPECT_EQ(all[1].max_width, 200);
    EXPECT_EQ(all[1].icon_size, 20);
}

// A block whose command is missing or empty is reported at the line and column of its "exec",
// numbered from 1. It is still returned, so indices follow the order of the file: the third block
// is at index 2.
TEST(ExecConfig, ABlockWithoutCommandIsReportedAndKeepsItsPlace)
{
    PanelConfig config;
    const ConfigReport report =
        config_load_text("exec { interval 5 }\nexec { command '' }\nexec { command 'x' }\n", "cfg", config);
    ASSERT_EQ(report.count, 2u);
    EXPECT_EQ(report.errors[0].text(), "cfg:1:1: exec block 1 has no 'command': it shows nothing");
    EXPECT_EQ(report.errors[1].text(), "cfg:2:1: exec block 2 has no 'command': it shows nothing");
    const std::vector<ExecSettings> all = exec_settings(config);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].command, "");
    EXPECT_EQ(all[2].command, "x");
}

// scale_factor is set after loading and applied by exec_settings: max_width 100 becomes 200 at
// scale 2, the default pad comes out as 6, and the interval is left at 30.
TEST(ExecConfig, ScaleWidensButNeverStretchesTheInterval)
{
    PanelConfig config;
    ASSERT_TRUE(config_load_text("exec { command 'x' interval 30 max_width 100 }", "cfg", config).clean());
    config.scale_factor = 2;
    const ExecSettings s = exec_settings(config).at(0);
    EXPECT_EQ(s.interval, 30);
    EXPECT_EQ(s.max_width, 200);
    EXPECT_EQ(s.pad, 6);

    // Out-of-range intervals still load cleanly; exec_settings clamps them, -4 to 0 and 99999999
    // to kExecIntervalMax, and writes to stderr.
    PanelConfig out_of_range;
    ASSERT_TRUE(config_load_text("exec { command 'x' interval -4 } exec { command 'y' interval 99999999 }", "cfg",
                                 out_of_range)
                    .clean());
    testing::internal::CaptureStderr();
    const std::vector<ExecSettings> clamped = exec_settings(out_of_range);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clamped.at(0).interval, 0);
    EXPECT_EQ(clamped.at(1).interval, kExecIntervalMax);
    // The captured stderr must equal this single line exactly.
    EXPECT_EQ(said, "vestrik: config: exec.interval -4 is outside 0..86400; using 0\n");
}

}  // namespace
}  // namespace vestrik
