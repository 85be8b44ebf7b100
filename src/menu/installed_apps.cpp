#include "menu/installed_apps.h"

#include "core/file_read.h"
#include "menu/desktop_exec.h"
#include "menu/desktop_import.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace vestrik {
namespace {

// A label, tooltip or keyword list past this is cut: a menu shows a line of it at most.
constexpr std::size_t kTextMaxBytes = 4096;
// A command longer than a menu file can hold is nothing anybody runs from a menu.
constexpr std::size_t kCommandMaxBytes = 65534;
// All the texts of the tree together; what comes after is left out as past the entry limit.
constexpr std::size_t kTreeMaxBytes = 32u << 20;
// Desktop entry files looked at in one read, shown or not: bounds the time a read of a hostile
// directory takes and the names it lists.
constexpr std::size_t kMaxFiles = 4 * kInstalledAppsMaxEntries;

// How long after a directory's last modification another one may still leave the same time: the
// kernel stamps times from a clock of coarse ticks, and some file systems keep whole seconds only. A
// directory modified this little before it was looked at is read again at the next check.
constexpr time_t kStampSlackSeconds = 1;

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    return s;
}

bool is_true(const std::optional<std::string>& value)
{
    if (!value || value->size() != 4) return false;
    std::string lower = *value;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "true";
}

std::string_view value_of(const std::optional<std::string>& value)
{
    return value ? std::string_view(*value) : std::string_view();
}

// At most kTextMaxBytes of `text`, not cutting a UTF-8 sequence in two.
std::string bounded(std::string_view text)
{
    if (text.size() <= kTextMaxBytes) return std::string(text);
    std::size_t end = kTextMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// "GenericName - Comment", or the one there is when the other is missing or says the same.
std::string tooltip_of(const DesktopEntry& entry)
{
    const std::string_view generic = trim(value_of(entry.generic_name));
    const std::string_view comment = trim(value_of(entry.comment));
    if (generic.empty() || generic == comment) return bounded(comment);
    if (comment.empty()) return bounded(generic);
    std::string joined(generic);
    joined += " - ";
    joined += comment;
    return bounded(joined);
}

// The generic name and each keyword, joined by ';' without empty pieces.
std::string keywords_of(const DesktopEntry& entry)
{
    std::string joined(trim(value_of(entry.generic_name)));
    std::string_view rest = value_of(entry.keywords);
    while (!rest.empty() && joined.size() <= kTextMaxBytes) {
        const auto semicolon = rest.find(';');
        const std::string_view piece = trim(rest.substr(0, semicolon));
        if (!piece.empty()) {
            if (!joined.empty()) joined += ';';
            joined += piece;
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return bounded(joined);
}

// Desktop entry files are applications by their name alone; the bare suffix is no name.
bool is_desktop_file(std::string_view name)
{
    return name.size() > 8 && name.ends_with(".desktop");
}

}  // namespace

// One read of the application directories.
class InstalledApps::Reader {
public:
    explicit Reader(std::vector<Watched>& watched) : watched_(watched) {}

    void app_dir(const std::string& dir) { directory(dir, std::string(), 0); }

    // The folders, each group's commands sorted, the folders too.
    MenuList finish()
    {
        MenuList root;
        for (auto& [group, commands] : groups_) {
            std::stable_sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) {
                return menu_name_less(*a->name, *b->name);
            });
            MenuEntry& folder =
                menu_folder_add(root, std::string(group), std::string(category_group_icon(group)));
            folder.children->entries = std::move(commands);
        }
        std::stable_sort(root.entries.begin(), root.entries.end(), [](const auto& a, const auto& b) {
            return menu_name_less(*a->name, *b->name);
        });
        return root;
    }

private:
    std::vector<Watched>& watched_;
    std::size_t dirs_ = 0;
    const std::string locale_ = messages_locale();
    std::optional<std::string> terminal_;
    std::unordered_set<std::string> ids_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    // Group names come from the category table and live as long as the program.
    std::map<std::string_view, std::vector<std::unique_ptr<MenuEntry>>> groups_;
    std::size_t entries_ = 0;
    std::size_t files_ = 0;
    std::size_t bytes_ = 0;

    bool full() const { return entries_ >= kInstalledAppsMaxEntries || files_ >= kMaxFiles; }

    // Reads `dir`, whose files have desktop-file IDs beginning with `prefix`; records what it looked
    // like before listing it, so a change during the read is seen by the next check.
    void directory(const std::string& dir, const std::string& prefix, int depth)
    {
        if (depth > 0 && dirs_ >= kInstalledAppsMaxDirs) return;
        ++dirs_;
        struct stat st {};
        const bool exists = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        Watched& watched = watched_.emplace_back();
        watched.path = dir;
        watched.exists = exists;
        if (exists) {
            watched.device = st.st_dev;
            watched.inode = st.st_ino;
            watched.mtime = st.st_mtim;
        }
        ::clock_gettime(CLOCK_REALTIME, &watched.seen);
        // A directory met before, through a link or as another application directory, is not read
        // twice; that also ends symbolic link loops.
        if (!exists || !visited_.emplace(st.st_dev, st.st_ino).second) return;

        std::vector<std::string> files, subdirs;
        if (const DirHandle handle = open_directory(dir)) {
            while (const dirent* item = ::readdir(handle.get())) {
                if (files.size() + files_ >= kMaxFiles) break;
                const std::string_view name = item->d_name;
                if (name == "." || name == "..") continue;
                unsigned char type = item->d_type;
                if (type == DT_LNK || type == DT_UNKNOWN) {
                    struct stat target {};
                    const std::string path = dir + "/" + std::string(name);
                    if (path.size() > kImportMaxPath || ::stat(path.c_str(), &target) != 0) continue;
                    type = S_ISDIR(target.st_mode) ? DT_DIR : DT_REG;
                }
                if (type == DT_DIR) {
                    if (dirs_ + subdirs.size() < kInstalledAppsMaxDirs) subdirs.emplace_back(name);
                } else if (type == DT_REG && is_desktop_file(name)) {
                    files.emplace_back(name);
                }
            }
        }
        // Listing order is the file system's; IDs that clash within one directory go by name instead.
        std::sort(files.begin(), files.end());
        std::sort(subdirs.begin(), subdirs.end());
        for (const std::string& name : files) {
            if (full()) return;
            file(dir + "/" + name, prefix + name);
        }
        if (depth >= kInstalledAppsMaxDepth) return;
        for (const std::string& name : subdirs) {
            const std::string path = dir + "/" + name;
            if (path.size() < kImportMaxPath) directory(path, prefix + name + "-", depth + 1);
        }
    }

    const std::string& terminal()
    {
        if (!terminal_) terminal_ = terminal_program();
        return *terminal_;
    }

    void file(const std::string& path, std::string id)
    {
        if (path.size() > kImportMaxPath || ids_.contains(id)) return;
        const auto text = read_regular_file(path, kDesktopEntryMaxBytes);
        if (!text) return;
        ++files_;
        // The first directory's file is the application, whatever it says: Hidden=true there hides the
        // ID in the directories after it.
        ids_.insert(std::move(id));
        const DesktopEntry entry = desktop_entry_parse(*text, locale_);
        if (desktop_entry_hidden(entry)) return;
        const std::string_view exec = value_of(entry.exec);
        if (exec.empty()) return;
        std::optional<std::string> command =
            desktop_entry_command(entry, path, is_true(entry.terminal) ? terminal() : std::string());
        if (!command || command->size() > kCommandMaxBytes || !desktop_entry_program_found(entry)) return;

        auto created = std::make_unique<MenuEntry>();
        const std::string_view name = value_of(entry.name);
        created->name = bounded(name.empty() ? exec : name);
        const std::string_view icon = value_of(entry.icon);
        if (!icon.empty() && icon.size() <= kImportMaxPath) created->icon = std::string(icon);
        created->command = std::move(command);
        created->origin = path;
        created->tooltip = tooltip_of(entry);
        created->keywords = keywords_of(entry);
        const std::size_t size = created->name->size() + created->command->size() + path.size() +
                                 created->tooltip.size() + created->keywords.size() +
                                 (created->icon ? created->icon->size() : 0);
        if (bytes_ + size > kTreeMaxBytes) {
            entries_ = kInstalledAppsMaxEntries;  // nothing more fits
            return;
        }
        bytes_ += size;
        ++entries_;
        groups_[category_group(desktop_entry_categories(entry))].push_back(std::move(created));
    }
};

namespace {

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// `mtime` lies within the slack of `seen`: a change after the directory was looked at may carry the
// same time. A time far off (a clock set wrong) never counts, or the tree would be read at every check.
bool modified_lately(const timespec& mtime, const timespec& seen)
{
    const time_t far = kStampSlackSeconds + 1;
    if (mtime.tv_sec < seen.tv_sec - far || mtime.tv_sec > seen.tv_sec + far) return false;
    constexpr long long kSecond = 1'000'000'000;
    const long long apart =
        static_cast<long long>(seen.tv_sec - mtime.tv_sec) * kSecond + (seen.tv_nsec - mtime.tv_nsec);
    return apart > -kStampSlackSeconds * kSecond && apart < kStampSlackSeconds * kSecond;
}

// `value` without the slashes it ends in, when it is an absolute path; nullopt when it is none.
std::optional<std::string> absolute_dir(std::string_view value)
{
    if (!value.starts_with('/')) return std::nullopt;
    while (value.size() > 1 && value.ends_with('/')) value.remove_suffix(1);
    if (value == "/") value = {};
    return std::string(value);
}

}  // namespace

std::vector<std::string> installed_apps_dirs()
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string_view(value) : std::string_view();
    };
    std::vector<std::string> bases;
    if (auto data_home = absolute_dir(variable("XDG_DATA_HOME")))
        bases.push_back(std::move(*data_home));
    else if (auto home = absolute_dir(variable("HOME")))
        bases.push_back(*home + "/.local/share");
    std::string_view data_dirs = variable("XDG_DATA_DIRS");
    if (data_dirs.empty()) data_dirs = "/usr/local/share:/usr/share";
    for (;;) {
        const auto colon = data_dirs.find(':');
        if (auto dir = absolute_dir(data_dirs.substr(0, colon))) bases.push_back(std::move(*dir));
        if (colon == std::string_view::npos) break;
        data_dirs.remove_prefix(colon + 1);
    }
    std::vector<std::string> dirs;
    for (const std::string& base : bases) {
        std::string dir = base + "/applications";
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
    }
    return dirs;
}

InstalledApps::InstalledApps(std::vector<std::string> app_dirs) : app_dirs_(std::move(app_dirs)) {}

bool InstalledApps::changed() const
{
    if (generation_ == 0) return true;
    for (const Watched& w : watched_) {
        struct stat st {};
        const bool exists = ::stat(w.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (exists != w.exists) return true;
        if (!exists) continue;
        if (st.st_dev != w.device || st.st_ino != w.inode || !same_time(st.st_mtim, w.mtime)) return true;
        if (modified_lately(w.mtime, w.seen)) return true;
    }
    return false;
}

const MenuList& InstalledApps::folders()
{
    if (changed()) read();
    return folders_;
}

void InstalledApps::read()
{
    watched_.clear();
    Reader reader(watched_);
    for (const std::string& dir : app_dirs_) reader.app_dir(dir);
    folders_ = reader.finish();
    ++generation_;
}

}  // namespace vestrik
