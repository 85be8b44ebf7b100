// Menu files ("appmenu", "leftbox", "rightbox"): a binary sequence of records holding a main tree and a
// flat trash list of commands.
//
// Records start with a tag byte: 'M' name icon ... 'E' (a folder and its records), 'I' name icon command
// origin (a command), 'H' with the same four strings (a command for the trash list, wherever it stands),
// 'S' (a separator), 'E' (end of the folder; at the top level, end of the file). A string is a 16-bit
// little-endian length L that counts a terminating zero byte, then L bytes; its text ends at the first
// zero byte among them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/menu_entry.h"

namespace vestrik {

// Longest text a string record holds; longer texts are cut to it when written.
inline constexpr std::size_t menu_file_text_max = 65534;

// What one menu file may weigh: its size in bytes plus menu_file_entry_weight for every entry (command,
// folder, separator, trash command). The writer refuses a tree heavier than this and the reader stops
// there, so whatever is written is read back whole, and the memory of a tree read from any file stays
// within a small multiple of the limit (a file of one-byte records costs as much as its entries do).
inline constexpr std::size_t menu_file_weight_max = std::size_t{64} << 20;
inline constexpr std::size_t menu_file_entry_weight = 256;

// Largest menu file read; a larger one, like any file that is not a regular file, reads as empty.
inline constexpr std::size_t menu_file_size_max = menu_file_weight_max;

struct MenuFileParse {
    std::unique_ptr<MenuList> main;
    bool complete = false;  // read up to the top-level 'E' (or empty); false when it stopped at damage
};

// Builds the tree held by `data`. Commands of 'H' records go to `trash`. Damage (a short string, a string
// without its zero byte, an unknown tag, the end of the data before the top-level 'E', more weight than
// menu_file_weight_max) ends the parse: what was complete stays, including an open folder with the
// entries read so far. Bytes after the top-level 'E' are ignored.
MenuFileParse menu_file_parse_checked(std::string_view data, MenuList& trash);
std::unique_ptr<MenuList> menu_file_parse(std::string_view data, MenuList& trash);

// The bytes of a file holding `main` and, when given, `trash` (its commands as 'H' records; folders and
// separators in it as ordinary records, so they come back at the end of the main list).
std::string menu_file_encode(const MenuList& main, const MenuList* trash);
// The weight of those bytes (see menu_file_weight_max).
std::size_t menu_file_weight(const MenuList& main, const MenuList* trash);

// Reads a menu file; never null. A missing path, a file that cannot be opened or read, that is not a
// regular file or is larger than menu_file_size_max, gives empty lists.
// When `trash` is given it receives the trash list; otherwise that list is dropped.
std::unique_ptr<MenuList> menu_file_read(const std::optional<std::string>& path,
                                         std::unique_ptr<MenuList>* trash = nullptr);

// A menu file read for editing: its lists, and whether the file is there but was not read whole (it
// could not be read, is not a regular file, is too large, or the parse stopped at damage). Saving over
// such a file keeps the old one beside it.
struct MenuFileLoad {
    std::unique_ptr<MenuList> main;
    std::unique_ptr<MenuList> trash;
    bool damaged = false;
};
MenuFileLoad menu_file_load(const std::optional<std::string>& path);

// One file of a save. A file without a path or a main list is left alone.
struct MenuFileSave {
    std::optional<std::string> path;
    const MenuList* main = nullptr;
    const MenuList* trash = nullptr;
    bool keep_old = false;  // copy the file there now to path + "~" first
};

// Writes every file or none. The file written is the one a symbolic link points to. The new contents
// of all files are first written beside them and synced; only when all are complete do they replace the
// old files (by rename, keeping the mode and, where allowed, the owner). A file with more than one hard
// link, or whose owner a new file could not get, is written in place instead, after the others are
// ready; if that fails, what was written in place is put back. A file that cannot be written (read-only,
// not a regular file, too heavy) fails the save before anything changes. Returns nothing on success,
// else a one-line message naming the file and the reason ("appmenu: Permission denied").
std::optional<std::string> menu_files_save(std::span<const MenuFileSave> files);

// Removes what an interrupted save of each file of `paths` left beside it (or beside the file a link
// points to): its temporaries "NAME.XXXXXX" and "NAME~.XXXXXX". A save runs it first; so does the start.
// A save running at the same time in another process then fails and keeps the old file.
void menu_file_remove_temporaries(std::span<const std::optional<std::string>> paths);

// One file alone, as menu_files_save does it; false on any failure or when `path` is absent.
bool menu_file_write(const std::optional<std::string>& path, const MenuList& main, const MenuList* trash);

}  // namespace vestrik
