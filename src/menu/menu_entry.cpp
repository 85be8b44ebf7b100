#include "menu/menu_entry.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace vestrik {

MenuList::~MenuList()
{
    // Detach every nested list before it dies, so each destructor below meets entries without children
    // and the depth of the tree never turns into depth of the stack.
    std::vector<std::unique_ptr<MenuList>> pending;
    for (auto& entry : entries)
        if (entry && entry->children) pending.push_back(std::move(entry->children));
    while (!pending.empty()) {
        std::unique_ptr<MenuList> list = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : list->entries)
            if (entry && entry->children) pending.push_back(std::move(entry->children));
    }
}

std::unique_ptr<MenuList> menu_list_new()
{
    return std::make_unique<MenuList>();
}

MenuEntry& menu_entry_add(MenuList& list, std::optional<std::string> name, std::optional<std::string> icon,
                          bool sorted)
{
    auto entry = std::make_unique<MenuEntry>();
    entry->name = std::move(name);
    entry->icon = std::move(icon);
    auto where = list.entries.end();
    if (sorted) {
        const std::string_view key = entry->name ? std::string_view(*entry->name) : std::string_view();
        where = std::find_if(list.entries.begin(), list.entries.end(), [key](const auto& other) {
            const std::string_view other_name = other->name ? std::string_view(*other->name) : std::string_view();
            return other_name.compare(key) > 0;
        });
    }
    return **list.entries.insert(where, std::move(entry));
}

MenuEntry& menu_folder_add(MenuList& list, std::optional<std::string> name, std::optional<std::string> icon)
{
    MenuEntry& folder = menu_entry_add(list, std::move(name), std::move(icon), false);
    folder.kind = MenuKind::folder;
    folder.children = menu_list_new();
    return folder;
}

std::optional<std::size_t> menu_list_index(const MenuList& list, const MenuEntry* entry)
{
    const auto it = std::find_if(list.entries.begin(), list.entries.end(),
                                 [entry](const auto& candidate) { return candidate.get() == entry; });
    if (it == list.entries.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.entries.begin());
}

std::unique_ptr<MenuEntry> menu_list_take(MenuList& list, const MenuEntry* entry)
{
    const auto index = menu_list_index(list, entry);
    if (!index) return nullptr;
    const auto it = list.entries.begin() + static_cast<std::ptrdiff_t>(*index);
    std::unique_ptr<MenuEntry> taken = std::move(*it);
    list.entries.erase(it);
    return taken;
}

bool menu_tree_equal(const MenuList& a, const MenuList& b)
{
    std::vector<std::pair<const MenuList*, const MenuList*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->entries.size() != y->entries.size()) return false;
        for (std::size_t i = 0; i < x->entries.size(); ++i) {
            const MenuEntry& p = *x->entries[i];
            const MenuEntry& q = *y->entries[i];
            if (p.kind != q.kind || p.name != q.name || p.icon != q.icon || p.command != q.command ||
                p.origin != q.origin || (p.children == nullptr) != (q.children == nullptr))
                return false;
            if (p.children) pending.emplace_back(p.children.get(), q.children.get());
        }
    }
    return true;
}

std::size_t menu_tree_count(const MenuList& list)
{
    std::size_t count = 0;
    menu_tree_walk(list, [&count](const MenuEntry&, int) {
        ++count;
        return MenuWalk::into;
    });
    return count;
}

}  // namespace vestrik
