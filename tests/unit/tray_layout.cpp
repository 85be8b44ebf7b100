/*
 * Checks the tray's pure helpers with plain numbers and byte spans: icon size from the panel
 * height, icon positions and total width, how many icons fit, which mapped icons are shown, and
 * how balloon message pieces build up the text. The balloon tests drive one TrayBalloon through
 * tray_balloon_begin, tray_balloon_data and tray_balloon_cancel in order, because data only counts
 * once a begin has announced an id and a length.
 */
#include <gtest/gtest.h>

#include "panel/tray_layout.h"

#include <climits>

namespace vestrik {
namespace {

TEST(TrayLayout, IconSizeFollowsThePanelUnlessConfigured)
{
    struct Case {
        int configured, height, size;
    };
    // With nothing configured the size follows the height (32 gives 24, 48 gives 36), and a zero
    // height still gives 1. A configured size is capped at the height (40 in 32 gives 32), and a
    // negative one counts as not configured.
    const Case cases[] = {
        {0, 32, 24}, {0, 24, 18}, {0, 48, 36}, {0, 7, 7}, {0, 1, 1}, {0, 0, 1},
        {16, 32, 16}, {40, 32, 32},   // never taller than the panel
        {-5, 32, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tray_icon_size(c.configured, c.height), c.size) << c.configured << " in " << c.height;
}

TEST(TrayLayout, IconsSitLeftToRightCentredAndTheEmptyTrayTakesNoRoom)
{
    const TrayLayout none = tray_layout(0, 24, 2, 32);
    EXPECT_TRUE(none.x.empty());
    EXPECT_EQ(none.width, 0);

    // Three 24-pixel icons with gap 2 sit at 0, 26 and 52, and are centred by (32 - 24) / 2 = 4.
    // The width is 3 * 24 + 2 * 2 = 76, with no gap after the last icon.
    const TrayLayout three = tray_layout(3, 24, 2, 32);
    EXPECT_EQ(three.x, (std::vector<int>{0, 26, 52}));
    EXPECT_EQ(three.y, 4);
    EXPECT_EQ(three.width, 76);

    const TrayLayout tight = tray_layout(2, 32, 0, 32);
    EXPECT_EQ(tight.x, (std::vector<int>{0, 32}));
    EXPECT_EQ(tight.y, 0);
    EXPECT_EQ(tight.width, 64);
}

TEST(TrayLayout, CapacityIsWhatFitsAndNeverMoreThanTheCap)
{
    // Capacity is the inverse of the width: n icons need n * size + (n - 1) * gap, so 76 holds 3,
    // 75 only 2, and less than one icon holds none.
    EXPECT_EQ(tray_capacity(76, 24, 2), 3);   // 3 icons take exactly 76
    EXPECT_EQ(tray_capacity(75, 24, 2), 2);
    EXPECT_EQ(tray_capacity(23, 24, 2), 0);
    EXPECT_EQ(tray_capacity(0, 24, 2), 0);
    EXPECT_EQ(tray_capacity(-10, 24, 2), 0);
    EXPECT_EQ(tray_capacity(INT_MAX, 1, 0), static_cast<int>(kTrayMaxIcons));
    EXPECT_EQ(tray_capacity(1000, INT_MAX, INT_MAX), 0);
    // One icon of INT_MAX fits exactly. A second would need twice INT_MAX plus a gap, which is
    // beyond int.
    EXPECT_EQ(tray_capacity(INT_MAX, INT_MAX, INT_MAX), 1);   // no overflow on the way
}

TEST(TrayLayout, ShownAreTheFirstMappedInDockingOrder)
{
    // Flags are in docking order, and the result is the indexes of mapped entries, cut to the
    // given count.
    const std::vector<bool> mapped{true, false, true, true, false, true};
    EXPECT_EQ(tray_shown(mapped, 10), (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(tray_shown(mapped, 2), (std::vector<int>{0, 2}));
    EXPECT_EQ(tray_shown(mapped, 0), std::vector<int>{});
    EXPECT_EQ(tray_shown({}, 5), std::vector<int>{});
}

// The parameter is a std::string, so a literal argument stops at its first NUL: "left." with its
// trailing NULs arrives as 5 bytes.
std::span<const char> piece(const std::string& text)
{
    return {text.data(), text.size()};
}

TEST(TrayBalloon, PiecesMakeTheMessageAndOnlyItsAnnouncedLengthCounts)
{
    TrayBalloon b;
    EXPECT_FALSE(tray_balloon_data(b, piece("nobody announced this")));
    EXPECT_EQ(b.text, "");

    // 20 bytes then 5 bytes reach the announced 25 exactly. tray_balloon_data returns true only
    // for the piece that completes the message.
    tray_balloon_begin(b, 7, 25);
    EXPECT_FALSE(tray_balloon_data(b, piece("Battery is low: 5 % ")));   // 20 bytes
    EXPECT_TRUE(tray_balloon_data(b, piece("left.\0\0\0\0\0\0\0\0\0\0\0\0\0\0")));
    EXPECT_EQ(b.text, "Battery is low: 5 % left.");
    EXPECT_FALSE(tray_balloon_data(b, piece("more")));   // complete: nothing is added
    EXPECT_EQ(b.text, "Battery is low: 5 % left.");

    // A new message replaces the old one; a cancel for another id changes nothing, its own ends it.
    tray_balloon_begin(b, 8, 40);
    tray_balloon_data(b, piece("Second"));
    tray_balloon_cancel(b, 7);
    EXPECT_TRUE(b.active);
    tray_balloon_cancel(b, 8);
    EXPECT_FALSE(b.active);
    EXPECT_FALSE(tray_balloon_data(b, piece("after cancel")));
    EXPECT_EQ(b.text, "");

    tray_balloon_begin(b, 9, -3);   // a negative length is an empty message
    EXPECT_FALSE(b.active);
}

TEST(TrayBalloon, AHugeAnnouncedLengthKeepsOnlyTheCap)
{
    TrayBalloon b;
    // received counts all 200000 bytes while the text stops at kTrayBalloonMax. The balloon stays
    // active because 200000 is far below the announced length.
    tray_balloon_begin(b, 1, 0x7FFFFFFF);
    const std::string twenty(20, 'x');
    for (int i = 0; i < 10000; ++i)
        tray_balloon_data(b, piece(twenty));
    EXPECT_TRUE(b.active);
    EXPECT_EQ(b.received, 200000u);
    EXPECT_EQ(b.text.size(), kTrayBalloonMax);
}

}  // namespace
}  // namespace vestrik
