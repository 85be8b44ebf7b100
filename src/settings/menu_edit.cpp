/*
 * Implements the edits of the settings window's menu trees and keeps each folder's entries and the
 * rows of the panes showing it in step. The tree queries walk with menu_tree_walk and keep their
 * own vector of lists or folders instead of recursing. Most pane operations start from
 * selected_entry, which maps the selected row back to its entry through PaneRows. They change the
 * pane's rows and repeat the change in the other pane when other_shows_same holds. Entries change
 * owner only by moving their unique_ptr, and the tree is usually changed last so that an early
 * return leaves tree and rows matching.
 */
#include "settings/menu_edit.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/icon_cache.h"

namespace vestrik {

namespace {

// Null when nothing is selected; otherwise the entry the selected row stands for, as the rows
// report it.
MenuEntry* selected_entry(Pane& pane)
{
    return pane.selected ? pane.rows->entry_of(pane.selected) : nullptr;
}

// Folders are compared by the address of their list, so this holds only when the other pane exists
// and shows that very list.
bool other_shows_same(const Pane& pane)
{
    return pane.other && pane.other->folder == pane.folder;
}

// Links `entry` into `list` before `before`, or at the end when `before` is not in the list.
void link_before(MenuList& list, const MenuEntry* before, std::unique_ptr<MenuEntry> entry)
{
    // A null `before` matches no entry, so the search ends at end() and the insert appends.
    auto where = std::find_if(list.entries.begin(), list.entries.end(),
                              [before](const auto& candidate) { return candidate.get() == before; });
    list.entries.insert(where, std::move(entry));
}

// Moves every command under `folder`, in depth-first order, to the end of the pane's folder with a new row
// each; the folders and separators under it die with `folder`.
void dissolve_into(Pane& pane, std::unique_ptr<MenuList> folder)
{
    // One list being walked and the index of its next slot; the vector acts as the stack, so depth
    // costs heap memory, not call frames.
    struct Level {
        MenuList* list;
        std::size_t next;
    };
    std::vector<Level> stack{{folder.get(), 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.list->entries.size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before anything is pushed. Taking the slot by reference lets a
        // command be moved straight out of it, leaving a null slot that is freed with `folder`.
        std::unique_ptr<MenuEntry>& slot = level.list->entries[level.next++];
        if (!slot) continue;
        if (slot->kind == MenuKind::command) {
            // Bound before the move so the row can still be made from the entry once the pane's
            // folder owns it.
            MenuEntry& entry = *slot;
            pane.folder->entries.push_back(std::move(slot));
            pane.rows->append(entry_row(pane, entry));
        } else if (slot->is_folder()) {
            // The child list is finished before the rest of this one: for [c1, F[c2], c3] the
            // commands arrive as c1, c2, c3.
            stack.push_back({slot->children.get(), 0});
        }
    }
    // `folder` and what is left in it (separators, folders, empty slots) are freed here.
}

// Any kind outside the three ranks with separators.
int sort_weight(MenuKind kind)
{
    switch (kind) {
    case MenuKind::folder: return 0;
    case MenuKind::command: return 1;
    case MenuKind::separator: return 2;
    }
    return 2;
}

// Folders, commands, separators; within a kind, entries without a name first, then by name as the menu
// sorts names (the user's collation, case aside).
bool sorts_before(const std::unique_ptr<MenuEntry>& a, const std::unique_ptr<MenuEntry>& b)
{
    // A nameless command against a folder named "B" gives weights 1 and 0, so the folder goes
    // first whatever the names.
    const int wa = sort_weight(a->kind), wb = sort_weight(b->kind);
    if (wa != wb) return wa < wb;
    // Two nameless entries compare equal, so the stable sort keeps their order.
    if (!b->name) return false;
    if (!a->name) return true;
    return menu_name_less(*a->name, *b->name);
}

}  // namespace

// ---- trees ----

MenuList* find_parent_list(MenuList& head, const MenuList* target)
{
    MenuList* found = nullptr;
    std::vector<MenuList*> lists{&head};  // lists[d]: the list holding the entries at depth d
    menu_tree_walk(head, [&](MenuEntry& entry, int depth) {
        // At depth d this keeps d + 1 lists and drops those of folders already left, so
        // lists.back() holds the current entry.
        lists.resize(static_cast<std::size_t>(depth) + 1);
        if (entry.children && entry.children.get() == target && entry.kind == MenuKind::folder) {
            found = lists.back();
            return MenuWalk::stop;
        }
        // Pushed after the check, so entries one level deeper find their list at index depth + 1.
        if (entry.is_folder()) lists.push_back(entry.children.get());
        return MenuWalk::into;
    });
    // Null when no folder entry under `head` owns `target`, which is also the result for `head`
    // itself.
    return found;
}

bool contains_folder(const MenuList& head, const MenuList* target)
{
    bool found = false;
    menu_tree_walk(head, [&](const MenuEntry& entry, int) {
        if (entry.is_folder() && entry.children.get() == target) {
            found = true;
            return MenuWalk::stop;
        }
        return MenuWalk::into;
    });
    return found;
}

std::optional<std::string> folder_path(const MenuList& root, const MenuList* target)
{
    std::vector<const MenuEntry*> way;  // the folders from the root down to the entry being visited
    std::optional<std::string> path;
    menu_tree_walk(root, [&](const MenuEntry& entry, int depth) {
        // Cut back to this entry's depth so that `way` holds only its ancestors before it is
        // added.
        way.resize(static_cast<std::size_t>(depth));
        // Entries that are not folders are neither matched nor entered.
        if (!entry.is_folder()) return MenuWalk::over;
        way.push_back(&entry);
        if (entry.children.get() != target) return MenuWalk::into;
        std::size_t length = 0;
        // Each folder adds a slash and its name, or one byte for "?": folders "A" and "Bc" give 2
        // + 3 = 5 bytes for "/A/Bc".
        for (const MenuEntry* folder : way) length += 1 + (folder->name ? folder->name->size() : 1);
        path.emplace();
        path->reserve(length);
        for (const MenuEntry* folder : way) {
            *path += '/';
            *path += folder->name ? *folder->name : "?";
        }
        return MenuWalk::stop;
    });
    return path;
}

std::string pane_label(const MenuTrees& trees, const MenuList* folder)
{
    if (folder == trees.trash.get()) return "Trash";
    if (folder == trees.menu_root.get()) return "/";
    if (folder == trees.left_box.get()) return "Taskbar Left";
    if (folder == trees.right_box.get()) return "Taskbar Right";
    return folder_path(*trees.menu_root, folder).value_or("??");
}

PaneRow entry_row(Pane& pane, MenuEntry& entry)
{
    // An empty icon name means the row has no icon.
    if (entry.kind == MenuKind::separator) return pane.rows->make_row(std::string(), "---Separator---", &entry);
    // A missing icon or name becomes an empty string.
    return pane.rows->make_row(entry.icon.value_or(""), entry.name.value_or(""), &entry);
}

std::unique_ptr<MenuEntry> new_command_entry()
{
    auto entry = std::make_unique<MenuEntry>();
    entry->kind = MenuKind::command;
    entry->name = "New Command";
    entry->icon = ":default-button.png";
    return entry;
}

std::unique_ptr<MenuEntry> new_folder_entry()
{
    auto entry = std::make_unique<MenuEntry>();
    entry->kind = MenuKind::folder;
    entry->name = "New Folder";
    entry->icon = ":folder.png";
    // A folder gets an empty list of its own, and that list's address is what names the folder to
    // the pane operations.
    entry->children = menu_list_new();
    return entry;
}

std::unique_ptr<MenuEntry> new_separator_entry()
{
    auto entry = std::make_unique<MenuEntry>();
    entry->kind = MenuKind::separator;
    return entry;
}

// ---- panes ----

void pane_show(Pane& pane, MenuList* folder)
{
    if (!folder) return;
    // clear frees every old row, so the selection is reset below rather than left on a freed row.
    pane.rows->clear();
    std::vector<PaneRow> rows;
    rows.reserve(folder->entries.size());
    // The rows are collected first so that append_all can repaint once.
    for (auto& entry : folder->entries) rows.push_back(entry_row(pane, *entry));
    pane.rows->append_all(rows);
    pane.selected = nullptr;
    pane.folder = folder;
    pane.rows->set_label(pane_label(*pane.trees, folder));
}

void pane_select(Pane& pane, PaneRow row)
{
    // Selecting the selected row again does nothing; a null row only clears the old highlight.
    if (row == pane.selected) return;
    if (pane.selected) pane.rows->set_highlight(pane.selected, false);
    pane.selected = row;
    if (row) pane.rows->set_highlight(row, true);
}

void pane_show_parent(Pane& pane)
{
    // The root has no parent. For the trash and the launcher boxes find_parent_list returns null,
    // so the pane stays as it is.
    if (pane.folder == pane.trees->menu_root.get()) return;
    if (MenuList* parent = find_parent_list(*pane.trees->menu_root, pane.folder)) pane_show(pane, parent);
}

void pane_open_selected(Pane& pane)
{
    MenuEntry* entry = selected_entry(pane);
    // Commands and separators do not open.
    if (entry && entry->is_folder()) pane_show(pane, entry->children.get());
}

void pane_insert_new(Pane& pane, std::unique_ptr<MenuEntry> entry)
{
    if (!entry || !pane.folder) return;
    MenuEntry& added = *entry;
    // Read before anything changes; the new entry goes just in front of it.
    MenuEntry* before = selected_entry(pane);
    if (before) {
        // The rows are placed first, while `entry` still owns the new entry; the other pane gains
        // a row only if it has one for `before`.
        pane.rows->insert_before(pane.selected, entry_row(pane, added));
        if (other_shows_same(pane)) {
            if (PaneRow other_row = pane.other->rows->find(before))
                pane.other->rows->insert_before(other_row, entry_row(*pane.other, added));
        }
        // The unique_ptr is moved into the tree only after both rows have been made from `added`.
        link_before(*pane.folder, before, std::move(entry));
    } else {
        pane.rows->append(entry_row(pane, added));
        if (other_shows_same(pane)) pane.other->rows->append(entry_row(*pane.other, added));
        pane.folder->entries.push_back(std::move(entry));
    }
}

void pane_move_across(Pane& pane)
{
    MenuList* target = pane.other ? pane.other->folder : nullptr;
    MenuEntry* entry = selected_entry(pane);
    // Nothing moves when there is no other pane or it shows this same folder.
    if (!entry || !target || target == pane.folder) return;
    if (entry->kind == MenuKind::separator) return;
    // A folder may not go into its own list or any folder beneath it: moving F into its subfolder
    // G is refused, so the tree keeps no cycle.
    if (entry->is_folder() && (entry->children.get() == target || contains_folder(*entry->children, target)))
        return;
    // A null result leaves tree and rows untouched.
    std::unique_ptr<MenuEntry> taken = menu_list_take(*pane.folder, entry);
    if (!taken) return;
    PaneRow row = pane.selected;
    // The same row object is moved into the other pane's list rather than rebuilt. Appended rows
    // lose their highlight, which is why the selection is cleared.
    pane.rows->remove(row);
    pane.other->rows->append(row);
    target->entries.push_back(std::move(taken));
    pane.selected = nullptr;
}

void pane_delete(Pane& pane)
{
    MenuEntry* entry = selected_entry(pane);
    // A pane showing the trash deletes nothing.
    if (!entry || pane.folder == pane.trees->trash.get()) return;
    Pane& other = *pane.other;

    if (entry->kind == MenuKind::separator) {
        // The other pane's row for the separator goes first, and its selection is dropped when it
        // pointed there.
        if (other_shows_same(pane)) {
            if (PaneRow row = other.rows->find(entry)) {
                if (row == other.selected) other.selected = nullptr;
                other.rows->remove(row);
                other.rows->free_row(row);
            }
        }
        pane.rows->remove(pane.selected);
        pane.rows->free_row(pane.selected);
        pane.selected = nullptr;
        menu_list_take(*pane.folder, entry);  // freed here
        return;
    }

    // The other pane is switched to the trash first, so it becomes the target of the move and of
    // the dissolved commands.
    if (other.folder != pane.trees->trash.get()) pane_show(other, pane.trees->trash.get());
    if (entry->kind == MenuKind::command) {
        // The trash was ruled out for this pane above, so after the switch the two panes show
        // different folders and the move can go through.
        pane_move_across(pane);
        return;
    }
    std::unique_ptr<MenuEntry> folder = menu_list_take(*pane.folder, entry);
    pane.rows->remove(pane.selected);
    pane.rows->free_row(pane.selected);
    pane.selected = nullptr;
    // The folder's commands go to the end of the trash with new rows. The folder entry itself is
    // freed when `folder` goes out of scope.
    if (folder && folder->children) dissolve_into(other, std::move(folder->children));
}

namespace {

// Moves the selected entry one place up (step -1) or down (step +1) in the tree and in the rows of both
// panes; the selection stays on it.
void pane_move_by(Pane& pane, int step)
{
    MenuEntry* entry = selected_entry(pane);
    if (!entry) return;
    const auto index = menu_list_index(*pane.folder, entry);
    // An entry at either end, or one not found, stays put: with 3 entries, index 2 and step +1
    // give 3 >= 3, so nothing moves.
    if (!index || (step < 0 && *index == 0) || (step > 0 && *index + 1 >= pane.folder->entries.size())) return;
    const std::size_t neighbour_index = step < 0 ? *index - 1 : *index + 1;
    MenuEntry* neighbour = pane.folder->entries[neighbour_index].get();
    // Moves `row` to just before `at` when going up and just after it when going down.
    auto place = [step](PaneRows& rows, PaneRow at, PaneRow row) {
        rows.remove(row);
        if (step < 0) rows.insert_before(at, row);
        else rows.insert_after(at, row);
    };

    PaneRow neighbour_row = pane.rows->find(neighbour);
    // Nothing has changed yet, so returning keeps tree and rows matching.
    if (!neighbour_row) return;
    place(*pane.rows, neighbour_row, pane.selected);
    // Reinserting a row loses its highlight, so it is set again.
    pane.rows->set_highlight(pane.selected, true);
    if (other_shows_same(pane)) {
        Pane& other = *pane.other;
        PaneRow r = other.rows->find(entry);
        PaneRow s = other.rows->find(neighbour);
        // The other pane is changed only when it has rows for both entries.
        if (r && s) {
            place(*other.rows, s, r);
            if (r == other.selected) other.rows->set_highlight(r, true);
        }
    }
    // The entries are swapped in the tree last, after the rows.
    std::swap(pane.folder->entries[*index], pane.folder->entries[neighbour_index]);
}

}  // namespace

void pane_move_up(Pane& pane)
{
    pane_move_by(pane, -1);
}

void pane_move_down(Pane& pane)
{
    pane_move_by(pane, +1);
}

void pane_sort(Pane& pane)
{
    if (!pane.folder) return;
    // Stable, so entries that compare equal keep their relative order.
    std::stable_sort(pane.folder->entries.begin(), pane.folder->entries.end(), sorts_before);
    // Both views are rebuilt from the sorted list, which also drops their selections.
    const bool both = other_shows_same(pane);
    pane_show(pane, pane.folder);
    if (both) pane_show(*pane.other, pane.folder);
}

void pane_refresh_entry(Pane& pane, MenuEntry& entry)
{
    PaneRow old_row = pane.rows->find(&entry);
    if (!old_row) return;
    if (entry.icon) icon_cache_forget(*entry.icon);  // the icon's file may have changed
    PaneRow new_row = entry_row(pane, entry);
    // The new row is inserted before the old one is removed, so it keeps the old row's place.
    pane.rows->insert_before(old_row, new_row);
    pane.rows->remove(old_row);
    pane.rows->free_row(old_row);
    // The selection moves to the new row and is highlighted again.
    if (old_row == pane.selected) {
        pane.selected = new_row;
        pane.rows->set_highlight(new_row, true);
    }
}

}  // namespace vestrik
