// Importing installed applications from desktop entry files into the menu tree being edited.
//
// Every "*.desktop" file of an application directory becomes a command in a folder chosen from its
// categories, unless it is not for this panel (hidden, another desktop's, not an application, its program
// missing), runs nothing (no usable Exec) or is already known: a command whose origin is the file, in the
// menu, the trash or a launcher box, is not added again, so an application the user deleted or moved
// stays where the user put it. Desktop entry files are outside input: they are read as
// bytes, with no assumption of valid UTF-8, and bounded in size.
#pragma once

#include "menu/menu_entry.h"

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
// Only the group "[Desktop Entry]" counts (and lines before any group): the Name and Exec of a desktop
// action further down are not the application's. A later line replaces an earlier value of the same key.
// Name, GenericName, Comment and Keywords are the translations for the locale the file was read with.
struct DesktopEntry {
    std::optional<std::string> name{};
    std::optional<std::string> exec{};
    std::optional<std::string> icon{};
    std::optional<std::string> categories{};
    std::optional<std::string> only_show_in{};
    std::optional<std::string> no_display{};
    std::optional<std::string> type{};
    std::optional<std::string> hidden{};
    std::optional<std::string> try_exec{};
    std::optional<std::string> terminal{};
    std::optional<std::string> generic_name{};
    std::optional<std::string> comment{};
    std::optional<std::string> keywords{};

    bool operator==(const DesktopEntry&) const = default;
};

// Reads the keys out of the bytes of one file. The text ends at its first NUL byte. For a `locale`
// lang_COUNTRY.ENCODING@MODIFIER a translated key is taken from the first of Key[lang_COUNTRY@MODIFIER],
// Key[lang_COUNTRY], Key[lang@MODIFIER], Key[lang] and Key that the file has (a form needing a part the
// locale lacks is not tried; the encoding never counts). No locale, "C" or "POSIX" read Key alone.
DesktopEntry desktop_entry_parse(std::string_view text, std::string_view locale = {});

// The locale that translations are chosen for: the first non-empty of $LC_ALL, $LC_MESSAGES and $LANG,
// as given; empty when none is set.
std::string messages_locale();

// True when the entry is not one to show in this panel's menu: NoDisplay or Hidden is "true" (in any mix
// of cases), its Type is not Application (an entry without Type counts as one), or OnlyShowIn names any
// desktop: the panel belongs to none, so an entry meant for one desktop only is not ours. NotShowIn never
// names the panel and is not read.
bool desktop_entry_hidden(const DesktopEntry& entry);

// False when TryExec names a program that is not there: an absolute path that is not executable, or a
// name not found as an executable file in $PATH. True without TryExec.
bool desktop_entry_program_found(const DesktopEntry& entry);

// The shell command the entry runs (Exec expanded, see desktop_exec.h, inside `terminal` with -e when it
// has Terminal=true); nullopt without a usable Exec. `path` is the entry file (%k).
std::optional<std::string> desktop_entry_command(const DesktopEntry& entry, const std::string& path,
                                                 const std::string& terminal);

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
// once); failing that the first "<dir>/<value>.png" (a directory of loose icons, such as
// /usr/share/pixmaps); or the value unchanged when none is readable. Only PNG files are looked for: the
// panel draws no SVG, so an application whose icon exists only as SVG shows none.
std::string import_resolve_icon(const std::string& value, const std::vector<std::string>& icon_dirs);

// Imports every desktop entry file of `dir` (not its subdirectories) into `menu_root`; see
// import_desktop_entries.
void import_directory(const std::string& dir, const std::vector<std::string>& icon_dirs, MenuList& menu_root,
                      MenuList& trash);

// Imports the desktop entry files of each application directory in order, all with the same icon
// directories, names translated for messages_locale() and sorted in by menu_name_less. A desktop-file ID (the file name) found in several directories is imported once, from
// the first. An entry already known, by a command whose origin is its file (or the same ID in another of
// the directories) in `menu_root`, `trash` or one of `launcher_boxes`, is not added again; the known
// command takes the entry's current command only while it still holds what an import gave it (the same
// text, the raw Exec an earlier version stored, or one with a field code left in it): a command the user
// edited keeps the user's text. A directory or file that cannot be read is skipped silently.
//
// Cost: O(n log n) in the number of entries and files; the menu is looked through once, new commands are
// merged into their folders once at the end, and icon directories are listed once instead of probed.
void import_desktop_entries(const std::vector<std::string>& app_dirs, const std::vector<std::string>& icon_dirs,
                            MenuList& menu_root, MenuList& trash, const std::vector<MenuList*>& launcher_boxes = {});

}  // namespace vestrik
