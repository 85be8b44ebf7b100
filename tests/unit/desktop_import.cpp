/*
 * Unit tests for turning desktop entry files into menu entries. They cover parsing one entry's
 * text (with locale translations), deciding whether an entry is shown or its program exists,
 * mapping categories to group folders, ordering names by the collation locale, resolving icon
 * names in sized icon directories, and scanning whole directories into a MenuList root together
 * with a trash list and extra lists. Fixture files are written into temporary directories by
 * write(), and dump() flattens a MenuList into one string, so each scan is checked with a single
 * comparison. Tests that change environment variables or LC_COLLATE put the earlier values back,
 * because later tests in the same process would otherwise see them.
 */
#include "menu/desktop_import.h"

#include "support/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vestrik {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ---- parsing one file ----

TEST(DesktopEntryParse, KeysFromBytes)
{
    // 1 << 20 is 1,048,576 bytes, so the last case shows that a line this long is read whole and
    // not cut short.
    const std::string megabyte(1 << 20, 'x');
    // Fields that a `want` leaves out stay empty optionals, so each comparison also proves that no
    // other key was picked up.
    struct Case {
        const char* what;
        std::string text;
        DesktopEntry want;
    };
    // The NUL case uses the `s` suffix so the std::string keeps the embedded byte; a plain literal
    // would already end at the NUL before the parser saw it.
    const Case cases[] = {
        {"the keys read",
         "[Desktop Entry]\nName=Edit\nExec=ed %U\nIcon=ed\nCategories=Utility;\nOnlyShowIn=X;\n"
         "NoDisplay=false\nType=Application\nComment=c\nHidden=false\nTryExec=ed\nTerminal=true\n"
         "GenericName=Text Editor\nKeywords=text;edit;\nVersion=1.0\n",
         {.name = "Edit", .exec = "ed %U", .icon = "ed", .categories = "Utility;", .only_show_in = "X;",
          .no_display = "false", .type = "Application", .hidden = "false", .try_exec = "ed",
          .terminal = "true", .generic_name = "Text Editor", .comment = "c", .keywords = "text;edit;"}},
        {"CR, CRLF and a last line without end", "Name=a\r\nExec=b\rIcon=c",
         {.name = "a", .exec = "b", .icon = "c"}},
        {"blank lines and lines without '='", "\n\n# Name=comment\n[Desktop Entry]\nName\n=\n", {}},
        {"trimmed around key and value: space, tab, controls, DEL", " \tName \x7f= \x01 Tool\x1f \n",
         {.name = "Tool"}},
        {"high bytes and broken UTF-8 are kept", "Name=\xa0\xff\xc3(\x80\n", {.name = "\xa0\xff\xc3(\x80"}},
        {"only the first '=' splits", "Exec=env A=b prog\n", {.exec = "env A=b prog"}},
        {"keys compare exactly; no locale reads no translation", "name=x\nName[de]=y\nNAME=z\nExec =e\n",
         {.exec = "e"}},
        {"only the translated keys have forms",
         "Exec[de]=x\nIcon[de]=y\nName[]=z\nName[de=w\nName[de]x=v\n", {}},
        {"a later line wins", "Name=x\nName=y\n", {.name = "y"}},
        {"only the [Desktop Entry] group counts", "[Desktop Entry]\nName=App\nExec=app\n[Desktop Action new]\n"
                                                   "Name=New Window\nExec=app --new\n[Desktop Entry]\nIcon=i\n",
         {.name = "App", .exec = "app", .icon = "i"}},
        {"an empty value is a value", "Name=x\nName=\n", {.name = ""}},
        {"the text ends at a NUL byte", "Name=a\0b\nExec=c\n"s, {.name = "a"}},
        {"a line of a megabyte", "Name=" + megabyte + "\nExec=e", {.name = megabyte, .exec = "e"}},
    };
    // No locale is passed here, so bracketed keys such as Name[de] are never read and only the
    // plain keys count.
    for (const auto& c : cases) EXPECT_EQ(desktop_entry_parse(c.text), c.want) << c.what;
}

TEST(DesktopEntryParse, TranslationsForTheLocale)
{
    // The untranslated lines come last: which form wins does not depend on the order of the lines.
    const std::string text = "[Desktop Entry]\n"
                             "Name[de]=De old\nName[de]=De\nName[de_DE]=De DE\nName[de@euro]=De euro\n"
                             "Name[de_DE@euro]=De DE euro\nName[sr@latin]=Sr latin\nName[pt_BR]=Pt BR\n"
                             "GenericName[de]=Allgemein\nComment[fr]=Commentaire\nKeywords[de_AT]=x;y;\n"
                             "Name=Plain\nGenericName=Generic\nKeywords=a;b;\n"
                             "[Desktop Action new]\nName[fr]=Nouveau\n";
    // A null pointer means that the key must come back absent, not empty; Comment has only a [fr]
    // form, so most locales expect null.
    struct Case {
        const char* locale;
        const char* name;
        const char* generic;
        const char* comment;
        const char* keywords;
    };
    // Worked example for de_AT.UTF-8@euro: the encoding is dropped, there is no Name[de_AT@euro]
    // or Name[de_AT], and Name[de@euro] gives "De euro", while Keywords has a [de_AT] form and
    // gives "x;y;". For de the later of the two Name[de] lines wins, so "De" replaces "De old".
    const Case cases[] = {
        {"", "Plain", "Generic", nullptr, "a;b;"},
        {"C", "Plain", "Generic", nullptr, "a;b;"},
        {"POSIX", "Plain", "Generic", nullptr, "a;b;"},
        {"C.UTF-8", "Plain", "Generic", nullptr, "a;b;"},
        {"de_DE.UTF-8@euro", "De DE euro", "Allgemein", nullptr, "a;b;"},
        {"de_DE.UTF-8", "De DE", "Allgemein", nullptr, "a;b;"},
        {"de_DE", "De DE", "Allgemein", nullptr, "a;b;"},
        {"de_AT", "De", "Allgemein", nullptr, "x;y;"},        // no de_AT name: the language's
        {"de_AT.UTF-8@euro", "De euro", "Allgemein", nullptr, "x;y;"},  // lang@MODIFIER before lang
        {"de", "De", "Allgemein", nullptr, "a;b;"},
        {"de@euro", "De euro", "Allgemein", nullptr, "a;b;"},
        {"sr_RS@latin", "Sr latin", "Generic", nullptr, "a;b;"},
        {"sr_RS", "Plain", "Generic", nullptr, "a;b;"},        // sr@latin needs the modifier
        {"pt", "Plain", "Generic", nullptr, "a;b;"},           // pt_BR is no form of pt
        {"pt_BR.ISO-8859-1", "Pt BR", "Generic", nullptr, "a;b;"},
        {"fr_FR.UTF-8", "Plain", "Generic", "Commentaire", "a;b;"},  // not the action's Name[fr]
    };
    // Turns a null pointer into nullopt, so an absent key and an empty string stay different.
    const auto opt = [](const char* value) {
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    for (const auto& c : cases) {
        const DesktopEntry entry = desktop_entry_parse(text, c.locale);
        EXPECT_EQ(entry.name, opt(c.name)) << c.locale;
        EXPECT_EQ(entry.generic_name, opt(c.generic)) << c.locale;
        EXPECT_EQ(entry.comment, opt(c.comment)) << c.locale;
        EXPECT_EQ(entry.keywords, opt(c.keywords)) << c.locale;
    }
}

TEST(DesktopEntryParse, MessagesLocaleFromTheEnvironment)
{
    // An unset optional means that the variable is removed from the environment for that case.
    struct Case {
        std::optional<std::string> all, messages, lang;
        std::string want;
    };
    // LC_ALL comes before LC_MESSAGES, which comes before LANG; an empty value is passed over like
    // an unset one, and with all three unset the result is "".
    const Case cases[] = {
        {{}, {}, {}, ""},
        {{}, {}, "de_DE.UTF-8", "de_DE.UTF-8"},
        {{}, "fr_FR", "de_DE.UTF-8", "fr_FR"},
        {"sv_SE", "fr_FR", "de_DE", "sv_SE"},
        {"", "", "de_DE", "de_DE"},  // empty counts as unset
        {"C", "fr_FR", {}, "C"},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Only variables that were set get a value here, so the restore loop unsets the others.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* value = std::getenv(names[i])) saved[i] = value;
    // Unsets on nullopt, so a case can remove a variable and not just set it to "".
    const auto set = [&](int i, const std::optional<std::string>& value) {
        if (value)
            ::setenv(names[i], value->c_str(), 1);
        else
            ::unsetenv(names[i]);
    };
    for (const auto& c : cases) {
        set(0, c.all);
        set(1, c.messages);
        set(2, c.lang);
        // value_or("~") prints an unset variable as "~" in the failure message.
        EXPECT_EQ(messages_locale(), c.want) << c.all.value_or("~") << ' ' << c.messages.value_or("~") << ' '
                                             << c.lang.value_or("~");
    }
    // Puts all three variables back, unsetting those that were absent before the test.
    for (int i = 0; i < 3; ++i) set(i, saved[i]);
}

TEST(DesktopEntryParse, WhichEntriesAreShown)
{
    // With every field absent the entry is shown.
    EXPECT_FALSE(desktop_entry_hidden(DesktopEntry{}));
    // NoDisplay and Hidden hide only on "true" in any letter case.
    for (const char* value : {"true", "True", "TRUE", "tRuE"}) {
        EXPECT_TRUE(desktop_entry_hidden({.no_display = value})) << value;
        EXPECT_TRUE(desktop_entry_hidden({.hidden = value})) << value;
    }
    // Other truthy spellings such as "1" or "yes", a trailing ';' and an empty value do not hide.
    for (const char* value : {"false", "False", "1", "yes", "true;", ""}) {
        EXPECT_FALSE(desktop_entry_hidden({.no_display = value})) << value;
        EXPECT_FALSE(desktop_entry_hidden({.hidden = value})) << value;
    }
    // Only applications; an entry without Type counts as one.
    EXPECT_FALSE(desktop_entry_hidden({.type = "Application"}));
    // Type is compared with case, so "application" hides; an empty Type hides too, unlike an
    // absent one.
    for (const char* type : {"Link", "Directory", "application", ""})
        EXPECT_TRUE(desktop_entry_hidden({.type = type})) << type;
    // The panel is no desktop: an entry shown only in some is not shown here; NotShowIn never hides.
    for (const char* desktops : {"GNOME;", "KDE;XFCE;", " LXDE "})
        EXPECT_TRUE(desktop_entry_hidden({.only_show_in = desktops})) << desktops;
    // A list that holds no desktop name once split on ';' and trimmed does not hide the entry.
    for (const char* desktops : {"", ";", " ; "})
        EXPECT_FALSE(desktop_entry_hidden({.only_show_in = desktops})) << desktops;

    // TryExec: an absolute path must be executable, a name must be in PATH.
    EXPECT_TRUE(desktop_entry_program_found({}));
    // An empty TryExec counts as found, the same as a missing one.
    EXPECT_TRUE(desktop_entry_program_found({.try_exec = ""}));
    EXPECT_TRUE(desktop_entry_program_found({.try_exec = "sh"}));
    EXPECT_TRUE(desktop_entry_program_found({.try_exec = "/bin/sh"}));
    EXPECT_FALSE(desktop_entry_program_found({.try_exec = "no-such-program-vestrik"}));
    // /etc/passwd exists but is not executable, so it does not count as found.
    EXPECT_FALSE(desktop_entry_program_found({.try_exec = "/etc/passwd"}));
}

TEST(DesktopEntryCategories, PiecesAndGroups)
{
    // An absent Categories gives the single piece "Other"; an empty one gives no pieces, and both
    // fall into the Other group.
    struct Case {
        std::optional<std::string> categories;
        std::vector<std::string> pieces;
        std::string_view group;
    };
    // Pieces are trimmed and empty ones dropped. Pieces with no match in the table, such as GTK or
    // Qt, are passed over, and the first piece that does match picks the group, so Viewer ahead of
    // Game gives Office.
    const Case cases[] = {
        {{}, {"Other"}, "Other"},
        {"", {}, "Other"},
        {"Utility;", {"Utility"}, "Accessories"},
        {" ; Graphics ;; Viewer; ", {"Graphics", "Viewer"}, "Graphics"},
        {"Viewer;Scanning;Game", {"Viewer", "Scanning", "Game"}, "Office"},  // the first listed piece decides
        {"X-MandrivaLinux-Office-Drawing", {"X-MandrivaLinux-Office-Drawing"}, "Office"},
        {"Accessories;", {"Accessories"}, "Other"},  // a heading text is not a keyword
        {".Games;", {".Games"}, "Games"},            // but matches itself, as the table holds it
        {"GTK;Education", {"GTK", "Education"}, "Education"},
        {"Electronics", {"Electronics"}, "Electronics"},
        {"AudioVideo;Player", {"AudioVideo", "Player"}, "Multimedia"},
        {"Network;WebBrowser", {"Network", "WebBrowser"}, "Internet"},
        {"Network;Email;", {"Network", "Email"}, "Internet"},
        {"GTK;InstantMessaging", {"GTK", "InstantMessaging"}, "Internet"},
        {"Qt;RemoteAccess", {"Qt", "RemoteAccess"}, "Internet"},
        {"System;TerminalEmulator;", {"System", "TerminalEmulator"}, "System"},
        {"ConsoleOnly;System;Monitor;", {"ConsoleOnly", "System", "Monitor"}, "System"},
        {"Game;Emulator", {"Game", "Emulator"}, "Games"},
        {"PackageManager", {"PackageManager"}, "System"},
        {"Science;Math", {"Science", "Math"}, "Education"},
        {"X-LXDE-Settings", {"X-LXDE-Settings"}, "Settings"},
        {"Java", {"Java"}, "Development"},
        {"utility", {"utility"}, "Other"},  // case matters
    };
    for (const auto& c : cases) {
        DesktopEntry entry;
        entry.categories = c.categories;
        const auto pieces = desktop_entry_categories(entry);
        EXPECT_EQ(pieces, c.pieces) << c.categories.value_or("(none)");
        EXPECT_EQ(category_group(pieces), c.group) << c.categories.value_or("(none)");
    }
    // Only some groups have a built-in icon name; Education and Electronics get "".
    EXPECT_EQ(category_group_icon("Accessories"), ":cat-accessories.png");
    EXPECT_EQ(category_group_icon("Settings"), ":cat-settings.png");
    EXPECT_EQ(category_group_icon("System"), ":cat-system.png");
    EXPECT_EQ(category_group_icon("Education"), "");
    EXPECT_EQ(category_group_icon("Electronics"), "");
}

// ---- the order of names ----

// Sets LC_COLLATE for one test and puts the previous one back.
class CollateLocale {
public:
    // The current name is copied at once, because the string that setlocale returns may be
    // overwritten by the next call.
    explicit CollateLocale(const char* name) : saved_(std::setlocale(LC_COLLATE, nullptr))
    {
        // ok_ stays false when the locale is not installed, and the callers then skip or fail.
        ok_ = std::setlocale(LC_COLLATE, name) != nullptr;
    }
    // Runs even when an ASSERT leaves the test early, so the previous collation always comes back.
    ~CollateLocale() { std::setlocale(LC_COLLATE, saved_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

struct Order {
    std::string a, b;
    // Both directions are checked, so 0 means that neither name sorts before the other.
    int want;  // -1: a first, 0: neither, 1: b first
};

void expect_order(const std::vector<Order>& cases, const char* locale)
{
    for (const auto& c : cases) {
        // Checking (a, b) and (b, a) shows that menu_name_less is a strict order: at most one
        // direction is true.
        EXPECT_EQ(menu_name_less(c.a, c.b), c.want < 0) << locale << ": " << c.a << " / " << c.b;
        EXPECT_EQ(menu_name_less(c.b, c.a), c.want > 0) << locale << ": " << c.b << " / " << c.a;
    }
}

TEST(MenuNameLess, CLocaleIsByteOrderWithAsciiFolded)
{
    CollateLocale locale("C");
    ASSERT_TRUE(locale.ok());
    // Names 5000 bytes long that differ only after that point compare equal, because only their
    // beginnings are compared.
    const std::string many(5000, 'a');
    expect_order({{"evilwm", "Tint2", -1},
                  {"Tint2", "tint2", 0},
                  {"", "a", -1},
                  {"a-b", "a_b", -1},
                  {"Zed", "\xc3\x84rmel", -1},
                  {"\xc3\x84rmel", "\xc3\xa4rger", -1},  // bytes: no folding past ASCII here
                  {"a", "\xff", -1},
                  {"a\0z"s, "a", 0},                   // a NUL byte ends the name
                  {many + "b", many + "c", 0}},          // only the beginning of a huge name counts
                 "C");
}

TEST(MenuNameLess, Utf8LocaleFoldsAndCollates)
{
    CollateLocale locale("C.UTF-8");
    if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
    // Used with the substr(0, 4095) case, which puts the two bytes of ä at offsets 4095 and 4096;
    // those names still compare equal.
    const std::string many(5000, 'a');
    expect_order({{"evilwm", "Tint2", -1},
                  {"Tint2", "tint2", 0},
                  {"\xc3\xa4rger", "\xc3\x84rmel", -1},    // Ärmel folds to ärmel
                  {"\xc3\x84RGER", "\xc3\xa4rger", 0},
                  {"a\xc3", "a", 1},                       // a cut sequence stands for U+FFFD
                  {"\xc3(", "\xff\xfe", -1},                // so does a bad lead byte, beside '('
                  // An encoded surrogate is three bad bytes.
                  {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", 0},
                  {many + "b", many + "c", 0},
                  {many.substr(0, 4095) + "\xc3\xa4" "b", many.substr(0, 4095) + "\xc3\xa4" "c", 0}},
                 "C.UTF-8");
    // A stable sort keeps equal names in the order they came.
    std::vector<std::string> names{"Zed", "\xc3\xa4rger", "\xc3\x84rmel", "abc", "\xff", "Abc"};
    // The stable sort needs equal names to compare as neither-less; "abc" and "Abc" then stay in
    // the order they came.
    std::stable_sort(names.begin(), names.end(), menu_name_less);
    EXPECT_EQ(names, (std::vector<std::string>{"abc", "Abc", "Zed", "\xc3\xa4rger", "\xc3\x84rmel", "\xff"}));
}

TEST(MenuNameLess, LanguageLocaleOrdersAccentsBesideTheirLetters)
{
    const char* found = nullptr;
    // Each probe's destructor restores the collation before the next name is tried, so only the
    // one found is set below.
    for (const char* name : {"en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        CollateLocale probe(name);
        if (probe.ok()) {
            found = name;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no language UTF-8 locale on this machine";
    CollateLocale locale(found);
    expect_order({{"\xc3\xa9vian", "zed", -1}, {"\xc3\x89vian", "\xc3\xa9vian", 0}, {"evilwm", "Tint2", -1}},
                 found);
}

// ---- fixtures on disk ----

void write(const fs::path& path, const std::string& text)
{
    // Parent directories are made first; binary mode writes \r and \0 bytes unchanged.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ImportResolveIcon, ProbesSizesAndDirectories)
{
    test::TempDir tmp;
    const std::string a = tmp.str() + "/a", b = tmp.str() + "/b", c = tmp.str() + "/c";
    // Each tuple becomes an empty file dir/NxN/apps/name.png; only where a file is found matters,
    // not what it holds.
    for (const auto& [dir, size, name] : std::vector<std::tuple<std::string, int, std::string>>{
             {a, 48, "big"}, {b, 256, "big"}, {a, 22, "early"}, {b, 16, "early"}, {a, 32, "tie"},
             {b, 32, "tie"}, {b, 16, "second"}, {c, 256, "second"}, {c, 16, "second"}, {a, 48, "svg"}})
        write(dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + name + ".png", "");
    // A directory of loose icons comes after every sized one; only PNG files count.
    const std::string pixmaps = tmp.str() + "/pixmaps";
    write(pixmaps + "/loose.png", "");
    write(pixmaps + "/big.png", "");
    write(pixmaps + "/vector.svg", "");
    write(a + "/scalable/apps/vector.svg", "");
    // Leaves 48x48 in `a` with only svg.svg, so the name "svg" has no PNG anywhere.
    fs::rename(a + "/48x48/apps/svg.png", a + "/48x48/apps/svg.svg");
    // The order of the directories decides ties; pixmaps is searched as a loose directory.
    const std::vector<std::string> dirs{a, b, c, pixmaps};
    struct Case {
        std::string value;
        std::string want;
    };
    // Worked example for "big": `a` has 48 and `b` has 256, so the path in `b` wins; for "early"
    // the 22 in `a` beats the 16 that comes later in `b`.
    const Case cases[] = {
        {"big", b + "/256x256/apps/big.png"},           // the largest size anywhere
        {"early", a + "/22x22/apps/early.png"},         // a 16 found after a 22 is smaller
        {"tie", a + "/32x32/apps/tie.png"},             // equal sizes: the earlier directory
        {"second", b + "/16x16/apps/second.png"},       // a 16 found first ends the search
        {"missing", "missing"},                         // kept as the name
        {"loose", pixmaps + "/loose.png"},              // from the loose icons
        {"vector", "vector"},                           // SVG files are not looked for
        {"svg", "svg"},
        {"/opt/app/icon.png", "/opt/app/icon.png"},     // a path is used unchanged
        {"dir/big", "dir/big"},
        {":folder.png", ":folder.png"},                 // a built-in name too
        {std::string(3000, 'n'), std::string(3000, 'n')},  // candidates past the limit are not probed
    };
    // substr(0, 20) keeps the failure message short for the 3000-byte name.
    for (const auto& c : cases) EXPECT_EQ(import_resolve_icon(c.value, dirs), c.want) << c.value.substr(0, 20);
    // With no icon directories a name comes back unchanged.
    EXPECT_EQ(import_resolve_icon("big", {}), "big");
}

std::string text(const std::optional<std::string>& value)
{
    // An absent text shows as "~", so that it differs from an empty one in dumps.
    return value ? *value : "~";
}

// Commands as name|icon|command|origin, folders as name|icon[...]; absent texts as ~; `dir` shown as $D.
std::string dump(const MenuList& list, const std::string& dir)
{
    std::string out;
    // Entries are joined by spaces in list order, so each expected string also checks the sort
    // order.
    for (const auto& entry : list.entries) {
        if (!out.empty()) out += ' ';
        if (entry->is_folder()) {
            // Folders recurse into their children inside brackets; a folder has no command or
            // origin.
            out += text(entry->name) + '|' + text(entry->icon) + '[' + dump(*entry->children, dir) + ']';
        } else {
            std::string origin = text(entry->origin);
            // Replacing the temporary directory with $D keeps the expected strings free of random
            // paths.
            if (origin.starts_with(dir)) origin = "$D" + origin.substr(dir.size());
            out += text(entry->name) + '|' + text(entry->icon) + '|' + text(entry->command) + '|' + origin;
        }
    }
    return out;
}

// Each test gets a fresh apps directory and empty lists; icon_dirs stays empty, so icons stay as
// the names written.
class ImportDirectory : public ::testing::Test {
protected:
    void add(const std::string& file, const std::string& body) { write(apps.path() / file, body); }
    std::string run()
    {
        // Passing trash with root lets a scan see commands the user has deleted.
        import_directory(apps.str(), icon_dirs, root, trash);
        return dump(root, apps.str());
    }

    test::TempDir apps;
    std::vector<std::string> icon_dirs;
    MenuList root;
    MenuList trash;
};

TEST_F(ImportDirectory, CommandsGoToCategoryFolders)
{
    // The expected output shows that %U and %F are dropped, an entry without Name takes its
    // command as the name, and only files ending in lowercase ".desktop" are read; a directory
    // named sub.desktop is not read as an entry, and its inner file does not show up.
    add("ed.desktop", "[Desktop Entry]\nName=Editor\nExec=ed %U\nCategories=Utility;TextEditor;\n");
    add("calc.desktop", "Name=Calc\nExec=calc\nCategories=Utility\n");
    add("learn.desktop", "Name=Learn\nExec=learn\nCategories=Education;\n");
    add("noname.desktop", "Exec=xyz --flag\nCategories=X-Unknown;\n");
    add("plain.desktop", "Name=Plain\nExec=plain\n");
    add("hidden.desktop", "Name=Hidden\nExec=h\nNoDisplay=TRUE\n");
    add("shown.desktop", "Name=Shown\nExec=s\nNoDisplay=False\n");
    add("noexec.desktop", "Name=Link\nType=Link\nURL=http://x\n");
    add("emptyexec.desktop", "Name=Nothing\nExec=\n");
    add("icons.desktop", "Name=Icons\nExec=i\nIcon=/abs/i.png\nCategories=Game\n");
    add("empty.desktop", "");
    add("notes.txt", "Name=Text\nExec=t\n");
    add("upper.DESKTOP", "Name=Upper\nExec=u\n");
    add("sub.desktop/inner.desktop", "Name=Inner\nExec=inner\n");
    // Not for this panel, or nothing it can run.
    add("link.desktop", "Name=Link\nType=Link\nExec=x\n");
    add("gone.desktop", "Name=Gone\nExec=gone\nHidden=true\n");
    add("gnome.desktop", "Name=Gnome only\nExec=g\nOnlyShowIn=GNOME;\n");
    add("kde.desktop", "Name=Not KDE\nExec=k\nNotShowIn=KDE;\nCategories=Game\n");
    add("absent.desktop", "Name=Absent\nExec=absent\nTryExec=no-such-program-vestrik\n");
    add("broken.desktop", "Name=Broken\nExec=app \"unclosed\n");
    add("action.desktop", "[Desktop Entry]\nName=Acts\nExec=acts %u\nCategories=Game\n"
                          "[Desktop Action new]\nName=New\nExec=acts --new\n");
    // Exec expanded and quoted for the shell; a terminal around Terminal=true.
    add("vi.desktop", "Name=Vi\nExec=vi %F\nTerminal=true\nTryExec=sh\nCategories=TextEditor\n");
    add("quote.desktop", "Name=Q\nExec=\"/opt/my app/run\" --name %c %k\nCategories=Game\n");
    // Set so Terminal=true wraps vi as "my-term -e vi"; it is unset right after the scan.
    setenv("TERMINAL", "my-term", 1);
    const std::string got = run();
    unsetenv("TERMINAL");
    // In Q's command, %c becomes the Name "Q" and %k the entry's own path, and the path with a
    // space is single-quoted.
    EXPECT_EQ(got,
              "Accessories|:cat-accessories.png[Calc|~|calc|$D/calc.desktop Editor|~|ed|$D/ed.desktop "
              "Vi|~|my-term -e vi|$D/vi.desktop] "
              "Education|[Learn|~|learn|$D/learn.desktop] "
              "Games|:cat-games.png[Acts|~|acts|$D/action.desktop Icons|/abs/i.png|i|$D/icons.desktop "
              "Not KDE|~|k|$D/kde.desktop Q|~|'/opt/my app/run' --name Q " + apps.str() + "/quote.desktop|"
              "$D/quote.desktop] "
              "Other|:cat-other.png[Plain|~|plain|$D/plain.desktop Shown|~|s|$D/shown.desktop "
              "xyz --flag|~|xyz --flag|$D/noname.desktop]");
}

TEST_F(ImportDirectory, ExistingFoldersAnywhereAndSortedInsertion)
{
    // The existing Graphics folder lies one level down, in Apps; the import still finds it, puts
    // Viewer before Zed and inserts the new Internet folder between Apps and Mid.
    MenuEntry& apps_folder = menu_folder_add(root, "Apps", ":folder.png");
    MenuEntry& graphics = menu_folder_add(*apps_folder.children, "Graphics", "g");
    menu_entry_add(*graphics.children, "Zed", {}, false);
    menu_entry_add(root, "Mid", {}, false);
    add("view.desktop", "Name=Viewer\nExec=view\nCategories=Viewer;Graphics\n");
    add("net.desktop", "Name=Browser\nExec=web\nCategories=WebBrowser\n");
    EXPECT_EQ(run(),
              "Apps|:folder.png[Graphics|g[Viewer|~|view|$D/view.desktop Zed|~|~|~]] "
              "Internet|:cat-internet.png[Browser|~|web|$D/net.desktop] Mid|~|~|~");
}

TEST_F(ImportDirectory, TranslatedNamesSortedIgnoringCase)
{
    // A lowercase root entry shows that folders are sorted around it while case is ignored.
    menu_entry_add(root, "mid", {}, false);
    add("evil.desktop", "Name=evilwm\nExec=evilwm\n");
    add("tint.desktop", "Name=Tint2\nExec=tint2\n");
    add("zebra.desktop", "Name=Zebra\nName[de]=Abendrot\nExec=zebra\n");
    add("web.desktop", "Name=Web\nName[de_DE]=Netz\nName[fr]=Toile\nExec=web\nCategories=Network;\n");
    const char* saved = std::getenv("LC_ALL");
    const std::string old = saved ? saved : "";
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const std::string got = run();
    // Restored before the comparison, so a failing EXPECT cannot leave the locale changed.
    if (saved) ::setenv("LC_ALL", old.c_str(), 1); else ::unsetenv("LC_ALL");
    EXPECT_EQ(got, "Internet|:cat-internet.png[Netz|~|web|$D/web.desktop] mid|~|~|~ "
                   "Other|:cat-other.png[Abendrot|~|zebra|$D/zebra.desktop evilwm|~|evilwm|$D/evil.desktop "
                   "Tint2|~|tint2|$D/tint.desktop]");
}

TEST_F(ImportDirectory, KnownCommandsAreNotAddedAndKeepTheUsersText)
{
    add("a.desktop", "Name=Alpha\nExec=alpha\nIcon=al\nCategories=Game\n");
    add("b.desktop", "Name=Beta\nExec=beta %U\n");
    add("c.desktop", "Name=Gamma\nExec=gamma\n");
    add("d.desktop", "Name=Delta\nExec=delta %f\n");
    add("e.desktop", "Name=Eps\nExec=eps\n");
    const std::string first = run();
    // Commands already in the tree are recognised, so the second scan leaves the dump the same.
    EXPECT_EQ(run(), first);  // a second scan adds nothing

    // The user renames Alpha, edits its command and moves it to the root; deletes Beta into the trash;
    // moves Gamma into a launcher box. Delta and Eps hold what an earlier version stored: the raw Exec.
    MenuList& games = *root.entries[0]->children;
    auto alpha = menu_list_take(games, games.entries[0].get());
    alpha->name = "My Alpha";
    alpha->command = "alpha --my-flag";
    root.entries.push_back(std::move(alpha));
    MenuList& other = *root.entries[1]->children;
    trash.entries.push_back(menu_list_take(other, other.entries[0].get()));
    MenuList box;
    // Once Beta is gone, Other holds Delta, Eps and Gamma, so index 2 is Gamma.
    box.entries.push_back(menu_list_take(other, other.entries[2].get()));
    // Delta now holds its raw Exec with the field code; the expected dump shows it again as
    // "delta".
    other.entries[0]->command = "delta %f";

    add("a.desktop", "Name=Alpha 2\nExec=alpha --new %U\nIcon=other\n");
    add("b.desktop", "Name=Beta\nExec=beta2 %U\n");
    add("e.desktop", "Name=Eps\nExec=eps --changed\n");
    // Passing box as an extra list makes Gamma count as known, so the scan does not add it back to
    // Other.
    import_desktop_entries({apps.str()}, icon_dirs, root, trash, {&box});
    // The changed a.desktop does not overwrite the user's name, command or icon, and no second
    // Alpha appears in Games.
    EXPECT_EQ(dump(root, apps.str()), "Games|:cat-games.png[] Other|:cat-other.png[Delta|~|delta|$D/d.desktop "
                                      "Eps|~|eps|$D/e.desktop] My Alpha|al|alpha --my-flag|$D/a.desktop");
    // Beta still held what its import gave it: "beta2" would be a changed file, kept as it was.
    EXPECT_EQ(dump(trash, apps.str()), "Beta|~|beta|$D/b.desktop");
    // Gamma stays in the box with its first command.
    EXPECT_EQ(dump(box, apps.str()), "Gamma|~|gamma|$D/c.desktop");
}

TEST_F(ImportDirectory, OutsideInputIsSkippedSafely)
{
    // The 18 header bytes plus kDesktopEntryMaxBytes filler go past the limit, so Big is skipped.
    add("big.desktop", "Name=Big\nExec=big\n" + std::string(kDesktopEntryMaxBytes, '#'));
    // The header "Name=Fits\nExec=fits\n#" is 21 bytes, so the file is exactly
    // kDesktopEntryMaxBytes long and is still read.
    add("fits.desktop", "Name=Fits\nExec=fits\n#" + std::string(kDesktopEntryMaxBytes - 21, '#'));
    // A FIFO with a .desktop name must not stop the scan; it is left out of the result.
    ASSERT_EQ(::mkfifo((apps.path() / "pipe.desktop").c_str(), 0600), 0);  // would block a plain read
    add("link.desktop", "");
    fs::remove(apps.path() / "link.desktop");
    // The link to a regular file is followed, and the origin keeps the link's own path.
    fs::create_symlink(apps.path() / "target", apps.path() / "link.desktop");
    write(apps.path() / "target", "Name=Linked\nExec=linked\n");
    EXPECT_EQ(run(), "Other|:cat-other.png[Fits|~|fits|$D/fits.desktop Linked|~|linked|$D/link.desktop]");

    // A directory that does not exist adds nothing and gives no error.
    import_directory(apps.str() + "/absent", icon_dirs, root, trash);  // nothing, and no fault
}

TEST_F(ImportDirectory, PathsPastTheLimitAreSkipped)
{
    // Directories nested until dir + "/" + name is just inside and just past the limit.
    fs::path deep = apps.path();
    while (deep.string().size() < kImportMaxPath - 400) deep /= std::string(200, 'd');
    // The 1 is for the '/' between the directory and the file name.
    const std::size_t room = kImportMaxPath - deep.string().size() - 1;  // bytes left for the file name
    // With 189 bytes of directory plus its '/' and 8 bytes of ".desktop", fits' path comes to
    // exactly kImportMaxPath and past's to one byte more.
    const std::string fits = std::string(room - 8 - 190, 'f'), past = std::string(room - 8 - 189, 'p');
    // Names are at most 255 bytes: put the rest into one more directory level.
    deep /= std::string(189, 'e');
    write(deep / (fits + ".desktop"), "Name=Fits\nExec=fits\n");
    write(deep / (past + ".desktop"), "Name=Past\nExec=past\n");
    ASSERT_EQ((deep / (fits + ".desktop")).string().size(), kImportMaxPath);
    import_directory(deep.string(), {}, root, trash);
    // Only the Other folder is made, holding Fits alone.
    ASSERT_EQ(root.size(), 1u);
    ASSERT_EQ(root.entries[0]->children->size(), 1u);
    EXPECT_EQ(root.entries[0]->children->entries[0]->name, "Fits");
}

TEST(ImportDesktopEntries, DirectoriesInOrderWithTheSameIconDirectories)
{
    test::TempDir tmp;
    write(tmp.path() / "one/x.desktop", "Name=X\nExec=x1\nIcon=pic\n");
    write(tmp.path() / "two/x.desktop", "Name=X\nExec=x2\nIcon=pic\n");
    write(tmp.path() / "two/y.desktop", "Name=Y\nExec=y\nIcon=none\n");
    write(tmp.path() / "icons/24x24/apps/pic.png", "");
    // Hidden=true in the first directory hides z, even though two/z.desktop is visible.
    write(tmp.path() / "one/z.desktop", "Name=Z\nExec=z\nHidden=true\n");  // the user's way to hide one
    write(tmp.path() / "two/z.desktop", "Name=Z\nExec=z\n");
    MenuList root, trash;
    // The same desktop-file ID: the first directory wins, the other is not imported.
    const std::vector<std::string> dirs{tmp.str() + "/one", tmp.str() + "/missing", tmp.str() + "/two"};
    // The missing directory in the middle is skipped; pic resolves under icons/24x24, while "none"
    // has no file and stays a name.
    import_desktop_entries(dirs, {tmp.str() + "/icons"}, root, trash);
    const std::string pic = tmp.str() + "/icons/24x24/apps/pic.png";
    EXPECT_EQ(dump(root, tmp.str()),
              "Other|:cat-other.png[X|" + pic + "|x1|$D/one/x.desktop Y|none|y|$D/two/y.desktop]");

    // A command imported from the second directory is the same application when the first gains its ID.
    MenuList earlier, none;
    // The first scan sees only `two`, so X comes from two/x.desktop with command x2.
    import_desktop_entries({tmp.str() + "/two"}, {}, earlier, none);
    import_desktop_entries(dirs, {}, earlier, none);
    // X keeps x2 and its icon name but now has one/x.desktop as its origin; Z, imported before,
    // stays even though one/z.desktop now hides it.
    EXPECT_EQ(dump(earlier, tmp.str()), "Other|:cat-other.png[X|pic|x2|$D/one/x.desktop Y|none|y|$D/two/y.desktop "
                                        "Z|~|z|$D/two/z.desktop]");
}

// The applications installed on this machine, with the icon themes the test packages bring.
TEST(ImportCorpus, InstalledApplications)
{
    const std::string apps = "/usr/share/applications";
    std::error_code ec;
    // Runs only on machines where xterm's entry is installed, since it reads the real applications
    // directory.
    if (!fs::exists(apps + "/debian-xterm.desktop", ec)) GTEST_SKIP() << "xterm's desktop entry is not installed";
    const std::vector<std::string> icon_dirs{"/usr/share/icons/hicolor", "/usr/share/icons/Tango",
                                             "/usr/share/icons/Adwaita"};
    MenuList root, trash;
    import_desktop_entries({apps}, icon_dirs, root, trash);
    std::size_t commands = 0, resolved = 0;
    menu_tree_walk(root, [&](const MenuEntry& entry, int depth) {
        if (entry.is_folder()) {
            // Returning into descends into each folder; the import makes folders only at depth 0.
            EXPECT_EQ(depth, 0) << "the import makes only top-level folders here";
            return MenuWalk::into;
        }
        ++commands;
        EXPECT_TRUE(entry.name && !entry.name->empty()) << text(entry.origin);
        EXPECT_TRUE(entry.command && !entry.command->empty()) << text(entry.origin);
        EXPECT_TRUE(entry.origin && entry.origin->starts_with(apps + "/")) << text(entry.origin);
        // An icon counts as resolved when it lies under one of the theme directories, and it must
        // then be a regular file.
        for (const auto& dir : icon_dirs)
            if (entry.icon && entry.icon->starts_with(dir + "/")) {
                ++resolved;
                EXPECT_TRUE(fs::is_regular_file(*entry.icon, ec)) << *entry.icon;
            }
        return MenuWalk::into;
    });
    EXPECT_GT(commands, 0u);
    EXPECT_GT(resolved, 0u) << "ImageMagick's display icon at least should resolve in hicolor";
    // The moved tree keeps every entry, so the count taken before the second scan can be compared
    // with the count after it.
    MenuList again = std::move(root);
    const std::size_t count = menu_tree_count(again);
    import_desktop_entries({apps}, icon_dirs, again, trash);
    EXPECT_EQ(menu_tree_count(again), count) << "a second scan adds nothing";
}

}  // namespace
}  // namespace vestrik
