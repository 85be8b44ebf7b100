// Test harness: temporary directories and child processes.
//
//   TempDir dir;                              // mkdtemp under $TMPDIR or /tmp, removed recursively
//   dir.path() / "file"                       // std::filesystem::path
//
//   ProcessResult r = run_process({VESTRIK_BINARY}, {{"DISPLAY", std::nullopt}});
//   r.exit_status, r.stdout_text, r.stderr_text  // exit_status is -signal when killed
//
//   ChildProcess panel({VESTRIK_BINARY}, {{"DISPLAY", server.display_name()}, {"HOME", home}});
//   panel.running(); panel.stop();            // SIGTERM (then SIGKILL) to its process group
//
// Environment entries override the inherited environment; std::nullopt removes a variable.
// Every child runs in its own process group, and its output goes to files in a private TempDir, so a
// child that writes a lot never blocks on a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vestrik::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vestrik-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Name -> value; std::nullopt unsets the variable in the child.
using Environment = std::map<std::string, std::optional<std::string>>;

struct ProcessResult {
    int exit_status = -1;   // exit code, or minus the signal number, or -1000 on timeout
    std::string stdout_text;
    std::string stderr_text;
};

class ChildProcess {
public:
    // Starts argv[0] (looked up in PATH) with the inherited environment changed by env.
    ChildProcess(const std::vector<std::string>& argv, const Environment& env = {},
                 bool inherit_env = true);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the exit up to timeout; returns the status as in ProcessResult, or nullopt.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    // SIGTERM to the process group, SIGKILL after grace; returns the exit status.
    int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    std::string stdout_text() const;
    std::string stderr_text() const;

private:
    TempDir output_{"vestrik-child"};
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool group_killed_ = false;
};

// Runs to completion (killed after timeout) and returns what it printed.
ProcessResult run_process(const std::vector<std::string>& argv, const Environment& env = {},
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(10000),
                          bool inherit_env = true);

std::string read_file(const std::filesystem::path& path);

}  // namespace vestrik::test
