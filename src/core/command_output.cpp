#include "core/command_output.h"

#include "core/event.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vestrik {

namespace {

using Clock = std::chrono::steady_clock;

// Most bytes read in one wake-up; the rest waits for the next, after the X events queued meanwhile.
constexpr std::size_t kReadBudget = 64 * 1024;
// Batches of output closer together than this are read this far apart: a command that prints without
// pause wakes the panel at most a hundred times a second, and blocks on its full pipe in between.
constexpr auto kBatchGap = std::chrono::milliseconds(10);
// A command whose output ended but whose process lives on is looked at again after this, then twice
// as long each time, up to a second.
constexpr int kReapFirstMs = 20;
constexpr int kReapMaxMs = 1000;

// Killed commands whose process had not gone yet when they were killed: reaped as they go, so none
// stays a zombie.
std::vector<pid_t> g_leftovers;

void reap_leftovers()
{
    std::erase_if(g_leftovers, [](pid_t pid) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        return r == pid || (r < 0 && errno != EINTR);
    });
}

int ms_until(Clock::time_point when, Clock::time_point now)
{
    if (when <= now)
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

// In the forked child: the shell with the command, or a line on stderr and status 127. Only calls that
// are safe after fork.
[[noreturn]] void exec_child(int out_fd, char* const argv[])
{
    // A group of its own, which the panel kills whole, and no controlling terminal to read from.
    ::setsid();
#ifdef __linux__
    // Should the panel die without killing it, the shell goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0 && null_fd != STDIN_FILENO)
        ::dup2(null_fd, STDIN_FILENO);
    if (out_fd != STDOUT_FILENO)
        ::dup2(out_fd, STDOUT_FILENO);
    ::execv("/bin/sh", argv);
    const char message[] = "vestrik: exec: cannot run /bin/sh\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(127);
}

}  // namespace

std::string command_end_text(const CommandEnd& end)
{
    if (!end.started)
        return std::string("cannot start: ") + std::strerror(end.error);
    if (!end.exited)
        return "killed by signal " + std::to_string(end.status);
    if (end.status != 0)
        return "exited with status " + std::to_string(end.status);
    if (!end.printed)
        return "printed nothing";
    return {};
}

CommandOutput::CommandOutput(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

CommandOutput::~CommandOutput()
{
    kill();
}

bool CommandOutput::start(const std::string& command)
{
    reap_leftovers();
    if (running())
        return false;
    end_ = CommandEnd{};
    reported_ = false;
    splitter_ = LineSplitter{};

    char shell[] = "/bin/sh";
    char dash_c[] = "-c";
    char name[] = "vestrik";
    char* const argv[] = {shell, dash_c, const_cast<char*>(command.c_str()), name, nullptr};

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        end_ = {.started = false, .error = errno};
        if (callbacks_.ended)
            callbacks_.ended(end_);
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0)
        exec_child(fds[1], argv);
    const int fork_error = errno;
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        end_ = {.started = false, .error = fork_error};
        if (callbacks_.ended)
            callbacks_.ended(end_);
        return false;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = child;
    fd_ = fds[0];
    last_batch_ = {};
    resume_at_ = {};
    event_loop_watch_fd(fd_, on_readable, this);
    watched_ = true;
    return true;
}

void CommandOutput::kill()
{
    reap_leftovers();
    // Only while its shell is not reaped is the group surely the command's: a pid is not given again
    // while its zombie stands.
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
        if (r == 0)
            g_leftovers.push_back(pid_);
        pid_ = 0;
    }
    close_output();
    splitter_ = LineSplitter{};
}

int CommandOutput::timers()
{
    int due = -1;
    if (!g_leftovers.empty()) {
        reap_leftovers();
        if (!g_leftovers.empty())
            due = kReapFirstMs;
    }
    const Clock::time_point now = Clock::now();
    if (fd_ >= 0 && !watched_) {
        if (now >= resume_at_) {
            event_loop_watch_fd(fd_, on_readable, this);
            watched_ = true;
        } else {
            due = sooner_wait(due, ms_until(resume_at_, now));
        }
    }
    if (fd_ < 0 && pid_ > 0 && now >= resume_at_) {
        try_reap();
        if (pid_ > 0) {
            reap_wait_ms_ = std::min(2 * reap_wait_ms_, kReapMaxMs);
            resume_at_ = now + std::chrono::milliseconds(reap_wait_ms_);
        }
        finish_if_over();
    }
    if (fd_ < 0 && pid_ > 0)
        due = sooner_wait(due, ms_until(resume_at_, now));
    return due;
}

void CommandOutput::on_readable(void* self)
{
    static_cast<CommandOutput*>(self)->read_output();
}

void CommandOutput::read_output()
{
    char buffer[16 * 1024];
    std::size_t total = 0;
    bool ended = false;
    const auto deliver = [this](std::string_view line) {
        if (!line.empty())
            end_.printed = true;
        if (callbacks_.line)
            callbacks_.line(line);
    };
    while (total < kReadBudget) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            splitter_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), deliver);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is the end of the output; a failure other than "nothing yet" ends it too.
        ended = n == 0 || errno != EAGAIN;
        break;
    }
    if (ended) {
        splitter_.finish(deliver);
        close_output();
        try_reap();
        if (pid_ > 0) {
            reap_wait_ms_ = kReapFirstMs;
            resume_at_ = Clock::now() + std::chrono::milliseconds(reap_wait_ms_);
        }
        finish_if_over();
        return;
    }
    const Clock::time_point now = Clock::now();
    if (total >= kReadBudget || (total > 0 && now - last_batch_ < kBatchGap)) {
        // The loop comes back for the rest once the gap is over (timers).
        event_loop_unwatch_fd(fd_);
        watched_ = false;
        resume_at_ = now + kBatchGap;
    }
    if (total > 0)
        last_batch_ = now;
}

void CommandOutput::close_output()
{
    if (fd_ < 0)
        return;
    event_loop_unwatch_fd(fd_);
    ::close(fd_);
    fd_ = -1;
    watched_ = false;
}

void CommandOutput::try_reap()
{
    if (pid_ <= 0)
        return;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return;
    } else if (r == pid_) {
        end_.exited = WIFEXITED(status);
        end_.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    // Any other answer means the process is not ours to wait for any more.
    pid_ = 0;
}

void CommandOutput::finish_if_over()
{
    if (running() || reported_)
        return;
    reported_ = true;
    if (callbacks_.ended)
        callbacks_.ended(end_);
}

}  // namespace vestrik
