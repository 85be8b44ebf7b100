#include "config/config.h"

#include "config/lexer.h"
#include "config/schema.h"
#include "core/file_read.h"

#include <algorithm>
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

// The non-local return of the parser to config_parse; it never leaves this file.
struct ParseError {
    std::string message;
    int line = 0;
    int column = 0;
    std::string explained;  // the message the user reads, where it says more than `message`
};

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

class Parser {
public:
    Parser(CfglLexer& lexer, const std::string& name) : lexer_(lexer), name_(name) {}

    void parse(std::span<const ConfigField> schema, void* record)
    {
        next();
        while (kind_ != CfglKind::End)
            entry(schema, record);
    }

private:
    CfglLexer& lexer_;
    const std::string& name_;
    CfglKind kind_ = CfglKind::End;
    int depth_ = 0;  // open blocks
    std::vector<std::string_view> keys_;  // the key being read and the sections around it

    [[noreturn]] void fail(std::string message, std::string explained = {})
    {
        throw ParseError{cut(std::move(message)), token().line, token().column, cut(std::move(explained))};
    }

    const CfglToken& token() const { return lexer_.token; }

    // The current integer token's value for `row`. One past the 32-bit range is a mistake the rest of
    // the file survives: it is clamped to the key's range (the 32-bit range for a key without one) and
    // said here, with its place in the file, once; the clamped value then passes the key's own check
    // silently.
    std::int32_t integer(const ConfigField& row)
    {
        std::int32_t value = token().int_value;
        if (!token().out_of_range)
            return value;
        std::string key;
        for (std::string_view part : keys_) {
            if (!key.empty())
                key += '.';
            key += part;
        }
        std::string message = key + " " + number_as_written(token().text);
        value = std::clamp(value, row.range.min, row.range.max);
        if (row.range.bounded())
            message += " is outside " + std::to_string(row.range.min) + ".." + std::to_string(row.range.max);
        else
            message += " is out of range";
        message += "; using " + std::to_string(value);
        const ConfigError said{name_, token().line, token().column, cut(std::move(message))};
        std::fprintf(stderr, "vestrik: %s\n", said.text().c_str());
        return value;
    }

    void next()
    {
        kind_ = cfgl_lex(lexer_);
        if (kind_ == CfglKind::Error)
            fail(lexer_.token.text);
    }

    // The value of the constant named by the current identifier token: the field's own table first,
    // then the process-wide table of the value's type.
    template <class T>
    T constant(std::span<const ConfigConstant> own, std::span<const ConfigConstant> global)
    {
        for (auto table : {own, global})
            for (const ConfigConstant& c : table)
                if (c.name == token().text)
                    if (const T* value = std::get_if<T>(&c.value))
                        return *value;
        fail("unknown constant '" + token().text + "'");
    }

    // The value of the current token for a field or list element of type T: number tokens and
    // constants for numbers, string tokens and constants for strings; false for any other token.
    template <class T>
    bool read(const ConfigField& row, T& out)
    {
        constexpr bool is_string = std::is_same_v<T, std::string>;
        constexpr bool is_float = std::is_same_v<T, double>;
        const auto global = is_string ? config_string_constants
                            : is_float ? config_float_constants
                                       : config_int_constants;
        if (kind_ == CfglKind::Identifier) {
            if constexpr (is_string)
                out = stored_string(std::string(constant<std::string_view>(row.constants, global)));
            else
                out = constant<T>(row.constants, global);
            return true;
        }
        if constexpr (is_string) {
            if (kind_ == CfglKind::Integer && row.number_as_text)
                out = stored_string(std::to_string(integer(row)));
            else if (kind_ != CfglKind::String)
                return false;
            else
                out = stored_string(token().string_value);
        } else if (kind_ == CfglKind::Integer) {
            out = integer(row);
        } else if (kind_ == CfglKind::Float) {
            if constexpr (is_float)
                out = token().float_value;
            else
                out = truncate_to_int(token().float_value);
        } else {
            return false;
        }
        return true;
    }

    // One key and its value against `schema`.
    void entry(std::span<const ConfigField> schema, void* record)
    {
        if (kind_ != CfglKind::Identifier) {
            if (kind_ == CfglKind::End && depth_ > 0)
                fail("an identifier was expected", "'}' was expected before the end of the file (an unclosed block)");
            if (kind_ == CfglKind::Close)
                fail("an identifier was expected", "a key was expected, not '}' (no block is open)");
            fail("an identifier was expected", "a key was expected");
        }
        const ConfigField* row = nullptr;
        for (const ConfigField& candidate : schema)
            if (candidate.name == token().text) {
                row = &candidate;
                break;
            }
        if (row == nullptr)
            fail("unknown field '" + token().text + "'", "unknown key '" + token().text + "'");
        next();
        keys_.push_back(row->name);
        value(*row, row->locate(record));
        keys_.pop_back();
    }

    void value(const ConfigField& row, void* at)
    {
        switch (row.kind) {
        case ConfigKind::integer: scalar<std::int32_t>(row, at, "syntax error. expecting an integer"); break;
        case ConfigKind::floating: scalar<double>(row, at, "syntax error. expecting an floating point number"); break;
        case ConfigKind::string: scalar<std::string>(row, at, "syntax error. expecting a string value"); break;
        case ConfigKind::record: block([&] { entry(row.sub, at); }); break;
        case ConfigKind::integer_list: block([&] { element<std::int32_t>(row, at); }); break;
        case ConfigKind::float_list: block([&] { element<double>(row, at); }); break;
        case ConfigKind::string_list: block([&] { element<std::string>(row, at); }); break;
        case ConfigKind::record_list: {
            void* element = row.append(at);
            try {
                block([&] { entry(row.sub, element); });
            } catch (const ParseError&) {
                row.drop_last(at);  // an element is counted only once it is complete
                throw;
            }
            if (row.size(at) > config_list_max)
                row.drop_last(at);  // read for its syntax, not kept
            break;
        }
        default: break;
        }
    }

    template <class T>
    void scalar(const ConfigField& row, void* at, const char* expecting)
    {
        auto& slot = *static_cast<ConfigValue<T>*>(at);
        if (!read(row, slot.value))
            fail(expecting);
        if constexpr (std::is_same_v<T, std::int32_t>) {
            next();
            slot.given = true;  // an integer's flag waits until the following token has been read
        } else {
            slot.given = true;
            next();
        }
    }

    // A braced block of items up to '}', or a single item.
    template <class Item>
    void block(Item item)
    {
        if (kind_ != CfglKind::Open) {
            item();
            return;
        }
        next();
        ++depth_;
        while (kind_ != CfglKind::Close)
            item();
        --depth_;
        next();
    }

    template <class T>
    void element(const ConfigField& row, void* at)
    {
        if (kind_ == CfglKind::Close)
            return;
        T value{};
        const bool ok = read(row, value);
        if (!ok)
            fail(std::is_same_v<T, std::string> ? "a string value or constant was expected"
                                                : "a number token or constant was expected",
                 kind_ == CfglKind::End && depth_ > 0
                     ? "'}' was expected before the end of the file (an unclosed block)"
                     : "");
        auto& list = *static_cast<std::vector<T>*>(at);
        if (list.size() < config_list_max)
            list.push_back(std::move(value));
        next();
    }
};

}  // namespace

std::string ConfigError::text() const
{
    if (line == 0)
        return path + ": " + message;
    return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::optional<std::string> config_parse(CfglLexer& lexer, const std::string& name,
                                        std::span<const ConfigField> schema, void* record, ConfigError* detail)
{
    try {
        Parser(lexer, name).parse(schema, record);
    } catch (const ParseError& error) {
        if (detail)
            *detail = {name, error.line, error.column, error.explained.empty() ? error.message : error.explained};
        return cut("error " + name + ":" + std::to_string(lexer.line_number) + ":" + error.message + "\n");
    } catch (const std::bad_alloc&) {
        std::fputs("fatal error - scanner input buffer overflow\n", stderr);
        std::exit(2);
    }
    return std::nullopt;
}

std::optional<std::string> config_load(const std::string& path, PanelConfig& config, ConfigError* error)
{
    // Only a regular file of sane size: a FIFO here would block start-up, a device might never end.
    const std::optional<std::string> text = read_regular_file(path, config_file_size_max);
    if (!text) {
        if (error)
            *error = {path, 0, 0, errno == EFBIG   ? "the file is too large"
                                  : errno == EINVAL ? "not a regular file"
                                                    : std::strerror(errno)};
        return cut("can't open '" + path + "'\n");
    }
    return config_load_text(*text, path, config, error);
}

std::optional<std::string> config_load_text(std::string_view text, const std::string& name, PanelConfig& config,
                                            ConfigError* error)
{
    CfglLexer lexer = cfgl_from_text(text);
    return config_parse(lexer, name, panel_config_schema(), &config, error);
}

}  // namespace vestrik
