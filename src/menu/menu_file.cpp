#include "menu/menu_file.h"

#include "core/file_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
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

// Appends the records of `list`; returns how many entries they hold.
std::size_t encode_list(std::string& out, const MenuList& list, bool trash_mode)
{
    std::size_t entries = 0;
    menu_tree_walk(
        list,
        [&](const MenuEntry& entry, int depth) {
            if (entry.kind == MenuKind::folder || entry.kind == MenuKind::separator ||
                entry.kind == MenuKind::command)
                ++entries;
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
    return entries;
}

std::size_t weight_of(std::size_t bytes, std::size_t entries)
{
    return bytes + entries * menu_file_entry_weight;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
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
    TempFile() = default;
    explicit TempFile(std::string name) : name_(std::move(name)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile(TempFile&& other) noexcept : name_(std::exchange(other.name_, {})) {}
    TempFile& operator=(TempFile&& other) noexcept
    {
        std::swap(name_, other.name_);
        return *this;
    }
    ~TempFile()
    {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    bool empty() const { return name_.empty(); }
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
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The file a path names after following symbolic links (at most 40, as the system does); a link that
// points nowhere names the file it would point to, which a save creates.
std::optional<std::string> link_target(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return std::nullopt;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) link = current.substr(0, slash + 1) + link;
        }
        current = std::move(link);
    }
    errno = ELOOP;
    return std::nullopt;
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename itself durable; failures are harmless here, the new file is already in place.
void sync_directory_of(const std::string& path)
{
    FileDescriptor handle(::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() >= 0) ::fsync(handle.get());
}

// Under a file-size limit (RLIMIT_FSIZE) an oversized write raises SIGXFSZ, whose default action ends the
// process. Held back while menu files are written, such a write is only a failed write, and the old file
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

// The message of a failed save: the file's name and the reason.
std::string failure(const std::string& path, const char* suffix, const char* reason)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + suffix + ": " + reason;
}

std::string failure(const std::string& path, const char* suffix, int error)
{
    return failure(path, suffix, std::strerror(error));
}

// A new file beside `target` (named target + suffix + random letters) with `mode`, holding `bytes`, synced.
std::optional<TempFile> write_beside(const std::string& target, const char* suffix, mode_t mode,
                                     std::string_view bytes, FileDescriptor* kept = nullptr)
{
    std::string name = target + suffix + ".XXXXXX";
    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    TempFile temp(name);
    if (::fchmod(file.get(), mode) != 0) return std::nullopt;
    if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0) return std::nullopt;
    if (kept) *kept = std::move(file);
    else if (!file.close()) return std::nullopt;
    return temp;
}

// Copies the file open as `from` to a new file beside `target` (for target + "~").
std::optional<TempFile> copy_beside(const std::string& target, int from, mode_t mode)
{
    std::string name = target + "~.XXXXXX";
    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    TempFile temp(name);
    if (::fchmod(file.get(), mode) != 0) return std::nullopt;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        if (!write_all(file.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) return std::nullopt;
    }
    if (::fsync(file.get()) != 0 || !file.close()) return std::nullopt;
    return temp;
}

bool read_all(int fd, std::string& out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

// Puts `bytes` as the whole contents of the open file, in place, and syncs it.
bool overwrite(int fd, std::string_view bytes)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    return write_all(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// One file of a save, ready to replace the old one.
struct Staged {
    std::string path;            // as given, for messages
    std::string target;          // the file replaced
    TempFile backup;             // the old contents, to become target + "~"
    TempFile replacement;        // the new contents, to be renamed over the target
    FileDescriptor in_place;     // or the target itself, written in place
    std::string bytes;           // the new contents (in place)
    std::string old_bytes;       // the old contents (in place), put back when the save fails
    bool written = false;        // written in place already
};

// Prepares one file; the message when it cannot be saved.
std::optional<std::string> stage(const MenuFileSave& file, Staged& staged)
{
    staged.path = *file.path;
    std::string bytes;
    const std::size_t entries = encode_list(bytes, *file.main, false) +
                                (file.trash ? encode_list(bytes, *file.trash, true) : 0);
    bytes += tag_end;
    if (weight_of(bytes.size(), entries) > menu_file_weight_max) return failure(staged.path, "", EFBIG);

    const std::optional<std::string> target = link_target(staged.path);
    if (!target) return failure(staged.path, "", errno);
    staged.target = *target;

    struct stat old {};
    const bool exists = ::stat(staged.target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return failure(staged.path, "", errno);
    // A FIFO or a device there is no menu file to replace (the system's word for it would be "Invalid
    // argument").
    if (exists && S_ISDIR(old.st_mode)) return failure(staged.path, "", EISDIR);
    if (exists && !S_ISREG(old.st_mode)) return failure(staged.path, "", "not a regular file");
    // A file the user made read-only keeps its contents: it is not replaced behind their back (not even
    // by root, whom the system would let write it).
    if (exists && ::access(staged.target.c_str(), W_OK) != 0) return failure(staged.path, "", errno);
    if (exists && (old.st_mode & 0222) == 0) return failure(staged.path, "", EACCES);
    const mode_t mode = exists ? (old.st_mode & 07777) : (S_IRUSR | S_IWUSR);

    if (exists && file.keep_old) {
        FileDescriptor from(::open(staged.target.c_str(), O_RDONLY | O_CLOEXEC));
        std::optional<TempFile> copy;
        if (from.get() < 0 || !(copy = copy_beside(staged.target, from.get(), mode)))
            return failure(staged.path, "~", errno);
        staged.backup = std::move(*copy);
    }

    // A hard link is kept by writing in place; so is an owner a new file could not be given.
    bool in_place = exists && old.st_nlink > 1;
    if (!in_place) {
        FileDescriptor kept;
        std::optional<TempFile> temp = write_beside(staged.target, "", mode, bytes, &kept);
        if (!temp) return failure(staged.path, "", errno);
        if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(kept.get(), old.st_uid, old.st_gid) != 0)
            in_place = true;
        else if (!kept.close())
            return failure(staged.path, "", errno);
        else
            staged.replacement = std::move(*temp);
    }
    if (in_place) {
        staged.in_place = FileDescriptor(::open(staged.target.c_str(), O_RDWR | O_CLOEXEC));
        if (staged.in_place.get() < 0 || !read_all(staged.in_place.get(), staged.old_bytes))
            return failure(staged.path, "", errno);
        staged.bytes = std::move(bytes);
    }
    return std::nullopt;
}

}  // namespace

MenuFileParse menu_file_parse_checked(std::string_view data, MenuList& trash)
{
    MenuFileParse result{menu_list_new(), false};
    std::vector<MenuList*> open{result.main.get()};  // the folder being read is open.back()
    std::size_t pos = 0;
    std::size_t entries = 0;
    const auto stop = [&] { return std::move(result); };
    while (pos < data.size()) {
        const char tag = data[pos++];
        MenuList& current = *open.back();
        if (tag != tag_end && weight_of(data.size(), ++entries) > menu_file_weight_max) return stop();
        switch (tag) {
        case tag_folder: {
            auto name = read_string(data, pos);
            if (!name) return stop();
            auto icon = read_string(data, pos);
            if (!icon) return stop();
            open.push_back(menu_folder_add(current, std::move(name), std::move(icon)).children.get());
            break;
        }
        case tag_command:
        case tag_trash: {
            auto name = read_string(data, pos);
            if (!name) return stop();
            auto icon = read_string(data, pos);
            if (!icon) return stop();
            auto command = read_string(data, pos);
            if (!command) return stop();
            auto origin = read_string(data, pos);
            if (!origin) return stop();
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
            if (open.empty()) {
                result.complete = true;
                return stop();
            }
            break;
        default:
            return stop();
        }
    }
    // The end of the data closes every open folder; an empty file is a whole one.
    result.complete = data.empty();
    return stop();
}

std::unique_ptr<MenuList> menu_file_parse(std::string_view data, MenuList& trash)
{
    return menu_file_parse_checked(data, trash).main;
}

std::string menu_file_encode(const MenuList& main, const MenuList* trash)
{
    std::string out;
    encode_list(out, main, false);
    if (trash) encode_list(out, *trash, true);
    out += tag_end;
    return out;
}

std::size_t menu_file_weight(const MenuList& main, const MenuList* trash)
{
    std::string out;
    std::size_t entries = encode_list(out, main, false);
    if (trash) entries += encode_list(out, *trash, true);
    return weight_of(out.size() + 1, entries);
}

std::unique_ptr<MenuList> menu_file_read(const std::optional<std::string>& path, std::unique_ptr<MenuList>* trash)
{
    MenuFileLoad load = menu_file_load(path);
    if (trash) *trash = std::move(load.trash);
    return std::move(load.main);
}

MenuFileLoad menu_file_load(const std::optional<std::string>& path)
{
    MenuFileLoad load;
    load.trash = menu_list_new();
    std::optional<std::string> data;
    if (path) {
        data = read_regular_file(*path, menu_file_size_max);
        // A file that is there but cannot be read whole is damaged for the editor; a missing one is not.
        if (!data) load.damaged = errno != ENOENT && errno != ENOTDIR;
    }
    MenuFileParse parsed = menu_file_parse_checked(data ? std::string_view(*data) : std::string_view(), *load.trash);
    load.main = std::move(parsed.main);
    if (data && !parsed.complete) load.damaged = true;
    return load;
}

std::optional<std::string> menu_files_save(std::span<const MenuFileSave> files)
{
    std::vector<std::optional<std::string>> paths;
    for (const MenuFileSave& file : files) paths.push_back(file.path);
    menu_file_remove_temporaries(paths);
    const FileSizeSignalHeld held;
    std::vector<Staged> staged;
    staged.reserve(files.size());
    for (const MenuFileSave& file : files) {
        if (!file.path || file.path->empty() || !file.main) continue;
        if (std::optional<std::string> message = stage(file, staged.emplace_back())) return message;
    }
    // Everything is ready. The old contents of damaged files go aside first, then the files written in
    // place (put back as they were if one fails), then the renames, which do not fail in practice.
    for (Staged& file : staged)
        if (!file.backup.empty() && !file.backup.rename_to(file.target + "~")) return failure(file.path, "~", errno);
    for (Staged& file : staged) {
        if (file.in_place.get() < 0) continue;
        file.written = true;
        if (!overwrite(file.in_place.get(), file.bytes)) {
            const int error = errno;
            for (Staged& undo : staged)
                if (undo.written) (void)overwrite(undo.in_place.get(), undo.old_bytes);
            return failure(file.path, "", error);
        }
    }
    for (Staged& file : staged)
        if (!file.replacement.empty() && !file.replacement.rename_to(file.target)) return failure(file.path, "", errno);
    for (const Staged& file : staged) sync_directory_of(file.target);
    return std::nullopt;
}

namespace {

// Whether `name` is one of the temporaries a save of `base` makes: base + "." or base + "~." followed by
// the six letters and digits mkostemp puts in.
bool is_temporary_of(std::string_view name, std::string_view base)
{
    if (!name.starts_with(base)) return false;
    name.remove_prefix(base.size());
    if (name.starts_with("~")) name.remove_prefix(1);
    if (!name.starts_with(".") || name.size() != 7) return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

void menu_file_remove_temporaries(std::span<const std::optional<std::string>> paths)
{
    // The files' names by their directory, so that a directory holding all three is read once.
    std::vector<std::pair<std::string, std::vector<std::string>>> directories;
    for (const std::optional<std::string>& path : paths) {
        if (!path || path->empty()) continue;
        const std::optional<std::string> target = link_target(*path);
        if (!target) continue;
        const std::size_t slash = target->rfind('/');
        std::string base = slash == std::string::npos ? *target : target->substr(slash + 1);
        if (base.empty()) continue;
        const std::string directory = directory_of(*target);
        auto at = std::find_if(directories.begin(), directories.end(), [&](const auto& d) { return d.first == directory; });
        if (at == directories.end()) at = directories.insert(directories.end(), {directory, {}});
        at->second.push_back(std::move(base));
    }
    for (const auto& [directory, bases] : directories) {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (std::none_of(bases.begin(), bases.end(), [&](const std::string& base) { return is_temporary_of(name, base); }))
                continue;
            // Only plain files of our own: never a directory or a link someone put under such a name.
            const std::string file = directory + "/" + entry->d_name;
            struct stat info {};
            if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                ::unlink(file.c_str());
        }
    }
}

bool menu_file_write(const std::optional<std::string>& path, const MenuList& main, const MenuList* trash)
{
    if (!path || path->empty()) return false;
    const MenuFileSave file{path, &main, trash, false};
    return !menu_files_save(std::span(&file, 1));
}

}  // namespace vestrik
