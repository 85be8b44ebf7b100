// Dispatch table logic with hand-made events (no server: the root window is unset).
#include <gtest/gtest.h>

#include "core/event.h"

#include <string>
#include <vector>

namespace vestrik {
namespace {

// Each handler call appends its user data string, so a test can see which handlers ran and in what
// order.
std::vector<std::string> g_calls;

int record(void* user_data, XEvent*)
{
    g_calls.emplace_back(static_cast<const char*>(user_data));
    return 0;
}

// Mutable arrays because the user data pointer is a plain void pointer, cast back to a C string in
// record.
char kFirst[] = "first";
char kSecond[] = "second";
char kThird[] = "third";

class DispatchTable : public ::testing::Test {
protected:
    static constexpr ::Window kWindow = 0x400001;
    static constexpr int kType = ButtonPress;

    void SetUp() override { g_calls.clear(); }
    // The 64-window range and the two event types cover every pair any test here installs; the
    // capacity test uses up to 46 windows.
    void TearDown() override
    {
        // Leave the process-wide table as we found it.
        for (::Window w = kWindow; w < kWindow + 64; ++w) {
            for (int type : {ButtonPress, Expose})
                handler_remove(w, type);
        }
    }

    // The event is zeroed apart from its type and window, which is what the table looks up.
    static std::vector<std::string> deliver(::Window window = kWindow, int type = kType)
    {
        g_calls.clear();
        XEvent event{};
        event.type = type;
        event.xany.window = window;
        dispatch_event(&event);
        return g_calls;
    }
    using Calls = std::vector<std::string>;
};

TEST_F(DispatchTable, RoutesByWindowAndTypeAndReplaces)
{
    handler_install(kWindow, kType, kFirst, record);
    handler_install(kWindow, Expose, kThird, record);
    EXPECT_EQ(deliver(), Calls{"first"});
    EXPECT_EQ(deliver(kWindow, Expose), Calls{"third"});
    EXPECT_EQ(deliver(kWindow + 1), Calls{});   // no handler: dropped

    handler_install(kWindow, kType, kSecond, record);
    EXPECT_EQ(deliver(), Calls{"second"});
    // Installing on a pair that already has a handler replaces it, so the count stays 2:
    // ButtonPress and Expose.
    EXPECT_EQ(handler_count_for_testing(), 2);

    // A null callback ends the search quietly.
    handler_install(kWindow, kType, kFirst, nullptr);
    EXPECT_EQ(deliver(), Calls{});
}

TEST_F(DispatchTable, SavedHandlerComesBack)
{
    handler_install(kWindow, kType, kFirst, record);
    SavedHandler saved;
    // The handler being replaced, "first", is returned through saved.
    handler_install(kWindow, kType, kSecond, record, &saved);
    ASSERT_TRUE(saved);
    EXPECT_EQ(deliver(), Calls{"second"});

    // The temporary owner forwards what it does not want.
    g_calls.clear();
    XEvent event{};
    // The saved handler is called directly, without going through the table.
    invoke_saved_handler(saved, &event);
    EXPECT_EQ(g_calls, Calls{"first"});

    handler_remove(kWindow, kType, std::move(saved));
    EXPECT_EQ(deliver(), Calls{"first"});
}

TEST_F(DispatchTable, SavedHandlerComesBackAfterTheEntryWasDeleted)
{
    handler_install(kWindow, kType, kFirst, record);
    SavedHandler saved;
    handler_install(kWindow, kType, kSecond, record, &saved);
    // The entry is deleted outright, yet handing back the saved copy still reinstalls "first".
    handler_remove(kWindow, kType);
    EXPECT_EQ(deliver(), Calls{});
    handler_remove(kWindow, kType, std::move(saved));
    EXPECT_EQ(deliver(), Calls{"first"});
}

TEST_F(DispatchTable, NothingToSaveGivesNullAndRemoveLeavesThePairEmpty)
{
    // saved starts non-null; installing on an empty pair sets it back to null, and removing with a
    // null saved copy leaves no handler.
    SavedHandler saved = std::make_unique<EventHandler>();
    handler_install(kWindow, kType, kSecond, record, &saved);
    EXPECT_FALSE(saved);
    handler_remove(kWindow, kType, std::move(saved));
    EXPECT_EQ(deliver(), Calls{});
    // Null saved copies are harmless.
    XEvent event{};
    invoke_saved_handler(nullptr, &event);
    release_saved_handler(nullptr);
    EXPECT_EQ(g_calls, Calls{});
}

TEST_F(DispatchTable, DeletingMovesTheLastEntryWithoutLosingIt)
{
    // Five windows get "first" and a sixth gets "third"; after the delete "third" must still be
    // delivered, and the count drops from 6 to 5.
    for (::Window w = kWindow; w < kWindow + 5; ++w)
        handler_install(w, kType, kFirst, record);
    handler_install(kWindow + 5, kType, kThird, record);
    handler_remove(kWindow + 1, kType);
    EXPECT_EQ(deliver(kWindow + 1), Calls{});
    EXPECT_EQ(deliver(kWindow + 5), Calls{"third"});
    EXPECT_EQ(handler_count_for_testing(), 5);
}

TEST_F(DispatchTable, CapacityGrowsByHalf)
{
    // The table never shrinks; ctest runs every test in its own process, so it starts empty there.
    if (handler_capacity_for_testing() != 0)
        GTEST_SKIP() << "needs a table that never held entries";
    const struct {
        int entries;
        int capacity;
    } steps[] = {{1, 20}, {20, 20}, {21, 30}, {30, 30}, {31, 45}, {46, 67}};
    int installed = 0;
    for (const auto& step : steps) {
        while (installed < step.entries) {
            handler_install(kWindow + static_cast<::Window>(installed), kType, kFirst, record);
            ++installed;
        }
        EXPECT_EQ(handler_capacity_for_testing(), step.capacity) << step.entries << " entries";
    }
    // Every one of the 46 handlers must still be found after the table has grown three times.
    for (::Window w = kWindow; w < kWindow + 46; ++w)
        EXPECT_EQ(deliver(w), Calls{"first"});
}

}  // namespace
}  // namespace vestrik
