// Finding command entries of a menu tree by a typed text, for searching a menu by typing.
#pragma once

#include "menu/menu_entry.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace vestrik {

// Folders nested deeper than this are not searched (the application menu shows them empty too).
inline constexpr int kMenuSearchMaxDepth = 32;

// The command entries at any depth (below `max_depth` levels of folders) whose name or keywords contain
// `query`, letters compared case-insensitively, at most `limit` of them, best first: a name that starts
// with the query, then a word of the name that does, then a name that holds it anywhere, then a keyword
// that starts with it, then a keyword that holds it; ties in menu order. Entries without a command are
// passed over, and an entry of the same name and command as a better one is not repeated. An empty
// query finds nothing. The entry of the installed applications is never found itself: the entries of
// `installed` (their category folders) are searched in its place. The pointers are into `root` and
// `installed`.
std::vector<const MenuEntry*> menu_search(const MenuList& root, std::string_view query, std::size_t limit,
                                          int max_depth = kMenuSearchMaxDepth,
                                          const MenuList* installed = nullptr);

}  // namespace vestrik
