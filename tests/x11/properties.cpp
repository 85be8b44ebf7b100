// Atoms, typed property reads and writes, and the window-manager messages, against a real server.
#include "support/harness.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vestrik;

class Properties : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test::XServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // The code under test gets a connection of its own, as the panel has.
    void SetUp() override
    {
        display = XOpenDisplay(server->display_name().c_str());
        ASSERT_NE(display, nullptr);
        DisplayState& ds = display_state();
        ds.display = display;
        ds.screen = DefaultScreen(display);
        ds.root = RootWindow(display, ds.screen);
        intern_atoms();
        window = XCreateSimpleWindow(display, ds.root, 0, 0, 10, 10, 0, 0, 0);
    }
    void TearDown() override
    {
        XDestroyWindow(display, window);
        XDeleteProperty(display, display_state().root, atoms().net_number_of_desktops);
        XDeleteProperty(display, display_state().root, atoms().net_current_desktop);
        XSync(display, False);
        display_state() = DisplayState{};
        XCloseDisplay(display);
    }

    ::Atom atom(const char* name) { return XInternAtom(display, name, False); }

    void put(::Atom property, ::Atom type, int format, const void* data, int count, ::Window on = 0)
    {
        XChangeProperty(display, on ? on : window, property, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), count);
    }

    static std::unique_ptr<test::XServer> server;
    ::Display* display = nullptr;
    ::Window window = 0;
};
std::unique_ptr<test::XServer> Properties::server;

TEST_F(Properties, EveryAtomIsInternedUnderItsName)
{
    std::set<std::string> names;
    for (const AtomName& row : atom_names()) {
        EXPECT_NE(atoms().*row.field, 0u) << row.name;
        EXPECT_EQ(atoms().*row.field, atom(row.name)) << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), 34u);
    EXPECT_EQ(atoms().net_wm_window_type_dock, atom("_NET_WM_WINDOW_TYPE_DOCK"));
}

TEST_F(Properties, ListReadersCheckTypeAndFormat)
{
    ::Atom p = atom("VESTRIK_TEST");
    const long values[] = {1, 2, 0xFFFFFFFFl};
    const char bytes[] = "abcdefghijklmnop";

    put(p, XA_CARDINAL, 32, values, 3);
    EXPECT_EQ(get_cardinal_list(window, p), (std::vector<unsigned long>{1, 2, 0xFFFFFFFFul}));
    EXPECT_EQ(get_cardinal_list(window, p, 2), (std::vector<unsigned long>{1, 2}));
    EXPECT_EQ(get_cardinal(window, p), 1ul);
    EXPECT_EQ(get_window_list(window, p), std::nullopt) << "CARDINAL read as WINDOW";
    EXPECT_EQ(get_atom_list(window, p), std::nullopt) << "CARDINAL read as ATOM";

    put(p, XA_CARDINAL, 8, bytes, 16);
    EXPECT_EQ(get_cardinal_list(window, p), std::nullopt) << "CARDINAL of format 8";
    EXPECT_EQ(get_cardinal(window, p), std::nullopt);

    put(p, XA_CARDINAL, 32, values, 0);
    EXPECT_EQ(get_cardinal_list(window, p), std::vector<unsigned long>{}) << "empty list is a list";
    EXPECT_EQ(get_cardinal(window, p), std::nullopt) << "no first item";

    XDeleteProperty(display, window, p);
    EXPECT_EQ(get_cardinal_list(window, p), std::nullopt) << "missing property";
    EXPECT_EQ(get_cardinal(window, p), std::nullopt);

    const long windows[] = {static_cast<long>(window), 7};
    put(p, XA_WINDOW, 32, windows, 2);
    EXPECT_EQ(get_window(window, p), window);
    put(p, XA_ATOM, 32, windows, 2);
    EXPECT_EQ(get_atom_list(window, p, 5), (std::vector<unsigned long>{window, 7}));
}

TEST_F(Properties, GeneralReaderReportsMemoryLayoutAndHonoursTheLimit)
{
    ::Atom p = atom("VESTRIK_TEST");
    std::vector<long> many(10, 5);
    put(p, XA_CARDINAL, 32, many.data(), 10);

    std::optional<WindowProperty> whole = get_window_property(window, p, XA_CARDINAL);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->type, XA_CARDINAL);
    EXPECT_EQ(whole->format, 64);
    EXPECT_EQ(whole->size, 80u);

    std::optional<WindowProperty> limited = get_window_property(window, p, XA_CARDINAL, 8);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size, 16u) << "8 bytes of the property are two items";

    std::optional<WindowProperty> missing = get_window_property(window, atom("VESTRIK_NONE"), XA_CARDINAL);
    ASSERT_TRUE(missing) << "a missing property is a successful read";
    EXPECT_EQ(missing->type, static_cast<::Atom>(None));
    EXPECT_EQ(missing->size, 0u);
    EXPECT_EQ(missing->data, nullptr);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_window_property(window, 0, XA_CARDINAL), std::nullopt);
    EXPECT_EQ(get_cardinal(window, 0), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "bad usage in get_window_property\nbad usage in get_window_property\n");
}

TEST_F(Properties, TextReaders)
{
    ::Atom p = atom("VESTRIK_TEST");
    put(XA_WM_NAME, XA_STRING, 8, "hello", 5);
    std::optional<std::string> name = get_string_property(window, XA_WM_NAME);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "hello");
    EXPECT_EQ(get_string_property(window, XA_WM_NAME, 3), "hel");
    EXPECT_EQ(get_utf8_property(window, XA_WM_NAME), std::nullopt) << "STRING read as UTF8_STRING";

    put(p, atoms().utf8_string, 8, "caf\xc3\xa9", 5);
    EXPECT_EQ(get_utf8_property(window, p), "caf\xc3\xa9");
    put(p, atoms().utf8_string, 16, "abcd", 2);
    EXPECT_EQ(get_utf8_property(window, p), std::nullopt) << "format 16";
    put(p, atoms().utf8_string, 8, "", 0);
    EXPECT_EQ(get_utf8_property(window, p), "");
    XDeleteProperty(display, window, p);
    EXPECT_EQ(get_utf8_property(window, p), std::nullopt) << "missing";
}

TEST_F(Properties, RootDesktopCountAndCurrentDesktop)
{
    EXPECT_EQ(get_desktop_count(), std::nullopt);
    const long count = 4, current = 2;
    put(atoms().net_number_of_desktops, XA_CARDINAL, 32, &count, 1, display_state().root);
    put(atoms().net_current_desktop, XA_CARDINAL, 32, &current, 1, display_state().root);
    EXPECT_EQ(get_desktop_count(), 4u);
    EXPECT_EQ(get_current_desktop(), 2u);
}

TEST_F(Properties, WritersStoreWhatTheyAreGiven)
{
    set_string_property(window, XA_WM_NAME, "Panel");
    const unsigned long states[] = {atoms().net_wm_state_sticky, atoms().net_wm_state_above};
    set_atom_property(window, atoms().net_wm_state, states);
    const unsigned long strut[] = {0, 0, 0, 24};
    set_cardinal_property(window, atoms().net_wm_strut, strut);

    ::Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, window, XA_WM_NAME, 0, 100, False, AnyPropertyType, &type, &format,
                                 &items, &after, &data),
              Success);
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(format, 8);
    ASSERT_EQ(items, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 6), std::string("Panel", 6));

    EXPECT_EQ(get_atom_list(window, atoms().net_wm_state),
              (std::vector<unsigned long>{atoms().net_wm_state_sticky, atoms().net_wm_state_above}));
    EXPECT_EQ(get_cardinal_list(window, atoms().net_wm_strut), (std::vector<unsigned long>{0, 0, 0, 24}));
}

// A test client owns the managed window; a root watcher plays the window manager.
class Messages : public Properties {
protected:
    void expect_message(const std::optional<XClientMessageEvent>& m, ::Window on, ::Atom type,
                        std::vector<long> words)
    {
        ASSERT_TRUE(m) << "no ClientMessage arrived";
        EXPECT_EQ(m->window, on);
        EXPECT_EQ(m->message_type, type);
        EXPECT_EQ(m->format, 32);
        EXPECT_EQ(std::vector<long>(m->data.l, m->data.l + 5), words);
    }
};

TEST_F(Messages, CarryTheirDataWords)
{
    test::TestClient client({.map = false});
    test::RootMessageWatcher watcher;
    request_window_desktop(client.window(), 3);
    XFlush(display);
    expect_message(watcher.next("_NET_WM_DESKTOP"), client.window(), atoms().net_wm_desktop, {3, 2, 0, 0, 0});
    request_current_desktop(1);
    XFlush(display);
    expect_message(watcher.next("_NET_CURRENT_DESKTOP"), display_state().root, atoms().net_current_desktop,
                   {1, 0, 0, 0, 0});
    request_window_close(client.window());
    XFlush(display);
    expect_message(client.next_client_message(), client.window(), atoms().wm_protocols,
                   {static_cast<long>(atoms().wm_delete_window), 0, 0, 0, 0});
}

}  // namespace

namespace {

// Long lists read in parts: a range at an offset with the count of what follows, and the tail of a list
// longer than asked for (the top of a stacking list), read without fetching the rest.
TEST_F(Properties, ListRangesAndTails)
{
    std::vector<long> ids(70000);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<long>(i + 1);
    put(atoms().net_client_list_stacking, XA_WINDOW, 32, ids.data(), static_cast<int>(ids.size()));
    XSync(display, False);

    std::optional<std::vector<unsigned long>> tail =
        get_window_list_tail(window, atoms().net_client_list_stacking, 65536);
    ASSERT_TRUE(tail);
    ASSERT_EQ(tail->size(), 65536u);
    EXPECT_EQ(tail->front(), 70000u - 65536u + 1u);
    EXPECT_EQ(tail->back(), 70000u);
    tail = get_window_list_tail(window, atoms().net_client_list_stacking, 100000);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->size(), 70000u);
    EXPECT_EQ(tail->front(), 1u);

    std::optional<ListRange> range = get_window_range(window, atoms().net_client_list_stacking, 1000, 3);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->items, (std::vector<unsigned long>{1001, 1002, 1003}));
    EXPECT_EQ(range->items_after, 70000u - 1003u);
    // Another type, or a missing property, is no list.
    EXPECT_FALSE(get_cardinal_range(window, atoms().net_client_list_stacking, 0, 2));
    EXPECT_FALSE(get_window_list_tail(window, atoms().net_client_list, 10));
}

}  // namespace
