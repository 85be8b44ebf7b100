// The dock window as the window manager and other clients see it, and the placement of its parts.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
// After the harness: it brings gtest in before the X headers this one includes.
#include "support/dialog_picture_png.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace vestrik::test {
namespace {

class PanelDock : public ServerSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768, .window_manager = true}); }
};

// What every dock announces, whoever manages it.
void expect_dock_properties(::Display* dpy, ::Window dock, int x, int width, int height)
{
    EXPECT_EQ(get_atom_names(dpy, dock, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DOCK"});
    EXPECT_EQ(get_cardinals(dpy, dock, "_NET_WM_STRUT_PARTIAL"),
              (std::vector<long>{0, 0, 0, height, 0, 0, 0, 0, 0, 0, x, x + width - 1}));
    EXPECT_EQ(get_cardinals(dpy, dock, "_NET_WM_STRUT"), (std::vector<long>{0, 0, 0, height}));
    EXPECT_EQ(get_string(dpy, dock, "WM_WINDOW_ROLE"), std::string("Panel", 6));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, dock, &hints, &supplied));
    EXPECT_EQ(hints.flags, PMinSize | PMaxSize | PWinGravity);
    EXPECT_EQ(hints.min_width, width);
    EXPECT_EQ(hints.max_width, width);
    EXPECT_EQ(hints.min_height, height);
    EXPECT_EQ(hints.max_height, height);
    EXPECT_EQ(hints.win_gravity, StaticGravity);
    // It never takes typed text, so no window manager may give it the keyboard focus.
    std::unique_ptr<XWMHints, int (*)(void*)> wm_hints(XGetWMHints(dpy, dock), XFree);
    ASSERT_TRUE(wm_hints);
    EXPECT_TRUE(wm_hints->flags & InputHint);
    EXPECT_FALSE(wm_hints->input);
}

TEST_F(PanelDock, OverrideRedirectDockSitsExactlyAtTheBottom)
{
    PanelRun panel(*server, {.config = "left 100 right 50 height 30 override_redirect 7 clock_on 0\n"});
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(dpy(), panel.dock(), &attrs));
    EXPECT_TRUE(attrs.override_redirect);
    EXPECT_EQ(window_rect(dpy(), panel.dock()), (Rect{100, 738, 874, 30}));
    expect_dock_properties(dpy(), panel.dock(), 100, 874, 30);
    // Nobody rewrote the state: the four atoms in the panel's order.
    EXPECT_EQ(get_atom_names(dpy(), panel.dock(), "_NET_WM_STATE"),
              (std::vector<std::string>{"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                        "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}));
}

TEST_F(PanelDock, ManagedDockReservesItsStrut)
{
    PanelRun panel(*server, {.config = "left 100 right 50 height 32 clock_on 0\n"});
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(dpy(), panel.dock(), &attrs));
    EXPECT_FALSE(attrs.override_redirect);
    expect_dock_properties(dpy(), panel.dock(), 100, 874, 32);
    // The window manager took it (reparented it) and keeps the work area above it.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(dpy(), panel.dock(), &root, &parent, &children, &n));
    if (children)
        XFree(children);
    EXPECT_NE(parent, root);
    EXPECT_TRUE(wait_until([&] {
        std::vector<long> area = get_cardinals(dpy(), root, "_NET_WORKAREA");
        return area.size() >= 4 && area[1] + area[3] == 768 - 32;
    })) << "work area does not end above the panel";
    std::optional<Rect> rect;
    EXPECT_TRUE(wait_until([&] { return (rect = window_rect(dpy(), panel.dock())) == Rect{100, 736, 874, 32}; }))
        << "dock at " << rect->x << "," << rect->y << " " << rect->width << "x" << rect->height;

    // The dock stays on screen when the desktop changes.
    EXPECT_EQ(get_cardinals(dpy(), panel.dock(), "_NET_WM_DESKTOP"), std::vector<long>{0xFFFFFFFFl});
    request_desktop(dpy(), 1);
    EXPECT_TRUE(wait_until([&] { return get_cardinals(dpy(), root, "_NET_CURRENT_DESKTOP") == std::vector<long>{1}; }));
    XSync(dpy(), False);
    EXPECT_TRUE(window_viewable(dpy(), panel.dock())) << "dock left behind on desktop 0";
    request_desktop(dpy(), 0);
}

// Widths of the children, and every gap between neighbours exactly the spacing.
std::vector<int> part_widths(::Display* dpy, ::Window dock, int spacing)
{
    std::vector<int> widths;
    int expected_x = 0;
    for (::Window w : children_by_x(dpy, dock)) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy, w, &attrs))
            continue;
        EXPECT_EQ(attrs.x, expected_x) << "part " << widths.size() << " not one spacing after its neighbour";
        EXPECT_EQ(attrs.y, 0);
        widths.push_back(attrs.width);
        expected_x = attrs.x + attrs.width + spacing;
    }
    return widths;
}

TEST_F(PanelDock, PartsFollowEachOtherWithOneSpacing)
{
    // Left box: 16 + 18 (default for a missing icon); right box: 16. Spacing 3 between buttons too.
    PanelRun panel(*server, {.config = "spacing 3 override_redirect 1 clock_on 0\n",
                             .leftbox = {{menu_command("a", "true", ":self-settings.png"),
                                          menu_command("b", "true", "/nonexistent.png")}},
                             .rightbox = {{menu_command("c", "true", ":self-settings.png")}}});
    std::vector<int> widths = part_widths(dpy(), panel.dock(), 3);
    ASSERT_GE(widths.size(), 3u);
    EXPECT_EQ(widths[0], 40);               // menu button
    EXPECT_EQ(widths[1], 16 + 3 + 18);      // left box
    EXPECT_NE(std::find(widths.begin() + 2, widths.end(), 16), widths.end()) << "right box missing";
}

// The panel opens libpng only when it first reads a PNG file: a launcher icon file still fills its
// button (24 pixels wide, the button size, where an unreadable icon gives the 18 of the default button
// picture).
TEST_F(PanelDock, PngIconFilesAreRead)
{
    const std::filesystem::path icon =
        std::filesystem::temp_directory_path() / ("vestrik-icon-" + std::to_string(getpid()) + ".png");
    const std::vector<std::uint32_t> red(20 * 20, 0xFFFF0000);
    ASSERT_TRUE(write_png_argb(icon, 20, 20, red.data()));
    PanelRun panel(*server, {.config = "spacing 3 override_redirect 1 clock_on 0\n",
                             .leftbox = {{menu_command("a", "true", icon.string())}}});
    std::vector<int> widths = part_widths(dpy(), panel.dock(), 3);
    std::filesystem::remove(icon);
    ASSERT_GE(widths.size(), 2u);
    EXPECT_EQ(widths[1], 24);
}

TEST_F(PanelDock, BoxWithoutCommandsTakesNoRoomAndNoGap)
{
    PanelRun panel(*server, {.config = "override_redirect 1 clock_on 0\n",
                             .leftbox = {{menu_folder("f", {menu_command("x", "true")}), menu_separator()}},
                             .rightbox = {{menu_command("c", "true", ":self-settings.png")}}});
    std::vector<int> widths = part_widths(dpy(), panel.dock(), 2);
    ASSERT_GE(widths.size(), 2u);
    EXPECT_EQ(widths[0], 40);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 16), 1) << "exactly one box, the right one";
}

}  // namespace
}  // namespace vestrik::test
