// Popup menus: a vertical list of command, submenu and separator rows, laid out once and shown in an
// override-redirect window as often as needed; rows are drawn as they come into view, so a closed menu
// holds no picture. While a top-level menu is open it holds the
// pointer: button 1 on a command row chooses it, a press outside all open menus closes them (a press of
// another button then goes on to the window under the pointer), and resting on a submenu row opens it.
// It also takes the keyboard while open: Up and Down move the highlight, Right or Return open a submenu,
// Left closes one, Return chooses a command and Escape closes everything. A menu given a search hook
// also finds rows by typing: the typed text replaces its rows with what the hook finds (see `search`).
// A grab that cannot be had is
// reported on standard error; the menu windows then still take their own presses. The opener learns
// the outcome from the DestroyNotify of the menu window.
#pragma once

#include "core/event.h"
#include "panel/layout.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

struct PopupMenu;

// Frees a closed menu with all its items and submenus (popup_menu_free).
struct PopupMenuDeleter {
    void operator()(PopupMenu* menu) const;
};
using PopupMenuPtr = std::unique_ptr<PopupMenu, PopupMenuDeleter>;

// A label row shows text that cannot be highlighted or chosen (the typed text of a search).
enum MenuItemKind { kMenuItemCommand = 0, kMenuItemSubmenu = 1, kMenuItemSeparator = 2, kMenuItemLabel = 3 };

struct MenuItem {
    int kind = kMenuItemCommand;
    PopupMenuPtr submenu;                 // kMenuItemSubmenu only
    int value = 0;                        // reported as `chosen` for a command row
    int width = 0;                        // row size (icon cell, gap, text); 0 x 0 for a separator
    int height = 0;
    int y = 0;                            // top of the row inside the menu picture
    std::string tooltip;                  // shown beside the row when the pointer rests on it; may be empty
    // What the row is drawn from when it comes into view. Rows past the largest picture keep nothing.
    bool shows = false;                   // starts within the largest picture
    std::string label;                    // its text
    std::uint32_t label_fg = 0;           // 0xRRGGBB
    std::string icon_name;                // an icon of the shared icon cache (popup_menu_set_icon), or
    std::vector<std::uint32_t> icon;      // a copy of the icon given to the add operation, 0xAARRGGBB
    int icon_w = 0;
    int icon_h = 0;
};

struct XImageDeleter {
    void operator()(XImage* image) const;
};
using XImagePtr = std::unique_ptr<XImage, XImageDeleter>;

struct PopupMenu {
    std::vector<MenuItem> items;          // top to bottom
    int width = 0;                        // picture and window size; the picture itself is never kept:
    int height = 0;                       // rows are drawn when they come into view (exposed)
    ::Window window = 0;                  // 0 while closed
    int highlighted = -1;
    int x = 0;                            // root position of the open window
    int y = 0;
    PopupMenu* parent = nullptr;          // the menu holding this one as a submenu
    int chosen = -1;                      // value of the command pressed during the last opening
    ::Time chosen_time = CurrentTime;     // of the press or key that closed the last opening
    bool ready = false;                   // once rendered; false while open until the user sets it again
    long long rows_end = 0;               // bottom of the rows added so far, below the top padding
    // Fills and renders a submenu the first time it is shown (popup_menu_prepare); empty once done.
    std::function<void(PopupMenu*)> fill;
    // Search by typing, for a top-level menu that sets it: text typed while the menu is open closes its
    // submenus and replaces its rows with a greyed row of the text, then calls the hook, which adds the
    // rows of what it found with popup_menu_add_command (nothing when it found nothing); the menu draws
    // them, highlights the first and resizes in place. Erasing the text, Escape and closing bring the
    // menu's own rows back. Menus without the hook ignore typing.
    std::function<void(PopupMenu* top, const std::string& query)> search;
    std::string query;                    // the typed text, empty when no search shows
    PopupMenuPtr own_rows;                // the menu's own rows and picture, put aside while a search shows
    // Called when this top-level menu has closed, after `chosen` is set and the search's rows are put
    // away; the menu may then drop its rows (popup_menu_drop_rows) until its user builds it again.
    std::function<void(PopupMenu* top)> closed;
    bool grows_up = true;                 // a resize while open keeps the bottom edge in place, else the top
    long long anchor_y = 0;               // that edge's root y
};

// An empty menu: nothing highlighted, nothing chosen, not ready, not shown.
PopupMenuPtr popup_menu_new();

// Appends a command row. The icon (icon_w x icon_h 0xAARRGGBB pixels, or none) is only read during the call.
void popup_menu_add_command(PopupMenu* menu, int icon_w, int icon_h, const std::uint32_t* icon_pixels,
                            std::string_view text, int value);

// Appends a submenu row that takes ownership of `submenu` and becomes its parent; returns the submenu so the
// caller can go on filling and then render it.
PopupMenu* popup_menu_add_submenu(PopupMenu* menu, int icon_w, int icon_h, const std::uint32_t* icon_pixels,
                                  std::string_view text, PopupMenuPtr submenu);

void popup_menu_add_separator(PopupMenu* menu);

// The icon of the row added last, by name from the shared icon cache at the menu's icon cell size, read
// when the row first comes into view (in place of pixels given to the add operation).
void popup_menu_set_icon(PopupMenu* menu, std::string_view icon_name);

// The tooltip of the row added last (what an application is, beside its name).
void popup_menu_set_tooltip(PopupMenu* menu, std::string_view text);

// Whether the next row added to `menu` can ever show: rows past the largest menu picture keep nothing to
// be drawn from.
bool popup_menu_next_row_shown(const PopupMenu* menu);

// Runs the menu's pending `fill`, if any, so its rows and size are known. Showing a submenu does this
// first; a menu is filled at most once.
void popup_menu_prepare(PopupMenu* menu);

// Lays the rows out and sizes the menu picture (drawn when shown); sets `ready` to 1. Call once after the
// last row is added (a submenu is rendered by whoever builds it).
void popup_menu_render(PopupMenu* menu);

struct PopupOpened {
    ::Window window = 0;   // the menu window
    int event_type = 0;    // DestroyNotify: install a handler for it on `window` to learn when it closed
};

// Opens a rendered top-level menu with its bottom edge `distance_from_bottom` pixels above the screen's
// bottom edge and its left edge at root x. Sets `chosen` to -1 and `ready` to 0.
PopupOpened popup_menu_open(PopupMenu* menu, int distance_from_bottom, int x);

// Opens a rendered top-level menu beside the dock: above a dock at the bottom of its monitor, below one
// at the top, with its left edge at root x.
PopupOpened popup_menu_open_beside(PopupMenu* menu, const DockPlacement& dock, int x);

// Whether some top-level menu is open now.
bool popup_menu_any_open();

int popup_menu_chosen(const PopupMenu* menu);
// The X time of the press or key that closed the last opening (CurrentTime while open): what the chosen
// command hands on, so that a window it opens may take the focus.
::Time popup_menu_chosen_time(const PopupMenu* menu);
bool popup_menu_is_ready(const PopupMenu* menu);
void popup_menu_set_ready(PopupMenu* menu);

// The whole picture of a rendered menu as its window shows it now (highlight included), in the screen's
// pixel format, width x height: drawn anew at each call, for tests and benchmarks.
std::vector<std::uint32_t> popup_menu_picture(const PopupMenu* menu);

// Bytes the menus hold for drawing (the band that exposed rows are drawn into): nothing once every menu is
// closed.
std::size_t popup_menu_drawing_bytes();

// Frees the rows of a closed menu with their submenus, keeping the record (`chosen` stays readable); the
// menu shows nothing until rows are added and it is rendered again.
void popup_menu_drop_rows(PopupMenu* menu);

// Frees a menu with its items and submenus; callers free only closed menus. Null does nothing.
void popup_menu_free(PopupMenu* menu);

}  // namespace vestrik
