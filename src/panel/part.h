// What every part of a dock is to the dock: a window in the dock window, the width it wants, and the
// changes it follows. The dock (panel.h) owns its parts through this interface, lays them out left to
// right and tells them what changed; a part marks itself dirty on an event and draws once, in
// redraw_dirty, when the main loop has dispatched the whole batch.
#pragma once

#include "menu/menu_entry.h"
#include "panel/layout.h"
#include "panel/root_properties.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>

namespace vestrik {

// A window's record changed (client_table): what the taskbar lists or shows of it, or what the pager
// pictures of it.
enum WindowChange : unsigned {
    kWindowListed = 1,
    kWindowPictured = 2,
};

// The menu files the settings window saves.
enum class MenuFileKind { app_menu, left_box, right_box };

// What a part is built with.
struct PartContext {
    ::Window dock = 0;       // the dock window; a part's window is its child
    int height = 0;          // the dock's height, which every part has
    std::uint32_t bg = 0;    // the dock's background, 0xRRGGBB
    DockPlacement placement;   // where the dock is on the screen
    // A part whose width changes on its own (icons docking into the tray) asks the dock for a new layout.
    std::function<void()> width_changed;
};

class Part {
public:
    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    virtual ~Part() = default;

    // The part's window in the dock; 0 while the part is absent and takes no room.
    virtual ::Window window() const = 0;
    // The width the part wants. The stretching part (the taskbar) takes what the others leave instead,
    // given by resize.
    virtual int width() const = 0;
    virtual bool stretches() const { return false; }
    virtual void resize(int /*width*/) {}
    // The layout put the part's window at x in the dock.
    virtual void placed(int /*x*/) {}
    // The dock moved or the screen changed size: popups open beside the new place.
    virtual void dock_moved(const DockPlacement& /*placement*/) {}
    // The dock is on the screen for the first time.
    virtual void dock_shown() {}
    // Root window facts changed (RootChange bits); read them from root_properties.
    virtual void root_changed(unsigned /*changes*/) {}
    // A window's record changed (WindowChange bits), or its title.
    virtual void window_changed(unsigned /*changes*/) {}
    virtual void window_retitled(::Window /*window*/) {}
    // The settings window saved a menu file with these entries.
    virtual void menu_saved(MenuFileKind /*kind*/, const MenuList& /*entries*/) {}
    // Draws what the batch of events changed.
    virtual void redraw_dirty() {}
    // Runs the part's timed work that is due; the milliseconds until the next, or -1 for none.
    virtual int timers() { return -1; }
    // After every wake-up of the timed loop.
    virtual void tick() {}
    // Asked from outside (a key bound to "vestrik --menu"): opens the part's menu, when it has one.
    // False when it has none, or its menu is open already.
    virtual bool open_menu(::Time /*time*/) { return false; }
};

}  // namespace vestrik
