// The application menu: a popup menu built from the "appmenu" file, folders as submenus, and the table of
// the commands its rows run. One per process, shared by the menu buttons of every dock.
#pragma once

#include "menu/installed_apps.h"
#include "menu/menu_entry.h"
#include "panel/popup_menu.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrik {

// Folders nested deeper than this show as empty submenus, so a hostile file cannot exhaust the stack.
inline constexpr int kAppMenuMaxDepth = 32;

// The name that entry gets where the panel makes it (a first start).
inline constexpr std::string_view kInstalledAppsName = "Installed applications";

// True when `entry` is the entry of the installed applications.
bool app_menu_is_installed_entry(const MenuEntry& entry);

// Adds the entries of `list` to `menu`; `commands` gets the command of every row added, a command row's
// value being its index there; `depth` counts the enclosing folders; the entry of the installed
// applications adds the entries of `installed` in its place (nothing while that is null). A folder
// becomes a submenu that is filled and drawn when it is first shown, so `list`, `installed` and
// `commands` must outlive `menu`. Icons come from the shared icon cache when their rows come into view.
void app_menu_fill(PopupMenu* menu, const MenuList& list, std::vector<std::string>& commands, int depth = 0,
                   const MenuList* installed = nullptr);

// What the menu offers while the file has no entries.
using AppMenuFallback = std::unique_ptr<MenuList> (*)();

class AppMenu {
public:
    // `app_dirs`: where the installed applications are read from (installed_apps_dirs()), when a menu
    // holds their entry.
    explicit AppMenu(AppMenuFallback fallback = nullptr, std::vector<std::string> app_dirs = {})
        : fallback_(fallback), installed_(std::move(app_dirs))
    {
    }
    // An open menu closes first, while the rows it would give back still exist.
    ~AppMenu() { menu_.reset(); }
    AppMenu(const AppMenu&) = delete;
    AppMenu& operator=(const AppMenu&) = delete;

    // Sets the file the menu comes from and frees the old menu and its command table. Nothing is read or
    // drawn here: build does it when the menu is first wanted, so start-up never waits for a menu.
    void load(const std::optional<std::string>& path);
    // The same with the entries as the settings window just saved them, not read back from the file.
    void load(const std::optional<std::string>& path, std::unique_ptr<MenuList> saved);
    // The menu, built now if it is not yet, or built again when it shows the installed applications and
    // one of their directories changed since (an application installed or removed shows at the next
    // opening). A menu gives its rows and the entries they came from back when it closes (the file is
    // read again at the next opening); the command chosen stays until then. A file without entries gives
    // what the fallback offers (the entry of the installed applications), a separator, and "Vestrik
    // Settings", which opens the settings window; without a fallback, that entry alone.
    PopupMenu* build();
    // The menu as built (null before build) and the command of a row value (null when out of range).
    PopupMenu* menu() const { return menu_.get(); }
    const std::string* command(int value) const;

private:
    PopupMenuPtr menu_;
    std::unique_ptr<MenuList> list_;  // what menu_ shows; its folders fill their submenus when first shown
    bool shows_installed_ = false;    // list_ holds the entry of the installed applications
    bool rows_dropped_ = false;       // menu_ closed and gave its rows back: build it again
    std::unique_ptr<MenuList> saved_;   // entries handed over by the settings window, shown at the next build
    std::optional<std::string> path_;
    AppMenuFallback fallback_ = nullptr;
    InstalledApps installed_;             // read when a menu that shows them is first built
    const MenuList* installed_shown_ = nullptr;   // what menu_ shows of them, null when nothing
    std::vector<std::string> commands_;   // a command row's value is its index here

    // Search by typing: adds to `top` the rows of the entries of list_ that match `query`, their commands
    // appended to commands_. The previous search's commands are taken back when nothing came after them.
    void add_found_rows(PopupMenu* top, const std::string& query);
    // The menu has closed: its rows and list_ go.
    void drop_rows();
    std::size_t found_from_ = 0;
    std::size_t found_end_ = 0;
};

}  // namespace vestrik
