/*
 * Tests how InstalledApps finds application directories from the XDG variables and reads .desktop
 * files into category folders of a MenuList. They also cover how it handles duplicate desktop IDs,
 * hidden entries, translations and oversized input, and when it reads its directories again. The
 * fixture writes files into a temporary directory. After each write it gives every directory a
 * distinct, increasing modification time in the past, so change detection depends only on what
 * each test does. dump flattens a read menu into one string, so a whole tree can be compared at
 * once.
 */
#include "menu/installed_apps.h"

#include "menu/desktop_import.h"
#include "support/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vestrik {
namespace {

namespace fs = std::filesystem;

using Env = std::map<std::string, std::optional<std::string>>;

// Sets environment variables for one scope (nullopt unsets) and puts the old values back.
class ScopedEnv {
public:
    // The value before the first change of each name is saved. The destructor writes those values
    // back, setting or unsetting each one as it was.
    explicit ScopedEnv(const Env& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : saved_) set(name, value);
    }

private:
    Env saved_;

    // nullopt unsets the variable. Any string, even empty, sets it and overwrites an existing
    // value.
    static void set(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

TEST(InstalledAppsDirs, FromTheEnvironment)
{
    struct Case {
        Env env;
        std::vector<std::string> want;
    };
    const std::string usr = "/usr/local/share/applications", share = "/usr/share/applications";
    // Traces: an empty or unset XDG_DATA_HOME falls back to HOME/.local/share, and empty
    // XDG_DATA_DIRS falls back to /usr/local/share and /usr/share. Relative entries are skipped
    // and trailing slashes trimmed, so /x and /x/ give one entry. An unset or relative HOME gives
    // no home entry. /usr/share from both variables appears only once.
    const Case cases[] = {
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", {}}, {"XDG_DATA_DIRS", {}}},
         {"/home/u/.local/share/applications", usr, share}},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data/"}, {"XDG_DATA_DIRS", "/a:/b//"}},
         {"/data/applications", "/a/applications", "/b/applications"}},
        // Relative paths are ignored: the home directory's default stands in for XDG_DATA_HOME.
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", "rel:/x::./y:/x/"}},
         {"/home/u/.local/share/applications", "/x/applications"}},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}},
         {"/home/u/.local/share/applications", usr, share}},
        {{{"HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_DATA_DIRS", "/"}}, {"/applications"}},
        {{{"HOME", "relative"}, {"XDG_DATA_HOME", {}}, {"XDG_DATA_DIRS", "/usr/share"}}, {share}},
        {{{"HOME", "/usr"}, {"XDG_DATA_HOME", "/usr/share"}, {"XDG_DATA_DIRS", "/usr/share:/opt"}},
         {share, "/opt/applications"}},
    };
    for (const auto& c : cases) {
        ScopedEnv env(c.env);
        // The message shows XDG_DATA_DIRS, or "~" when the case unsets it.
        EXPECT_EQ(installed_apps_dirs(), c.want) << c.env.at("XDG_DATA_DIRS").value_or("~");
    }
}

// Writes "~" for an absent value, so a dump tells nullopt apart from an empty string.
std::string text(const std::optional<std::string>& value)
{
    return value ? *value : "~";
}

class InstalledAppsTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    // Each stamp uses this value and then increments it, so later stamps are always strictly
    // later.
    long next_stamp = 1'000'000'000;  // 2001: far before the read, so never "modified lately"

    std::string dir(const std::string& name) const { return tmp.str() + "/" + name; }

    // Writes a file and gives every directory a new modification time of the past.
    void add(const std::string& path, const std::string& body)
    {
        const fs::path full = tmp.path() / path;
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << body;
        stamp_all();
    }

    void stamp(const fs::path& directory)
    {
        // Sets both the access and modification times to one value. A failure stops only this
        // helper.
        const timespec times[2] = {{next_stamp, 0}, {next_stamp, 0}};
        ++next_stamp;
        ASSERT_EQ(::utimensat(AT_FDCWD, directory.c_str(), times, 0), 0) << directory;
    }

    void stamp_all()
    {
        stamp(tmp.path());
        // Directory links are skipped, so a link is never stamped in place of the directory it
        // points to.
        for (const auto& item : fs::recursive_directory_iterator(tmp.path()))
            if (item.is_directory() && !item.is_symlink()) stamp(item.path());
    }

    // Folders as name|icon[...], commands as name|icon|command|origin with the temporary directory as $T.
    std::string dump(const MenuList& list) const
    {
        // Entries are joined by spaces. Folders nest their children in brackets, and the temporary
        // directory in an origin is shortened to $T.
        std::string out;
        for (const auto& entry : list.entries) {
            if (!out.empty()) out += ' ';
            if (entry->is_folder()) {
                out += text(entry->name) + '|' + text(entry->icon) + '[' + dump(*entry->children) + ']';
                continue;
            }
            std::string origin = text(entry->origin);
            if (origin.starts_with(tmp.str())) origin = "$T" + origin.substr(tmp.str().size());
            out += text(entry->name) + '|' + text(entry->icon) + '|' + text(entry->command) + '|' + origin;
        }
        return out;
    }

    std::string read(const std::vector<std::string>& dirs)
    {
        // A fresh InstalledApps on each call, so nothing read earlier is reused.
        InstalledApps apps(dirs);
        return dump(apps.folders());
    }
};

TEST_F(InstalledAppsTest, IdsFromSubdirectoriesAndTheFirstDirectoryWins)
{
    add("one/kde4/foo.desktop", "Name=Kde Foo\nExec=foo\n");
    add("one/a.desktop", "Name=A one\nExec=a1\n");
    add("one/gone.desktop", "Name=Gone\nExec=gone\nHidden=true\n");  // the user's way to hide one
    add("one/quiet.desktop", "Name=Quiet\nExec=quiet\nNoDisplay=true\n");
    add("two/kde4-foo.desktop", "Name=Flat Foo\nExec=flat\n");  // the same ID as kde4/foo.desktop
    add("two/a.desktop", "Name=A two\nExec=a2\n");
    add("two/gone.desktop", "Name=Gone two\nExec=gone2\n");
    add("two/quiet.desktop", "Name=Quiet two\nExec=quiet2\n");
    add("two/b.desktop", "Name=B\nExec=b\n");
    add("two/deep/er/c.desktop", "Name=C\nExec=c\n");
    add("three/deep-er-c.desktop", "Name=C three\nExec=c3\n");
    add("three/kde4/sub/d.desktop", "Name=D\nExec=d\n");
    add("three/notes.txt", "Name=Text\nExec=t\n");
    add("three/.desktop", "Name=Bare\nExec=bare\n");
    add("three/x.desktop/y.desktop", "Name=Y\nExec=y\n");  // a directory with the suffix is one
    // Links: a loop back up, a second way into a directory read already, a linked file.
    fs::create_directory_symlink("..", tmp.path() / "three/kde4/sub/up");
    fs::create_directory_symlink(tmp.path() / "two/deep", tmp.path() / "three/again");
    fs::create_symlink(tmp.path() / "two/b.desktop", tmp.path() / "three/linked.desktop");
    stamp_all();
    // The desktop ID is the path below its directory with '/' turned into '-', and the first
    // directory to supply an ID wins. So one's kde4/foo beats two's kde4-foo, and two's deep/er/c
    // beats three's deep-er-c. Hidden and NoDisplay in one suppress the same IDs in two. The
    // linked file has its own ID, so B appears twice. notes.txt and the bare .desktop name are not
    // read, while the x.desktop directory is searched. Uncategorised entries go to Other, sorted
    // by name.
    EXPECT_EQ(read({dir("one"), dir("missing"), dir("two"), dir("three")}),
              "Other|:cat-other.png[A one|~|a1|$T/one/a.desktop B|~|b|$T/two/b.desktop "
              "B|~|b|$T/three/linked.desktop C|~|c|$T/two/deep/er/c.desktop "
              "D|~|d|$T/three/kde4/sub/d.desktop Kde Foo|~|foo|$T/one/kde4/foo.desktop "
              "Y|~|y|$T/three/x.desktop/y.desktop]");
}

TEST_F(InstalledAppsTest, CommandsInCategoryFolders)
{
    add("apps/term.desktop",
        "Name=Term\nExec=term\nCategories=System;TerminalEmulator;\nIcon=utilities-terminal\n");
    add("apps/top.desktop", "Name=htop\nExec=htop\nTerminal=true\nCategories=ConsoleOnly;System;Monitor;\n");
    add("apps/mail.desktop", "Name=Mail\nExec=mail %U\nCategories=Network;Email;\nIcon=/opt/mail/mail.png\n");
    add("apps/atlas.desktop", "Name=Atlas\nExec=atlas\nCategories=Science;\n");
    add("apps/wm.desktop", "Name=evilwm\nExec=evilwm\n");
    add("apps/tint.desktop", "Name=Tint2\nExec=tint2\nCategories=Unknown\n");
    add("apps/noname.desktop", "Exec=tool --x\n");
    add("apps/blank.desktop", "Name=\nExec=blank\n");
    add("apps/quoted.desktop", "Name=Q\nExec=\"/opt/my app/run\" %F\nCategories=Game\n");
    // Not shown: not for this panel, nothing to run, a program that is not there.
    add("apps/link.desktop", "Name=Link\nType=Link\nExec=x\n");
    add("apps/gnome.desktop", "Name=Gnome\nExec=g\nOnlyShowIn=GNOME;\n");
    add("apps/noexec.desktop", "Name=No exec\n");
    add("apps/broken.desktop", "Name=Broken\nExec=app \"unclosed\n");
    add("apps/absent.desktop", "Name=Absent\nExec=absent\nTryExec=no-such-program-vestrik\n");
    // The entry text plus this many '#' characters exceeds the size limit, so the file is not
    // shown.
    add("apps/big.desktop", "Name=Big\nExec=big\n" + std::string(kDesktopEntryMaxBytes, '#'));
    // A FIFO named like a desktop file must not be read.
    ASSERT_EQ(::mkfifo((tmp.path() / "apps/pipe.desktop").c_str(), 0600), 0);  // would block a plain read
    stamp_all();
    // TERMINAL supplies the program that Terminal=true entries run through with -e.
    ScopedEnv env(Env{{"TERMINAL", "my-term"}});
    // Categories map to folders: Network to Internet, Science to Education, Game to Games; Unknown
    // and missing ones go to Other. Field codes like %U and %F are dropped, a quoted program is
    // quoted again with single quotes, and a missing or empty Name falls back to the command.
    // Order ignores case, so blank comes before evilwm and Tint2 before tool.
    EXPECT_EQ(read({dir("apps")}),
              "Education|[Atlas|~|atlas|$T/apps/atlas.desktop] "
              "Games|:cat-games.png[Q|~|'/opt/my app/run'|$T/apps/quoted.desktop] "
              "Internet|:cat-internet.png[Mail|/opt/mail/mail.png|mail|$T/apps/mail.desktop] "
              "Other|:cat-other.png[blank|~|blank|$T/apps/blank.desktop evilwm|~|evilwm|$T/apps/wm.desktop "
              "Tint2|~|tint2|$T/apps/tint.desktop tool --x|~|tool --x|$T/apps/noname.desktop] "
              "System|:cat-system.png[htop|~|my-term -e htop|$T/apps/top.desktop "
              "Term|utilities-terminal|term|$T/apps/term.desktop]");
    // A directory that does not exist yields no folders at all.
    EXPECT_EQ(read({dir("none")}), "");
}

TEST_F(InstalledAppsTest, TranslatedTextsTooltipAndKeywords)
{
    add("apps/ed.desktop", "Name=Editor\nName[de]=Bearbeiter\nName[de_CH]=Editor CH\n"
                           "GenericName=Text Editor\nGenericName[de]=Texteditor\n"
                           "Comment=Edit text files\nComment[fr]=Modifier des fichiers\n"
                           "Keywords=text; write ;;\nKeywords[de]=Text;Schreiben;\nExec=ed\n");
    add("apps/same.desktop", "Name=Same\nGenericName=Viewer\nComment=Viewer\nExec=same\n");
    add("apps/comment.desktop", "Name=Comment only\nComment=Just a comment\nExec=comment\n");
    add("apps/generic.desktop", "Name=Generic only\nGenericName=Player\nKeywords=;\nExec=generic\n");
    add("apps/bare.desktop", "Name=Bare\nExec=bare\n");
    struct Case {
        const char* locale;
        std::string file;
        std::string name, tooltip, keywords;
    };
    // The Name, GenericName and Comment translations come from LC_ALL's locale. de_CH takes
    // Name[de_CH] but falls back to [de] for GenericName. The tooltip is "GenericName - Comment",
    // shortened to whichever one exists or to one when both are equal. Keywords start with
    // GenericName, followed by the Keywords entries trimmed and without empty items.
    const Case cases[] = {
        {"", "ed", "Editor", "Text Editor - Edit text files", "Text Editor;text;write"},
        {"C", "ed", "Editor", "Text Editor - Edit text files", "Text Editor;text;write"},
        {"de_DE.UTF-8", "ed", "Bearbeiter", "Texteditor - Edit text files", "Texteditor;Text;Schreiben"},
        {"de_CH.UTF-8", "ed", "Editor CH", "Texteditor - Edit text files", "Texteditor;Text;Schreiben"},
        {"fr_FR.UTF-8", "ed", "Editor", "Text Editor - Modifier des fichiers", "Text Editor;text;write"},
        {"", "same", "Same", "Viewer", "Viewer"},
        {"", "comment", "Comment only", "Just a comment", ""},
        {"", "generic", "Generic only", "Player", "Player"},
        {"", "bare", "Bare", "", ""},
    };
    for (const auto& c : cases) {
        // LC_MESSAGES and LANG are unset so that only LC_ALL decides the locale.
        ScopedEnv env(Env{{"LC_ALL", c.locale}, {"LC_MESSAGES", {}}, {"LANG", {}}});
        InstalledApps apps({dir("apps")});
        const MenuEntry* found = nullptr;
        // Returning into descends into every folder so leaf entries are reached.
        menu_tree_walk(apps.folders(), [&](const MenuEntry& entry, int) {
            if (entry.origin == dir("apps/" + c.file + ".desktop")) found = &entry;
            return MenuWalk::into;
        });
        ASSERT_NE(found, nullptr) << c.file;
        EXPECT_EQ(text(found->name), c.name) << c.locale << ' ' << c.file;
        EXPECT_EQ(found->tooltip, c.tooltip) << c.locale << ' ' << c.file;
        EXPECT_EQ(found->keywords, c.keywords) << c.locale << ' ' << c.file;
    }
}

TEST_F(InstalledAppsTest, ReadAgainOnlyWhenADirectoryChanged)
{
    add("home/a.desktop", "Name=A\nExec=a\n");
    add("sys/kde4/b.desktop", "Name=B\nExec=b\n");
    InstalledApps apps({dir("home"), dir("later"), dir("sys")});
    // changed() is true before the first read, and generation counts reads, starting at 0.
    EXPECT_TRUE(apps.changed()) << "never read";
    EXPECT_EQ(apps.generation(), 0u);
    const MenuList* first = &apps.folders();
    EXPECT_EQ(dump(*first), "Other|:cat-other.png[A|~|a|$T/home/a.desktop B|~|b|$T/sys/kde4/b.desktop]");
    EXPECT_EQ(apps.generation(), 1u);
    EXPECT_FALSE(apps.changed());
    // While nothing changes, folders() returns the same list object without reading again.
    EXPECT_EQ(&apps.folders(), first);
    EXPECT_EQ(apps.generation(), 1u) << "nothing changed, nothing read";

    // Each change of a directory read (a subdirectory too), or of one that was missing, is seen.
    const auto expect_read = [&](const char* what, const std::string& want) {
        EXPECT_TRUE(apps.changed()) << what;
        const std::uint64_t before = apps.generation();
        EXPECT_EQ(dump(apps.folders()), want) << what;
        EXPECT_EQ(apps.generation(), before + 1) << what;
        EXPECT_FALSE(apps.changed()) << what;
    };
    // Only the subdirectory is stamped, so the change can be seen only there.
    std::ofstream(tmp.path() / "sys/kde4/c.desktop") << "Name=C\nExec=c\n";
    stamp(tmp.path() / "sys/kde4");
    expect_read("added in a subdirectory",
                "Other|:cat-other.png[A|~|a|$T/home/a.desktop B|~|b|$T/sys/kde4/b.desktop "
                "C|~|c|$T/sys/kde4/c.desktop]");
    fs::remove(tmp.path() / "home/a.desktop");
    stamp(tmp.path() / "home");
    expect_read("removed", "Other|:cat-other.png[B|~|b|$T/sys/kde4/b.desktop C|~|c|$T/sys/kde4/c.desktop]");
    // add creates the directory that was missing when the list was first given, and it must now be
    // read.
    add("later/a.desktop", "Name=A later\nExec=a\nCategories=Game\n");
    expect_read("a directory that was missing",
                "Games|:cat-games.png[A later|~|a|$T/later/a.desktop] "
                "Other|:cat-other.png[B|~|b|$T/sys/kde4/b.desktop C|~|c|$T/sys/kde4/c.desktop]");
    fs::remove_all(tmp.path() / "sys/kde4");
    stamp_all();
    expect_read("a subdirectory removed", "Games|:cat-games.png[A later|~|a|$T/later/a.desktop]");

    // Another directory put in the place of one, with the very same time, is a change too.
    const timespec same[2] = {{next_stamp, 0}, {next_stamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir("later").c_str(), same, 0), 0);
    apps.folders();
    fs::rename(dir("later"), dir("old"));
    fs::create_directory(dir("later"));
    ASSERT_EQ(::utimensat(AT_FDCWD, dir("later").c_str(), same, 0), 0);
    stamp(tmp.path());
    expect_read("replaced", "");
}

TEST_F(InstalledAppsTest, ADirectoryModifiedAtTheReadIsReadOnceMore)
{
    add("apps/a.desktop", "Name=A\nExec=a\n");
    InstalledApps apps({dir("apps")});
    // Modified now: a file added later in the same tick of the file system's clock would leave the same
    // time, so the next check reads again.
    ASSERT_EQ(::utimensat(AT_FDCWD, dir("apps").c_str(), nullptr, 0), 0);
    apps.folders();
    // Because the time equals that of the read, the next check reports a change. The second read
    // brings generation to 2.
    EXPECT_TRUE(apps.changed());
    apps.folders();
    EXPECT_EQ(apps.generation(), 2u);

    // A time far in the future (a clock set wrong) does not make every check read again.
    const timespec future[2] = {{4'000'000'000, 0}, {4'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir("apps").c_str(), future, 0), 0);
    apps.folders();
    EXPECT_FALSE(apps.changed());
}

TEST_F(InstalledAppsTest, HostileDirectoriesStayBounded)
{
    // Deeper than the depth read; a name of megabytes is cut, not carried whole.
    std::string deep = "apps";
    // The loop runs one more time than the depth limit, so deep.desktop lies past the depth read,
    // while apps/d/shallow.desktop is read.
    for (int i = 0; i <= kInstalledAppsMaxDepth; ++i) deep += "/d";
    add(deep + "/deep.desktop", "Name=Deep\nExec=deep\n");
    add("apps/d/shallow.desktop", "Name=Shallow\nExec=shallow\n");
    // The name and comment, each a megabyte long, must come out at 4096 characters or fewer, as
    // the walk below checks.
    add("apps/huge.desktop", "Exec=huge\nName=" + std::string(1 << 20, 'n') + "\nComment=" +
                                 std::string(1 << 20, 'c') + "\n");
    // Many directories: the checks stat a bounded number of them.
    for (std::size_t i = 0; i < kInstalledAppsMaxDirs + 10; ++i)
        fs::create_directories(tmp.path() / "many" / std::to_string(i));
    stamp_all();
    // Checking must still end with changed() false when many more directories exist than the
    // limit.
    InstalledApps apps({dir("apps"), dir("many")});
    std::vector<std::string> names;
    menu_tree_walk(apps.folders(), [&](const MenuEntry& entry, int) {
        if (!entry.is_folder()) {
            names.push_back(text(entry.name).substr(0, 10));
            EXPECT_LE(text(entry.name).size(), 4096u);
            EXPECT_LE(entry.tooltip.size(), 4096u);
        }
        return MenuWalk::into;
    });
    // Only the shallow and huge entries are present; n sorts before Shallow ignoring case.
    EXPECT_EQ(names, (std::vector<std::string>{"nnnnnnnnnn", "Shallow"}));
    EXPECT_FALSE(apps.changed());
}

}  // namespace
}  // namespace vestrik
