// The menu tree: folders, commands and separators, as read from and written to menu files.
//
// A list (`MenuList`) owns its entries in order; a folder owns its list through `children`, so a list's
// address names a folder for as long as the folder lives, even while entries move around it. Trees can be
// as deep as a file makes them: destruction and the walking helpers below never recurse, so a million
// nested folders cost memory but no stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vestrik {

enum class MenuKind : std::int32_t { command = 0, folder = 1, separator = 2 };

struct MenuList;

struct MenuEntry {
    std::optional<std::string> name;     // label in menus and in the editor
    std::optional<std::string> icon;     // theme name, file path, or built-in name starting with ':'
    std::optional<std::string> command;  // what a command entry runs
    std::optional<std::string> origin;   // ":internal", the desktop entry it was imported from, or empty
    std::unique_ptr<MenuList> children;  // a folder's entries; null for commands and separators
    // What an installed application brings beside its name, in memory only (the menu file keeps none of
    // it): its generic name and comment, shown as the row's tooltip, and its keywords, which searching
    // by typing also matches. Empty for the user's own entries.
    std::string tooltip;
    std::string keywords;
    MenuKind kind = MenuKind::command;

    bool is_folder() const { return kind == MenuKind::folder && children != nullptr; }
};

struct MenuList {
    std::vector<std::unique_ptr<MenuEntry>> entries;

    MenuList() = default;
    MenuList(const MenuList&) = delete;
    MenuList& operator=(const MenuList&) = delete;
    MenuList(MenuList&&) = default;
    MenuList& operator=(MenuList&&) = default;
    ~MenuList();  // frees nested folders with a work list instead of recursion

    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
};

// A new empty list (what a folder's `children` holds, and what the reader returns).
std::unique_ptr<MenuList> menu_list_new();

// The order of names in menus: the collation of the current LC_COLLATE locale, ignoring case. Names are
// read as UTF-8 (a byte that is not valid UTF-8 stands for U+FFFD), up to a NUL byte, and only their
// first 4096 characters count. In the C or POSIX locale it is the byte order of the first 4096 bytes with
// ASCII letters folded, so "evilwm" comes before "Tint2". Names that compare equal (such as "Tint2" and
// "tint2") keep the order they come in wherever the menu sorts.
bool menu_name_less(std::string_view a, std::string_view b);

// Creates a command entry (kind command, nothing but name and icon set) in `list` and returns it. Unsorted,
// it goes to the end. Sorted, it goes before the first entry whose name comes after it by menu_name_less
// (a missing name counts as empty), so entries of equal name stay in the order they were added.
MenuEntry& menu_entry_add(MenuList& list, std::optional<std::string> name, std::optional<std::string> icon,
                          bool sorted);

// Creates a folder entry at the end of `list`, with an empty `children` list.
MenuEntry& menu_folder_add(MenuList& list, std::optional<std::string> name, std::optional<std::string> icon);

// Position of `entry` in `list`, or nullopt when it is not a direct entry of it.
std::optional<std::size_t> menu_list_index(const MenuList& list, const MenuEntry* entry);

// Unlinks `entry` from `list` and hands it over; null when it is not a direct entry of `list`.
std::unique_ptr<MenuEntry> menu_list_take(MenuList& list, const MenuEntry* entry);

// What the walk does after visiting an entry.
enum class MenuWalk {
    into,  // go into the entry when it is a folder, then on
    over,  // skip whatever the entry holds and go on
    stop,  // end the walk
};

// Depth-first walk in list order, without recursion. `enter(entry, depth)` sees every entry (depth 0 for
// the entries of `list`) and returns a MenuWalk; after the entries of a folder that was gone into,
// `leave(folder, depth)` is called with the folder's own depth. `List` is MenuList or const MenuList.
// The walk holds positions in the lists: entries may be changed but not added, moved or removed.
template <class List, class Enter, class Leave>
void menu_tree_walk(List& list, Enter&& enter, Leave&& leave)
{
    using Entry = std::conditional_t<std::is_const_v<List>, const MenuEntry, MenuEntry>;
    struct Level {
        List* list;
        std::size_t next;
        Entry* folder;
    };
    std::vector<Level> stack{{&list, 0, nullptr}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.list->entries.size()) {
            Entry* folder = level.folder;
            stack.pop_back();
            if (folder != nullptr) leave(*folder, static_cast<int>(stack.size()) - 1);
            continue;
        }
        Entry& entry = *level.list->entries[level.next++];
        const MenuWalk what = enter(entry, static_cast<int>(stack.size()) - 1);
        if (what == MenuWalk::stop) return;
        if (what == MenuWalk::into && entry.is_folder()) stack.push_back({entry.children.get(), 0, &entry});
    }
}

template <class List, class Enter>
void menu_tree_walk(List& list, Enter&& enter)
{
    menu_tree_walk(list, std::forward<Enter>(enter), [](auto&, int) {});
}

// True when both trees hold the same entries (kinds, texts, absent versus empty, folder contents) in the
// same order.
bool menu_tree_equal(const MenuList& a, const MenuList& b);

// Number of entries at every depth under `list`.
std::size_t menu_tree_count(const MenuList& list);

}  // namespace vestrik
