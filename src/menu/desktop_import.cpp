#include "menu/desktop_import.h"

#include "core/file_read.h"
#include "menu/desktop_exec.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vestrik {
namespace {

// Headings start with '.' and name a top-level folder; every keyword belongs to the heading above it.
// Used exactly as listed, so "Scanning" files go to Office and no keyword reads "Accessories".
constexpr std::array<std::string_view, 82> kCategoryTable{
    ".Other",
    ".Graphics", "Graphics", "2DGraphics", "VectorGraphics", "RasterGraphics",
    ".Office", "Office", "Spreadsheet", "WordProcessor", "Presentation", "Scanning",
    "X-MandrivaLinux-Office-Drawing", "X-MandrivaLinux-Office-Other", "X-MandrivaLinux-Office-Presentations",
    "X-MandrivaLinux-Office-Spreadsheets", "X-MandrivaLinux-Office-Wordprocessors",
    ".Development", "Development", "GUIDesigner", "Java",
    ".Education", "Education", "Science",
    ".Electronics", "Electronics",
    ".Accessories", "Calculator", "Clock", "Compression", "FileManager", "FileTools", "FileTransfer",
    "Filesystem", "Dictionary", "TerminalEmulator", "TextEditor", "Utility", "Archiving",
    ".Games", "Game", "KidsGame", "LogicGame",
    ".Multimedia", "Video", "Player", "Audio", "AudioVideo", "Recorder", "X-AudioVideoImport",
    ".Internet", "WebBrowser", "P2P", "Network", "Email", "Chat", "InstantMessaging", "IRCClient", "News",
    "Feed", "RemoteAccess",
    ".System", "System", "Monitor", "PackageManager", "Security", "Emulator",
    ".Settings", "Settings", "HardwareSettings", "DesktopSettings", "X-XFCE-HardwareSettings",
    "X-XFCE-PersonalSettings", "X-XFCE-SettingsDialog", "X-XFCE-SystemSettings", "X-Xfce-Toplevel",
    "X-GNOME-NetworkSettings", "X-GNOME-PersonalSettings", "X-GNOME-Settings-Panel", "X-GNOME-SystemSettings",
    "X-LXDE-Settings",
};

struct GroupIcon {
    std::string_view group;
    std::string_view icon;
};
constexpr std::array<GroupIcon, 10> kGroupIcons{{
    {"Other", ":cat-other.png"},
    {"Graphics", ":cat-graphics.png"},
    {"Office", ":cat-office.png"},
    {"Development", ":cat-development.png"},
    {"Accessories", ":cat-accessories.png"},
    {"Games", ":cat-games.png"},
    {"Multimedia", ":cat-multimedia.png"},
    {"Internet", ":cat-internet.png"},
    {"Settings", ":cat-settings.png"},
    {"System", ":cat-system.png"},
}};

constexpr std::array<int, 12> kIconSizes{16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256};

// Control characters and space (1-32) and DEL; bytes of 128 and above are text.
bool is_blank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 1 && byte <= 32) || byte == 127;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The bracketed forms of a locale that a localised key may carry, best first: for
// lang_COUNTRY.ENCODING@MODIFIER these are lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER and lang,
// each only when the locale has the parts it needs. The encoding never counts. None for the C locale.
std::vector<std::string> locale_forms(std::string_view locale)
{
    const auto at = locale.find('@');
    const std::string_view modifier =
        at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    locale = locale.substr(0, at);
    locale = locale.substr(0, locale.find('.'));
    const auto underscore = locale.find('_');
    const std::string_view lang = locale.substr(0, underscore);
    const std::string_view country =
        underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
    std::vector<std::string> forms;
    if (lang.empty() || lang == "C" || lang == "POSIX") return forms;
    const std::string lang_country = std::string(lang) + "_" + std::string(country);
    if (!country.empty() && !modifier.empty()) forms.push_back(lang_country + "@" + std::string(modifier));
    if (!country.empty()) forms.push_back(lang_country);
    if (!modifier.empty()) forms.push_back(std::string(lang) + "@" + std::string(modifier));
    forms.push_back(std::string(lang));
    return forms;
}

struct Key {
    std::string_view name;
    std::optional<std::string> DesktopEntry::*slot;
};

// The keys that have translations.
constexpr std::array<Key, 4> kLocalisedKeys{{
    {"Name", &DesktopEntry::name},
    {"GenericName", &DesktopEntry::generic_name},
    {"Comment", &DesktopEntry::comment},
    {"Keywords", &DesktopEntry::keywords},
}};

constexpr std::array<Key, 9> kPlainKeys{{
    {"Categories", &DesktopEntry::categories},
    {"OnlyShowIn", &DesktopEntry::only_show_in},
    {"Icon", &DesktopEntry::icon},
    {"Exec", &DesktopEntry::exec},
    {"NoDisplay", &DesktopEntry::no_display},
    {"Type", &DesktopEntry::type},
    {"Hidden", &DesktopEntry::hidden},
    {"TryExec", &DesktopEntry::try_exec},
    {"Terminal", &DesktopEntry::terminal},
}};

class EntryParser {
public:
    explicit EntryParser(std::string_view locale) : forms_(locale_forms(locale)) { ranks_.fill(kNone); }

    // One line of the file; the group headers decide whether the lines after them count.
    void line(DesktopEntry& out, std::string_view line)
    {
        line = trim(line);
        if (line.starts_with('[')) {
            in_entry_ = line == "[Desktop Entry]";
            return;
        }
        if (!in_entry_) return;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return;  // comments, junk
        std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        for (const Key& k : kPlainKeys)
            if (k.name == key) {
                out.*k.slot = std::string(value);
                return;
            }
        // Name, or Name[form]: the best form of the locale wins, and a later line of the same form
        // replaces an earlier one.
        std::size_t rank = forms_.size();
        if (const auto open = key.find('['); open != std::string_view::npos) {
            if (!key.ends_with(']')) return;
            const std::string_view form = key.substr(open + 1, key.size() - open - 2);
            const auto it = std::find(forms_.begin(), forms_.end(), form);
            if (it == forms_.end()) return;
            rank = static_cast<std::size_t>(it - forms_.begin());
            key = key.substr(0, open);
        }
        for (std::size_t i = 0; i < kLocalisedKeys.size(); ++i)
            if (kLocalisedKeys[i].name == key && rank <= ranks_[i]) {
                out.*kLocalisedKeys[i].slot = std::string(value);
                ranks_[i] = rank;
            }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::string> forms_;
    std::array<std::size_t, kLocalisedKeys.size()> ranks_{};
    bool in_entry_ = true;  // lines before any group header count
};

bool is_true(const std::optional<std::string>& value)
{
    return value && equals_ignoring_case(*value, "true");
}

// A value given as an empty text counts as no value: an empty name, command or icon helps nobody.
const std::optional<std::string>& nonempty(const std::optional<std::string>& value)
{
    static const std::optional<std::string> none;
    return value && !value->empty() ? value : none;
}

// A word of the command that is a field code of a desktop entry: what an import stored before Exec
// values were expanded. Nobody types %U into a shell command.
bool holds_field_code(std::string_view command)
{
    std::size_t pos = 0;
    while ((pos = command.find('%', pos)) != std::string_view::npos) {
        const bool word_start = pos == 0 || command[pos - 1] == ' ';
        const bool word_end = pos + 2 == command.size() || (pos + 2 < command.size() && command[pos + 2] == ' ');
        if (word_start && word_end && std::string_view("fFuUdDnNvmick").find(command[pos + 1]) != std::string_view::npos)
            return true;
        ++pos;
    }
    return false;
}

// The names of the PNG files of one directory, listed once per import instead of probing a file per
// icon and size.
class IconIndex {
public:
    explicit IconIndex(const std::vector<std::string>& dirs) : dirs_(dirs) {}

    std::string resolve(const std::string& value)
    {
        if (value.starts_with(':') || value.find('/') != std::string::npos || dirs_.empty()) return value;
        const std::string file = value + ".png";
        const auto sized = [&](const std::string& dir, int size) {
            const std::string side = std::to_string(size);
            return dir + "/" + side + "x" + side + "/apps";
        };
        const std::string* best_dir = nullptr;
        int best = 0;
        for (const auto& dir : dirs_) {
            for (int size : kIconSizes) {
                if (size > best && readable(sized(dir, size), file)) {
                    best = size;
                    best_dir = &dir;
                }
                if (best == 16) break;
            }
            if (best == 16) break;
        }
        if (best_dir != nullptr) return sized(*best_dir, best) + "/" + file;
        for (const auto& dir : dirs_)
            if (readable(dir, file)) return dir + "/" + file;
        return value;
    }

private:
    const std::vector<std::string>& dirs_;
    std::unordered_map<std::string, std::unordered_set<std::string>> listed_;

    // `file` is in `dir` (as listed at its first use) and can be read.
    bool readable(const std::string& dir, const std::string& file)
    {
        auto [it, fresh] = listed_.try_emplace(dir);
        if (fresh) {
            if (const DirHandle handle = open_directory(dir))
                while (const dirent* item = ::readdir(handle.get()))
                    if (std::string_view(item->d_name).ends_with(".png")) it->second.emplace(item->d_name);
        }
        if (!it->second.contains(file)) return false;
        const std::string path = dir + "/" + file;
        return path.size() <= kImportMaxPath && ::access(path.c_str(), R_OK) == 0;
    }
};

std::string_view name_of(const MenuEntry& entry)
{
    return entry.name ? std::string_view(*entry.name) : std::string_view();
}

// One import over the trees: what is known, where folders are, and the commands waiting to be sorted
// into their folders.
class Importer {
public:
    Importer(const std::vector<std::string>& app_dirs, const std::vector<std::string>& icon_dirs,
             MenuList& menu_root, MenuList& trash, const std::vector<MenuList*>& launcher_boxes)
        : app_dirs_(app_dirs), icons_(icon_dirs), menu_root_(menu_root)
    {
        // The first command of each origin: the menu depth-first, then the trash, then the boxes.
        for (MenuList* list : {&menu_root, &trash}) index_commands(*list);
        for (MenuList* list : launcher_boxes)
            if (list) index_commands(*list);
    }

    void directory(const std::string& dir)
    {
        const DirHandle handle = open_directory(dir);
        if (!handle) return;
        std::vector<std::string> names;
        while (const dirent* item = ::readdir(handle.get())) {
            const std::string_view name = item->d_name;
            if (name.size() < 8 || !name.ends_with(".desktop")) continue;
            names.emplace_back(name);
        }
        for (const std::string& name : names) {
            // A desktop-file ID met in an earlier directory is that one's.
            if (!seen_ids_.insert(name).second) continue;
            std::string path = dir + "/";
            path += name;
            if (path.size() > kImportMaxPath) continue;
            const auto text = read_regular_file(path, kDesktopEntryMaxBytes);
            if (!text || text->empty()) continue;
            file(dir, name, path, desktop_entry_parse(*text, locale_));
        }
    }

    // Sorts the new commands into their folders: as if each had been inserted by name on its own.
    void finish()
    {
        for (auto& [list, added] : pending_) merge_sorted(*list, std::move(added));
        pending_.clear();
    }

private:
    const std::vector<std::string>& app_dirs_;
    const std::string locale_ = messages_locale();
    IconIndex icons_;
    MenuList& menu_root_;
    std::unordered_map<std::string, MenuEntry*> known_;
    std::unordered_set<std::string> seen_ids_;
    std::optional<std::string> terminal_;
    // Folders by name: the depth-first rank of the first one and its list; rebuilt after the import
    // adds a top-level folder, which changes the ranks.
    std::unordered_map<std::string_view, std::pair<std::size_t, MenuList*>> folders_;
    bool folders_stale_ = true;
    std::vector<std::pair<MenuList*, std::vector<std::unique_ptr<MenuEntry>>>> pending_;
    std::unordered_map<MenuList*, std::size_t> pending_slot_;

    void index_commands(MenuList& list)
    {
        menu_tree_walk(list, [&](MenuEntry& entry, int) {
            if (entry.kind == MenuKind::command && entry.origin) known_.try_emplace(*entry.origin, &entry);
            return MenuWalk::into;
        });
    }

    const std::string& terminal()
    {
        if (!terminal_) terminal_ = terminal_program();
        return *terminal_;
    }

    MenuEntry* find_known(const std::string& dir, const std::string& name, const std::string& path)
    {
        if (const auto it = known_.find(path); it != known_.end()) return it->second;
        for (const auto& other : app_dirs_) {
            if (other == dir) continue;
            if (const auto it = known_.find(other + "/" + name); it != known_.end()) return it->second;
        }
        return nullptr;
    }

    void file(const std::string& dir, const std::string& name, const std::string& path, const DesktopEntry& entry)
    {
        if (desktop_entry_hidden(entry)) return;
        const auto& exec = nonempty(entry.exec);
        if (!exec) return;
        const std::optional<std::string> command =
            desktop_entry_command(entry, path, is_true(entry.terminal) ? terminal() : std::string());
        if (!command) return;

        if (MenuEntry* known = find_known(dir, name, path)) {
            // The user's own text stays; only what an import put there follows the file.
            const std::string& stored = known->command ? *known->command : std::string();
            if (stored.empty() || stored == *exec || holds_field_code(stored)) known->command = *command;
            if (*known->origin != path) {
                known_.try_emplace(path, known);
                known->origin = path;
            }
            return;
        }
        if (!desktop_entry_program_found(entry)) return;

        const std::vector<std::string> pieces = desktop_entry_categories(entry);
        MenuList* folder = find_folder_named(pieces);
        if (folder == nullptr) folder = &group_folder(category_group(pieces));

        auto created = std::make_unique<MenuEntry>();
        if (const auto& value = nonempty(entry.icon)) created->icon = icons_.resolve(*value);
        const auto& label = nonempty(entry.name);
        created->name = label ? *label : *exec;
        created->command = *command;
        created->origin = path;
        known_.try_emplace(path, created.get());
        auto [slot, fresh] = pending_slot_.try_emplace(folder, pending_.size());
        if (fresh) pending_.emplace_back(folder, std::vector<std::unique_ptr<MenuEntry>>{});
        pending_[slot->second].second.push_back(std::move(created));
    }

    MenuList* find_folder_named(const std::vector<std::string>& pieces)
    {
        if (folders_stale_) {
            folders_.clear();
            std::size_t rank = 0;
            menu_tree_walk(menu_root_, [&](MenuEntry& entry, int) {
                if (entry.is_folder() && entry.name) folders_.try_emplace(*entry.name, rank, entry.children.get());
                ++rank;
                return MenuWalk::into;
            });
            folders_stale_ = false;
        }
        const std::pair<std::size_t, MenuList*>* first = nullptr;
        for (const auto& piece : pieces)
            if (const auto it = folders_.find(piece); it != folders_.end() && (!first || it->second.first < first->first))
                first = &it->second;
        return first ? first->second : nullptr;
    }

    // The top-level folder of `group`, made (sorted in, with the group's icon) when the root has none.
    MenuList& group_folder(std::string_view group)
    {
        for (auto& entry : menu_root_.entries)
            if (entry->is_folder() && entry->name && *entry->name == group) return *entry->children;
        MenuEntry& folder =
            menu_entry_add(menu_root_, std::string(group), std::string(category_group_icon(group)), true);
        folder.kind = MenuKind::folder;
        folder.children = menu_list_new();
        folders_stale_ = true;
        return *folder.children;
    }

    // Inserting each entry before the first entry whose name is greater, one at a time, puts an added
    // entry x right before the first original entry greater than x, the added ones there in name order
    // (equal names in the order they came). One pass does the same; it holds for lists in any order.
    static void merge_sorted(MenuList& list, std::vector<std::unique_ptr<MenuEntry>> added)
    {
        std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
            return menu_name_less(name_of(*a), name_of(*b));
        });
        std::vector<std::unique_ptr<MenuEntry>> merged;
        merged.reserve(list.entries.size() + added.size());
        auto next = added.begin();
        for (auto& original : list.entries) {
            while (next != added.end() && menu_name_less(name_of(**next), name_of(*original)))
                merged.push_back(std::move(*next++));
            merged.push_back(std::move(original));
        }
        while (next != added.end()) merged.push_back(std::move(*next++));
        list.entries = std::move(merged);
    }
};

}  // namespace

DesktopEntry desktop_entry_parse(std::string_view text, std::string_view locale)
{
    text = text.substr(0, text.find('\0'));
    DesktopEntry out;
    EntryParser parser(locale);
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            parser.line(out, text);
            break;
        }
        parser.line(out, text.substr(0, end));
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return out;
}

std::string messages_locale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    return {};
}

bool desktop_entry_hidden(const DesktopEntry& entry)
{
    if (is_true(entry.no_display) || is_true(entry.hidden)) return true;
    if (entry.type && *entry.type != "Application") return true;
    if (entry.only_show_in) {
        std::string_view rest = *entry.only_show_in;
        for (;;) {
            const auto semicolon = rest.find(';');
            if (!trim(rest.substr(0, semicolon)).empty()) return true;
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
    }
    return false;
}

bool desktop_entry_program_found(const DesktopEntry& entry)
{
    const auto& program = nonempty(entry.try_exec);
    if (!program) return true;
    return program_in_path(*program);
}

std::optional<std::string> desktop_entry_command(const DesktopEntry& entry, const std::string& path,
                                                 const std::string& terminal)
{
    const auto& exec = nonempty(entry.exec);
    if (!exec) return std::nullopt;
    const auto& name = nonempty(entry.name);
    const auto& icon = nonempty(entry.icon);
    return desktop_exec_command(*exec, {name ? *name : std::string(), icon ? *icon : std::string(), path},
                                terminal);
}

std::vector<std::string> desktop_entry_categories(const DesktopEntry& entry)
{
    std::string_view rest = entry.categories ? std::string_view(*entry.categories) : std::string_view("Other");
    std::vector<std::string> pieces;
    for (;;) {
        const auto semicolon = rest.find(';');
        const std::string_view piece = trim(rest.substr(0, semicolon));
        if (!piece.empty()) pieces.emplace_back(piece);
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return pieces;
}

std::string_view category_group(const std::vector<std::string>& pieces)
{
    for (const auto& piece : pieces) {
        const auto it = std::find(kCategoryTable.begin(), kCategoryTable.end(), piece);
        if (it == kCategoryTable.end()) continue;
        auto heading = it;
        while (!heading->starts_with('.')) --heading;  // the table begins with a heading
        return heading->substr(1);
    }
    return "Other";
}

std::string_view category_group_icon(std::string_view group)
{
    for (const auto& row : kGroupIcons)
        if (row.group == group) return row.icon;
    return {};
}

std::string import_resolve_icon(const std::string& value, const std::vector<std::string>& icon_dirs)
{
    return IconIndex(icon_dirs).resolve(value);
}

void import_directory(const std::string& dir, const std::vector<std::string>& icon_dirs, MenuList& menu_root,
                      MenuList& trash)
{
    import_desktop_entries({dir}, icon_dirs, menu_root, trash);
}

void import_desktop_entries(const std::vector<std::string>& app_dirs, const std::vector<std::string>& icon_dirs,
                            MenuList& menu_root, MenuList& trash, const std::vector<MenuList*>& launcher_boxes)
{
    Importer importer(app_dirs, icon_dirs, menu_root, trash, launcher_boxes);
    for (const auto& dir : app_dirs) importer.directory(dir);
    importer.finish();
}

}  // namespace vestrik
