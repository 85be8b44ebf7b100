/*
 * Launches the built panel as a child process whose XDG config home is a private temporary
 * directory. It first writes the config and menu files there with the program's own menu writer,
 * then waits until the dock window is viewable. The constructor records Panel-role windows that
 * already exist so another panel's dock is never taken, and the destructor stops the process. The
 * other helpers search windows by WM_WINDOW_ROLE depth first, list open popup menus, wait for one
 * to be drawn, order mapped children by x and poll for a file.
 */
#include "support/panel_run.h"

#include "menu/menu_file.h"
#include "support/x_probe.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vestrik::test {

namespace {

void add_entries(MenuList& list, const std::vector<MenuSpec>& specs)
{
    for (const MenuSpec& spec : specs) {
        switch (spec.kind) {
        case MenuSpec::Command: {
            MenuEntry& entry = menu_entry_add(list, spec.name, spec.icon, false);
            entry.command = spec.command;
            entry.origin = "";
            break;
        }
        case MenuSpec::Folder:
            // Folders recurse into the new folder's own child list, so the nesting in the specs
            // carries over to the file.
            add_entries(*menu_folder_add(list, spec.name, spec.icon).children, spec.children);
            break;
        case MenuSpec::Separator:
            menu_entry_add(list, std::string(), std::string(), false).kind = MenuKind::separator;
            break;
        }
    }
}

}  // namespace

MenuSpec menu_command(std::string name, std::string command, std::string icon)
{
    // The aggregate's order is kind, name, icon, command, children, so the icon and command
    // arguments swap places here.
    return {MenuSpec::Command, std::move(name), std::move(icon), std::move(command), {}};
}

MenuSpec menu_folder(std::string name, std::vector<MenuSpec> children, std::string icon)
{
    return {MenuSpec::Folder, std::move(name), std::move(icon), "", std::move(children)};
}

MenuSpec menu_separator()
{
    return {MenuSpec::Separator, "", "", "", {}};
}

void write_menu_file(const std::filesystem::path& path, const std::vector<MenuSpec>& entries)
{
    std::unique_ptr<MenuList> list = menu_list_new();
    add_entries(*list, entries);
    if (!menu_file_write(path.string(), *list, nullptr))
        throw std::runtime_error("cannot write menu file " + path.string());
}

PanelRun::PanelRun(const XServer& server, const PanelFiles& files, const Environment& env,
                   const std::vector<std::string>& args)
{
    const std::filesystem::path dir = config_dir();
    std::filesystem::create_directories(dir);
    // The config text is written verbatim; the temporary stream closes at the end of the
    // statement, before the panel starts.
    if (files.config)
        std::ofstream(dir / "config") << *files.config;
    if (files.appmenu)
        write_menu_file(dir / "appmenu", *files.appmenu);
    if (files.leftbox)
        write_menu_file(dir / "leftbox", *files.leftbox);
    if (files.rightbox)
        write_menu_file(dir / "rightbox", *files.rightbox);
    ::Display* dpy = server.display();
    // Docks of panels already running are not this one's; looked for before this one can make its own.
    std::vector<::Window> others;
    // Collected before launch, so any Panel window missing from this list belongs to the new
    // process.
    find_windows_with_role(dpy, DefaultRootWindow(dpy), "Panel", others);
    Environment panel_env = env;
    if (!panel_env.contains("DISPLAY"))   // a test may put a proxy between the panel and the server
        panel_env["DISPLAY"] = server.display_name();
    // Always overridden, unlike DISPLAY and XDG_CACHE_HOME, so the panel reads only the files
    // written above.
    panel_env["XDG_CONFIG_HOME"] = home_.str();
    // Pictures the panel keeps (SVG icons drawn) stay in the run's own directory.
    if (!panel_env.contains("XDG_CACHE_HOME"))
        panel_env["XDG_CACHE_HOME"] = home_.str() + "/cache";
    std::vector<std::string> argv{VESTRIK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    process_ = std::make_unique<ChildProcess>(argv, panel_env);
    // A panel that ended (refused, or broken) will show nothing: no need to wait out the deadline.
    const bool found = wait_until([&] {
        // A process that has exited ends the wait at once; the check after the wait then throws
        // with its stderr.
        if (!process_->running())
            return true;
        std::vector<::Window> docks;
        find_windows_with_role(dpy, DefaultRootWindow(dpy), "Panel", docks);
        // Reset on each poll; if several new docks appear, the last one found in depth-first order
        // is kept.
        dock_ = 0;
        for (::Window w : docks)
            if (std::find(others.begin(), others.end(), w) == others.end())
                dock_ = w;
        return dock_ != 0 && window_viewable(dpy, dock_);
    });
    if (!found || dock_ == 0 || !window_viewable(dpy, dock_))
        throw std::runtime_error("the panel showed no dock window; stderr: " + process_->stderr_text());
}

PanelRun::~PanelRun()
{
    process_->stop();
}

void find_windows_with_role(::Display* dpy, ::Window parent, const std::string& role, std::vector<::Window>& out)
{
    const std::optional<std::string> value = get_string(dpy, parent, "WM_WINDOW_ROLE");
    // Building a string from c_str stops at the first NUL, so only the property text before one is
    // compared.
    if (value && std::string(value->c_str()) == role)
        out.push_back(parent);
    for (::Window child : child_windows(dpy, parent))
        find_windows_with_role(dpy, child, role, out);
}

::Window find_window_with_role(::Display* dpy, ::Window parent, const std::string& role)
{
    std::vector<::Window> found;
    find_windows_with_role(dpy, parent, role, found);
    // front is the first match in pre-order: a window comes before its descendants.
    return found.empty() ? 0 : found.front();
}

std::vector<::Window> popup_menu_windows(::Display* dpy)
{
    std::vector<::Window> menus;
    for (::Window w : child_windows(dpy, DefaultRootWindow(dpy))) {
        const std::vector<std::string> types = get_atom_names(dpy, w, "_NET_WM_WINDOW_TYPE");
        // Only direct children of the root are checked, and a window listing more than one type is
        // skipped.
        if (types.size() == 1 && types[0] == "_NET_WM_WINDOW_TYPE_POPUP_MENU" && window_viewable(dpy, w))
            menus.push_back(w);
    }
    return menus;
}

::Window wait_for_open_menu(::Display* dpy)
{
    ::Window menu = 0;
    const bool drawn = wait_until([&] {
        const std::vector<::Window> menus = popup_menu_windows(dpy);
        // Zero or several open menus keep the wait going rather than picking one.
        if (menus.size() != 1)
            return false;
        menu = menus[0];
        const std::optional<Rect> rect = window_rect(dpy, menu);
        // A pixel 4 in from the right on row 2 turning white marks the picture as copied in; a
        // window 4 or fewer pixels wide never qualifies.
        return rect && rect->width > 4 && read_pixel(dpy, menu, rect->width - 4, 2) == 0xFFFFFF;
    });
    return drawn ? menu : 0;
}

std::vector<::Window> children_by_x(::Display* dpy, ::Window parent)
{
    std::vector<std::pair<int, ::Window>> placed;
    for (::Window w : child_windows(dpy, parent)) {
        XWindowAttributes attrs;
        // Windows that have vanished make XGetWindowAttributes fail and are skipped; IsUnviewable
        // children still count, as only unmapped ones are left out.
        if (XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state != IsUnmapped)
            placed.emplace_back(attrs.x, w);
    }
    // Pairs sort by x and then by window id, so children at the same x come out in id order.
    std::sort(placed.begin(), placed.end());
    std::vector<::Window> windows;
    for (const auto& p : placed)
        windows.push_back(p.second);
    return windows;
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    return wait_until([&] { return std::filesystem::exists(path); }, timeout);
}

}  // namespace vestrik::test
