#include "config/lexer.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace vestrik {

namespace {

bool cfgl_is_digit(int c) { return c >= '0' && c <= '9'; }
bool cfgl_is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool cfgl_is_hex(int c) { return cfgl_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int cfgl_hex_value(int c) { return cfgl_is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool cfgl_is_space(int c) { return (c >= 0x01 && c <= 0x20) || c == 0x7f; }

// The byte `ahead` places after the current one (0 = current), or -1 past the end of input.
int cfgl_peek(CfglLexer& lexer, std::size_t ahead = 0)
{
    const std::size_t at = lexer.pos + ahead;
    return at < lexer.buffer.size() ? static_cast<unsigned char>(lexer.buffer[at]) : -1;
}

int cfgl_take(CfglLexer& lexer)
{
    const int c = cfgl_peek(lexer);
    if (c >= 0) {
        ++lexer.pos;
        if (c == '\n') {
            ++lexer.physical_line;
            lexer.column = 1;
        } else {
            ++lexer.column;
        }
    }
    return c;
}

CfglKind cfgl_deliver(CfglLexer& lexer, CfglKind kind)
{
    lexer.token.kind = kind;
    return kind;
}

// The character at the current position (consumed whole: every byte of a well-formed UTF-8 character)
// as a message quotes it: 'x' for printable ASCII, the character itself for UTF-8, '\xHH' for any other
// byte.
CfglKind cfgl_error(CfglLexer& lexer)
{
    const int c = cfgl_take(lexer);
    std::string shown = "'";
    int continuation = c >= 0xf0 && c <= 0xf4 ? 3 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xc2 && c <= 0xdf ? 1 : 0;
    bool utf8 = continuation > 0;
    for (int i = 0; i < continuation; ++i) {
        const int next = cfgl_peek(lexer, static_cast<std::size_t>(i));
        utf8 = utf8 && next >= 0x80 && next <= 0xbf;
    }
    if (utf8) {
        shown.push_back(static_cast<char>(c));
        for (int i = 0; i < continuation; ++i)
            shown.push_back(static_cast<char>(cfgl_take(lexer)));
    } else if (c > 0x20 && c < 0x7f) {
        if (c == '\\' || c == '\'')
            shown.push_back('\\');
        shown.push_back(static_cast<char>(c));
    } else {
        static constexpr char kHex[] = "0123456789abcdef";
        shown += "\\x";
        shown.push_back(kHex[(c >> 4) & 15]);
        shown.push_back(kHex[c & 15]);
    }
    lexer.token.text = shown + "'";
    return cfgl_deliver(lexer, CfglKind::Error);
}

// End of input in any mode.
CfglKind cfgl_end_of_input(CfglLexer& lexer)
{
    lexer.token.string_value.clear();
    return cfgl_deliver(lexer, CfglKind::End);
}

// Moves `c` and the following bytes that satisfy `pred` into the token text.
template <class Pred>
void cfgl_take_run(CfglLexer& lexer, Pred pred)
{
    while (pred(cfgl_peek(lexer)))
        lexer.token.text.push_back(static_cast<char>(cfgl_take(lexer)));
}

// The value of an integer token's digits. Past the 32-bit range the value is held at the nearest end and
// flagged, so that a huge number never comes back as some small one (4294967336 is not 40).
void cfgl_integer(CfglToken& token, std::string_view digits, int base, bool negative)
{
    // Anything past 33 bits is out of range either way; stopping there keeps the arithmetic in 64 bits.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 33;
    std::uint64_t magnitude = 0;
    for (const char c : digits)
        magnitude = std::min(magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(cfgl_hex_value(c)), kCap);
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (base == 16) {
        token.out_of_range = magnitude > std::numeric_limits<std::uint32_t>::max();
        token.int_value = token.out_of_range ? std::numeric_limits<std::int32_t>::max()
                                             : static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    } else if (negative) {
        token.out_of_range = magnitude > kMax + 1;
        token.int_value = token.out_of_range ? std::numeric_limits<std::int32_t>::min()
                                             : static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    } else {
        token.out_of_range = magnitude > kMax;
        token.int_value = token.out_of_range ? std::numeric_limits<std::int32_t>::max()
                                             : static_cast<std::int32_t>(magnitude);
    }
}

// The decimal conversion of the C locale, whatever locale the process runs in.
double cfgl_to_double(const std::string& text)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale ? strtod_l(text.c_str(), nullptr, c_locale) : std::strtod(text.c_str(), nullptr);
}

// The current byte starts a number (a digit, or '-' before a digit).
CfglKind cfgl_number(CfglLexer& lexer)
{
    std::string& text = lexer.token.text;
    const bool negative = cfgl_peek(lexer) == '-';
    if (negative)
        text.push_back(static_cast<char>(cfgl_take(lexer)));

    if (!negative && cfgl_peek(lexer) == '0' && cfgl_peek(lexer, 1) == 'x' && cfgl_is_hex(cfgl_peek(lexer, 2))) {
        text.push_back(static_cast<char>(cfgl_take(lexer)));
        text.push_back(static_cast<char>(cfgl_take(lexer)));
        cfgl_take_run(lexer, cfgl_is_hex);
        cfgl_integer(lexer.token, std::string_view(text).substr(2), 16, false);
        return cfgl_deliver(lexer, CfglKind::Integer);
    }

    cfgl_take_run(lexer, cfgl_is_digit);
    if (negative || cfgl_peek(lexer) != '.' || !cfgl_is_digit(cfgl_peek(lexer, 1))) {
        cfgl_integer(lexer.token, std::string_view(text).substr(negative ? 1 : 0), 10, negative);
        return cfgl_deliver(lexer, CfglKind::Integer);
    }

    text.push_back(static_cast<char>(cfgl_take(lexer)));  // '.'
    cfgl_take_run(lexer, cfgl_is_digit);
    const int e = cfgl_peek(lexer);
    const int sign = cfgl_peek(lexer, 1);
    if ((e == 'e' || e == 'E') && (sign == '+' || sign == '-') && cfgl_is_digit(cfgl_peek(lexer, 2))) {
        text.push_back(static_cast<char>(cfgl_take(lexer)));
        text.push_back(static_cast<char>(cfgl_take(lexer)));
        cfgl_take_run(lexer, cfgl_is_digit);
    }
    lexer.token.float_value = cfgl_to_double(text);
    return cfgl_deliver(lexer, CfglKind::Float);
}

char cfgl_escape(int c)
{
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return static_cast<char>(c);
    }
}

// The opening quote is consumed; scans up to the matching closing quote.
CfglKind cfgl_string(CfglLexer& lexer, int quote)
{
    std::string& value = lexer.token.string_value;
    for (;;) {
        const int c = cfgl_take(lexer);
        if (c < 0)
            return cfgl_end_of_input(lexer);  // an unterminated string is dropped
        if (c == quote)
            return cfgl_deliver(lexer, CfglKind::String);
        if (c == '\n')
            continue;  // a raw line break is neither kept nor counted
        if (c != '\\') {
            value.push_back(static_cast<char>(c));
            continue;
        }
        const int next = cfgl_peek(lexer);
        if (next < 0)
            continue;  // the loop ends the input
        if (next == 'x' && cfgl_is_hex(cfgl_peek(lexer, 1)) && cfgl_is_hex(cfgl_peek(lexer, 2))) {
            cfgl_take(lexer);
            const int high = cfgl_hex_value(cfgl_take(lexer));
            const int low = cfgl_hex_value(cfgl_take(lexer));
            value.push_back(static_cast<char>(high * 16 + low));
            continue;
        }
        cfgl_take(lexer);
        if (next == '\n')
            ++lexer.line_number;  // an escaped line break is kept and counted
        value.push_back(cfgl_escape(next));
    }
}

}  // namespace

CfglLexer cfgl_from_text(std::string_view text)
{
    CfglLexer lexer;
    lexer.buffer.assign(text);
    return lexer;
}

CfglKind cfgl_lex(CfglLexer& lexer)
{
    CfglToken& token = lexer.token;
    token.text.clear();
    token.string_value.clear();
    token.int_value = 0;
    token.out_of_range = false;
    token.float_value = 0;
    token.comment_line = 0;
    token.comment_column = 0;
    token.comment_word.clear();

    int c = cfgl_peek(lexer);
    for (;; c = cfgl_peek(lexer)) {
        if (c < 0) {
            token.line = lexer.physical_line;
            token.column = lexer.column;
            return cfgl_end_of_input(lexer);
        }
        if (cfgl_is_space(c)) {
            if (c == '\n')
                ++lexer.line_number;
            cfgl_take(lexer);
        } else if (c == '#') {
            const bool first = token.comment_line == 0;
            if (first) {
                token.comment_line = lexer.physical_line;
                token.comment_column = lexer.column;
            }
            bool word = first;
            while (cfgl_peek(lexer) >= 0 && cfgl_peek(lexer) != '\n') {
                const int b = cfgl_take(lexer);
                word = word && !cfgl_is_space(b) && token.comment_word.size() < 40;
                if (word)
                    token.comment_word.push_back(static_cast<char>(b));
            }
        } else {
            break;
        }
    }
    token.line = lexer.physical_line;
    token.column = lexer.column;

    if (cfgl_is_digit(c) || (c == '-' && cfgl_is_digit(cfgl_peek(lexer, 1))))
        return cfgl_number(lexer);
    const bool known = c == '{' || c == '}' || cfgl_is_letter(c) || c == '"' || c == '\'';
    if (!known)
        return cfgl_error(lexer);
    cfgl_take(lexer);
    if (c == '{' || c == '}') {
        token.text.push_back(static_cast<char>(c));
        return cfgl_deliver(lexer, static_cast<CfglKind>(c));
    }
    if (cfgl_is_letter(c)) {
        token.text.push_back(static_cast<char>(c));
        cfgl_take_run(lexer, [](int b) { return cfgl_is_letter(b) || cfgl_is_digit(b); });
        return cfgl_deliver(lexer, CfglKind::Identifier);
    }
    return cfgl_string(lexer, c);
}

}  // namespace vestrik
