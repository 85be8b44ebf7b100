// Real launches through the shell: what runs, what the launched program inherits, and what the
// panel is left with afterwards.
#include <gtest/gtest.h>

#include "core/launch.h"
#include "support/process.h"
#include "support/wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vestrik;
using test::read_file;
using test::wait_until;
namespace fs = std::filesystem;

struct ProcessState {
    char state = 0;
    pid_t parent = 0;
};

// State and parent of a process from /proc/PID/stat; empty when it is gone.
std::optional<ProcessState> process_state(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name in parentheses may hold spaces; the fields after the last ')' are plain.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    ProcessState ps;
    fields >> ps.state >> ps.parent;
    return ps;
}

std::vector<pid_t> our_zombies()
{
    std::vector<pid_t> zombies;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0)
            continue;
        std::optional<ProcessState> ps = process_state(pid);
        if (ps && ps->state == 'Z' && ps->parent == getpid())
            zombies.push_back(pid);
    }
    return zombies;
}

class Launch : public ::testing::Test {
protected:

    // Runs body in the shell with its output going to a file that appears whole when the shell is done.
    fs::path run_to_file(const std::string& body, const std::string& name)
    {
        fs::path out = dir / name;
        std::string tmp = (dir / (name + ".tmp")).string();
        std::string command = "{ " + body + "; } > '" + tmp + "' && mv '" + tmp + "' '" + out.string() + "'";
        run_command(command.c_str());
        return out;
    }

    std::string output_of(const std::string& body, const std::string& name = "out")
    {
        fs::path out = run_to_file(body, name);
        EXPECT_TRUE(wait_until([&] { return fs::exists(out); })) << "no output from: " << body;
        return read_file(out);
    }

    test::TempDir temp{"vestrik-launch"};
    const fs::path dir = temp.path();
};

TEST_F(Launch, TextGoesWholeToTheShell)
{
    EXPECT_EQ(output_of("v='a  b'; printf '%s|%s' \"$v\" \"$(echo c | tr c d)\""), "a  b|d");
}

TEST_F(Launch, OnlyExactConfigureCallsTheCallback)
{
    struct Case {
        const char* text;
        int calls;
    };
    const Case cases[] = {{":configure", 1}, {":configure ", 0}, {":Configure", 0}, {":config", 0}, {":", 0}};
    int calls = 0;
    launch_set_configure_callback([](void* user) { ++*static_cast<int*>(user); }, &calls);
    for (const Case& c : cases) {
        calls = 0;
        run_command(c.text);
        EXPECT_EQ(calls, c.calls) << '"' << c.text << '"';
    }
    calls = 0;
    run_command(nullptr);
    EXPECT_EQ(calls, 0);
    launch_set_configure_callback(nullptr, nullptr);
    run_command(":configure");  // no callback installed: nothing happens
}

TEST_F(Launch, InternalTextsNeverReachTheShell)
{
    fs::path marker = dir / "ran";
    run_command((":configure; touch '" + marker.string() + "'").c_str());
    run_command((": ; touch '" + marker.string() + "'").c_str());
    // A later real launch has finished; the ':' texts would have been started before it.
    output_of("echo done");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(Launch, FinishedCommandsLeaveNoZombie)
{
    std::vector<pid_t> shells;
    for (int i = 0; i < 3; ++i) {
        std::string name = "pid" + std::to_string(i);
        shells.push_back(std::stoi(output_of("echo $$", name)));
    }
    // Once a shell has ended it must be reaped, or at least not be left as our child.
    for (pid_t shell : shells) {
        EXPECT_TRUE(wait_until([&] {
            std::optional<ProcessState> ps = process_state(shell);
            return !ps || ps->parent != getpid();
        })) << "launched shell " << shell << " still a child of the panel in state " << process_state(shell).value_or(ProcessState{}).state;
    }
    EXPECT_TRUE(wait_until([] { return our_zombies().empty(); })) << our_zombies().size() << " zombies left";
}

TEST_F(Launch, LaunchedProgramInheritsDefaultChildSignal)
{
    struct sigaction before {};
    signal(SIGCHLD, SIG_DFL);
    std::string status = output_of("grep '^SigIgn' /proc/$$/status");
    ASSERT_EQ(status.rfind("SigIgn:", 0), 0u) << status;
    unsigned long long ignored = std::stoull(status.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGCHLD - 1)), 0u) << status;

    ASSERT_EQ(sigaction(SIGCHLD, nullptr, &before), 0);
    EXPECT_EQ(before.sa_handler, SIG_DFL) << "the panel's own disposition changed";
}

TEST_F(Launch, ProtectedDescriptorIsClosedInTheChild)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // High numbers, clear of the descriptors the shell opens for its own redirections.
    int protected_fd = fcntl(pair[0], F_DUPFD, 60);
    int open_fd = fcntl(pair[1], F_DUPFD, 61);
    close(pair[0]);
    close(pair[1]);
    launch_protect_fd(protected_fd);

    std::string check = "for fd in " + std::to_string(protected_fd) + " " + std::to_string(open_fd) +
                        "; do if [ -e /proc/$$/fd/$fd ]; then echo open; else echo closed; fi; done";
    EXPECT_EQ(output_of(check), "closed\nopen\n");
    close(protected_fd);
    close(open_fd);
}

// When the shell cannot be started the child says so, ends with 127 and runs none of the panel's code: no
// buffered stdio is flushed and no exit handler runs. A helper process adopts the orphaned child
// (subreaper) to see its status; everything the helper or the child writes goes to a pipe.
int exit_handler_fd = -1;

TEST_F(Launch, FailedExecEndsWithoutPanelCode)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        close(pipe_fds[0]);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        setvbuf(stdout, nullptr, _IOFBF, 4096);
        std::printf("buffered panel output\n");
        exit_handler_fd = pipe_fds[1];
        std::atexit([] { (void)!write(exit_handler_fd, "exit handler\n", 13); });

        // An argument longer than the kernel takes makes execv fail with E2BIG.
        std::string too_long(200000, 'x');
        run_command(too_long.c_str());
        bool saw_127 = false;
        int status = 0;
        pid_t child;
        while ((child = waitpid(-1, &status, 0)) > 0 || (child < 0 && errno == EINTR))
            if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127)
                saw_127 = true;
        _exit(saw_127 ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string written;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            written.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not end with 127";
    // Only the line that says so, with the command cut to a readable length.
    EXPECT_EQ(written, "vestrik: cannot run \"" + std::string(200, 'x') + "...\": /bin/sh: Argument list too long\n");
}

// What the shell reports about a command says that it comes from the panel and names the command.
TEST_F(Launch, CommandNotFoundIsReportedWithItsName)
{
    const fs::path log = dir / "stderr";
    const int saved = dup(STDERR_FILENO);
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    run_command("vestrik-test-no-such-program --flag");
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    EXPECT_TRUE(wait_until([&] {
        const std::string text = read_file(log);
        return text.starts_with("vestrik: ") && text.find("vestrik-test-no-such-program") != std::string::npos &&
               text.ends_with("\n");
    })) << read_file(log);
}

}  // namespace
