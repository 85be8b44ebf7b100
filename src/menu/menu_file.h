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
#include <string>
#include <string_view>

#include "menu/menu_entry.h"

namespace vestrik {

// Longest text a string record holds; longer texts are cut to it when written.
inline constexpr std::size_t menu_file_text_max = 65534;

// Largest menu file read (16 MiB); a larger one, like any file that is not a regular file, reads as empty.
inline constexpr std::size_t menu_file_size_max = std::size_t{16} << 20;

// Most entries (commands, folders, separators, trash commands) kept from one file; records after the
// limit are ignored, so a file of tiny records cannot cost far more memory than its own size.
inline constexpr std::size_t menu_file_entries_max = 16384;

// Builds the tree held by `data`. Commands of 'H' records go to `trash`. Damage (a short string, a string
// without its zero byte, an unknown tag) ends the parse: what was complete stays, including an open folder
// with the entries read so far. Bytes after the top-level 'E' are ignored, and so are the records after
// the first menu_file_entries_max entries.
std::unique_ptr<MenuList> menu_file_parse(std::string_view data, MenuList& trash);

// The bytes of a file holding `main` and, when given, `trash` (its commands as 'H' records; folders and
// separators in it as ordinary records, so they come back at the end of the main list).
std::string menu_file_encode(const MenuList& main, const MenuList* trash);

// Reads a menu file; never null. A missing path, a file that cannot be opened or read, that is not a
// regular file or is larger than menu_file_size_max, gives empty lists.
// When `trash` is given it receives the trash list; otherwise that list is dropped.
std::unique_ptr<MenuList> menu_file_read(const std::optional<std::string>& path,
                                         std::unique_ptr<MenuList>* trash = nullptr);

// Replaces the file at `path` (the file a symbolic link points to, when it is one) with `main` and `trash`:
// the bytes go to a temporary file in the same directory, which is synced and renamed over the old file,
// so a failure leaves the old file whole and the temporary file removed. The new file keeps the old
// file's permission bits, or gets 0600. Returns false on any failure, or when `path` is absent.
bool menu_file_write(const std::optional<std::string>& path, const MenuList& main, const MenuList* trash);

}  // namespace vestrik
