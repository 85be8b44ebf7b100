// The client window table against a real server: the groups' read rules, the icon choice, the watch on
// a window's events, and ids that name no window.
#include "support/suite.h"
#include "support/panel_events.h"
#include "support/raw_props.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/log.h"
#include "core/xerror.h"
#include "panel/client_table.h"

namespace vestrik::test {
namespace {

class ClientTable : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        start_server();
        ASSERT_EQ(display_open(), 0);
        XSetErrorHandler(x_error_handler);
        intern_atoms();
        client_table_set_hooks({count_taskbar, count_pager, count_title});
    }
    static inline int taskbar_refreshes = 0;
    static inline int pager_refreshes = 0;
    static void count_taskbar() { ++taskbar_refreshes; }
    static void count_pager() { ++pager_refreshes; }
    static void count_title(::Window) { ++taskbar_refreshes; }

    static bool pump_until(const std::function<bool()>& done) { return pump_panel_events_until(done); }
    // The clients of a test are gone with it; their ids come back with the next connections, so the
    // records must have been dropped by then, as the panel does in its event loop.
    void TearDown() override { EXPECT_TRUE(pump_until([] { return client_tree().empty(); })); }
};

// A title is the window's own by default; asking for icon names first reads every title again.
TEST_F(ClientTable, TitlesPreferIconNamesAndFollowChanges)
{
    struct Restore {
        ~Restore() { client_table_set_title_source(ClientTitleSource::kWindowName); }
    } restore;
    TestClient app({.title = "Editor", .map = false});
    set_raw8(app.display(), app.window(), "_NET_WM_ICON_NAME", "UTF8_STRING", "Ed");
    ClientWindow* c = client_get(app.window());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(client_get(app.window()), c);
    ASSERT_TRUE(client_title(c));
    EXPECT_EQ(c->title, "Editor");
    client_table_set_title_source(ClientTitleSource::kIconName);
    ASSERT_TRUE(client_title(c));
    EXPECT_EQ(c->title, "Ed");

    set_raw8(app.display(), app.window(), "_NET_WM_ICON_NAME", "UTF8_STRING", "Ed2");
    const int before = taskbar_refreshes;
    ASSERT_TRUE(pump_until([&] { return taskbar_refreshes > before; }));
    ASSERT_TRUE(client_title(c));
    EXPECT_EQ(c->title, "Ed2");

    // A name looked for after the shown one changes nothing (no re-read, no redraw); the shown one does.
    set_raw8(app.display(), app.window(), "_NET_WM_NAME", "UTF8_STRING", "Editor 2");
    set_raw8(app.display(), app.window(), "_NET_WM_VISIBLE_NAME", "UTF8_STRING", "Editor 2 (1)");
    set_raw8(app.display(), app.window(), "_NET_WM_VISIBLE_ICON_NAME", "UTF8_STRING", "Ed 2 (1)");
    const int second = taskbar_refreshes;
    ASSERT_TRUE(pump_until([&] { return taskbar_refreshes > second; }));
    EXPECT_EQ(taskbar_refreshes, second + 1);
    ASSERT_TRUE(client_title(c));
    EXPECT_EQ(c->title, "Ed 2 (1)");
    // Its deletion falls back to the next name.
    XDeleteProperty(app.display(), app.window(), XInternAtom(app.display(), "_NET_WM_VISIBLE_ICON_NAME", False));
    XSync(app.display(), False);
    ASSERT_TRUE(pump_until([&] { return (c->valid & kClientTitle) == 0; }));
    ASSERT_TRUE(client_title(c));
    EXPECT_EQ(c->title, "Ed2");

    // Without any name the group fails, and is not asked again until a name changes.
    TestClient nameless({.title = "", .map = false});
    XDeleteProperty(nameless.display(), nameless.window(), atoms().wm_name);
    XDeleteProperty(nameless.display(), nameless.window(), XInternAtom(nameless.display(), "_NET_WM_NAME", False));
    XSync(nameless.display(), False);
    ClientWindow* n = client_get(nameless.window());
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(client_title(n));
    EXPECT_EQ(n->tried & kClientTitle, kClientTitle);

    // A title of megabytes is kept only up to the limit.
    set_raw8(nameless.display(), nameless.window(), "WM_NAME", "STRING", std::string(3u << 20, 'x'));
    ASSERT_TRUE(pump_until([&] { return (n->tried & kClientTitle) == 0; }));
    ASSERT_TRUE(client_title(n));
    EXPECT_EQ(n->title->size(), kClientTitleByteLimit);
}

TEST_F(ClientTable, TypeStateAndDesktopRules)
{
    TestClient dialog({.window_types = {"_NET_WM_WINDOW_TYPE_DIALOG"}, .map = false});
    TestClient both({.window_types = {"_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL"}, .map = false});
    TestClient plain({.map = false});
    TestClient empty({.map = false});
    set_raw32(empty.display(), empty.window(), "_NET_WM_WINDOW_TYPE", "ATOM", {});

    struct Case {
        const TestClient* client;
        int special;
    } cases[] = {{&dialog, 1}, {&both, 0}, {&plain, 0}, {&empty, 1}};
    for (const Case& k : cases) {
        ClientWindow* c = client_get(k.client->window());
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(client_type(c));
        EXPECT_EQ(c->special, k.special);
    }

    ClientWindow* c = client_get(plain.window());
    EXPECT_TRUE(client_state(c));   // no property: valid, not hidden
    EXPECT_EQ(c->hidden, 0);
    EXPECT_FALSE(client_desktop(c));
    set_raw32(plain.display(), plain.window(), "_NET_WM_STATE", "ATOM",
              {XInternAtom(plain.display(), "_NET_WM_STATE_HIDDEN", False)});
    plain.set_cardinal("_NET_WM_DESKTOP", 3);
    // The state is read again as soon as it changes (the taskbar shows a change of attention at once);
    // the desktop at its next use.
    ASSERT_TRUE(pump_until([&] { return c->hidden && (c->tried & kClientDesktop) == 0; }));
    EXPECT_TRUE(client_state(c));
    EXPECT_EQ(c->hidden, 1);
    ASSERT_TRUE(client_desktop(c));
    EXPECT_EQ(c->desktop, 3u);
}

// Each size asked gets its own icon, filling the box: shrunk from the smallest image that covers it,
// else grown from the largest; kept until the icon changes.
TEST_F(ClientTable, IconIsChosenAndScaledForEachSizeAsked)
{
    auto image = [](std::vector<long>& list, long size, long colour) {
        list.push_back(size);
        list.push_back(size);
        list.insert(list.end(), static_cast<std::size_t>(size * size), colour);
    };
    std::vector<long> three, small;
    // Full channels: a shrunk channel of 2 may come out as 1.
    image(three, 16, 0xFFFF0000);
    image(three, 32, 0xFF00FF00);
    image(three, 48, 0xFF0000FF);
    image(small, 16, 0xFFFFFF00);
    TestClient a({.icon = three, .map = false});
    TestClient b({.icon = small, .map = false});

    struct Case {
        unsigned size;
        int width;
        std::uint32_t pixel;
    } cases[] = {{32, 32, 0xFF00FF00}, {16, 16, 0xFFFF0000}, {24, 24, 0xFF00FF00}, {40, 40, 0xFF0000FF},
                 {64, 64, 0xFF0000FF}};
    ClientWindow* ca = client_get(a.window());
    for (const Case& k : cases) {
        ASSERT_TRUE(client_icon(ca, k.size, k.size)) << k.size;
        EXPECT_EQ(ca->icon_width, k.width) << k.size;
        EXPECT_EQ(ca->icon_height, k.width) << k.size;
        ASSERT_EQ(ca->icon_pixels.size(), static_cast<std::size_t>(k.width * k.width)) << k.size;
        EXPECT_EQ(ca->icon_pixels.front(), k.pixel) << k.size;
        EXPECT_EQ(ca->icon_pixels.back(), k.pixel) << k.size;
    }
    EXPECT_LE(ca->icons.size(), kClientIconSizes);
    // Asked again, a size is answered from the record.
    ASSERT_TRUE(client_icon(ca, 64, 64));
    const std::uint32_t* kept = ca->icon_pixels.data();
    ASSERT_TRUE(client_icon(ca, 40, 40));
    ASSERT_TRUE(client_icon(ca, 64, 64));
    EXPECT_EQ(ca->icon_pixels.data(), kept);
    // A new icon is read anew at every size.
    std::vector<long> white;
    image(white, 16, 0xFFFFFFFF);
    set_raw32(a.display(), a.window(), "_NET_WM_ICON", "CARDINAL", {white.begin(), white.end()});
    ASSERT_TRUE(pump_until([&] { return (ca->valid & kClientIcon) == 0; }));
    for (unsigned size : {16u, 64u}) {
        ASSERT_TRUE(client_icon(ca, size, size));
        EXPECT_EQ(ca->icon_width, static_cast<int>(size));
        EXPECT_EQ(ca->icon_pixels.front(), 0xFFFFFFFFu);
    }

    ClientWindow* cb = client_get(b.window());
    ASSERT_TRUE(client_icon(cb, 32, 32));   // only 16 offered: grown
    EXPECT_EQ(cb->icon_width, 32);
    EXPECT_EQ(cb->icon_pixels.size(), 32u * 32u);
    EXPECT_EQ(cb->icon_pixels.front(), 0xFFFFFF00u);
    ASSERT_TRUE(client_icon(cb, 16, 16));
    EXPECT_EQ(cb->icon_width, 16);

    TestClient hostile({.icon = std::vector<long>{1L << 31, 1L << 31, 5, 6}, .map = false});
    ClientWindow* ch = client_get(hostile.window());
    EXPECT_FALSE(client_icon(ch, 16, 16));
    EXPECT_FALSE(client_icon(ch, 32, 32));
    EXPECT_TRUE(ch->icon_pixels.empty());
}

// A first image larger than any panel uses (1100 x 1100, about 10 MB as Xlib delivers it) does not
// hide the small images after it, and is itself never fetched or shrunk.
TEST_F(ClientTable, LargeFirstIconImageIsSteppedOver)
{
    std::vector<long> icon{1100, 1100};
    icon.insert(icon.end(), 1100 * 1100, 0xFF0000AA);
    for (long size : {16L, 24L}) {
        icon.push_back(size);
        icon.push_back(size);
        icon.insert(icon.end(), static_cast<std::size_t>(size * size), 0xFF000000 | size);
    }
    TestClient big({.icon = icon, .map = false});
    ClientWindow* c = client_get(big.window());
    ASSERT_TRUE(client_icon(c, 16, 16));
    EXPECT_EQ(c->icon_width, 16);
    EXPECT_EQ(c->icon_pixels.size(), 16u * 16u);
    EXPECT_EQ(c->icon_pixels.back(), 0xFF000010u);

    // Alone, it is too large to use: no icon rather than 10 MB read to draw 16 x 16 pixels.
    icon.resize(2 + 1100 * 1100);
    TestClient alone({.icon = icon, .map = false});
    EXPECT_FALSE(client_icon(client_get(alone.window()), 16, 16));
}

int saved_destroys = 0;
int count_destroy(void*, XEvent*)
{
    ++saved_destroys;
    return 0;
}

TEST_F(ClientTable, DestroyDropsTheRecordAndHandsTheEventOn)
{
    TestClient app({.map = false});
    const ::Window w = app.window();
    handler_install(w, DestroyNotify, nullptr, count_destroy);
    ClientWindow* c = client_get(w);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(client_geometry(c));
    EXPECT_EQ(c->width, 200u);
    EXPECT_EQ(c->x, 100);

    app.destroy();
    ASSERT_TRUE(pump_until([&] { return client_tree().find(w) == nullptr; }));
    EXPECT_EQ(saved_destroys, 1);
}

// Reading many windows at once gives the records that reading each alone gives: every case is made
// twice, one twin read in the batch, the other group by group. Ids that name no window get no record
// and no error in the log.
TEST_F(ClientTable, BatchedReadGivesTheRecordsOfSingleReads)
{
    std::vector<long> icons{16, 16};
    icons.insert(icons.end(), 16 * 16, 0xFFFF0000);
    icons.insert(icons.end(), {32, 32});
    icons.insert(icons.end(), 32 * 32, 0xFF00FF00);
    struct Case {
        const char* name;
        TestClientOptions options;
        std::function<void(TestClient&)> more;
    };
    const auto atom = [](TestClient& c, const char* name) { return XInternAtom(c.display(), name, False); };
    const Case cases[] = {
        {"icon and names", {.title = "Editor", .icon = icons, .desktop = 2},
         [](TestClient& c) { set_raw8(c.display(), c.window(), "_NET_WM_ICON_NAME", "UTF8_STRING", "Ed"); }},
        {"hidden, asks for attention, urgent", {.title = "Mail", .desktop = 0xFFFFFFFF},
         [&](TestClient& c) {
             set_raw32(c.display(), c.window(), "_NET_WM_STATE", "ATOM",
                       {atom(c, "_NET_WM_STATE_HIDDEN"), atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION")});
             set_raw32(c.display(), c.window(), "WM_HINTS", "WM_HINTS", {XUrgencyHint});
         }},
        {"STRING title only", {.title = "old"},
         [&](TestClient& c) { XDeleteProperty(c.display(), c.window(), atom(c, "_NET_WM_NAME")); }},
        {"icon pixmap with a mask", {.title = "Term"},
         [](TestClient& c) {
             ::Display* d = c.display();
             const ::Pixmap icon = XCreatePixmap(d, c.window(), 20, 12, DefaultDepth(d, DefaultScreen(d)));
             const ::Pixmap mask = XCreatePixmap(d, c.window(), 20, 12, 1);
             GC gc = XCreateGC(d, icon, 0, nullptr);
             XSetForeground(d, gc, 0x3366CC);
             XFillRectangle(d, icon, gc, 0, 0, 20, 12);
             XFreeGC(d, gc);
             gc = XCreateGC(d, mask, 0, nullptr);
             XSetForeground(d, gc, 0);
             XFillRectangle(d, mask, gc, 0, 0, 20, 12);
             XSetForeground(d, gc, 1);
             XFillRectangle(d, mask, gc, 2, 2, 10, 6);
             XFreeGC(d, gc);
             XWMHints hints{};
             hints.flags = IconPixmapHint | IconMaskHint;
             hints.icon_pixmap = icon;
             hints.icon_mask = mask;
             XSetWMHints(d, c.window(), &hints);
         }},
        {"dialog", {.window_types = {"_NET_WM_WINDOW_TYPE_DIALOG"}}, nullptr},
        {"hostile icon", {.icon = std::vector<long>{1L << 31, 1L << 31, 5, 6}}, nullptr},
    };
    std::vector<std::unique_ptr<TestClient>> batched, single;
    std::vector<unsigned long> listed{0x7abcdef, display_state().root, 0};
    for (const Case& k : cases)
        for (auto* twins : {&batched, &single}) {
            TestClientOptions options = k.options;
            options.map = false;
            auto& c = *twins->emplace_back(std::make_unique<TestClient>(options));
            if (k.more)
                k.more(c);
            XSync(c.display(), False);
        }
    for (const auto& c : batched)
        listed.push_back(c->window());
    listed.push_back(batched.front()->window());   // listed twice, read once

    std::vector<std::string> logged;
    log_set_sink([&](int, std::string_view line) { logged.emplace_back(line); });
    const unsigned box[] = {24};
    client_table_read(listed, box);
    XSync(display_state().display, False);
    log_set_sink({});
    EXPECT_TRUE(logged.empty()) << logged.front();
    EXPECT_EQ(client_find(0x7abcdef), nullptr);
    EXPECT_EQ(client_find(display_state().root), nullptr);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ClientWindow* b = client_find(batched[i]->window());
        ASSERT_NE(b, nullptr);
        ClientWindow* s = client_get(single[i]->window());
        ASSERT_NE(s, nullptr);
        client_type(s);
        client_state(s);
        // The parts read no more of a special window.
        if (!s->special) {
            client_geometry(s);
            client_desktop(s);
            client_title(s);
            client_hints(s);
            client_icon(s, 24, 24);
        }
        EXPECT_EQ(b->valid, s->valid);
        EXPECT_EQ(b->tried, s->tried);
        EXPECT_EQ(b->special, s->special);
        EXPECT_EQ(b->hidden, s->hidden);
        EXPECT_EQ(b->attention, s->attention);
        EXPECT_EQ(b->urgent, s->urgent);
        EXPECT_EQ(b->desktop, s->desktop);
        EXPECT_EQ(b->title, s->title);
        EXPECT_EQ(b->title_source, s->title_source);
        EXPECT_EQ(std::tie(b->x, b->y, b->width, b->height), std::tie(s->x, s->y, s->width, s->height));
        ASSERT_EQ(b->icons.size(), s->icons.size());
        if (!s->special) {
            // The batch left the icon ready: asking for it reads nothing more.
            EXPECT_EQ(client_icon(b, 24, 24), client_icon(s, 24, 24));
            EXPECT_EQ(b->icons.size(), s->icons.size());
            EXPECT_EQ(std::tie(b->icon_width, b->icon_height), std::tie(s->icon_width, s->icon_height));
            EXPECT_TRUE(std::equal(b->icon_pixels.begin(), b->icon_pixels.end(), s->icon_pixels.begin(),
                                   s->icon_pixels.end()));
            const std::string_view name = cases[i].name;
            EXPECT_EQ(!b->icon_pixels.empty(), name == "icon and names" || name == "icon pixmap with a mask");
        }
    }
    // The record is watched as one made alone: a title change is followed.
    ClientWindow* editor = client_find(batched.front()->window());
    batched.front()->set_title("Other");
    ASSERT_TRUE(pump_until([&] { return client_title(editor) && editor->title == "Other"; }));
}

TEST_F(ClientTable, IdsOfNoClientGetNoRecord)
{
    TestClient brief({.map = false});
    const ::Window gone = brief.window();
    brief.destroy();
    EXPECT_EQ(client_get(gone), nullptr);
    EXPECT_EQ(client_get(0x7abcdef), nullptr);
    EXPECT_EQ(client_get(0), nullptr);
    EXPECT_EQ(client_get(display_state().root), nullptr);
    EXPECT_EQ(client_tree().find(gone), nullptr);
}

}  // namespace
}  // namespace vestrik::test
