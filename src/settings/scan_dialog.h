// The scan dialog: a 640 x 480 dialog laid over the settings window that edits the two directory lists
// of the import (desktop entry directories and icon theme directories, the settings window's copies of
// the configuration's, kept as edited while the window is open) and runs the import into the settings
// window's menu. Back closes it and shows the menu's root in both panes, where the imported folders are.
#pragma once

#include "settings/dialog_button.h"
#include "settings/dialog_key.h"
#include "settings/dialog_picture.h"
#include "settings/list_widget.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <string_view>

namespace vestrik {

struct SettingsWindow;

enum ScanDialogCode : int {
    kScanScan = 'S', kScanUp = 'U', kScanDown = 'D', kScanDelete = 'R', kScanAdd = 'A', kScanBrowse = 'B',
    kScanBack = 'Q',
};

inline constexpr std::array<DialogButton, 7> kScanButtons{{
    {212, 396, 67, 52, kScanScan},
    {285, 396, 67, 24, kScanUp},
    {356, 396, 67, 24, kScanDown},
    {427, 396, 67, 24, kScanDelete},
    {498, 396, 67, 24, kScanAdd},
    {569, 424, 67, 24, kScanBrowse},
    {5, 452, 67, 24, kScanBack},
}};

// The toggles choosing the list shown: 0 the desktop entry directories, 1 the icon directories.
inline constexpr std::array<DialogButton, 2> kScanToggles{{
    {4, 396, 79, 24, 0},
    {87, 396, 79, 24, 1},
}};

inline constexpr Rect kScanList{5, 72, 630, 317};
inline constexpr Rect kScanEntry{286, 425, 278, 22};
inline constexpr Rect kScanStatus{286, 454, 349, 22};

inline constexpr const char* kScanning = "Scanning";
inline constexpr const char* kScanComplete = "Scan complete";


struct ScanDialog;
void scan_dialog_destroy(ScanDialog* dialog);
struct ScanDialogDeleter {
    void operator()(ScanDialog* dialog) const { scan_dialog_destroy(dialog); }
};
// The settings window owns its scan dialog and releases it (handlers first, then its chooser, list,
// field and window) before its own trees.
using ScanDialogPtr = std::unique_ptr<ScanDialog, ScanDialogDeleter>;

// Opens the dialog over the settings window and gives it to the window; the window's directory lists
// get the default directories where a list is empty. Returns the dialog window.
::Window open_scan_dialog(SettingsWindow& owner);

// A key the settings window received while the dialog is its topmost one (or its chooser's, when open).
void scan_dialog_key(ScanDialog& dialog, const DialogKey& key);
// Text pasted from a selection, for the entry field (nothing while a chooser covers it).
void scan_dialog_paste(ScanDialog& dialog, std::string_view text);

}  // namespace vestrik
