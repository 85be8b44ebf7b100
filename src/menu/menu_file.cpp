#include "menu/menu_file.h"

#include "core/file_read.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vestrik {
namespace {

constexpr char tag_folder = 'M';
constexpr char tag_command = 'I';
constexpr char tag_trash = 'H';
constexpr char tag_separator = 'S';
constexpr char tag_end = 'E';

// One string record at `pos`; moves `pos` past all of its L bytes. Nullopt when the data ends inside it or
// none of its bytes is the terminating zero.
std::optional<std::string> read_string(std::string_view data, std::size_t& pos)
{
    const std::size_t left = data.size() - pos;
    if (left < 3) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(data[pos]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(data[pos + 1])) << 8;
    if (length > left - 2) return std::nullopt;
    const std::string_view bytes = data.substr(pos + 2, length);
    const std::size_t zero = bytes.find('\0');
    if (zero == std::string_view::npos) return std::nullopt;
    pos += 2 + length;
    return std::string(bytes.substr(0, zero));
}

// An absent text is stored as the empty one; a text ends at its first zero byte, as it would when read.
void put_string(std::string& out, const std::optional<std::string>& text)
{
    std::string_view bytes = text ? std::string_view(*text) : std::string_view();
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.size() > menu_file_text_max) bytes = bytes.substr(0, menu_file_text_max);
    const std::size_t length = bytes.size() + 1;
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += bytes;
    out += '\0';
}

void encode_list(std::string& out, const MenuList& list, bool trash_mode)
{
    menu_tree_walk(
        list,
        [&](const MenuEntry& entry, int depth) {
            switch (entry.kind) {
            case MenuKind::folder:
                out += tag_folder;
                put_string(out, entry.name);
                put_string(out, entry.icon);
                if (!entry.children) out += tag_end;  // the walk closes folders that have a list
                return MenuWalk::into;
            case MenuKind::separator:
                out += tag_separator;
                return MenuWalk::over;
            case MenuKind::command:
                // Only the trash list's own commands are trash records; a folder in it keeps its commands.
                out += trash_mode && depth == 0 ? tag_trash : tag_command;
                put_string(out, entry.name);
                put_string(out, entry.icon);
                put_string(out, entry.command);
                put_string(out, entry.origin);
                return MenuWalk::over;
            }
            return MenuWalk::over;  // unknown kinds are not stored
        },
        [&](const MenuEntry&, int) { out += tag_end; });
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (it can report a failed delayed write).
    bool close()
    {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// A temporary file that is removed unless it has been renamed into place.
class TempFile {
public:
    explicit TempFile(std::string name) : name_(std::move(name)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    bool rename_to(const std::string& target)
    {
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    std::string name_;
};

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The file to replace: the target of a symbolic link, so that replacing it keeps the link.
std::string replacement_target(const std::string& path)
{
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// Makes the rename itself durable; failures are harmless here, the new file is already in place.
void sync_directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    FileDescriptor handle(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() >= 0) ::fsync(handle.get());
}

// Under a file-size limit (RLIMIT_FSIZE) an oversized write raises SIGXFSZ, whose default action ends the
// process. Held back while a menu file is written, such a write is only a failed write, and the old file
// stays. A signal raised meanwhile is taken out before the old mask returns.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld()
    {
        sigemptyset(&set_);
        sigaddset(&set_, SIGXFSZ);
        held_ = pthread_sigmask(SIG_BLOCK, &set_, &old_) == 0;
    }
    ~FileSizeSignalHeld()
    {
        if (!held_) return;
        const timespec now{};
        while (sigtimedwait(&set_, nullptr, &now) == SIGXFSZ) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t set_{};
    sigset_t old_{};
    bool held_ = false;
};

}  // namespace

std::unique_ptr<MenuList> menu_file_parse(std::string_view data, MenuList& trash)
{
    auto main = menu_list_new();
    std::vector<MenuList*> open{main.get()};  // the folder being read is open.back()
    std::size_t pos = 0;
    std::size_t kept = 0;
    while (pos < data.size()) {
        const char tag = data[pos++];
        MenuList& current = *open.back();
        if (tag != tag_end && kept++ == menu_file_entries_max) return main;
        switch (tag) {
        case tag_folder: {
            auto name = read_string(data, pos);
            if (!name) return main;
            auto icon = read_string(data, pos);
            if (!icon) return main;
            open.push_back(menu_folder_add(current, std::move(name), std::move(icon)).children.get());
            break;
        }
        case tag_command:
        case tag_trash: {
            auto name = read_string(data, pos);
            if (!name) return main;
            auto icon = read_string(data, pos);
            if (!icon) return main;
            auto command = read_string(data, pos);
            if (!command) return main;
            auto origin = read_string(data, pos);
            if (!origin) return main;
            MenuEntry& entry =
                menu_entry_add(tag == tag_command ? current : trash, std::move(name), std::move(icon), false);
            entry.command = std::move(command);
            entry.origin = std::move(origin);
            break;
        }
        case tag_separator:
            menu_entry_add(current, std::string(), std::string(), false).kind = MenuKind::separator;
            break;
        case tag_end:
            open.pop_back();
            if (open.empty()) return main;
            break;
        default:
            return main;
        }
    }
    return main;
}

std::string menu_file_encode(const MenuList& main, const MenuList* trash)
{
    std::string out;
    encode_list(out, main, false);
    if (trash) encode_list(out, *trash, true);
    out += tag_end;
    return out;
}

std::unique_ptr<MenuList> menu_file_read(const std::optional<std::string>& path, std::unique_ptr<MenuList>* trash)
{
    auto trash_list = menu_list_new();
    std::optional<std::string> data;
    if (path) data = read_regular_file(*path, menu_file_size_max);
    auto main = menu_file_parse(data ? std::string_view(*data) : std::string_view(), *trash_list);
    if (trash) *trash = std::move(trash_list);
    return main;
}

bool menu_file_write(const std::optional<std::string>& path, const MenuList& main, const MenuList* trash)
{
    if (!path || path->empty()) return false;
    const std::string bytes = menu_file_encode(main, trash);
    const std::string target = replacement_target(*path);

    std::string name = target + ".XXXXXX";
    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) return false;
    TempFile temp(name);

    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    if (mode != (S_IRUSR | S_IWUSR) && ::fchmod(file.get(), mode) != 0) return false;

    const FileSizeSignalHeld held;
    if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close()) return false;
    if (!temp.rename_to(target)) return false;
    sync_directory_of(target);
    return true;
}

}  // namespace vestrik
