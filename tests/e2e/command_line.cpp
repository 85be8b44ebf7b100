// The command line, one panel per screen, the signals and the names the dock gives itself, on the real
// binary.
#include "support/suite.h"
#include "support/panel_run.h"

#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vestrik::test {
namespace {

TEST(CommandLine, HelpVersionAndMistakes)
{
    TempDir home;
    const Environment env{{"DISPLAY", std::nullopt}, {"XDG_CONFIG_HOME", home.str()}};
    ProcessResult r = run_process({VESTRIK_BINARY, "--help"}, env);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(r.stdout_text.starts_with("Usage: vestrik [OPTION]...\n")) << r.stdout_text;
    for (const char* option : {"--config FILE", "--replace", "--menu", "--check-config [FILE]", "--help", "--version"})
        EXPECT_NE(r.stdout_text.find(option), std::string::npos) << option;
    EXPECT_EQ(r.stderr_text, "");

    r = run_process({VESTRIK_BINARY, "--version"}, env);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.stdout_text, "vestrik 0.1\n");
    EXPECT_EQ(r.stderr_text, "");

    const std::string usage = run_process({VESTRIK_BINARY, "--help"}, env).stdout_text;
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    const Case cases[] = {
        {{"--bogus"}, "vestrik: unknown option '--bogus'"},
        {{"-x"}, "vestrik: unknown option '-x'"},
        {{"--config"}, "vestrik: option '--config' needs a file"},
        {{"extra"}, "vestrik: unexpected argument 'extra'"},
        {{"--replace", "--helpme"}, "vestrik: unknown option '--helpme'"},
        {{"--check-config="}, "vestrik: option '--check-config' needs a file after '='"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{VESTRIK_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        r = run_process(argv, env);
        EXPECT_EQ(r.exit_status, 2) << c.first_line;
        EXPECT_EQ(r.stdout_text, "") << c.first_line;
        EXPECT_EQ(r.stderr_text, c.first_line + "\n" + usage);
    }
    // Nothing was started: no configuration directory was made.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "vestrik"));
}

// --check-config reads the file the panel would read, says every mistake, and exits 0 when there is
// none, 1 when there are, 2 when the file cannot be read; it opens no display and makes no directory.
TEST(CommandLine, CheckConfigSaysEveryMistakeAndExitsByThem)
{
    TempDir home, files;
    const Environment env{{"DISPLAY", ":999"}, {"XDG_CONFIG_HOME", home.str()}};
    const std::filesystem::path good = files.path() / "good", bad = files.path() / "bad";
    const std::filesystem::path twice = files.path() / "twice";
    std::ofstream(good) << "height 30\nposition top\n";
    // Only the whole list shows it: the parser takes each name.
    std::ofstream(twice) << "parts { clock taskbar Clock }\n";
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "colour" + std::to_string(i) + " 1\n";
    std::ofstream(bad) << text << "bg #2B303B\nheight 30\n";

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const std::string bad_said = [&] {
        std::string out;
        for (int i = 0; i < 25; ++i)
            out += "vestrik: " + bad.string() + ":" + std::to_string(i + 1) + ":1: unknown key 'colour" +
                   std::to_string(i) + "'\n";
        return out + "vestrik: " + bad.string() +
               ":26:4: 'bg' has no value: '#' starts a comment, so '#2B303B' is not read; colours are written "
               "0xRRGGBB (0x2B303B)\n";
    }();
    const Case cases[] = {
        {{"--check-config", good.string()}, 0, ""},
        {{"--check-config=" + good.string()}, 0, ""},
        {{"--config", good.string(), "--check-config"}, 0, ""},
        {{"--check-config", bad.string()}, 1, bad_said},  // every mistake, not only the first twenty
        {{"--check-config", twice.string()}, 1,
         "vestrik: " + twice.string() + ": parts: 'clock' is named more than once; shown once\n"},
        {{"--check-config", (files.path() / "absent").string()}, 2,
         "vestrik: " + (files.path() / "absent").string() + ": No such file or directory\n"},
        {{"--check-config", files.str()}, 2, "vestrik: " + files.str() + ": not a regular file\n"},
        // The usual file, which is not there.
        {{"--check-config"}, 2, "vestrik: " + home.str() + "/vestrik/config: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{VESTRIK_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult r = run_process(argv, env);
        EXPECT_EQ(r.exit_status, c.status) << c.args.back();
        EXPECT_EQ(r.stderr_text, c.said) << c.args.back();
        EXPECT_EQ(r.stdout_text, "");
    }
    EXPECT_FALSE(std::filesystem::exists(home.path() / "vestrik"));
}

class PanelInstances : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 800, .height = 600, .window_manager = true}); }

    // The work area's bottom edge as the window manager announces it.
    long work_area_bottom() const
    {
        const std::vector<long> area = get_cardinals(dpy(), root(), "_NET_WORKAREA");
        return area.size() >= 4 ? area[1] + area[3] : -1;
    }
    std::vector<::Window> docks() const
    {
        std::vector<::Window> found;
        find_windows_with_role(dpy(), root(), "Panel", found);
        return found;
    }
};

TEST_F(PanelInstances, DockNamesItself)
{
    PanelRun panel(*server, {.config = "clock_on 0\n"});
    const ::Window dock = panel.dock();
    EXPECT_EQ(get_string(dpy(), dock, "WM_NAME"), "vestrik");
    EXPECT_EQ(get_string(dpy(), dock, "_NET_WM_NAME"), "vestrik");
    EXPECT_EQ(get_string(dpy(), dock, "WM_CLASS"), std::string("vestrik\0Vestrik\0", 16));
    EXPECT_EQ(get_cardinals(dpy(), dock, "_NET_WM_PID"), std::vector<long>{panel.process().pid()});
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(get_string(dpy(), dock, "WM_CLIENT_MACHINE"), std::string(host));
}

TEST_F(PanelInstances, SecondPanelIsRefusedAndReplaceTakesOver)
{
    auto first = std::make_unique<PanelRun>(*server, PanelFiles{.config = "clock_on 0\n"});
    TempDir home;
    const ProcessResult second =
        run_process({VESTRIK_BINARY}, {{"DISPLAY", server->display_name()}, {"XDG_CONFIG_HOME", home.str()}});
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(second.stderr_text, "vestrik: a panel is already running on screen 0 (use --replace)\n");
    EXPECT_EQ(second.stdout_text, "");
    EXPECT_EQ(docks(), std::vector<::Window>{first->dock()});

    // --replace: the first panel ends by itself, cleanly, and only the new dock is left.
    const ::Window old_dock = first->dock();
    PanelRun replacement(*server, {.config = "clock_on 0\n"}, {}, {"--replace"});
    EXPECT_EQ(first->process().wait_exit(std::chrono::seconds(5)), 0) << first->process().stderr_text();
    EXPECT_EQ(first->process().stderr_text(), "");
    EXPECT_FALSE(window_exists(dpy(), old_dock));
    EXPECT_EQ(docks(), std::vector<::Window>{replacement.dock()});
    EXPECT_TRUE(replacement.process().running());
    EXPECT_EQ(replacement.process().stderr_text(), "");
    first.reset();
}

// vestrik --menu asks the running panel to open its application menu, which then holds the keyboard as
// one opened by a press does; without a panel it says so.
TEST_F(PanelInstances, MenuOptionOpensTheRunningPanelsMenu)
{
    TempDir home;
    const Environment env{{"DISPLAY", server->display_name()}, {"XDG_CONFIG_HOME", home.str()}};
    const ProcessResult none = run_process({VESTRIK_BINARY, "--menu"}, env);
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_EQ(none.stderr_text, "vestrik: no panel is running on screen 0\n");

    PanelRun panel(*server, {.config = "clock_on 0\n"});
    // Where a press on the menu button opens it.
    const Rect dock = window_rect(dpy(), panel.dock()).value_or(Rect{});
    pointer_click(dpy(), dock.x + 10, dock.y + dock.height / 2);
    ::Window menu = wait_for_open_menu(dpy());
    ASSERT_NE(menu, 0u);
    const Rect pressed = window_rect(dpy(), menu).value_or(Rect{});
    key_tap(dpy(), XK_Escape);
    ASSERT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); }));
    // The pointer elsewhere: the menu still opens at the button.
    pointer_move(dpy(), 400, 300);
    for (int round = 0; round < 2; ++round) {
        const ProcessResult asked = run_process({VESTRIK_BINARY, "--menu"}, env);
        EXPECT_EQ(asked.exit_status, 0) << asked.stderr_text;
        EXPECT_EQ(asked.stderr_text + asked.stdout_text, "");
        ASSERT_NE(menu = wait_for_open_menu(dpy()), 0u) << round;
        EXPECT_EQ(window_rect(dpy(), menu).value_or(Rect{}), pressed) << round;
        key_tap(dpy(), XK_Escape);
        EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy()).empty(); })) << round;
    }
    EXPECT_EQ(panel.process().stderr_text(), "");
}

TEST_F(PanelInstances, EndingSignalsLeaveNoStruts)
{
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_TRUE(wait_until([&] { return work_area_bottom() == 600; })) << "a dock was left behind";
        PanelRun panel(*server, {.config = "clock_on 1 height 30\n"});
        ASSERT_TRUE(wait_until([&] { return work_area_bottom() == 570; })) << work_area_bottom();
        ASSERT_EQ(::kill(panel.process().pid(), signal_number), 0);
        EXPECT_EQ(panel.process().wait_exit(std::chrono::seconds(5)), 0) << signal_number;
        EXPECT_TRUE(wait_until([&] { return work_area_bottom() == 600; })) << signal_number;
        EXPECT_TRUE(docks().empty()) << signal_number;
        EXPECT_EQ(panel.process().stderr_text(), "") << signal_number;
        // The screen is free again: a new panel starts without --replace.
    }
    PanelRun again(*server, {.config = "clock_on 0\n"});
    EXPECT_TRUE(again.process().running());
}

TEST_F(PanelInstances, Usr1ReadsTheSettingsAgain)
{
    PanelRun panel(*server, {.config = "clock_on 0 height 30\n"});
    ASSERT_TRUE(wait_until([&] { return work_area_bottom() == 570; }));
    std::ofstream(panel.config_dir() / "config") << "clock_on 1 height 44\n";
    ASSERT_EQ(::kill(panel.process().pid(), SIGUSR1), 0);
    std::optional<Rect> rect;
    EXPECT_TRUE(wait_until([&] {
        const std::vector<::Window> found = docks();
        return found.size() == 1 && (rect = window_rect(dpy(), found[0])) && rect->height == 44 &&
               window_viewable(dpy(), found[0]);
    })) << (rect ? rect->height : -1);
    EXPECT_TRUE(wait_until([&] { return work_area_bottom() == 600 - 44; })) << work_area_bottom();
    EXPECT_TRUE(panel.process().running());
    // Every part is as high as the dock, the clock among them now.
    const std::vector<::Window> parts = children_by_x(dpy(), docks().at(0));
    EXPECT_GE(parts.size(), 4u);
    for (::Window part : parts) EXPECT_EQ(window_rect(dpy(), part).value_or(Rect{}).height, 44);
    EXPECT_EQ(panel.process().stderr_text(), "");
}

// The shared-memory segments a process made that still exist (marked for removal ones too, while
// attached), as the kernel lists them.
std::size_t shm_segments_of(pid_t pid)
{
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);   // the heading
    std::size_t count = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        long key = 0, shmid = 0, perms = 0, cpid = 0;
        unsigned long size = 0;
        if (fields >> key >> shmid >> perms >> size >> cpid && cpid == pid)
            ++count;
    }
    return count;
}

// Storms of reload requests rebuild the dock a few times, and leave as many segments as before: the
// system's segments are few (4096 by default) and every X client shares them.
TEST_F(PanelInstances, Usr1StormsHoldTheSharedSegmentsFlat)
{
    PanelRun panel(*server, {.config = "clock_on 1 height 30\n"});
    TestClient app({.title = "app"});
    ASSERT_TRUE(wait_until([&] { return work_area_bottom() == 570; }));
    const pid_t pid = panel.process().pid();
    ASSERT_TRUE(wait_until([&] { return shm_segments_of(pid) > 0; })) << "the panel uses no shared memory";
    const std::size_t before = shm_segments_of(pid);
    std::size_t peak = 0;
    for (int storm = 0; storm < 2; ++storm) {
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(::kill(pid, SIGUSR1), 0);
            if (i % 20 == 0)
                peak = std::max(peak, shm_segments_of(pid));
            ::usleep(500);
        }
        // The last request is followed by a rebuild that reads the file as it is now.
        std::ofstream(panel.config_dir() / "config") << "clock_on 1 height " << 36 + storm << "\n";
        ASSERT_EQ(::kill(pid, SIGUSR1), 0);
        EXPECT_TRUE(wait_until([&] { return work_area_bottom() == 600 - 36 - storm; })) << work_area_bottom();
        EXPECT_TRUE(wait_until([&] { return shm_segments_of(pid) <= before; }))
            << "storm " << storm << ": " << shm_segments_of(pid) << " segments, " << before << " before";
    }
    EXPECT_LE(peak, 3 * before) << "before the storms: " << before;
    EXPECT_TRUE(panel.process().running());
    EXPECT_EQ(panel.process().stderr_text(), "");
}

// A mistake in the settings file is reported once, where it is; it costs only itself, and what comes
// after it applies.
TEST_F(PanelInstances, ConfigMistakeIsReportedWithItsPlace)
{
    PanelRun panel(*server, {.config = "clock_on 0\n  heigth 40\nheight 30\nposition Top\n"});
    const std::string want = "vestrik: " + (panel.config_dir() / "config").string() +
                             ":2:3: unknown key 'heigth' (did you mean 'height'?)\n";
    EXPECT_EQ(panel.process().stderr_text(), want);
    EXPECT_EQ(window_rect(dpy(), panel.dock()).value_or(Rect{}), (Rect{0, 0, 800, 30}));

    // A file named with --config is read instead, and one that is missing is said to be.
    TempDir other;
    std::ofstream(other.path() / "mine") << "clock_on 0 height 26\n";
    PanelRun mine(*server, {}, {}, {"--replace", "--config", (other.path() / "mine").string()});
    EXPECT_EQ(window_rect(dpy(), mine.dock()).value_or(Rect{}).height, 26);
    EXPECT_EQ(mine.process().stderr_text(), "");
    PanelRun missing(*server, {}, {}, {"--replace", "--config=" + (other.path() / "absent").string()});
    EXPECT_EQ(missing.process().stderr_text(),
              "vestrik: " + (other.path() / "absent").string() + ": No such file or directory\n");
}

}  // namespace
}  // namespace vestrik::test
