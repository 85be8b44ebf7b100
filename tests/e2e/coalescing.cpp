// A burst of window events is drawn once when the panel's queue runs empty: what ends on screen must be
// what the same changes give one at a time. Both are judged against a panel started afresh on the final
// state, whose picture is a whole drawing from the server's lists.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"

#include <functional>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vestrik::test {
namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kPanelH = 32;

// The panel under test on the left half of the screen, the fresh reference on the right half: the same
// layout inside their docks, both unmanaged so their pictures depend on the panel alone.
const std::string kLeftHalf = "clock_on 0 override_redirect 1 right 512\n";
const std::string kRightHalf = "clock_on 0 override_redirect 1 left 512\n";

struct Pictures {
    PixelGrab taskbar, pager;
    bool operator==(const Pictures& o) const
    {
        return taskbar.width == o.taskbar.width && taskbar.rgb == o.taskbar.rgb && pager.width == o.pager.width &&
               pager.rgb == o.pager.rgb;
    }
};

// Differing pixels, for the failure message.
std::string diff(const PixelGrab& a, const PixelGrab& b)
{
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y) && count++ == 0)
                first = " first at " + std::to_string(x) + "," + std::to_string(y);
    return std::to_string(count) + " pixels differ" + first;
}

// The changes, played by one client connection. Paced, each waits until the window manager has taken
// it up; as a burst, nothing waits and one flush sends them all.
class Player {
public:
    Player(::Display* probe, bool paced) : probe_(probe), paced_(paced), dpy_(XOpenDisplay(nullptr)) {}
    ~Player() { XCloseDisplay(dpy_); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Every window brings its own icon: openbox gives a default one to a window without, some time
    // after it is listed, and a panel that looked before then keeps showing none (icon changes are not
    // followed), which would make the picture depend on timing.
    ::Window create(const std::string& title, int x, int y, int w, int h)
    {
        const ::Window win = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w),
                                                 static_cast<unsigned>(h), 0, 0, 0x808080);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(dpy_, win, &hints);
        std::vector<long> icon{16, 16};
        icon.resize(2 + 256, static_cast<long>(0xFFC03020));
        XChangeProperty(dpy_, win, atom(dpy_, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
        retitle(win, title);
        XMapWindow(dpy_, win);
        windows_.push_back(win);
        settle([&] { return listed(win); });
        return win;
    }
    void retitle(::Window win, const std::string& title)
    {
        XChangeProperty(dpy_, win, atom(dpy_, "_NET_WM_NAME"), atom(dpy_, "UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XStoreName(dpy_, win, title.c_str());
        settle([] { return true; });
    }
    void destroy(::Window win)
    {
        XDestroyWindow(dpy_, win);
        windows_.erase(std::find(windows_.begin(), windows_.end(), win));
        settle([&] { return !listed(win); });
    }
    void move_resize(::Window win, int x, int y, int w, int h)
    {
        XMoveResizeWindow(dpy_, win, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        settle([] { return true; });
    }
    void to_desktop(::Window win, long desktop)
    {
        root_message(win, "_NET_WM_DESKTOP", desktop);
        settle([&] { return get_cardinals(probe_, win, "_NET_WM_DESKTOP") == std::vector<long>{desktop}; });
    }
    void switch_desktop(long desktop)
    {
        root_message(DefaultRootWindow(dpy_), "_NET_CURRENT_DESKTOP", desktop);
        settle([&] { return current_desktop() == desktop; });
    }
    void activate(::Window win)
    {
        root_message(win, "_NET_ACTIVE_WINDOW", 2);
        settle([&] { return active() == win; });
    }
    // After a burst: every change taken up by the window manager.
    bool finished(::Window active_window, long desktop)
    {
        XSync(dpy_, False);
        return wait_until([&] {
            std::vector<::Window> list = get_windows(probe_, DefaultRootWindow(probe_), "_NET_CLIENT_LIST");
            std::vector<::Window> mine = windows_;
            std::sort(list.begin(), list.end());
            std::sort(mine.begin(), mine.end());
            return std::includes(list.begin(), list.end(), mine.begin(), mine.end()) &&
                   active() == active_window && current_desktop() == desktop;
        });
    }

private:
    template <class Done>
    void settle(Done done)
    {
        XSync(dpy_, False);
        if (paced_) {
            EXPECT_TRUE(wait_until(done));
        }
    }
    void root_message(::Window win, const char* type, long value)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = win;
        ev.xclient.message_type = atom(dpy_, type);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = value;
        ev.xclient.data.l[1] = type == std::string("_NET_WM_DESKTOP") ? 2 : 0;
        XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureNotifyMask | SubstructureRedirectMask, &ev);
    }
    bool listed(::Window win) const
    {
        const std::vector<::Window> list = get_windows(probe_, DefaultRootWindow(probe_), "_NET_CLIENT_LIST");
        return std::find(list.begin(), list.end(), win) != list.end();
    }
    long current_desktop() const
    {
        const std::vector<long> v = get_cardinals(probe_, DefaultRootWindow(probe_), "_NET_CURRENT_DESKTOP");
        return v.empty() ? -1 : v[0];
    }
    ::Window active() const
    {
        const std::vector<::Window> w = get_windows(probe_, DefaultRootWindow(probe_), "_NET_ACTIVE_WINDOW");
        return w.empty() ? 0 : w[0];
    }

    ::Display* probe_;
    bool paced_;
    ::Display* dpy_;
    std::vector<::Window> windows_;
};

class Coalescing : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = kScreenW, .height = kScreenH, .window_manager = true});
    }

    void SetUp() override
    {
        request_desktop_count(dpy(), 3);
        request_desktop(dpy(), 0);
        ASSERT_TRUE(wait_until([&] {
            return get_cardinals(dpy(), server->root(), "_NET_NUMBER_OF_DESKTOPS") == std::vector<long>{3} &&
                   get_cardinals(dpy(), server->root(), "_NET_CURRENT_DESKTOP") == std::vector<long>{0};
        }));
    }

    Pictures pictures(const PanelParts& parts) const
    {
        const std::optional<Rect> t = window_rect(dpy(), parts.taskbar);
        const std::optional<Rect> p = window_rect(dpy(), parts.pager);
        if (!t || !p)
            return {};
        return {grab_pixels(dpy(), parts.taskbar, 0, 0, t->width, t->height),
                grab_pixels(dpy(), parts.pager, 0, 0, p->width, p->height)};
    }

    // The pictures of a panel started now: drawn whole from the server's current lists.
    Pictures fresh_pictures()
    {
        // One panel per screen: the fresh one takes over from the live one, whose pictures were read.
        PanelRun fresh(*server, PanelFiles{.config = kRightHalf}, {}, {"--replace"});
        const PanelParts parts = panel_parts(dpy(), fresh.dock());
        Pictures seen;
        // Drawn before the dock maps; shown once its first Expose is served.
        EXPECT_TRUE(wait_until([&] {
            seen = pictures(parts);
            return seen.taskbar.width > 0 && seen.pager.width > 0 && seen.pager.at(0, 0) == 0xEDEDED &&
                   seen.taskbar.at(0, kPanelH / 2) == 0x909090 && pictures(parts) == seen;
        }));
        return seen;
    }

    // The changes: windows come and go, are retitled many times, move, change desktop; the current
    // desktop goes away and back; one window is activated at the end.
    static ::Window play(Player& p)
    {
        const ::Window one = p.create("one", 40, 40, 300, 200);
        const ::Window two = p.create("two", 400, 100, 200, 300);
        const ::Window three = p.create("three", 100, 350, 500, 250);
        const ::Window four = p.create("four", 600, 50, 300, 300);
        const ::Window five = p.create("five", 200, 200, 250, 150);
        for (int i = 0; i < 12; ++i)
            p.retitle(i % 2 ? one : three, "title " + std::to_string(i));
        p.destroy(two);
        p.to_desktop(four, 1);
        p.move_resize(one, 500, 300, 400, 200);
        p.switch_desktop(1);
        p.retitle(four, "four on desktop 1");
        p.switch_desktop(0);
        p.retitle(three, "three, active");
        p.retitle(five, "");
        // Last: once the window manager has taken this up, it has taken up every change before it.
        p.activate(three);
        return three;
    }

    std::unique_ptr<PanelRun> panel;
};

// The live panel's pictures once they no longer change from one read to the next.
Pictures settled(const PanelParts& parts, const std::function<Pictures(const PanelParts&)>& read)
{
    Pictures last;
    int same = 0;
    wait_until([&] {
        const Pictures now = read(parts);
        same = now == last && now.taskbar.width > 0 ? same + 1 : 0;
        last = now;
        return same >= 10;
    });
    return last;
}

TEST_F(Coalescing, BurstEndsAsChangesOneAtATime)
{
    const auto read = [this](const PanelParts& p) { return pictures(p); };
    panel = std::make_unique<PanelRun>(*server, PanelFiles{.config = kLeftHalf});
    PanelParts parts = panel_parts(dpy(), panel->dock());
    ASSERT_NE(parts.taskbar, 0u);
    ASSERT_NE(parts.pager, 0u);

    Pictures one_at_a_time;
    {
        Player paced(dpy(), true);
        const ::Window active = play(paced);
        ASSERT_TRUE(paced.finished(active, 0));
        one_at_a_time = settled(parts, read);
        const Pictures want = fresh_pictures();
        EXPECT_TRUE(one_at_a_time == want) << "taskbar: " << diff(one_at_a_time.taskbar, want.taskbar)
                                           << "; pager: " << diff(one_at_a_time.pager, want.pager);
    }
    // The paced windows are gone with their connection; a live panel shows an empty desktop again.
    ASSERT_TRUE(wait_until([&] { return get_windows(dpy(), server->root(), "_NET_CLIENT_LIST").empty(); }));
    panel = std::make_unique<PanelRun>(*server, PanelFiles{.config = kLeftHalf}, Environment{},
                                       std::vector<std::string>{"--replace"});
    parts = panel_parts(dpy(), panel->dock());

    Player burst(dpy(), false);
    const ::Window active = play(burst);
    ASSERT_TRUE(burst.finished(active, 0));
    const Pictures seen = settled(parts, read);
    const Pictures want = fresh_pictures();
    EXPECT_TRUE(seen == want) << "taskbar: " << diff(seen.taskbar, want.taskbar)
                              << "; pager: " << diff(seen.pager, want.pager);
    // The window manager places and stacks the same windows the same way both times.
    EXPECT_TRUE(seen == one_at_a_time) << "taskbar: " << diff(seen.taskbar, one_at_a_time.taskbar)
                                       << "; pager: " << diff(seen.pager, one_at_a_time.pager);
}

}  // namespace
}  // namespace vestrik::test
