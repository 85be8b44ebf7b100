#include "panel/popup_menu.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/log.h"
#include "core/properties.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/icon_cache.h"
#include "gfx/scale.h"
#include "gfx/utf8.h"
#include "panel/menu_style.h"
#include "panel/popup_layout.h"
#include "panel/tooltip.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <syslog.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vestrik {

namespace {

// The submenu arrow, drawn at about half strength.
constexpr int kArrowW = 6;
constexpr int kArrowH = 10;
constexpr std::uint8_t kArrow[kArrowH * kArrowW] = {
    97, 60, 0,   0,   0,   0,  75, 128, 72,  0,   0,   0,  0, 65, 128, 81,  2,   0,  0,  0,
    54, 127, 89, 4,   0,   0,  0, 44,  125, 86, 0,   0,  0, 44, 125, 92, 0,   0,  54, 127,
    96, 7,   0,  65, 128, 86, 3, 0,   72,  128, 75, 1,   0, 0,  96,  62, 0,   0,  0,  0,
};

// The arrow at the style's scale.
struct ArrowPicture {
    int width = kArrowW;
    int height = kArrowH;
    std::vector<std::uint8_t> coverage{std::begin(kArrow), std::end(kArrow)};
};

ArrowPicture arrow_picture(double scale)
{
    ArrowPicture arrow;
    const int w = scaled(kArrowW, scale), h = scaled(kArrowH, scale);
    if (scale == 1 || w <= 0 || h <= 0)
        return arrow;
    // Coverage in every channel, filtered as screen pixels are.
    std::vector<std::uint32_t> grey(arrow.coverage.begin(), arrow.coverage.end());
    for (std::uint32_t& c : grey)
        c *= 0x010101u;
    const std::vector<std::uint32_t> larger = enlarge_pixels(grey, kArrowW, kArrowH, w, h, false);
    if (larger.empty())
        return arrow;
    arrow.width = w;
    arrow.height = h;
    arrow.coverage.assign(larger.size(), 0);
    for (std::size_t i = 0; i < larger.size(); ++i)
        arrow.coverage[i] = static_cast<std::uint8_t>(larger[i] & 0xFF);
    return arrow;
}

constexpr int kItemCapacity = 20;

// Exposed rows are drawn this many at a time, into a band that open menus share; it goes when the last
// menu closes.
constexpr int kBandRows = 64;
std::vector<std::uint32_t> g_band;

// Typed text past this is not taken: no name in a menu is searched that far.
constexpr std::size_t kSearchMaxBytes = 256;

// The one top-level menu open at a time: opening another closes it first, so no menu is left mapped
// without its grab.
PopupMenu* g_open_menu = nullptr;

// What every menu window selects: its own presses and motion reach it even when no grab could be had.
constexpr long kPointerMask = ButtonPressMask | PointerMotionMask;

// Whether the open menu holds the pointer. The grab is asynchronous: under a synchronous one (which
// could replay a press outside to another client) input queued while the menu judged a press reached
// it with the pointer's later position, and a quick click chose the wrong row.
bool g_pointer_grabbed = false;

// A closed menu chain keeps nothing of its drawing: the band goes, and the heap gives back the pages that
// drawing the rows and reading their icons left free (glibc keeps them otherwise).
void release_drawing()
{
    std::vector<std::uint32_t>().swap(g_band);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Why a grab was refused, for the message that says so.
const char* grab_status_text(int status)
{
    switch (status) {
    case AlreadyGrabbed: return "another client holds it";
    case GrabFrozen: return "another client froze it";
    case GrabNotViewable: return "the menu is not viewable";
    case GrabInvalidTime: return "invalid time";
    default: return "refused";
    }
}

int clamp_size(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, 0, kPopupMaxSize));
}

// No menu is wider than the screen: what lies past its right edge could never show.
int popup_width_limit()
{
    const int screen = display_state().screen_width;
    return screen > 0 ? std::min(screen, kPopupMaxSize) : kPopupMaxSize;
}

// A part of a source drawn at dst_y in a band may start above the band: the rows above are skipped in the
// source too (the primitives clip by size only). False when nothing is left.
bool clip_top(int& dst_y, int& src_y, int& h)
{
    if (dst_y < 0) {
        src_y -= dst_y;
        h += dst_y;
        dst_y = 0;
    }
    return h > 0;
}

// Lays out one command, submenu or label row: icon cell, gap, text. A row that starts below the largest
// menu picture can never show: it gets its height and keeps nothing, so a menu file of thousands of
// entries costs no more than the rows that fit. A row that shows keeps its text and its icon, to be drawn
// when it comes into view; only its width is measured now.
void make_row(PopupMenu* menu, MenuItem& item, int icon_w, int icon_h, const std::uint32_t* icon,
              std::string_view text, std::uint32_t fg)
{
    const MenuStyleSettings& style = menu_style();
    const Font& font = menu_font();
    const int h = clamp_size(popup_row_height(style, font.line_height));
    const bool shown = popup_menu_next_row_shown(menu);
    menu->rows_end += static_cast<long long>(h) + style.vspc;
    item.height = h;
    if (!shown)
        return;
    item.shows = true;
    item.label.assign(text.substr(0, text.find('\0')));
    item.label_fg = fg;
    // Glyphs past the widest picture are not even measured.
    const int limit = popup_width_limit();
    static std::vector<std::int32_t> codepoints;
    static TextBitmap label;
    utf8_to_codepoints(item.label, codepoints);
    text_render_codepoints(font, codepoints, label, limit);
    const int tw = static_cast<int>(std::min<unsigned>(label.width, static_cast<unsigned>(limit)));
    item.width =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(style.icon_w) + style.mid + tw, 0, limit));
    if (icon && icon_w > 0 && icon_h > 0) {
        // The caller's pixels are only read now: a copy, already at the cell's size.
        Image source;
        source.width = static_cast<std::uint32_t>(icon_w);
        source.height = static_cast<std::uint32_t>(icon_h);
        source.builtin = icon;
        std::optional<Image> fitted;
        if (style.icon_w > 0 && style.icon_h > 0)
            fitted = fit_image(source, static_cast<unsigned>(style.icon_w),
                               static_cast<unsigned>(style.icon_h));
        if (fitted) {
            icon = fitted->owned.data();
            icon_w = static_cast<int>(fitted->width);
            icon_h = static_cast<int>(fitted->height);
        }
        // Only what shows of it is kept: an icon larger than the cell (scaling declined) shows its middle.
        const int cw = std::min(icon_w, std::max(style.icon_w, 0));
        const int ch = std::min(icon_h, std::max(style.icon_h, 0));
        if (cw > 0 && ch > 0) {
            const int sx = (icon_w - cw) / 2, sy = (icon_h - ch) / 2;
            item.icon.resize(static_cast<std::size_t>(cw) * ch);
            for (int r = 0; r < ch; ++r)
                std::copy_n(icon + static_cast<std::size_t>(sy + r) * icon_w + sx, cw,
                            item.icon.begin() + static_cast<std::ptrdiff_t>(r) * cw);
            item.icon_w = cw;
            item.icon_h = ch;
        }
    }
}

// Draws a showing row's icon and text into dst (dst_w x dst_h) with the row's top left corner at (x, y),
// over bg, clipped to the row as if drawn into a picture of its own.
void draw_row(std::uint32_t* dst, int dst_w, int dst_h, int x, int y, const MenuItem& item, std::uint32_t fg,
              std::uint32_t bg)
{
    const MenuStyleSettings& style = menu_style();
    const Font& font = menu_font();
    const int w = item.width, h = item.height;

    const std::uint32_t* icon = nullptr;
    int icon_w = 0, icon_h = 0;
    if (!item.icon.empty()) {
        icon = item.icon.data();
        icon_w = item.icon_w;
        icon_h = item.icon_h;
    } else if (!item.icon_name.empty()) {
        const Image* image =
            icon_cache_get(item.icon_name, static_cast<std::uint32_t>(std::max(1, style.icon_w)),
                           static_cast<std::uint32_t>(std::max(1, style.icon_h)));
        if (image) {
            icon = image->pixels();
            icon_w = static_cast<int>(image->width);
            icon_h = static_cast<int>(image->height);
        }
    }
    // An icon of another size than the cell (the cache's, when the cell changed) is scaled to fill it.
    std::optional<Image> fitted;
    if (icon && item.icon.empty() && icon_w > 0 && icon_h > 0 && style.icon_w > 0 && style.icon_h > 0) {
        Image source;
        source.width = static_cast<std::uint32_t>(icon_w);
        source.height = static_cast<std::uint32_t>(icon_h);
        source.builtin = icon;
        fitted = fit_image(source, static_cast<unsigned>(style.icon_w), static_cast<unsigned>(style.icon_h));
        if (fitted) {
            icon = fitted->owned.data();
            icon_w = static_cast<int>(fitted->width);
            icon_h = static_cast<int>(fitted->height);
        }
    }
    if (icon && icon_w > 0 && icon_h > 0) {
        // Centred in the icon cell; an icon larger than the cell (scaling declined) shows its middle part.
        int dx = 0, sx = 0, cw = icon_w;
        if (icon_w <= style.icon_w)
            dx = (style.icon_w - icon_w) / 2;
        else
            sx = (icon_w - style.icon_w) / 2, cw = style.icon_w;
        int dy = 0, sy = 0, ch = icon_h;
        if (icon_h <= style.icon_h)
            dy = (h - icon_h) / 2;
        else
            dy = (h - style.icon_h) / 2, sy = (icon_h - style.icon_h) / 2, ch = style.icon_h;
        int top = y + dy, rows = std::min(ch, h - dy);
        if (clip_top(top, sy, rows))
            draw_image(dst, dst_w, dst_h, x + dx, top, icon, icon_w, icon_h, sx, sy, std::min(cw, w - dx),
                       rows, bg);
    }

    static std::vector<std::int32_t> codepoints;
    static TextBitmap label;   // reused: drawing a row allocates nothing once warmed up
    const int limit = popup_width_limit();
    utf8_to_codepoints(item.label, codepoints);
    text_render_codepoints(font, codepoints, label, limit);
    const int tw = static_cast<int>(std::min<unsigned>(label.width, static_cast<unsigned>(limit)));
    const int label_x = style.icon_w + style.mid, label_y = (h - font.line_height) / 2;
    int top = y + label_y, src_y = 0, rows = std::min(label.height, h - label_y);
    if (clip_top(top, src_y, rows))
        draw_coverage(dst, dst_w, dst_h, x + label_x, top, label.coverage.data(),
                      static_cast<int>(label.width), label.height, 0, src_y, fg, bg,
                      std::clamp(w - label_x, 0, tw), rows);
}

MenuItem& add_item(PopupMenu* menu)
{
    if (menu->items.size() == menu->items.capacity())
        menu->items.reserve(menu->items.size() + menu->items.size() / 2);
    return menu->items.emplace_back();
}

bool is_open_submenu_row(const PopupMenu* menu, int index)
{
    return index >= 0 && index < static_cast<int>(menu->items.size()) &&
           menu->items[index].kind == kMenuItemSubmenu && menu->items[index].submenu;
}

void redraw_band(const PopupMenu* menu, const MenuItem& item)
{
    if (menu->window)
        window_clear_area(menu->window, 0, item.y, menu->width, std::max(item.height, 1));
}

// The submenu arrow of a row whose top is at y in dst, a band as wide as the menu.
void draw_arrow(std::uint32_t* dst, int dst_w, int dst_h, int y, const MenuItem& item, std::uint32_t fg,
                std::uint32_t bg)
{
    // Made again only when the scale changes.
    static ArrowPicture arrow;
    static double arrow_scale = 1;
    const MenuStyleSettings& style = menu_style();
    if (style.scale != arrow_scale) {
        arrow = arrow_picture(style.scale);
        arrow_scale = style.scale;
    }
    int top = y + (item.height - arrow.height) / 2, src_y = 0, rows = arrow.height;
    if (clip_top(top, src_y, rows))
        draw_coverage(dst, dst_w, dst_h, popup_arrow_x(style, dst_w), top, arrow.coverage.data(), arrow.width,
                      arrow.height, 0, src_y, fg, bg, arrow.width, rows);
}

// Draws rows [top, top + band_h) of the menu picture into dst, a band as wide as the menu. The highlighted
// row shows lit: with a solid highlight its band is filled with hilight_bg, its icon as it is, its label
// and arrow in hilight_fg; otherwise the band is exclusive-ored with `hilight`.
void draw_rows(const PopupMenu* menu, std::uint32_t* dst, int band_h, int top)
{
    const MenuStyleSettings& style = menu_style();
    const int w = menu->width;
    fill_rect(dst, w, band_h, 0, 0, w, band_h, style.bg);
    // Rows are in picture order: start at the first that reaches into the band.
    const auto& items = menu->items;
    auto it = std::partition_point(items.begin(), items.end(), [&](const MenuItem& item) {
        const long long bottom = static_cast<long long>(item.y) +
                                 (item.kind == kMenuItemSeparator ? 2LL * style.sepv : item.height);
        return bottom <= top;
    });
    for (; it != items.end() && it->y < top + band_h; ++it) {
        const MenuItem& item = *it;
        const int y = item.y - top;
        if (item.kind == kMenuItemSeparator) {
            if (w > 2 * style.seph)
                draw_hline(dst, w, band_h, style.seph, w - style.seph - 1,
                           popup_separator_line_y(style, item.y) - top, style.sepcolor);
            continue;
        }
        if (!item.shows)
            continue;
        const bool lit =
            menu->highlighted == static_cast<int>(it - items.begin()) && item.kind != kMenuItemLabel;
        const bool solid = lit && style.hilight_solid;
        const std::uint32_t fg = solid ? static_cast<std::uint32_t>(style.hilight_fg) : item.label_fg;
        const auto bg = static_cast<std::uint32_t>(solid ? style.hilight_bg : style.bg);
        if (solid)
            fill_rect(dst, w, band_h, 0, y, w, item.height, bg);
        draw_row(dst, w, band_h, style.left, y, item, fg, bg);
        if (item.kind == kMenuItemSubmenu)
            draw_arrow(dst, w, band_h, y, item, solid ? fg : static_cast<std::uint32_t>(style.fg), bg);
        if (lit && !solid)
            xor_rect(dst, w, band_h, 0, y, w, item.height, style.hilight);
    }
}

void popup_menu_close(PopupMenu* menu);
void popup_menu_show(PopupMenu* menu, int x, int y, bool top_level);

// Halfway between the text and the background colour: a label is there to be read, not chosen.
std::uint32_t greyed(const MenuStyleSettings& style)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t fg = (static_cast<std::uint32_t>(style.fg) >> shift) & 0xFF;
        const std::uint32_t bg = (static_cast<std::uint32_t>(style.bg) >> shift) & 0xFF;
        out |= ((fg + bg) / 2) << shift;
    }
    return out;
}

void add_label(PopupMenu* menu, std::string_view text)
{
    MenuItem& item = add_item(menu);
    item.kind = kMenuItemLabel;
    make_row(menu, item, 0, 0, nullptr, text, greyed(menu_style()));
}

// Shows the submenu of row `index` beside the row.
void show_submenu(PopupMenu* menu, int index)
{
    const MenuItem& item = menu->items[index];
    PopupMenu* sub = item.submenu.get();
    popup_menu_prepare(sub);   // its height places it
    const long long x = static_cast<long long>(menu->x) + menu->width;
    const int row_y = static_cast<int>(std::clamp<long long>(static_cast<long long>(menu->y) + item.y,
                                                             -kPopupMaxSize, 1 << 20));
    popup_menu_show(sub, static_cast<int>(std::min<long long>(x, 1 << 20)),
                    popup_submenu_y(row_y, sub->height, display_state().screen_height), false);
}

// Moves the highlight to row `index` (nothing for -1), closing the submenu of the row it leaves. The
// pointer opens the submenu of the row it rests on at once; the keyboard opens it only when asked.
void highlight_row(PopupMenu* menu, int index, bool open_submenu)
{
    if (index < 0 || index == menu->highlighted)
        return;
    tooltip_leave(menu->window);
    if (menu->highlighted >= 0 && menu->highlighted < static_cast<int>(menu->items.size())) {
        MenuItem& old = menu->items[menu->highlighted];
        if (is_open_submenu_row(menu, menu->highlighted) && old.submenu->window)
            popup_menu_close(old.submenu.get());
        menu->highlighted = -1;
        redraw_band(menu, old);
    }
    MenuItem& item = menu->items[index];
    menu->highlighted = index;
    redraw_band(menu, item);
    if (open_submenu && is_open_submenu_row(menu, index))
        show_submenu(menu, index);
}

// Closes the submenu shown from the highlighted row and takes the highlight off without redrawing, so the
// rows are clean to be put aside or shown again.
void drop_highlight(PopupMenu* menu)
{
    tooltip_leave(menu->window);
    if (menu->highlighted >= 0 && menu->highlighted < static_cast<int>(menu->items.size())) {
        MenuItem& item = menu->items[menu->highlighted];
        if (is_open_submenu_row(menu, menu->highlighted) && item.submenu->window)
            popup_menu_close(item.submenu.get());
    }
    menu->highlighted = -1;
}

// The rows a menu shows and their size, traded between the menu and the place its own rows wait in
// during a search.
void swap_rows(PopupMenu& a, PopupMenu& b)
{
    std::swap(a.items, b.items);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.rows_end, b.rows_end);
}

// The menu's own rows back in place of a search's.
void restore_own_rows(PopupMenu* top)
{
    if (top->own_rows) {
        swap_rows(*top, *top->own_rows);
        top->own_rows.reset();
    }
    top->query.clear();
}

// An open top-level menu whose picture changed takes its new size where it was opened: a menu above
// the dock keeps its bottom edge on it and grows upward, one below keeps its top edge.
void fit_window(PopupMenu* menu)
{
    if (!menu->window)
        return;
    const long long y = menu->grows_up ? menu->anchor_y - menu->height : menu->anchor_y;
    menu->y = static_cast<int>(std::clamp<long long>(y, -(1 << 20), 1 << 20));
    XMoveResizeWindow(display_state().display, menu->window, menu->x, menu->y,
                      static_cast<unsigned>(std::max(menu->width, 1)),
                      static_cast<unsigned>(std::max(menu->height, 1)));
    window_clear_area(menu->window, 0, 0, menu->width, menu->height);
}

// Shows what the top-level menu's search finds for its typed text, or its own rows when the text is
// empty.
void show_search(PopupMenu* top)
{
    drop_highlight(top);
    if (top->query.empty()) {
        restore_own_rows(top);
        fit_window(top);
        return;
    }
    if (!top->own_rows) {
        top->own_rows = popup_menu_new();
        swap_rows(*top, *top->own_rows);
    }
    top->items.clear();   // the rows of the text typed before
    top->rows_end = 0;
    add_label(top, top->query);
    popup_menu_add_separator(top);
    const std::size_t before = top->items.size();
    top->search(top, top->query);
    if (top->items.size() == before) {   // nothing found: the text alone
        top->items.pop_back();
        top->rows_end -= 2LL * menu_style().sepv;
    }
    const bool ready = top->ready;   // an open menu stays not ready until its user says so
    popup_menu_render(top);
    top->ready = ready;
    fit_window(top);
    highlight_row(top, popup_menu_step(*top, -1, 1), false);
}

// The text a key types, as UTF-8: empty for keys that type nothing printable and for shortcuts.
std::string typed_text(KeySym keysym, const char* bytes, int n, unsigned state)
{
    if (state & (ControlMask | Mod1Mask))
        return {};
    std::int32_t c = 0;
    if ((keysym & 0xFF000000) == 0x01000000)
        c = static_cast<std::int32_t>(keysym & 0x00FFFFFF);
    else if (keysym >= 0x20 && keysym <= 0xFF)   // Latin-1 keysyms are their own code points
        c = static_cast<std::int32_t>(keysym);
    else if (n == 1 && bytes[0] >= 0x20 && bytes[0] < 0x7F)   // the keypad's digits and signs
        c = bytes[0];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {};
    return codepoints_to_utf8(std::span<const std::int32_t>(&c, 1));
}

// Keys of a search, on a top-level menu with a search hook: printable text starts or extends it,
// BackSpace takes back the last character and Escape drops it. False for keys the menu handles as
// without a search.
bool search_key(PopupMenu* top, XKeyEvent* event)
{
    char bytes[16] = {};
    KeySym keysym = NoSymbol;
    const int n = XLookupString(event, bytes, sizeof bytes, &keysym, nullptr);
    if (keysym == XK_BackSpace) {
        if (top->query.empty())
            return true;
        // One character, not one byte: the text is always whole UTF-8.
        std::size_t end = top->query.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(top->query[end]) & 0xC0) == 0x80)
            --end;
        top->query.erase(end);
        show_search(top);
        return true;
    }
    if (keysym == XK_Escape) {
        if (top->query.empty())
            return false;
        top->query.clear();
        show_search(top);
        return true;
    }
    const std::string text = typed_text(keysym, bytes, n, event->state);
    if (text.empty())
        return false;
    if (top->query.size() + text.size() <= kSearchMaxBytes) {
        top->query += text;
        show_search(top);
    }
    return true;
}

void popup_menu_highlight(PopupMenu* menu, int y)
{
    const int index = popup_menu_item_at(*menu, y);
    highlight_row(menu, index, true);
    // The pointer rests on a row: what the row says of itself, after the rest.
    if (index < 0 || index >= static_cast<int>(menu->items.size()))
        return;
    const MenuItem& item = menu->items[index];
    if (item.tooltip.empty()) {
        tooltip_leave(menu->window);
        return;
    }
    const DisplayState& ds = display_state();
    tooltip_hover_row(menu->window, index, item.tooltip, {menu->x, menu->y + item.y, menu->width + 2, item.height},
                      {0, 0, ds.screen_width, ds.screen_height});
}

// The exposed part of a menu window is drawn afresh, a band of at most kBandRows rows at a time: only
// rows that come into view are ever drawn (a menu taller than the screen shows only some), and nothing of
// the picture is kept.
int on_expose(void* user_data, XEvent* event)
{
    auto* menu = static_cast<PopupMenu*>(user_data);
    const XExposeEvent& e = event->xexpose;
    // Clip to the picture: the window has its size, but stay safe.
    const int x0 = std::clamp(e.x, 0, menu->width), y0 = std::clamp(e.y, 0, menu->height);
    const int x1 = std::clamp(e.x + e.width, 0, menu->width), y1 = std::clamp(e.y + e.height, 0, menu->height);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const DisplayState& ds = display_state();
    const int w = menu->width;
    for (int top = y0; top < y1; top += kBandRows) {
        const int rows = std::min(kBandRows, y1 - top);
        g_band.resize(static_cast<std::size_t>(w) * rows);
        draw_rows(menu, g_band.data(), rows, top);
        const XImagePtr image(XCreateImage(ds.display, ds.visual, static_cast<unsigned>(ds.depth), ZPixmap, 0,
                                           reinterpret_cast<char*>(g_band.data()), static_cast<unsigned>(w),
                                           static_cast<unsigned>(rows), 32, w * 4));
        if (!image)
            return 0;
        XPutImage(ds.display, menu->window, ds.gc, image.get(), x0, 0, x0, top,
                  static_cast<unsigned>(x1 - x0), static_cast<unsigned>(rows));
    }
    return 0;
}

// The submenu shown from a menu's highlighted row, or null.
PopupMenu* shown_submenu(const PopupMenu* menu)
{
    if (!is_open_submenu_row(menu, menu->highlighted))
        return nullptr;
    PopupMenu* sub = menu->items[menu->highlighted].submenu.get();
    return sub->window ? sub : nullptr;
}

// The top-level menu of a menu chain.
PopupMenu* top_of(PopupMenu* menu)
{
    while (menu->parent)
        menu = menu->parent;
    return menu;
}

// Gives back the pointer and the keyboard.
void release_grab()
{
    const DisplayState& ds = display_state();
    if (g_pointer_grabbed) {
        XUngrabPointer(ds.display, CurrentTime);
        g_pointer_grabbed = false;
    }
    XUngrabKeyboard(ds.display, CurrentTime);
    log_message(LOG_USER | LOG_NOTICE, "UnGrabbing button1\n");
    XSync(ds.display, False);
}

// A press of another button outside the menus goes on to the panel's own window under the pointer, as
// if no menu had been open (a right click on the taskbar opens its window menu). Its release went to the
// grab, or goes nowhere once the grab is given back mid-click: the window gets one with the press. Other
// clients' windows get nothing.
void hand_on_press(const XEvent& press)
{
    const DisplayState& ds = display_state();
    const XButtonEvent& e = press.xbutton;
    ::Window window = ds.root;
    for (int depth = 0; depth < 16; ++depth) {
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(ds.display, ds.root, window, e.x_root, e.y_root, &x, &y, &child) || child == 0)
            break;
        window = child;
    }
    int x = 0, y = 0;
    ::Window child = 0;
    if (window == ds.root || !XTranslateCoordinates(ds.display, ds.root, window, e.x_root, e.y_root, &x, &y, &child))
        return;
    XEvent again = press;
    again.xbutton.window = window;
    again.xbutton.subwindow = 0;
    again.xbutton.x = x;
    again.xbutton.y = y;
    // First in the queue, press then release: dispatched like any others, by the table, after this
    // handler returns.
    XEvent release = again;
    release.xbutton.type = ButtonRelease;
    release.xbutton.state |= Button1Mask << (e.button - 1);
    XPutBackEvent(ds.display, &release);
    XPutBackEvent(ds.display, &again);
}

// The deepest open menu of the chain whose window holds the root point, or null.
PopupMenu* menu_at(PopupMenu* top, int x, int y)
{
    PopupMenu* found = nullptr;
    for (PopupMenu* menu = top; menu && menu->window; menu = shown_submenu(menu))
        if (rect_contains({menu->x + 1, menu->y + 1, menu->width, menu->height}, x, y))   // inside the border
            found = menu;
    return found;
}

// While the pointer is held every motion comes to the top-level menu's window; without the grab each
// menu window gets its own. Either way the root position finds the menu under the pointer.
int on_motion(void* user_data, XEvent* event)
{
    const XMotionEvent& e = event->xmotion;
    if (PopupMenu* menu = menu_at(top_of(static_cast<PopupMenu*>(user_data)), e.x_root, e.y_root))
        popup_menu_highlight(menu, e.y_root - menu->y - 1);
    return 0;
}

// Every press while a top-level menu is open comes here, in root coordinates. Button 1 on a command row
// chooses it and anywhere outside the menus closes them; another button outside closes them too, and
// the press goes on to the window under the pointer (a panel part may open its own menu with it).
int on_press(void* user_data, XEvent* event)
{
    PopupMenu* top = top_of(static_cast<PopupMenu*>(user_data));
    const XButtonEvent& e = event->xbutton;
    const PopupPressResult result = popup_menu_judge_press(*top, e.x_root, e.y_root);
    if (result.action == PopupPress::Keep || (e.button != Button1 && result.action == PopupPress::Choose))
        return 0;
    top->chosen = e.button == Button1 ? result.value : -1;
    top->chosen_time = e.time;
    release_grab();
    popup_menu_close(top);
    if (e.button != Button1)
        hand_on_press(*event);
    return 0;
}

// Closes the whole chain of a top-level menu with `chosen` as its outcome.
void close_all(PopupMenu* top, int chosen, ::Time time)
{
    top->chosen = chosen;
    top->chosen_time = time;
    release_grab();
    popup_menu_close(top);
}

// Keys while a top-level menu holds the keyboard. They act on the deepest menu the highlight has
// entered: a submenu only shown because the pointer rests on its row is entered with Right or Return.
int on_key(void* user_data, XEvent* event)
{
    auto* top = static_cast<PopupMenu*>(user_data);
    if (top->search && search_key(top, &event->xkey))
        return 0;
    PopupMenu* menu = top;
    while (PopupMenu* sub = shown_submenu(menu)) {
        if (sub->highlighted < 0)
            break;
        menu = sub;
    }
    const KeySym key = XLookupKeysym(&event->xkey, 0);
    switch (key) {
    case XK_Escape:
        close_all(top, -1, event->xkey.time);
        break;
    case XK_Up:
    case XK_KP_Up:
    case XK_Down:
    case XK_KP_Down: {
        const int step = key == XK_Up || key == XK_KP_Up ? -1 : 1;
        highlight_row(menu, popup_menu_step(*menu, menu->highlighted, step), false);
        break;
    }
    case XK_Left:
    case XK_KP_Left: {
        PopupMenu* deepest = top;
        while (PopupMenu* sub = shown_submenu(deepest))
            deepest = sub;
        if (deepest != top)
            popup_menu_close(deepest);
        break;
    }
    case XK_Right:
    case XK_KP_Right:
    case XK_Return:
    case XK_KP_Enter: {
        if (menu->highlighted < 0 || menu->highlighted >= static_cast<int>(menu->items.size()))
            break;
        const MenuItem& item = menu->items[menu->highlighted];
        if (item.kind == kMenuItemCommand) {
            if (key == XK_Return || key == XK_KP_Enter)
                close_all(top, item.value, event->xkey.time);
        } else if (is_open_submenu_row(menu, menu->highlighted)) {
            PopupMenu* sub = item.submenu.get();
            if (!sub->window)
                show_submenu(menu, menu->highlighted);
            if (sub->window && sub->highlighted < 0)
                highlight_row(sub, popup_menu_step(*sub, -1, 1), false);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

void popup_menu_show(PopupMenu* menu, int x, int y, bool top_level)
{
    popup_menu_prepare(menu);
    const DisplayState& ds = display_state();
    // An override-redirect window with no background of its own, border 1; a top-level menu also
    // reports its own destruction to its opener.
    menu->window = create_child_window(ds.root, x, y, static_cast<unsigned>(std::max(menu->width, 1)),
                                       static_cast<unsigned>(std::max(menu->height, 1)),
                                       ExposureMask | kPointerMask |
                                           (top_level ? StructureNotifyMask : NoEventMask),
                                       1);
    XSetWindowBorder(ds.display, menu->window, pixel_from_rgb(kMenuOutline));
    menu->x = x;
    menu->y = y;
    const unsigned long type[] = {atoms().net_wm_window_type_popup_menu};
    set_atom_property(menu->window, atoms().net_wm_window_type, type);
    set_no_input_hint(menu->window);

    ::Window root_return = 0, child_return = 0;
    int root_x = 0, root_y = 0, px = -1, py = -1;
    unsigned int buttons = 0;
    if (XQueryPointer(ds.display, menu->window, &root_return, &child_return, &root_x, &root_y, &px, &py,
                      &buttons) &&
        rect_contains({0, 0, menu->width, menu->height}, px, py))
        popup_menu_highlight(menu, py);

    handler_install(menu->window, Expose, menu, on_expose);
    handler_install(menu->window, MotionNotify, menu, on_motion);
    handler_install(menu->window, ButtonPress, menu, on_press);
}

void popup_menu_close(PopupMenu* menu)
{
    // The picture is clean for the next opening.
    drop_highlight(menu);
    tooltip_leave(menu->window);
    if (menu->window) {
        XDestroyWindow(display_state().display, menu->window);
        for (const int type : {Expose, MotionNotify, ButtonPress, KeyPress})
            handler_remove(menu->window, type);
    }
    menu->window = 0;
    menu->highlighted = -1;
    if (g_open_menu == menu) {
        g_open_menu = nullptr;
        g_pointer_grabbed = false;   // a grab ends with its window
    }
    // The next opening starts with the menu's own rows.
    restore_own_rows(menu);
    if (!menu->parent) {
        if (menu->closed)
            menu->closed(menu);
        release_drawing();
    }
}

}  // namespace

void XImageDeleter::operator()(XImage* image) const
{
    // The pixels belong to the drawing band, not to the image.
    image->data = nullptr;
    XDestroyImage(image);
}

void PopupMenuDeleter::operator()(PopupMenu* menu) const
{
    popup_menu_free(menu);
}

PopupMenuPtr popup_menu_new()
{
    PopupMenuPtr menu(new PopupMenu);
    menu->items.reserve(kItemCapacity);
    return menu;
}

void popup_menu_add_command(PopupMenu* menu, int icon_w, int icon_h, const std::uint32_t* icon_pixels,
                            std::string_view text, int value)
{
    MenuItem& item = add_item(menu);
    item.kind = kMenuItemCommand;
    item.value = value;
    make_row(menu, item, icon_w, icon_h, icon_pixels, text, static_cast<std::uint32_t>(menu_style().fg));
}

void popup_menu_set_icon(PopupMenu* menu, std::string_view icon_name)
{
    if (menu->items.empty())
        return;
    MenuItem& item = menu->items.back();
    if (item.shows && item.kind != kMenuItemSeparator && item.icon.empty())
        item.icon_name.assign(icon_name);
}

void popup_menu_set_tooltip(PopupMenu* menu, std::string_view text)
{
    if (!menu->items.empty())
        menu->items.back().tooltip.assign(text.substr(0, 4096));
}

PopupMenu* popup_menu_add_submenu(PopupMenu* menu, int icon_w, int icon_h, const std::uint32_t* icon_pixels,
                                  std::string_view text, PopupMenuPtr submenu)
{
    MenuItem& item = add_item(menu);
    item.kind = kMenuItemSubmenu;
    item.submenu = std::move(submenu);
    if (!item.submenu)
        item.submenu = popup_menu_new();
    item.submenu->parent = menu;
    make_row(menu, item, icon_w, icon_h, icon_pixels, text, static_cast<std::uint32_t>(menu_style().fg));
    return item.submenu.get();
}

bool popup_menu_next_row_shown(const PopupMenu* menu)
{
    return menu_style().sepv + menu->rows_end < kPopupMaxSize;
}

void popup_menu_prepare(PopupMenu* menu)
{
    if (!menu->fill)
        return;
    // Taken out first: the fill may add rows whose own submenus get fills of their own.
    std::function<void(PopupMenu*)> fill = std::move(menu->fill);
    menu->fill = nullptr;
    fill(menu);
}

void popup_menu_add_separator(PopupMenu* menu)
{
    add_item(menu).kind = kMenuItemSeparator;
    menu->rows_end += 2LL * menu_style().sepv;
}

void popup_menu_render(PopupMenu* menu)
{
    const MenuStyleSettings& style = menu_style();
    const PopupSize size = popup_menu_layout(menu, style);
    const int w = std::clamp(size.width, 1, popup_width_limit());
    const int h = std::max(size.height, 1);
    // Nothing is drawn here: rows are drawn when they come into view.
    menu->width = w;
    menu->height = h;
    menu->ready = true;
}

namespace {

PopupOpened open_top_level(PopupMenu* menu, int x, long long anchor_y, bool grows_up);

}  // namespace

PopupOpened popup_menu_open(PopupMenu* menu, int distance_from_bottom, int x)
{
    const long long bottom = static_cast<long long>(display_state().screen_height) - distance_from_bottom;
    return open_top_level(menu, x, bottom, true);
}

PopupOpened popup_menu_open_beside(PopupMenu* menu, const DockPlacement& dock, int x)
{
    if (dock.edge == PanelEdge::kTop)
        return open_top_level(menu, x, static_cast<long long>(dock.geometry.y) + dock.geometry.height, false);
    return open_top_level(menu, x, dock.geometry.y, true);
}

namespace {

// Opens a top-level menu with its bottom edge (grows_up) or its top edge at root y `anchor_y`, where it
// stays when the menu's size changes while open.
PopupOpened open_top_level(PopupMenu* menu, int x, long long anchor_y, bool grows_up)
{
    const DisplayState& ds = display_state();
    if (menu->window)   // already open: the running opening keeps its grab and its outcome
        return {menu->window, DestroyNotify};
    if (g_open_menu) {
        // Another menu is open (its opener was pressed with a button handed on from it): close it as an
        // outside press would, so its opener learns it closed with nothing chosen.
        g_open_menu->chosen = -1;
        release_grab();
        popup_menu_close(g_open_menu);
    }
    menu->grows_up = grows_up;
    menu->anchor_y = anchor_y;
    const long long y = grows_up ? anchor_y - menu->height : anchor_y;
    popup_menu_show(menu, x, static_cast<int>(std::clamp<long long>(y, -(1 << 20), 1 << 20)), true);
    log_message(LOG_USER | LOG_NOTICE, "Grabbing button1\n");
    // The pointer, as menus take it: every press and motion comes to the menu, wherever it happens, even
    // when a window manager holds a button grab on the root. The menu judges each press by its root
    // position.
    const int pointer = XGrabPointer(ds.display, menu->window, False, kPointerMask, GrabModeAsync,
                                     GrabModeAsync, None, None, CurrentTime);
    g_pointer_grabbed = pointer == GrabSuccess;
    if (!g_pointer_grabbed)
        std::fprintf(stderr,
                     "vestrik: cannot take the pointer for the menu (%s): it sees only presses on itself\n",
                     grab_status_text(pointer));
    // The keyboard too, while the menu is open, so that its keys reach no other window. Someone else may
    // hold it: the menu then works by the pointer alone.
    const int keyboard =
        XGrabKeyboard(ds.display, menu->window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        handler_install(menu->window, KeyPress, menu, on_key);
    else
        std::fprintf(stderr,
                     "vestrik: cannot take the keyboard for the menu (%s): it works by the pointer alone\n",
                     grab_status_text(keyboard));
    XSync(ds.display, False);
    g_open_menu = menu;
    menu->chosen = -1;
    menu->chosen_time = CurrentTime;
    menu->ready = false;
    return {menu->window, DestroyNotify};
}

}  // namespace

bool popup_menu_any_open()
{
    return g_open_menu != nullptr;
}

int popup_menu_chosen(const PopupMenu* menu)
{
    return menu->chosen;
}

::Time popup_menu_chosen_time(const PopupMenu* menu)
{
    return menu->chosen_time;
}

std::vector<std::uint32_t> popup_menu_picture(const PopupMenu* menu)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(std::max(menu->width, 0)) *
                                      static_cast<std::size_t>(std::max(menu->height, 0)));
    if (!pixels.empty())
        draw_rows(menu, pixels.data(), menu->height, 0);
    return pixels;
}

std::size_t popup_menu_drawing_bytes()
{
    return g_band.capacity() * sizeof(std::uint32_t);
}

bool popup_menu_is_ready(const PopupMenu* menu)
{
    return menu->ready;
}

void popup_menu_set_ready(PopupMenu* menu)
{
    menu->ready = true;
}

void popup_menu_drop_rows(PopupMenu* menu)
{
    if (menu->window)
        return;
    std::vector<MenuItem>().swap(menu->items);
    menu->own_rows.reset();
    menu->query.clear();
    menu->rows_end = 0;
    menu->width = menu->height = 0;
    menu->highlighted = -1;
}

void popup_menu_free(PopupMenu* menu)
{
    if (!menu)
        return;
    // Freeing an open menu would leave its handlers pointing at freed memory: close it first.
    if (menu->window) {
        if (menu == g_open_menu)
            release_grab();
        popup_menu_close(menu);
    }
    // Items and submenus go with the record.
    delete menu;
}

}  // namespace vestrik
