#include "settings/text_entry.h"

#include "core/display.h"
#include "gfx/draw.h"
#include "gfx/font.h"
#include "gfx/utf8.h"

#include <X11/keysym.h>

#include <algorithm>
#include <climits>

namespace vestrik {
namespace {

constexpr int kMinimumCapacity = 50;
constexpr std::uint32_t kTextColour = 0x000000;
constexpr std::uint32_t kFieldColour = 0xffffff;
constexpr std::uint32_t kCursorText = 0xffffff;
constexpr std::uint32_t kCursorColour = 0x000088;

// Shared by every field for the life of the process.
const Font* entry_font(int factor)
{
    static const Font* font = font_open(":default", 12);
    return factor <= 1 ? font : font_open(":default", 12 * std::min(factor, 4));
}

int line_height(const TextEntry& entry)
{
    return entry.font ? entry.font->line_height : 1;
}

// A text is decoded this many bytes at a time, so giving a field megabytes needs no second copy of
// them as code points.
constexpr std::size_t kDecodeChunk = 64 * 1024;

// The cell code of a decoded character: the code point, or the byte of an undecodable mark.
std::uint32_t cell_code(std::int32_t decoded)
{
    return decoded < 0 ? kTextCellByte | (static_cast<std::uint32_t>(decoded) & 0xFFu)
                       : static_cast<std::uint32_t>(decoded);
}

std::int32_t decoded_of(std::uint32_t code)
{
    return text_cell_is_byte(code) ? undecodable_mark(static_cast<unsigned char>(code & 0xFFu))
                                   : static_cast<std::int32_t>(code);
}

// The strip of a character, rendered the first time the field meets it.
const TextStrip& strip_of(TextEntry& entry, std::uint32_t code)
{
    if (code < entry.ascii.size() && entry.ascii[code])
        return *entry.ascii[code];
    auto [it, added] = entry.strips.try_emplace(code);
    TextStrip& strip = it->second;
    if (added) {
        if (!entry.font) {
            strip.coverage.assign(1, 0);
        } else {
            TextBitmap bitmap;
            // A byte that is not UTF-8 is kept as it is and shown as the replacement character.
            const std::int32_t c = text_cell_is_byte(code) ? 0xFFFD : static_cast<std::int32_t>(code);
            text_render_codepoints(*entry.font, std::span(&c, 1), bitmap);
            strip.width = static_cast<int>(std::clamp(bitmap.width, 1u, 511u));
            if (static_cast<unsigned>(strip.width) != bitmap.width) {
                // Wider than a cell can say (no glyph of a 12-point font is): keep its left part.
                std::vector<std::uint8_t> cut(static_cast<std::size_t>(strip.width) * bitmap.height, 0);
                for (int row = 0; row < bitmap.height && bitmap.width; ++row)
                    std::copy_n(bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width,
                                std::min<unsigned>(bitmap.width, static_cast<unsigned>(strip.width)),
                                cut.begin() + static_cast<std::ptrdiff_t>(row) * strip.width);
                bitmap.coverage = std::move(cut);
            }
            strip.coverage = std::move(bitmap.coverage);
        }
    }
    if (code < entry.ascii.size())
        entry.ascii[code] = &strip;
    return strip;
}

TextCell make_cell(TextEntry& entry, std::uint32_t code)
{
    TextCell cell;
    cell.code_point = code & 0x3FFFFFu;
    cell.width = strip_of(entry, code).width;
    return cell;
}

void expose(const TextEntry& entry, int x, int y, int w, int h)
{
    if (entry.canvas.expose && w > 0 && h > 0)
        entry.canvas.expose(x, y, w, h);
}

// Paints cell i if any of it is in view; false when it starts at or past the span's end, so that a
// caller painting cells in order can stop.
bool paint_cell(TextEntry& entry, std::size_t i, bool with_exposure)
{
    const TextCell cell = entry.cells[i];
    const CellClip clip = text_cell_clip(cell.x, cell.width, entry.scroll, entry.width);
    if (clip.kind == CellClip::Beyond)
        return false;
    if (clip.kind == CellClip::Left)
        return true;
    const int lh = line_height(entry);
    const RowClip rows = text_cell_rows(lh, entry.height);
    const bool cursor = entry.focused && static_cast<int>(i) == entry.cursor;
    const int column = entry.x + clip.column;
    const TextStrip& strip = strip_of(entry, cell.code_point);
    draw_coverage(entry.canvas.pixels, entry.canvas.width, entry.canvas.height, column, entry.y,
                  strip.coverage.data(), strip.width, lh, clip.from, rows.from, cursor ? kCursorText : kTextColour,
                  cursor ? kCursorColour : kFieldColour, clip.width, rows.rows);
    if (with_exposure)
        expose(entry, column, entry.y, clip.width, rows.rows);
    return true;
}

// Makes the cells of `text` (up to its first NUL) and the trailing space; returns the characters.
int fill_cells(TextEntry& entry, std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    entry.cells.clear();
    // At most one cell per byte: reserved once, and pages never written cost no memory.
    entry.cells.reserve(static_cast<std::size_t>(
        std::max(entry.capacity, text_entry_capacity_for(static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 2))))));
    std::vector<std::int32_t> chunk;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), kDecodeChunk);
        // Cut before a byte that is not a continuation byte: no character is split, and the decoder
        // decides nothing across such a byte.
        while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            ++n;
        utf8_to_codepoints(text.substr(0, n), chunk);
        for (const std::int32_t c : chunk)
            entry.cells.push_back(make_cell(entry, cell_code(c)));
        text.remove_prefix(n);
    }
    const int characters = entry.count();
    entry.cells.push_back(make_cell(entry, 0x20));
    text_cells_place(entry.cells, 0);
    entry.scroll = 0;
    entry.cursor = entry.count() - 1;
    return characters;
}

// Deletes the cells [from, to) of the text (never the trailing space); the cursor goes to `from`.
void delete_range(TextEntry& entry, int from, int to)
{
    to = std::min(to, entry.count() - 1);
    if (from < 0 || from >= to)
        return;
    entry.cells.erase(entry.cells.begin() + from, entry.cells.begin() + to);
    entry.cursor = from;
    text_cells_place(entry.cells, static_cast<std::size_t>(from));
    text_entry_redraw(entry);
}

void delete_at_cursor(TextEntry& entry)
{
    delete_range(entry, entry.cursor, entry.cursor + 1);
}

void insert_at_cursor(TextEntry& entry, std::span<const std::int32_t> code_points)
{
    if (code_points.empty())
        return;
    const int needed = entry.count() + static_cast<int>(code_points.size());
    while (entry.capacity < needed)
        entry.capacity = text_entry_grown_capacity(std::max(entry.capacity, 2));
    entry.cells.reserve(static_cast<std::size_t>(entry.capacity));
    const auto at = static_cast<std::size_t>(entry.cursor);
    std::vector<TextCell> added;
    added.reserve(code_points.size());
    for (const std::int32_t c : code_points)
        added.push_back(make_cell(entry, cell_code(c)));
    entry.cells.insert(entry.cells.begin() + entry.cursor, std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
    entry.cursor += static_cast<int>(code_points.size());
    text_cells_place(entry.cells, at);
    text_entry_redraw(entry);
}

// What a key may insert: a character, not a control code that would hide in a name or a command.
bool insertable(std::int32_t c)
{
    return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xA0) && c <= 0x10FFFF;
}

bool is_space(std::uint32_t c)
{
    return c == ' ' || c == '\t';
}

// The start of the word before the cursor: back over spaces, then over the word.
int word_start(const TextEntry& entry)
{
    int i = entry.cursor;
    while (i > 0 && is_space(entry.cells[static_cast<std::size_t>(i - 1)].code_point))
        --i;
    while (i > 0 && !is_space(entry.cells[static_cast<std::size_t>(i - 1)].code_point))
        --i;
    return i;
}

}  // namespace

int text_entry_capacity_for(int characters)
{
    return std::max(characters + characters / 2 + 2, kMinimumCapacity);
}

int text_entry_grown_capacity(int capacity)
{
    return capacity + capacity / 2;
}

void text_cells_place(std::vector<TextCell>& cells, std::size_t from)
{
    int x = 0;
    if (from > 0 && from <= cells.size())
        x = cells[from - 1].x + cells[from - 1].width;
    for (std::size_t i = from; i < cells.size(); ++i) {
        cells[i].x = x;
        x += cells[i].width;
    }
}

int text_entry_scroll_to(int scroll, int cell_x, int cell_width, int field_width)
{
    if (cell_x < scroll)
        return cell_x;
    if (cell_x + cell_width - scroll > field_width)
        return cell_x + cell_width - field_width;
    return scroll;
}

CellClip text_cell_clip(int cell_x, int cell_width, int scroll, int field_width)
{
    const int end = scroll + field_width;
    if (cell_x + cell_width <= scroll)
        return {CellClip::Left};
    if (cell_x >= end)
        return {CellClip::Beyond};
    const int shown_from = std::max(cell_x, scroll);
    const int shown_to = std::min(cell_x + cell_width, end);
    return {CellClip::Shown, shown_from - cell_x, shown_from - scroll, shown_to - shown_from};
}

RowClip text_cell_rows(int line_height, int field_height)
{
    if (line_height > field_height)
        return {(line_height - field_height) / 2, field_height};
    return {0, line_height};
}

TextEntryPtr text_entry_create(TextEntryCanvas canvas, int x, int y, int width, int height,
                               std::string_view text, bool focused, int factor)
{
    TextEntryPtr entry(new TextEntry);
    entry->x = x;
    entry->y = y;
    entry->width = width;
    entry->height = height;
    entry->focused = focused;
    entry->canvas = std::move(canvas);
    entry->font = entry_font(factor);
    entry->capacity = text_entry_capacity_for(fill_cells(*entry, text));
    text_entry_redraw(*entry);
    return entry;
}

TextEntryPtr text_entry_create(::Window window, Surface& surface, int x, int y, int width, int height,
                               std::string_view text, bool focused, int factor)
{
    TextEntryCanvas canvas{surface.pixels, surface.width, surface.height,
                           [window](int ex, int ey, int ew, int eh) {
                               window_clear_area(window, ex, ey, ew, eh);
                           }};
    TextEntryPtr entry = text_entry_create(std::move(canvas), x, y, width, height, text, focused, factor);
    entry->window = window;
    entry->surface = &surface;
    return entry;
}

void text_entry_destroy(TextEntry* entry)
{
    delete entry;
}

void text_entry_set_text(TextEntry& entry, std::string_view text)
{
    const int n = fill_cells(entry, text);
    if (entry.capacity < n + 1)
        entry.capacity = text_entry_capacity_for(n);
    text_entry_redraw(entry);
}

std::string text_entry_get_text(const TextEntry& entry)
{
    // Encoded a piece at a time, so a long text is not held a third time as code points.
    std::string text;
    std::vector<std::int32_t> piece;
    const std::size_t end = entry.cells.empty() ? 0 : entry.cells.size() - 1;
    for (std::size_t i = 0; i < end;) {
        const std::size_t stop = std::min(end, i + kDecodeChunk);
        piece.clear();
        for (; i < stop; ++i)
            piece.push_back(decoded_of(entry.cells[i].code_point));
        text += codepoints_to_utf8(piece);
    }
    return text;
}

void text_entry_set_focus(TextEntry& entry, bool focused)
{
    if (focused == entry.focused)
        return;
    entry.focused = focused;
    paint_cell(entry, static_cast<std::size_t>(entry.cursor), true);
}

void text_entry_insert_text(TextEntry& entry, std::string_view text)
{
    std::vector<std::int32_t> code_points;
    utf8_to_codepoints(text, code_points);
    // Line breaks and other control codes have no place in a one-line field; undecodable bytes stay.
    std::erase_if(code_points, [](std::int32_t c) { return c >= 0 && !insertable(c); });
    insert_at_cursor(entry, code_points);
}

void text_entry_key(TextEntry& entry, unsigned long keysym, std::span<const std::int32_t> code_points,
                    unsigned state)
{
    const int last = entry.count() - 1;
    if (state & ControlMask) {
        switch (keysym) {
        case XK_a: case XK_A: text_entry_move_cursor(entry, 0); break;
        case XK_e: case XK_E: text_entry_move_cursor(entry, last); break;
        case XK_u: case XK_U: delete_range(entry, 0, entry.cursor); break;
        case XK_k: case XK_K: delete_range(entry, entry.cursor, last); break;
        case XK_w: case XK_W: delete_range(entry, word_start(entry), entry.cursor); break;
        default: break;
        }
        // Other keys with Control (letters above all) insert nothing; the editing keys still work.
        if (keysym < 0xff00)
            return;
    }
    switch (keysym) {
    case XK_BackSpace:
        if (entry.cursor > 0)
            delete_range(entry, entry.cursor - 1, entry.cursor);
        return;
    case XK_Home:
        text_entry_move_cursor(entry, 0);
        return;
    case XK_Left:
        if (entry.cursor > 0)
            text_entry_move_cursor(entry, entry.cursor - 1);
        return;
    case XK_Right:
        if (entry.cursor < last)
            text_entry_move_cursor(entry, entry.cursor + 1);
        return;
    case XK_End:
        text_entry_move_cursor(entry, last);
        return;
    case XK_Delete:
        if (entry.cursor < last)
            delete_at_cursor(entry);
        return;
    default:
        if (!code_points.empty() && insertable(code_points[0]))
            insert_at_cursor(entry, code_points.first(1));
        return;
    }
}

void text_entry_move_cursor(TextEntry& entry, int index)
{
    if (index < 0 || index >= entry.count() || index == entry.cursor)
        return;
    const int old = entry.cursor;
    entry.cursor = index;
    const TextCell cell = entry.cells[static_cast<std::size_t>(index)];
    if (cell.x + cell.width > entry.scroll + entry.width || cell.x < entry.scroll) {
        text_entry_redraw(entry);
        return;
    }
    paint_cell(entry, static_cast<std::size_t>(old), true);
    paint_cell(entry, static_cast<std::size_t>(index), true);
}

void text_entry_redraw(TextEntry& entry)
{
    const TextCell at = entry.cells[static_cast<std::size_t>(entry.cursor)];
    entry.scroll = text_entry_scroll_to(entry.scroll, at.x, at.width, entry.width);
    fill_rect(entry.canvas.pixels, entry.canvas.width, entry.canvas.height, entry.x, entry.y, entry.width,
              entry.height, kFieldColour);
    // Cells lie in order of x: skip those wholly left of the view at once, however long the text.
    const auto first = std::partition_point(entry.cells.begin(), entry.cells.end(), [&](const TextCell& c) {
        return c.x + c.width <= entry.scroll;
    });
    for (auto i = static_cast<std::size_t>(first - entry.cells.begin()); i < entry.cells.size(); ++i)
        if (!paint_cell(entry, i, false))
            break;
    expose(entry, entry.x, entry.y, entry.width, entry.height);
}

}  // namespace vestrik
