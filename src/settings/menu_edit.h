// The editing model of the settings window: four menu trees (the application menu, its trash and the two
// launcher boxes) seen through two panes, each showing the entries of one folder as rows.
//
// Every operation keeps the tree and the rows of both panes consistent: when the other pane shows the same
// folder it gets the same change. The rows are reached only through `PaneRows`, so the model runs without
// an X server (a fake in the unit tests, the list widget in the window). Folders are named by the address
// of their `children` list, which stays put while entries move. Nothing here recurses over the depth of a
// tree.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/draw.h"
#include "menu/menu_entry.h"

namespace vestrik {

// One row of a pane, opaque to the model; its user data is the entry it shows.
using PaneRow = void*;

// What a pane needs from its list of rows. Every change repaints the list; a row that is appended or
// inserted loses its highlight.
class PaneRows {
public:
    virtual ~PaneRows() = default;
    // A new row, not yet in the list, showing the icon named `icon` (none when empty) and `text`,
    // standing for `entry`. A row may load its icon and draw its text only when it first shows.
    virtual PaneRow make_row(const std::string& icon, const std::string& text, MenuEntry* entry) = 0;
    virtual void clear() = 0;  // frees every row
    virtual void append(PaneRow row) = 0;
    // Appends rows in order; a list may repaint once for all of them.
    virtual void append_all(const std::vector<PaneRow>& rows)
    {
        for (PaneRow row : rows) append(row);
    }
    virtual void insert_before(PaneRow before, PaneRow row) = 0;
    virtual void insert_after(PaneRow after, PaneRow row) = 0;
    virtual void remove(PaneRow row) = 0;  // the row is not freed
    virtual void free_row(PaneRow row) = 0;
    virtual PaneRow find(const MenuEntry* entry) = 0;  // the first row for `entry`, or null
    virtual MenuEntry* entry_of(PaneRow row) = 0;
    virtual void set_highlight(PaneRow row, bool on) = 0;
    // Shows the pane's path label.
    virtual void set_label(const std::string& text) = 0;
};

// The four trees a settings window edits.
struct MenuTrees {
    std::unique_ptr<MenuList> menu_root = menu_list_new();
    std::unique_ptr<MenuList> trash = menu_list_new();
    std::unique_ptr<MenuList> left_box = menu_list_new();
    std::unique_ptr<MenuList> right_box = menu_list_new();
};

struct SettingsWindow;

// One of the two folder views of a settings window.
struct Pane {
    Pane* other = nullptr;
    MenuTrees* trees = nullptr;
    SettingsWindow* owner = nullptr;  // the window holding the pane; not used by the model
    PaneRows* rows = nullptr;
    PaneRow selected = nullptr;   // the highlighted row, or null
    MenuList* folder = nullptr;   // the folder whose entries the pane shows
};

// ---- trees ----

// The list that holds the folder entry whose `children` is `target`, searched depth-first from `head`.
MenuList* find_parent_list(MenuList& head, const MenuList* target);

// True when some folder at any depth under `head` has `children` equal to `target`.
bool contains_folder(const MenuList& head, const MenuList* target);

// "/A/B" for the folder `target` under `root` ("?" for a folder without a name), or nothing when no
// folder under `root` has it as its list.
std::optional<std::string> folder_path(const MenuList& root, const MenuList* target);

// The label of a pane showing `folder`: "Trash", "/", "Taskbar Left", "Taskbar Right", a path, or "??".
std::string pane_label(const MenuTrees& trees, const MenuList* folder);

// A new row of `pane` for `entry`: "---Separator---" without icon for a separator, else its icon and name.
// The icon is read (through the shared icon cache, at 16 x 16) only when the row is drawn.
PaneRow entry_row(Pane& pane, MenuEntry& entry);

// The entries the settings window's creation buttons make (not yet in any list).
std::unique_ptr<MenuEntry> new_command_entry();
std::unique_ptr<MenuEntry> new_folder_entry();
std::unique_ptr<MenuEntry> new_separator_entry();

// ---- panes ----

void pane_show(Pane& pane, MenuList* folder);
void pane_select(Pane& pane, PaneRow row);
void pane_show_parent(Pane& pane);
void pane_open_selected(Pane& pane);
// Links `entry` just before the selected entry, or at the end of the folder when nothing is selected.
void pane_insert_new(Pane& pane, std::unique_ptr<MenuEntry> entry);
// Moves the selected entry to the end of the folder the other pane shows.
void pane_move_across(Pane& pane);
// Moves the selected command into the trash; a folder's commands go there, its folders and separators
// are freed; a separator is freed.
void pane_delete(Pane& pane);
void pane_move_up(Pane& pane);
void pane_move_down(Pane& pane);
// Folders first, then commands, then separators; each group by name, byte order, nameless first.
void pane_sort(Pane& pane);
// Renders the row of `entry` again after it changed, keeping the selection on it.
void pane_refresh_entry(Pane& pane, MenuEntry& entry);

}  // namespace vestrik
