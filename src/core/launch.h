// Running command texts: the internal ":configure", and everything else through the shell in a
// process of its own that the panel never waits for.
#pragma once

#include <X11/X.h>

namespace vestrik {

// Runs a command text. Null does nothing; exactly ":configure" calls the configure callback; other
// texts starting with ':' do nothing; any other text runs as "/bin/sh" "-c" text. Finished commands
// never stay behind as zombies, and the launched program inherits the panel's signal dispositions.
// `time` is the X time of the press or key that ran the command (CurrentTime when there was none): a
// window the panel opens for it carries that time, so window managers let it take the focus.
void run_command(const char* command, ::Time time = CurrentTime);

// What ":configure" does (opening the settings window), installed at start-up. While it runs,
// launch_command_time() is the time run_command was given.
using ConfigureCallback = void (*)(void* user_data);
void launch_set_configure_callback(ConfigureCallback callback, void* user_data);
::Time launch_command_time();

// Marks a descriptor close-on-exec so launched programs never get it (the X connection).
void launch_protect_fd(int fd);

}  // namespace vestrik
