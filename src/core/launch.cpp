#include "core/launch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vestrik {

namespace {

ConfigureCallback g_configure = nullptr;
void* g_configure_data = nullptr;
::Time g_command_time = CurrentTime;   // of the command running an internal callback

// For the forked children: one line on stderr, "<prefix><what><reason>", with write(2) alone.
void report_from_child(const std::string& prefix, const char* what, int error)
{
    const char* reason = strerror(error);  // the C library's own table: nothing allocated
    ssize_t ignored = write(STDERR_FILENO, prefix.data(), prefix.size());
    ignored = write(STDERR_FILENO, what, std::strlen(what));
    ignored = write(STDERR_FILENO, reason, std::strlen(reason));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}

// Runs in the forked child: no return into the panel, no stdio flush and no atexit handlers (_exit).
[[noreturn]] void exec_shell(char* const argv[], const std::string& cannot_run)
{
    execv("/bin/sh", argv);
    report_from_child(cannot_run, "/bin/sh: ", errno);
    _exit(127);
}

}  // namespace

void run_command(const char* command, ::Time time)
{
    if (!command)
        return;
    if (command[0] == ':') {
        if (std::strcmp(command, ":configure") == 0 && g_configure) {
            g_command_time = time;
            g_configure(g_configure_data);
            g_command_time = CurrentTime;
        }
        return;
    }

    // Everything the child needs is prepared before fork. The shell's $0 is the panel's name, so what
    // the shell reports (a command not found, a file not executable) says where it comes from:
    // "vestrik: 1: nosuchprogram: not found".
    char shell[] = "/bin/sh";
    char dash_c[] = "-c";
    char name[] = "vestrik";
    char* const argv[] = {shell, dash_c, const_cast<char*>(command), name, nullptr};
    // A command too long for one line of a message is cut there.
    constexpr std::size_t kShownBytes = 200;
    const std::string_view text(command);
    const std::string cannot_run = "vestrik: cannot run \"" + std::string(text.substr(0, kShownBytes)) +
                                   (text.size() > kShownBytes ? "...\": " : "\": ");

    // Double fork: the intermediate child starts the command and ends at once, so the command is
    // adopted by init and reaped there, and the panel waits only for the short-lived intermediate.
    // No signal disposition is changed, so the command inherits the panel's own.
    pid_t intermediate = fork();
    if (intermediate < 0) {
        std::fprintf(stderr, "%s%s\n", cannot_run.c_str(), std::strerror(errno));
        return;
    }
    if (intermediate == 0) {
        const pid_t child = fork();
        if (child == 0)
            exec_shell(argv, cannot_run);
        if (child < 0)
            report_from_child(cannot_run, "", errno);
        _exit(0);
    }
    while (waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void launch_set_configure_callback(ConfigureCallback callback, void* user_data)
{
    g_configure = callback;
    g_configure_data = user_data;
}

::Time launch_command_time()
{
    return g_command_time;
}

void launch_protect_fd(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0)
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace vestrik
