// vestrik: start-up in its fixed order, and the wiring of callbacks between the layers.
#include "config/config.h"
#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/launch.h"
#include "core/paths.h"
#include "core/xerror.h"
#include "gfx/draw.h"
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "panel/clock.h"
#include "panel/menu_style.h"
#include "panel/panel.h"
#include "panel/root_events.h"
#include "panel/tray.h"
#include "settings/settings_window.h"

#include <csignal>
#include <syslog.h>

int main()
{
    using namespace vestrik;

    // 1. Display and visual.
    if (display_open() != 0)
        return 1;
    const DisplayState& ds = display_state();
    // The atoms (step 8) are asked for now and their answers taken before the panel is built: nothing
    // in between needs them, and it runs while the server answers.
    intern_atoms_start();

    // 2. System log.
    openlog("vestrik", 0, LOG_USER);

    // 3. X error handler. Launched commands never inherit the X connection.
    XSetErrorHandler(x_error_handler);
    launch_protect_fd(ConnectionNumber(ds.display));

    // 4.-7. Configuration directory, config file, menu file paths.
    ConfigPaths paths = config_paths_setup();
    static PanelConfig config;  // process-wide; a bad file keeps what was read before the error
    if (paths.config_file)
        (void)config_load(*paths.config_file, config);
    config.left_box_file = {paths.left_box_file.value_or(""), paths.left_box_file.has_value()};
    config.right_box_file = {paths.right_box_file.value_or(""), paths.right_box_file.has_value()};

    // ":configure" opens a settings window over the menu files; its Done reloads the panel's menus.
    static const std::optional<std::string> app_menu_file = paths.app_menu_file;
    launch_set_configure_callback(
        [](void*) {
            open_settings_window(display_state().root, 300, 200, app_menu_file, config,
                                 [](void*) { panel_reload_menus(); }, nullptr);
        },
        nullptr);

    // 9. Font library.
    font_library_init();

    // 10. Built-in resources: the embedded font is the fallback of every font.
    register_resource(":default", embedded_font_data());

    // 11. Menu style.
    menu_style_apply(config);

    // 12. Pixel format.
    set_pixel_shifts(ds.red_shift, ds.green_shift, ds.blue_shift);

    // 8. Atoms, as answered.
    intern_atoms_finish();

    // 13. Panel.
    root_events_install();
    panel_build(paths.app_menu_file, config);

    // 14. Main loop; its timed wake-ups drive the clock, and each drained batch of events is drawn once.
    event_loop_set_hooks({.tick = clock_tick, .drained = [] {
                              tray_redraw_dirty();
                              root_events_redraw_dirty();
                          }});
    // SIGTERM and SIGINT end the loop; the panel then exits as below.
    for (int signal_number : {SIGTERM, SIGINT})
        event_loop_on_signal(signal_number, [](int) { event_loop_stop(); });
    run_event_loop();

    // 15. Shutdown: the status icons go back to the root window, to dock into the next tray.
    tray_release();
    closelog();
    return 0;
}
