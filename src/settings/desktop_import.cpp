/*
 * Reads desktop entry files and turns them into menu commands. import_desktop_entries walks each
 * application directory through import_directory, which reads each bounded "*.desktop" file,
 * parses it with desktop_entry_parse and hands the result to import_file. import_file drops hidden
 * or command-less entries and refreshes a command already imported from the same path, searching
 * the menu first and then the trash. Otherwise it adds a new command to a folder picked from the
 * categories, with its icon resolved against the icon directories. The two tables map category
 * keywords to top-level groups and groups to the built-in icons of folders the import creates.
 */
#include "settings/desktop_import.h"

#include "core/file_read.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vestrik {
namespace {

// Headings start with '.' and name a top-level folder; every keyword belongs to the heading above it.
// Used exactly as listed, so "Scanning" files go to Office and no keyword reads "Accessories".
constexpr std::array<std::string_view, 66> kCategoryTable{
    ".Other",
    ".Graphics", "Graphics", "2DGraphics", "VectorGraphics", "RasterGraphics",
    ".Office", "Office", "Spreadsheet", "WordProcessor", "Presentation", "Scanning",
    "X-MandrivaLinux-Office-Drawing", "X-MandrivaLinux-Office-Other", "X-MandrivaLinux-Office-Presentations",
    "X-MandrivaLinux-Office-Spreadsheets", "X-MandrivaLinux-Office-Wordprocessors",
    ".Development", "Development", "GUIDesigner", "Java",
    ".Education", "Education",
    ".Electronics", "Electronics",
    ".Accessories", "Calculator", "Clock", "Compression", "FileManager", "FileTools", "FileTransfer",
    "Filesystem", "Dictionary", "TerminalEmulator", "TextEditor", "Utility", "Archiving",
    ".Games", "Game", "KidsGame", "LogicGame",
    ".Multimedia", "Video", "Player", "Audio", "AudioVideo", "Recorder", "X-AudioVideoImport",
    ".Internet", "WebBrowser", "P2P",
    ".Settings", "Settings", "HardwareSettings", "DesktopSettings", "X-XFCE-HardwareSettings",
    "X-XFCE-PersonalSettings", "X-XFCE-SettingsDialog", "X-XFCE-SystemSettings", "X-Xfce-Toplevel",
    "X-GNOME-NetworkSettings", "X-GNOME-PersonalSettings", "X-GNOME-Settings-Panel", "X-GNOME-SystemSettings",
    "X-LXDE-Settings",
};

// Education and Electronics are headings of the category table but have no row here, so folders
// made for them get an empty icon from category_group_icon.
struct GroupIcon {
    std::string_view group;
    std::string_view icon;
};
constexpr std::array<GroupIcon, 9> kGroupIcons{{
    {"Other", ":cat-other.png"},
    {"Graphics", ":cat-graphics.png"},
    {"Office", ":cat-office.png"},
    {"Development", ":cat-development.png"},
    {"Accessories", ":cat-accessories.png"},
    {"Games", ":cat-games.png"},
    {"Multimedia", ":cat-multimedia.png"},
    {"Internet", ":cat-internet.png"},
    {"Settings", ":cat-settings.png"},
}};

// Sizes probed by import_resolve_icon, smallest first; a found size is replaced only by a strictly
// larger one.
constexpr std::array<int, 12> kIconSizes{16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256};

// Control characters and space (1-32) and DEL; bytes of 128 and above are text.
bool is_blank(char c)
{
    // Through unsigned char so bytes of 128 and up are never negative and fall outside both
    // ranges.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 1 && byte <= 32) || byte == 127;
}

// A view made only of blanks comes back empty.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

// Only ASCII letters are folded; every other byte must match exactly, so UTF-8 text compares byte
// for byte.
bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Keys match exactly and case-sensitively, so a localized key such as "Name[de]" fills no field;
// the value is everything after the first '=', so "Exec=a=b" stores "a=b".
void take_line(DesktopEntry& out, std::string_view line)
{
    line = trim(line);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return;  // group headers, comments, junk
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    // Stays null unless the key is one the import reads; other keys leave the entry unchanged.
    std::optional<std::string>* slot = nullptr;
    if (key == "Name") slot = &out.name;
    else if (key == "Categories") slot = &out.categories;
    else if (key == "OnlyShowIn") slot = &out.only_show_in;
    else if (key == "Icon") slot = &out.icon;
    else if (key == "Exec") slot = &out.exec;
    else if (key == "NoDisplay") slot = &out.no_display;
    if (slot != nullptr) *slot = std::string(value);
}

// A value given as an empty text counts as no value: an empty name, command or icon helps nobody.
const std::optional<std::string>& nonempty(const std::optional<std::string>& value)
{
    // A static empty optional lets both outcomes be returned by reference, so no string is copied.
    static const std::optional<std::string> none;
    return value && !value->empty() ? value : none;
}

// The first command of the tree (depth-first, in list order) imported from `origin`.
MenuEntry* find_command_by_origin(MenuList& list, const std::string& origin)
{
    MenuEntry* found = nullptr;
    // into keeps the walk descending through folders; stop ends it at the first match, so found is
    // the earliest command in walk order.
    menu_tree_walk(list, [&](MenuEntry& entry, int) {
        if (entry.kind == MenuKind::command && entry.origin && *entry.origin == origin) {
            found = &entry;
            return MenuWalk::stop;
        }
        return MenuWalk::into;
    });
    return found;
}

// The first folder of the tree (depth-first) named like any of the pieces.
MenuList* find_folder_named(MenuList& list, const std::vector<std::string>& pieces)
{
    MenuList* found = nullptr;
    menu_tree_walk(list, [&](MenuEntry& entry, int) {
        // The folder's place in the tree decides, not the order of the pieces: with pieces
        // {"Audio", "Video"}, a "Video" folder met before any "Audio" folder is chosen.
        if (entry.is_folder() && entry.name &&
            std::find(pieces.begin(), pieces.end(), *entry.name) != pieces.end()) {
            found = entry.children.get();
            return MenuWalk::stop;
        }
        return MenuWalk::into;
    });
    return found;
}

// The top-level folder of `group`, made (sorted in, with the group's icon) when the root has none.
MenuList& group_folder(MenuList& menu_root, std::string_view group)
{
    // Only the root's own entries are searched, so a folder of the same name deeper in the tree is
    // not reused here.
    for (auto& entry : menu_root.entries)
        if (entry->is_folder() && entry->name && *entry->name == group) return *entry->children;
    MenuEntry& folder =
        menu_entry_add(menu_root, std::string(group), std::string(category_group_icon(group)), true);
    // The kind and a fresh children list are set after adding, so the returned reference points at
    // a list that exists.
    folder.kind = MenuKind::folder;
    folder.children = menu_list_new();
    return *folder.children;
}

void import_file(const std::string& path, const DesktopEntry& entry, const std::vector<std::string>& icon_dirs,
                 MenuList& menu_root, MenuList& trash)
{
    // Hidden entries are skipped before the known-command lookup, so a command imported earlier
    // keeps its old text once its file turns NoDisplay.
    if (desktop_entry_hidden(entry)) return;
    const auto& exec = nonempty(entry.exec);
    if (!exec) return;

    // The file path is the identity: the same application in two directories has two paths and so
    // becomes two commands.
    MenuEntry* known = find_command_by_origin(menu_root, path);
    if (known == nullptr) known = find_command_by_origin(trash, path);
    if (known != nullptr) {
        // Only the command text is refreshed; the name, icon and folder of a known command stay as
        // the user left them.
        known->command = *exec;
        return;
    }

    const std::vector<std::string> pieces = desktop_entry_categories(entry);
    MenuList* folder = find_folder_named(menu_root, pieces);
    // With no folder named like a piece, e.g. pieces {"Scanning"}, the command goes into the
    // root's "Office" folder, which is made if missing.
    if (folder == nullptr) folder = &group_folder(menu_root, category_group(pieces));

    std::optional<std::string> icon;
    // The icon stays empty when the entry's Icon is absent or empty.
    if (const auto& value = nonempty(entry.icon)) icon = import_resolve_icon(*value, icon_dirs);
    const auto& name = nonempty(entry.name);
    // Without a usable Name, the command text itself labels the entry.
    MenuEntry& command = menu_entry_add(*folder, name ? *name : *exec, std::move(icon), true);
    command.command = *exec;
    command.origin = path;
}

}  // namespace

DesktopEntry desktop_entry_parse(std::string_view text)
{
    // find returns npos when there is no NUL, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    DesktopEntry out;
    while (!text.empty()) {
        // Lines end at "\r\n", a lone '\r' or a lone '\n': "A=1\r\nB=2\rC=3" gives three lines. An
        // empty line reaches take_line and is dropped there for lacking '='.
        const auto end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            take_line(out, text);
            break;
        }
        take_line(out, text.substr(0, end));
        // The end + 1 < size test comes before reading the next byte, so a '\r' at the very end is
        // removed as a single byte.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return out;
}

bool desktop_entry_hidden(const DesktopEntry& entry)
{
    return entry.no_display && equals_ignoring_case(*entry.no_display, "true");
}

std::vector<std::string> desktop_entry_categories(const DesktopEntry& entry)
{
    // A Categories line that is present but empty or only semicolons yields an empty list, which
    // category_group also maps to "Other".
    std::string_view rest = entry.categories ? std::string_view(*entry.categories) : std::string_view("Other");
    std::vector<std::string> pieces;
    for (;;) {
        const auto semicolon = rest.find(';');
        // substr with npos takes the rest, so the last piece is kept without a trailing ';'.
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
        // Pieces are looked up in order, and the first one the table lists decides, even when
        // later pieces name another group.
        const auto it = std::find(kCategoryTable.begin(), kCategoryTable.end(), piece);
        if (it == kCategoryTable.end()) continue;
        // Walks back to the nearest heading: "Scanning" backs up past the Office keywords to
        // ".Office", giving "Office". A piece equal to a heading such as ".Games" stops at once on
        // itself.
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
    // ':' names, values containing '/' and the case of no icon directories all return before any
    // file is probed.
    if (value.starts_with(':') || value.find('/') != std::string::npos || icon_dirs.empty()) return value;
    const auto candidate = [&](const std::string& dir, int size) {
        const std::string side = std::to_string(size);
        // E.g. dir "/usr/share/icons/hicolor", size 48 and value "editor" give
        // "/usr/share/icons/hicolor/48x48/apps/editor.png".
        return dir + "/" + side + "x" + side + "/apps/" + value + ".png";
    };
    const std::string* best_dir = nullptr;
    int best = 0;
    for (const auto& dir : icon_dirs) {
        for (int size : kIconSizes) {
            const std::string path = candidate(dir, size);
            // The strict size > best keeps the first directory on ties and lets a larger size from
            // a later directory win: A with 48 and B with 64 yields B's 64.
            if (path.size() <= kImportMaxPath && ::access(path.c_str(), R_OK) == 0 && size > best) {
                best = size;
                best_dir = &dir;
            }
            // Sizes rise and only a larger size replaces best, so best is 16 only when a 16x16
            // image was the very first hit; nothing more is probed after that.
            if (best == 16) break;
        }
        if (best == 16) break;
    }
    // The path is rebuilt from the best directory and size instead of being kept during the loop.
    return best_dir != nullptr ? candidate(*best_dir, best) : value;
}

void import_directory(const std::string& dir, const std::vector<std::string>& icon_dirs, MenuList& menu_root,
                      MenuList& trash)
{
    const DirHandle handle = open_directory(dir);
    if (!handle) return;
    while (const dirent* item = ::readdir(handle.get())) {
        const std::string_view name = item->d_name;
        // readdir follows no particular order, so the files of one directory are imported in
        // whatever order it returns them.
        if (name.size() < 8 || !name.ends_with(".desktop")) continue;
        std::string path = dir + "/";
        path += name;
        // Checked before reading, so an overlong path is never opened.
        if (path.size() > kImportMaxPath) continue;
        const auto text = read_regular_file(path, kDesktopEntryMaxBytes);
        // A file that read_regular_file returns nothing for, or an empty one, is skipped.
        if (!text || text->empty()) continue;
        import_file(path, desktop_entry_parse(*text), icon_dirs, menu_root, trash);
    }
}

void import_desktop_entries(const std::vector<std::string>& app_dirs, const std::vector<std::string>& icon_dirs,
                            MenuList& menu_root, MenuList& trash)
{
    // Directories are imported one after another, so commands and folders from an earlier
    // directory are already in the tree when a later directory's files are placed.
    for (const auto& dir : app_dirs) import_directory(dir, icon_dirs, menu_root, trash);
}

}  // namespace vestrik
