// Following the files of the configuration as others change them: an editor that writes a file in
// place or renames a new one over it, a script, a sync tool.
//
// The directories holding the files are watched with inotify (a symbolic link's target directory too),
// so a file replaced by a rename is seen as well as one written in place. A change starts a short
// settle that every further change extends: a burst of writes is read once, after it. A file still
// open for writing (changed, not yet closed) is waited for a while longer, so a half-written file is
// read once it is complete. What was read last is remembered per file (its identity, size and time of
// change), so events that leave the files as read, such as the panel's own saves, ask for nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace vestrik {

class ConfigWatch {
public:
    using Clock = std::chrono::steady_clock;
    // After the last change of a burst.
    static constexpr std::chrono::milliseconds kSettle{100};
    // After the last change while a file is still open for writing; then it is read as it is.
    static constexpr std::chrono::milliseconds kWriterWait{2000};
    // A burst that never pauses is still read this long after it began.
    static constexpr std::chrono::milliseconds kLongest{2000};

    // Watches `files` (paths; missing ones may appear later) and takes them as read.
    explicit ConfigWatch(std::vector<std::string> files);
    ~ConfigWatch();
    ConfigWatch(const ConfigWatch&) = delete;
    ConfigWatch& operator=(const ConfigWatch&) = delete;

    // The descriptor to wait on; -1 when nothing could be watched (errno_at_start() says why).
    int fd() const { return fd_; }
    int errno_at_start() const { return errno_at_start_; }

    // Reads the events the descriptor holds. One about a watched file starts or extends the settle.
    void read_events(Clock::time_point now);
    // -1 while nothing is pending, 0 once the settle is over, else the milliseconds left.
    int due_in(Clock::time_point now) const;
    // Once due: ends the pending burst and tells whether a file differs from what was read.
    bool take_change();

    // The files as they are now are what the panel shows: all of them after reading them, one after
    // the panel wrote it itself.
    void accept();
    void accept(const std::string& path);

private:
    struct FileState {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{};
        bool operator==(const FileState& other) const;
    };
    struct File {
        std::string path;
        FileState read;  // as it was when accepted
    };
    // One name in one watched directory that stands for a file (the file itself or a link's target).
    struct Name {
        int watch = -1;
        std::string name;
        bool writing = false;  // changed and not yet closed
    };

    static FileState state_of(const std::string& path);
    void watch_name(const std::string& path);

    int fd_ = -1;
    int errno_at_start_ = 0;
    std::vector<File> files_;
    std::vector<Name> names_;
    bool pending_ = false;
    Clock::time_point first_change_{};
    Clock::time_point last_change_{};
};

}  // namespace vestrik
