#include "panel/app_menu.h"

#include "gfx/icon_cache.h"
#include "menu/menu_file.h"

#include <vector>

namespace vestrik {

namespace {

PopupMenuPtr g_menu;
std::unique_ptr<MenuList> g_list;      // what g_menu shows; its folders fill their submenus when first shown
std::optional<std::string> g_path;
AppMenuFallback g_fallback = nullptr;
std::vector<std::string> g_commands;   // a command row's value is its index here

constexpr int kCommandCapacity = 100;

// The entry of a fresh installation, so the editor can always be reached.
void add_default_entry(MenuList& list)
{
    MenuEntry& entry = menu_entry_add(list, std::string("Vestrik Settings"), std::string(":self-settings.png"), false);
    entry.kind = MenuKind::command;
    entry.command = ":configure";
    entry.origin = ":internal";
}

}  // namespace

void app_menu_fill(PopupMenu* menu, const MenuList& list, int depth)
{
    for (const auto& entry : list.entries) {
        if (entry->kind == MenuKind::separator) {
            popup_menu_add_separator(menu);
            continue;
        }
        if (entry->kind != MenuKind::command && !entry->is_folder())
            continue;
        // Menu icons are 16 x 16 whatever the icon cell; a failed load leaves the cell empty, and a row
        // past the largest menu picture never shows its icon, so it is not loaded.
        const Image* icon = popup_menu_next_row_shown(menu) ? icon_cache_get(entry->icon.value_or(""), 16, 16)
                                                            : nullptr;
        const int iw = icon ? static_cast<int>(icon->width) : 0;
        const int ih = icon ? static_cast<int>(icon->height) : 0;
        const std::uint32_t* pixels = icon ? icon->pixels() : nullptr;
        const std::string& name = entry->name ? *entry->name : std::string();
        if (entry->kind == MenuKind::folder) {
            PopupMenu* sub = popup_menu_add_submenu(menu, iw, ih, pixels, name, popup_menu_new());
            // Filled and drawn when first shown: a menu of many folders costs only what is opened. The
            // list outlives the submenu (both go in app_menu_load).
            const MenuList* children = entry->children.get();
            sub->fill = [children, depth](PopupMenu* self) {
                if (depth + 1 < kAppMenuMaxDepth)
                    app_menu_fill(self, *children, depth + 1);
                popup_menu_render(self);
            };
            popup_menu_render(sub);   // empty until then, but a valid picture
        } else {
            if (g_commands.size() == g_commands.capacity())
                g_commands.reserve(g_commands.size() + g_commands.size() / 2);
            g_commands.push_back(entry->command.value_or(""));
            popup_menu_add_command(menu, iw, ih, pixels, name, static_cast<int>(g_commands.size() - 1));
        }
    }
}

void app_menu_load(const std::optional<std::string>& path)
{
    g_menu.reset();
    g_list.reset();
    // The icon files may have changed with the menu.
    icon_cache_clear();
    // The old rows are gone, so are their commands.
    g_commands.clear();
    g_path = path;
}

PopupMenu* app_menu_build()
{
    if (g_menu)
        return g_menu.get();
    g_commands.clear();
    g_commands.reserve(kCommandCapacity);
    std::unique_ptr<MenuList> list = menu_file_read(g_path);
    if (list->empty()) {
        // A first start: the installed applications, and the way to the editor that keeps them.
        if (g_fallback) {
            if (std::unique_ptr<MenuList> offered = g_fallback(); offered && !offered->empty()) {
                list = std::move(offered);
                menu_entry_add(*list, std::string(), std::string(), false).kind = MenuKind::separator;
            }
        }
        add_default_entry(*list);
    }
    g_menu = popup_menu_new();
    g_list = std::move(list);
    app_menu_fill(g_menu.get(), *g_list);
    popup_menu_render(g_menu.get());
    return g_menu.get();
}

void app_menu_set_fallback(AppMenuFallback fallback)
{
    g_fallback = fallback;
}

PopupMenu* app_menu()
{
    return g_menu.get();
}

const std::string* app_menu_command(int value)
{
    if (value < 0 || static_cast<std::size_t>(value) >= g_commands.size())
        return nullptr;
    return &g_commands[value];
}

}  // namespace vestrik
