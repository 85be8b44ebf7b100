// A first start: without an application menu file, the menu offers the installed applications (from
// $XDG_DATA_HOME and $XDG_DATA_DIRS) and "Vestrik Settings"; what they run is what their desktop entries
// mean: field codes expanded, Terminal=true inside $TERMINAL. Nothing is written.
#include "support/harness.h"
#include "support/panel_run.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <fstream>

namespace vestrik::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A program that writes its arguments, one a line, to `out` (complete once the file is there).
void write_recorder(const fs::path& path, const fs::path& out)
{
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
                        << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
    ::chmod(path.c_str(), 0755);
}

TEST(FirstStart, InstalledApplicationsRunAsTheirEntriesMean)
{
    XServer server(XServerOptions{.width = 800, .height = 600, .window_manager = true});
    ::Display* dpy = server.display();
    TempDir tmp;
    const fs::path apps = tmp.path() / "data/applications";
    fs::create_directories(apps);
    write_recorder(tmp.path() / "record", tmp.path() / "args");
    write_recorder(tmp.path() / "fake-term", tmp.path() / "term");
    std::ofstream(apps / "args.desktop") << "[Desktop Entry]\nType=Application\nName=A args\nExec="
                                         << (tmp.path() / "record").string() << " --name %c %U end\n";
    std::ofstream(apps / "term.desktop") << "[Desktop Entry]\nType=Application\nName=B term\nExec=vim %F\n"
                                         << "Terminal=true\n";
    std::ofstream(apps / "other.desktop") << "[Desktop Entry]\nName=Elsewhere\nExec=x\nOnlyShowIn=GNOME;\n";

    PanelRun panel(server, {.config = "clock_on 0 height 30\n"},
                   {{"XDG_DATA_HOME", (tmp.path() / "data").string()},
                    {"XDG_DATA_DIRS", (tmp.path() / "none").string()},
                    {"TERMINAL", (tmp.path() / "fake-term").string()}});
    const Rect dock = window_rect(dpy, panel.dock()).value_or(Rect{});

    // Top menu: Other (the two applications), a separator, Vestrik Settings.
    auto choose = [&](int sub_row) {
        pointer_click(dpy, dock.x + 20, dock.y + 15);
        std::vector<::Window> menus;
        EXPECT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy)).size() == 1; }));
        if (menus.empty()) return;
        const ::Window top = menus[0];
        const Rect menu = window_rect(dpy, top).value_or(Rect{});
        EXPECT_TRUE(wait_until([&] { return read_pixel(dpy, top, menu.width - 4, 2) == 0xFFFFFF; }));
        const int h = (menu.height - 15) / 2 - 5;  // 5 + (h + 5) + 10 + (h + 5)
        pointer_move(dpy, menu.x + 10, menu.y + 5 + h / 2);
        EXPECT_TRUE(wait_until([&] { return (menus = popup_menu_windows(dpy)).size() == 2; }));
        if (menus.size() != 2) return;
        const ::Window sub = menus[0] == top ? menus[1] : menus[0];
        const Rect sub_rect = window_rect(dpy, sub).value_or(Rect{});
        const int y = sub_rect.y + 5 + sub_row * (h + 5) + h / 2;
        pointer_move(dpy, sub_rect.x + 10, sub_rect.y + 5 + h / 2);
        pointer_move(dpy, sub_rect.x + 10, y);
        pointer_click(dpy, sub_rect.x + 10, y);
        EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy).empty(); }));
    };

    choose(0);
    ASSERT_TRUE(wait_for_file(tmp.path() / "args")) << panel.process().stderr_text();
    EXPECT_EQ(lines_of(tmp.path() / "args"), (std::vector<std::string>{"--name", "A args", "end"}));

    choose(1);
    ASSERT_TRUE(wait_for_file(tmp.path() / "term")) << panel.process().stderr_text();
    EXPECT_EQ(lines_of(tmp.path() / "term"), (std::vector<std::string>{"-e", "vim"}));

    EXPECT_FALSE(fs::exists(panel.config_dir() / "appmenu")) << "nothing is written before Done";
    EXPECT_EQ(panel.process().stderr_text(), "");
}

// The menu follows what is installed: an application installed or removed after the start shows at the
// next opening, in its category's folder, with no Done, signal or restart.
TEST(FirstStart, TheMenuFollowsTheInstalledApplications)
{
    XServer server(XServerOptions{.width = 800, .height = 600, .window_manager = true});
    ::Display* dpy = server.display();
    TempDir tmp;
    const fs::path apps = tmp.path() / "data/applications";
    const fs::path nested = tmp.path() / "share/applications/vendor";
    fs::create_directories(apps);
    fs::create_directories(nested);
    std::ofstream(apps / "a.desktop") << "[Desktop Entry]\nType=Application\nName=A\nExec=true\n";
    PanelRun panel(server, {.config = "clock_on 0 height 30\n"},
                   {{"XDG_DATA_HOME", (tmp.path() / "data").string()},
                    {"XDG_DATA_DIRS", (tmp.path() / "share").string()}});
    const Rect dock = window_rect(dpy, panel.dock()).value_or(Rect{});

    // The height of the top menu as it opens now (its rows: the folders, a separator, the settings).
    const auto top_height = [&] {
        pointer_click(dpy, dock.x + 20, dock.y + 15);
        const ::Window menu = wait_for_open_menu(dpy);
        EXPECT_NE(menu, 0u);
        const int height = menu ? window_rect(dpy, menu).value_or(Rect{}).height : -1;
        key_tap(dpy, XK_Escape);
        EXPECT_TRUE(wait_until([&] { return popup_menu_windows(dpy).empty(); }));
        return height;
    };
    const int one_folder = top_height();
    // Another category, from a subdirectory of a system directory.
    std::ofstream(nested / "b.desktop") << "[Desktop Entry]\nType=Application\nName=B\nExec=true\n"
                                        << "Categories=Graphics;\n";
    const int two_folders = top_height();
    EXPECT_GT(two_folders, one_folder);
    fs::remove(apps / "a.desktop");
    fs::remove(nested / "b.desktop");
    const int none = top_height();
    EXPECT_EQ(two_folders - one_folder, one_folder - none);
    EXPECT_EQ(panel.process().stderr_text(), "");
}

}  // namespace
}  // namespace vestrik::test
