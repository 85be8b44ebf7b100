/*
 * Lists one directory in a child window and handles its clicks. dir_read turns a directory into
 * sorted entries, each with a y position in one tall column. draw paints only the slice that
 * starts at entry `first`, and records the last row drawn in `last`. scroll_down and the down
 * arrow rely on that value. A press either scrolls, lists a clicked directory through
 * dir_selector_list, or moves the XOR mark to a clicked file and reports it. dir_selector_list
 * replaces entries, path and path image but leaves `first` and drawing to its callers.
 */
#include "settings/dir_selector.h"

#include "core/display.h"
#include "core/file_read.h"
#include "core/event.h"
#include "gfx/draw.h"
#include "settings/arrow_pictures.h"
#include "settings/dialog_button.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace vestrik {

namespace {

constexpr std::uint32_t kBackground = 0xEDEDED;
constexpr std::uint32_t kPathBand = 0x7A0068;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// Pixels between rows at factor 1; dir_read multiplies it by factor when placing rows.
constexpr int kRowGap = 3;
// Label given to the ".." entry; dir_entry_less recognises the parent row by this label, not by
// its kind.
constexpr std::string_view kUpLabel = "<UP>";

// At factor 1 the font is opened once and kept in the static. Other factors ask font_open on each
// call. A null font makes line_height 0 and stops draw from rendering any row.
const Font* selector_font(int factor = 1)
{
    static const Font* font = font_open(":default", 12);
    return factor <= 1 ? font : font_open(":default", 12 * factor);
}

int line_height(const DirSelector* s)
{
    const Font* font = selector_font(s->factor);
    return font ? font->line_height : 0;
}

// Only ASCII letters are folded. An empty ending matches every name, because the compared tail is
// empty. For example, "Icon.PNG" with ".png" compares ".PNG" to ".png" and passes.
bool ends_with_ignoring_case(std::string_view name, std::string_view ending)
{
    if (ending.size() > name.size())
        return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// Ranks kinds for sorting: directories 0, regular files 1, anything else 2.
int kind_rank(int kind)
{
    return kind == 'D' ? 0 : kind == 'F' ? 1 : 2;
}

void window_clear(DirSelector* s)
{
    window_clear_area(s->window, 0, 0, s->width, s->height);
}

// Subtracting this y from a row's column y gives its offset inside the list area. For example,
// with rows 18 pixels apart and first = 4, base is 72, and row 5 (y 90) sits 18 pixels down.
int base_y(const DirSelector* s)
{
    return s->entries.empty() ? 0 : s->entries[static_cast<std::size_t>(s->first)].y;
}

void draw_arrow(DirSelector* s, const Rect& at, const Image& picture)
{
    Surface& surf = *s->surface;
    draw_image(surf.pixels, surf.width, surf.height, at.x, at.y, picture.pixels(), static_cast<int>(picture.width),
               static_cast<int>(picture.height), 0, 0, at.width, at.height, kBackground);
}

// Inverts the selected band of a row and has the window show it; a row out of view is left alone.
void mark_row(DirSelector* s, int index)
{
    // Inverting twice restores the row, so calling this on the old and then the new selection
    // moves the mark. A row partly below the area is inverted only over its visible part.
    if (index < 0 || index >= static_cast<int>(s->entries.size()))
        return;
    const Rect& area = s->geometry.list_area;
    const int lh = line_height(s);
    const int t = s->entries[static_cast<std::size_t>(index)].y - base_y(s);
    if (t + lh <= 0 || t >= area.height)
        return;
    const int top = std::max(t, 0);
    const int bottom = std::min(t + lh, area.height);
    Surface& surf = *s->surface;
    xor_rect(surf.pixels, surf.width, surf.height, area.x, area.y + top, area.width, bottom - top, 0xFFFFFFFF);
    window_clear_area(s->window, area.x, area.y + top, area.width, bottom - top);
}

// The order matters: the background, then the path band, the white list frame, the arrows, the
// rows, and finally the path text. Each layer paints over the ones before it.
void draw(DirSelector* s)
{
    Surface& surf = *s->surface;
    const DirSelectorGeometry& g = s->geometry;
    fill_rect(surf.pixels, surf.width, surf.height, 0, 0, s->width, s->height, kBackground);
    fill_rect(surf.pixels, surf.width, surf.height, g.path_box.x, g.path_box.y, g.path_box.width, g.path_box.height,
              kPathBand);
    fill_rect(surf.pixels, surf.width, surf.height, g.list_frame.x, g.list_frame.y, g.list_frame.width,
              g.list_frame.height, kWhite);
    if (s->first != 0)
        draw_arrow(s, g.up_button, arrow_picture_scaled(selector_arrow_up_picture(), s->factor));
    const Font* font = selector_font(s->factor);
    const int lh = line_height(s);
    const int base = base_y(s);
    const Rect& area = g.list_area;
    // Stored here for scroll_down, which starts the next page after this row.
    s->last = dir_rows_last(s->entries, s->first, area.height);
    for (int i = s->first; i <= s->last && i < static_cast<int>(s->entries.size()) && font; ++i) {
        DirEntry& e = s->entries[static_cast<std::size_t>(i)];
        const int t = e.y - base;
        // Labels are rendered only when first shown and are kept with the entry.
        if (!e.label_image)
            e.label_image = text_render(*font, e.label);
        const TextBitmap& label = *e.label_image;
        const int w = std::min(static_cast<int>(label.width), area.width);
        // The last row may start inside the area and run past its bottom; its height is cut to
        // what fits.
        const int h = std::min(lh, area.height - t);
        if (w > 0 && h > 0)
            draw_coverage(surf.pixels, surf.width, surf.height, area.x, area.y + t, label.coverage.data(),
                          static_cast<int>(label.width), label.height, 0, 0, kBlack, kWhite, w, h);
        // Marked after its label is drawn so the XOR inverts the text too; a selection scrolled
        // out of view stays unmarked.
        if (i == s->selected)
            mark_row(s, s->selected);
    }
    if (s->last < static_cast<int>(s->entries.size()) - 1)
        draw_arrow(s, g.down_button, arrow_picture_scaled(selector_arrow_down_picture(), s->factor));
    const int pw = std::min(static_cast<int>(s->path_image.width), g.path_text.width);
    if (pw > 0)
        draw_coverage(surf.pixels, surf.width, surf.height, g.path_text.x, g.path_text.y,
                      s->path_image.coverage.data(), static_cast<int>(s->path_image.width), s->path_image.height,
                      0, 0, kWhite, kPathBand, pw, std::min(s->path_image.height, g.path_text.height));
}

void redraw(DirSelector* s)
{
    draw(s);
    window_clear(s);
}

void scroll_up(DirSelector* s)
{
    if (s->first == 0)
        return;
    // dir_rows_page_up picks the new first row so that the old first row becomes the last one
    // shown.
    s->first = dir_rows_page_up(s->entries, s->first, line_height(s), s->geometry.list_area.height);
    redraw(s);
}

void scroll_down(DirSelector* s)
{
    if (s->entries.empty() || s->last >= static_cast<int>(s->entries.size()) - 1)
        return;
    // A redraw refreshes `last`, so each press advances exactly one page.
    s->first = s->last + 1;
    redraw(s);
}

void press_in_list(DirSelector* s, int pointer_y)
{
    // Converts the pointer into column coordinates, as dir_row_at expects: for example, with the
    // area at y 30, base 72 and pointer y 50, ly is 92.
    const int ly = pointer_y - s->geometry.list_area.y + base_y(s);
    const int index = dir_row_at(s->entries, s->first, line_height(s), ly);
    if (index < 0)
        return;
    const DirEntry& e = s->entries[static_cast<std::size_t>(index)];
    if (e.kind == 'D') {
        // A copy: a successful listing replaces the entry that holds the path.
        const std::string target = e.full_path;
        // A failed listing changes nothing, so nothing is redrawn. Success has already cleared
        // `selected`.
        if (dir_selector_list(s, target) == 0) {
            s->first = 0;
            redraw(s);
        }
        return;
    }
    if (index == s->selected)
        return;
    // Unmarks the old row (mark_row ignores -1) before marking the new one.
    mark_row(s, s->selected);
    s->selected = index;
    mark_row(s, index);
    if (s->on_select)
        s->on_select(s->user_data, s, e.full_path);
}

int on_press(void* user_data, XEvent* event)
{
    auto* s = static_cast<DirSelector*>(user_data);
    const XButtonEvent& e = event->xbutton;
    // Wheel buttons scroll by a page anywhere in the window. For button 1, the arrow rectangles
    // are tested before the list area.
    if (e.button == Button4) {
        scroll_up(s);
    } else if (e.button == Button5) {
        scroll_down(s);
    } else if (e.button == Button1) {
        if (rect_contains(s->geometry.up_button, e.x, e.y))
            scroll_up(s);
        else if (rect_contains(s->geometry.down_button, e.x, e.y))
            scroll_down(s);
        else if (rect_contains(s->geometry.list_area, e.x, e.y))
            press_in_list(s, e.y);
    }
    return 0;
}

}  // namespace

// With w 550, h 377, lh 15 and factor 1: path_box is {3,3,544,21}, list_frame is {22,27,525,347}
// and list_area is {25,30,519,341}, 3 pixels inside the frame on every side. u is 305/2 + 27 =
// 179, so the down arrow sits 26 pixels lower, at 205.
DirSelectorGeometry dir_selector_geometry(int w, int h, int lh, int factor)
{
    const int f = factor;
    DirSelectorGeometry g;
    g.path_box = {3 * f, 3 * f, w - 6 * f, lh + 6 * f};
    g.path_text = {6 * f, 6 * f, w - 12 * f, lh};
    g.list_frame = {22 * f, lh + 12 * f, w - 25 * f, h - lh - 15 * f};
    g.list_area = {25 * f, lh + 15 * f, w - 31 * f, h - lh - 21 * f};
    const int u = (h - lh - 12 * f - 45 * f) / 2 + lh + 12 * f;
    g.up_button = {3 * f, u, kArrowPictureSize * f, kArrowPictureSize * f};
    g.down_button = {3 * f, u + 26 * f, kArrowPictureSize * f, kArrowPictureSize * f};
    return g;
}

DirSelectorPtr dir_selector_create(::Window parent, int x, int y, int width, int height, std::string_view start,
                                   int show_hidden, DirFilters filters, DirSelectCallback on_select,
                                   void* user_data, int factor)
{
    // Factor is set before listing, because dir_read places rows using the line height and gap at
    // this factor.
    factor = std::clamp(factor, 1, 4);
    selector_font(factor);
    width = std::max(width, 1);
    height = std::max(height, 1);
    DirSelectorPtr owned(new DirSelector);
    DirSelector* s = owned.get();
    s->width = width;
    s->height = height;
    s->factor = factor;
    s->show_hidden = show_hidden;
    s->filters = std::move(filters);
    s->on_select = on_select;
    s->user_data = user_data;
    // Button releases are selected without a handler: over the selector they must not reach the dialog
    // behind it, whose release handler would act on a dialog button held earlier.
    s->window = create_child_window(parent, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                    ExposureMask | ButtonPressMask | ButtonReleaseMask, 0);
    handler_install(s->window, Expose, s, expose_handler<DirSelector>);
    handler_install(s->window, ButtonPress, s, on_press);
    s->surface = surface_create(static_cast<unsigned>(width), static_cast<unsigned>(height));
    s->selected = -1;
    // When "/" cannot be listed either, entries stay empty and only the frame and band are drawn.
    if (dir_selector_list(s, start) != 0)
        dir_selector_list(s, "/");
    s->first = 0;
    // Geometry needs the line height, so it follows the font; redraw needs the geometry.
    s->geometry = dir_selector_geometry(width, height, line_height(s), factor);
    redraw(s);
    return owned;
}

void dir_selector_destroy(DirSelector* selector)
{
    if (!selector)
        return;
    // The handlers go before the window and the memory, so none is left holding the freed
    // selector.
    for (const int type : {Expose, ButtonPress})
        handler_remove(selector->window, type);
    XDestroyWindow(display_state().display, selector->window);
    delete selector;
}

const std::string& dir_selector_path(const DirSelector* selector)
{
    return selector->path;
}

int dir_selector_list(DirSelector* s, std::string_view path)
{
    std::optional<std::vector<DirEntry>> entries =
        dir_read(path, s->show_hidden, s->filters, line_height(s), s->factor);
    if (!entries)
        return 1;
    // `first` is not reset here: the caller sets it before redrawing, since it may exceed the new
    // entry count.
    s->selected = -1;
    s->path.assign(path);
    if (const Font* font = selector_font(s->factor))
        text_render(*font, s->path, s->path_image);
    s->entries = std::move(*entries);
    return 0;
}

// "/usr/share/" becomes "/usr"; "/usr", "relative" and "" all give "/".
std::string dir_parent(std::string_view path)
{
    std::string_view p = path;
    while (!p.empty() && p.back() == '/')
        p.remove_suffix(1);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return "/";
    return std::string(p.substr(0, slash));
}

bool dir_name_passes(std::string_view name, const DirFilters& filters)
{
    // No filter list passes every name; an empty list passes none, since any_of over nothing is
    // false.
    if (!filters)
        return true;
    return std::any_of(filters->begin(), filters->end(),
                       [&](const std::string& ending) { return ends_with_ignoring_case(name, ending); });
}

bool dir_entry_less(const DirEntry& a, const DirEntry& b)
{
    const bool a_up = a.label == kUpLabel;
    const bool b_up = b.label == kUpLabel;
    // Puts "<UP>" before everything. Two "<UP>" entries compare false both ways, which keeps the
    // order strict.
    if (a_up || b_up)
        return a_up && !b_up;
    if (kind_rank(a.kind) != kind_rank(b.kind))
        return kind_rank(a.kind) < kind_rank(b.kind);
    const bool a_dot = !a.label.empty() && a.label[0] == '.';
    const bool b_dot = !b.label.empty() && b.label[0] == '.';
    if (a_dot != b_dot)
        return a_dot;
    return a.label < b.label;  // std::string compares bytes as unsigned, as strcmp does
}

std::optional<std::vector<DirEntry>> dir_read(std::string_view path, int show_hidden, const DirFilters& filters,
                                              int line_height, int factor)
{
    const std::string dir_path(path);
    // A path with a NUL in it would name another directory.
    if (dir_path.find('\0') != std::string::npos)
        return std::nullopt;
    const DirHandle dir = open_directory(dir_path);
    if (!dir)
        return std::nullopt;
    const bool is_root = path == "/";
    // "/" counts as the empty string when joining, so its entries read "/name".
    const std::string_view prefix = is_root ? std::string_view{} : path;
    std::vector<DirEntry> entries;
    while (const dirent* d = readdir(dir.get())) {
        const std::string_view name = d->d_name;
        // The root has no "<UP>" row; every other directory gets one from its "..".
        if (name == "." || (name == ".." && is_root))
            continue;
        // Hidden names are skipped unless asked for, but ".." always stays.
        if (!show_hidden && name != ".." && name.front() == '.')
            continue;
        DirEntry e;
        if (name == "..") {
            e.full_path = dir_parent(path);
        } else {
            e.full_path.reserve(prefix.size() + 1 + name.size());
            e.full_path.append(prefix).append("/").append(name);
        }
        struct stat st {};
        // Relative to the open directory: one lookup, and the same directory that readdir reads.
        if (fstatat(dirfd(dir.get()), d->d_name, &st, 0) == 0)
            e.kind = S_ISREG(st.st_mode) ? 'F' : S_ISDIR(st.st_mode) ? 'D' : 'U';
        else
            e.kind = 'U';
        // Directories bypass the filters so that the tree can still be browsed.
        if (e.kind != 'D' && !dir_name_passes(name, filters))
            continue;
        if (name == "..") {
            e.label = kUpLabel;
        } else {
            e.label.reserve(name.size() + 1);
            e.label.append(name);
            if (e.kind == 'D')
                e.label += '/';
            else if (e.kind == 'U')
                e.label += '?';
        }
        entries.push_back(std::move(e));
    }
    // A filtered root can be empty; the caller then keeps its old listing.
    if (entries.empty())
        return std::nullopt;
    std::sort(entries.begin(), entries.end(), dir_entry_less);
    // Positions follow the sort order: with line height 15 at factor 1, the rows start at 0, 18,
    // 36 and so on.
    int y = 0;
    for (DirEntry& e : entries) {
        e.y = y;
        y += line_height + kRowGap * factor;
    }
    return entries;
}

// Counts every row whose top is above the area's bottom, including one that is cut off. With rows
// 18 apart, first = 5 (y 90) and area height 100, rows up to y 180 count, so the result is 10.
int dir_rows_last(const std::vector<DirEntry>& entries, int first, int area_height)
{
    if (first < 0 || first >= static_cast<int>(entries.size()))
        return first;
    const int base = entries[static_cast<std::size_t>(first)].y;
    int last = first;
    for (std::size_t i = static_cast<std::size_t>(first); i < entries.size() && entries[i].y - base < area_height;
         ++i)
        last = static_cast<int>(i);
    return last;
}

// With line height 15, rows 18 apart and area 100, first = 10 gives bottom 195. Scanning down from
// row 9, row 5 (y 90) is the first where 195 - 90 >= 100, so 5 is returned.
int dir_rows_page_up(const std::vector<DirEntry>& entries, int first, int line_height, int area_height)
{
    if (first <= 0 || first >= static_cast<int>(entries.size()))
        return 0;
    const int bottom = entries[static_cast<std::size_t>(first)].y + line_height;
    for (int n = first - 1; n >= 0; --n) {
        if (bottom - entries[static_cast<std::size_t>(n)].y >= area_height)
            return n;
    }
    return 0;
}

int dir_row_at(const std::vector<DirEntry>& entries, int first, int line_height, int ly)
{
    if (first < 0 || first >= static_cast<int>(entries.size()))
        return -1;
    // Rows are in order of y: the first row not ending at or above ly is the only candidate.
    const auto begin = entries.begin() + first;
    // With line height 15 and rows 18 apart, ly 16 finds row 1 (y 18), which starts below 16, so
    // the gap gives -1; ly 20 gives row 1.
    const auto it = std::partition_point(begin, entries.end(), [&](const DirEntry& e) { return e.y + line_height <= ly; });
    if (it == entries.end() || it->y > ly)
        return -1;
    return static_cast<int>(it - entries.begin());
}

}  // namespace vestrik
