// Test harness: the real panel binary with a configuration directory of its own.
//
//   PanelRun panel(*server, {.config = "height 32\n", .appmenu = {{menu_command("One", "touch /x/one")}}});
//   panel.dock();                                  // the dock window, viewable when the constructor returns
//   popup_menu_windows(dpy);                       // the open popup menus, in stacking order
//   ASSERT_TRUE(wait_for_file(dir.path() / "one"));
//
// Menu files are written with the program's own menu file writer.
#pragma once

// gtest before Xlib: Xlib's None/Bool/Status macros break gtest's headers.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/wait.h"
#include "support/x_server.h"

#include <X11/Xlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrik::test {

struct MenuSpec {
    enum Kind { Command, Folder, Separator } kind = Command;
    std::string name;
    std::string icon;
    std::string command;
    std::vector<MenuSpec> children;
};
MenuSpec menu_command(std::string name, std::string command, std::string icon = "");
MenuSpec menu_folder(std::string name, std::vector<MenuSpec> children, std::string icon = "");
MenuSpec menu_separator();

void write_menu_file(const std::filesystem::path& path, const std::vector<MenuSpec>& entries);

// Files of the panel's configuration directory; an absent one is not written.
struct PanelFiles {
    std::optional<std::string> config{};
    std::optional<std::vector<MenuSpec>> appmenu{};
    std::optional<std::vector<MenuSpec>> leftbox{};
    std::optional<std::vector<MenuSpec>> rightbox{};
};

class PanelRun {
public:
    // env adds to (or, with std::nullopt, removes from) the panel's environment; args follow its name.
    PanelRun(const XServer& server, const PanelFiles& files, const Environment& env = {},
             const std::vector<std::string>& args = {});
    ~PanelRun();
    PanelRun(const PanelRun&) = delete;
    PanelRun& operator=(const PanelRun&) = delete;

    ::Window dock() const { return dock_; }
    // The configuration directory ($XDG_CONFIG_HOME/vestrik).
    std::filesystem::path config_dir() const { return home_.path() / "vestrik"; }
    ChildProcess& process() { return *process_; }

private:
    TempDir home_{"vestrik-panel"};
    std::unique_ptr<ChildProcess> process_;
    ::Window dock_ = 0;
};

// Depth-first search below parent for a window whose WM_WINDOW_ROLE is role; 0 when none.
::Window find_window_with_role(::Display* dpy, ::Window parent, const std::string& role);
// Every window below parent (and parent itself) whose WM_WINDOW_ROLE is role, depth first.
void find_windows_with_role(::Display* dpy, ::Window parent, const std::string& role, std::vector<::Window>& out);

// Viewable children of the root whose _NET_WM_WINDOW_TYPE is _NET_WM_WINDOW_TYPE_POPUP_MENU, bottom to top.
std::vector<::Window> popup_menu_windows(::Display* dpy);

// The one open popup menu once it is drawn (its picture, white at the top in the default style, is copied
// in only after the whole opening, grabs included: keys typed from then on reach it); 0 when none shows.
::Window wait_for_open_menu(::Display* dpy);

// Mapped children of a window, ordered by their x.
std::vector<::Window> children_by_x(::Display* dpy, ::Window parent);

bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds timeout = kDefaultDeadline);

}  // namespace vestrik::test
