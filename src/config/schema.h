// The schema that drives the configuration parser: one table of ConfigField rows per record level.
//
// A row names a key, the kind of value it takes and where the value lives in the record being filled.
// The kind is taken from the member's type, so a table cannot disagree with its record:
//   'i' ConfigInt     one integer, float (truncated toward zero) or constant
//   'f' ConfigFloat   one integer (converted), float or constant
//   's' ConfigString  one string or constant
//   'r' a record      a braced block of entries, or a single entry without braces
//   'I' 'F' 'S'       std::vector of int32 / double / string: one element, or a braced block of them
//   'R' std::vector of a record: one entry, or a braced block of entries, for one new element
#pragma once

#include "config/config.h"
#include "config/lexer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vestrik {

// A named value that may stand wherever a scalar value is expected.
struct ConfigConstant {
    std::string_view name;
    std::variant<std::int32_t, double, std::string_view> value;
};

// The process-wide constant tables, searched after a field's own table. This panel has no constants,
// so an identifier in a value position is always "unknown constant".
inline constexpr std::span<const ConfigConstant> config_int_constants{};
inline constexpr std::span<const ConfigConstant> config_float_constants{};
inline constexpr std::span<const ConfigConstant> config_string_constants{};

struct ConfigField {
    std::string_view name;
    char kind = 0;
    void* (*locate)(void* record) = nullptr;     // the value inside the record being filled
    void* (*append)(void* list) = nullptr;       // 'R': adds a default element, returns it
    void (*drop_last)(void* list) = nullptr;     // 'R': removes the last element
    std::size_t (*size)(void* list) = nullptr;   // 'R': the number of elements
    std::span<const ConfigField> sub;            // 'r' and 'R': the nested record's table
    std::span<const ConfigConstant> constants;   // scalars and simple lists: the field's own constants
};

namespace config_schema_detail {

template <class>
struct Member;
template <class R, class V>
struct Member<V R::*> {
    using Record = R;
    using Value = V;
};

template <class>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {};

template <class V>
constexpr char kind_of()
{
    if constexpr (std::is_same_v<V, ConfigInt>)
        return 'i';
    else if constexpr (std::is_same_v<V, ConfigFloat>)
        return 'f';
    else if constexpr (std::is_same_v<V, ConfigString>)
        return 's';
    else if constexpr (std::is_same_v<V, std::vector<std::int32_t>>)
        return 'I';
    else if constexpr (std::is_same_v<V, std::vector<double>>)
        return 'F';
    else if constexpr (std::is_same_v<V, std::vector<std::string>>)
        return 'S';
    else if constexpr (IsVector<V>::value)
        return 'R';
    else
        return 'r';
}

}  // namespace config_schema_detail

// The row for `Member` (a pointer to a member of the record the table describes), e.g.
//   config_field<&ClockStyle::pad>("pad")  or  config_field<&PanelConfig::clock>("clock", clock_table)
template <auto MemberPtr>
constexpr ConfigField config_field(std::string_view name, std::span<const ConfigField> sub = {},
                                   std::span<const ConfigConstant> constants = {})
{
    using M = config_schema_detail::Member<decltype(MemberPtr)>;
    using Record = typename M::Record;
    using Value = typename M::Value;
    ConfigField row;
    row.name = name;
    row.kind = config_schema_detail::kind_of<Value>();
    row.locate = [](void* record) -> void* { return &(static_cast<Record*>(record)->*MemberPtr); };
    if constexpr (config_schema_detail::kind_of<Value>() == 'R') {
        row.append = [](void* list) -> void* { return &static_cast<Value*>(list)->emplace_back(); };
        row.drop_last = [](void* list) { static_cast<Value*>(list)->pop_back(); };
        row.size = [](void* list) { return static_cast<Value*>(list)->size(); };
    }
    row.sub = sub;
    row.constants = constants;
    return row;
}

// The top-level table of PanelConfig.
std::span<const ConfigField> panel_config_schema();

// Parses the lexer's input as entries of `schema` into `record` (the record the table describes).
// Stops at the first error and returns "error <name>:<line>:<message>\n" (cut to 1999 bytes); values
// stored before the error stay.
// When `error` is given it also receives the error as the panel reports it to the user.
std::optional<std::string> config_parse(CfglLexer& lexer, const std::string& name,
                                        std::span<const ConfigField> schema, void* record,
                                        ConfigError* error = nullptr);

}  // namespace vestrik
