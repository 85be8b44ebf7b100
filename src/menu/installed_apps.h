// The installed applications as the panel's menu shows them live: the desktop entry files of the
// application directories, read into one folder per category group, and read again when a directory
// changes, so an application installed or removed shows in the menu without the user doing anything.
//
// Unlike the settings editor's import this writes nothing into the user's menu files and resolves no
// icons: a command keeps the Icon value as the file gives it (a theme name or a path), for the icon
// lookup to find when it draws. Desktop entry files are outside input and bounded as the import bounds
// them; so is the whole tree, so a directory full of hostile files cannot bloat the panel.
#pragma once

#include "menu/menu_entry.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// The command of the menu entry that stands for the installed applications: wherever a menu shows it,
// the category folders of the applications installed at that moment are spliced in its place.
inline constexpr std::string_view kInstalledAppsCommand = ":applications";

// At most this many applications are read; the rest of a huge directory is left out.
constexpr std::size_t kInstalledAppsMaxEntries = 10000;

// Subdirectories of an application directory are read this deep, and no more than this many
// directories in all (the cost of every change check grows with them).
constexpr int kInstalledAppsMaxDepth = 8;
constexpr std::size_t kInstalledAppsMaxDirs = 512;

// The application directories in the order they count: $XDG_DATA_HOME/applications (else
// $HOME/.local/share/applications), then <dir>/applications for each dir of $XDG_DATA_DIRS (else
// /usr/local/share and /usr/share). A relative path in these variables is ignored, as is a directory
// already listed.
std::vector<std::string> installed_apps_dirs();

class InstalledApps {
public:
    explicit InstalledApps(std::vector<std::string> app_dirs);

    // True when the directories may hold something else than at the last read: one of them (or of
    // their subdirectories read then) was created, removed, replaced or modified since, or no read was
    // made yet. A directory modified just before the read counts as changed once more: a file added in
    // the same tick of the file system's clock, after the directory was listed, leaves the same time.
    // Costs one stat per directory; files are never looked at, so a file edited in place (rather than
    // written anew and renamed, as packages and editors do) is not noticed.
    bool changed() const;

    // The category folders of the installed applications, sorted by menu_name_less and their commands
    // too; a group without applications has no folder. Read anew when changed(), else the same tree as
    // last time. A read replaces the tree: entries of the previous one are gone.
    const MenuList& folders();

    // How many times the tree was read; a caller that built something from folders() rebuilds when it
    // differs from the one it built with.
    std::uint64_t generation() const { return generation_; }

private:
    // What a directory looked like when it was read: existence and modification time, and the inode in
    // case another directory was put in its place; `seen` is when it was looked at.
    struct Watched {
        std::string path;
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        timespec mtime{};
        timespec seen{};
    };
    class Reader;

    std::vector<std::string> app_dirs_;
    std::vector<Watched> watched_;
    MenuList folders_;
    std::uint64_t generation_ = 0;

    void read();
};

}  // namespace vestrik
