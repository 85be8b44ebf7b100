// Launcher buttons run their commands from a real click; gaps run nothing.
#include "support/suite.h"
#include "support/panel_run.h"

#include <fstream>

namespace vestrik::test {
namespace {

class LauncherClicks : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 800, .height = 600, .window_manager = true}); }
};

std::vector<std::string> lines_of(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(LauncherClicks, ButtonsRunTheirCommandsAndGapsNothing)
{
    TempDir out;
    const std::string log = (out.path() / "log").string();
    auto append = [&](const std::string& word) { return "echo " + word + " >> " + log; };
    // Icon widths 16, 18 (missing file: the default button) and 40 (a built-in image keeps its size).
    PanelRun panel(*server, {.config = "override_redirect 1 clock_on 0 left 0\n",
                             .leftbox = {{menu_command("one", append("one"), ":self-settings.png"),
                                          menu_command("two", append("two"), "/no/such/icon.png"),
                                          menu_command("three", append("three"), ":menubutton.png")}}});
    std::vector<::Window> parts = children_by_x(dpy(), panel.dock());
    ASSERT_GE(parts.size(), 2u);
    const std::optional<Rect> box = window_rect(dpy(), parts[1]);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->width, 16 + 2 + 18 + 2 + 40);
    const int y = box->y + box->height / 2;

    pointer_click(dpy(), box->x + 16, y);        // the gap after the first button
    pointer_click(dpy(), box->x + 17, y);
    pointer_click(dpy(), box->x + 15, y);        // last pixel of the first button
    ASSERT_TRUE(wait_until([&] { return lines_of(log).size() == 1; }));
    pointer_click(dpy(), box->x + 18, y, 3);     // any pointer button counts
    ASSERT_TRUE(wait_until([&] { return lines_of(log).size() == 2; }));
    pointer_click(dpy(), box->x + 36, y, 2);     // second gap
    pointer_click(dpy(), box->x + 38 + 39, y);
    ASSERT_TRUE(wait_until([&] { return lines_of(log).size() == 3; }));
    EXPECT_EQ(lines_of(log), (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
}  // namespace vestrik::test
