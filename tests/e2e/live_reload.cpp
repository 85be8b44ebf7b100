// The panel follows its settings file as it is edited: a save by rename or in place moves the dock
// within moments, a burst of writes rebuilds it a few times at most, and a half-written file is read
// once it is complete.
#include "support/suite.h"
#include "support/panel_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace vestrik::test {
namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

class LiveReload : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = kScreenW, .height = kScreenH, .window_manager = true}); }

    // The one dock, when it is shown at `y` with `height`.
    bool dock_at(int y, int height) const
    {
        std::vector<::Window> found;
        find_windows_with_role(dpy(), root(), "Panel", found);
        if (found.size() != 1 || !window_viewable(dpy(), found[0]))
            return false;
        const std::optional<Rect> rect = window_rect(dpy(), found[0]);
        return rect && rect->y == y && rect->height == height;
    }
};

void write_in_place(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::trunc) << text;
}

void write_by_rename(const std::filesystem::path& path, const std::string& text)
{
    const std::filesystem::path fresh = path.string() + ".tmp";
    std::ofstream(fresh, std::ios::trunc) << text;
    std::filesystem::rename(fresh, path);
}

TEST_F(LiveReload, SavesByRenameAndInPlaceMoveTheDock)
{
    PanelRun panel(*server, {.config = "clock_on 0 height 30\n"});
    const std::filesystem::path config = panel.config_dir() / "config";
    ASSERT_TRUE(wait_until([&] { return dock_at(kScreenH - 30, 30); }));

    write_by_rename(config, "clock_on 0 height 30 position Top\n");
    EXPECT_TRUE(wait_until([&] { return dock_at(0, 30); })) << "after a save by rename";

    // With the clock the loop waits otherwise (timed); the next save is seen there too.
    write_in_place(config, "clock_on 1 height 36\n");
    EXPECT_TRUE(wait_until([&] { return dock_at(kScreenH - 36, 36); })) << "after a save in place";

    // A mistake costs only itself, and is said once per reading.
    write_in_place(config, "clock_on 0\nheigth 20\nheight 26\n");
    EXPECT_TRUE(wait_until([&] { return dock_at(kScreenH - 26, 26); }));
    EXPECT_EQ(panel.process().stderr_text(),
              "vestrik: " + config.string() + ":2:1: unknown key 'heigth' (did you mean 'height'?)\n");
}

// A writer that stops half-way (a slow disk, a tool writing in pieces) is waited for: the file is read
// once it is closed, never in its half-written state.
TEST_F(LiveReload, AHalfWrittenFileIsReadOnceComplete)
{
    PanelRun panel(*server, {.config = "clock_on 0 height 30\n"});
    const std::filesystem::path config = panel.config_dir() / "config";
    ASSERT_TRUE(wait_until([&] { return dock_at(kScreenH - 30, 30); }));

    const int fd = ::open(config.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const std::string first = "clock_on 0\nheight 48\nposi";
    ASSERT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The writer's own pace, well past the settle of a finished write.
    ::usleep(300 * 1000);
    const std::string rest = "tion top\n";
    ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(fd);
    EXPECT_TRUE(wait_until([&] { return dock_at(0, 48); }));
    EXPECT_EQ(panel.process().stderr_text(), "") << "the half-written file was read";
}

// Fifty writes in a row rebuild the dock a few times at most, and the last one shows.
TEST_F(LiveReload, ABurstOfWritesRebuildsTheDockAFewTimes)
{
    PanelRun panel(*server, {.config = "clock_on 0 height 30\n"});
    const std::filesystem::path config = panel.config_dir() / "config";
    ASSERT_TRUE(wait_until([&] { return dock_at(kScreenH - 30, 30); }));

    // Every dock the panel makes is a new top-level window of its connection.
    ::Display* watcher = XOpenDisplay(server->display_name().c_str());
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    const ::Window client_bits = panel.dock() & ~::Window{0x1FFFFF};

    for (int i = 0; i < 50; ++i)
        write_in_place(config, "clock_on 0 height " + std::to_string(i < 49 ? 31 + i % 10 : 44) + "\n");
    EXPECT_TRUE(wait_until([&] { return dock_at(kScreenH - 44, 44); }));

    XSync(watcher, False);
    int rebuilds = 0;
    while (XPending(watcher)) {
        XEvent event;
        XNextEvent(watcher, &event);
        const XCreateWindowEvent& created = event.xcreatewindow;
        if (event.type == CreateNotify && created.width > 1 && created.height > 1 &&
            (created.window & ~::Window{0x1FFFFF}) == client_bits)
            ++rebuilds;
    }
    XCloseDisplay(watcher);
    EXPECT_GE(rebuilds, 1);
    EXPECT_LE(rebuilds, 5);
    EXPECT_EQ(panel.process().stderr_text(), "");
}

}  // namespace
}  // namespace vestrik::test
