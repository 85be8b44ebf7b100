// The entry editor: a 640 x 480 dialog laid over the settings window that edits the name and icon of a
// command or folder, and the command text of a command. OK (or Return) applies the fields to the entry
// and refreshes its rows in both panes; Cancel (or Escape) leaves the entry as it was. The Browse
// buttons fill the icon and command fields from the icon and file choosers.
#pragma once

#include "menu/menu_entry.h"
#include "settings/dialog_button.h"
#include "settings/dialog_picture.h"
#include "settings/dialog_key.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <string_view>

namespace vestrik {

struct SettingsWindow;

// Codes of the editor's buttons.
enum EntryEditorCode : int { kEditorOk = 'O', kEditorCancel = 'C', kEditorIcon = 'I', kEditorCommand = 'E' };

// A folder uses the first three buttons, a command all four.
inline constexpr std::array<DialogButton, 4> kEntryEditorButtons{{
    {238, 259, 74, 26, kEditorOk},
    {321, 259, 74, 26, kEditorCancel},
    {468, 191, 74, 26, kEditorIcon},
    {468, 221, 74, 26, kEditorCommand},
}};

// The name, icon and command fields, in Tab order; a folder has no command field.
inline constexpr std::array<Rect, 3> kEntryEditorFields{{
    {162, 162, 300, 24},
    {162, 192, 300, 24},
    {162, 222, 300, 24},
}};

// What a folder's editor paints white: the command label, field and Browse button.
inline constexpr Rect kEntryEditorFolderMask{73, 221, 469, 26};


struct EntryEditor;
struct TextEntry;
void entry_editor_destroy(EntryEditor* editor);
struct EntryEditorDeleter {
    void operator()(EntryEditor* editor) const { entry_editor_destroy(editor); }
};
// The settings window owns its editor and releases it (handlers first, then its chooser, fields and
// window) before anything the editor reaches.
using EntryEditorPtr = std::unique_ptr<EntryEditor, EntryEditorDeleter>;

// Opens the editor over the settings window on `entry` and gives it to the window, which owns it (and
// the trees holding the entry). Separators have nothing to edit and get no dialog. Returns the dialog
// window, or 0.
::Window open_entry_editor(SettingsWindow& owner, MenuEntry& entry);

// A key the settings window received while the editor is its topmost dialog; with a chooser open the
// chooser gets it instead.
void entry_editor_key(EntryEditor& editor, const DialogKey& key);
// The field `index` (0 name, 1 icon, 2 command), or null when the editor has none there.
TextEntry* entry_editor_field(EntryEditor& editor, int index);
// Text pasted from a selection, for the focused field (nothing while a chooser covers it).
void entry_editor_paste(EntryEditor& editor, std::string_view text);

}  // namespace vestrik
