// The schema that drives the configuration parser: one table of ConfigField rows per record level.
//
// A row names a key, the kind of value it takes and where the value lives in the record being filled.
// The kind (ConfigKind) is taken from the member's type, so a table cannot disagree with its record.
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

enum class ConfigKind {
    integer,       // ConfigInt: one integer, float (truncated toward zero) or constant
    floating,      // ConfigFloat: one integer (converted), float or constant
    string,        // ConfigString: one string or constant
    record,        // a record: a braced block of entries, or a single entry without braces
    integer_list,  // std::vector of int32 / double / string: one element, or a braced block of them
    float_list,
    string_list,
    record_list,   // std::vector of a record: one entry, or a braced block of entries, for one new element
};

struct ConfigField {
    std::string_view name;
    ConfigKind kind = ConfigKind::integer;
    void* (*locate)(void* record) = nullptr;     // the value inside the record being filled
    void* (*append)(void* list) = nullptr;       // record_list: adds a default element, returns it
    void (*drop_last)(void* list) = nullptr;     // record_list: removes the last element
    std::size_t (*size)(void* list) = nullptr;   // record_list: the number of elements
    std::span<const ConfigField> sub;            // record and record_list: the nested record's table
    std::span<const ConfigConstant> constants;   // scalars and simple lists: the field's own constants
    bool number_as_text = false;                 // 's': an integer token is taken as its decimal text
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
constexpr ConfigKind kind_of()
{
    if constexpr (std::is_same_v<V, ConfigInt>)
        return ConfigKind::integer;
    else if constexpr (std::is_same_v<V, ConfigFloat>)
        return ConfigKind::floating;
    else if constexpr (std::is_same_v<V, ConfigString>)
        return ConfigKind::string;
    else if constexpr (std::is_same_v<V, std::vector<std::int32_t>>)
        return ConfigKind::integer_list;
    else if constexpr (std::is_same_v<V, std::vector<double>>)
        return ConfigKind::float_list;
    else if constexpr (std::is_same_v<V, std::vector<std::string>>)
        return ConfigKind::string_list;
    else if constexpr (IsVector<V>::value)
        return ConfigKind::record_list;
    else
        return ConfigKind::record;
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
    if constexpr (config_schema_detail::kind_of<Value>() == ConfigKind::record_list) {
        row.append = [](void* list) -> void* { return &static_cast<Value*>(list)->emplace_back(); };
        row.drop_last = [](void* list) { static_cast<Value*>(list)->pop_back(); };
        row.size = [](void* list) { return static_cast<Value*>(list)->size(); };
    }
    row.sub = sub;
    row.constants = constants;
    return row;
}

// The row of a string key that also takes an integer, kept as its decimal text (an index or a name).
template <auto MemberPtr>
constexpr ConfigField config_text_or_number_field(std::string_view name)
{
    ConfigField row = config_field<MemberPtr>(name);
    row.number_as_text = true;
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
