// Commands whose output the panel shows: run through the shell in a process group of their own, their
// standard output read line by line from a non-blocking pipe that the main loop watches, so a slow,
// silent or flooding command never holds the panel up.
//
//   CommandOutput run({.line = [&](std::string_view line) { latest = line; },
//                      .ended = [&](const CommandEnd& end) { ... }});
//   run.start("date +%s");           // false while a run is going, or when it could not start
//   due = sooner_wait(due, run.timers());   // from the part's timers: reaping, paused reading
//
// The object kills its command's whole process group when it goes (a reload, the exit).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vestrik {

// Longest line kept: the rest of a longer line is dropped up to its end.
inline constexpr std::size_t kCommandLineMax = 1024;

// Splits a byte stream into lines, keeping at most kCommandLineMax bytes of the line being read. A
// "\r\n" ending counts as "\n"; the '\r' is left to the caller's cleaning.
class LineSplitter {
public:
    // Hands each complete line in `bytes` to `line`, in order.
    template <class OnLine>
    void feed(std::string_view bytes, OnLine&& line)
    {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            append(bytes.substr(0, end));
            if (end == std::string_view::npos)
                return;
            line(std::string_view(pending_));
            pending_.clear();
            bytes.remove_prefix(end + 1);
        }
    }
    // At the end of the stream: the unfinished last line, if it has anything.
    template <class OnLine>
    void finish(OnLine&& line)
    {
        if (!pending_.empty())
            line(std::string_view(pending_));
        pending_.clear();
    }

private:
    void append(std::string_view part)
    {
        if (pending_.size() < kCommandLineMax)
            pending_.append(part.substr(0, kCommandLineMax - pending_.size()));
    }
    std::string pending_;
};

// How a run ended.
struct CommandEnd {
    bool started = true;   // false: the process could not be made (`error` holds errno)
    int error = 0;
    bool exited = true;    // exited with `status`; else killed by signal `status`
    int status = 0;
    bool printed = false;  // it printed at least one non-empty line

    bool failed() const { return !started || !exited || status != 0; }
};

// "exited with status 3", "killed by signal 9", "printed nothing", "cannot start: <reason>", or empty for
// a run that did what it should.
std::string command_end_text(const CommandEnd& end);

class CommandOutput {
public:
    struct Callbacks {
        std::function<void(std::string_view line)> line;   // each complete line, at most kCommandLineMax
        std::function<void(const CommandEnd& end)> ended;  // once per run, when it is over
    };

    explicit CommandOutput(Callbacks callbacks);
    ~CommandOutput();
    CommandOutput(const CommandOutput&) = delete;
    CommandOutput& operator=(const CommandOutput&) = delete;

    // Runs `command` with /bin/sh -c, stdin from /dev/null, stderr the panel's. False while the last run
    // is still going (its process or its output), or when no process could be made; then `ended` has
    // been called already.
    bool start(const std::string& command);
    // A run is going: its output is open or its process has not been reaped.
    bool running() const { return pid_ > 0 || fd_ >= 0; }
    // Ends the run now: SIGKILL to its process group.
    void kill();
    // Its timed work (reading again after a pause, reaping a process whose output ended); the
    // milliseconds until it next needs to run, or -1.
    int timers();

private:
    static void on_readable(void* self);
    void read_output();
    void close_output();
    void try_reap();
    void finish_if_over();

    Callbacks callbacks_;
    pid_t pid_ = 0;
    int fd_ = -1;
    bool watched_ = false;
    LineSplitter splitter_;
    CommandEnd end_;
    bool reported_ = false;   // `ended` was called for this run
    std::chrono::steady_clock::time_point last_batch_{};
    std::chrono::steady_clock::time_point resume_at_{};   // reading paused, or the next look for the end
    int reap_wait_ms_ = 0;
};

}  // namespace vestrik
