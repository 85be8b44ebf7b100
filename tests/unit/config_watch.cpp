// Following the configuration's files: which changes ask for a reading, when, and which do not.
#include "core/config_watch.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vestrik {
namespace {

using Clock = ConfigWatch::Clock;
using namespace std::chrono_literals;

// The events the changes made so far have queued (the kernel queues them within the change itself).
void take_events(ConfigWatch& watch, Clock::time_point now)
{
    pollfd readable{watch.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 0), 1) << "no event queued";
    watch.read_events(now);
}

void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// An editor's save: a new file renamed over the old one.
void save_by_rename(const std::filesystem::path& path, const std::string& text)
{
    write_file(path.string() + ".new", text);
    std::filesystem::rename(path.string() + ".new", path);
}

class ConfigWatchTest : public testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path config = dir.path() / "config";
    std::filesystem::path leftbox = dir.path() / "leftbox";
    Clock::time_point t0 = Clock::now();

    void SetUp() override { write_file(config, "height 30\n"); }
};

TEST_F(ConfigWatchTest, AWriteInPlaceOrARenameIsReadOnceAfterItsBurst)
{
    ConfigWatch watch({config.string(), leftbox.string()});
    ASSERT_GE(watch.fd(), 0);
    EXPECT_EQ(watch.due_in(t0), -1);

    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "rename" : "in place");
        // A burst: every change extends the settle.
        for (int i = 0; i < 3; ++i) {
            rename ? save_by_rename(config, "height " + std::to_string(40 + i) + "\n")
                   : write_file(config, "height " + std::to_string(40 + i) + "\n");
            take_events(watch, t0 + i * 50ms);
        }
        EXPECT_EQ(watch.due_in(t0 + 150ms), 50);
        EXPECT_EQ(watch.due_in(t0 + 200ms), 0);
        EXPECT_TRUE(watch.take_change());
        EXPECT_EQ(watch.due_in(t0 + 200ms), -1);
        watch.accept();  // the panel read them
    }

    // A burst that never pauses is still read.
    for (int i = 0; i < 40; ++i) {
        write_file(config, "height " + std::to_string(i) + "\n");
        take_events(watch, t0 + i * 60ms);
    }
    EXPECT_EQ(watch.due_in(t0 + 39 * 60ms), 0);
    EXPECT_TRUE(watch.take_change());
}

// Events that leave the files as the panel read them ask for nothing: the panel's own save (the
// settings window's Done), a file of the directory it does not read.
TEST_F(ConfigWatchTest, WhatLeavesTheFilesAsReadAsksForNothing)
{
    ConfigWatch watch({config.string(), leftbox.string()});
    save_by_rename(leftbox, "saved by the settings window");
    take_events(watch, t0);
    watch.accept(leftbox.string());
    EXPECT_EQ(watch.due_in(t0 + 100ms), 0);
    EXPECT_FALSE(watch.take_change());

    write_file(dir.path() / "notes", "x");
    pollfd readable{watch.fd(), POLLIN, 0};
    if (::poll(&readable, 1, 0) == 1)
        watch.read_events(t0);
    EXPECT_EQ(watch.due_in(t0), -1);

    // Accepting one file takes no other: a change of the settings made meanwhile is still read.
    write_file(config, "height 50\n");
    save_by_rename(leftbox, "saved again");
    take_events(watch, t0);
    watch.accept(leftbox.string());
    EXPECT_EQ(watch.due_in(t0 + 100ms), 0);
    EXPECT_TRUE(watch.take_change());
}

// A file still open for writing is waited for until it is closed, within a bound.
TEST_F(ConfigWatchTest, AHalfWrittenFileIsReadOnceComplete)
{
    ConfigWatch watch({config.string()});
    const int fd = ::open(config.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "height", 6), 6);
    take_events(watch, t0);
    EXPECT_EQ(watch.due_in(t0 + 1s), 1000) << "read while still being written";
    ASSERT_EQ(::write(fd, " 44\n", 4), 4);
    ::close(fd);
    take_events(watch, t0 + 1s);
    EXPECT_EQ(watch.due_in(t0 + 1s), 100);
    EXPECT_TRUE(watch.take_change());

    // A writer that never closes is read in the end.
    const int slow = ::open(config.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(slow, 0);
    ASSERT_EQ(::write(slow, "#", 1), 1);
    take_events(watch, t0);
    EXPECT_EQ(watch.due_in(t0 + ConfigWatch::kWriterWait), 0);
    ::close(slow);
}

// A settings file that is a link into another directory (a dotfiles repository) is followed there.
TEST_F(ConfigWatchTest, ALinksTargetIsFollowed)
{
    test::TempDir elsewhere;
    const std::filesystem::path target = elsewhere.path() / "vestrik.conf";
    write_file(target, "height 30\n");
    std::filesystem::remove(config);
    std::filesystem::create_symlink(target, config);
    ConfigWatch watch({config.string()});
    save_by_rename(target, "height 60\n");
    take_events(watch, t0);
    EXPECT_EQ(watch.due_in(t0 + 100ms), 0);
    EXPECT_TRUE(watch.take_change());
}

}  // namespace
}  // namespace vestrik
