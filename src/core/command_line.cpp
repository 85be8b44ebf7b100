/*
 * Turns the arguments after the program name into a CommandLine and also builds the usage and
 * version texts. Parsing stops at the first mistake, leaving its message in error and keeping the
 * fields set up to that point. Flags may repeat and come in any order, and a later --config
 * replaces an earlier one.
 */
#include "core/command_line.h"

#ifndef VESTRIK_VERSION
// The version text used when the build does not define VESTRIK_VERSION.
#define VESTRIK_VERSION "0.1"
#endif

namespace vestrik {

CommandLine command_line_parse(const std::vector<std::string_view>& args)
{
    CommandLine out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--replace") {
            out.replace = true;
        } else if (arg == "--menu") {
            out.menu = true;
        } else if (arg == "--config") {
            // An empty next argument counts as missing, so "--config ''" is an error and not an
            // empty path.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                out.error = "option '--config' needs a file";
                return out;
            }
            // The ++i uses up the file, so the loop does not read it again as an argument.
            out.config_file = std::string(args[++i]);
        } else if (arg.starts_with("--config=")) {
            // 9 is the length of "--config=", so this catches that prefix with nothing after it.
            if (arg.size() == 9) {
                out.error = "option '--config' needs a file";
                return out;
            }
            out.config_file = std::string(arg.substr(9));
        } else if (arg == "--check-config") {
            out.check_config = true;
            // The file is optional. A next argument starting with "-" is left to be read as an
            // option, so "--check-config --replace" sets no check_file. A file whose name starts
            // with "-" can only be given with "=".
            if (i + 1 < args.size() && !args[i + 1].empty() && !args[i + 1].starts_with("-"))
                out.check_file = std::string(args[++i]);
        } else if (arg.starts_with("--check-config=")) {
            out.check_config = true;
            // 15 is the length of "--check-config=".
            if (arg.size() == 15) {
                out.error = "option '--check-config' needs a file after '='";
                return out;
            }
            out.check_file = std::string(arg.substr(15));
        } else if (arg == "--" && i + 1 == args.size()) {
            break;
        } else if (arg.starts_with("-") && arg != "-" && arg != "--") {
            out.error = "unknown option '" + std::string(arg) + "'";
            return out;
        } else {
            // No positional arguments are accepted at all.
            out.error = "unexpected argument '" + std::string(arg) + "'";
            return out;
        }
    }
    return out;
}

std::string command_line_usage()
{
    return "Usage: vestrik [OPTION]...\n"
           "A desktop panel: application menu, launchers, taskbar, notification area for\n"
           "status icons (system tray), pager and clock.\n"
           "\n"
           "  --config FILE  read the settings from FILE instead of ~/.config/vestrik/config\n"
           "  --replace      take over from the panel running on this screen\n"
           "  --menu         open the application menu of the panel running on this screen\n"
           "  --check-config [FILE]\n"
           "                 read the settings file (by default the one the panel reads), say\n"
           "                 every mistake in it and exit: 0 when there is none, 1 when there\n"
           "                 are, 2 when it cannot be read\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Signals: TERM, INT and HUP end the panel; USR1 reads the settings and menus again.\n"
           "The panel also reads them again by itself when they change (reload_on_change 0\n"
           "in the settings turns that off).\n";
}

std::string command_line_version()
{
    return "vestrik " VESTRIK_VERSION "\n";
}

}  // namespace vestrik
