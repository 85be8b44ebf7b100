// The command line: --help, --version, --config FILE, --replace, --menu, --check-config [FILE].
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool replace = false;                    // take over from a panel already running on the screen
    bool menu = false;                       // ask the running panel to open its application menu
    std::optional<std::string> config_file;  // instead of "config" in the configuration directory
    bool check_config = false;               // read the settings file, say its mistakes and exit
    std::optional<std::string> check_file;   // the file --check-config names, if it names one
    std::optional<std::string> error;        // what was wrong; the usage follows it on stderr, exit 2
};

// Reads the arguments after the program name. "--config FILE" and "--config=FILE" both work;
// "--check-config" takes the next argument as its file unless it is an option; "--" ends the options,
// and nothing may follow.
CommandLine command_line_parse(const std::vector<std::string_view>& args);

// The usage text, for stdout after --help and stderr after a mistake.
std::string command_line_usage();

// "vestrik <version>\n".
std::string command_line_version();

}  // namespace vestrik
