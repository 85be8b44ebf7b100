// Icons by name ("firefox") in the installed icon themes: the user's theme, the themes it inherits from,
// then "hicolor", then the loose icons of /usr/share/pixmaps. A theme directory is listed once per
// process and its index.theme read once, so a menu of hundreds of icons costs a few dozen directory reads;
// every answer is kept per (name, size).
//
//   icon_theme_set_user_theme(icon_theme_user_choice(xsettings_read_string(display, screen,
//                                                                          "Net/IconThemeName")));
//   std::optional<std::string> path = icon_theme_find("utilities-terminal", 16);   // a .png or .svg
//   icon_theme_reset();                                                           // after installs
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

// Limits on what themes make us read and keep. index.theme files are a few KiB (hicolor's, the largest,
// some 60 KiB with about 650 directories); a larger file is not a theme.
constexpr std::size_t kIconThemeIndexMaxBytes = 1u << 20;
constexpr std::size_t kIconThemeMaxDirectories = 4096;   // per theme
constexpr std::size_t kIconThemeMaxInherits = 16;        // parents named by one theme
constexpr std::size_t kIconThemeMaxThemes = 32;          // themes in one search, parents of parents included
constexpr std::size_t kIconThemeMaxNames = 1u << 16;     // icon files kept per directory listing
constexpr std::size_t kIconThemeMaxPath = 1999;          // longer paths are not looked at
constexpr std::size_t kIconThemeMaxName = 255;           // theme, directory and icon names

enum class IconDirType { fixed, scalable, threshold };

// One directory of a theme as its index.theme describes it.
struct IconDir {
    std::string path;   // relative to the theme's directory, e.g. "16x16/apps"
    int size = 0;
    int scale = 1;
    IconDirType type = IconDirType::threshold;
    int min_size = 0;   // the Size when not given
    int max_size = 0;
    int threshold = 2;
};

struct IconThemeIndex {
    std::vector<std::string> inherits;   // valid theme names only, at most kIconThemeMaxInherits
    std::vector<IconDir> directories;    // in the order of Directories=, those with a valid Size
};

// index.theme text, any bytes. Directories and parents whose names could leave the theme's directory
// ("..", "/x") are dropped.
IconThemeIndex icon_theme_index_parse(std::string_view text);

// Whether an icon of `size` may be taken from `dir` as is: the directory's size matches (the range of a
// scalable directory counts only for SVG files; a PNG there counts as its Size).
bool icon_dir_matches(const IconDir& dir, int size, bool svg);

// A theme or parent name that names a directory of its own: not empty, no '/', not "." or "..".
bool icon_theme_name_valid(std::string_view name);

// gtk-icon-theme-name of the [Settings] group of a GTK settings.ini text.
std::optional<std::string> gtk_settings_icon_theme(std::string_view text);

// The user's theme: `xsettings_name` (what a settings manager publishes) when valid, else the
// gtk-icon-theme-name of $XDG_CONFIG_HOME/gtk-3.0/settings.ini (~/.config by default), else "default".
std::string icon_theme_user_choice(const std::optional<std::string>& xsettings_name);

// The theme searched first; an invalid name means "default". Forgets earlier answers.
void icon_theme_set_user_theme(std::string name);

// Where themes and loose icons are looked for. By default from the environment: $HOME/.icons,
// $XDG_DATA_HOME/icons, each $XDG_DATA_DIRS/icons; loose icons in /usr/share/pixmaps.
struct IconThemePaths {
    std::vector<std::string> bases;
    std::vector<std::string> loose;
};
IconThemePaths icon_theme_paths_from_env();
// Other places (nothing: the environment's again, read at the next search). Forgets everything.
void icon_theme_set_paths(std::optional<IconThemePaths> paths);

// The file of the icon `name` to draw at `size` x `size`: in the first theme of the search that has it, a
// directory matching the size, else the nearest size at least as large (shrunk when drawn), else the
// largest smaller one; PNG before SVG. Nothing for names with '/', or found nowhere.
enum class IconFormats { png_and_svg, png_only };
std::optional<std::string> icon_theme_find(std::string_view name, int size,
                                           IconFormats formats = IconFormats::png_and_svg);

// Forgets listings, index files and answers: the next search sees icons installed since.
void icon_theme_reset();

// What the searches cost so far (not reset by icon_theme_reset).
struct IconThemeStats {
    std::size_t directories_listed = 0;
    std::size_t index_files_read = 0;
};
IconThemeStats icon_theme_stats();

}  // namespace vestrik
