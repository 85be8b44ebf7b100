#pragma once
#include "menu/menu_entry.h"
#include <cstdint>
#include <string>
#include <vector>
namespace vestrik {
std::vector<std::string> installed_apps_dirs();
class InstalledApps {
public:
    explicit InstalledApps(std::vector<std::string> app_dirs) : dirs_(std::move(app_dirs)) {}
    bool changed() const { return false; }
    const MenuList& folders() { return list_; }
    std::uint64_t generation() const { return 0; }
private:
    std::vector<std::string> dirs_;
    MenuList list_;
};
}
