// Keyboard text input: a key event to the keysym of the key and the Unicode text it produced. Through an
// input context of the X input method when one can be opened (so dead keys and compose sequences work),
// else through the plain key lookup.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vestrik {

// How key presses become text: XLookupString alone, or an input context of the input method.
enum class TextInputMode { plain, context };

struct TextInput {
    TextInputMode mode = TextInputMode::plain;
    ::Window window = 0;             // client and focus window of the input context
    XIC context = nullptr;           // mode context only
    std::vector<char> bytes;         // lookup buffer; its size is the capacity handed to Xlib
    std::vector<std::int32_t> code_points;   // the decoded text of the last lookup
};

void text_input_destroy(TextInput* input);

struct TextInputDeleter {
    void operator()(TextInput* input) const { text_input_destroy(input); }
};
using TextInputPtr = std::unique_ptr<TextInput, TextInputDeleter>;

// Never null. The first call of the process tries to open the input method (on the connection of
// display_open) with the root style, no pre-edit and no status; any failure silently means mode plain.
TextInputPtr text_input_create(::Window window);

// Turns one event of the input's window into a keysym (0 when none) and text (empty when none); the
// text lives in the input until its next lookup. False when the event is not a key press in mode
// context (the caller ignores it). Bytes that are not valid UTF-8 never reach the text.
bool text_input_lookup(TextInput& input, XEvent* event, unsigned long& keysym,
                       std::span<const std::int32_t>& text);

// The one character a keysym stands for, 0 for none: Latin-1 keysyms, Unicode keysyms (0x01000000 +
// code point) and the legacy keysyms of the generated table.
std::int32_t keysym_to_codepoint(unsigned long keysym);

}  // namespace vestrik
