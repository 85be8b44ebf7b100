/*
 * Starts the servers the fixtures share. ServerSuite keeps one static server per suite.
 * WindowManagerSuite keeps one server per manager name in a static map, created at the first test
 * with that parameter. It also remembers start-up failures, so later tests for a failed manager
 * skip without trying again.
 */
#include "support/suite.h"

#include "support/panel_events.h"

#include <cstdlib>
#include <stdexcept>

namespace vestrik::test {

void ServerSuite::start_server(XServerOptions options)
{
    server = std::make_unique<XServer>(std::move(options));
}

void ServerSuite::start_server_with_panel_layers(XServerOptions options)
{
    start_server(std::move(options));
    // ASSERT_TRUE returns from this void function if the layers fail to start.
    ASSERT_TRUE(start_panel_layers());
}

void WindowManagerSuite::SetUp()
{
    const std::string& program = GetParam();
    if (!program_on_path(program))
        GTEST_SKIP() << program << " is not installed";
    // Being a static local, this map outlives each suite's TearDownTestSuite, so a failure is
    // reported for every later suite as well.
    static std::map<std::string, std::string> failed;
    if (const auto it = failed.find(program); it != failed.end())
        GTEST_SKIP() << it->second;
    std::unique_ptr<XServer>& s = servers[program];
    if (s) {
        // The servers of the other managers stay up beside this one: clients that open the default
        // display must find this test's.
        ::setenv("DISPLAY", s->display_name().c_str(), 1);
        return;
    }
    XServerOptions options = server_options();
    options.window_manager = true;
    options.window_manager_program = program;
    try {
        s = std::make_unique<XServer>(std::move(options));
    } catch (const std::exception& e) {
        // Removes the empty slot that operator[] created above, so the map holds only started
        // servers.
        servers.erase(program);
        failed[program] = std::string("cannot run the tests under ") + program + ": " + e.what();
        GTEST_SKIP() << failed[program];
    }
}

}  // namespace vestrik::test
