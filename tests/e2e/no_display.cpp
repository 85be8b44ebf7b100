// The real binary with no reachable display: one line on stderr and exit status 1.
#include "support/harness.h"
#include "support/panel_run.h"

namespace vestrik::test {
namespace {

TEST(NoDisplay, ReportsAndExitsWithOne)
{
    TempDir home, dead;
    const std::vector<std::optional<std::string>> displays = {
        std::nullopt,                         // DISPLAY unset
        dead.str() + "/no-server-here:0",     // a socket path nobody listens on
    };
    for (const auto& display : displays) {
        const ProcessResult r = run_process(
            {VESTRIK_BINARY},
            {{"DISPLAY", display}, {"HOME", home.str()}, {"XDG_CONFIG_HOME", home.str() + "/cfg"}});
        EXPECT_EQ(r.exit_status, 1) << display.value_or("(unset)");
        EXPECT_EQ(r.stderr_text, display ? "vestrik: can't open display '" + *display + "'\n"
                                         : std::string("vestrik: can't open display (DISPLAY is not set)\n"));
        EXPECT_EQ(r.stdout_text, "");
    }
    // Nothing else was done: no configuration directory was created.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "cfg"));
}

// The server going away under a running panel ends it with status 1 and one line naming the program,
// whatever the state of its windows (the sanitizer build catches a teardown through freed tables).
TEST(NoDisplay, LostServerEndsThePanelWithOne)
{
    auto server = std::make_unique<XServer>(XServerOptions{.window_manager = true});
    PanelRun panel(*server, {.config = "clock_on 1\n"});
    ASSERT_NE(panel.dock(), 0u);
    const std::string display = server->display_name();
    server.reset();
    const std::optional<int> status = panel.process().wait_exit(kDefaultDeadline);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(panel.process().stderr_text(), "vestrik: lost the connection to the X server '" + display + "'\n");
}

}  // namespace
}  // namespace vestrik::test
