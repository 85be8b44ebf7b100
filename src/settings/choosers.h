// The chooser dialogs of the settings editor, each a child window over the dialog that opened it and
// built around a directory selector: the directory chooser returns the directory it shows, the file
// chooser a selected file, the icon chooser a selected PNG file (with a 32 x 32 preview). OK calls the
// owner back with the path (which the chooser releases right after: copy it) and closes; Cancel just
// closes. A chooser also goes away, releasing everything, when its window is destroyed from outside
// (with the dialog that contains it).
#pragma once

#include "settings/dialog_button.h"
#include "settings/dir_selector.h"

#include <X11/Xlib.h>

#include <array>
#include <string>
#include <string_view>

namespace vestrik {

using ChooserDone = void (*)(void* user_data, const std::string& path);

// 640 x 480 at (0, 0) of the parent. Returns the dialog window.
::Window dir_chooser_open(::Window parent, std::string_view start, ChooserDone on_done, void* user_data);
// W x H at (x, y); filters as for the directory selector (nothing for every file).
::Window file_chooser_open(::Window parent, int x, int y, int width, int height, DirFilters filters,
                           std::string_view start, ChooserDone on_done, void* user_data);
// W x H at (x, y), listing directories and ".png" files.
::Window icon_chooser_open(::Window parent, int x, int y, int width, int height, std::string_view start,
                           ChooserDone on_done, void* user_data);

// Where the pieces of a file or icon chooser of w x h lie: the strip's left edge m and the OK and
// Cancel buttons (and the icon chooser's preview square) in dialog coordinates.
struct ChooserLayout {
    int strip_x = 0;
    int strip_y = 0;
    std::array<DialogButton, 2> buttons{};
    int preview_x = 0;
    int preview_y = 0;
};
ChooserLayout file_chooser_layout(int width, int height);
ChooserLayout icon_chooser_layout(int width, int height);

// For tests: choosers open now (all three kinds).
int chooser_count_for_testing();

}  // namespace vestrik
