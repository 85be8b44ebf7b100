// Real protocol errors reach the log as one line each.
#include "support/suite.h"

#include "core/log.h"
#include "core/shm_requests.h"
#include "core/xerror.h"

#include <X11/Xlib.h>
#include <X11/Xmd.h>
#include <X11/extensions/shmproto.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vestrik;

// Each test gets a fresh connection whose protocol errors go through x_error_handler, with every
// log line captured along with its priority.
class XError : public test::ServerSuite {
protected:
    static void SetUpTestSuite() { start_server(); }

    void SetUp() override
    {
        display = XOpenDisplay(server->display_name().c_str());
        ASSERT_NE(display, nullptr);
        log_set_sink([this](int priority, std::string_view line) {
            priorities.push_back(priority);
            lines.emplace_back(line);
        });
        // Xlib's error handler is process-wide, so the one it replaces is kept and put back in
        // TearDown.
        previous = XSetErrorHandler(x_error_handler);
    }
    void TearDown() override
    {
        // The sink captures this, so it is cleared before the fixture goes away.
        XSetErrorHandler(previous);
        log_set_sink({});
        XCloseDisplay(display);
    }

    ::Display* display = nullptr;
    XErrorHandler previous = nullptr;
    std::vector<int> priorities;
    std::vector<std::string> lines;
};

TEST_F(XError, CoreRequestIsLoggedWithItsName)
{
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;
    XChangeWindowAttributes(display, 0x1234, CWBackPixel, &attributes);
    // XSync waits for the server's reply, so the error has been handled and logged before the
    // checks.
    XSync(display, False);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(priorities[0], 5);
    // The resource shows in hex without a prefix, 0x1234 as 1234, and the request as major.minor,
    // here 2.0.
    EXPECT_EQ(lines[0],
              "X11 error: [3] BadWindow (invalid Window parameter). Resource: 1234. Request: X_ChangeWindowAttributes[2.0]");

    // Processing goes on: the connection still answers.
    EXPECT_NE(XInternAtom(display, "STRING", True), 0u);
}

TEST_F(XError, ExtensionRequestIsUnknown)
{
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "MIT-SHM", &opcode, &event, &error))
        GTEST_SKIP() << "server without MIT-SHM";
    shm_detach(display, opcode, 0x4321);
    XSync(display, False);
    ASSERT_EQ(lines.size(), 1u);
    // An extension request has no name in the line, which gives its major opcode from
    // XQueryExtension and the MIT-SHM minor.
    std::string tail = "Resource: 4321. Request: Unknown request[" + std::to_string(opcode) + "." +
                       std::to_string(X_ShmDetach) + "]";
    EXPECT_TRUE(lines[0].starts_with("X11 error: [" + std::to_string(error) + "] ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(tail)) << lines[0];
}

}  // namespace
