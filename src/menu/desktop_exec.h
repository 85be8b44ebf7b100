// Turning the Exec value of a desktop entry into a shell command text that runs what the entry means.
//
// The value is read as the Desktop Entry Specification writes it: first the escapes of a string value
// (\s \n \t \r \\), then arguments separated by spaces, a double-quoted argument keeping its spaces and
// taking \" \` \$ \\ as escapes. Field codes: %f %F %u %U (the panel starts applications without files)
// and the deprecated %d %D %n %N %v %m are dropped, %i gives "--icon <Icon>" (nothing without an icon),
// %c the name, %k the entry's own path and %% a single '%'. Every resulting argument is then quoted for
// "/bin/sh -c" where it needs it, so neither the value nor the entry's Name, Icon or path can change what
// the shell runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// What the field codes stand for.
struct DesktopExecContext {
    std::string name;            // %c
    std::string icon;            // %i; empty gives no --icon
    std::string path;            // %k
};

// The arguments of an Exec value, or nullopt when the value is malformed (an unclosed quote, an unknown
// field code, a '%' at the end) or gives no program.
std::optional<std::vector<std::string>> desktop_exec_arguments(std::string_view exec, const DesktopExecContext& context);

// One argument written so that "/bin/sh -c" reads it back as exactly these bytes: unchanged when it holds
// only characters the shell takes literally, else in single quotes (a single quote as '\'').
std::string shell_quote(std::string_view argument);

// The arguments as one shell command text, each quoted where it needs it.
std::string shell_join(const std::vector<std::string>& arguments);

// The shell command text for an Exec value: its arguments, run inside `terminal` with -e when the entry
// asks for one (`terminal` non-empty). nullopt when the value is malformed.
std::optional<std::string> desktop_exec_command(std::string_view exec, const DesktopExecContext& context,
                                                const std::string& terminal = {});

// True when `program` runs: a path (with a '/') that is executable, or a name found as an executable file
// in a directory of $PATH (an empty entry meaning the working directory).
bool program_in_path(const std::string& program);

// The terminal an entry with Terminal=true runs in: $TERMINAL when set and not empty, else
// x-terminal-emulator when it is found in $PATH, else xterm.
std::string terminal_program();

}  // namespace vestrik
