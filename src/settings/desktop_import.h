// Importing installed applications from desktop entry files into the menu tree being edited.
//
// Every "*.desktop" file of an application directory becomes a command in a folder chosen from its
// categories, unless it hides itself (NoDisplay=true), runs nothing (no Exec) or is already known: a
// command whose origin is the file, in the menu or in the trash, only gets its command text refreshed, so
// an application the user deleted stays deleted. Desktop entry files are outside input: they are read as
// bytes, with no assumption of valid UTF-8, and bounded in size.
#pragma once

#include "panel/menu_entry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// A desktop entry file larger than this is skipped unread. Real entries, with all their translations,
// stay far below it.
constexpr std::size_t kDesktopEntryMaxBytes = 4u << 20;

// The longest path handled, in bytes: the path of a desktop entry file and every icon candidate path.
// A file whose path is longer is skipped; a longer candidate is not probed.
constexpr std::size_t kImportMaxPath = 1999;

// The values of the keys the import reads from one file; absent when the file has no line for the key.
// Lines of every group count alike, and a later line replaces an earlier value of the same key.
struct DesktopEntry {
    std::optional<std::string> name;
    std::optional<std::string> exec;
    std::optional<std::string> icon;
    std::optional<std::string> categories;
    std::optional<std::string> only_show_in;  // read, never acted on
    std::optional<std::string> no_display;

    bool operator==(const DesktopEntry&) const = default;
};

// Reads the keys out of the bytes of one file. The text ends at its first NUL byte.
DesktopEntry desktop_entry_parse(std::string_view text);

// True when the entry asks not to be shown: NoDisplay is "true" in any mix of cases.
bool desktop_entry_hidden(const DesktopEntry& entry);

// The Categories value split at ';', each piece trimmed, empty pieces dropped, order kept; {"Other"}
// when the entry has no Categories line.
std::vector<std::string> desktop_entry_categories(const DesktopEntry& entry);

// The top-level group of a list of categories: the heading above the first piece that the category
// table lists, or "Other" when it lists none.
std::string_view category_group(const std::vector<std::string>& pieces);

// The built-in icon of a group folder made by the import; empty for a group without one.
std::string_view category_group_icon(std::string_view group);

// The icon text stored for an Icon value: a ':' name, a value with a '/', or any value when there are
// no icon directories, unchanged; otherwise the path of the largest "<dir>/<n>x<n>/apps/<value>.png"
// found (the first directory wins between equal sizes, and a 16x16 image found first ends the search at
// once), or the value unchanged when none is readable.
std::string import_resolve_icon(const std::string& value, const std::vector<std::string>& icon_dirs);

// Imports every desktop entry file of `dir` (not its subdirectories) into `menu_root`, refreshing known
// commands in `menu_root` and then `trash`. A directory or file that cannot be read is skipped silently.
void import_directory(const std::string& dir, const std::vector<std::string>& icon_dirs, MenuList& menu_root,
                      MenuList& trash);

// import_directory for each application directory in order, all with the same icon directories.
void import_desktop_entries(const std::vector<std::string>& app_dirs, const std::vector<std::string>& icon_dirs,
                            MenuList& menu_root, MenuList& trash);

}  // namespace vestrik
