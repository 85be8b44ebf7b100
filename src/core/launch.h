// Running command texts: the internal ":configure", and everything else through the shell in a
// process of its own that the panel never waits for. Also the reload the settings window asks for.
#pragma once

namespace vestrik {

// Runs a command text. Null does nothing; exactly ":configure" calls the configure callback; other
// texts starting with ':' do nothing; any other text runs as "/bin/sh" "-c" text. Finished commands
// never stay behind as zombies, and the launched program inherits the panel's signal dispositions.
void run_command(const char* command);

// What ":configure" does (opening the settings window), installed at start-up.
using ConfigureCallback = void (*)(void* user_data);
void launch_set_configure_callback(ConfigureCallback callback, void* user_data);

// Marks a descriptor close-on-exec so launched programs never get it (the X connection).
void launch_protect_fd(int fd);

// The panel's steps after the settings window has saved the menu files, installed at start-up.
struct ReloadHooks {
    void (*reload_app_menu)() = nullptr;
    void (*rebuild_launcher_box)(int box) = nullptr;  // 0 left, 1 right
    void (*relayout_panel)() = nullptr;
};
void launch_set_reload_hooks(const ReloadHooks& hooks);

// Completion callback of the settings window: reloads the application menu, rebuilds launcher box 0
// and then 1, and lays the panel out again. user_data is unused.
void reload_after_settings(void* user_data);

}  // namespace vestrik
