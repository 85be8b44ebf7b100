/*
 * Finds the Xft.dpi value in X resource text. The text is split into logical lines, joining
 * backslash continuations, and blank and comment lines are skipped. A line whose trimmed key
 * before the first colon is Xft.dpi sets the result, so a later line replaces an earlier one. The
 * reader fetches the text from the root window's property and hands it to the parser.
 */
#include "core/xresources.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vestrik {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    // Carriage returns are trimmed too, so lines ending in CRLF still match.
    while (!s.empty() && (is_blank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A positive finite number and nothing else.
std::optional<double> positive_number(std::string_view text)
{
    text = trim(text);
    double value = 0;
    // from_chars skips no blanks and takes no leading '+', hence the trim. Trailing text
    // ("96dpi"), zero and out-of-range values such as 1e400 are all refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> xresources_dpi(std::string_view text)
{
    std::optional<double> dpi;
    std::string line;   // a logical line, its continuations joined
    std::size_t at = 0;
    while (at < text.size()) {
        line.clear();
        // A backslash at the end of a line continues it on the next.
        for (;;) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            std::string_view piece = text.substr(at, end - at);
            at = end + 1;
            // A backslash on the last line, with no newline after it, stays in the text. Here at
            // passes the end of the text, which ends both loops.
            const bool continued = !piece.empty() && piece.back() == '\\' && end < text.size();
            if (continued)
                piece.remove_suffix(1);
            line.append(piece);
            if (!continued)
                break;
        }
        const std::string_view entry = trim(line);
        if (entry.empty() || entry.front() == '!' || entry.front() == '#')
            continue;
        const std::size_t colon = entry.find(':');
        // Keys are compared trimmed, so "Xft.dpi :96" counts. An invalid value on the last such
        // line resets dpi to nothing, even after a valid earlier one.
        if (colon != std::string_view::npos && trim(entry.substr(0, colon)) == "Xft.dpi")
            dpi = positive_number(entry.substr(colon + 1));
    }
    return dpi;
}

std::optional<double> xresources_read_dpi(::Display* display)
{
    if (!display || ScreenCount(display) < 1)
        return std::nullopt;
    // xrdb keeps the resources of every screen on the first screen's root.
    const ::Atom property = XInternAtom(display, "RESOURCE_MANAGER", True);
    if (property == None)
        return std::nullopt;
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    // The length is given in 32-bit units: 262144 of them for the 1 MiB bound.
    const long units = static_cast<long>(kXresourcesMaxBytes / 4);
    const int status = XGetWindowProperty(display, RootWindow(display, 0), property, 0, units, False,
                                          XA_STRING, &type, &format, &items, &after, &raw);
    std::optional<double> dpi;
    if (status == Success && raw && type == XA_STRING && format == 8)
        dpi = xresources_dpi(std::string_view(reinterpret_cast<const char*>(raw), items));
    if (raw)
        XFree(raw);
    return dpi;
}

}  // namespace vestrik
