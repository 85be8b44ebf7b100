// The directory selector: a child window listing one directory under a band with its path. A click on a
// directory (or on "<UP>", the parent) lists it instead; a click on any other entry selects it, marks
// its row and reports its full path to the owner through on_select.
//
//   DirSelectorPtr s = dir_selector_create(dialog, 0, 0, 550, 377, "/usr/share/icons", 0,
//                                          std::vector<std::string>{".png"}, on_select, self);
//   dir_selector_path(s.get());  // the directory shown
//   s.reset();                   // removes its handlers and destroys its window (the owner does this first)
#pragma once

#include "core/surface.h"
#include "gfx/font.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

struct DirEntry {
    std::string label;       // name + "/" for a directory, + "?" for kind 'U'; "<UP>" for the parent
    std::string full_path;   // for "<UP>", the parent directory
    int kind = 'U';          // 'D' directory, 'F' regular file, 'U' anything else or unreadable status
    int y = 0;               // top of the row in the whole column
    // The rendered label, made the first time the row is drawn (a directory of thousands of entries
    // opens without rendering rows nobody sees).
    std::optional<TextBitmap> label_image;
};

// The fixed places of a selector of w x h with the font's line height lh; its margins and arrows
// `factor` times their size.
struct DirSelectorGeometry {
    Rect path_box;     // the band behind the path
    Rect path_text;    // where the path text goes (width: its maximum)
    Rect list_frame;   // the white list frame
    Rect list_area;    // where rows are drawn and clicked
    Rect up_button;
    Rect down_button;
};
DirSelectorGeometry dir_selector_geometry(int width, int height, int line_height, int factor = 1);

struct DirSelector;
// The full path is the selector's own, valid until the next listing: the receiver copies it.
using DirSelectCallback = void (*)(void* user_data, DirSelector* selector, const std::string& full_path);

// Name endings that files must have to be listed (compared ignoring ASCII case; "" matches all);
// nothing for every file.
using DirFilters = std::optional<std::vector<std::string>>;

struct DirSelector {
    ::Window window = 0;
    int width = 0;
    int height = 0;
    SurfacePtr surface;
    std::vector<DirEntry> entries;   // sorted
    DirSelectorGeometry geometry;
    int first = 0;                   // index of the first row shown
    int last = 0;                    // index of the last row drawn (set by every redraw)
    TextBitmap path_image;
    int show_hidden = 0;
    DirFilters filters;
    DirSelectCallback on_select = nullptr;
    void* user_data = nullptr;
    int selected = -1;
    std::string path;                // the directory listed
    int factor = 1;                  // text, rows, margins and arrows at this many times their size
};

// Removes the selector's handlers, destroys its window and frees it.
void dir_selector_destroy(DirSelector* selector);
struct DirSelectorDeleter {
    void operator()(DirSelector* selector) const { dir_selector_destroy(selector); }
};
using DirSelectorPtr = std::unique_ptr<DirSelector, DirSelectorDeleter>;

// Never null; the window is mapped. A start path that cannot be listed makes it list "/". At `factor`
// (1 to 4) its text is that many times larger, and its rows, margins and arrows with it.
DirSelectorPtr dir_selector_create(::Window parent, int x, int y, int width, int height, std::string_view start,
                                   int show_hidden, DirFilters filters, DirSelectCallback on_select,
                                   void* user_data, int factor = 1);
const std::string& dir_selector_path(const DirSelector* selector);
// 0 when the listing of path replaced the old one; 1 when the directory cannot be read or has no entry
// to show, and the selector stays as it was. The caller redraws.
int dir_selector_list(DirSelector* selector, std::string_view path);

// --- the plain parts ---

// The parent directory: trailing '/' removed, cut at the last '/'; "/" when nothing is left before it.
std::string dir_parent(std::string_view path);
// Whether a file of this name passes the filters.
bool dir_name_passes(std::string_view name, const DirFilters& filters);
// Sort order: "<UP>" first, then directories, files, others; dot names first within a kind; then bytes.
bool dir_entry_less(const DirEntry& a, const DirEntry& b);
// The entries of a directory, filtered, sorted and placed (rows of line_height + 3 pixels, the gap
// `factor` times that); nothing when it cannot be opened or nothing in it passes.
std::optional<std::vector<DirEntry>> dir_read(std::string_view path, int show_hidden, const DirFilters& filters,
                                              int line_height, int factor = 1);
// Index of the last row drawn from `first` in a list area of area_height (first when none).
int dir_rows_last(const std::vector<DirEntry>& entries, int first, int area_height);
// `first` after scrolling up one page.
int dir_rows_page_up(const std::vector<DirEntry>& entries, int first, int line_height, int area_height);
// Index of the entry at column position ly (pointer y - list area y + the first row's y), or -1 in the
// gaps between rows and below the last row.
int dir_row_at(const std::vector<DirEntry>& entries, int first, int line_height, int ly);

}  // namespace vestrik
