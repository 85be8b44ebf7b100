#include "menu/installed_apps.h"
namespace vestrik {
std::vector<std::string> installed_apps_dirs() { return {}; }
}
