#include "config/config.h"

#include "config/lexer.h"
#include "config/schema.h"
#include "core/file_read.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace vestrik {

namespace {

// Error texts, and the messages inside them, are cut as they would be in a 2000-byte buffer.
constexpr std::size_t kMessageMax = 2000 - 1;

std::string cut(std::string text)
{
    if (text.size() > kMessageMax)
        text.resize(kMessageMax);
    return text;
}

// A float given to an integer key, truncated toward zero and held inside the 32-bit range.
std::int32_t truncate_to_int(double value)
{
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value))
        return 0;
    if (value <= kMin)
        return kMin;
    if (value >= kMax)
        return kMax;
    return static_cast<std::int32_t>(value);
}

// Strings in the record end at their first NUL byte, as the C interfaces they reach (file and font
// names) would read them anyway.
std::string stored_string(const std::string& value) { return std::string(value.c_str()); }

// How a number is shown in a message: as written, cut when it is absurdly long.
std::string number_as_written(const std::string& text)
{
    constexpr std::size_t kShown = 40;
    return text.size() <= kShown ? text : text.substr(0, kShown - 3) + "...";
}

// A word of the file as a message quotes it: cut when it is absurdly long, control bytes as '?'.
std::string quoted(std::string_view text, char quote = '\'')
{
    constexpr std::size_t kShown = 40;
    std::string out(1, quote);
    for (const char c : text.substr(0, std::min(text.size(), kShown)))
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    if (text.size() > kShown)
        out += "...";
    out.push_back(quote);
    return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) from one word to another, case aside.
// Both words are at most 64 bytes.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    std::array<std::array<std::size_t, 65>, 65> d{};
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

const ConfigField* find_key(std::span<const ConfigField> schema, std::string_view name)
{
    for (const ConfigField& row : schema)
        if (row.name == name)
            return &row;
    return nullptr;
}

// The key of `schema` a misspelt word most likely meant: the nearest within a few edits, by the word's
// length; none for a word far from every key.
const ConfigField* closest_key(std::span<const ConfigField> schema, std::string_view word)
{
    if (word.size() > 64)
        return nullptr;
    const std::size_t allowed = word.size() <= 3 ? 1 : word.size() <= 6 ? 2 : 3;
    const ConfigField* best = nullptr;
    std::size_t best_distance = allowed + 1;
    for (const ConfigField& row : schema) {
        const std::size_t longer = std::max(word.size(), row.name.size());
        if (row.name.size() > 64 || longer - std::min(word.size(), row.name.size()) > allowed)
            continue;
        const std::size_t distance = edit_distance(word, row.name);
        if (distance < best_distance) {
            best = &row;
            best_distance = distance;
        }
    }
    return best;
}

// "a, b or c".
std::string one_of(const std::vector<std::string_view>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

// What a value of `row` is, for a message.
std::string expected_value(const ConfigField& row)
{
    // The names of the constants a value of this kind can be.
    std::vector<std::string_view> names;
    for (const ConfigConstant& c : row.constants) {
        const bool fits = (row.kind == ConfigKind::integer || row.kind == ConfigKind::integer_list)
                              ? std::holds_alternative<std::int32_t>(c.value)
                          : (row.kind == ConfigKind::floating || row.kind == ConfigKind::float_list)
                              ? std::holds_alternative<double>(c.value)
                              : std::holds_alternative<std::string_view>(c.value);
        if (fits)
            names.push_back(c.name);
    }
    std::string what;
    switch (row.kind) {
    case ConfigKind::integer:
    case ConfigKind::integer_list:
        what = "a number";
        if (row.range.bounded())
            what += " (" + std::to_string(row.range.min) + ".." + std::to_string(row.range.max) + ")";
        if (!names.empty())
            return one_of(names);
        return what;
    case ConfigKind::floating:
    case ConfigKind::float_list: what = "a number"; break;
    case ConfigKind::string:
    case ConfigKind::string_list:
        what = row.number_as_text ? "a quoted string or a number" : "a quoted string";
        break;
    case ConfigKind::record:
    case ConfigKind::record_list: return "a block of keys in { }";
    }
    if (!names.empty())
        what += ", or " + one_of(names);
    return what;
}

// A token as a message names it.
std::string token_shown(const CfglToken& token, CfglKind kind)
{
    switch (kind) {
    case CfglKind::Identifier: return quoted(token.text);
    case CfglKind::Integer:
    case CfglKind::Float: return number_as_written(token.text);
    case CfglKind::String: return "the string " + quoted(token.string_value, '"');
    case CfglKind::Open: return "'{'";
    case CfglKind::Close: return "'}'";
    case CfglKind::End: return "the end of the file";
    case CfglKind::Error: return token.text;
    }
    return {};
}

// What a stray character usually means.
std::string character_hint(const std::string& shown)
{
    if (shown == "'='" || shown == "':'")
        return "a key and its value are separated by blanks";
    if (shown == "';'" || shown == "','")
        return "entries and list elements are separated by blanks";
    return {};
}

// "#2B303B" as the value it was meant to be, when it looks like a colour.
std::string colour_of_comment(std::string_view word)
{
    if (word.size() < 2 || word[0] != '#')
        return {};
    const std::string_view digits = word.substr(1);
    const bool hex = std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f');
    });
    return hex && (digits.size() == 6 || digits.size() == 3) ? "0x" + std::string(digits) : std::string();
}

class Parser {
public:
    Parser(CfglLexer& lexer, const std::string& name, ConfigReport& report)
        : lexer_(lexer), name_(name), report_(report)
    {
    }

    void parse(std::span<const ConfigField> schema, void* record)
    {
        next();
        levels_.push_back(schema);
        while (kind_ != CfglKind::End) {
            if (kind_ == CfglKind::Close) {
                say(place(), "'}' closes no block");
                next();
                continue;
            }
            entry(schema, record);
        }
    }

private:
    struct Place {
        int line = 0;
        int column = 0;
    };
    // The keys of each braced block being read, the top level first (none in a list's block).
    using Level = std::span<const ConfigField>;

    CfglLexer& lexer_;
    const std::string& name_;
    ConfigReport& report_;
    CfglKind kind_ = CfglKind::End;
    std::vector<Level> levels_;
    std::vector<std::string_view> keys_;  // the key being read and the sections around it

    const CfglToken& token() const { return lexer_.token; }
    Place place() const { return {token().line, token().column}; }
    void next() { kind_ = cfgl_lex(lexer_); }

    void say(Place at, std::string message)
    {
        ++report_.count;
        if (report_.errors.size() < config_errors_kept)
            report_.errors.push_back({name_, at.line, at.column, cut(std::move(message))});
    }

    // "menu_style" or "pager_style.active": where the key being read stands.
    std::string section_name(std::size_t drop_last = 0) const
    {
        std::string name;
        for (std::size_t i = 0; i + drop_last < keys_.size(); ++i) {
            if (!name.empty())
                name += '.';
            name += keys_[i];
        }
        return name;
    }

    // The current integer token (or float, truncated) for `row`, inside the key's range. A number outside
    // it, or past the 32-bit range, is clamped to the nearest end and said once, with its place.
    std::int32_t integer(const ConfigField& row)
    {
        const bool from_float = kind_ == CfglKind::Float;
        std::int32_t value = from_float ? truncate_to_int(token().float_value) : token().int_value;
        const std::int32_t kept = std::clamp(value, row.range.min, row.range.max);
        if (kept == value && (from_float || !token().out_of_range))
            return value;
        std::string message = section_name() + " " + number_as_written(token().text);
        if (row.range.bounded())
            message += " is outside " + std::to_string(row.range.min) + ".." + std::to_string(row.range.max);
        else
            message += " is out of range";
        say(place(), message + "; using " + std::to_string(kept));
        return kept;
    }

    // The value of the constant named by the current identifier token, in any case: the field's own
    // table first, then the process-wide table of the value's type.
    template <class T>
    const T* constant(std::span<const ConfigConstant> own, std::span<const ConfigConstant> global) const
    {
        for (auto table : {own, global})
            for (const ConfigConstant& c : table)
                if (same_ignoring_case(c.name, token().text))
                    if (const T* value = std::get_if<T>(&c.value))
                        return value;
        return nullptr;
    }

    // The current token as a value of `row` (a scalar or a list element). A token that is not one is
    // said, with what `row` takes, and left for the caller to skip.
    template <class T>
    bool read(const ConfigField& row, T& out)
    {
        constexpr bool is_string = std::is_same_v<T, std::string>;
        constexpr bool is_float = std::is_same_v<T, double>;
        const auto global = is_string ? config_string_constants
                            : is_float ? config_float_constants
                                       : config_int_constants;
        if (kind_ == CfglKind::Identifier) {
            using Stored = std::conditional_t<is_string, std::string_view, T>;
            if (const Stored* value = constant<Stored>(row.constants, global)) {
                if constexpr (is_string)
                    out = stored_string(std::string(*value));
                else
                    out = *value;
                return true;
            }
            say(place(), quoted(token().text) + " is not a value of '" + section_name() + "', which takes " +
                             expected_value(row));
            return false;
        }
        if constexpr (is_string) {
            if (kind_ == CfglKind::String) {
                out = stored_string(token().string_value);
                return true;
            }
            if (kind_ == CfglKind::Integer && row.number_as_text) {
                out = stored_string(std::to_string(integer(row)));
                return true;
            }
        } else if (kind_ == CfglKind::Integer || kind_ == CfglKind::Float) {
            if constexpr (is_float)
                out = kind_ == CfglKind::Float ? token().float_value : token().int_value;
            else
                out = integer(row);
            return true;
        }
        const std::string key = "'" + section_name() + "'";
        if (kind_ == CfglKind::Error) {
            const std::string hint = character_hint(token().text);
            say(place(), "unexpected " + token().text + " after " + key + ", which takes " + expected_value(row) +
                             (hint.empty() ? "" : " (" + hint + ")"));
        } else if (kind_ == CfglKind::Open) {
            say(place(), key + " takes " + expected_value(row) + ", not a { } block");
        } else {
            say(place(), key + " takes " + expected_value(row) + ", not " + token_shown(token(), kind_));
        }
        return false;
    }

    // Skips a bad token: a block to its matching '}', anything else by itself.
    void skip_token()
    {
        if (kind_ == CfglKind::Open)
            skip_block();
        else if (kind_ != CfglKind::End && kind_ != CfglKind::Close)
            next();
    }

    // Skips the rest of a bad entry that began on `line`: whatever stands on that line up to the next key
    // of the block reading goes on in, and a block wherever it opens.
    void skip_rest(int line)
    {
        const std::span<const ConfigField> schema = levels_.back();
        for (;;) {
            if (kind_ == CfglKind::Open) {
                skip_block();
                continue;
            }
            if (kind_ == CfglKind::End || kind_ == CfglKind::Close || token().line != line)
                return;
            if (kind_ == CfglKind::Identifier && find_key(schema, token().text))
                return;
            next();
        }
    }

    // At '{': skips to its matching '}', whatever stands between.
    void skip_block()
    {
        const Place open = place();
        std::size_t depth = 0;
        do {
            if (kind_ == CfglKind::End) {
                say(place(), "'}' missing at the end of the file: the block opened on line " +
                                 std::to_string(open.line) + " is not closed");
                return;
            }
            if (kind_ == CfglKind::Open)
                ++depth;
            else if (kind_ == CfglKind::Close)
                --depth;
            next();
        } while (depth > 0);
    }

    // A key of a block around the innermost one: a '}' is missing before it.
    bool enclosing_key(std::string_view name) const
    {
        for (std::size_t i = 0; i + 1 < levels_.size(); ++i)
            if (find_key(levels_[i], name))
                return true;
        return false;
    }

    std::string unknown_key(std::span<const ConfigField> schema, std::string_view word) const
    {
        std::string message = "unknown key " + quoted(word);
        const std::string section = section_name();
        if (!section.empty())
            message += " in " + section;
        if (const ConfigField* near = closest_key(schema, word))
            return message + " (did you mean '" + std::string(near->name) + "'?)";
        // A key of a section, written outside it.
        std::vector<std::string_view> owners;
        for (const ConfigField& row : schema)
            if ((row.kind == ConfigKind::record || row.kind == ConfigKind::record_list) && find_key(row.sub, word))
                owners.push_back(row.name);
        if (!owners.empty())
            message += " (it belongs in " + one_of(owners) + ")";
        return message;
    }

    // One key and its value against `schema`; a mistake is said and its entry skipped.
    void entry(std::span<const ConfigField> schema, void* record)
    {
        const Place at = place();
        switch (kind_) {
        case CfglKind::Identifier: break;
        case CfglKind::End:
        case CfglKind::Close: return;  // the caller's to judge
        case CfglKind::Open:
            say(at, "a key was expected before '{'");
            skip_block();
            return;
        case CfglKind::Error: {
            const std::string hint = character_hint(token().text);
            say(at, "unexpected " + token().text + " where a key was expected" + (hint.empty() ? "" : " (" + hint + ")"));
            next();
            skip_rest(at.line);
            return;
        }
        default:
            say(at, "a key was expected, not " + token_shown(token(), kind_));
            next();
            skip_rest(at.line);
            return;
        }
        const ConfigField* row = find_key(schema, token().text);
        if (row == nullptr) {
            // Past the kept mistakes only the count grows: no nearest key is looked for.
            if (report_.errors.size() < config_errors_kept)
                say(at, unknown_key(schema, token().text));
            else
                ++report_.count;
            next();
            skip_rest(at.line);
            return;
        }
        next();
        keys_.push_back(row->name);
        value(*row, row->locate(record), at);
        keys_.pop_back();
    }

    // The value of `row` is missing when the next thing in the file is no value: the end, a '}', or a
    // word on a later line (which starts the next entry).
    bool value_missing(Place key) const
    {
        return kind_ == CfglKind::End || kind_ == CfglKind::Close ||
               (kind_ == CfglKind::Identifier && token().line != key.line);
    }

    void say_missing(const ConfigField& row, Place key)
    {
        const std::string name = "'" + section_name() + "'";
        if (token().comment_line != key.line) {
            say(key, name + " has no value; it takes " + expected_value(row));
            return;
        }
        // `bg #2B303B`: the value was read as a comment.
        std::string message = name + " has no value: '#' starts a comment, so " + quoted(token().comment_word) +
                              " is not read; colours are written 0xRRGGBB";
        if (const std::string colour = colour_of_comment(token().comment_word); !colour.empty())
            message += " (" + colour + ")";
        say({token().comment_line, token().comment_column}, message);
    }

    void value(const ConfigField& row, void* at, Place key)
    {
        if (value_missing(key)) {
            say_missing(row, key);
            return;
        }
        if (kind_ == CfglKind::Error && (token().text == "'='" || token().text == "':'")) {
            // `height = 30`: said with the value as it should stand, and skipped with it.
            const Place at = place();
            std::string message = "unexpected " + token().text + " after '" + section_name() +
                                  "': a key and its value are separated by blanks";
            next();
            if (token().line == at.line && (kind_ == CfglKind::Integer || kind_ == CfglKind::Float ||
                                            kind_ == CfglKind::Identifier || kind_ == CfglKind::String))
                message += ", as in '" + std::string(row.name) + " " +
                           (kind_ == CfglKind::String ? quoted(token().string_value, '"') : token().text.substr(0, 40)) +
                           "'";
            say(at, message);
            skip_rest(key.line);
            return;
        }
        switch (row.kind) {
        case ConfigKind::integer: scalar<std::int32_t>(row, at, key); break;
        case ConfigKind::floating: scalar<double>(row, at, key); break;
        case ConfigKind::string: scalar<std::string>(row, at, key); break;
        case ConfigKind::record: section(row, key, [&] { entry(row.sub, at); }); break;
        case ConfigKind::integer_list: list<std::int32_t>(row, at, key); break;
        case ConfigKind::float_list: list<double>(row, at, key); break;
        case ConfigKind::string_list: list<std::string>(row, at, key); break;
        case ConfigKind::record_list: {
            void* element = row.append(at);
            if (row.placed)
                row.placed(element, key.line, key.column);
            section(row, key, [&] { entry(row.sub, element); });
            if (row.size(at) > config_list_max)
                row.drop_last(at);  // read for its syntax, not kept
            break;
        }
        }
    }

    template <class T>
    void scalar(const ConfigField& row, void* at, Place key)
    {
        auto& slot = *static_cast<ConfigValue<T>*>(at);
        T value{};
        if (read(row, value)) {
            slot.value = std::move(value);
            slot.given = true;
            next();
            return;
        }
        skip_token();
        skip_rest(key.line);
    }

    // A section: a braced block of its entries, or one entry without braces.
    template <class Entry>
    void section(const ConfigField& row, Place key, Entry one_entry)
    {
        if (kind_ == CfglKind::Open) {
            block(row.sub, one_entry);
        } else if (kind_ == CfglKind::Identifier) {
            one_entry();
        } else {
            say(place(), "'" + section_name() + "' takes " + expected_value(row) + ", not " +
                             token_shown(token(), kind_));
            skip_token();
            skip_rest(key.line);
        }
    }

    // At '{': items up to the matching '}'. A key of a block around this one closes it, as the '}' the
    // file forgot would have.
    template <class Item>
    void block(std::span<const ConfigField> schema, Item item)
    {
        const int opened = token().line;
        next();
        levels_.push_back(schema);
        const std::string unclosed =
            "the block '" + section_name() + "' opened on line " + std::to_string(opened) + " is not closed";
        for (;;) {
            if (kind_ == CfglKind::Close) {
                next();
                break;
            }
            if (kind_ == CfglKind::End) {
                say(place(), "'}' missing at the end of the file: " + unclosed);
                break;
            }
            if (kind_ == CfglKind::Identifier && !find_key(schema, token().text) && !constant_here() &&
                enclosing_key(token().text)) {
                say(place(), "'}' missing before " + quoted(token().text) + ": " + unclosed);
                break;
            }
            item();
        }
        levels_.pop_back();
    }

    // Inside a list's block, the current word names a constant of the list's key.
    bool constant_here() const
    {
        if (list_row_ == nullptr)
            return false;
        return std::any_of(list_row_->constants.begin(), list_row_->constants.end(),
                           [&](const ConfigConstant& c) { return same_ignoring_case(c.name, token().text); });
    }
    const ConfigField* list_row_ = nullptr;  // the list whose block is being read

    template <class T>
    void list(const ConfigField& row, void* at, Place key)
    {
        auto& list = *static_cast<std::vector<T>*>(at);
        const auto element = [&] {
            T value{};
            if (read(row, value)) {
                if (list.size() < config_list_max)
                    list.push_back(std::move(value));
                next();
                return true;
            }
            skip_token();
            return false;
        };
        if (kind_ != CfglKind::Open) {
            if (!element())
                skip_rest(key.line);
            return;
        }
        const ConfigField* outer = list_row_;
        list_row_ = &row;
        block({}, element);
        list_row_ = outer;
    }
};

}  // namespace

std::string ConfigError::text() const
{
    if (line == 0)
        return path + ": " + message;
    return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::string config_report_text(const ConfigReport& report, std::size_t shown)
{
    std::string text;
    const std::size_t listed = std::min(shown, report.errors.size());
    for (std::size_t i = 0; i < listed; ++i)
        text += "vestrik: " + report.errors[i].text() + "\n";
    if (report.count > listed)
        text += "vestrik: " + (report.errors.empty() ? std::string("config") : report.errors.front().path) +
                ": and " + std::to_string(report.count - listed) + " more\n";
    return text;
}

ConfigReport config_parse(CfglLexer& lexer, const std::string& name, std::span<const ConfigField> schema,
                          void* record)
{
    ConfigReport report;
    try {
        Parser(lexer, name, report).parse(schema, record);
    } catch (const std::bad_alloc&) {
        std::fputs("vestrik: out of memory reading the configuration\n", stderr);
        std::exit(2);
    }
    return report;
}

ConfigReport config_load(const std::string& path, PanelConfig& config)
{
    // Only a regular file of sane size: a FIFO here would block start-up, a device might never end.
    const std::optional<std::string> text = read_regular_file(path, config_file_size_max);
    if (!text) {
        ConfigReport report;
        report.unreadable = true;
        report.count = 1;
        report.errors.push_back({path, 0, 0,
                                 errno == EFBIG    ? "the file is too large"
                                 : errno == EINVAL ? "not a regular file"
                                                   : std::strerror(errno)});
        return report;
    }
    return config_load_text(*text, path, config);
}

ConfigReport config_load_text(std::string_view text, const std::string& name, PanelConfig& config)
{
    CfglLexer lexer = cfgl_from_text(text);
    const std::size_t execs_before = config.exec.size();
    ConfigReport report = config_parse(lexer, name, panel_config_schema(), &config);
    // An exec block keeps its place in the list without its command, so later blocks keep their number.
    for (std::size_t i = execs_before; i < config.exec.size(); ++i) {
        static_assert(kExecKeys[0].name == "command");
        const ConfigSlot& command = config.exec[i].keys[0];
        if (command.text.given && !command.text.value.empty())
            continue;
        ++report.count;
        if (report.errors.size() < config_errors_kept)
            report.errors.push_back({name, config.exec[i].line, config.exec[i].column,
                                     "exec block " + std::to_string(i + 1) +
                                         " has no 'command': it shows nothing"});
    }
    // Said in the order of the file, among the parser's.
    std::stable_sort(report.errors.begin(), report.errors.end(), [](const ConfigError& x, const ConfigError& y) {
        return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    return report;
}

}  // namespace vestrik
