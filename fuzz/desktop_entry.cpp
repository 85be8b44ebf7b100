// Desktop entry reading: any bytes parse without fault into trimmed one-line values, with or without a
// locale to translate for, the categories split into trimmed pieces that the category table sorts into a
// group, Exec turns into a command, and names sort by the menu's order.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "menu/desktop_exec.h"
#include "menu/desktop_import.h"
#include "menu/menu_entry.h"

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
    const auto check = [](const DesktopEntry& parsed) {
        for (const auto* value : {&parsed.name, &parsed.exec, &parsed.icon, &parsed.categories,
                                  &parsed.only_show_in, &parsed.no_display, &parsed.type, &parsed.hidden,
                                  &parsed.try_exec, &parsed.terminal, &parsed.generic_name, &parsed.comment,
                                  &parsed.keywords})
            check_value(*value);
    };
    check(entry);
    (void)desktop_entry_hidden(entry);

    // A locale changes only the translated keys, and finds a value wherever the plain key has one.
    const DesktopEntry translated = desktop_entry_parse(bytes, "de_DE.UTF-8@euro");
    check(translated);
    if (translated.exec != entry.exec || translated.categories != entry.categories) std::abort();
    if (entry.name && !translated.name) std::abort();

    // The menu's order of names is a strict weak order, for names of any bytes: in the C locale's byte
    // order and in the wide characters of a UTF-8 locale (where the machine has one).
    if (entry.name && entry.exec) {
        std::setlocale(LC_COLLATE, size % 2 == 0 ? "C" : "C.UTF-8");
        const std::string_view a = *entry.name, b = *entry.exec;
        if (menu_name_less(a, a)) std::abort();
        if (menu_name_less(a, b) && menu_name_less(b, a)) std::abort();
    }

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
