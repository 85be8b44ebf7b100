// Reading whole files that come from outside (settings, menus, icons, fonts, desktop entries), and
// directories.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace vestrik {

// The bytes of the regular file at `path`, or nullopt. Anything that is not a regular file (a FIFO, a
// device, a directory) is refused without blocking, and so is a file larger than max_bytes, so a
// reader's memory stays bounded by its own limit. A file that grows while it is read is cut at the size
// it had when opened; one that shrinks yields what was there. On nullopt errno tells why: the open's
// own error, EINVAL for a file that is not regular, EFBIG for one over the limit, or the read's error.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes);

// An open directory, closed when the handle goes; null when the directory cannot be opened (errno says
// why).
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;
inline DirHandle open_directory(const std::string& path) { return DirHandle(::opendir(path.c_str())); }

}  // namespace vestrik
