// What a title change costs the taskbar, in X requests on the panel's connection: one retitled button is
// read, cleared and copied again; a button too narrow for any title costs nothing at all.
#include "support/suite.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "panel/client_table.h"
#include "panel/taskbar.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

namespace vestrik::test {
namespace {

constexpr int kWindows = 100;
constexpr int kHeight = 24;

class TaskbarTitleCost : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server({.width = 1024, .height = 768});
        ::Display* d = server->display();
        for (int i = 0; i < kWindows; ++i) {
            clients.push_back(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0));
            set_title(clients.back(), "window " + std::to_string(i));
        }
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(clients.data()), kWindows);
        XSync(d, False);

        ASSERT_TRUE(start_panel_layers());
        client_table_set_hooks({[] { taskbar->window_changed(kWindowListed); }, [] {},
                                [](::Window w) { taskbar->window_retitled(w); }});
        const DisplayState& ds = display_state();
        const ::Window dock = XCreateSimpleWindow(ds.display, ds.root, 0, 768 - kHeight, 1024, kHeight, 0, 0, 0);
        XMapWindow(ds.display, dock);
        const DockPlacement placement{{0, 768 - kHeight, 1024, kHeight}, PanelEdge::kBottom, {0, 0, 1024, 768}};
        taskbar = taskbar_new(PartContext{dock, kHeight, 0xEDEDED, placement, {}}, TaskbarSettings{}, {});
        taskbar->resize(1024);
        XMapSubwindows(ds.display, dock);  // as the panel does once its parts are built
        requests_for_events();
    }

    // The taskbar goes before the dispatch table its handlers are in.
    static void TearDownTestSuite()
    {
        taskbar.reset();
        ServerSuite::TearDownTestSuite();
    }

    // Sets the name the taskbar looks for first, as a window manager like openbox does.
    static void set_title(::Window w, const std::string& title)
    {
        ::Display* d = server->display();
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_VISIBLE_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XSync(d, False);
    }

    // Handles every event that has arrived, as the main loop does, and the drawing it calls for once the
    // queue is drained; returns the requests that sent (the sync that collects the events aside).
    static unsigned long requests_for_events()
    {
        ::Display* d = display_state().display;
        XSync(d, False);
        const unsigned long before = NextRequest(d);
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            dispatch_event(&ev);
        }
        taskbar->redraw_dirty();
        XFlush(d);
        return NextRequest(d) - before;
    }

    static inline std::vector<::Window> clients;
    static inline std::unique_ptr<Part> taskbar;
};

TEST_F(TaskbarTitleCost, OnlyButtonsThatShowATitlePayForItsChange)
{
    // 100 buttons on 1024 pixels have no room for a title.
    set_title(clients[7], "a new title");
    EXPECT_EQ(requests_for_events(), 0u);

    // 151 pixels each: the title shows. Its change is one GetProperty and one ClearArea, then the
    // Expose that comes back copies the button (one PutImage).
    taskbar->resize(kWindows * 151);
    requests_for_events();
    set_title(clients[2], "another title");  // its button lies inside the screen, so it is exposed
    EXPECT_EQ(requests_for_events(), 2u);
    EXPECT_EQ(requests_for_events(), 1u);
    EXPECT_EQ(requests_for_events(), 0u);
}

}  // namespace
}  // namespace vestrik::test
