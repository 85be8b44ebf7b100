/*
 * Checks the remembered tray order. tray_order turns remembered ids and docked ids into a display
 * order given as indexes into the docked list. tray_order_clean bounds an id list read from
 * outside. tray_order_add and tray_order_forget edit the remembered list, given what is docked
 * now.
 */
#include <gtest/gtest.h>

#include "panel/tray_layout.h"

#include <vector>

namespace vestrik {
namespace {

using Ids = std::vector<unsigned long>;
using Order = std::vector<std::size_t>;

TEST(TrayOrder, RememberedIconsComeFirstAsRememberedTheRestInDockingOrder)
{
    struct Case {
        const char* what;
        Ids remembered, docked;
        Order shown;
    };
    // Trace for "unknown ones after the known": 5 is docked at index 3 and 7 at index 1, then the
    // unremembered 8 and 6 follow in docking order at 0 and 2.
    const Case cases[] = {
        {"nothing remembered: docking order", {}, {7, 5, 9}, {0, 1, 2}},
        {"re-docked backwards", {5, 7, 9}, {9, 7, 5}, {2, 1, 0}},
        {"some not back yet", {1, 5, 2, 7, 3}, {7, 5}, {1, 0}},
        {"unknown ones after the known", {5, 7}, {8, 7, 6, 5}, {3, 1, 0, 2}},
        {"none remembered is docked", {1, 2}, {4, 3}, {0, 1}},
        {"no icon", {1, 2}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tray_order(c.remembered, c.docked), c.shown) << c.what;
}

TEST(TrayOrder, WhatIsReadFromOutsideIsBoundedWithoutZeroOrRepeats)
{
    // Zeros and later repeats are dropped, and first occurrences keep their order.
    EXPECT_EQ(tray_order_clean(Ids{4, 0, 9, 4, 2, 9, 0}), (Ids{4, 9, 2}));
    EXPECT_EQ(tray_order_clean(Ids{}), Ids{});

    Ids huge;
    // Every third value is zero, so the kept ids run 1, 2, 4, 5, 7 and so on. If the cap were 4,
    // the last kept would be huge[5] = 5.
    for (unsigned long i = 0; i < 100000; ++i)
        huge.push_back(i % 3 == 0 ? 0 : i);
    const Ids clean = tray_order_clean(huge);
    ASSERT_EQ(clean.size(), kTrayOrderMax);
    EXPECT_EQ(clean.front(), 1u);
    EXPECT_EQ(clean.back(), huge[kTrayOrderMax / 2 * 3 - 1]);   // two of every three kept
}

TEST(TrayOrder, NewIconsGoLastKnownOnesKeepTheirPlaceAndLeaversLoseIt)
{
    Ids remembered{5, 7, 9};
    // An id already remembered, or 0, leaves the list unchanged and returns false. A new id is
    // appended.
    EXPECT_FALSE(tray_order_add(remembered, 7, Ids{7}));
    EXPECT_FALSE(tray_order_add(remembered, 0, Ids{7}));
    EXPECT_TRUE(tray_order_add(remembered, 3, Ids{7, 3}));
    EXPECT_EQ(remembered, (Ids{5, 7, 9, 3}));

    // Returns whether the id was remembered.
    EXPECT_TRUE(tray_order_forget(remembered, 7));
    EXPECT_FALSE(tray_order_forget(remembered, 7));
    EXPECT_EQ(remembered, (Ids{5, 9, 3}));
    // Gone and back again: it is a newcomer now.
    EXPECT_TRUE(tray_order_add(remembered, 7, Ids{3, 7}));
    EXPECT_EQ(remembered, (Ids{5, 9, 3, 7}));
}

TEST(TrayOrder, WhenFullTheOldestNotDockedMakesRoom)
{
    Ids remembered;
    for (unsigned long id = 1; id <= kTrayOrderMax; ++id)
        remembered.push_back(id);
    // 1 and 2 are docked, 3 is the oldest that is not.
    const Ids docked{1, 2};
    // At the cap, the first remembered id that is not docked (3) is dropped before the newcomer is
    // appended.
    EXPECT_TRUE(tray_order_add(remembered, 1000, docked));
    ASSERT_EQ(remembered.size(), kTrayOrderMax);
    EXPECT_EQ((Ids{remembered[0], remembered[1], remembered[2]}), (Ids{1, 2, 4}));
    EXPECT_EQ(remembered.back(), 1000u);

    // Every remembered one docked: the newcomer stays unremembered, and shows after them.
    const Ids all = remembered;
    // With every remembered id docked, nothing can be dropped, so the newcomer is refused.
    EXPECT_FALSE(tray_order_add(remembered, 2000, all));
    EXPECT_EQ(remembered, all);
    Ids with_new{2000};
    with_new.insert(with_new.end(), all.begin(), all.end());
    // 2000 is docked at index 0 but is unremembered, so it is ordered after all the remembered
    // ones.
    EXPECT_EQ(tray_order(remembered, with_new).back(), 0u);
}

}  // namespace
}  // namespace vestrik
