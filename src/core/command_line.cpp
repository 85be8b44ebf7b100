#include "core/command_line.h"

#ifndef VESTRIK_VERSION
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
            if (i + 1 == args.size() || args[i + 1].empty()) {
                out.error = "option '--config' needs a file";
                return out;
            }
            out.config_file = std::string(args[++i]);
        } else if (arg.starts_with("--config=")) {
            if (arg.size() == 9) {
                out.error = "option '--config' needs a file";
                return out;
            }
            out.config_file = std::string(arg.substr(9));
        } else if (arg == "--" && i + 1 == args.size()) {
            break;
        } else if (arg.starts_with("-") && arg != "-" && arg != "--") {
            out.error = "unknown option '" + std::string(arg) + "'";
            return out;
        } else {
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
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Signals: TERM, INT and HUP end the panel; USR1 reads the settings and menus again.\n";
}

std::string command_line_version()
{
    return "vestrik " VESTRIK_VERSION "\n";
}

}  // namespace vestrik
