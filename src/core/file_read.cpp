#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vestrik {
namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) {
            const int saved = errno;  // the caller reads errno after a failure
            ::close(fd);
            errno = saved;
        }
    }
};

}  // namespace

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes)
{
    // Without blocking, so that opening a FIFO with no writer returns at once; fstat then refuses it.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > max_bytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    while (have < data.size()) {
        const ssize_t got = ::read(file.fd, data.data() + have, data.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;  // the file shrank after fstat
        have += static_cast<std::size_t>(got);
    }
    data.resize(have);
    return data;
}

}  // namespace vestrik
