// The single-line text field of the settings dialogs: black on white in the embedded font at size 12,
// the cursor cell white on dark blue while focused, scrolled sideways to keep the cursor in view.
// Each character is rendered once, into its own cell, when it enters the field; cursor moves repaint
// two cells and only edits and scrolling repaint the whole field. No selection or mouse positioning;
// the dialogs paste into it. A field holds bytes exactly: a byte that is not UTF-8 keeps a cell of its
// own (shown as the replacement character) and is given back unchanged.
#pragma once

#include "core/surface.h"
#include "gfx/font.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vestrik {

// One character of the field: 8 bytes, so a field of millions of characters stays a small multiple of
// its text. Its picture is the strip of its character (TextStrip), kept once per character per field.
struct TextCell {
    std::uint32_t code_point : 22 = 0x20;   // or a byte that is not UTF-8 (text_cell_is_byte)
    std::int32_t width : 10 = 1;            // the glyph's width, at least 1 (and at most 511)
    int x = 0;       // left edge in text coordinates: the widths of all cells before it
};
static_assert(sizeof(TextCell) == 8);

// The rendered picture of one character: width x the entry font's line height.
struct TextStrip {
    int width = 1;
    std::vector<std::uint8_t> coverage;
};

// Where a field draws: pixels with the width as row stride, and the request that makes the server
// show a rectangle of them (an exposure of the field's window; nothing for a field kept off screen).
struct TextEntryCanvas {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::function<void(int x, int y, int w, int h)> expose;
};

struct TextEntry {
    ::Window window = 0;
    Surface* surface = nullptr;
    int x = 0, y = 0, width = 0, height = 0;   // the field's rectangle in the surface and the window
    std::vector<TextCell> cells;   // the text, then always one space that gives the cursor a place at the end
    int capacity = 0;              // cells the array has room for; grows by half, at least 50
    bool focused = false;
    int scroll = 0;                // text x shown at the field's left edge
    int cursor = 0;                // index of the cell under the cursor
    TextEntryCanvas canvas;
    const Font* font = nullptr;
    // Each character is rendered once per field, when a cell of it is first drawn or placed.
    std::unordered_map<std::uint32_t, TextStrip> strips;
    std::array<const TextStrip*, 128> ascii{};   // the strips of ASCII characters, found without hashing

    int count() const { return static_cast<int>(cells.size()); }
};

void text_entry_destroy(TextEntry* entry);

struct TextEntryDeleter {
    void operator()(TextEntry* entry) const { text_entry_destroy(entry); }
};
using TextEntryPtr = std::unique_ptr<TextEntry, TextEntryDeleter>;

// A cell that stands for one undecodable byte b holds kTextCellByte | b (above every code point).
constexpr std::uint32_t kTextCellByte = 0x200000;
constexpr bool text_cell_is_byte(std::uint32_t code_point)
{
    return (code_point & kTextCellByte) != 0;
}

// A field in the rectangle (x, y, width, height) of the surface shown by window; its pictures reach
// the screen through exposures of the window, which the window's Expose handler copies from the
// surface. text is UTF-8 (undecodable bytes kept, read up to a NUL); the cursor starts at the end.
// Needs the embedded font registered (":default"). At `factor` (1 to 4) the font is that many times larger,
// for a dialog drawn at that factor.
TextEntryPtr text_entry_create(::Window window, Surface& surface, int x, int y, int width, int height,
                               std::string_view text, bool focused, int factor = 1);
// The same field drawing into any canvas.
TextEntryPtr text_entry_create(TextEntryCanvas canvas, int x, int y, int width, int height,
                               std::string_view text, bool focused, int factor = 1);

void text_entry_set_text(TextEntry& entry, std::string_view text);
// The text without the trailing space, as UTF-8.
std::string text_entry_get_text(const TextEntry& entry);
void text_entry_set_focus(TextEntry& entry, bool focused);
// One key as text_input_lookup delivers it: BackSpace, Delete, Home, End, Left and Right edit and move;
// with Control, a and e go to the start and end, u and k delete to the start and end, w deletes the
// word before the cursor, and no other letter inserts anything. Any other key inserts the first code
// point it produced, unless that is 0 or a control character. Callers keep Tab, Return and Escape (and
// the paste keys) for themselves.
void text_entry_key(TextEntry& entry, unsigned long keysym, std::span<const std::int32_t> code_points,
                    unsigned state = 0);
// Inserts text at the cursor (a paste): control characters are dropped, undecodable bytes kept.
void text_entry_insert_text(TextEntry& entry, std::string_view text);
// Ignored for an index outside the cells or equal to the cursor.
void text_entry_move_cursor(TextEntry& entry, int index);
void text_entry_redraw(TextEntry& entry);

// --- the field's arithmetic, shared by the operations above ---

// Capacity of the cell array: for a whole new text of n characters, and when a typed one finds it full.
int text_entry_capacity_for(int characters);
int text_entry_grown_capacity(int capacity);

// Sets each cell's x from cell `from` on: the previous cell's x plus its width, the first at 0.
void text_cells_place(std::vector<TextCell>& cells, std::size_t from);

// The scroll that shows the cell [cell_x, cell_x + cell_width): unchanged when it is in view, else
// moved just enough (to its left edge, or so that its right edge meets the field's right edge).
int text_entry_scroll_to(int scroll, int cell_x, int cell_width, int field_width);

// The part of a cell inside the visible span [scroll, scroll + field_width).
struct CellClip {
    enum Kind { Left, Shown, Beyond } kind = Shown;   // wholly left of the span / (partly) shown / at or past its end
    int from = 0;     // first column of the strip shown
    int column = 0;   // its column relative to the field's left edge
    int width = 0;    // columns shown
};
CellClip text_cell_clip(int cell_x, int cell_width, int scroll, int field_width);

// The strip rows shown in a field of the given height: the middle ones when the line is taller.
struct RowClip {
    int from = 0;
    int rows = 0;
};
RowClip text_cell_rows(int line_height, int field_height);

}  // namespace vestrik
