// The scrolling list of the settings editor: a child window showing a column of rows that were
// rendered once (an optional icon and one line of text), an arrow strip on the left, a single click
// reported through on_select and a double click through on_activate. Also draw_label, one line of text
// in a rectangle of a surface.
//
//   ListWidgetPtr list = list_create(parent, 10, 40, 300, 400, on_select, on_activate, self);
//   list_append(list, list_make_row(icon.pixels(), icon.width, icon.height, "Firefox", entry));
//   ListRow* row = list_find(list, entry);
//   std::unique_ptr<ListRow> taken = list_remove(list, row);   // the caller owns it again
//   list.reset();   // removes its handlers and destroys its window; the owner does this before its own
#pragma once

#include "core/surface.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

struct Font;

// The font of lists and labels, opened once for all of them; null only when no font can be made.
const Font* list_font();
// The same font `factor` times larger, for the lists and labels of a scaled settings window.
const Font* list_font(int factor);

struct ListRow {
    std::vector<std::uint32_t> pixels;  // width x height, destination pixel format
    unsigned width = 0;
    unsigned height = 0;
    int y = 0;                          // top of the row in the list's content
    void* user_data = nullptr;          // what the row stands for; not owned
    bool highlighted = false;           // drawn inverted
    // A row made by list_make_lazy_row keeps what it shows until it first comes into view; then it is
    // rendered (the icon from the icon cache, the text only as far as the list is wide) and these go.
    bool pending = false;
    std::string pending_icon;
    std::string pending_text;
};

// Which scroll arrows a list shows: up when there is content above the view, down when below.
struct ListArrows {
    bool up = false;
    bool down = false;
    bool operator==(const ListArrows&) const = default;
};

// The scroll arrow held down, if any.
enum class ListArrow { none, up, down };

struct ListWidget;
// Callbacks get the list's user data, the list and the row clicked.
using ListCallback = void (*)(void* user_data, ListWidget* list, ListRow* row);

using ListRows = std::vector<std::unique_ptr<ListRow>>;

struct ListWidget {
    ListRows rows;                      // in order, top to bottom
    int scroll = 0;                     // content offset shown at the top of the window
    ::Window window = 0;
    SurfacePtr surface;
    int width = 0;
    int height = 0;
    int visible = 0;                    // content height shown: height - 6
    Rect up_arrow;
    Rect down_arrow;
    ListArrow arrow_pressed = ListArrow::none;
    ListArrows arrows_shown;
    ListCallback on_select = nullptr;
    ListCallback on_activate = nullptr;
    void* user_data = nullptr;
    const ListRow* last_row = nullptr;  // row of the last single click
    ::Time last_time = 0;
    int factor = 1;                     // everything drawn and hit at this many times its size
};

// Columns 0-21 are the arrow strip; rows start at x 22 and are cut to width - 25 pixels (each of them
// times the list's factor).
inline constexpr int kListStripWidth = 22;
inline constexpr int kListRowsLeft = 22;
inline constexpr unsigned kListDoubleClickMs = 400;

// Removes the widget's handlers, destroys its window and frees it.
void list_destroy(ListWidget* list);
struct ListWidgetDeleter {
    void operator()(ListWidget* list) const { list_destroy(list); }
};
// A widget belongs to the dialog that made it, which releases it before its own window.
using ListWidgetPtr = std::unique_ptr<ListWidget, ListWidgetDeleter>;

// At `factor` (1 to 4) the rows, text, icons, strip and arrows are that many times their size.
ListWidgetPtr list_create(::Window parent, int x, int y, int width, int height, ListCallback on_select,
                          ListCallback on_activate, void* user_data, int factor = 1);

// A row of icon (0xAARRGGBB, shrunk to fit 16 x 16 when larger; none when null or a side is 0) and
// UTF-8 text, not yet in a list. A row for a list of factor 2 or more is made at that factor.
std::unique_ptr<ListRow> list_make_row(const std::uint32_t* icon, unsigned icon_w, unsigned icon_h,
                                       std::string_view text, void* user_data, int factor = 1);
// A row of the same look whose picture is made only when it is first drawn: the icon named `icon` (the
// icon cache, shrunk to fit 16 x 16; none when empty or unreadable) and UTF-8 text. Its height is known
// at once, so scrolling and hit testing need no picture.
std::unique_ptr<ListRow> list_make_lazy_row(std::string icon, std::string text, void* user_data,
                                            int factor = 1);
// Insertion takes the row, clears its highlight, places it and repaints.
void list_append(ListWidget* list, std::unique_ptr<ListRow> row);
// Appends many rows with one repaint (filling a list row by row would repaint it once per row).
void list_append_rows(ListWidget* list, std::vector<std::unique_ptr<ListRow>> rows);
void list_insert_before(ListWidget* list, const ListRow* before, std::unique_ptr<ListRow> row);
void list_insert_after(ListWidget* list, const ListRow* after, std::unique_ptr<ListRow> row);
// Takes the row out and hands it back (null when it is not in the list); the scroll stays inside the
// remaining content.
std::unique_ptr<ListRow> list_remove(ListWidget* list, const ListRow* row);
// Removes and frees every row; scroll back to 0.
void list_clear(ListWidget* list);
void list_free_row(std::unique_ptr<ListRow> row);
ListRow* list_find(const ListWidget* list, const void* user_data);
void* list_row_data(const ListRow* row);
void list_set_highlight(ListWidget* list, ListRow* row, bool on);
void list_page_up(ListWidget* list);
void list_page_down(ListWidget* list);

// Scrolls the least that shows the whole row (its top, when it is higher than the view).
void list_show_row(ListWidget* list, const ListRow* row);

// One line of text (list font) in a rectangle of a surface: the right-hand end when it is too wide (or
// the start, with keep_start), the middle rows when it is too high; the rectangle is filled with bg and
// cleared on the window. The text is list_font(factor)'s.
void draw_label(::Window window, Surface& surface, const Rect& rect, std::string_view text,
                std::uint32_t fg, std::uint32_t bg, bool keep_start = false, int factor = 1);

// --- the arithmetic of scrolling, drawing and hit testing, over rows with their y and height set ---

// Gives each row its y: the sum of the heights of the rows before it.
void list_layout_rows(const ListRows& rows);
// Scroll after a page up: the row cut by the top edge becomes the lowest visible row.
int list_scroll_page_up(const ListRows& rows, int scroll, int visible);
// Scroll after a page down: the row cut by the bottom edge (or the next one, when the edge falls
// between two rows) becomes the top row.
int list_scroll_page_down(const ListRows& rows, int scroll, int visible);
// Scroll after rows were removed: a view starting at or past the end of the content goes back to show
// the last screenful (0 when the content is shorter than the view or down to one row).
int list_scroll_clamped(const ListRows& rows, int scroll, int visible);
// Arrows to show: up when there is content above the view, down when there is content below.
ListArrows list_arrows(const ListRows& rows, int scroll, int visible);

// The part of a row inside the view: content rows [top, bottom) and the drawn width.
struct ListRowClip {
    int top = 0;
    int bottom = 0;
    int width = 0;
};
// Nothing (width 0 or bottom <= top) when the row lies outside the view. The margins are `factor` times
// their size.
ListRowClip list_row_clip(const ListRow& row, int scroll, int visible, int list_width, int factor = 1);

// Index of the row under the pointer at window position (px, py), or -1: presses on the arrow strip,
// below the shown content or between nothing hit no row. A press hits the row drawn under it. The strip
// is `factor` times as wide.
int list_row_at(const ListRows& rows, int scroll, int visible, int px, int py, int factor = 1);

// Whether a press on `row` at `time` completes a double click begun by last_row at last_time.
bool list_is_double_click(const ListRow* last_row, ::Time last_time, const ListRow* row, ::Time time);

}  // namespace vestrik
