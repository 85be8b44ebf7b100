// The schema that drives the configuration parser: one table of ConfigField rows per record level.
//
// A row names a key, the kind of value it takes and where the value lives in the record being filled.
// The rows of the parts' keys are made from their key tables (config/part_settings.h) and fill the
// record's slots; the other rows (sections, lists, the launcher box files) name a member of the record,
// and their kind (ConfigKind) is taken from the member's type, so a table cannot disagree with its record.
#pragma once

#include "config/config.h"
#include "config/lexer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vestrik {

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
    void* (*member)(void* record) = nullptr;       // the value: a member of the record being filled,
    ConfigSlot* (*slots)(void* record) = nullptr;  // or else slot `slot` of the record's key slots
    std::size_t slot = 0;
    void* (*append)(void* list) = nullptr;         // record_list: adds a default element, returns it
    // record_list of elements with `line` and `column` members: tells the new element where its key stands.
    void (*placed)(void* element, int line, int column) = nullptr;
    void (*drop_last)(void* list) = nullptr;       // record_list: removes the last element
    std::size_t (*size)(void* list) = nullptr;     // record_list: the number of elements
    std::span<const ConfigField> sub;              // record and record_list: the nested record's table
    std::span<const ConfigConstant> constants;     // scalars and simple lists: the field's own constants
    bool number_as_text = false;                   // 's': an integer token is taken as its decimal text
    ConfigRange range = {};                        // integer: the key's valid values

    // Where the value lives inside `record`: a ConfigValue for a scalar, the vector for a list, the
    // nested record for a record.
    void* locate(void* record) const
    {
        if (slots == nullptr)
            return member(record);
        ConfigSlot& given = slots(record)[slot];
        return kind == ConfigKind::string ? static_cast<void*>(&given.text) : &given.number;
    }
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
//   config_field<&ButtonSpec::exe>("exe")  or  config_field<&PanelConfig::clock>("clock", clock_table)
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
    row.member = [](void* record) -> void* { return &(static_cast<Record*>(record)->*MemberPtr); };
    if constexpr (config_schema_detail::kind_of<Value>() == ConfigKind::record_list) {
        row.append = [](void* list) -> void* { return &static_cast<Value*>(list)->emplace_back(); };
        row.drop_last = [](void* list) { static_cast<Value*>(list)->pop_back(); };
        row.size = [](void* list) { return static_cast<Value*>(list)->size(); };
        using Element = typename Value::value_type;
        if constexpr (requires(Element e) {
                          e.line = 0;
                          e.column = 0;
                      })
            row.placed = [](void* element, int line, int column) {
                static_cast<Element*>(element)->line = line;
                static_cast<Element*>(element)->column = column;
            };
    }
    row.sub = sub;
    row.constants = constants;
    return row;
}

// The rows of a part's keys, one per row of `keys` in its order; `slots` finds the slots of the record
// being filled (ConfigSlots<keys>).
template <class Settings, std::size_t N>
constexpr std::array<ConfigField, N> config_key_fields(const ConfigKey<Settings> (&keys)[N],
                                                       ConfigSlot* (*slots)(void* record))
{
    std::array<ConfigField, N> rows{};
    for (std::size_t i = 0; i < N; ++i) {
        const ConfigKey<Settings>& key = keys[i];
        ConfigField& row = rows[i];
        row.name = key.name;
        row.kind = key.sets_text() ? ConfigKind::string : ConfigKind::integer;
        row.slots = slots;
        row.slot = i;
        row.constants = key.constants;
        row.number_as_text = key.number_as_text;
        row.range = key.range;
    }
    return rows;
}

// The rows of a section that holds only the keys of `Keys`.
template <const auto& Keys>
constexpr auto config_section_fields()
{
    return config_key_fields(Keys,
                             [](void* record) { return static_cast<ConfigSlots<Keys>*>(record)->data(); });
}

// `first` followed by `second`.
template <std::size_t A, std::size_t B>
constexpr std::array<ConfigField, A + B> config_fields_join(const std::array<ConfigField, A>& first,
                                                            const std::array<ConfigField, B>& second)
{
    std::array<ConfigField, A + B> rows{};
    for (std::size_t i = 0; i < A; ++i)
        rows[i] = first[i];
    for (std::size_t i = 0; i < B; ++i)
        rows[A + i] = second[i];
    return rows;
}

// The top-level table of PanelConfig.
std::span<const ConfigField> panel_config_schema();

// A key with a bounded range, by its full name (sections joined with '.').
struct ConfigRangedKey {
    std::string key;
    std::int32_t min;
    std::int32_t max;
};
// Every such key of the schema, in its order.
const std::vector<ConfigRangedKey>& config_ranged_keys();

// Parses the lexer's input as entries of `schema` into `record` (the record the table describes), going
// on past every mistake; `name` stands for the file in the report.
ConfigReport config_parse(CfglLexer& lexer, const std::string& name, std::span<const ConfigField> schema,
                          void* record);

}  // namespace vestrik
