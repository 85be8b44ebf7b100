// vestrik: start-up in its fixed order, and the wiring of callbacks between the layers.
#include "config/config.h"
#include "core/atoms.h"
#include "core/command_line.h"
#include "core/config_watch.h"
#include "core/display.h"
#include "core/event.h"
#include "core/instance.h"
#include "core/launch.h"
#include "core/paths.h"
#include "core/xerror.h"
#include "core/xresources.h"
#include "core/xsettings.h"
#include "gfx/icon_theme.h"
#include "gfx/start.h"
#include "menu/menu_file.h"
#include "config/part_settings.h"
#include "panel/app_menu.h"
#include "panel/menu_style.h"
#include "panel/panel.h"
#include "panel/part_order.h"
#include "panel/tooltip.h"
#include "menu/installed_apps.h"
#include "settings/settings_window.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vestrik;

PanelConfig g_config;                       // process-wide; every good entry of a file with mistakes applies
std::optional<std::string> g_config_file;   // --config, else "config" in the configuration directory
bool g_config_file_given = false;           // a file named on the command line must exist
ConfigPaths g_paths;                        // the configuration file's and the three menu files' paths
std::unique_ptr<AppMenu> g_app_menu;        // shared by the menu buttons of every dock
std::unique_ptr<Docks> g_docks;

std::unique_ptr<ConfigWatch> g_watch;      // follows the files while reload_on_change is on

// Reads the settings file into g_config, reporting its mistakes once (the first few of them).
void load_configuration()
{
    g_config = PanelConfig{};
    // A missing file in the configuration directory simply means defaults; one named on the command
    // line is meant to be there.
    if (g_config_file && (g_config_file_given || ::access(g_config_file->c_str(), F_OK) == 0))
        std::fputs(config_report_text(config_load(*g_config_file, g_config)).c_str(), stderr);
    // scale auto follows the screen's X resources as they are now; a change waits for a reload.
    g_config.scale_factor =
        config_scale(g_config, [] { return xresources_read_dpi(display_state().display); });
}

// Starts or ends following the files, as reload_on_change says.
void watch_configuration()
{
    std::vector<std::string> files;
    for (const auto& path : {g_config_file, g_paths.app_menu_file, g_paths.left_box_file, g_paths.right_box_file})
        if (path)
            files.push_back(*path);
    if (!panel_settings(g_config).reload_on_change || files.empty()) {
        if (g_watch)
            event_loop_unwatch_fd(g_watch->fd());
        g_watch.reset();
        return;
    }
    if (g_watch)
        return;
    g_watch = std::make_unique<ConfigWatch>(std::move(files));
    if (g_watch->fd() < 0) {
        // Without a configuration directory there is nothing to follow; a system out of watches is said.
        if (g_watch->errno_at_start() != ENOENT && g_watch->errno_at_start() != ENOTDIR)
            std::fprintf(stderr, "vestrik: can't follow changes of the configuration: %s\n",
                         std::strerror(g_watch->errno_at_start()));
        g_watch.reset();
        return;
    }
    event_loop_watch_fd(g_watch->fd(), [](void*) { g_watch->read_events(ConfigWatch::Clock::now()); });
}

// SIGUSR1, or a change of the files: the settings file and the menu files again, the dock rebuilt from
// them.
void reload_configuration()
{
    if (g_watch)
        g_watch->accept();  // what is read below; a change from here on is seen again
    load_configuration();
    menu_style_apply(g_config);
    g_app_menu->load(g_paths.app_menu_file);   // read again at its next opening
    g_docks->build(g_config);
    watch_configuration();
}

// The loop's timed work for a change of the files: once the burst has settled, a reload when a file is
// no longer as it was read.
int watch_timers()
{
    if (!g_watch)
        return -1;
    const int wait = g_watch->due_in(ConfigWatch::Clock::now());
    if (wait != 0)
        return wait;
    if (g_watch->take_change())
        reload_configuration();
    return -1;
}

// The settings window's Done saved the menu files: the application menu and the launcher boxes show what
// it saved, without reading the files back. A file without a path (no configuration directory) was not
// written and shows nothing, as at start-up.
void menus_saved(MenuTrees& saved)
{
    const auto written = [](const std::optional<std::string>& path, std::unique_ptr<MenuList>& tree) {
        return path && tree ? std::move(tree) : menu_list_new();
    };
    // The files are as the panel now shows them: their change is no reason to read them again.
    if (g_watch)
        for (const auto& path : {g_paths.app_menu_file, g_paths.left_box_file, g_paths.right_box_file})
            if (path)
                g_watch->accept(*path);
    g_app_menu->load(g_paths.app_menu_file, written(g_paths.app_menu_file, saved.menu_root));
    g_docks->menu_saved(MenuFileKind::left_box, *written(g_paths.left_box_file, saved.left_box));
    g_docks->menu_saved(MenuFileKind::right_box, *written(g_paths.right_box_file, saved.right_box));
}

// A reload asked for waits this long for the rest of its burst: a thousand requests in a second (a
// script, an editor saving on every key) rebuild the dock a few times, not a thousand.
constexpr std::chrono::milliseconds kReloadSettle{50};
std::optional<std::chrono::steady_clock::time_point> g_reload_due;

void on_signal(int signal_number)
{
    if (signal_number != SIGUSR1)
        event_loop_stop();
    else if (!g_reload_due)
        g_reload_due = std::chrono::steady_clock::now() + kReloadSettle;
}

// The loop's timed work for a reload asked for: done when due, else the milliseconds until it is.
int reload_timers()
{
    if (!g_reload_due)
        return -1;
    const auto left = *g_reload_due - std::chrono::steady_clock::now();
    if (left > std::chrono::steady_clock::duration::zero())
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    g_reload_due.reset();
    reload_configuration();
    return -1;
}

// vestrik --menu: the running panel opens its menu. A key bound to this command is still down when it
// runs, and the window manager may hold the keyboard until it is up: the request waits for the keys to
// go (a second at most), so the menu can take the keyboard.
int ask_for_menu()
{
    ::Display* dpy = display_state().display;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        if (std::all_of(std::begin(keys), std::end(keys), [](char byte) { return byte == 0; }) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        ::usleep(10000);
    }
    if (!instance_send_request(InstanceRequest::open_menu)) {
        std::fprintf(stderr, "vestrik: no panel is running on screen %d\n", display_state().screen);
        return 1;
    }
    return 0;
}

// vestrik --check-config: the mistakes of the settings file, every one, without opening the display.
int check_configuration(const CommandLine& command_line)
{
    std::optional<std::string> path = command_line.check_file ? command_line.check_file : command_line.config_file;
    if (!path) {
        // The file the panel reads; nothing is created to find it.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"))
            path = join_path(join_path(xdg, "vestrik"), "config");
        else if (const char* home = std::getenv("HOME"))
            path = join_path(join_path(join_path(home, ".config"), "vestrik"), "config");
    }
    if (!path) {
        std::fputs("vestrik: no settings file: neither XDG_CONFIG_HOME nor HOME is set\n", stderr);
        return 2;
    }
    PanelConfig config;
    const ConfigReport report = config_load(*path, config);
    std::fputs(config_report_text(report, report.errors.size()).c_str(), stderr);
    if (report.unreadable)
        return 2;
    // What only the whole file shows: a part named twice, more exec names than exec blocks.
    const PartOrder order = part_order_resolve(config.parts, config.exec.size(), !config.battery.empty());
    for (const std::string& mistake : order.mistakes)
        std::fprintf(stderr, "vestrik: %s: %s\n", path->c_str(), mistake.c_str());
    return report.clean() && order.mistakes.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // 0. The command line, before anything is opened.
    const CommandLine command_line = command_line_parse(std::vector<std::string_view>(argv + 1, argv + argc));
    if (command_line.error) {
        std::fprintf(stderr, "vestrik: %s\n%s", command_line.error->c_str(), command_line_usage().c_str());
        return 2;
    }
    if (command_line.help) {
        std::fputs(command_line_usage().c_str(), stdout);
        return 0;
    }
    if (command_line.version) {
        std::fputs(command_line_version().c_str(), stdout);
        return 0;
    }
    if (command_line.check_config)
        return check_configuration(command_line);

    // 1. Display and visual.
    if (display_open() != 0)
        return 1;
    const DisplayState& ds = display_state();
    if (command_line.menu)
        return ask_for_menu();
    // The atoms (step 8) are asked for now and their answers taken before the panel is built: nothing
    // in between needs them, and it runs while the server answers.
    intern_atoms_start();
    // Icons named without a path come from the user's icon theme.
    icon_theme_set_user_theme(
        icon_theme_user_choice(xsettings_read_string(ds.display, ds.screen, "Net/IconThemeName")));

    // One panel per screen; --replace takes over, and the panel replaced ends on its own.
    switch (instance_claim(command_line.replace)) {
    case InstanceClaim::claimed: break;
    case InstanceClaim::running:
        std::fprintf(stderr, "vestrik: a panel is already running on screen %d (use --replace)\n", ds.screen);
        return 1;
    case InstanceClaim::failed:
        std::fprintf(stderr, "vestrik: could not become the panel of screen %d\n", ds.screen);
        return 1;
    }
    // The selection goes last, once the dock and everything else is given back.
    exit_hook_add([](void*) { instance_release(); });
    instance_on_lost(event_loop_stop);
    instance_on_request([](InstanceRequest, ::Time time) {
        if (g_docks)
            g_docks->open_menu(time);
    });
    // SIGTERM, SIGINT and SIGHUP end the loop (the panel then exits as below), SIGUSR1 reloads; all are
    // taken between events, never inside the handler.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        event_loop_on_signal(signal_number, on_signal);

    // Day and month names in the user's language, when that locale's texts are UTF-8 as ours are.
    if (const char* time_locale = std::setlocale(LC_TIME, "")) {
        // "UTF-8", "utf8" and the other spellings of the codeset in the locale's name.
        std::string name;
        for (const char* c = time_locale; *c; ++c)
            if (*c != '-')
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        if (name.find("utf8") == std::string::npos)
            std::setlocale(LC_TIME, "C");
    }
    // Menu names sorted as the user's language sorts them.
    std::setlocale(LC_COLLATE, "");

    // 2. System log.
    openlog("vestrik", 0, LOG_USER);

    // 3. X error handler. Launched commands never inherit the X connection.
    XSetErrorHandler(x_error_handler);
    launch_protect_fd(ConnectionNumber(ds.display));

    // 4.-7. Configuration directory, config file, menu file paths.
    g_paths = config_paths_setup();
    const ConfigPaths& paths = g_paths;
    g_config_file_given = command_line.config_file.has_value();
    g_config_file = g_config_file_given ? command_line.config_file : paths.config_file;
    load_configuration();
    // Changes of the files from here on rebuild the dock by themselves.
    watch_configuration();
    PanelConfig& config = g_config;
    // A save the process did not live to finish leaves its temporaries beside the menu files.
    const std::optional<std::string> menu_files[] = {paths.app_menu_file, paths.left_box_file, paths.right_box_file};
    menu_file_remove_temporaries(menu_files);

    // ":configure" opens a settings window over the menu files; its Done reloads the panel's menus. The
    // window gets the time of the press or key that ran the command, to take the focus with it.
    launch_set_configure_callback(
        [](void*) {
            open_settings_window(display_state().root, 300, 200, g_paths, g_config,
                                 [](void*, MenuTrees& saved) { menus_saved(saved); }, nullptr, launch_command_time());
        },
        nullptr);

    // 9., 10., 12. Pixel format, font library, and the embedded font as the fallback of every font.
    gfx_start(ds.red_shift, ds.green_shift, ds.blue_shift);

    // 11. Menu style.
    menu_style_apply(config);

    // 8. Atoms, as answered.
    intern_atoms_finish();

    // Without an application menu the panel offers the installed applications: one entry that stands for
    // them, read whenever the menu opens after they changed. The settings window shows it too, so Done
    // keeps it as an entry the user can move, rename or delete.
    constexpr auto installed_applications = [] {
        std::unique_ptr<MenuList> root = menu_list_new();
        MenuEntry& entry = menu_entry_add(*root, std::string(kInstalledAppsName), std::string(":folder.png"), false);
        entry.command = std::string(kInstalledAppsCommand);
        return root;
    };
    g_app_menu = std::make_unique<AppMenu>(installed_applications, installed_apps_dirs());
    settings_window_set_first_menu(installed_applications);

    // 13. Panel: the docks, and the application menu they open, read when it is first wanted.
    g_app_menu->load(paths.app_menu_file);
    g_docks = std::make_unique<Docks>(*g_app_menu, g_paths);
    g_docks->build(config);

    // 14. Main loop; its timed wake-ups drive the clock, and each drained batch of events is drawn once.
    // The timed work: the clock's next change (it wakes on it, not just within a minute of it), a
    // pending tooltip and a reload asked for.
    event_loop_set_hooks({.tick = [] { g_docks->tick(); },
                          .drained = [] { g_docks->redraw_dirty(); },
                          .timers = [] {
                              // First: they rebuild the parts.
                              const int reload = sooner_wait(reload_timers(), watch_timers());
                              return sooner_wait(reload, sooner_wait(tooltip_timers(), g_docks->timers()));
                          }});
    run_event_loop();

    // 15. Shutdown: the docks go (the status icons back to the root window, to dock into the next tray,
    // and the struts), then the selection is given back before the process ends.
    g_docks.reset();
    g_app_menu.reset();
    exit_hooks_run();
    closelog();
    return 0;
}
