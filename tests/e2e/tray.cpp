// The notification area with real status icons (GTK 3 through python3-gi) and with the suite's own
// XEmbed clients for the careless and hostile cases, under each window manager the harness runs.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/tray_client.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <csignal>
#include <map>

namespace vestrik::test {
namespace {

using namespace std::chrono_literals;

// A 32-pixel panel: icons of 24 with 2 pixels between them, centred 4 pixels from the top.
constexpr int kIcon = 24;
constexpr int kGap = 2;
constexpr int kIconTop = 4;
constexpr std::uint32_t kTrayBg = 0xEDEDED;
constexpr const char* kConfig = "clock_on 0\n";

class Tray : public WindowManagerSuite {
protected:
    // A panel whose tray is ready for icons.
    std::unique_ptr<PanelRun> start_panel()
    {
        auto panel = std::make_unique<PanelRun>(server(), PanelFiles{.config = kConfig});
        EXPECT_TRUE(wait_until([&] { return tray_owner(dpy()) != 0; })) << panel->process().stderr_text();
        return panel;
    }

    // The tray part: the mapped child of the dock between the taskbar and the pager (the panels here
    // have no launcher boxes and no clock). 0 while it holds no shown icon.
    ::Window tray_window(::Window dock) const
    {
        const std::vector<::Window> parts = children_by_x(dpy(), dock);
        return parts.size() == 4 ? parts[2] : 0;
    }
    int tray_width(::Window dock) const
    {
        const ::Window tray = tray_window(dock);
        const std::optional<Rect> r = tray ? window_rect(dpy(), tray) : std::nullopt;
        return r ? r->width : 0;
    }
    int width_of(::Window w) const
    {
        const std::optional<Rect> r = window_rect(dpy(), w);
        return r ? r->width : -1;
    }

    std::unique_ptr<ChildProcess> gtk_status_icon(const char* colour) const
    {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", VESTRIK_SOURCE_DIR "/tests/support/status_icon.py", colour},
            Environment{{"DISPLAY", server().display_name()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}});
    }
};

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_P(Tray, GtkStatusIconDocksDrawsTakesClicksAndLeaves)
{
    auto panel = start_panel();
    const PanelParts parts = panel_parts(dpy(), panel->dock());
    const int bar = width_of(parts.taskbar);
    EXPECT_EQ(tray_window(panel->dock()), 0u) << "an empty tray takes no room";

    auto icon = gtk_status_icon("ff0000");
    ASSERT_TRUE(wait_until([&] { return tray_width(panel->dock()) == kIcon; }, 15s)) << icon->stderr_text();
    EXPECT_TRUE(wait_until([&] { return width_of(parts.taskbar) == bar - kIcon - kGap; }));
    const ::Window tray = tray_window(panel->dock());
    const std::optional<Rect> r = window_rect(dpy(), tray);
    ASSERT_TRUE(r);
    const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(pager);
    EXPECT_EQ(r->x + r->width + kGap, pager->x) << "the tray sits right before the pager";

    // The icon draws itself inside the dock, over the tray's background.
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), root(), r->x + kIcon / 2, r->y + 16) == 0xFF0000; }))
        << std::hex << read_pixel(dpy(), root(), r->x + kIcon / 2, r->y + 16);
    EXPECT_EQ(read_pixel(dpy(), root(), r->x + kIcon / 2, r->y + kIconTop - 1), kTrayBg);

    // A click reaches the icon's program.
    pointer_click(dpy(), r->x + kIcon / 2, r->y + 16);
    EXPECT_TRUE(wait_until([&] { return icon->stdout_text().find("activate") != std::string::npos; }))
        << icon->stdout_text();

    // Its program ends: the slot goes and the taskbar grows back.
    icon->stop();
    EXPECT_TRUE(wait_until([&] { return tray_window(panel->dock()) == 0 && width_of(parts.taskbar) == bar; }));
    EXPECT_TRUE(panel->process().running());
}

TEST_P(Tray, PanelExitHandsIconsBackAndTheNextPanelTakesThem)
{
    TrayClient client(server().display_name());
    const ::Window own = client.make_icon(0x00FF00);
    auto gtk = gtk_status_icon("0000ff");   // waits for a tray: it docks on the panel's MANAGER
    {
        auto first = start_panel();
        ASSERT_TRUE(client.request_dock(own));
        ASSERT_TRUE(wait_until(
            [&] {
                client.pump();
                // The GTK icon has taken in its embedding too (it says so).
                return client.embedded(own) && tray_width(first->dock()) == 2 * kIcon + kGap &&
                       count_of(gtk->stdout_text(), "embedded ") == 1;
            },
            15s))
            << tray_width(first->dock()) << gtk->stderr_text();

        EXPECT_EQ(first->process().stop(), 0) << "SIGTERM ends the panel cleanly";
        EXPECT_EQ(client.parent_of(own), root());
        EXPECT_FALSE(window_viewable(dpy(), own));
        EXPECT_EQ(tray_owner(dpy()), 0u);
        EXPECT_TRUE(gtk->running());
        EXPECT_EQ(first->process().stderr_text(), "");
    }

    // A new tray: both come back, ours on the MANAGER message, the GTK one by itself.
    client.forget_embedded();
    auto second = start_panel();
    EXPECT_TRUE(wait_until(
        [&] {
            client.pump();
            return client.embedded(own) && tray_width(second->dock()) == 2 * kIcon + kGap;
        },
        15s))
        << tray_width(second->dock());
    EXPECT_NE(client.parent_of(own), root());
    EXPECT_TRUE(window_viewable(dpy(), own));
    EXPECT_TRUE(wait_until([&] { return count_of(gtk->stdout_text(), "embedded ") == 2; }, 15s))
        << gtk->stdout_text();
}

// Three programs' icons docked A, B, C show A, B, C again after a reload and after a restart, though
// each time they dock again C, B, A: each program answers the new tray's MANAGER only once the one
// after it is in.
TEST_P(Tray, IconsKeepTheirOrderAcrossReloadAndRestart)
{
    std::vector<std::unique_ptr<TrayClient>> programs;
    std::vector<::Window> icons;
    for (std::uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        programs.push_back(std::make_unique<TrayClient>(server().display_name()));
        icons.push_back(programs.back()->make_icon(colour));
    }
    // The icons shown, left to right, as indices.
    auto shown = [&] {
        std::vector<std::pair<int, int>> placed;
        for (int i = 0; i < 3; ++i) {
            const std::optional<Rect> r = window_rect(dpy(), icons[i]);
            if (r && window_viewable(dpy(), icons[i]))
                placed.emplace_back(r->x, i);
        }
        std::sort(placed.begin(), placed.end());
        std::vector<int> order;
        for (const auto& [x, i] : placed)
            order.push_back(i);
        return order;
    };
    auto dock_in = [&](std::initializer_list<int> order) {
        for (int i : order)
            ASSERT_TRUE(wait_until([&] {
                programs[i]->pump();
                return programs[i]->embedded(icons[i]);
            })) << "icon " << i;
    };
    const std::vector<int> abc{0, 1, 2};

    auto panel = start_panel();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(programs[i]->request_dock(icons[i]));
        dock_in({i});
    }
    ASSERT_TRUE(wait_until([&] { return shown() == abc; }));

    for (auto& program : programs)
        program->forget_embedded();
    ASSERT_EQ(::kill(panel->process().pid(), SIGUSR1), 0);
    dock_in({2, 1, 0});
    EXPECT_TRUE(wait_until([&] { return shown() == abc; })) << testing::PrintToString(shown());

    for (auto& program : programs)
        program->forget_embedded();
    EXPECT_EQ(panel->process().stop(), 0);
    panel = start_panel();
    dock_in({2, 1, 0});
    EXPECT_TRUE(wait_until([&] { return shown() == abc; })) << testing::PrintToString(shown());
    EXPECT_EQ(panel->process().stderr_text(), "");
}

TEST_P(Tray, AnotherTrayTakesTheSelectionAndGetsTheIcons)
{
    auto panel = start_panel();
    const PanelParts parts = panel_parts(dpy(), panel->dock());
    const int bar = width_of(parts.taskbar);
    TrayClient client(server().display_name());
    const ::Window own = client.make_icon(0x00FF00);
    ASSERT_TRUE(client.request_dock(own)) << panel->process().running() << panel->process().stderr_text();
    ASSERT_TRUE(wait_until([&] { return tray_width(panel->dock()) == kIcon; }));

    // The other tray, on a connection of its own: takes the selection and says so on the root window.
    auto other = std::make_unique<OtherTray>(server().display_name(), true);

    // The panel lets the icon go, unmapped, to the root window, and its part goes.
    EXPECT_TRUE(wait_until([&] {
        return client.parent_of(own) == root() && tray_window(panel->dock()) == 0 && width_of(parts.taskbar) == bar;
    }));
    EXPECT_FALSE(window_viewable(dpy(), own));
    // The icon asks the new tray.
    bool asked = false;
    EXPECT_TRUE(wait_until([&] {
        client.pump();
        while (XPending(other->display())) {
            XEvent ev;
            XNextEvent(other->display(), &ev);
            if (ev.type == ClientMessage && ev.xclient.data.l[1] == 0 &&
                static_cast<::Window>(ev.xclient.data.l[2]) == own)
                asked = true;
        }
        return asked;
    }));
    EXPECT_TRUE(panel->process().running());
    EXPECT_EQ(tray_owner(dpy()), other->owner());

    // A third one takes over from it, which stays; when the third ends, the panel is the tray again and
    // the icon comes back.
    OtherTray third(server().display_name(), true);
    ASSERT_EQ(tray_owner(dpy()), third.owner());
    third.end();
    client.forget_embedded();
    EXPECT_TRUE(wait_until([&] {
        client.pump();
        return client.embedded(own) && tray_width(panel->dock()) == kIcon;
    })) << tray_owner(dpy());
    EXPECT_NE(client.parent_of(own), root());
    EXPECT_EQ(panel->process().stderr_text(), "");
}

TEST_P(Tray, BesideAnotherTrayThePanelSaysSoOnceAndTakesOverWhenItEnds)
{
    // Another program is the system tray of the screen (a second panel is refused outright).
    OtherTray other(server().display_name());
    PanelRun second(server(), {.config = kConfig});
    const std::string said =
        "vestrik: another program is the system tray of screen 0; running without a notification area\n";
    EXPECT_TRUE(wait_until([&] { return !second.process().stderr_text().empty(); }));
    EXPECT_EQ(tray_window(second.dock()), 0u);
    EXPECT_EQ(second.process().stderr_text(), said);
    EXPECT_EQ(tray_owner(dpy()), other.owner());
    EXPECT_TRUE(second.process().running());

    // An icon waits for a tray; the other program exits: the panel takes the selection by itself and the
    // icon docks into it on its MANAGER message.
    TrayClient client(server().display_name());
    const ::Window icon = client.make_icon(0xFF0000);
    const ::Window gone = other.owner();
    other.end();
    EXPECT_TRUE(wait_until([&] {
        const ::Window owner = tray_owner(dpy());
        return owner != 0 && owner != gone;
    }));
    EXPECT_TRUE(wait_until([&] {
        client.pump();
        return client.embedded(icon) && tray_width(second.dock()) == kIcon;
    })) << tray_width(second.dock());
    EXPECT_TRUE(window_viewable(dpy(), icon));
    EXPECT_EQ(second.process().stderr_text(), said) << "said once";
}

TEST_P(Tray, ADisabledTrayLeavesTheSelectionToOthers)
{
    PanelRun off(server(), {.config = std::string(kConfig) + "tray { enabled 0 }\n"});
    EXPECT_EQ(tray_window(off.dock()), 0u);
    EXPECT_EQ(tray_owner(dpy()), 0u);
    EXPECT_EQ(off.process().stderr_text(), "");
}

TEST_P(Tray, XembedInfoDecidesWhetherAnIconShowsAndIconsLeaveEveryWay)
{
    auto panel = start_panel();
    const ::Window dock = panel->dock();
    TrayClient client(server().display_name());
    ::Display* c = client.display();

    // An icon that does not ask to be mapped is embedded but takes no room until it asks.
    const ::Window shy = client.make_icon(0x0000FF, 0);
    ASSERT_TRUE(client.request_dock(shy));
    ASSERT_TRUE(wait_until([&] {
        client.pump();
        return client.embedded(shy);
    }));
    EXPECT_EQ(tray_window(dock), 0u);
    client.set_xembed_flags(shy, 1);
    EXPECT_TRUE(wait_until([&] { return tray_width(dock) == kIcon && window_viewable(dpy(), shy); }));
    client.set_xembed_flags(shy, 0);
    EXPECT_TRUE(wait_until([&] { return tray_window(dock) == 0 && !window_viewable(dpy(), shy); }));

    // Three more, without _XEMBED_INFO among them: shown in docking order.
    const ::Window a = client.make_icon(0xFF0000);
    const ::Window b = client.make_icon(0x00FF00, std::nullopt);
    const ::Window d = client.make_icon(0xFFFF00);
    for (::Window w : {a, b, d})
        ASSERT_TRUE(client.request_dock(w));
    ASSERT_TRUE(wait_until([&] { return tray_width(dock) == 3 * kIcon + 2 * kGap; }));
    const std::optional<Rect> tray = window_rect(dpy(), tray_window(dock));
    ASSERT_TRUE(tray);
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t colour = std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0xFFFF00}[i];
        EXPECT_EQ(read_pixel(dpy(), root(), tray->x + i * (kIcon + kGap) + 5, tray->y + kIconTop + 5), colour) << i;
    }

    // Each leaves its slot at once: taken away by its program, unmapped by it, destroyed.
    XReparentWindow(c, b, DefaultRootWindow(c), 0, 0);
    XSync(c, False);
    EXPECT_TRUE(wait_until([&] { return tray_width(dock) == 2 * kIcon + kGap; }));
    XUnmapWindow(c, a);
    XSync(c, False);
    EXPECT_TRUE(wait_until([&] { return tray_width(dock) == kIcon; }));
    XDestroyWindow(c, d);
    XSync(c, False);
    EXPECT_TRUE(wait_until([&] { return tray_window(dock) == 0; }));
    EXPECT_TRUE(panel->process().running());
}

TEST_P(Tray, HostileIconsLeaveThePanelWorking)
{
    // The order a panel before left on the root window, as a hostile program would write it: huge, with
    // zeros, repeats, the root window and ids of no window.
    std::vector<long> order(200000);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const long nowhere = static_cast<long>(0x7FFF0000 + i % 977);
        order[i] = i % 5 == 0 ? 0 : i % 5 == 1 ? static_cast<long>(root()) : nowhere;
    }
    XChangeProperty(dpy(), root(), atom(dpy(), "_VESTRIK_TRAY_ORDER"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(order.data()), static_cast<int>(order.size()));
    XSync(dpy(), False);
    auto panel = start_panel();
    const ::Window dock = panel->dock();
    const PanelParts parts = panel_parts(dpy(), dock);
    const int bar = width_of(parts.taskbar);
    const std::optional<Rect> pager = window_rect(dpy(), parts.pager);
    ASSERT_TRUE(pager);
    TrayClient client(server().display_name());
    ::Display* c = client.display();

    // Windows that do not exist, are gone, or must never be embedded: nothing docks.
    const ::Window gone = client.make_icon(0x00FF00);
    XDestroyWindow(c, gone);
    XSync(c, False);
    for (::Window w : {::Window{0x7FFFFF0}, gone, root(), dock, parts.taskbar})
        ASSERT_TRUE(client.request_dock(w));

    // One icon asks twice: one slot.
    const ::Window icon = client.make_icon(0xFF0000);
    ASSERT_TRUE(client.request_dock(icon));
    ASSERT_TRUE(client.request_dock(icon));
    ASSERT_TRUE(wait_until([&] {
        client.pump();
        return client.embedded(icon) && tray_width(dock) == kIcon;
    }));

    // Sizes of its own, once huge and then a thousand times in a row: it stays the size of its slot.
    XResizeWindow(c, icon, 30000, 30000);
    for (int i = 0; i < 1000; ++i)
        XMoveResizeWindow(c, icon, i % 7, i % 5, 1 + i % 300, 1 + i % 200);
    XSync(c, False);
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Rect> r = window_rect(dpy(), icon);
        const std::optional<Rect> t = window_rect(dpy(), tray_window(dock));
        return r && t && r->width == kIcon && r->height == kIcon && r->x == t->x && r->y == t->y + kIconTop;
    }));

    // Ten thousand balloons, each longer than it will ever send, and stray message data.
    for (long i = 0; i < 10000; ++i) {
        client.send_opcode(icon, 1, 0, 0x7FFFFFFF, i);
        client.send_message_data(icon, "abcdefghijklmnopqrst");
    }
    client.send_message_data(dock, "abcdefghijklmnopqrst");
    XSync(c, False);

    // Two hundred icons at once: as many as fit in half the panel are shown, and the rest of the panel
    // keeps its places.
    std::vector<::Window> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(client.make_icon(0x000080 + i, i % 3 == 0 ? 0 : 1));
        client.request_dock(many.back());
    }
    const int fit = (1024 / 2 + kGap) / (kIcon + kGap);
    EXPECT_TRUE(wait_until([&] { return tray_width(dock) == fit * kIcon + (fit - 1) * kGap; }, 15s))
        << tray_width(dock);
    EXPECT_EQ(width_of(parts.taskbar), bar - tray_width(dock) - kGap);
    EXPECT_EQ(window_rect(dpy(), parts.pager), pager);

    // All of them go at once: the first icon is alone again.
    for (::Window w : many)
        XDestroyWindow(c, w);
    XSync(c, False);
    EXPECT_TRUE(wait_until([&] { return tray_width(dock) == kIcon; }, 15s)) << tray_width(dock);
    EXPECT_TRUE(wait_until([&] { return width_of(parts.taskbar) == bar - kIcon - kGap; }));
    EXPECT_TRUE(panel->process().running());

    // And it still docks new icons.
    const ::Window late = client.make_icon(0x00FFFF);
    ASSERT_TRUE(client.request_dock(late));
    EXPECT_TRUE(wait_until([&] { return tray_width(dock) == 2 * kIcon + kGap; }));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Tray, ::testing::Values("openbox", "jwm", "icewm"), window_manager_name);

}  // namespace
}  // namespace vestrik::test
