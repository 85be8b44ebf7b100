// The application menu: a popup menu built from the "appmenu" file, folders as submenus, and the table of
// the commands its rows run.
#pragma once

#include "menu/menu_entry.h"
#include "panel/popup_menu.h"

#include <optional>
#include <string>

namespace vestrik {

// Folders nested deeper than this show as empty submenus, so a hostile file cannot exhaust the stack.
inline constexpr int kAppMenuMaxDepth = 32;

// Sets the file the menu comes from and frees the old menu and its command table. Nothing is read or
// drawn here: app_menu_build does it when the menu is first wanted, so start-up never waits for a menu.
void app_menu_load(const std::optional<std::string>& path);

// The menu, built from the file now if it is not yet. A file without entries gives what the fallback
// offers (the installed applications, imported in memory), a separator, and "Vestrik Settings", which
// opens the settings window; without a fallback, that entry alone.
PopupMenu* app_menu_build();

// What the menu offers while the file has no entries; installed at start-up.
using AppMenuFallback = std::unique_ptr<MenuList> (*)();
void app_menu_set_fallback(AppMenuFallback fallback);

// Adds the entries of `list` to `menu`; `depth` counts the enclosing folders. A folder becomes a submenu
// that is filled and drawn when it is first shown, so `list` must outlive `menu`. Icons come from the
// shared icon cache, and only for rows that can show.
void app_menu_fill(PopupMenu* menu, const MenuList& list, int depth = 0);

// The menu as built (null before app_menu_build) and the command of a row value (null when out of range).
PopupMenu* app_menu();
const std::string* app_menu_command(int value);

}  // namespace vestrik
