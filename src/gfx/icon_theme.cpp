/*
 * Finds icon files by name in the installed icon themes, keeping all its memory in one
 * process-wide State reached through state(). icon_theme_find checks the cached answers first,
 * then search walks chain() (the user theme, its parents depth first, then hicolor), tries
 * in_theme on each theme and finally the loose directories. theme() reads and parses each
 * index.theme once through icon_theme_index_parse, and listing() reads each directory once.
 * Choosing a user theme drops only the chain and the answers; icon_theme_reset and
 * icon_theme_set_paths drop everything except the stats.
 */
#include "gfx/icon_theme.h"

#include "core/file_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vestrik {

namespace {

// Passed as the read limit for the GTK settings.ini in icon_theme_user_choice.
constexpr std::size_t kSettingsIniMaxBytes = 64u << 10;
// Groups of an index.theme remembered while it is read (Directories= may come after them).
constexpr std::size_t kIndexMaxGroups = 2 * kIconThemeMaxDirectories;

// Newlines are not stripped, because for_each_key splits on '\n' before trimming and list items
// come from a single line.
std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls on_line(group, key, value) for every "key = value" line of an ini text, with the group it is in.
template <class F>
void for_each_key(std::string_view text, F on_line)
{
    // The group carries over to every following line until the next header; keys before any header
    // belong to the empty group.
    std::string_view group;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line with no newline empties the text once it is handled, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only a '#' at the first non-blank character marks a comment; a '#' later in a value
        // stays part of the value.
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // "[16x16/apps]" gives "16x16/apps"; a header without ']' sets the empty group, so its
            // keys are not added to the previous group.
            group = close == std::string_view::npos ? std::string_view() : line.substr(1, close - 1);
            continue;
        }
        const std::size_t eq = line.find('=');
        // Lines without '=' are ignored; the split is at the first '=', so "a=b=c" gives key "a"
        // and value "b=c".
        if (eq != std::string_view::npos)
            on_line(group, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
}

// Splits a comma list and trims each item; empty items are skipped, so "a, ,b," yields "a" then
// "b".
template <class F>
void for_each_item(std::string_view list, F on_item)
{
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = trim(list.substr(0, comma));
        if (!item.empty())
            on_item(item);
        if (comma == std::string_view::npos)
            return;
        list.remove_prefix(comma + 1);
    }
}

// The whole text must be the number: "48px" fails because parsing stops before the end, and empty
// text (a key never given) fails too. from_chars takes a leading '-' but not '+' or blanks.
std::optional<int> parse_int(std::string_view text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// A relative path of valid names: it stays inside the theme's directory.
bool dir_path_valid(std::string_view path)
{
    // Each component between slashes must be a valid name, so "../x", "/x", "a//b" and "x/" all
    // fail through an empty or ".." component.
    if (path.empty() || path.size() > kIconThemeMaxName)
        return false;
    while (true) {
        const std::size_t slash = path.find('/');
        if (!icon_theme_name_valid(path.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

// Views into the index text, so they live only during icon_theme_index_parse; they are parsed only
// for groups that Directories= names.
struct GroupKeys {
    std::string_view size, scale, type, min_size, max_size, threshold;
};

// At least one character must come before the extension, so a file named just ".png" is not an
// icon; the match is case-sensitive.
bool ends_with_extension(std::string_view name, std::string_view extension)
{
    return name.size() > extension.size() && name.ends_with(extension);
}

// ---------------------------------------------------------------------------------------------------
// The search's memory, process-wide.

constexpr unsigned char kPng = 1, kSvg = 2;

// The icon files of one directory: names without extension, sorted, with the extensions present.
using Listing = std::vector<std::pair<std::string, unsigned char>>;

// index comes from the first base holding a readable index.theme; roots lists every base where the
// theme directory exists, in base order.
struct Theme {
    IconThemeIndex index;
    std::vector<std::string> roots;   // <base>/<name> for every base that has the theme
};

// paths_given is set only by icon_theme_set_paths and survives a reset, while paths is rebuilt
// from it on first use. Answers are keyed by name, a '\0', the size and a format letter.
struct State {
    std::optional<IconThemePaths> paths_given;
    std::optional<IconThemePaths> paths;
    std::string user_theme = "default";
    std::unordered_map<std::string, Listing> listings;
    std::unordered_map<std::string, std::optional<Theme>> themes;   // nothing: no such theme
    std::optional<std::vector<std::string>> chain;                 // the themes in search order
    std::unordered_map<std::string, std::optional<std::string>> answers;
    IconThemeStats stats;
};

State& state()
{
    static State instance;
    return instance;
}

// Built on first use after each reset, so environment changes are seen only after
// icon_theme_reset.
const IconThemePaths& paths()
{
    State& s = state();
    if (!s.paths)
        s.paths = s.paths_given ? *s.paths_given : icon_theme_paths_from_env();
    return *s.paths;
}

// Callers treat nullopt as not found: lengths 1990 and 10 give 2001 characters, over
// kIconThemeMaxPath, so the path is never looked at.
std::optional<std::string> join(std::string_view a, std::string_view b)
{
    if (a.size() + 1 + b.size() > kIconThemeMaxPath)
        return std::nullopt;
    std::string path;
    path.reserve(a.size() + 1 + b.size());
    path.append(a).append(1, '/').append(b);
    return path;
}

// The listing is cached even when the directory cannot be opened, so a missing directory costs one
// attempt per reset; the stats count each attempt.
const Listing& listing(const std::string& dir)
{
    State& s = state();
    auto [it, added] = s.listings.try_emplace(dir);
    if (!added)
        return it->second;
    ++s.stats.directories_listed;
    Listing& names = it->second;
    const DirHandle handle = open_directory(dir);
    if (!handle)
        return names;
    while (const dirent* entry = ::readdir(handle.get())) {
        const std::string_view name = entry->d_name;
        const unsigned char kind = ends_with_extension(name, ".png") ? kPng
                                   : ends_with_extension(name, ".svg") ? kSvg
                                                                       : 0;
        // Base names longer than kIconThemeMaxName are skipped, the 4 being the extension's
        // length.
        if (!kind || name.size() > kIconThemeMaxName + 4)
            continue;
        names.emplace_back(std::string(name.substr(0, name.size() - 4)), kind);
        // The cap applies before merging and in readdir order, so which files of a huge directory
        // are kept depends on that order.
        if (names.size() == kIconThemeMaxNames)
            break;
    }
    // One entry per name, with every extension it has.
    std::sort(names.begin(), names.end());
    std::size_t kept = 0;
    // Sorting puts equal names side by side; this compacts them in place, e.g.
    // ("a",png),("a",svg),("b",png) becomes ("a",png|svg),("b",png). kept counts the entries
    // written so far.
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (kept && names[kept - 1].first == names[k].first)
            names[kept - 1].second |= names[k].second;
        else if (kept++ != k)
            names[kept - 1] = std::move(names[k]);
    }
    names.resize(kept);
    // Releases the room left by merged and skipped entries, since listings stay until a reset.
    names.shrink_to_fit();
    return names;
}

// The binary search relies on listing() returning names sorted and unique.
unsigned char extensions_in(const std::string& dir, std::string_view name)
{
    const Listing& names = listing(dir);
    const auto it = std::lower_bound(names.begin(), names.end(), name,
                                     [](const auto& entry, std::string_view n) { return entry.first < n; });
    return it != names.end() && it->first == name ? it->second : 0;
}

// stat follows symbolic links, so a linked theme directory counts as a directory.
bool is_directory(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A theme is the first index.theme found under its name; its icons may be spread over every base.
const std::optional<Theme>& theme(const std::string& name)
{
    // Both outcomes are cached, a missing theme included, so each name is looked up once per
    // reset.
    State& s = state();
    auto [it, added] = s.themes.try_emplace(name);
    if (!added)
        return it->second;
    Theme found;
    bool indexed = false;
    for (const std::string& base : paths().bases) {
        const std::optional<std::string> root = join(base, name);
        if (!root || !is_directory(*root))
            continue;
        found.roots.push_back(*root);
        // Once an index is found, later bases only add roots.
        if (indexed)
            continue;
        if (const std::optional<std::string> index_path = join(*root, "index.theme")) {
            const std::optional<std::string> text = read_regular_file(*index_path, kIconThemeIndexMaxBytes);
            // An unreadable index.theme lets the next base supply the index.
            if (text) {
                ++s.stats.index_files_read;
                found.index = icon_theme_index_parse(*text);
                indexed = true;
            }
        }
    }
    // hicolor's directories are the same everywhere, so a broken installation still finds its icons.
    if (indexed || (!found.roots.empty() && name == "hicolor"))
        it->second = std::move(found);
    // The reference points into state().themes, which holds it until the next reset.
    return it->second;
}

// Example: theme A inherits B and hicolor, and B inherits hicolor; the chain is A, B, hicolor, and
// the later call for hicolor from chain() adds nothing.
void add_with_parents(const std::string& name, std::vector<std::string>& chain,
                      std::unordered_set<std::string>& seen)
{
    // Depth first, as each theme is searched before its parents' parents; a theme met again (a cycle, or
    // a parent shared by two) is searched once.
    if (chain.size() >= kIconThemeMaxThemes || !seen.insert(name).second)
        return;
    // A name with no theme stays in seen, so it is not looked up again in this chain.
    const std::optional<Theme>& found = theme(name);
    if (!found)
        return;
    chain.push_back(name);
    for (const std::string& parent : found->index.inherits)
        add_with_parents(parent, chain, seen);
}

// Built lazily and dropped by icon_theme_set_user_theme and icon_theme_reset.
const std::vector<std::string>& chain()
{
    State& s = state();
    if (!s.chain) {
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
        // hicolor is appended last even when no theme inherits it.
        add_with_parents(s.user_theme, names, seen);
        add_with_parents("hicolor", names, seen);
        s.chain = std::move(names);
    }
    return *s.chain;
}

// How large a file of `dir` is drawn when its size does not match: a scalable picture at the end of
// its range nearest the size wanted.
int drawn_size(const IconDir& dir, int size, bool svg)
{
    // Example: a scalable range of 16 to 256 wanted at 8 gives 16, and at 512 gives 256; sizes
    // inside the range with an SVG present are already taken by in_theme's first pass.
    if (dir.type == IconDirType::scalable && svg)
        return size < dir.min_size ? dir.min_size : dir.max_size;
    return dir.size;
}

// Two passes over the directories: an exact match as icon_dir_matches decides, then the best fit
// by drawn size.
std::optional<std::string> in_theme(const Theme& found, std::string_view name, int size,
                                    unsigned char formats)
{
    // Builds root/dir.path/name.ext, or nullopt when either join is too long.
    const auto file = [&](const std::string& root, const IconDir& dir, unsigned char kind) {
        const std::optional<std::string> folder = join(root, dir.path);
        std::string leaf(name);
        leaf += kind == kPng ? ".png" : ".svg";
        return folder ? join(*folder, leaf) : std::nullopt;
    };
    // Returns the extension bits of `formats` found for the name, so png_only hides SVG files.
    const auto present = [&](const std::string& root, const IconDir& dir) -> unsigned char {
        const std::optional<std::string> folder = join(root, dir.path);
        return folder ? extensions_in(*folder, name) & formats : 0;
    };

    // A directory of the right size first; only those are listed for it.
    for (const IconDir& dir : found.index.directories) {
        // Only directories of scale 1 are used; the others are never searched.
        if (dir.scale != 1)
            continue;
        const bool png_fits = icon_dir_matches(dir, size, false);
        const bool svg_fits = icon_dir_matches(dir, size, true);
        if (!png_fits && !svg_fits)
            continue;
        for (const std::string& root : found.roots) {
            const unsigned char kinds = present(root, dir);
            // Directories go in Directories= order, roots in base order, and PNG before SVG within
            // the same directory.
            if ((kinds & kPng) && png_fits)
                return file(root, dir, kPng);
            if ((kinds & kSvg) && svg_fits)
                return file(root, dir, kSvg);
        }
    }

    // Else the nearest larger size, shrunk when drawn; else the largest smaller one.
    std::optional<std::string> best;
    int best_size = 0;
    // Prefers the smallest candidate at least `size`, otherwise the largest smaller one. Wanting
    // 24 with candidates 16, 48, 32: 16 is taken first, 48 replaces it, then 32 replaces 48. On
    // equal sizes the first found stays, so PNG beats SVG.
    const auto better = [&](int candidate) {
        if (!best)
            return true;
        if (candidate >= size)
            return best_size < size || candidate < best_size;
        return best_size < size && candidate > best_size;
    };
    for (const IconDir& dir : found.index.directories) {
        if (dir.scale != 1)
            continue;
        for (const std::string& root : found.roots) {
            const unsigned char kinds = present(root, dir);
            for (const unsigned char kind : {kPng, kSvg}) {
                if (!(kinds & kind))
                    continue;
                const int candidate = drawn_size(dir, size, kind == kSvg);
                if (better(candidate)) {
                    best = file(root, dir, kind);
                    best_size = candidate;
                }
            }
        }
    }
    return best;
}

std::optional<std::string> search(std::string_view name, int size, unsigned char formats)
{
    // The first theme with any file of the name wins, even with a poor size, over a closer size in
    // a later theme.
    for (const std::string& theme_name : chain()) {
        const std::optional<Theme>& found = theme(theme_name);
        if (!found)
            continue;
        if (std::optional<std::string> path = in_theme(*found, name, size, formats))
            return path;
    }
    // Loose directories are matched by name only, with no size; PNG before SVG.
    for (const std::string& dir : paths().loose) {
        const unsigned char kinds = extensions_in(dir, name) & formats;
        for (const unsigned char kind : {kPng, kSvg}) {
            if (kinds & kind)
                return join(dir, std::string(name) + (kind == kPng ? ".png" : ".svg"));
        }
    }
    return std::nullopt;
}

std::optional<std::string> absolute_env(const char* variable)
{
    // Relative values are invalid and ignored, like empty ones.
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/')
        return std::nullopt;
    return std::string(value);
}

}  // namespace

// Rejects embedded NUL bytes as well, which could not reach the file system as a path.
bool icon_theme_name_valid(std::string_view name)
{
    return !name.empty() && name.size() <= kIconThemeMaxName && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Groups are collected first and matched to Directories= afterwards, because that key may come
// after the groups it names.
IconThemeIndex icon_theme_index_parse(std::string_view text)
{
    IconThemeIndex index;
    std::vector<std::string_view> directories;
    std::unordered_map<std::string_view, GroupKeys> groups;
    for_each_key(text, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group == "Icon Theme") {
            if (key == "Directories") {
                // A repeated Directories= replaces the earlier list; a repeated Inherits= does the
                // same for the parents.
                directories.clear();
                for_each_item(value, [&](std::string_view item) {
                    if (directories.size() < kIconThemeMaxDirectories && dir_path_valid(item))
                        directories.push_back(item);
                });
            } else if (key == "Inherits") {
                index.inherits.clear();
                for_each_item(value, [&](std::string_view item) {
                    if (index.inherits.size() < kIconThemeMaxInherits && icon_theme_name_valid(item))
                        index.inherits.emplace_back(item);
                });
            }
            return;
        }
        auto it = groups.find(group);
        if (it == groups.end()) {
            // Past kIndexMaxGroups new groups are ignored, but groups already recorded still take
            // later keys.
            if (groups.size() >= kIndexMaxGroups)
                return;
            it = groups.emplace(group, GroupKeys{}).first;
        }
        GroupKeys& keys = it->second;
        if (key == "Size") keys.size = value;
        else if (key == "Scale") keys.scale = value;
        else if (key == "Type") keys.type = value;
        else if (key == "MinSize") keys.min_size = value;
        else if (key == "MaxSize") keys.max_size = value;
        else if (key == "Threshold") keys.threshold = value;
    });

    // Sizes beyond any screen's icons are not a directory of icons.
    constexpr int kLargest = 1 << 16;
    // A listed directory is kept only if its group has a Size from 1 to 65536; a path listed twice
    // yields two entries.
    for (const std::string_view path : directories) {
        const auto it = groups.find(path);
        if (it == groups.end())
            continue;
        const GroupKeys& keys = it->second;
        const std::optional<int> size = parse_int(keys.size, 1, kLargest);
        if (!size)
            continue;
        IconDir dir;
        dir.path = std::string(path);
        dir.size = *size;
        // A missing or out-of-range Scale counts as 1, so the directory is used by in_theme.
        dir.scale = parse_int(keys.scale, 1, 64).value_or(1);
        // Any other Type keeps the threshold type IconDir starts with.
        if (keys.type == "Fixed") dir.type = IconDirType::fixed;
        else if (keys.type == "Scalable") dir.type = IconDirType::scalable;
        // MinSize and MaxSize default to Size and Threshold to 2; a bad value also falls back to
        // the default.
        dir.min_size = parse_int(keys.min_size, 1, kLargest).value_or(dir.size);
        dir.max_size = parse_int(keys.max_size, 1, kLargest).value_or(dir.size);
        dir.threshold = parse_int(keys.threshold, 0, kLargest).value_or(2);
        index.directories.push_back(std::move(dir));
    }
    return index;
}

// Threshold example: Size 22 and Threshold 2 match sizes 20 to 24.
bool icon_dir_matches(const IconDir& dir, int size, bool svg)
{
    switch (dir.type) {
    case IconDirType::fixed:
        return size == dir.size;
    case IconDirType::scalable:
        return svg ? dir.min_size <= size && size <= dir.max_size : size == dir.size;
    case IconDirType::threshold:
        break;
    }
    return dir.size - dir.threshold <= size && size <= dir.size + dir.threshold;
}

// The last matching line wins, and one pair of surrounding double quotes is removed.
std::optional<std::string> gtk_settings_icon_theme(std::string_view text)
{
    std::optional<std::string> name;
    for_each_key(text, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group != "Settings" || key != "gtk-icon-theme-name")
            return;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        name = std::string(value);
    });
    return name;
}

std::string icon_theme_user_choice(const std::optional<std::string>& xsettings_name)
{
    if (xsettings_name && icon_theme_name_valid(*xsettings_name))
        return *xsettings_name;
    // A relative XDG_CONFIG_HOME is ignored like an unset one, so $HOME/.config is used.
    std::optional<std::string> config = absolute_env("XDG_CONFIG_HOME");
    if (!config) {
        if (const std::optional<std::string> home = absolute_env("HOME"))
            config = join(*home, ".config");
    }
    if (config) {
        if (const std::optional<std::string> ini = join(*config, "gtk-3.0/settings.ini")) {
            if (const std::optional<std::string> text = read_regular_file(*ini, kSettingsIniMaxBytes)) {
                std::optional<std::string> name = gtk_settings_icon_theme(*text);
                if (name && icon_theme_name_valid(*name))
                    return *name;
            }
        }
    }
    return "default";
}

// Listings and parsed themes are kept, since only the search order changes.
void icon_theme_set_user_theme(std::string name)
{
    State& s = state();
    s.user_theme = icon_theme_name_valid(name) ? std::move(name) : "default";
    s.chain.reset();
    s.answers.clear();
}

// Bases come in order ~/.icons, the data home's icons, then each data directory's icons;
// duplicates are not removed.
IconThemePaths icon_theme_paths_from_env()
{
    IconThemePaths result;
    const std::optional<std::string> home = absolute_env("HOME");
    if (home) {
        if (std::optional<std::string> icons = join(*home, ".icons"))
            result.bases.push_back(std::move(*icons));
    }
    std::optional<std::string> data_home = absolute_env("XDG_DATA_HOME");
    if (!data_home && home)
        data_home = join(*home, ".local/share");
    if (data_home) {
        if (std::optional<std::string> icons = join(*data_home, "icons"))
            result.bases.push_back(std::move(*icons));
    }
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to the two usual directories.
    std::string_view dirs = data_dirs && *data_dirs ? data_dirs : "/usr/local/share/:/usr/share/";
    while (true) {
        const std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // Trailing slashes are stripped, keeping a lone "/"; that is then joined from the empty
        // string, giving "/icons" rather than "//icons".
        while (dir.size() > 1 && dir.back() == '/')
            dir.remove_suffix(1);
        // Relative and empty entries are skipped.
        if (dir.starts_with('/')) {
            if (std::optional<std::string> icons = join(dir == "/" ? std::string_view() : dir, "icons"))
                result.bases.push_back(std::move(*icons));
        }
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }
    result.loose.push_back("/usr/share/pixmaps");
    return result;
}

void icon_theme_set_paths(std::optional<IconThemePaths> given)
{
    state().paths_given = std::move(given);
    icon_theme_reset();
}

// The size is clamped to 1 to 65536 before it enters the key, so 0 and 1 share one answer; nullopt
// answers are cached too.
std::optional<std::string> icon_theme_find(std::string_view name, int size, IconFormats formats)
{
    if (!icon_theme_name_valid(name))
        return std::nullopt;
    size = std::clamp(size, 1, 1 << 16);
    State& s = state();
    std::string key(name);
    key += '\0';
    key += std::to_string(size);
    key += formats == IconFormats::png_only ? 'p' : 's';
    if (const auto it = s.answers.find(key); it != s.answers.end())
        return it->second;

    const unsigned char kinds = formats == IconFormats::png_only ? kPng : kPng | kSvg;
    std::optional<std::string> path = search(name, size, kinds);
    // Icon values written with their extension ("app.png") name the same icon.
    if (!path && (ends_with_extension(name, ".png") || ends_with_extension(name, ".svg") ||
                  ends_with_extension(name, ".xpm")))
        path = search(name.substr(0, name.size() - 4), size, kinds);
    s.answers.emplace(std::move(key), path);
    return path;
}

void icon_theme_reset()
{
    State& s = state();
    s.paths.reset();
    // Swapping with empty maps frees their memory, which clear() would keep.
    std::unordered_map<std::string, Listing>().swap(s.listings);
    std::unordered_map<std::string, std::optional<Theme>>().swap(s.themes);
    s.chain.reset();
    std::unordered_map<std::string, std::optional<std::string>>().swap(s.answers);
}

// The counters grow from process start; no reset clears them.
IconThemeStats icon_theme_stats()
{
    return state().stats;
}

}  // namespace vestrik
