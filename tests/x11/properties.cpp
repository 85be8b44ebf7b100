// Atoms, typed property reads and writes, and the window-manager messages, against a real server.
#include "support/suite.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/properties.h"
#include "panel/client_table.h"
#include "panel/root_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vestrik;

// Fixture shared by the property tests and by Messages: the server starts once for the suite, and
// each test gets a fresh connection, the global display state filled from it, and an unmapped
// 10×10 child of the root as the usual target for properties.
class Properties : public test::ServerSuite {
protected:
    // Runs once before any test of the suite, so every test talks to the same server, and root
    // properties left by one test can be seen by the next unless TearDown removes them.
    static void SetUpTestSuite() { start_server(); }

    // The code under test gets a connection of its own, as the panel has.
    void SetUp() override
    {
        // A separate connection per test: nothing queued or selected by an earlier test carries
        // over.
        display = XOpenDisplay(server->display_name().c_str());
        // ASSERT in SetUp returns from SetUp only; gtest then skips the test body, so later steps
        // never see a null display.
        ASSERT_NE(display, nullptr);
        // The code under test reads the display, screen and root from this shared state, so it
        // must be filled before intern_atoms runs and before any reader or writer is called.
        DisplayState& ds = display_state();
        ds.display = display;
        ds.screen = DefaultScreen(display);
        ds.root = RootWindow(display, ds.screen);
        intern_atoms();
        // Never mapped: properties can be set and read on it without any mapping or exposure
        // events.
        window = XCreateSimpleWindow(display, ds.root, 0, 0, 10, 10, 0, 0, 0);
    }
    // Properties on the test window vanish with it, but root properties outlive connections, so
    // the two desktop properties some tests put on the root are deleted here;
    // RootDesktopCountAndCurrentDesktop expects them absent at its start.
    void TearDown() override
    {
        XDestroyWindow(display, window);
        XDeleteProperty(display, display_state().root, atoms().net_number_of_desktops);
        XDeleteProperty(display, display_state().root, atoms().net_current_desktop);
        // The deletions reach the server before the connection closes.
        XSync(display, False);
        // Resets the shared state so no test reads a display pointer after XCloseDisplay has freed
        // it.
        display_state() = DisplayState{};
        XCloseDisplay(display);
    }

    ::Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // `count` is in items of `format`, not bytes; Xlib takes format-32 data as an array of long,
    // which is why the tests pass long arrays; `on` of 0 means the fixture window.
    void put(::Atom property, ::Atom type, int format, const void* data, int count, ::Window on = 0)
    {
        XChangeProperty(display, on ? on : window, property, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), count);
    }

    ::Display* display = nullptr;
    ::Window window = 0;
};

// Walks the atom table through pointers to members: every field must be interned, nonzero, equal
// to what the server gives for its name, and the set catches a name listed twice.
TEST_F(Properties, EveryAtomIsInternedUnderItsName)
{
    std::set<std::string> names;
    for (const AtomName& row : atom_names()) {
        EXPECT_NE(atoms().*row.field, 0u) << row.name;
        EXPECT_EQ(atoms().*row.field, atom(row.name)) << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), atom_names().size());  // no name twice
    EXPECT_EQ(atoms().net_wm_window_type_dock, atom("_NET_WM_WINDOW_TYPE_DOCK"));
}

TEST_F(Properties, ListReadersCheckTypeAndFormat)
{
    ::Atom p = atom("VESTRIK_TEST");
    // The last value has all 32 bits set, so reading it back as 0xFFFFFFFF shows it is not
    // sign-extended.
    const long values[] = {1, 2, 0xFFFFFFFFl};
    const char bytes[] = "abcdefghijklmnop";

    put(p, XA_CARDINAL, 32, values, 3);
    EXPECT_EQ(get_cardinal_list(window, p), (std::vector<unsigned long>{1, 2, 0xFFFFFFFFul}));
    // A limit of 2 items cuts {1, 2, 0xFFFFFFFF} to {1, 2}.
    EXPECT_EQ(get_cardinal_list(window, p, 2), (std::vector<unsigned long>{1, 2}));
    EXPECT_EQ(get_cardinal(window, p), 1ul);
    EXPECT_EQ(get_window_list(window, p), std::nullopt) << "CARDINAL read as WINDOW";
    EXPECT_EQ(get_atom_list(window, p), std::nullopt) << "CARDINAL read as ATOM";

    // Right type, wrong format: 16 bytes of format 8 are rejected, not read as four cardinals.
    put(p, XA_CARDINAL, 8, bytes, 16);
    EXPECT_EQ(get_cardinal_list(window, p), std::nullopt) << "CARDINAL of format 8";
    EXPECT_EQ(get_cardinal(window, p), std::nullopt);

    // Zero items stored: the property exists, so the list reader gives an empty vector, while
    // get_cardinal has no first item and gives nullopt.
    put(p, XA_CARDINAL, 32, values, 0);
    EXPECT_EQ(get_cardinal_list(window, p), std::vector<unsigned long>{}) << "empty list is a list";
    EXPECT_EQ(get_cardinal(window, p), std::nullopt) << "no first item";

    XDeleteProperty(display, window, p);
    EXPECT_EQ(get_cardinal_list(window, p), std::nullopt) << "missing property";
    EXPECT_EQ(get_cardinal(window, p), std::nullopt);

    // The same two words are stored as WINDOW and then as ATOM; a limit of 5 above the stored
    // count still gives just the two.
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
    // Ten 32-bit items of value 5.
    put(p, XA_CARDINAL, 32, many.data(), 10);

    std::optional<WindowProperty> whole = get_window_property(window, p, XA_CARDINAL);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->type, XA_CARDINAL);
    // The reported format and size describe the data in memory: 32-bit items arrive as longs, 8
    // bytes each here, so 10 items give 80 bytes.
    EXPECT_EQ(whole->format, 64);
    EXPECT_EQ(whole->size, 80u);

    // The limit counts bytes of the property: 8 bytes are two 32-bit items, which take 16 bytes in
    // memory.
    std::optional<WindowProperty> limited = get_window_property(window, p, XA_CARDINAL, 8);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size, 16u) << "8 bytes of the property are two items";

    // A missing property still reads successfully, with type None, size 0 and no data; only
    // failures give nullopt.
    std::optional<WindowProperty> missing = get_window_property(window, atom("VESTRIK_NONE"), XA_CARDINAL);
    ASSERT_TRUE(missing) << "a missing property is a successful read";
    EXPECT_EQ(missing->type, static_cast<::Atom>(None));
    EXPECT_EQ(missing->size, 0u);
    EXPECT_EQ(missing->data, nullptr);

    ::testing::internal::CaptureStderr();
    // Property 0 is refused with a message on stderr; get_cardinal goes through
    // get_window_property, which is why the same line appears twice.
    EXPECT_EQ(get_window_property(window, 0, XA_CARDINAL), std::nullopt);
    EXPECT_EQ(get_cardinal(window, 0), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "bad usage in get_window_property\nbad usage in get_window_property\n");
}

TEST_F(Properties, TextReaders)
{
    ::Atom p = atom("VESTRIK_TEST");
    // Five bytes with no terminating zero; the limit of 3 below keeps "hel".
    put(XA_WM_NAME, XA_STRING, 8, "hello", 5);
    std::optional<std::string> name = get_string_property(window, XA_WM_NAME);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "hello");
    EXPECT_EQ(get_string_property(window, XA_WM_NAME, 3), "hel");
    EXPECT_EQ(get_utf8_property(window, XA_WM_NAME), std::nullopt) << "STRING read as UTF8_STRING";

    // Five bytes: "caf" plus the two-byte UTF-8 é.
    put(p, atoms().utf8_string, 8, "caf\xc3\xa9", 5);
    EXPECT_EQ(get_utf8_property(window, p), "caf\xc3\xa9");
    // Format 16 with 2 items is 4 bytes, rejected by the UTF-8 reader whatever its content.
    put(p, atoms().utf8_string, 16, "abcd", 2);
    EXPECT_EQ(get_utf8_property(window, p), std::nullopt) << "format 16";
    // An empty UTF8_STRING property exists and reads as "", unlike the missing one below.
    put(p, atoms().utf8_string, 8, "", 0);
    EXPECT_EQ(get_utf8_property(window, p), "");
    XDeleteProperty(display, window, p);
    EXPECT_EQ(get_utf8_property(window, p), std::nullopt) << "missing";
}

TEST_F(Properties, RootDesktopCountAndCurrentDesktop)
{
    // Holds only because TearDown deletes these root properties after every test.
    EXPECT_EQ(get_desktop_count(), std::nullopt);
    const long count = 4, current = 2;
    put(atoms().net_number_of_desktops, XA_CARDINAL, 32, &count, 1, display_state().root);
    put(atoms().net_current_desktop, XA_CARDINAL, 32, &current, 1, display_state().root);
    EXPECT_EQ(get_desktop_count(), 4u);
    EXPECT_EQ(get_current_desktop(), 2u);
}

TEST_F(Properties, WritersStoreWhatTheyAreGiven)
{
    // The stored STRING is 6 bytes, the zero byte after "Panel" included, as the raw read below
    // checks.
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
    // The XFreeDeleter frees the Xlib buffer even when an ASSERT below returns early.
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
    // Checks the window, the type, format 32 and all five data words, so unused words must be
    // zero; the ASSERT returns from this helper only, and the checks after it are skipped.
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
    // The expected words are {3, 2, 0, 0, 0}: the desktop, then 2 in the second word.
    request_window_desktop(client.window(), 3);
    // Requests sit in the Xlib buffer until flushed; the watcher is on another connection and
    // waits for the server.
    XFlush(display);
    expect_message(watcher.next("_NET_WM_DESKTOP"), client.window(), atoms().net_wm_desktop, {3, 2, 0, 0, 0});
    request_current_desktop(1);
    XFlush(display);
    expect_message(watcher.next("_NET_CURRENT_DESKTOP"), display_state().root, atoms().net_current_desktop,
                   {1, 0, 0, 0, 0});
    // Unlike the two requests before, the close goes to the client window itself as WM_PROTOCOLS
    // carrying WM_DELETE_WINDOW, not to the root.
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
    // Ids 1 to 70000, more items than the 65536 asked for below.
    std::vector<long> ids(70000);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<long>(i + 1);
    put(atoms().net_client_list_stacking, XA_WINDOW, 32, ids.data(), static_cast<int>(ids.size()));
    XSync(display, False);

    // The last 65536 of 70000 items begin at 70000 − 65536 + 1 = 4465.
    std::optional<std::vector<unsigned long>> tail =
        get_window_list_tail(window, atoms().net_client_list_stacking, 65536);
    ASSERT_TRUE(tail);
    ASSERT_EQ(tail->size(), 65536u);
    EXPECT_EQ(tail->front(), 70000u - 65536u + 1u);
    EXPECT_EQ(tail->back(), 70000u);
    // Asking for more than is stored gives the whole list, from id 1.
    tail = get_window_list_tail(window, atoms().net_client_list_stacking, 100000);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->size(), 70000u);
    EXPECT_EQ(tail->front(), 1u);

    // Offset 1000 and count 3 give ids 1001 to 1003, since each id is its index plus one, and
    // 70000 − 1003 = 66997 items follow.
    std::optional<ListRange> range = get_window_range(window, atoms().net_client_list_stacking, 1000, 3);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->items, (std::vector<unsigned long>{1001, 1002, 1003}));
    EXPECT_EQ(range->items_after, 70000u - 1003u);
    // Another type, or a missing property, is no list.
    EXPECT_FALSE(get_cardinal_range(window, atoms().net_client_list_stacking, 0, 2));
    EXPECT_FALSE(get_window_list_tail(window, atoms().net_client_list, 10));
}

// What a read gave, in a form that compares: the typed result and the bytes.
struct ReadResult {
    bool ok = false;
    ::Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;
    // Defaulted equality compares success, type, format and every byte, so EXPECT_EQ can compare
    // whole reads.
    bool operator==(const ReadResult&) const = default;
};

// Copies the bytes out of the read, so the result can be compared after the property is gone; a
// failed read gives ok false and nothing else.
ReadResult result_of(const std::optional<WindowProperty>& p)
{
    ReadResult r;
    if (!p)
        return r;
    r.ok = true;
    r.type = p->type;
    r.format = p->format;
    // A missing property has no data: the bytes stay empty.
    if (p->data)
        r.bytes.assign(p->data.get(), p->data.get() + p->size);
    return r;
}

// A batch answers exactly the reads it holds, with what a read of its own would have given: text,
// 16-bit items, 32-bit items with the top bit set, a limit, a missing property and another type.
TEST_F(Properties, BatchedReadsGiveWhatSingleReadsGive)
{
    const ::Atom text = atom("VESTRIK_TEXT"), shorts = atom("VESTRIK_SHORTS"), longs = atom("VESTRIK_LONGS");
    put(text, atoms().utf8_string, 8, "caf\xc3\xa9", 5);
    // −2 and 0x7FFF test the signed 16-bit items; 0x80000000 below has the top bit set.
    const short sixteen[] = {1, -2, 0x7FFF};
    put(shorts, XA_INTEGER, 16, sixteen, 3);
    const long thirty_two[] = {1, 0x80000000L, 0xFFFFFFFFL, 7};
    put(longs, XA_CARDINAL, 32, thirty_two, 4);
    XSync(display, False);

    const struct {
        ::Atom property, type;
        std::size_t byte_limit;
    } cases[] = {
        {text, atoms().utf8_string, 0}, {shorts, XA_INTEGER, 0}, {longs, XA_CARDINAL, 0},
        {longs, XA_CARDINAL, 8},        {atom("VESTRIK_NONE"), XA_CARDINAL, 0},
        {text, XA_CARDINAL, 0},         // another type: no data, but the actual type
    };
    std::vector<ReadResult> single;
    std::vector<PropertyRead> reads;
    for (const auto& c : cases) {
        // Each case is read singly first, while the server still holds every property.
        single.push_back(result_of(get_window_property(window, c.property, c.type, c.byte_limit)));
        reads.push_back({window, c.property, c.type, 0, c.byte_limit ? c.byte_limit / 4 : 0x7FFFFFFF});
    }
    // A range at an offset, read as the list readers read it.
    const std::optional<ListRange> range = get_cardinal_range(window, longs, 1, 2);
    ASSERT_TRUE(range);
    reads.push_back({window, longs, XA_CARDINAL, 1, 2});

    // Every read is answered while the batch lives; later reads that match one of its reads come
    // from it.
    const PropertyBatch batch(reads);
    // What the server holds now no longer matters: the batch answers.
    for (const auto& c : cases)
        XDeleteProperty(display, window, c.property);
    XSync(display, False);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(result_of(get_window_property(window, cases[i].property, cases[i].type, cases[i].byte_limit)),
                  single[i])
            << "case " << i;
    const std::optional<ListRange> batched_range = get_cardinal_range(window, longs, 1, 2);
    ASSERT_TRUE(batched_range);
    EXPECT_EQ(batched_range->items, range->items);
    EXPECT_EQ(batched_range->items, (std::vector<unsigned long>{0x80000000ul, 0xFFFFFFFFul}));
    EXPECT_EQ(batched_range->items_after, range->items_after);

    // Each read once; a second one, or one with another limit, asks the server.
    EXPECT_EQ(result_of(get_window_property(window, text, atoms().utf8_string)).type, static_cast<::Atom>(None));
    // Length 3 matches no batched read, so the server answers, and the property is gone.
    EXPECT_EQ(get_cardinal_range(window, longs, 1, 3), std::nullopt);
}

// The panel's root properties are read together when the root's changes start to be watched: after
// that, the reads of the pager and the taskbar go nowhere until a change comes.
TEST_F(Properties, RootPropertiesAreReadInOneBatch)
{
    const ::Window root = display_state().root;
    const long clients[] = {static_cast<long>(window), 0x1234};
    const long stacking[] = {0x1234, static_cast<long>(window)};
    const long count = 3, current = 1, active = static_cast<long>(window);
    put(atoms().net_client_list, XA_WINDOW, 32, clients, 2, root);
    put(atoms().net_client_list_stacking, XA_WINDOW, 32, stacking, 2, root);
    put(atoms().net_number_of_desktops, XA_CARDINAL, 32, &count, 1, root);
    put(atoms().net_current_desktop, XA_CARDINAL, 32, &current, 1, root);
    put(atoms().net_active_window, XA_WINDOW, 32, &active, 1, root);
    XSync(display, False);

    // The batch is kept until the end of the test, so the root readers below are answered from it.
    const PropertyBatch batch = root_properties_watch();
    XSync(display, False);   // the server has answered the batch before the other client deletes
    ::Display* other = XOpenDisplay(server->display_name().c_str());
    ASSERT_NE(other, nullptr);
    for (::Atom a : {atoms().net_client_list, atoms().net_client_list_stacking, atoms().net_number_of_desktops,
                     atoms().net_current_desktop, atoms().net_active_window})
        XDeleteProperty(other, root, a);
    XSync(other, False);
    XCloseDisplay(other);

    EXPECT_EQ(root_client_list(), (std::vector<unsigned long>{window, 0x1234}));
    EXPECT_EQ(root_stacking_list(), (std::vector<unsigned long>{0x1234, window}));
    EXPECT_EQ(root_desktop_count(), 3u);
    EXPECT_EQ(root_current_desktop(), 1u);
    EXPECT_EQ(root_active_window(), window);
    // Clears this connection's event selection on the root, so the deletions below raise no events
    // for it.
    XSelectInput(display, root, NoEventMask);
    // The desktop count and current desktop are left for TearDown to delete; these three are not
    // on its list.
    XDeleteProperty(display, root, atoms().net_client_list);
    XDeleteProperty(display, root, atoms().net_client_list_stacking);
    XDeleteProperty(display, root, atoms().net_active_window);
}

}  // namespace
