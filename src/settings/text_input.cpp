/*
 * Turns X key events into a keysym and the code points they type, for the settings text fields.
 * The first text_input_create opens the process-wide input method, which is kept only if it offers
 * the style with no pre-edit and no status. Each input then gets its own input context on its
 * window, when one can be made. text_input_lookup takes one of two paths: with a context it
 * filters the event through the input method and reads UTF-8; without one it uses the plain lookup
 * and falls back to the keysym's character. The returned span points into the input's own
 * code_points, so it is valid only until the next lookup on that input.
 */
#include "settings/text_input.h"

#include "core/display.h"
#include "settings/keysym_table.h"
#include "gfx/utf8.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <string_view>

namespace vestrik {
namespace {

constexpr std::size_t kInitialBytes = 20;
constexpr std::size_t kInitialCodePoints = 20;
// No pre-edit and no status area: the input method shows nothing of its own.
constexpr XIMStyle kRootStyle = XIMPreeditNothing | XIMStatusNothing;
// Keysyms with this top byte carry a code point in their low bits: 0x010020AC, for example, stands
// for U+20AC.
constexpr unsigned long kUnicodeKeysym = 0x01000000;

// Opened at most once per process and never closed once in use.
XIM input_method = nullptr;
XIMStyle input_style = 0;
// Set before the open is tried, so a failed open is not repeated for later inputs.
bool open_attempted = false;

struct StylesDeleter {
    void operator()(XIMStyles* styles) const { XFree(styles); }
};

// Asks the input method for its styles and answers whether kRootStyle is one of them; a failed
// query or an empty list counts as no.
bool offers_root_style(XIM im)
{
    XIMStyles* raw = nullptr;
    if (XGetIMValues(im, XNQueryInputStyle, &raw, nullptr) != nullptr)
        return false;
    const std::unique_ptr<XIMStyles, StylesDeleter> styles(raw);
    if (!styles || styles->count_styles == 0 || !styles->supported_styles)
        return false;
    const std::span<const XIMStyle> list(styles->supported_styles, styles->count_styles);
    return std::find(list.begin(), list.end(), kRootStyle) != list.end();
}

void open_input_method_once()
{
    if (open_attempted)
        return;
    open_attempted = true;
    XIM im = XOpenIM(display_state().display, nullptr, nullptr, nullptr);
    if (!im)
        return;
    if (!offers_root_style(im)) {
        XCloseIM(im);
        return;
    }
    input_method = im;
    input_style = kRootStyle;
}

// Decodes the bytes as UTF-8 into the input's text, dropping every byte that does not decode.
void decode(TextInput& input, std::size_t n)
{
    std::vector<std::int32_t>& out = input.code_points;
    // Negative values are the decoder's marks for undecodable bytes; they are removed so that only
    // characters reach the field.
    if (utf8_to_codepoints(std::string_view(input.bytes.data(), n), out))
        std::erase_if(out, [](std::int32_t c) { return c < 0; });
}

void single(TextInput& input, std::int32_t code_point)
{
    input.code_points.assign(1, code_point);
}

}  // namespace

std::int32_t keysym_to_codepoint(unsigned long keysym)
{
    // Keysyms 0 to 0xFF are Latin-1 and equal their code points.
    if (keysym <= 0xFF)
        return static_cast<std::int32_t>(keysym);
    if ((keysym & 0xFF000000) == kUnicodeKeysym) {
        const unsigned long c = keysym & ~kUnicodeKeysym;
        // Only real characters: not beyond Unicode, not a surrogate.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return 0;
        return static_cast<std::int32_t>(c);
    }
    // Any other keysym is looked up in the table by binary search, which needs the table sorted by
    // keysym; a miss gives 0, meaning no character.
    const std::span<const KeysymPair> table = keysym_table();
    const auto it = std::lower_bound(table.begin(), table.end(), keysym,
                                     [](const KeysymPair& p, unsigned long k) { return p.keysym < k; });
    return it != table.end() && it->keysym == keysym ? it->code_point : 0;
}

TextInputPtr text_input_create(::Window window)
{
    TextInputPtr input(new TextInput);
    input->window = window;
    input->bytes.resize(kInitialBytes);
    input->code_points.reserve(kInitialCodePoints);
    open_input_method_once();
    if (input_method) {
        XIC context = XCreateIC(input_method, XNInputStyle, input_style, XNClientWindow, window,
                                XNFocusWindow, window, nullptr);
        if (context) {
            input->context = context;
            // Without a context the mode stays as created, and lookups take the plain path below.
            input->mode = TextInputMode::context;
        }
    }
    return input;
}

bool text_input_lookup(TextInput& input, XEvent* event, unsigned long& keysym,
                       std::span<const std::int32_t>& text)
{
    keysym = 0;
    // Cleared first, so every return leaves keysym and text empty unless a key produced them.
    text = {};
    input.code_points.clear();
    KeySym local = 0;

    if (input.mode != TextInputMode::context) {
        const int n = XLookupString(&event->xkey, input.bytes.data(), static_cast<int>(input.bytes.size()),
                                    &local, nullptr);
        keysym = local;
        if (n > 0)
            decode(input, static_cast<std::size_t>(n));
        // The plain lookup gives text in the locale's encoding, often Latin-1: a character that did not
        // come through as UTF-8 is taken from the keysym instead, so typing it is not lost.
        if (input.code_points.empty())
            if (const std::int32_t c = keysym_to_codepoint(local); c != 0)
                single(input, c);
        text = input.code_points;
        return true;
    }

    // An event the input method consumes returns true with no keysym and no text.
    if (XFilterEvent(event, input.window))
        return true;
    // Key releases and other unfiltered events are not lookups.
    if (event->type != KeyPress)
        return false;
    Status status = 0;
    int n = 0;
    for (;;) {
        n = Xutf8LookupString(input.context, &event->xkey, input.bytes.data(),
                              static_cast<int>(input.bytes.size()), &local, &status);
        if (status != XBufferOverflow)
            break;
        // On overflow, n is the number of bytes needed; the buffer grows to half again as much and
        // the lookup is repeated. For example, 30 bytes needed gives 45.
        const std::size_t need = static_cast<std::size_t>(std::max(n, 1));
        input.bytes.assign(need + need / 2, 0);
    }
    if ((status == XLookupChars || status == XLookupBoth) && n > 0)
        decode(input, static_cast<std::size_t>(n));
    // The keysym is reported only when the status says one was returned.
    if (status == XLookupKeySym || status == XLookupBoth)
        keysym = local;
    if (const std::int32_t c = keysym_to_codepoint(local); c != 0)
        single(input, c);
    text = input.code_points;
    return true;
}

void text_input_destroy(TextInput* input)
{
    // A null input is ignored.
    if (!input)
        return;
    if (input->context)
        XDestroyIC(input->context);
    delete input;
}

}  // namespace vestrik
