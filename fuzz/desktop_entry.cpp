// Desktop entry reading: any bytes parse without fault into trimmed one-line values, and the categories
// split into trimmed pieces that the category table sorts into a group.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/desktop_import.h"

namespace {

bool is_blank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 32 || byte == 127;  // NUL included: a value never holds one
}

void check_value(const std::optional<std::string>& value)
{
    if (!value) return;
    if (value->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
    if (!value->empty() && (is_blank(value->front()) || is_blank(value->back()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vestrik;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const DesktopEntry entry = desktop_entry_parse(bytes);
    for (const auto* value : {&entry.name, &entry.exec, &entry.icon, &entry.categories, &entry.only_show_in,
                              &entry.no_display})
        check_value(*value);
    (void)desktop_entry_hidden(entry);

    const auto pieces = desktop_entry_categories(entry);
    for (const auto& piece : pieces)
        if (piece.empty() || piece.find(';') != std::string::npos) std::abort();
    const std::string_view group = category_group(pieces);
    if (group.empty() || group.front() == '.') std::abort();
    (void)category_group_icon(group);
    return 0;
}
