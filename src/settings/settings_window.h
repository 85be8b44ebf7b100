// The settings window: the editor of the application menu, its trash and the two launcher boxes.
//
// A managed 640 x 480 top-level window titled "Vestrik Settings": a fixed picture with 32 buttons, two
// panes (list widgets over the editing model) and their path labels. Done writes the three menu files
// and calls the completion callback; a close request from the window manager discards every change.
// Each open window holds its own copies of the four trees; several may be open at once.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "core/surface.h"
#include "settings/dialog_button.h"
#include "settings/dialog_picture.h"
#include "settings/list_widget.h"
#include "settings/menu_edit.h"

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

// Searched in this order; every button is 62 x 24.
inline constexpr std::array<DialogButton, 32> kSettingsButtons{{
    {4, 5, 62, 24, kShowLeftA},      {69, 5, 62, 24, kShowRightA},    {509, 5, 62, 24, kShowLeftB},
    {574, 5, 62, 24, kShowRightB},   {4, 32, 62, 24, kShowRootA},     {69, 32, 62, 24, kParentA},
    {134, 32, 62, 24, kShowTrashA},  {444, 32, 62, 24, kShowRootB},   {509, 32, 62, 24, kParentB},
    {574, 32, 62, 24, kShowTrashB},  {4, 396, 62, 24, kSortA},        {134, 396, 62, 24, kMoveUpA},
    {199, 396, 62, 24, kMoveDownA},  {574, 396, 62, 24, kSortB},      {379, 396, 62, 24, kMoveUpB},
    {444, 396, 62, 24, kMoveDownB},  {4, 424, 62, 24, kDeleteA},      {69, 424, 62, 24, kOpenA},
    {134, 424, 62, 24, kEditA},      {199, 424, 62, 24, kAcrossA},    {379, 424, 62, 24, kAcrossB},
    {444, 424, 62, 24, kEditB},      {509, 424, 62, 24, kOpenB},      {574, 424, 62, 24, kDeleteB},
    {293, 436, 62, 24, kDone},       {293, 408, 62, 24, kScan},       {69, 452, 62, 24, kNewItemA},
    {134, 452, 62, 24, kNewFolderA}, {199, 452, 62, 24, kNewSepA},    {379, 452, 62, 24, kNewSepB},
    {444, 452, 62, 24, kNewFolderB}, {509, 452, 62, 24, kNewItemB},
}};

// Where the panes' lists and path labels lie, pane A then pane B.
inline constexpr std::array<ListRect, 2> kSettingsLists{{{5, 88, 309, 303}, {327, 88, 308, 303}}};
inline constexpr std::array<ListRect, 2> kSettingsLabels{{{5, 60, 234, 22}, {401, 60, 234, 22}}};

// The background picture, drawn from the tables above.
const DialogPicture& settings_picture();

// Rows the model holds outside any list: made and not yet inserted, or removed and not yet freed (or put
// into the other pane's list). Shared by both panes of a window and freed with it.
using LooseRows = std::vector<std::unique_ptr<ListRow>>;

// The rows of a pane kept in a list widget.
class ListPaneRows final : public PaneRows {
public:
    ListWidget* list = nullptr;
    ::Window window = 0;        // the settings window, for the path label
    Surface* surface = nullptr;
    ListRect label{};
    LooseRows* loose = nullptr;

    PaneRow make_row(const Image* icon, const std::string& text, MenuEntry* entry) override;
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

using SettingsDone = void (*)(void* user_data);

// One open settings window. It owns its window, surface, list widgets, handlers and trees, and is
// released by Done or by the window manager's close request.
struct SettingsWindow : MenuTrees {
    ::Window window = 0;
    SurfacePtr surface;
    DialogButton pressed = kNoDialogButton;
    LooseRows loose_rows;
    std::array<Pane, 2> panes{};            // A on the left, B on the right
    std::array<ListPaneRows, 2> pane_rows{};
    const PanelConfig* config = nullptr;    // not owned
    std::optional<std::string> menu_path;   // the application menu file
    SettingsDone on_done = nullptr;
    void* on_done_data = nullptr;

    SettingsWindow() = default;
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;
    ~SettingsWindow();  // destroys the lists and the surface, removes the handlers
};

// Opens a settings window at (x, y) of `parent` over the menu file `menu_path` and the launcher box files
// named by `config`. `on_done(on_done_data)` is called after Done has written the files.
SettingsWindow* open_settings_window(::Window parent, int x, int y, const std::optional<std::string>& menu_path,
                                     const PanelConfig& config, SettingsDone on_done, void* on_done_data);

// Runs the action of a button code, as a release on that button does.
void settings_window_action(SettingsWindow& sw, int code);

// The settings windows open now, oldest first.
std::vector<SettingsWindow*> settings_windows();

// Opens the entry editor over the window on `entry`, a row of `pane`.
void settings_open_entry_editor(SettingsWindow& sw, Pane& pane, MenuEntry& entry);
// Opens the scan dialog over the window.
void settings_open_scan_dialog(SettingsWindow& sw);

}  // namespace vestrik
