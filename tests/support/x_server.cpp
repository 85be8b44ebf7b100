#include "support/x_server.h"

#include "support/x_probe.h"
#include "support/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vestrik::test {

namespace {

// Xlib's default handler exits the test program on any protocol error; tests look at results instead.
int ignore_x_errors(::Display*, XErrorEvent*)
{
    return 0;
}

void kill_group(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    int status = 0;
    const bool gone = wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                 std::chrono::milliseconds(3000));
    ::kill(-pid, SIGKILL);
    if (!gone)
        ::waitpid(pid, &status, 0);
}

}  // namespace

bool program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

XServer::XServer(XServerOptions options) : options_(std::move(options))
{
    if (const char* old = std::getenv("DISPLAY")) {
        had_display_ = true;
        saved_display_ = old;
    }
    XSetErrorHandler(ignore_x_errors);
    start_xvfb();
    ::setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        kill_group(xephyr_pid_);
        kill_group(xvfb_pid_);
        throw std::runtime_error("cannot connect to the test server " + name_);
    }
    if (options_.window_manager)
        start_window_manager();
}

XServer::~XServer()
{
    wm_.reset();
    if (display_)
        XCloseDisplay(display_);
    kill_group(xephyr_pid_);
    kill_group(xvfb_pid_);
    if (had_display_)
        ::setenv("DISPLAY", saved_display_.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

namespace {

// Starts an X server (args[0] the program) in a process group of its own, its output in log, as a
// client of host when that is not empty; returns its display number once it accepts connections.
std::string launch_server(std::vector<std::string> args, const std::filesystem::path& log_path,
                          const std::string& host, pid_t& pid)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    args.insert(args.begin() + 1, {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = log_path.string();

    pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setpgid(0, 0);
        ::close(fds[0]);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in >= 0)
            ::dup2(in, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (!host.empty())
            ::setenv("DISPLAY", host.c_str(), 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(fds[1]);

    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    if (number.empty()) {
        kill_group(pid);
        throw std::runtime_error(args[0] + " did not start: " + read_file(log_path));
    }
    return ":" + number;
}

}  // namespace

void XServer::start_xvfb()
{
    std::vector<std::string> args = {
        "Xvfb", "-screen", "0",
        std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x" +
            std::to_string(options_.depth)};
    for (std::size_t i = 0; i < options_.more_screens.size(); ++i) {
        args.push_back("-screen");
        args.push_back(std::to_string(i + 1));
        args.push_back(options_.more_screens[i]);
    }
    if (!options_.mit_shm) {
        args.push_back("-extension");
        args.push_back("MIT-SHM");
    }
    args.insert(args.end(), options_.extra_args.begin(), options_.extra_args.end());
    name_ = launch_server(args, scratch_.path() / "xvfb.log", "", xvfb_pid_);
    if (options_.nested.empty())
        return;
    // The display of the tests is an Xephyr showing its screens as windows of the Xvfb.
    std::vector<std::string> nested{"Xephyr"};
    nested.insert(nested.end(), options_.nested.begin(), options_.nested.end());
    try {
        name_ = launch_server(nested, scratch_.path() / "xephyr.log", name_, xephyr_pid_);
    } catch (...) {
        kill_group(xvfb_pid_);
        throw;
    }
}

void XServer::start_window_manager()
{
    const auto home = scratch_.path() / "wm-home";
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories(home / ".cache");
    std::filesystem::create_directories(home / ".local/share");
    // The system-wide configuration (XDG_CONFIG_DIRS, /etc/jwm) is used; the user's own never is.
    const std::string& program = options_.window_manager_program;
    std::vector<std::string> argv{program};
    if (program == "openbox")
        argv.push_back("--sm-disable");
    if (program == "icewm") {
        // Without its own taskbar, which would cover the panel and be the system tray.
        std::filesystem::create_directories(home / ".icewm");
        std::ofstream(home / ".icewm" / "preferences") << "ShowTaskBar=0\nTaskBarEnableSystemTray=0\n";
    }
    if (program == "fluxbox") {
        // Without its own toolbar, which would cover the panel; the style's wallpaper is not set (the
        // setter would put up a message window that takes the focus).
        const auto dir = home / ".fluxbox";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "overlay") << "background: none\n";
        std::ofstream(dir / "init") << "session.screen0.toolbar.visible: false\n"
                                       "session.styleOverlay: " << (dir / "overlay").string() << "\n";
    }
    if (program == "xfwm4") {
        // Its settings come from xfconfd, which a session bus starts on demand: a private bus, living
        // as long as the manager; no compositing on a virtual framebuffer.
        argv = {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"};
    }
    if (program == "jwm") {
        // Its own tray would cover the panel at the bottom: a small configuration without one,
        // click to focus, four desktops.
        std::ofstream(home / ".jwmrc") << "<?xml version=\"1.0\"?>\n<JWM>\n"
                                          "<FocusModel>click</FocusModel>\n"
                                          "<Desktops width=\"4\" height=\"1\"/>\n</JWM>\n";
    }
    wm_ = std::make_unique<ChildProcess>(
        argv,
        Environment{{"DISPLAY", name_},
                    {"HOME", home.string()},
                    {"XDG_CONFIG_HOME", (home / ".config").string()},
                    {"XDG_CACHE_HOME", (home / ".cache").string()},
                    {"XDG_DATA_HOME", (home / ".local/share").string()},
                    {"XDG_CONFIG_DIRS", "/etc/xdg"},
                    {"NO_AT_BRIDGE", "1"}});

    // A manager that cannot start here ends at once: say so then, not after the deadline.
    const bool ready = wait_until(
        [&] {
            if (!wm_->running())
                return true;
            const auto check = get_windows(display_, root(), "_NET_SUPPORTING_WM_CHECK");
            if (check.size() != 1)
                return false;
            // The check window names itself; that tells a stale property from a live manager.
            const auto self = get_windows(display_, check[0], "_NET_SUPPORTING_WM_CHECK");
            if (self.size() != 1 || self[0] != check[0])
                return false;
            wm_check_ = check[0];
            return true;
        },
        std::chrono::seconds(20));
    if (!ready || wm_check_ == 0)
        throw std::runtime_error(program + " did not start: " + wm_->stderr_text());

    // The check window appears before the manager finishes starting, and a map request made in
    // that gap can go unanswered. Map a probe window until the manager maps it for us.
    XSetWindowAttributes attrs{};
    const ::Window probe = XCreateWindow(display_, root(), 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                         CopyFromParent, 0, &attrs);
    bool managed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!managed && std::chrono::steady_clock::now() < deadline) {
        XMapWindow(display_, probe);
        XSync(display_, False);
        managed = wait_until([&] { return window_viewable(display_, probe); }, std::chrono::milliseconds(300));
    }
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    if (!managed)
        throw std::runtime_error(program + " does not map windows: " + wm_->stderr_text());
}

}  // namespace vestrik::test
