#include "gfx/svg_icon.h"

#include "core/paths.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_set>
#include <utility>
#include <vector>

extern char** environ;

namespace vestrik {

namespace {

constexpr const char* kHelperName = "vestrik-svg-render";
// What the helper draws at most; a caller asking for more gets this and shows it as it is.
constexpr unsigned kMaxSize = 512;
// Bigger files are refused without running the helper (which refuses them too).
constexpr off_t kMaxFileBytes = off_t{4} << 20;
// An icon takes the helper a few milliseconds; the panel waits for nothing else meanwhile.
constexpr std::chrono::milliseconds kDefaultTimeLimit{3000};

// The helper's limits: librsvg, glib, cairo and their fonts need some address space, an icon of
// 512 x 512 pixels needs a megabyte, and its PNG file a little more.
constexpr rlim_t kCpuSeconds = 2;
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;
constexpr rlim_t kDataBytes = rlim_t{512} << 20;
constexpr rlim_t kFileBytes = rlim_t{16} << 20;

struct State {
    std::string helper_for_testing;
    std::chrono::milliseconds time_limit = kDefaultTimeLimit;
    std::unordered_set<std::string> failed;     // cache names of files that failed in this process
    std::unordered_set<std::string> reported;   // paths already said on stderr
};

State& state()
{
    static State instance;
    return instance;
}

void report_failure(const std::string& path)
{
    if (state().reported.insert(path).second)
        std::fprintf(stderr, "vestrik: can't draw icon %s\n", path.c_str());
}

// $XDG_CACHE_HOME/vestrik/icons (a relative XDG_CACHE_HOME is ignored, as the XDG rules say), else
// $HOME/.cache/vestrik/icons; made with mode 0700 where missing. Nothing without a usable directory.
std::optional<std::string> icons_dir()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (home && home[0])
        base = join_path(home, ".cache");
    else
        return std::nullopt;
    const std::string ours = join_path(base, "vestrik");
    const std::string icons = join_path(ours, "icons");
    for (const std::string& dir : {base, ours, icons})
        ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::stat(icons.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return icons;
}

// 64-bit FNV-1a, written out so the names stay the same from one build to the next.
std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The cache's name for a file as it is now: its path, the size drawn, and what changes when the file
// is written or replaced (modification time, length, inode).
std::string cache_name(const std::string& path, unsigned size, const struct stat& st)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    hash = fnv1a(hash, path.data(), path.size() + 1);   // with its terminator, so no field runs into the next
    const std::int64_t fields[] = {size,
                                   static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                   static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                                   static_cast<std::int64_t>(st.st_size),
                                   static_cast<std::int64_t>(st.st_ino),
                                   static_cast<std::int64_t>(st.st_dev)};
    hash = fnv1a(hash, fields, sizeof fields);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::string absolute_path(const std::string& path)
{
    if (path.starts_with('/'))
        return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return join_path(cwd, path);
}

// The helper beside the panel's own binary (the build tree), else where it is installed: relative to
// the binary first, so an installation moved to another prefix still finds it.
std::string installed_helper()
{
    std::vector<std::string> candidates;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
        candidates.push_back(join_path(dir, kHelperName));
#ifdef VESTRIK_HELPER_FROM_BIN
        candidates.push_back(join_path(join_path(dir, VESTRIK_HELPER_FROM_BIN), kHelperName));
#endif
    }
#ifdef VESTRIK_HELPER_DIR
    candidates.push_back(join_path(VESTRIK_HELPER_DIR, kHelperName));
#endif
    for (const std::string& candidate : candidates)
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}

const std::string& helper_path()
{
    static const std::string installed = installed_helper();
    return state().helper_for_testing.empty() ? installed : state().helper_for_testing;
}

// A limit of ours, lowered to the hard limit the panel itself has (the child cannot raise it).
struct Limit {
    int resource;
    rlimit value;
};

std::vector<Limit> helper_limits()
{
    const std::pair<int, rlimit> wanted[] = {
        {RLIMIT_CPU, {kCpuSeconds, kCpuSeconds + 1}},   // SIGXCPU, then SIGKILL a second later
        {RLIMIT_AS, {kAddressSpace, kAddressSpace}},
        {RLIMIT_DATA, {kDataBytes, kDataBytes}},
        {RLIMIT_FSIZE, {kFileBytes, kFileBytes}},
        {RLIMIT_CORE, {0, 0}},                          // a crash on a hostile file leaves no core file
    };
    std::vector<Limit> limits;
    for (const auto& [resource, value] : wanted) {
        rlimit now {};
        rlimit set = value;
        if (::getrlimit(resource, &now) == 0 && now.rlim_max != RLIM_INFINITY) {
            set.rlim_max = std::min(set.rlim_max, now.rlim_max);
            set.rlim_cur = std::min(set.rlim_cur, set.rlim_max);
        }
        limits.push_back({resource, set});
    }
    return limits;
}

// Runs in the forked child, with async-signal-safe calls alone: its own process group (killed whole at
// the time limit), nothing on the panel's terminal, its limits, no descriptor of the panel's (the X
// connection) past the exec. When exec fails its errno goes to the panel through `report`.
[[noreturn]] void exec_helper(char* const argv[], const std::vector<Limit>& limits, int report)
{
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) {
        const int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO)
        ::close(null);
    for (const Limit& limit : limits)
        ::setrlimit(limit.resource, &limit.value);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Past its file size limit a write fails with EFBIG instead of ending the process (a font cache).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execve(argv[0], argv, environ);
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

void reap(pid_t pid, int& status)
{
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

enum class Wait { ended, timed_out, unknown };

// Waits for the child until the deadline: on a pidfd when the kernel has them, else by polling.
// `unknown` when someone else reaped it (SIGCHLD ignored), so its status cannot be had.
Wait wait_with_limit(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    Wait result = Wait::timed_out;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result = Wait::ended;
            break;
        }
        if (done < 0 && errno != EINTR) {
            result = Wait::unknown;
            break;
        }
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            break;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            ::poll(&ended, 1, static_cast<int>(std::min<decltype(ms)>(ms, 1000)));
        } else {
            const timespec step{0, 5'000'000};
            ::nanosleep(&step, nullptr);
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return result;
}

enum class Run { drawn, failed, not_run };

// Runs the helper on one file: `failed` when it ran and refused the file, crashed or was killed at its
// limits; `not_run` when it could not be started or its end could not be seen (nothing to hold against
// the file).
Run run_helper(const std::string& helper, const std::string& svg, unsigned size, const std::string& out,
               std::chrono::milliseconds limit)
{
    // Everything the child uses is made before the fork. The file's path is one argument of its own,
    // never part of a command text.
    std::string size_text = std::to_string(size);
    std::string helper_arg = helper;
    std::string svg_arg = svg;
    std::string out_arg = out;
    char* const argv[] = {helper_arg.data(), svg_arg.data(), size_text.data(), out_arg.data(), nullptr};
    const std::vector<Limit> limits = helper_limits();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return Run::not_run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return Run::not_run;
    }
    if (pid == 0) {
        ::close(report[0]);
        exec_helper(argv, limits, report[1]);
    }
    ::close(report[1]);
    ::setpgid(pid, pid);   // the child does the same: whichever comes first, the group is there to kill

    // The pipe closes at a successful exec, or brings exec's errno.
    int exec_error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    int status = 0;
    if (got > 0) {
        reap(pid, status);
        return Run::not_run;
    }

    switch (wait_with_limit(pid, limit, status)) {
    case Wait::ended:
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Run::drawn : Run::failed;
    case Wait::unknown:
        return Run::not_run;
    case Wait::timed_out:
        break;
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    reap(pid, status);
    return Run::failed;
}

bool non_empty_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The marker that keeps an unchanged file from being tried again on the next start.
void mark_failed(const std::string& marker)
{
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

std::optional<std::string> svg_icon_png(const std::string& svg_path, unsigned size)
{
    if (svg_path.empty() || size == 0)
        return std::nullopt;
    size = std::min(size, kMaxSize);
    State& s = state();
    const std::string path = absolute_path(svg_path);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        report_failure(svg_path);
        return std::nullopt;
    }
    // Without the helper (a build or package without it) SVG icons are simply not drawn: no file is to
    // blame, so nothing is said, and the icon lookup falls back to a PNG of the icon where there is one.
    const std::string& helper = helper_path();
    if (helper.empty())
        return std::nullopt;
    const std::string name = cache_name(path, size, st);
    if (s.failed.contains(name))
        return std::nullopt;
    const std::optional<std::string> dir = icons_dir();
    if (!dir) {
        report_failure(svg_path);
        return std::nullopt;
    }
    const std::string png = join_path(*dir, name + ".png");
    if (non_empty_file(png))
        return png;
    const std::string marker = join_path(*dir, name + ".failed");
    if (exists(marker)) {
        s.failed.insert(name);
        report_failure(svg_path);
        return std::nullopt;
    }

    // The helper writes a file of its own name in the same directory; only a whole picture is renamed
    // into place, so a killed or failed render never leaves a partial PNG under the cache's name.
    std::string temporary = join_path(*dir, name + "-XXXXXX.tmp");
    const int fd = ::mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        report_failure(svg_path);
        return std::nullopt;
    }
    ::close(fd);

    Run run = run_helper(helper, path, size, temporary, s.time_limit);
    if (run == Run::drawn && !non_empty_file(temporary))
        run = Run::failed;
    if (run == Run::drawn && ::rename(temporary.c_str(), png.c_str()) == 0)
        return png;
    ::unlink(temporary.c_str());
    if (run == Run::failed) {
        mark_failed(marker);
        s.failed.insert(name);
    }
    report_failure(svg_path);
    return std::nullopt;
}

void svg_icon_set_helper_for_testing(std::string path)
{
    state().helper_for_testing = std::move(path);
}

void svg_icon_set_time_limit_for_testing(std::chrono::milliseconds limit)
{
    state().time_limit = limit;
}

void svg_icon_forget_failures_for_testing()
{
    state().failed.clear();
    state().reported.clear();
}

}  // namespace vestrik
