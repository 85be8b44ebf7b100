#include "core/launch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestrik {

namespace {

ConfigureCallback g_configure = nullptr;
void* g_configure_data = nullptr;

// Runs in the forked child: only async-signal-safe calls, no return into the panel, no stdio
// flush and no atexit handlers (_exit).
[[noreturn]] void exec_shell(char* const argv[])
{
    execv("/bin/sh", argv);
    _exit(127);
}

}  // namespace

void run_command(const char* command)
{
    if (!command)
        return;
    if (command[0] == ':') {
        if (std::strcmp(command, ":configure") == 0 && g_configure)
            g_configure(g_configure_data);
        return;
    }

    // Everything the child needs is prepared before fork.
    char shell[] = "/bin/sh";
    char dash_c[] = "-c";
    char* const argv[] = {shell, dash_c, const_cast<char*>(command), nullptr};

    // Double fork: the intermediate child starts the command and ends at once, so the command is
    // adopted by init and reaped there, and the panel waits only for the short-lived intermediate.
    // No signal disposition is changed, so the command inherits the panel's own.
    pid_t intermediate = fork();
    if (intermediate < 0)
        return;
    if (intermediate == 0) {
        if (fork() == 0)
            exec_shell(argv);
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

void launch_protect_fd(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0)
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace vestrik
