// The harness itself: server and window manager start, clients, probes and real input agree with
// what the server reports.
#include "support/suite.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace vestrik::test {
namespace {

// Fixture whose suite-wide setup starts one server with a window manager, shared by every test in
// this suite.
class HarnessTest : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.window_manager = true}); }
};

TEST_F(HarnessTest, ServerAndWindowManagerAreReachable)
{
    ASSERT_NE(server->display(), nullptr);
    // Clients that read DISPLAY must reach this private server, so the environment has to name the
    // same display as the harness.
    EXPECT_EQ(std::string(std::getenv("DISPLAY")), server->display_name());
    EXPECT_NE(server->wm_check_window(), 0u);
    EXPECT_EQ(DisplayWidth(server->display(), 0), 1024);
    EXPECT_FALSE(get_atom_names(server->display(), server->root(), "_NET_SUPPORTED").empty());
}

TEST_F(HarnessTest, ClientPropertiesGeometryAndPixels)
{
    TestClient client({.title = "Harness Ünïcode",
                       .wm_class = {"harness", "Harness"},
                       .icon = std::vector<long>{1, 1, 0xFF00FF00},
                       .desktop = 0,
                       .window_types = {"_NET_WM_WINDOW_TYPE_NORMAL"},
                       .background = 0x3366CC});
    ::Display* dpy = server->display();
    EXPECT_EQ(get_string(dpy, client.window(), "_NET_WM_NAME"), "Harness Ünïcode");
    EXPECT_EQ(get_cardinals(dpy, client.window(), "_NET_WM_ICON"), (std::vector<long>{1, 1, 0xFF00FF00}));
    EXPECT_EQ(get_atom_names(dpy, client.window(), "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
    // The match is on the class part of WM_CLASS, the second string given above.
    EXPECT_EQ(find_window_by_class(dpy, server->root(), "Harness"), client.window());
    // The manager lists it once it manages it.
    ASSERT_TRUE(wait_until([&] {
        const auto list = get_windows(dpy, server->root(), "_NET_CLIENT_LIST");
        return std::find(list.begin(), list.end(), client.window()) != list.end();
    }));
    const auto rect = window_rect(dpy, client.window());
    ASSERT_TRUE(rect);
    // No size is passed, so 200 by 150 is the size a TestClient gets when none is given.
    EXPECT_EQ(rect->width, 200);
    EXPECT_EQ(rect->height, 150);
    // Reading through the root checks what is on screen, 5 pixels inside the window's corner;
    // polling waits for the first paint.
    ASSERT_TRUE(wait_until([&] { return read_pixel(dpy, server->root(), rect->x + 5, rect->y + 5) == 0x3366CC; }));
    EXPECT_EQ(read_pixel(dpy, client.window(), 0, 0), 0x3366CCu);
}

TEST_F(HarnessTest, XTestClickReachesAWindow)
{
    // Override-redirect keeps the manager from placing the window, so it lies where it asks to be.
    TestClient client({.title = "clickme", .override_redirect = true});
    XSelectInput(client.display(), client.window(), ButtonPressMask | ButtonReleaseMask);
    // The sync makes the event selection take effect before the fake click is sent.
    XSync(client.display(), False);
    pointer_click(server->display(), 150, 150, 3);
    XEvent ev{};
    ASSERT_TRUE(wait_until([&] {
        // Drains every queued event; the press is skipped and only the release ends the wait.
        while (XPending(client.display())) {
            XNextEvent(client.display(), &ev);
            if (ev.type == ButtonRelease)
                return true;
        }
        return false;
    }));
    EXPECT_EQ(ev.xbutton.button, 3u);
    // Root x 150 maps to window x 50, so the window's left edge is at root x 100.
    EXPECT_EQ(ev.xbutton.x, 50);
}

TEST_F(HarnessTest, ClientMessagesToClientAndRoot)
{
    TestClient client({.title = "messages"});
    RootMessageWatcher watcher;
    ::Display* dpy = server->display();
    // The redirect and notify masks let the root watcher, and the manager, receive a message sent
    // to the root.
    send_client_message(dpy, server->root(), client.window(), "_NET_ACTIVE_WINDOW", {2},
                        SubstructureNotifyMask | SubstructureRedirectMask);
    send_client_message(dpy, client.window(), client.window(), "WM_PROTOCOLS",
                        {static_cast<long>(atom(dpy, "WM_DELETE_WINDOW"))});

    const auto seen = watcher.next("_NET_ACTIVE_WINDOW");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->window, client.window());
    EXPECT_EQ(seen->data.l[0], 2);
    const auto own = client.next_client_message();
    ASSERT_TRUE(own);
    EXPECT_EQ(static_cast<::Atom>(own->data.l[0]), atom(dpy, "WM_DELETE_WINDOW"));
}

TEST(HarnessProcess, RunsAChildWithItsEnvironment)
{
    TempDir dir;
    // ${HOME+x} is empty only when HOME is unset, so exit 7 instead of 3 shows the nullopt entry
    // removed HOME from the child's environment.
    const auto result = run_process({"/bin/sh", "-c", "echo \"$FOO\"; echo err >&2; [ -z \"${HOME+x}\" ] || exit 3; exit 7"},
                                    {{"FOO", "bar"}, {"HOME", std::nullopt}});
    EXPECT_EQ(result.exit_status, 7);
    EXPECT_EQ(result.stdout_text, "bar\n");
    EXPECT_EQ(result.stderr_text, "err\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

}  // namespace
}  // namespace vestrik::test
