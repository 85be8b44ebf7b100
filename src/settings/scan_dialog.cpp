/*
 * Builds and runs the scan dialog. open_scan_dialog draws the dialog's fixed picture into an
 * off-screen surface, creates a child window of the settings window with expose, press and release
 * handlers, a text field and a list, and hands ownership to the settings window. The list mirrors
 * one of the owner's two directory vectors, chosen by `shown` through dirs(). add, move and
 * remove_selected change a row and its string together, so a row's position stays its string's
 * index. Key presses and pastes reach the dialog from the settings window through scan_dialog_key
 * and scan_dialog_paste, and Back frees the dialog through its owner.
 */
#include "settings/scan_dialog.h"

#include "config/part_settings.h"
#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "settings/text_entry.h"
#include "settings/choosers.h"
#include "menu/desktop_import.h"
#include "settings/menu_edit.h"
#include "settings/settings_window.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vestrik {
namespace {

// Unscaled size; the window and surface are `factor` times this.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

constexpr PictureButton kLabels[] = {
    {kScanToggles[0], "Shortcut"},
    {kScanToggles[1], "Icon"},
    {kScanButtons[0], "Scan"},
    {kScanButtons[1], "Up"},
    {kScanButtons[2], "Down"},
    {kScanButtons[3], "Delete"},
    {kScanButtons[4], "Add"},
    {kScanButtons[5], "Browse"},
    {kScanButtons[6], "Back"},
};

// Centred under both toggles: (4 + 87 + 79) / 2 = 85.
constexpr PictureCaption kCaptions[] = {
    {(kScanToggles[0].x + kScanToggles[1].x + kScanToggles[1].width) / 2, 424, "Directory List", true},
};

constexpr PictureFrame around(const Rect& r)
{
    // One pixel outside the rectangle on each side: kScanList at 5, 72, 630 x 317 gets a frame at
    // 4, 71, 632 x 319.
    return {r.x - 1, r.y - 1, r.width + 2, r.height + 2, kWhite};
}

constexpr PictureFrame kFrames[] = {around(kScanList), around(kScanEntry), around(kScanStatus)};

constexpr DialogPicture kPicture{kWidth, kHeight, "Scan for Shortcuts", kLabels, kCaptions, kFrames};

}  // namespace

// State shared by the dialog's handlers and callbacks, each of which receives it as its user data
// pointer.
struct ScanDialog {
    ::Window window = 0;
    SurfacePtr surface;
    SettingsWindow* owner = nullptr;
    ListWidgetPtr list;
    DialogButton pressed = kNoDialogButton;
    TextEntryPtr entry_field;
    // 0 while the desktop entry directories are listed, 1 for the icon directories, matching the
    // toggle codes.
    int shown = 0;
    ListRow* selected = nullptr;
    ChooserPtr chooser;   // the directory chooser over the dialog, or null
    int factor = 1;       // the settings window's: everything that many times its size
    // Start out unscaled; open_scan_dialog replaces them with copies scaled by `factor`.
    std::array<DialogButton, 7> buttons = kScanButtons;
    std::array<DialogButton, 2> toggles = kScanToggles;
    Rect scaled(const Rect& r) const { return dialog_rect_scaled(r, factor); }

    std::vector<std::string>& dirs() const
    {
        // Returns the owner's vector itself, so every edit here changes the settings window's
        // list.
        return shown == 0 ? owner->shortcut_dirs : owner->icon_dirs;
    }
    // Rows follow the shown list one for one, so a row's position is its text's index.
    std::ptrdiff_t index_of(const ListRow* row) const
    {
        const auto& rows = list->rows;
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == row; });
        // -1 when the row is not in the list.
        return it == rows.end() ? -1 : it - rows.begin();
    }
};

namespace {

// The event types whose handlers the dialog installs and scan_dialog_destroy removes.
constexpr int kHandlerTypes[] = {Expose, ButtonPress, ButtonRelease};

void fill_list(ScanDialog& dialog)
{
    list_clear(dialog.list.get());
    dialog.selected = nullptr;
    // One row per directory, without an icon, in vector order.
    for (const std::string& dir : dialog.dirs())
        list_append(dialog.list.get(), list_make_row(nullptr, 0, 0, dir, nullptr, dialog.factor));
}

void on_select(void* user_data, ListWidget* list, ListRow* row)
{
    auto* dialog = static_cast<ScanDialog*>(user_data);
    // Selecting the selected row again changes nothing.
    if (row == dialog->selected) return;
    if (dialog->selected != nullptr) list_set_highlight(list, dialog->selected, false);
    list_set_highlight(list, row, true);
    dialog->selected = row;
}

void chooser_done(void* user_data, const std::optional<std::string>& path)
{
    auto* dialog = static_cast<ScanDialog*>(user_data);
    // Without a path the field keeps its text; the chooser is released in both cases.
    if (path) text_entry_set_text(*dialog->entry_field, *path);
    dialog->chooser.reset();
}

void show_list(ScanDialog& dialog, int which)
{
    // Pressing the toggle already shown does nothing.
    if (which == dialog.shown) return;
    Surface& s = *dialog.surface;
    // Both toggles are inverted. Only the shown toggle starts inverted, so this keeps exactly one
    // lit.
    for (const DialogButton& t : dialog.toggles)
        xor_rect(s.pixels, s.width, s.height, t.x, t.y, t.width, t.height, ~0u);
    // The unscaled span of both toggles: x from 4 to 166 covers 4 + 79 and 87 + 79.
    const Rect both = dialog.scaled({4, 396, 162, 24});
    window_clear_area(dialog.window, both.x, both.y, both.width, both.height);
    dialog.shown = which;
    fill_list(dialog);
}

void add(ScanDialog& dialog)
{
    std::string text = text_entry_get_text(*dialog.entry_field);
    // Empty text is ignored; a directory already listed can be added again.
    if (text.empty()) return;
    list_append(dialog.list.get(), list_make_row(nullptr, 0, 0, text, nullptr, dialog.factor));
    dialog.dirs().push_back(std::move(text));
}

// Moves the selected directory one place towards the start (-1) or the end (+1), row and text alike.
void move(ScanDialog& dialog, int step)
{
    if (dialog.selected == nullptr) return;
    auto& dirs = dialog.dirs();
    const std::ptrdiff_t i = dialog.index_of(dialog.selected);
    const std::ptrdiff_t j = i + step;
    // The move must stay inside both the vector and the rows: with three rows, index 0 and step -1
    // give j = -1, and nothing moves.
    if (i < 0 || j < 0 || j >= static_cast<std::ptrdiff_t>(dirs.size()) ||
        j >= static_cast<std::ptrdiff_t>(dialog.list->rows.size()))
        return;
    ListWidget* list = dialog.list.get();
    // Taken before the selected row is removed so that the row can be put back next to it.
    const ListRow* neighbour = list->rows[static_cast<std::size_t>(j)].get();
    std::unique_ptr<ListRow> row = list_remove(list, dialog.selected);
    if (step < 0) list_insert_before(list, neighbour, std::move(row));
    else list_insert_after(list, neighbour, std::move(row));
    // A reinserted row loses its highlight, so it is set again.
    list_set_highlight(list, dialog.selected, 1);
    // The strings are swapped to match the rows, keeping position equal to index.
    std::swap(dirs[static_cast<std::size_t>(i)], dirs[static_cast<std::size_t>(j)]);
}

void remove_selected(ScanDialog& dialog)
{
    if (dialog.selected == nullptr) return;
    auto& dirs = dialog.dirs();
    const std::ptrdiff_t i = dialog.index_of(dialog.selected);
    // A row that is not found, or lies beyond the vector, removes nothing.
    if (i < 0 || i >= static_cast<std::ptrdiff_t>(dirs.size())) return;
    list_free_row(list_remove(dialog.list.get(), dialog.selected));
    dialog.selected = nullptr;
    dirs.erase(dirs.begin() + i);
}

void status(ScanDialog& dialog, const char* text)
{
    draw_label(dialog.window, *dialog.surface, dialog.scaled(kScanStatus), text, kBlack, kWhite, false, dialog.factor);
}

void scan(ScanDialog& dialog)
{
    // No event is handled while the import runs: show "Scanning" now, not at the next Expose.
    status(dialog, kScanning);
    const Rect r = dialog.scaled(kScanStatus);
    // The status area is copied to the window and the display synced, so the text shows before the
    // import blocks.
    surface_blit(dialog.window, r.x, r.y, *dialog.surface, r.x, r.y, r.width, r.height);
    XSync(display_state().display, False);
    // The import reads both directory lists and fills the owner's menu, trash and two launcher
    // boxes.
    import_desktop_entries(dialog.owner->shortcut_dirs, dialog.owner->icon_dirs,
                           *dialog.owner->menu_root, *dialog.owner->trash,
                           {dialog.owner->left_box.get(), dialog.owner->right_box.get()});
    status(dialog, kScanComplete);
}

// Closes the dialog (its window releases it) and shows the menu's root, with what the import added.
void back(ScanDialog* dialog)
{
    // Kept before the reset, which frees the dialog.
    SettingsWindow* owner = dialog->owner;
    owner->scan.reset();
    // Both panes show the root, where the imported folders are.
    for (Pane& pane : owner->panes) pane_show(pane, owner->menu_root.get());
}

int on_press(void* user_data, XEvent* event)
{
    auto* dialog = static_cast<ScanDialog*>(user_data);
    // Presses on buttons are taken by the helper, which records the pressed button in `pressed`
    // for the release.
    if (dialog_button_press(dialog->window, *dialog->surface, dialog->buttons, event->xbutton, dialog->pressed))
        return 0;
    const int px = event->xbutton.x, py = event->xbutton.y;
    // A middle click inside the text field asks for the primary selection.
    if (event->xbutton.button == Button2 && rect_contains(dialog->scaled(kScanEntry), px, py)) {
        settings_request_paste(*dialog->owner, XA_PRIMARY, event->xbutton.time);
        return 0;
    }
    // Presses at or left of column 3 * factor are ignored.
    if (px <= 3 * dialog->factor) return 0;
    // A toggle counts up to and including its last column and row.
    for (const DialogButton& t : dialog->toggles)
        if (rect_contains({t.x, t.y, t.width, t.height}, px, py)) show_list(*dialog, t.code);
    return 0;
}

int on_release(void* user_data, XEvent* event)
{
    auto* dialog = static_cast<ScanDialog*>(user_data);
    // Gives the code of the button pressed and released, or another value that falls through to
    // the default.
    switch (dialog_button_release(dialog->window, *dialog->surface, event->xbutton, dialog->pressed)) {
    case kScanAdd: add(*dialog); break;
    case kScanBrowse:
        // Only one chooser at a time; it starts in a directory that depends on the list shown.
        if (!dialog->chooser)
            dialog->chooser = dir_chooser_open(
                dialog->window, dialog->shown == 1 ? "/usr/share/icons" : "/usr/share/applications", chooser_done,
                dialog, dialog->factor);
        break;
    case kScanUp: move(*dialog, -1); break;
    case kScanDown: move(*dialog, +1); break;
    case kScanDelete: remove_selected(*dialog); break;
    case kScanScan: scan(*dialog); break;
    case kScanBack: back(dialog); break;
    default: break;
    }
    return 0;
}

}  // namespace

void scan_dialog_destroy(ScanDialog* dialog)
{
    if (!dialog) return;
    // The handlers go first so that no event reaches the dialog while it is being freed.
    for (const int type : kHandlerTypes) handler_remove(dialog->window, type);
    dialog->chooser.reset();
    dialog->list.reset();
    XDestroyWindow(display_state().display, dialog->window);
    delete dialog;
}

::Window open_scan_dialog(SettingsWindow& owner)
{
    // Owned here until it is handed to the settings window at the end.
    ScanDialogPtr owned(new ScanDialog);
    ScanDialog* dialog = owned.get();
    dialog->owner = &owner;
    dialog->factor = owner.factor;
    dialog->buttons = dialog_buttons_scaled(kScanButtons, dialog->factor);
    dialog->toggles = dialog_buttons_scaled(kScanToggles, dialog->factor);
    const auto width = static_cast<unsigned>(kWidth * dialog->factor);
    const auto height = static_cast<unsigned>(kHeight * dialog->factor);
    dialog->surface = surface_create(width, height);
    Surface& s = *dialog->surface;
    dialog_picture_blit_scaled(kPicture, s, dialog->factor);
    const DialogButton& shortcut = dialog->toggles[0];
    // The shortcut toggle is inverted because the desktop entry list is the one shown first.
    xor_rect(s.pixels, s.width, s.height, shortcut.x, shortcut.y, shortcut.width, shortcut.height, ~0u);

    // No key presses here: they reach the settings window, which hands them to its topmost dialog.
    dialog->window = create_child_window(owner.window, 0, 0, width, height,
                                         ButtonPressMask | ButtonReleaseMask | ExposureMask, 0);
    handler_install(dialog->window, Expose, dialog, expose_handler<ScanDialog>);
    handler_install(dialog->window, ButtonPress, dialog, on_press);
    handler_install(dialog->window, ButtonRelease, dialog, on_release);
    const Rect entry = dialog->scaled(kScanEntry);
    dialog->entry_field =
        text_entry_create(dialog->window, s, entry.x, entry.y, entry.width, entry.height, "", 1, dialog->factor);
    // Runs before fill_list, which lists whatever the owner's vectors then hold.
    config_fill_default_dirs(owner.shortcut_dirs, owner.icon_dirs);
    dialog->shown = 0;
    const Rect list = dialog->scaled(kScanList);
    dialog->list = list_create(dialog->window, list.x, list.y, list.width, list.height, on_select, nullptr, dialog,
                               dialog->factor);
    fill_list(*dialog);
    // From here on the settings window owns the dialog; `dialog` stays valid for the return.
    owner.scan = std::move(owned);
    return dialog->window;
}

void scan_dialog_key(ScanDialog& dialog, const DialogKey& key)
{
    // While a chooser is open it receives every key.
    if (dialog.chooser) return chooser_key(*dialog.chooser, key.keysym);
    switch (key.keysym) {
    // Navigation, confirm and cancel keys do nothing here.
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_Return:
    case XK_KP_Enter:
    case XK_Escape:
        break;
    default:
        // Ctrl+V in either case asks for the clipboard selection; any other key edits the text
        // field.
        if ((key.state & ControlMask) && (key.keysym == XK_v || key.keysym == XK_V))
            settings_request_paste(*dialog.owner, settings_clipboard_atom(), key.time);
        else
            text_entry_key(*dialog.entry_field, key.keysym, key.text, key.state);
        break;
    }
}

void scan_dialog_paste(ScanDialog& dialog, std::string_view text)
{
    // Pasted text is dropped while a chooser is open.
    if (!dialog.chooser) text_entry_insert_text(*dialog.entry_field, text);
}

}  // namespace vestrik
