// Desktop entry reading: any bytes parse without fault into trimmed one-line values, the categories
// split into trimmed pieces that the category table sorts into a group, and Exec turns into a command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "menu/desktop_exec.h"
#include "menu/desktop_import.h"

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
                              &entry.no_display, &entry.type, &entry.hidden, &entry.try_exec, &entry.terminal})
        check_value(*value);
    (void)desktop_entry_hidden(entry);

    // Any Exec value either is refused or gives a program and a command text naming it first.
    if (entry.exec) {
        const auto args = desktop_exec_arguments(*entry.exec, {"name", "icon", "/path"});
        if (args && (args->empty() || args->front().empty())) std::abort();
        const auto command = desktop_entry_command(entry, "/path", "xterm");
        // The command names the entry itself (%c is its own Name, which may be empty), so only its shape
        // is checked here, not that it agrees with the expansion above.
        if (command && command->empty()) std::abort();
        if (command && !command->starts_with("xterm -e ")) std::abort();
    }

    const auto pieces = desktop_entry_categories(entry);
    for (const auto& piece : pieces)
        if (piece.empty() || piece.find(';') != std::string::npos) std::abort();
    const std::string_view group = category_group(pieces);
    if (group.empty() || group.front() == '.') std::abort();
    (void)category_group_icon(group);
    return 0;
}
