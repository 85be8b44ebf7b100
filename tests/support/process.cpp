/*
 * Starts test children and collects their results. TempDir makes a unique directory with mkdtemp
 * and deletes it recursively in its destructor, and each ChildProcess owns one such directory for
 * its child's stdout and stderr files. The ChildProcess constructor builds the argv and
 * environment strings before fork; the child then redirects its streams and execs, while the
 * parent polls with waitpid through running(), which caches the decoded status in status_. stop()
 * signals the whole process group, and run_process chains construction, wait_exit and stop, then
 * reads both output files.
 */
#include "support/process.h"

#include "support/wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vestrik::test {

TempDir::TempDir(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; for example, TMPDIR=/var/tmp and prefix "x"
    // give "/var/tmp/x-XXXXXX", and mkdtemp replaces the six X's in place.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp rewrites the template, so it gets a writable buffer that is explicitly
    // NUL-terminated.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    // Every filesystem call takes this error_code, so the destructor never throws and every
    // failure is ignored.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them writable before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Owner rwx is added only to directories, because without write and execute permission on
        // a directory remove_all cannot delete its entries.
        if (it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path)
{
    // If the file cannot be opened, nothing is inserted and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Maps a waitpid status to the ProcessResult convention: a normal exit gives its code, death by a
// signal gives the negated signal number (SIGKILL gives -9), and anything else gives -1.
int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return -1;
}

// With inherit set, starts from the current environ, then each env entry overrides (value) or
// removes (nullopt). Example: inherited HOME and PATH plus env {{"HOME","/h"},{"DISPLAY",nullopt}}
// give "HOME=/h" and "PATH=...", in name order because the map keeps names sorted and unique.
std::vector<std::string> build_environment(const Environment& env, bool inherit)
{
    std::map<std::string, std::string> merged;
    if (inherit) {
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            const auto eq = text.find('=');
            // Inherited entries without '=' are dropped.
            if (eq != std::string::npos)
                merged[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : env) {
        if (value)
            merged[name] = *value;
        else
            merged.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : merged)
        out.push_back(name + "=" + value);
    return out;
}

// The result points into strings, so strings must outlive it and must not be resized; the trailing
// null ends the array as exec requires.
std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv_in, const Environment& env, bool inherit_env)
{
    // Copies are needed because c_strings takes non-const data pointers; all of these are prepared
    // before fork.
    std::vector<std::string> argv = argv_in;
    std::vector<std::string> envs = build_environment(env, inherit_env);
    std::vector<char*> c_argv = c_strings(argv);
    std::vector<char*> c_env = c_strings(envs);
    const std::string out_path = (output_.path() / "stdout").string();
    const std::string err_path = (output_.path() / "stderr").string();
    // PATH lookup with the child's environment happens in execvpe; everything after fork is
    // async-signal-safe.
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    // The child gets its own process group, with its pid as the id, so kill(-pid) reaches it and
    // its descendants.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit code 127 is used both when a stream cannot be opened and when execvpe returns.
        if (in < 0 || out < 0 || err < 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execvpe(c_argv[0], c_argv.data(), c_env.data());
        ::_exit(127);
    }
    ::setpgid(pid_, pid_);   // also from the parent, so stop() works even before the child ran
}

ChildProcess::~ChildProcess()
{
    stop();
}

// Once status_ is set the child has been reaped, so waitpid is not called again. Only a result of
// 0 (still alive) gives true; a waitpid error gives false and leaves status_ empty.
bool ChildProcess::running()
{
    if (status_)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = decode_status(status);
        return false;
    }
    return r == 0;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout)
{
    // Polls running() until it reports false or the timeout passes. The result is nullopt while no
    // status has been collected.
    wait_until([&] { return !running(); }, timeout);
    return status_;
}

int ChildProcess::stop(std::chrono::milliseconds grace)
{
    // -1 when no child was ever started.
    if (pid_ <= 0)
        return -1;
    if (running()) {
        ::kill(-pid_, SIGTERM);
        if (!wait_exit(grace)) {
            ::kill(-pid_, SIGKILL);
            int status = 0;
            // A blocking wait after SIGKILL reaps the child, so status_ normally ends up as -9.
            if (::waitpid(pid_, &status, 0) == pid_)
                status_ = decode_status(status);
        }
    }
    // Whatever the child left in its group (grandchildren) goes too; once only, so a later call
    // can never hit a recycled group id.
    if (!group_killed_) {
        ::kill(-pid_, SIGKILL);
        group_killed_ = true;
    }
    return status_.value_or(-1);
}

std::string ChildProcess::stdout_text() const
{
    return read_file(output_.path() / "stdout");
}

std::string ChildProcess::stderr_text() const
{
    return read_file(output_.path() / "stderr");
}

ProcessResult run_process(const std::vector<std::string>& argv, const Environment& env,
                          std::chrono::milliseconds timeout, bool inherit_env)
{
    // The child's destructor stops it on every way out of this function, including exceptions.
    ChildProcess child(argv, env, inherit_env);
    ProcessResult result;
    if (auto status = child.wait_exit(timeout))
        result.exit_status = *status;
    else {
        child.stop();
        // -1000 marks a timeout and differs from every exit code and negated signal number.
        result.exit_status = -1000;
    }
    // The files are read only after the child has exited or been stopped.
    result.stdout_text = child.stdout_text();
    result.stderr_text = child.stderr_text();
    return result;
}

}  // namespace vestrik::test
