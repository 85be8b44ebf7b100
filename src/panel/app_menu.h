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

// (Re)builds the menu from the file, freeing the old menu and its command table first. A file without
// entries gives the single entry "Vestrik Settings" that opens the settings window.
void app_menu_load(const std::optional<std::string>& path);

// Adds the entries of `list` to `menu`, folders as rendered submenus; `depth` counts the enclosing folders.
void app_menu_fill(PopupMenu* menu, const MenuList& list, int depth = 0);

// The menu (null before the first load) and the command of a row value (null when out of range).
PopupMenu* app_menu();
const std::string* app_menu_command(int value);

}  // namespace vestrik
