// The settings window: the editor of the application menu, its trash and the two launcher boxes.
//
// A managed 640 x 480 top-level window titled "Vestrik Settings": a fixed picture with 32 buttons, two
// panes (list widgets over the editing model) and their path labels. Done writes the three menu files
// (all of them or none) and calls the completion callback; a close request from the window manager
// discards every change. There is one window at a time: opening it again raises the open one. The
// window owns the dialogs opened over it (entry editor, scan dialog, and their choosers) and releases
// them before its own widgets and trees, so nothing still queued for a dialog can reach freed state.
// Keys arrive at the window wherever the pointer is and go to its topmost dialog.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "core/paths.h"
#include "core/surface.h"
#include "settings/text_input.h"
#include "settings/dialog_button.h"
#include "settings/dialog_picture.h"
#include "settings/entry_editor.h"
#include "settings/list_widget.h"
#include "settings/menu_edit.h"
#include "settings/scan_dialog.h"

namespace vestrik {

inline constexpr int kSettingsWidth = 640;
inline constexpr int kSettingsHeight = 480;

// Button codes.
enum SettingsCode : int {
    kShowLeftA = 0, kShowRightA = 1, kShowLeftB = 2, kShowRightB = 3,
    kShowRootA = 4, kParentA = 5, kShowTrashA = 6, kShowRootB = 7, kParentB = 8, kShowTrashB = 9,
    kDeleteA = 10, kEditA = 11, kAcrossA = 12, kDeleteB = 13, kEditB = 14, kAcrossB = 15,
    kNewFolderA = 16, kNewItemA = 17, kNewSepA = 18, kNewFolderB = 19, kNewItemB = 20, kNewSepB = 21,
    kDone = 22, kScan = 23,
    kMoveUpA = 24, kMoveDownA = 25, kSortA = 26, kOpenA = 27,
    kMoveUpB = 28, kMoveDownB = 29, kSortB = 30, kOpenB = 31,
};

enum class SettingsAction {
    show_left, show_right, show_root, show_trash, parent, sort, move_up, move_down, remove, open, edit, across,
    new_item, new_folder, new_separator, done, scan,
};

// Lists on which a button does nothing: never, the trash and both launcher boxes, or the trash.
enum class SettingsRefuse { never, lists, trash };

// One button of the window: where it is and its code, what the picture shows on it, and what it does to
// which pane (0 A, 1 B, -1 the window).
struct SettingsButton {
    DialogButton rect;
    std::string_view label;
    PictureGlyph glyph;
    int pane;
    SettingsAction action;
    SettingsRefuse refuse = SettingsRefuse::never;
};

namespace settings_table {
using A = SettingsAction;
using R = SettingsRefuse;
constexpr PictureGlyph kNoGlyph = PictureGlyph::none;
// Searched in this order; every button is 62 x 24.
inline constexpr SettingsButton kButtons[] = {
    {{4, 5, 62, 24, kShowLeftA}, "Left", kNoGlyph, 0, A::show_left},
    {{69, 5, 62, 24, kShowRightA}, "Right", kNoGlyph, 0, A::show_right},
    {{509, 5, 62, 24, kShowLeftB}, "Left", kNoGlyph, 1, A::show_left},
    {{574, 5, 62, 24, kShowRightB}, "Right", kNoGlyph, 1, A::show_right},
    {{4, 32, 62, 24, kShowRootA}, "Root", kNoGlyph, 0, A::show_root},
    {{69, 32, 62, 24, kParentA}, "Up", kNoGlyph, 0, A::parent, R::lists},
    {{134, 32, 62, 24, kShowTrashA}, "Trash", kNoGlyph, 0, A::show_trash},
    {{444, 32, 62, 24, kShowRootB}, "Root", kNoGlyph, 1, A::show_root},
    {{509, 32, 62, 24, kParentB}, "Up", kNoGlyph, 1, A::parent, R::lists},
    {{574, 32, 62, 24, kShowTrashB}, "Trash", kNoGlyph, 1, A::show_trash},
    {{4, 396, 62, 24, kSortA}, "Sort", kNoGlyph, 0, A::sort},
    {{134, 396, 62, 24, kMoveUpA}, "Up", kNoGlyph, 0, A::move_up},
    {{199, 396, 62, 24, kMoveDownA}, "Down", kNoGlyph, 0, A::move_down},
    {{574, 396, 62, 24, kSortB}, "Sort", kNoGlyph, 1, A::sort},
    {{379, 396, 62, 24, kMoveUpB}, "Up", kNoGlyph, 1, A::move_up},
    {{444, 396, 62, 24, kMoveDownB}, "Down", kNoGlyph, 1, A::move_down},
    {{4, 424, 62, 24, kDeleteA}, "Delete", kNoGlyph, 0, A::remove},
    {{69, 424, 62, 24, kOpenA}, "Open", kNoGlyph, 0, A::open},
    {{134, 424, 62, 24, kEditA}, "Edit", kNoGlyph, 0, A::edit},
    {{199, 424, 62, 24, kAcrossA}, "", PictureGlyph::arrow_right, 0, A::across},
    {{379, 424, 62, 24, kAcrossB}, "", PictureGlyph::arrow_left, 1, A::across},
    {{444, 424, 62, 24, kEditB}, "Edit", kNoGlyph, 1, A::edit},
    {{509, 424, 62, 24, kOpenB}, "Open", kNoGlyph, 1, A::open},
    {{574, 424, 62, 24, kDeleteB}, "Delete", kNoGlyph, 1, A::remove},
    {{293, 436, 62, 24, kDone}, "Done", kNoGlyph, -1, A::done},
    {{293, 408, 62, 24, kScan}, "Scan", kNoGlyph, -1, A::scan},
    {{69, 452, 62, 24, kNewItemA}, "Item", kNoGlyph, 0, A::new_item, R::trash},
    {{134, 452, 62, 24, kNewFolderA}, "Folder", kNoGlyph, 0, A::new_folder, R::lists},
    {{199, 452, 62, 24, kNewSepA}, "Sep.", kNoGlyph, 0, A::new_separator, R::lists},
    {{379, 452, 62, 24, kNewSepB}, "Sep.", kNoGlyph, 1, A::new_separator, R::lists},
    {{444, 452, 62, 24, kNewFolderB}, "Folder", kNoGlyph, 1, A::new_folder, R::lists},
    {{509, 452, 62, 24, kNewItemB}, "Item", kNoGlyph, 1, A::new_item, R::trash},
};

template <std::size_t N>
constexpr std::array<DialogButton, N> rects(const SettingsButton (&table)[N])
{
    std::array<DialogButton, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = table[i].rect;
    return out;
}
}  // namespace settings_table

inline constexpr std::span<const SettingsButton> kSettingsTable = settings_table::kButtons;
// The rectangles and codes alone, as dialog_button_press takes them.
inline constexpr std::array<DialogButton, std::size(settings_table::kButtons)> kSettingsButtons =
    settings_table::rects(settings_table::kButtons);

// Where the panes' lists and path labels lie, pane A then pane B.
inline constexpr std::array<Rect, 2> kSettingsLists{{{5, 88, 309, 303}, {327, 88, 308, 303}}};
inline constexpr std::array<Rect, 2> kSettingsLabels{{{5, 60, 234, 22}, {401, 60, 234, 22}}};

// Where the window writes its message, centred under the heading: between the two rows of buttons, and
// when it needs a second line, between the two path labels. A message longer than both ends with "…".
inline constexpr std::array<Rect, 2> kSettingsMessageLines{{{200, 33, 240, 22}, {242, 60, 156, 22}}};
inline constexpr Rect kSettingsMessage = kSettingsMessageLines[0];

// The lines a message is shown in, one per rectangle at most (at a factor, the rectangles and the font
// are that many times larger).
std::vector<std::string> settings_message_lines(std::string_view text, int factor = 1);

// The background picture, drawn from the tables above.
const DialogPicture& settings_picture();

// How many times its picture the window is drawn at on a screen of `scale` (the configuration's): the
// whole part of it from 2 up, else 1.
int settings_window_factor(double scale);
// A rectangle of the tables above at that factor.
Rect settings_scaled(const Rect& r, int factor);

// Rows the model holds outside any list: made and not yet inserted, or removed and not yet freed (or put
// into the other pane's list). Shared by both panes of a window and freed with it. Kept by address, so
// that taking one back costs the same however many there are: a pane showing a folder of 200 000
// entries makes them all before it takes them.
using LooseRows = std::unordered_map<const ListRow*, std::unique_ptr<ListRow>>;

// The rows of a pane kept in a list widget.
class ListPaneRows final : public PaneRows {
public:
    ListWidgetPtr list;
    ::Window window = 0;        // the settings window, for the path label
    Surface* surface = nullptr;
    Rect label{};
    int factor = 1;             // of the window: rows and label text at this many times their size
    LooseRows* loose = nullptr;

    PaneRow make_row(const std::string& icon, const std::string& text, MenuEntry* entry) override;
    void clear() override;
    void append(PaneRow row) override;
    void append_all(const std::vector<PaneRow>& rows) override;
    void insert_before(PaneRow before, PaneRow row) override;
    void insert_after(PaneRow after, PaneRow row) override;
    void remove(PaneRow row) override;
    void free_row(PaneRow row) override;
    PaneRow find(const MenuEntry* entry) override;
    MenuEntry* entry_of(PaneRow row) override;
    void set_highlight(PaneRow row, bool on) override;
    void set_label(const std::string& text) override;

private:
    std::unique_ptr<ListRow> take_loose(PaneRow row);
};

// Done wrote the menu files: `saved` holds the trees it wrote (the window is gone by then), for the panel
// to show without reading the files back.
using SettingsDone = void (*)(void* user_data, MenuTrees& saved);

// The settings window. It owns its window, surface, list widgets, handlers, dialogs and trees.
struct SettingsWindow : MenuTrees {
    ::Window window = 0;
    SurfacePtr surface;
    int factor = 1;                         // settings_window_factor: the window, its picture, its
                                            // buttons, lists and labels at this many times their size
    std::vector<DialogButton> buttons;      // kSettingsButtons at the factor
    DialogButton pressed = kNoDialogButton;
    LooseRows loose_rows;
    std::array<Pane, 2> panes{};            // A on the left, B on the right
    std::array<ListPaneRows, 2> pane_rows{};
    int active_pane = 0;                    // where the arrow keys, Return and Delete act
    std::optional<std::string> menu_path;   // the application menu file
    std::array<std::optional<std::string>, 2> box_files;  // of launcher boxes 0 (left) and 1 (right)
    // The directory lists of the scan dialog: the configuration's when the window opened, then as the
    // dialog edits them. They are the window's own, so a reload of the configuration keeps the edits and
    // the edits never reach the configuration.
    std::vector<std::string> shortcut_dirs;
    std::vector<std::string> icon_dirs;
    std::array<bool, 3> damaged{};          // appmenu, leftbox, rightbox: kept as "name~" by Done
    std::string message;                    // the message shown, or empty
    SettingsDone on_done = nullptr;
    void* on_done_data = nullptr;
    ::Time user_time = CurrentTime;         // of the press or key that last asked for the window
    TextInputPtr text_input;                // keys of the window, for whichever dialog is on top
    // The dialogs over the window; at most one of them is open (each covers the whole window). They
    // come after everything they reach, so they are released first.
    EntryEditorPtr editor;
    ScanDialogPtr scan;

    SettingsWindow() = default;
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;
    ~SettingsWindow();  // handlers, dialogs, lists, surface, window, then the trees
};

// Opens the settings window at (x, y) of `parent` over the three menu files of `files` (the application
// menu and the launcher boxes; an absent path is neither read nor written), with copies of the
// directory lists of `config` for the scan dialog; when one is open
// already, raises and focuses that one instead and returns it. `on_done(on_done_data, saved)` is called
// after Done has written the files, with what it wrote. `time` is the X time of the press or key that
// asked for the window (CurrentTime when unknown): the window carries it as its user time and asks to be
// activated with it once mapped, so that window managers give it the focus.
SettingsWindow* open_settings_window(::Window parent, int x, int y, const ConfigPaths& files,
                                     const PanelConfig& config, SettingsDone on_done, void* on_done_data,
                                     ::Time time = CurrentTime);

// What a window opened over an empty or missing menu file shows instead of only "Vestrik Settings":
// the applications the panel's menu offers on a first start, so that Done keeps them. Null: nothing.
using SettingsFirstMenu = std::unique_ptr<MenuList> (*)();
void settings_window_set_first_menu(SettingsFirstMenu first_menu);

// The open settings window, or null.
SettingsWindow* settings_window_current();

// Runs the action of a button code, as a release on that button does.
void settings_window_action(SettingsWindow& sw, int code);

// The message shown in the window (after a failed Done, or about a damaged file); empty for none.
const std::string& settings_window_message(const SettingsWindow& sw);

// Asks for the text of a selection (XA_PRIMARY, or the CLIPBOARD atom) as UTF-8; when it comes, the
// topmost dialog's focused field gets it.
void settings_request_paste(SettingsWindow& sw, ::Atom selection, ::Time time);
::Atom settings_clipboard_atom();

}  // namespace vestrik
