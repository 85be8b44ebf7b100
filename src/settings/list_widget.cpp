/*
 * Keeps the list's rows as owned pictures laid end to end in content coordinates and paints the
 * part in view, plus the arrow strip, into an offscreen surface, then clears that area on the
 * window. Every change (append, insert, remove, clear, scroll) re-lays the rows' y where needed,
 * settles the scroll, repaints the whole surface and clears the whole window. The press handler
 * hit-tests through list_row_at and tells single from double clicks; an arrow is pressed on
 * ButtonPress and scrolls on ButtonRelease. Rows made lazily get their picture inside draw_row the
 * first time they are drawn. The arithmetic functions at the end read only the rows' y and height.
 */
#include "settings/list_widget.h"

#include "core/display.h"
#include "core/event.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/icon_cache.h"
#include "gfx/scale.h"
#include "gfx/utf8.h"
#include "settings/arrow_pictures.h"
#include "settings/dialog_button.h"

#include <algorithm>
#include <climits>
#include <cstdint>


namespace vestrik {

const Font* list_font()
{
    // A function-local static: opened on the first call only, and a null result is kept too, so a
    // missing font is not tried again.
    static const Font* font = font_open(":default", 12);
    return font;
}

const Font* list_font(int factor)
{
    // Factor 1 (and anything below) shares the cached font; larger factors ask font_open on every
    // call.
    return factor <= 1 ? list_font() : font_open(":default", 12 * factor);
}

namespace {

constexpr std::uint32_t kStripColour = 0xEDEDED;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// Times the factor, taken off the window height to give `visible`.
constexpr int kBottomMargin = 6;
// Side of the icon cell at factor 1; paint_row and render_pending multiply it by the factor.
constexpr int kIconMax = 16;

std::int64_t row_end(const ListRow& row)
{
    // Summed in 64 bits so a row near the top of the int range cannot overflow its end.
    return std::int64_t{row.y} + row.height;
}

void render_pending(ListWidget* list, ListRow& row);

void draw_row(ListWidget* list, ListRow& row, bool clear)
{
    // A lazy row has no pixels yet; rendering it here fills them and its width before the clip is
    // taken.
    if (row.pending)
        render_pending(list, row);
    const ListRowClip clip = list_row_clip(row, list->scroll, list->visible, list->width, list->factor);
    if (clip.width <= 0 || clip.bottom <= clip.top)
        return;
    Surface& s = *list->surface;
    const int dst_y = clip.top - list->scroll;
    const int h = clip.bottom - clip.top;
    const int left = kListRowsLeft * list->factor;
    copy_pixels(s.pixels, s.width, s.height, left, dst_y, row.pixels.data(), static_cast<int>(row.width),
                static_cast<int>(row.height), 0, clip.top - row.y, clip.width, h);
    if (row.highlighted)
        xor_rect(s.pixels, s.width, s.height, left, dst_y, clip.width, h, 0xFFFFFFFF);
    if (clear)
        window_clear_area(list->window, left, dst_y, clip.width, h);
}

void draw_arrow(ListWidget* list, const Rect& at, const Image& picture)
{
    Surface& s = *list->surface;
    draw_image(s.pixels, s.width, s.height, at.x, at.y, picture.pixels(), static_cast<int>(picture.width),
               static_cast<int>(picture.height), 0, 0, at.width, at.height, kStripColour);
}

// Redraws the whole surface from the rows and scroll; it does not touch the window. An arrow held
// down is forgotten here, since the arrows are redrawn un-pressed.
void repaint(ListWidget* list)
{
    Surface& s = *list->surface;
    const int left = kListRowsLeft * list->factor;
    fill_rect(s.pixels, s.width, s.height, 0, 0, kListStripWidth * list->factor, list->height, kStripColour);
    fill_rect(s.pixels, s.width, s.height, left, 0, list->width - left, list->height, kWhite);
    list->arrows_shown = {};
    list->arrow_pressed = ListArrow::none;
    if (list->rows.empty())
        return;
    // Only the rows in view: the first row ending below the top edge, until one starts past the bottom.
    const std::int64_t view_end = std::int64_t{list->scroll} + list->visible;
    // Binary search, valid because rows are laid out in rising y with no gaps.
    auto it = std::partition_point(list->rows.begin(), list->rows.end(),
                                   [&](const auto& row) { return row_end(*row) <= list->scroll; });
    for (; it != list->rows.end() && (*it)->y < view_end; ++it)
        draw_row(list, **it, false);
    list->arrows_shown = list_arrows(list->rows, list->scroll, list->visible);
    if (list->arrows_shown.up)
        draw_arrow(list, list->up_arrow, arrow_picture_scaled(list_arrow_up_picture(), list->factor));
    if (list->arrows_shown.down)
        draw_arrow(list, list->down_arrow, arrow_picture_scaled(list_arrow_down_picture(), list->factor));
}

void repaint_and_clear(ListWidget* list)
{
    repaint(list);
    window_clear_area(list->window, 0, 0, list->width, list->height);
}

void set_scroll(ListWidget* list, int scroll)
{
    // No clamping here: every caller passes a scroll already computed by the arithmetic below.
    list->scroll = scroll;
    repaint_and_clear(list);
}

ListRows::iterator find_row(ListWidget* list, const ListRow* row)
{
    // Linear search by address; a null or foreign row gives end().
    return std::find_if(list->rows.begin(), list->rows.end(), [&](const auto& r) { return r.get() == row; });
}

// Forgets the row of the last click when that row leaves the list, so a new row made at the same
// address can never complete a double click.
void forget_click(ListWidget* list, const ListRow* row)
{
    // A null row forgets the click whatever it was, as list_clear needs.
    if (!row || list->last_row == row) {
        list->last_row = nullptr;
        list->last_time = 0;
    }
}

// Rows after the insertion point all move down, so the whole list is laid out again. An `at` of
// end() appends.
void insert_at(ListWidget* list, ListRows::iterator at, std::unique_ptr<ListRow> row)
{
    if (!row)
        return;
    row->highlighted = false;
    list->rows.insert(at, std::move(row));
    list_layout_rows(list->rows);
    repaint_and_clear(list);
}

// Only the arrow's square is inverted and pushed; the scroll waits for the release, whose repaint
// draws the arrow normally again.
void press_arrow(ListWidget* list, ListArrow which, const Rect& at)
{
    list->arrow_pressed = which;
    Surface& s = *list->surface;
    xor_rect(s.pixels, s.width, s.height, at.x, at.y, at.width, at.height, 0xFFFFFFFF);
    window_clear_area(list->window, at.x, at.y, at.width, at.height);
}

// Buttons 4 and 5 (the wheel) page through the list, button 1 presses an arrow or a row, and other
// buttons are ignored. Arrows are tested only while shown, since a hidden arrow's square may
// overlap rows.
int on_press(void* user_data, XEvent* event)
{
    auto* list = static_cast<ListWidget*>(user_data);
    const XButtonEvent& e = event->xbutton;
    if (e.button == Button4) {
        list_page_up(list);
        return 0;
    }
    if (e.button == Button5) {
        list_page_down(list);
        return 0;
    }
    if (e.button != Button1)
        return 0;
    if (list->arrows_shown.up && rect_contains(list->up_arrow, e.x, e.y)) {
        press_arrow(list, ListArrow::up, list->up_arrow);
        return 0;
    }
    if (list->arrows_shown.down && rect_contains(list->down_arrow, e.x, e.y)) {
        press_arrow(list, ListArrow::down, list->down_arrow);
        return 0;
    }
    list->arrow_pressed = ListArrow::none;
    const int index = list_row_at(list->rows, list->scroll, list->visible, e.x, e.y, list->factor);
    if (index < 0)
        return 0;
    ListRow* row = list->rows[static_cast<std::size_t>(index)].get();
    // The widget's state is settled before a callback runs: the callback may change or destroy the list.
    if (list_is_double_click(list->last_row, list->last_time, row, e.time)) {
        // Resetting last_row means a third quick press starts a new click instead of a second
        // double click.
        list->last_row = nullptr;
        list->last_time = 0;
        if (list->on_activate)
            list->on_activate(list->user_data, list, row);
        return 0;
    }
    // A single click records the row and server time that a following press is measured against.
    list->last_row = row;
    list->last_time = e.time;
    if (list->on_select)
        list->on_select(list->user_data, list, row);
    return 0;
}

// Scrolls only when button 1 went down on a shown arrow, wherever the pointer is released.
int on_release(void* user_data, XEvent* event)
{
    auto* list = static_cast<ListWidget*>(user_data);
    if (event->xbutton.button != Button1)
        return 0;
    const ListArrow pressed = list->arrow_pressed;
    list->arrow_pressed = ListArrow::none;
    if (pressed == ListArrow::up)
        set_scroll(list, list_scroll_page_up(list->rows, list->scroll, list->visible));
    else if (pressed == ListArrow::down)
        set_scroll(list, list_scroll_page_down(list->rows, list->scroll, list->visible));
    return 0;
}

}  // namespace

// Factor is clamped to 1 to 4 and each side to at least 1 pixel, so the surface and window are
// never empty.
ListWidgetPtr list_create(::Window parent, int x, int y, int width, int height, ListCallback on_select,
                          ListCallback on_activate, void* user_data, int factor)
{
    factor = std::clamp(factor, 1, 4);
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Handlers get the raw pointer; list_destroy removes them before deleting the widget.
    ListWidgetPtr list(new ListWidget);
    list->window = create_child_window(parent, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                       ButtonPressMask | ButtonReleaseMask | ExposureMask, 0);
    list->surface = surface_create(static_cast<unsigned>(width), static_cast<unsigned>(height));
    list->width = width;
    list->height = height;
    list->factor = factor;
    // Example: height 400 at factor 1 shows 394 content pixels.
    list->visible = height - kBottomMargin * factor;
    list->on_select = on_select;
    list->on_activate = on_activate;
    list->user_data = user_data;
    handler_install(list->window, Expose, list.get(), expose_handler<ListWidget>);
    handler_install(list->window, ButtonPress, list.get(), on_press);
    handler_install(list->window, ButtonRelease, list.get(), on_release);
    // Unsigned, as a shift: a list lower than 35 pixels puts its arrows far below (never shown). At a
    // factor, where the list of its height divided by the factor has them, times the factor.
    const auto arrow_y = static_cast<int>(std::min<std::int64_t>(
        std::int64_t{(static_cast<unsigned>(height / factor) - 35u) >> 1} * factor, INT_MAX / 2));
    const int side = kArrowPictureSize * factor;
    list->up_arrow = {3 * factor, arrow_y, side, side};
    // Example: height 400 at factor 1 gives arrow_y (400 - 35) >> 1 = 182 and the down arrow at
    // 201. The cap at INT_MAX / 2 keeps arrow_y + 19 * factor inside int.
    list->down_arrow = {3 * factor, arrow_y + 19 * factor, side, side};
    repaint(list.get());
    return list;
}

// Null is ignored. Handlers go first so no event reaches a freed widget; the rows go with the
// widget.
void list_destroy(ListWidget* list)
{
    if (!list)
        return;
    for (const int type : {Expose, ButtonPress, ButtonRelease})
        handler_remove(list->window, type);
    XDestroyWindow(display_state().display, list->window);
    delete list;
}

namespace {

// At a factor a row is exactly that many times as high, whatever the larger font's own line height.
int row_height(int factor = 1)
{
    const Font* font = list_font();
    // Always the factor-1 font's line height plus 4, times the factor, so lazy and rendered rows
    // agree; with no font a row is 4 * factor high.
    return ((font ? font->line_height : 0) + 4) * factor;
}

// The row's picture: white, the text from x 22, the icon (shrunk to 16 x 16 when larger) centred in
// the strip before it; all of it `factor` times larger.
void paint_row(ListRow& row, const TextBitmap& bitmap, const std::uint32_t* icon, unsigned icon_w, unsigned icon_h,
               int factor)
{
    // Width is the text width plus the left margin, so text fills the row from x 22 times the
    // factor, two factor-scaled pixels below the top.
    const int left = kListRowsLeft * factor;
    const int icon_max = kIconMax * factor;
    row.width = bitmap.width + static_cast<unsigned>(left);
    row.height = static_cast<unsigned>(row_height(factor));
    const int w = static_cast<int>(row.width);
    const int h = static_cast<int>(row.height);
    row.pixels.assign(std::size_t{row.width} * row.height, 0);
    fill_rect(row.pixels.data(), w, h, 0, 0, w, h, kWhite);
    if (bitmap.width > 0)
        draw_coverage(row.pixels.data(), w, h, left, 2 * factor, bitmap.coverage.data(),
                      static_cast<int>(bitmap.width), bitmap.height, 0, 0, kBlack, kWhite,
                      static_cast<int>(bitmap.width), bitmap.height);
    if (icon && icon_w && icon_h) {
        Image view;
        view.width = icon_w;
        view.height = icon_h;
        view.builtin = icon;  // a view of the caller's pixels: never released here
        std::optional<Image> shrunk;
        const auto max = static_cast<unsigned>(icon_max);
        if (factor > 1 && icon_w <= kIconMax && icon_h <= kIconMax)
            // What fits at 1x as it is, shown `factor` times its size (a small icon stays as small).
            shrunk = enlarge_image(view, static_cast<int>(icon_w) * factor, static_cast<int>(icon_h) * factor);
        else if (factor > 1)
            // What 1x shrinks to 16 x 16 fills the larger cell, grown or shrunk to it.
            shrunk = fit_image(view, max, max);
        else if (icon_w > max || icon_h > max)
            shrunk = shrink_image(view, max, max);
        // When scaling gives nothing, the original is drawn only if it already fits the cell;
        // otherwise the row has no icon.
        const Image* drawn = shrunk ? &*shrunk : icon_w > max || icon_h > max ? nullptr : &view;
        if (drawn) {
            const int iw = static_cast<int>(drawn->width);
            const int ih = static_cast<int>(drawn->height);
            // Centred in the 16 * factor cell, which starts 3 * factor in. Example: a 10 x 10 icon
            // at factor 1 is drawn at x (16 - 10) / 2 + 3 = 6.
            draw_image(row.pixels.data(), w, h, ((icon_max - iw) >> 1) + 3 * factor, (h - ih) >> 1, drawn->pixels(),
                       iw, ih, 0, 0, iw, ih, kWhite);
        }
    }
}

void render_pending(ListWidget* list, ListRow& row)
{
    // Cleared first, so the row is rendered once even if the font or icon is missing.
    row.pending = false;
    TextBitmap bitmap;
    if (const Font* font = list_font(list->factor)) {
        // Only what the list can show: glyphs starting past its right edge are not rendered, so a
        // name of megabytes costs one row's width.
        std::vector<std::int32_t> codepoints;
        const std::string_view text = row.pending_text;
        // Text stops at its first NUL byte.
        utf8_to_codepoints(text.substr(0, text.find('\0')), codepoints);
        text_render_codepoints(*font, codepoints, bitmap, std::max(list->width - kListRowsLeft * list->factor, 1));
    }
    const int icon_max = kIconMax * list->factor;
    // Asked for at the cell size; an empty name asks for nothing, and an unreadable one leaves the
    // row without an icon.
    const Image* icon = row.pending_icon.empty() ? nullptr : icon_cache_get(row.pending_icon, icon_max, icon_max);
    paint_row(row, bitmap, icon ? icon->pixels() : nullptr, icon ? icon->width : 0, icon ? icon->height : 0,
              list->factor);
    // Swapping with empty strings releases their storage, which clear() would keep.
    std::string().swap(row.pending_icon);
    std::string().swap(row.pending_text);
}

}  // namespace

// Renders the whole text at once, unlike a lazy row; the row's y is set only when it goes into a
// list.
std::unique_ptr<ListRow> list_make_row(const std::uint32_t* icon, unsigned icon_w, unsigned icon_h,
                                       std::string_view text, void* user_data, int factor)
{
    factor = std::clamp(factor, 1, 4);
    auto row = std::make_unique<ListRow>();
    row->user_data = user_data;
    const Font* font = list_font(factor);
    const TextBitmap bitmap = font ? text_render(*font, text) : TextBitmap{};
    paint_row(*row, bitmap, icon, icon_w, icon_h, factor);
    return row;
}

std::unique_ptr<ListRow> list_make_lazy_row(std::string icon, std::string text, void* user_data, int factor)
{
    auto row = std::make_unique<ListRow>();
    row->user_data = user_data;
    // Only the height is known now; width stays 0 and pixels empty until render_pending runs.
    row->height = static_cast<unsigned>(row_height(std::clamp(factor, 1, 4)));
    row->pending = true;
    row->pending_icon = std::move(icon);
    row->pending_text = std::move(text);
    return row;
}

namespace {

// Places the row just below the current last one, which is valid because existing rows are already
// laid out, so appending needs no relayout.
void link_last(ListWidget* list, std::unique_ptr<ListRow> row)
{
    row->highlighted = false;
    row->y = list->rows.empty() ? 0 : static_cast<int>(row_end(*list->rows.back()));
    list->rows.push_back(std::move(row));
}

}  // namespace

void list_append(ListWidget* list, std::unique_ptr<ListRow> row)
{
    if (!row)
        return;
    link_last(list, std::move(row));
    repaint_and_clear(list);
}

void list_append_rows(ListWidget* list, std::vector<std::unique_ptr<ListRow>> rows)
{
    // Null entries are skipped; the whole batch costs one repaint.
    for (auto& row : rows)
        if (row)
            link_last(list, std::move(row));
    repaint_and_clear(list);
}

void list_insert_before(ListWidget* list, const ListRow* before, std::unique_ptr<ListRow> row)
{
    // A `before` that is null or not in the list appends the row at the end.
    insert_at(list, find_row(list, before), std::move(row));
}

void list_insert_after(ListWidget* list, const ListRow* after, std::unique_ptr<ListRow> row)
{
    auto it = find_row(list, after);
    // After a row not in the list: at the front, as linking after the sentinel would.
    insert_at(list, it == list->rows.end() ? list->rows.begin() : std::next(it), std::move(row));
}

// Example: 20-pixel rows ending at 200, visible 100, scroll 150; removing the last row ends
// content at 180, so the scroll stays 150. Had it reached 180, it would go to 80.
std::unique_ptr<ListRow> list_remove(ListWidget* list, const ListRow* row)
{
    auto it = find_row(list, row);
    if (it == list->rows.end())
        return nullptr;
    std::unique_ptr<ListRow> taken = std::move(*it);
    list->rows.erase(it);
    forget_click(list, taken.get());
    list_layout_rows(list->rows);
    set_scroll(list, list_scroll_clamped(list->rows, list->scroll, list->visible));
    return taken;
}

void list_clear(ListWidget* list)
{
    list->rows.clear();
    // Every row is gone, so the last click is forgotten whatever row it was.
    forget_click(list, nullptr);
    set_scroll(list, 0);
}

void list_free_row(std::unique_ptr<ListRow> row)
{
    row.reset();
}

ListRow* list_find(const ListWidget* list, const void* user_data)
{
    // Linear; the first row with that user data wins.
    for (const auto& row : list->rows) {
        if (row->user_data == user_data)
            return row.get();
    }
    return nullptr;
}

void* list_row_data(const ListRow* row)
{
    return row ? row->user_data : nullptr;
}

void list_set_highlight(ListWidget* list, ListRow* row, bool on)
{
    // No change means no redraw; null is ignored.
    if (!row || row->highlighted == on)
        return;
    row->highlighted = on;
    draw_row(list, *row, true);
}

// Repaints only when the scroll actually moves; at the top nothing is drawn.
void list_page_up(ListWidget* list)
{
    const int scroll = list_scroll_page_up(list->rows, list->scroll, list->visible);
    if (scroll != list->scroll)
        set_scroll(list, scroll);
}

void list_page_down(ListWidget* list)
{
    const int scroll = list_scroll_page_down(list->rows, list->scroll, list->visible);
    if (scroll != list->scroll)
        set_scroll(list, scroll);
}

void list_show_row(ListWidget* list, const ListRow* row)
{
    if (!row)
        return;
    int scroll = list->scroll;
    // The bottom is fitted first and the top second, so a row taller than the view shows its top.
    // Example: row 300 to 320, scroll 0, visible 100 gives scroll 220.
    if (row_end(*row) > std::int64_t{scroll} + list->visible)
        scroll = static_cast<int>(row_end(*row) - list->visible);
    if (row->y < scroll)
        scroll = row->y;
    if (scroll != list->scroll)
        set_scroll(list, scroll);
}

void draw_label(::Window window, Surface& surface, const Rect& rect, std::string_view text, std::uint32_t fg,
                std::uint32_t bg, bool keep_start, int factor)
{
    fill_rect(surface.pixels, surface.width, surface.height, rect.x, rect.y, rect.width, rect.height, bg);
    if (const Font* font = list_font(factor)) {
        const TextBitmap bitmap = text_render(*font, text);
        const int tw = static_cast<int>(bitmap.width);
        const int h = bitmap.height;
        // Too wide: the source starts tw - width pixels in, showing the right-hand end. Example:
        // text 150 wide in a 100-wide rectangle starts at 50.
        const int src_x = tw > rect.width && !keep_start ? tw - rect.width : 0;
        const int w = tw > rect.width ? rect.width : tw;
        // Too high: the middle rows; narrower or lower text is drawn from the rectangle's top
        // left.
        const int src_y = h > rect.height ? (h - rect.height) / 2 : 0;
        const int dh = h > rect.height ? rect.height : h;
        if (w > 0 && dh > 0)
            draw_coverage(surface.pixels, surface.width, surface.height, rect.x, rect.y, bitmap.coverage.data(), tw,
                          h, src_x, src_y, fg, bg, w, dh);
    }
    window_clear_area(window, rect.x, rect.y, rect.width, rect.height);
}

// --- arithmetic ---

void list_layout_rows(const ListRows& rows)
{
    // A 64-bit sum so heights add without int overflow before each cast.
    std::int64_t y = 0;
    for (const auto& row : rows) {
        row->y = static_cast<int>(y);
        y += row->height;
    }
}

int list_scroll_page_up(const ListRows& rows, int scroll, int visible)
{
    // Already at the top: nothing above to show.
    if (rows.empty() || rows.front()->y >= scroll)
        return scroll;
    std::int64_t bottom = 0;
    for (const auto& row : rows) {
        // The row cut by the top edge; when none contains the scroll, bottom stays 0 and the
        // result is 0.
        if (row->y <= scroll && scroll < row_end(*row)) {
            bottom = row_end(*row);
            break;
        }
    }
    // Example: 20-pixel rows, visible 100, scroll 150; the row 140 to 160 is cut, so the new
    // scroll is 60 and that row ends at the bottom.
    std::int64_t next = std::max<std::int64_t>(0, bottom - visible);
    // A row taller than the view would keep the view in place; move a whole view instead.
    if (next >= scroll)
        next = std::max<std::int64_t>(0, std::int64_t{scroll} - std::max(visible, 1));
    return static_cast<int>(next);
}

int list_scroll_page_down(const ListRows& rows, int scroll, int visible)
{
    const std::int64_t bottom = std::int64_t{scroll} + visible;
    // Content ending inside the view has nothing below it.
    if (rows.empty() || row_end(*rows.back()) <= bottom)
        return scroll;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ListRow& r = *rows[i];
        if (r.y < bottom && bottom <= row_end(r)) {
            // Example: 20-pixel rows, scroll 0. Visible 90 cuts row 80 to 100, giving 80; visible
            // 100 ends exactly at 100, giving the next row's 100. The next row exists because the
            // last row ends past the edge.
            std::int64_t next = bottom < row_end(r) ? r.y : rows[i + 1]->y;
            // A row taller than the view would keep the view in place; move a whole view instead.
            if (next <= scroll)
                next = std::int64_t{scroll} + std::max(visible, 1);
            return static_cast<int>(next);
        }
    }
    return scroll;
}

int list_scroll_clamped(const ListRows& rows, int scroll, int visible)
{
    const std::int64_t total = rows.empty() ? 0 : row_end(*rows.back());
    // A view starting exactly at the end would show no row at all: that counts as past the end too.
    if (scroll < total || scroll == 0)
        return scroll;
    // Example: content 300, visible 100 gives 200. A single row, or content shorter than the view,
    // goes back to 0.
    if (rows.size() >= 2 && total >= visible)
        return static_cast<int>(total - visible);
    return 0;
}

ListArrows list_arrows(const ListRows& rows, int scroll, int visible)
{
    if (rows.empty())
        return {};
    // Down compares 64-bit ends, so scroll + visible cannot overflow.
    return {.up = rows.front()->y < scroll, .down = row_end(*rows.back()) > std::int64_t{scroll} + visible};
}

ListRowClip list_row_clip(const ListRow& row, int scroll, int visible, int list_width, int factor)
{
    const std::int64_t view_end = std::int64_t{scroll} + visible;
    if (row_end(row) <= scroll || row.y >= view_end)
        return {};
    ListRowClip clip;
    clip.top = std::max(row.y, scroll);
    clip.bottom = static_cast<int>(std::min(row_end(row), view_end));
    if (clip.bottom <= clip.top)
        return {};
    // The 25 is the 22-pixel strip plus 3 on the right, both times the factor; widths are compared
    // in 64 bits.
    clip.width = static_cast<int>(std::min<std::int64_t>(row.width, std::int64_t{list_width} - 25 * factor));
    if (clip.width < 0)
        clip.width = 0;
    return clip;
}

int list_row_at(const ListRows& rows, int scroll, int visible, int px, int py, int factor)
{
    // The pointer's own content position: the row drawn under it, never one outside the view.
    if (px < kListRowsLeft * factor || py < 0 || py >= visible)
        return -1;
    const std::int64_t c = std::int64_t{py} + scroll;
    // First row ending below the pointer's content position; the y check guards a position before
    // that row.
    auto it = std::partition_point(rows.begin(), rows.end(), [&](const auto& row) { return row_end(*row) <= c; });
    if (it == rows.end() || (*it)->y > c)
        return -1;
    return static_cast<int>(it - rows.begin());
}

bool list_is_double_click(const ListRow* last_row, ::Time last_time, const ListRow* row, ::Time time)
{
    // Unsigned difference of 32-bit server times, so a wrapped clock still measures correctly.
    const auto elapsed = static_cast<std::uint32_t>(time - last_time);
    return last_row && row == last_row && elapsed <= kListDoubleClickMs;
}

}  // namespace vestrik
