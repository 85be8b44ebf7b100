/*
 * Tells when the configuration files have changed on disk. The constructor watches each file's
 * directory, and its link target's directory, with inotify, keeps the names to match in names_,
 * and records every file's current stat as read. read_events matches events to those names, marks
 * names being written, and starts or extends a pending burst. due_in turns the burst's first and
 * last change times into a wait, and take_change ends the burst and compares each file's stat with
 * the state last accepted.
 */
#include "core/config_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace vestrik {

namespace {

// Directory events cover writes, creations, deletions, renames and attribute changes of any name
// inside. IN_DONT_FOLLOW and IN_ONLYDIR refuse a path that is a link or not a directory.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                                  IN_MOVED_FROM | IN_ATTRIB | IN_DONT_FOLLOW | IN_ONLYDIR;

// Splits at the last slash: "a/b/c" gives {"a/b","c"}, "/c" gives {"/","c"}, and "c" gives
// {".","c"}.
std::pair<std::string, std::string> split_path(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Rounds up so a wait never ends before the deadline, and clamps to INT_MAX for far deadlines.
int milliseconds_until(ConfigWatch::Clock::time_point when, ConfigWatch::Clock::time_point now)
{
    if (when <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
}

}  // namespace

bool ConfigWatch::FileState::operator==(const FileState& other) const
{
    // Device and inode are compared besides size and time, so a file replaced by a rename counts
    // as changed even when its size and time match.
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

ConfigWatch::FileState ConfigWatch::state_of(const std::string& path)
{
    struct stat st {};
    // A missing or unreadable file gives the default state, so its removal and its return both
    // differ from a state read while it existed.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

ConfigWatch::ConfigWatch(std::vector<std::string> files)
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        // Returns before files_ is filled, so take_change and accept find no files and fd() stays
        // -1.
        errno_at_start_ = errno;
        return;
    }
    for (std::string& path : files) {
        watch_name(path);
        // A link's target may live elsewhere (a dotfiles repository): its directory is watched too.
        std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
        // realpath fails for a missing file, so only the path's own name is watched until the next
        // construction.
        if (target && path != target.get())
            watch_name(target.get());
        files_.push_back({std::move(path), {}});
    }
    // When no watch could be added, the descriptor is closed so fd() reports -1; errno_at_start_
    // keeps the last failure.
    if (names_.empty()) {
        ::close(fd_);
        fd_ = -1;
    }
    accept();
}

ConfigWatch::~ConfigWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ConfigWatch::watch_name(const std::string& path)
{
    const std::pair<std::string, std::string> parts = split_path(path);
    const std::string& name = parts.second;
    // The same directory answers with the same watch.
    const int watch = ::inotify_add_watch(fd_, parts.first.c_str(), kEvents);
    if (watch < 0) {
        // A failed watch only records errno. The other files go on being watched, but this name is
        // never matched.
        errno_at_start_ = errno;
        return;
    }
    // Two paths with the same name in the same directory share one entry.
    const bool known = std::any_of(names_.begin(), names_.end(),
                                   [&](const Name& n) { return n.watch == watch && n.name == name; });
    if (!known)
        names_.push_back({watch, name, false});
}

void ConfigWatch::read_events(Clock::time_point now)
{
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
        // The descriptor is non-blocking, so once it is drained read returns -1 with EAGAIN and
        // the loop ends.
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0)
            break;
        // Each event is a header followed by len bytes of name, and the step skips both. The loop
        // condition stops before a partial header.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;  // events were lost: look at every file
                continue;
            }
            if (event->mask & IN_IGNORED) {
                // The directory went: nothing more comes from it.
                std::erase_if(names_, [&](const Name& n) { return n.watch == event->wd; });
                continue;
            }
            // Events about the directory itself carry no name.
            if (event->len == 0)
                continue;
            const std::string_view name(event->name);  // NUL-padded within len
            for (Name& watched : names_) {
                if (watched.watch != event->wd || watched.name != name)
                    continue;
                changed = true;
                // IN_MODIFY or IN_CREATE means a write may still be going on, so due_in waits
                // kWriterWait. A close after writing, a rename or a delete ends it; an in-place
                // save gives IN_MODIFY and then IN_CLOSE_WRITE.
                if (event->mask & (IN_MODIFY | IN_CREATE))
                    watched.writing = true;
                if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))
                    watched.writing = false;
            }
        }
    }
    if (!changed)
        return;
    // first_change_ is set only when a burst begins, so kLongest counts from the burst's start
    // however often it is extended.
    if (!pending_)
        first_change_ = now;
    pending_ = true;
    last_change_ = now;
}

int ConfigWatch::due_in(Clock::time_point now) const
{
    if (!pending_)
        return -1;
    const bool writing = std::any_of(names_.begin(), names_.end(), [](const Name& n) { return n.writing; });
    // For a burst that began at 0 ms with its last change at 50 ms and nothing writing, the due
    // time is min(150, 2000) = 150 ms. With a name still writing it is min(2050, 2000) = 2000 ms.
    const Clock::time_point due =
        std::min(last_change_ + (writing ? kWriterWait : kSettle), first_change_ + std::max(kLongest, kSettle));
    return milliseconds_until(due, now);
}

bool ConfigWatch::take_change()
{
    pending_ = false;
    // Clears the writing flags so the next burst does not start with a stale long wait.
    for (Name& name : names_)
        name.writing = false;
    // Returns false when the events left every file as last accepted.
    return std::any_of(files_.begin(), files_.end(), [](const File& f) { return !(state_of(f.path) == f.read); });
}

void ConfigWatch::accept()
{
    // Records every file as it is now.
    for (File& file : files_)
        file.read = state_of(file.path);
}

void ConfigWatch::accept(const std::string& path)
{
    // Paths are compared as the exact strings given to the constructor.
    for (File& file : files_)
        if (file.path == path)
            file.read = state_of(file.path);
}

}  // namespace vestrik
