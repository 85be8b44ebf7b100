/*
 * Tests how part_order_resolve turns part names, an exec-block count and a battery flag into a
 * panel order, and how config_load_text fills the parts list it reads from. The shown helper
 * flattens a PartOrder into one string, so each case compares a whole order, with its stretching
 * part, in one check. Empty names give the default order.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "panel/part_order.h"

#include <string>
#include <vector>

namespace vestrik {
namespace {

using Names = std::vector<std::string>;

// The order as "menu taskbar* clock", the stretching part starred, an exec with its block's index.
std::string shown(const PartOrder& order)
{
    // Indexed by the PartKind value, so these names must stay in the enumerators' order.
    static const char* const kNames[] = {"menu",  "leftbox", "taskbar", "rightbox", "tray",
                                         "pager", "clock",   "battery", "spacer",   "exec"};
    std::string out;
    for (const PartRef& part : order.parts) {
        if (!out.empty())
            out += ' ';
        out += kNames[static_cast<int>(part.kind)];
        // Only exec parts carry an index, e.g. the second exec block shows as "exec1".
        if (part.kind == PartKind::exec)
            out += std::to_string(part.index);
        if (part.stretches)
            out += '*';
    }
    return out;
}

TEST(PartOrder, NamesGiveTheOrderWithOneStretchingPart)
{
    struct Case {
        const char* what;
        Names names;
        std::size_t execs;
        bool battery;
        const char* order;
    };
    const Case cases[] = {
        {"default", {}, 0, false, "menu leftbox taskbar* rightbox tray pager clock"},
        {"default with exec and battery blocks", {}, 2, true,
         "menu leftbox taskbar* rightbox exec0 exec1 battery tray pager clock"},
        {"reordered", {"clock", "pager", "taskbar", "menu"}, 0, false, "clock pager taskbar* menu"},
        {"a taskbar stretches, never a spacer", {"spacer", "taskbar", "spacer"}, 0, false, "spacer taskbar* spacer"},
        {"without a taskbar the first spacer", {"menu", "spacer", "clock", "spacer"}, 0, false,
         "menu spacer* clock spacer"},
        {"nothing stretches", {"clock", "pager"}, 0, false, "clock pager"},
        {"execs by their blocks", {"exec", "clock", "exec"}, 2, false, "exec0 clock exec1"},
        {"battery without a block", {"battery"}, 0, false, "battery"},
    };
    for (const Case& c : cases) {
        const PartOrder order = part_order_resolve(c.names, c.execs, c.battery);
        EXPECT_EQ(shown(order), c.order) << c.what;
        // Valid names, including the empty list, must produce no mistakes at all.
        EXPECT_TRUE(order.mistakes.empty()) << c.what;
    }
}

TEST(PartOrder, MistakesAreSaidOnceEachAndSkipped)
{
    // Traced: "Clock" is unknown because names are matched exactly here, "clcok" is unknown, the
    // second "clock" is a duplicate, the first "exec" takes block 0, and the two surplus execs
    // share one message.
    const PartOrder order = part_order_resolve(
        Names{"clock", "menu", "Clock", "clcok", "clock", "exec", "exec", "exec", std::string("x\n", 2)}, 1, false);
    EXPECT_EQ(shown(order), "clock menu exec0");
    // Messages follow the order of first appearance, and the newline in "x\n" is shown as '?'.
    EXPECT_EQ(order.mistakes,
              (Names{"parts: unknown part 'Clock'; skipped", "parts: unknown part 'clcok'; skipped",
                     "parts: 'clock' is named more than once; shown once",
                     "parts: 'exec' is named more often than there are exec blocks (1); the others are skipped",
                     "parts: unknown part 'x?'; skipped"}));
}

TEST(PartOrder, TheFileNamesPartsAsWordsInAnyCaseOrQuoted)
{
    PanelConfig config;
    // Unlike part_order_resolve, the file reader accepts "Clock" and quoted words and stores them
    // lowercased; only "bogus" is reported.
    const ConfigReport report =
        config_load_text("parts { Clock \"pager\" spacer bogus }\nbattery { }\n", "config", config);
    EXPECT_EQ(config.parts, (Names{"clock", "pager", "spacer"}));
    ASSERT_EQ(report.count, 1u);
    EXPECT_NE(report.errors[0].message.find("'bogus' is not a value of 'parts'"), std::string::npos)
        << report.errors[0].message;
    EXPECT_EQ(config.battery.size(), 1u);   // an empty block still asks for the part
}

}  // namespace
}  // namespace vestrik
