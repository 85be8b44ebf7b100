// Command parts in the running panel: periodic and streaming commands show their last line, a flood
// leaves the panel answering in bounded memory, commands go with their process groups at a reload and
// at the exit, and failures are said once.
#include "support/suite.h"
#include "support/dialog_picture_png.h"
#include "support/panel_run.h"
#include "support/x_probe.h"

#include <X11/Xutil.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

// The backgrounds the parts of a test are told apart by.
constexpr std::uint32_t kFirst = 0xFF00FF;
constexpr std::uint32_t kSecond = 0x00FFFF;

class ExecParts : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 800, .height = 600, .window_manager = true}); }

    // The viewable part of the dock painted in `bg` at its left edge, or 0.
    ::Window part(::Window dock, std::uint32_t bg) const
    {
        for (::Window w : child_windows(dpy(), dock))
            if (window_viewable(dpy(), w) && read_pixel(dpy(), w, 0, 0) == bg)
                return w;
        return 0;
    }
    int part_width(::Window dock, std::uint32_t bg) const
    {
        const ::Window w = part(dock, bg);
        const std::optional<Rect> rect = w ? window_rect(dpy(), w) : std::nullopt;
        return rect ? rect->width : 0;
    }
};

// An exec block with the background `bg` (max_width 600, so the texts here are never cut).
std::string exec_block(const std::string& command, int interval, std::uint32_t bg, const std::string& more = "")
{
    std::ostringstream text;
    text << "exec { command '" << command << "' interval " << interval << " bg 0x" << std::hex << bg
         << " max_width 600 " << more << " }\n";
    return text.str();
}

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

std::optional<pid_t> pid_in(const std::filesystem::path& path)
{
    const std::string text = file_text(path);
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
}

// Ended: no such process, or only its zombie (the one who reaps it is not the panel once it exited).
bool process_gone(pid_t pid)
{
    const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z');
}

long rss_kib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(ExecParts, PeriodicAndStreamingCommandsShowTheirLastLine)
{
    TempDir dir;
    // Each run prints what the test last wrote to the file: first a width no line of the other part has.
    const std::string word = (dir.path() / "word").string();
    std::ofstream(word) << "##\n";
    const std::string periodic = "cat " + word;
    // Lines of 1, 30 and 5 characters, then silence: the part shows the last, as wide as "#####".
    const std::string streaming = "echo \"#\"; echo \"##############################\"; echo \"#####\"; exec sleep 1000";
    // With the clock, whose loop waits otherwise (timed); the other tests run without it.
    PanelRun panel(*server, {.config = "clock_on 1\n" + exec_block(periodic, 1, kFirst) +
                                       exec_block(streaming, 0, kSecond)});

    ASSERT_TRUE(wait_until([&] { return part_width(panel.dock(), kSecond) > 0; }));
    ASSERT_TRUE(wait_until([&] { return part_width(panel.dock(), kFirst) > 0; }));
    // A later run prints "#####": both parts are as wide.
    std::ofstream(word, std::ios::trunc) << "#####\n";
    EXPECT_TRUE(wait_until([&] { return part_width(panel.dock(), kFirst) == part_width(panel.dock(), kSecond); }))
        << part_width(panel.dock(), kFirst) << " against " << part_width(panel.dock(), kSecond);
    // And one after a longer line widens it.
    std::ofstream(word, std::ios::trunc) << "########\n";
    EXPECT_TRUE(wait_until([&] { return part_width(panel.dock(), kFirst) > part_width(panel.dock(), kSecond); }));
    EXPECT_EQ(panel.process().stderr_text(), "");
}

// A command printing a megabyte a second, and one printing as fast as it can, leave the panel answering
// (a third part follows a file) in bounded memory.
TEST_F(ExecParts, AFloodKeepsThePanelAnsweringInBoundedMemory)
{
    TempDir dir;
    const std::string word = (dir.path() / "word").string();
    std::ofstream(word) << "#\n";
    const std::string megabyte = "while :; do head -c 100000 /dev/zero | tr \"\\\\000\" x; echo; sleep 0.1; done";
    PanelRun panel(*server, {.config = "clock_on 0\n" + exec_block(megabyte, 0, kFirst) +
                                       exec_block("yes 0123456789abcdef", 0, 0x0000FF) +
                                       exec_block("cat " + word, 1, kSecond)});
    ASSERT_TRUE(wait_until([&] { return part_width(panel.dock(), kFirst) > 0; }));
    ASSERT_TRUE(wait_until([&] { return part_width(panel.dock(), kSecond) > 0; }));
    const long rss_before = rss_kib(panel.process().pid());

    for (const char* text : {"##########\n", "###\n", "####################\n"}) {
        const int before = part_width(panel.dock(), kSecond);
        std::ofstream(word, std::ios::trunc) << text;
        EXPECT_TRUE(wait_until([&] { return part_width(panel.dock(), kSecond) != before; })) << text;
    }
    // A few megabytes have gone through by now; the panel keeps the last kibibyte of a line.
    const long rss_after = rss_kib(panel.process().pid());
    EXPECT_LT(rss_after - rss_before, 8 * 1024) << rss_before << " KiB, then " << rss_after << " KiB";
    EXPECT_TRUE(panel.process().running());
}

TEST_F(ExecParts, ACommandAndItsChildrenGoAtAReloadAndAtTheExit)
{
    TempDir dir;
    const auto path = [&](const char* name) { return (dir.path() / name).string(); };
    // Writes its own pid and its children's, then never ends. Each start writes new files.
    const std::string command = "sleep 1000 & echo $! > " + path("child.tmp") + "; sleep 1000 & echo $! > " +
                                path("child2.tmp") + "; echo $$ > " + path("shell.tmp") + "; mv " +
                                path("child.tmp") + " " + path("child") + "; mv " + path("child2.tmp") + " " +
                                path("child2") + "; mv " + path("shell.tmp") + " " + path("shell") +
                                "; echo running; wait";
    PanelRun panel(*server, {.config = "clock_on 0\n" + exec_block(command, 0, kFirst)});
    std::vector<pid_t> first;
    ASSERT_TRUE(wait_until([&] {
        first.clear();
        for (const char* name : {"shell", "child", "child2"})
            if (const std::optional<pid_t> pid = pid_in(dir.path() / name))
                first.push_back(*pid);
        return first.size() == 3 && part_width(panel.dock(), kFirst) > 0;
    }));
    for (const char* name : {"shell", "child", "child2"})
        std::filesystem::remove(dir.path() / name);

    ASSERT_EQ(::kill(panel.process().pid(), SIGUSR1), 0);
    for (pid_t pid : first)
        EXPECT_TRUE(wait_until([&] { return process_gone(pid); })) << "pid " << pid << " after the reload";
    // The rebuilt part runs its command again.
    std::vector<pid_t> second;
    ASSERT_TRUE(wait_until([&] {
        second.clear();
        for (const char* name : {"shell", "child", "child2"})
            if (const std::optional<pid_t> pid = pid_in(dir.path() / name))
                second.push_back(*pid);
        return second.size() == 3;
    }));

    EXPECT_EQ(panel.process().stop(), 0);
    for (pid_t pid : second)
        EXPECT_TRUE(wait_until([&] { return process_gone(pid); })) << "pid " << pid << " after the exit";
}

// Bytes that are not UTF-8 and control characters show as something, never as a crash; a command that
// fails or prints nothing shows nothing, said once however often it runs.
TEST_F(ExecParts, BrokenOutputShowsAndFailuresAreSaidOnce)
{
    TempDir dir;
    const std::string runs = (dir.path() / "runs").string();
    PanelRun panel(*server,
                   {.config = "clock_on 0\n" +
                              exec_block("printf \"ok \\\\377\\\\376 \\\\300\\\\001\\\\033[1m\\\\n\"; exec sleep 1000", 0,
                                         kFirst) +
                              exec_block("echo run >> " + runs + "; exit 3", 1, kSecond) +
                              exec_block("echo run >> " + runs + "2", 1, 0x0000FF, "")});
    ASSERT_TRUE(wait_until([&] { return part_width(panel.dock(), kFirst) > 0; }));
    // Three runs at least (a fourth may come before a slow look at the file).
    ASSERT_TRUE(wait_until([&] {
        const std::string text = file_text(runs);
        return std::count(text.begin(), text.end(), '\n') >= 3;
    }));
    EXPECT_EQ(part(panel.dock(), kSecond), 0u);
    EXPECT_EQ(part(panel.dock(), 0x0000FF), 0u);
    EXPECT_TRUE(panel.process().running());
    std::string said = panel.process().stderr_text();
    EXPECT_NE(said.find("vestrik: exec \"echo run >> " + runs + "; exit 3\": exited with status 3\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("vestrik: exec \"echo run >> " + runs + "2\": printed nothing\n"), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

TEST_F(ExecParts, PressesAndTheWheelRunTheirCommands)
{
    TempDir dir;
    const auto touch = [&](const char* name) { return "touch " + (dir.path() / name).string(); };
    PanelRun panel(*server, {.config = "clock_on 0\n" +
                                       exec_block("echo click here", 0, kFirst,
                                                  "click '" + touch("one") + "' right_click '" + touch("three") +
                                                      "' wheel_up '" + touch("up") + "' wheel_down '" +
                                                      touch("down") + "'")});
    ASSERT_TRUE(wait_until([&] { return part(panel.dock(), kFirst) != 0; }));
    const ::Window w = part(panel.dock(), kFirst);
    for (const auto& [button, name] : {std::pair(1u, "one"), {3u, "three"}, {4u, "up"}, {5u, "down"}}) {
        ASSERT_TRUE(pointer_move_onto(dpy(), w, 4, 4));
        pointer_press(dpy(), button);
        pointer_release(dpy(), button);
        EXPECT_TRUE(wait_for_file(dir.path() / name)) << name;
    }
}

// "icon:PATH text" shows the picture before the text, the launchers' button size high.
TEST_F(ExecParts, ALineNamesAnIconShownBeforeItsText)
{
    TempDir dir;
    const std::filesystem::path red = dir.path() / "red.png";
    const std::vector<std::uint32_t> pixels(16 * 16, 0xFFFF0000);
    ASSERT_TRUE(write_png_argb(red, 16, 16, pixels.data()));
    PanelRun panel(*server, {.config = "clock_on 0 height 32 button_size 24\n" +
                                       exec_block("echo \"icon:" + red.string() + " text\"; exec sleep 1000", 0,
                                                  kFirst, "pad 3") +
                                       exec_block("echo text; exec sleep 1000", 0, kSecond, "pad 3")});
    ASSERT_TRUE(wait_until([&] { return part(panel.dock(), kFirst) != 0 && part(panel.dock(), kSecond) != 0; }));
    const ::Window w = part(panel.dock(), kFirst);
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), w, 3 + 12, 16) == 0xFF0000; }));
    // The icon and a gap of pad more than the text alone.
    EXPECT_EQ(part_width(panel.dock(), kFirst) - part_width(panel.dock(), kSecond), 24 + 3);
}

// The tooltip command runs afresh for each visit of the pointer, and what it prints shows.
TEST_F(ExecParts, TheTooltipCommandRunsForEachVisit)
{
    const auto tooltip_shown = [&] {
        for (::Window w : child_windows(dpy(), root())) {
            XClassHint hint{};
            if (!XGetClassHint(dpy(), w, &hint))
                continue;
            const bool ours = std::string(hint.res_name) == "tooltip";
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (ours && window_viewable(dpy(), w))
                return true;
        }
        return false;
    };
    TempDir dir;
    const std::string visits = (dir.path() / "visits").string();
    PanelRun panel(*server, {.config = "clock_on 0\n" + exec_block("echo part", 0, kFirst,
                                                                   "tooltip 'echo visit >> " + visits +
                                                                       "; echo one; echo two'")});
    ASSERT_TRUE(wait_until([&] { return part(panel.dock(), kFirst) != 0; }));
    const ::Window w = part(panel.dock(), kFirst);
    for (const char* want : {"visit\n", "visit\nvisit\n"}) {
        ASSERT_TRUE(pointer_move_onto(dpy(), w, 4, 4));
        EXPECT_TRUE(wait_until(tooltip_shown)) << want;
        EXPECT_EQ(file_text(visits), want);
        pointer_move(dpy(), 400, 200);
        EXPECT_TRUE(wait_until([&] { return !tooltip_shown(); }));
    }
    EXPECT_EQ(panel.process().stderr_text(), "");
}

}  // namespace
}  // namespace vestrik::test
