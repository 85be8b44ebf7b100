// The chooser dialogs of the settings editor, each a child window over the dialog that opened it and
// built around a directory selector: the directory chooser returns the directory it shows, the file
// chooser the file marked in it, the icon chooser the PNG file marked in it (with a 32 x 32 preview).
// A chooser belongs to the dialog that opened it: OK and Cancel (or Escape) give the owner the answer,
// and the owner releases the chooser, which removes its handlers and destroys its windows.
#pragma once

#include "settings/dialog_button.h"
#include "settings/dir_selector.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vestrik {

// The answer: the chosen path on OK, nothing on Cancel. The chooser is finished when this is called;
// the owner releases it (usually right here) and does not use it afterwards.
using ChooserDone = void (*)(void* user_data, const std::optional<std::string>& path);

struct Chooser;
void chooser_destroy(Chooser* chooser);
struct ChooserDeleter {
    void operator()(Chooser* chooser) const { chooser_destroy(chooser); }
};
using ChooserPtr = std::unique_ptr<Chooser, ChooserDeleter>;

// At `factor` (1 to 4) a chooser's picture, buttons, text and rows are that many times their size, for
// a dialog drawn at that factor; the sizes and places given are the caller's, already at the factor.

// 640 x 480 (times the factor) at (0, 0) of the parent.
ChooserPtr dir_chooser_open(::Window parent, std::string_view start, ChooserDone on_done, void* user_data,
                            int factor = 1);
// W x H at (x, y); filters as for the directory selector (nothing for every file).
ChooserPtr file_chooser_open(::Window parent, int x, int y, int width, int height, DirFilters filters,
                             std::string_view start, ChooserDone on_done, void* user_data, int factor = 1);
// W x H at (x, y), listing directories and ".png" files.
ChooserPtr icon_chooser_open(::Window parent, int x, int y, int width, int height, std::string_view start,
                             ChooserDone on_done, void* user_data, int factor = 1);

::Window chooser_window(const Chooser& chooser);
// A key typed while the chooser is the topmost dialog: Escape cancels, as Cancel does; other keys have
// nothing to reach (the field behind the chooser is covered).
void chooser_key(Chooser& chooser, unsigned long keysym);

// Where the pieces of a file or icon chooser of w x h lie: the strip's left edge m and the OK and
// Cancel buttons (and the icon chooser's preview square) in dialog coordinates.
struct ChooserLayout {
    int strip_x = 0;
    int strip_y = 0;
    std::array<DialogButton, 2> buttons{};
    int preview_x = 0;
    int preview_y = 0;
};
ChooserLayout file_chooser_layout(int width, int height, int factor = 1);
ChooserLayout icon_chooser_layout(int width, int height, int factor = 1);

}  // namespace vestrik
