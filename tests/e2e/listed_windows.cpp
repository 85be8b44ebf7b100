// The taskbar against a root client list the test keeps itself, as no window manager would: windows
// destroyed while the list still names them (as between a window's end and the moment a busy window
// manager updates the list), and a list that changes its order.
#include "support/suite.h"
#include "support/panel_parts.h"
#include "support/panel_run.h"
#include "support/raw_props.h"

namespace vestrik::test {
namespace {

constexpr std::uint32_t kBg = 0xEDEDED;
constexpr std::uint32_t kBorder = 0x909090;
constexpr int kMid = 16;

enum class Touch { click, hover, active };

class ListedWindows : public ServerSuite {
protected:
    // No window manager: the test keeps the root's client list itself.
    static void SetUpTestSuite() { start_server({.width = 1024, .height = 768}); }
};

class VanishedWindows : public ListedWindows, public ::testing::WithParamInterface<Touch> {};

TEST_P(VanishedWindows, DestroyedWindowsLeaveNothingBehind)
{
    PanelRun panel(*server, {.config = "clock_on 0\ntaskbar { max_size 150 }\n"});
    const ::Window bar = panel_parts(dpy(), panel.dock()).taskbar;
    ASSERT_NE(bar, 0u);
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(TestClientOptions{.title = "gone " + std::to_string(i)}));
        ids.push_back(clients.back()->window());
    }
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", ids);
    ASSERT_TRUE(wait_until([&] { return taskbar_buttons_at(dpy(), bar, {0, 151, 302}); }));

    for (auto& client : clients)
        client->destroy();
    const std::optional<Rect> r = window_rect(dpy(), bar);
    ASSERT_TRUE(r);
    switch (GetParam()) {
    case Touch::click:
        pointer_click(dpy(), r->x + 20, r->y + kMid);
        pointer_click(dpy(), r->x + 171, r->y + kMid, 3);
        break;
    case Touch::hover:
        for (int x : {20, 171, 322})
            pointer_move(dpy(), r->x + x, r->y + kMid);
        break;
    case Touch::active:
        set_raw32(dpy(), root(), "_NET_ACTIVE_WINDOW", "WINDOW", {ids[1]});
        break;
    }
    XSync(dpy(), False);

    // The list still names all three; their buttons are gone all the same, and the panel lives on.
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), bar, 0, kMid) == kBg; }));
    EXPECT_TRUE(panel.process().running());
    // A window that comes later gets its button as usual.
    TestClient next({.title = "next"});
    ids.push_back(next.window());
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", ids);
    EXPECT_TRUE(wait_until([&] { return read_pixel(dpy(), bar, 0, kMid) == kBorder; }));
    EXPECT_TRUE(panel.process().running());
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", std::vector<std::uint64_t>{});
    set_raw32(dpy(), root(), "_NET_ACTIVE_WINDOW", "WINDOW", std::vector<std::uint64_t>{});
}

// Whatever order the list comes in, each button keeps the place its window first had; a new window
// comes last.
TEST_F(ListedWindows, ButtonsKeepTheirPlacesWhateverTheListsOrder)
{
    PanelRun panel(*server, {.config = "clock_on 0\ntaskbar { max_size 150 }\n"});
    const ::Window bar = panel_parts(dpy(), panel.dock()).taskbar;
    ASSERT_NE(bar, 0u);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<TestClient>(TestClientOptions{.title = "w" + std::to_string(i)}));
    auto id = [&](int i) -> std::uint64_t { return clients[static_cast<std::size_t>(i)]->window(); };
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", {id(0), id(1), id(2)});
    ASSERT_TRUE(wait_until([&] { return taskbar_buttons_at(dpy(), bar, {0, 151, 302}); }));
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", {id(2), id(0), id(1)});
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", {id(3), id(1), id(2), id(0)});
    ASSERT_TRUE(wait_until([&] { return taskbar_buttons_at(dpy(), bar, {0, 151, 302, 453}); }));

    const std::optional<Rect> r = window_rect(dpy(), bar);
    ASSERT_TRUE(r);
    RootMessageWatcher watcher;
    for (int i = 0; i < 4; ++i) {
        pointer_click(dpy(), r->x + 151 * i + 20, r->y + kMid);
        const std::optional<XClientMessageEvent> message = watcher.next("_NET_ACTIVE_WINDOW");
        ASSERT_TRUE(message) << "button " << i;
        EXPECT_EQ(message->window, id(i)) << "button " << i;
    }
    set_raw32(dpy(), root(), "_NET_CLIENT_LIST", "WINDOW", std::vector<std::uint64_t>{});
}

INSTANTIATE_TEST_SUITE_P(Touches, VanishedWindows, ::testing::Values(Touch::click, Touch::hover, Touch::active),
                         [](const auto& info) {
                             switch (info.param) {
                             case Touch::click: return std::string("Click");
                             case Touch::hover: return std::string("Hover");
                             case Touch::active: return std::string("Active");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace vestrik::test
