#include "panel/app_menu.h"

#include "gfx/icon_cache.h"
#include "panel/menu_style.h"
#include "menu/menu_file.h"
#include "menu/menu_search.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vestrik {

namespace {

constexpr int kCommandCapacity = 100;

// The icon of the row just added for an entry: by name from the shared icon cache, at the size of the
// menu's icon cell (so a theme's larger icon is taken on a scaled screen), read when the row first comes
// into view; a failed load leaves the cell empty.
void set_row_icon(PopupMenu* menu, const MenuEntry& entry)
{
    if (entry.icon && !entry.icon->empty())
        popup_menu_set_icon(menu, *entry.icon);
}

// Rows a search shows at most: the best matches, the rest is found by typing on.
constexpr std::size_t kAppMenuSearchRows = 20;

// The entry of a fresh installation, so the editor can always be reached.
void add_default_entry(MenuList& list)
{
    MenuEntry& entry =
        menu_entry_add(list, std::string("Vestrik Settings"), std::string(":self-settings.png"), false);
    entry.kind = MenuKind::command;
    entry.command = ":configure";
    entry.origin = ":internal";
}

}  // namespace

bool app_menu_is_installed_entry(const MenuEntry& entry)
{
    return entry.kind == MenuKind::command && entry.command == kInstalledAppsCommand;
}

void app_menu_fill(PopupMenu* menu, const MenuList& list, std::vector<std::string>& commands, int depth,
                   const MenuList* installed)
{
    for (const auto& entry : list.entries) {
        if (entry->kind == MenuKind::separator) {
            popup_menu_add_separator(menu);
            continue;
        }
        if (app_menu_is_installed_entry(*entry)) {
            // Their folders in its place; an entry of theirs never stands for them again.
            if (installed)
                app_menu_fill(menu, *installed, commands, depth, nullptr);
            continue;
        }
        if (entry->kind != MenuKind::command && !entry->is_folder())
            continue;
        const std::string& name = entry->name ? *entry->name : std::string();
        if (entry->kind == MenuKind::folder) {
            PopupMenu* sub = popup_menu_add_submenu(menu, 0, 0, nullptr, name, popup_menu_new());
            set_row_icon(menu, *entry);
            // Filled and drawn when first shown: a menu of many folders costs only what is opened. The
            // list and the table outlive the submenu (all go together in AppMenu::load).
            const MenuList* children = entry->children.get();
            std::vector<std::string>* table = &commands;
            sub->fill = [children, table, depth, installed](PopupMenu* self) {
                if (depth + 1 < kAppMenuMaxDepth)
                    app_menu_fill(self, *children, *table, depth + 1, installed);
                popup_menu_render(self);
            };
            popup_menu_render(sub);   // empty until then, but a valid picture
        } else {
            if (commands.size() == commands.capacity())
                commands.reserve(commands.size() + commands.size() / 2);
            commands.push_back(entry->command.value_or(""));
            popup_menu_add_command(menu, 0, 0, nullptr, name, static_cast<int>(commands.size() - 1));
            set_row_icon(menu, *entry);
            popup_menu_set_tooltip(menu, entry->tooltip);
        }
    }
}

void AppMenu::load(const std::optional<std::string>& path)
{
    load(path, nullptr);
}

void AppMenu::load(const std::optional<std::string>& path, std::unique_ptr<MenuList> saved)
{
    menu_.reset();
    list_.reset();
    // The icon files may have changed with the menu.
    icon_cache_clear();
    // The old rows are gone, so are their commands.
    commands_.clear();
    path_ = path;
    saved_ = std::move(saved);
}

PopupMenu* AppMenu::build()
{
    if (menu_ && rows_dropped_) {
        menu_.reset();
        // Applications installed since bring their icons, as below.
        if (shows_installed_ && installed_.changed())
            icon_cache_clear();
    }
    if (menu_) {
        // Looking at the directories costs a stat each; reading them again only when they changed.
        if (!shows_installed_ || !installed_.changed())
            return menu_.get();
        menu_.reset();   // its rows point into the installed applications about to be read again
        // What was installed brought its icons along, and the themes' directories changed with them.
        icon_cache_clear();
    }
    if (!list_) {
        std::unique_ptr<MenuList> list = saved_ ? std::move(saved_) : menu_file_read(path_);
        if (list->empty()) {
            // A first start: the installed applications, and the way to the editor.
            if (fallback_) {
                if (std::unique_ptr<MenuList> offered = fallback_(); offered && !offered->empty()) {
                    list = std::move(offered);
                    menu_entry_add(*list, std::string(), std::string(), false).kind = MenuKind::separator;
                }
            }
            add_default_entry(*list);
        }
        shows_installed_ = false;
        menu_tree_walk(std::as_const(*list), [&](const MenuEntry& entry, int depth) {
            shows_installed_ = shows_installed_ || app_menu_is_installed_entry(entry);
            return shows_installed_ ? MenuWalk::stop : depth + 1 < kAppMenuMaxDepth ? MenuWalk::into : MenuWalk::over;
        });
        list_ = std::move(list);
    }
    commands_.clear();
    commands_.reserve(kCommandCapacity);
    menu_ = popup_menu_new();
    installed_shown_ = shows_installed_ ? &installed_.folders() : nullptr;
    app_menu_fill(menu_.get(), *list_, commands_, 0, installed_shown_);
    popup_menu_render(menu_.get());
    found_from_ = found_end_ = commands_.size();
    menu_->search = [this](PopupMenu* top, const std::string& query) { add_found_rows(top, query); };
    menu_->closed = [this](PopupMenu*) { drop_rows(); };
    rows_dropped_ = false;
    return menu_.get();
}

void AppMenu::drop_rows()
{
    // Called from the menu's own closing: the record stays, for the opener to read what was chosen (and
    // commands_ for its command). Null while menu_ itself is being freed.
    if (!menu_)
        return;
    popup_menu_drop_rows(menu_.get());
    list_.reset();
    installed_shown_ = nullptr;
    rows_dropped_ = true;
}

void AppMenu::add_found_rows(PopupMenu* top, const std::string& query)
{
    // Each key makes a new search: its rows replace the last one's, so may its commands, unless a
    // submenu filled since added its own after them.
    if (found_end_ == commands_.size() && found_from_ <= found_end_)
        commands_.resize(found_from_);
    found_from_ = commands_.size();
    if (list_) {
        // The applications as the menu shows them: reading them again here would pull the tree from
        // under the open submenus.
        for (const MenuEntry* entry :
             menu_search(*list_, query, kAppMenuSearchRows, kAppMenuMaxDepth, installed_shown_)) {
            commands_.push_back(entry->command.value_or(""));
            popup_menu_add_command(top, 0, 0, nullptr, entry->name.value_or(""),
                                   static_cast<int>(commands_.size() - 1));
            set_row_icon(top, *entry);
            popup_menu_set_tooltip(top, entry->tooltip);
        }
    }
    found_end_ = commands_.size();
}

const std::string* AppMenu::command(int value) const
{
    if (value < 0 || static_cast<std::size_t>(value) >= commands_.size())
        return nullptr;
    return &commands_[value];
}

}  // namespace vestrik
