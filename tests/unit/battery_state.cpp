/*
 * Tests that battery state is read from a tree laid out like sysfs power supplies, built in a
 * temporary directory. Each test fills a Supplies with directories of files and passes its path to
 * battery_state_read. It then checks the state's fields, or the tooltip text and label that
 * battery_text and battery_label make from it. The cases cover energy and charge figures, the
 * mains supply, several batteries added together, and input that must not count: missing, garbage,
 * overflowing, a FIFO, or too many supplies. The last test loads config text and checks what
 * battery_settings merges, clamps and scales.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "panel/battery_state.h"
#include "support/process.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace vestrik {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;   // file name -> contents, as sysfs writes them

// A power-supply directory of the supplies given, each a directory of files.
class Supplies {
public:
    // Creates the supply's directory with any missing parents, then writes each file with exactly
    // the given text. std::ofstream truncates, so adding a file name again replaces its contents.
    void add(const std::string& supply, const Files& files)
    {
        fs::create_directories(dir_.path() / supply);
        for (const auto& [name, text] : files)
            std::ofstream(dir_.path() / supply / name) << text;
    }
    // path() is the string form battery_state_read takes. operator/ lets a test make entries add
    // cannot, such as the FIFO and the loose top-level file.
    std::string path() const { return dir_.str(); }
    fs::path operator/(const std::string& name) const { return dir_.path() / name; }

private:
    test::TempDir dir_{"vestrik-power"};
};

// Mains supplies differ only in online, which tells an "Unknown" battery status apart from
// discharging.
const Files kMainsOn{{"type", "Mains\n"}, {"online", "1\n"}};
const Files kMainsOff{{"type", "Mains\n"}, {"online", "0\n"}};

// Every figure gets the trailing newline sysfs writes, so the reader is exercised on real-looking
// text.
Files energy_battery(const std::string& status, const std::string& now, const std::string& full,
                     const std::string& power)
{
    return {{"type", "Battery\n"}, {"status", status + "\n"}, {"energy_now", now + "\n"},
            {"energy_full", full + "\n"}, {"power_now", power + "\n"}};
}

TEST(BatteryState, TheStatesOfOneOrTwoBatteriesReadAsTheTooltipSaysThem)
{
    // text is the expected battery_text and label the expected battery_label. supplies maps each
    // directory name to its files.
    struct Case {
        const char* what;
        std::map<std::string, Files> supplies;
        const char* text;
        const char* label;
    };
    // Worked numbers: 28500000 / 50000000 is 57%, and 28500000 / 12850000 h is about 133 min, or
    // 2:13. (50000000 − 40000000) / 13333333 h is 45 min until full. 1000000 / 4000000 is 25%, and
    // 1000000 / |−500000| is 2:00. (30 + 0) / (40 + 20) is 50%, and 30000000 / 10000000 is 3:00.
    // BAT1's charge_full 2000000 at voltage_now 10000000 counts as energy 20000000, so (10 + 0) /
    // (20 + 20) is 25%.
    const Case cases[] = {
        {"discharging, time from power",
         {{"AC", kMainsOff}, {"BAT0", energy_battery("Discharging", "28500000", "50000000", "12850000")}},
         "Battery: 57%, discharging, 2:13 left", "57%"},
        {"charging, time to full",
         {{"AC", kMainsOn}, {"BAT0", energy_battery("Charging", "40000000", "50000000", "13333333")}},
         "Battery: 80%, charging, 0:45 until full", "80%"},
        {"full on mains", {{"AC", kMainsOn}, {"BAT0", energy_battery("Full", "50000000", "50000000", "0")}},
         "Battery: 100%, full", "100%"},
        {"plugged in but held below full",
         {{"AC", kMainsOn}, {"BAT0", energy_battery("Not charging", "46500000", "50000000", "0")}},
         "Battery: 93%, not charging", "93%"},
        {"charge files, negative current while discharging",
         {{"BAT0",
           {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"charge_now", "1000000\n"},
            {"charge_full", "4000000\n"}, {"current_now", "-500000\n"}}}},
         "Battery: 25%, discharging, 2:00 left", "25%"},
        {"an unknown status with the mains off is discharging, no draw no time",
         {{"AC", kMainsOff}, {"BAT0", energy_battery("Unknown", "10", "100", "0")}},
         "Battery: 10%, discharging", "10%"},
        {"two batteries add up, one of them empty and drawn from the other",
         {{"BAT0", energy_battery("Discharging", "30000000", "40000000", "10000000")},
          {"BAT1", energy_battery("Unknown", "0", "20000000", "0")}},
         "Batteries (2): 50%, discharging, 3:00 left", "50%"},
        {"a battery slot without a battery does not count",
         {{"BAT0", energy_battery("Discharging", "30", "40", "0")},
          {"BAT1", {{"type", "Battery\n"}, {"present", "0\n"}}}},
         "Battery: 75%, discharging", "75%"},
        {"charge turned into energy beside an energy battery",
         {{"BAT0", energy_battery("Discharging", "10000000", "20000000", "0")},
          {"BAT1",
           {{"type", "Battery\n"}, {"status", "Unknown\n"}, {"charge_now", "0\n"}, {"charge_full", "2000000\n"},
            {"voltage_now", "10000000\n"}}}},
         "Batteries (2): 25%, discharging", "25%"},
    };
    for (const Case& c : cases) {
        // Constructed inside the loop, so each case starts from its own Supplies and sees no
        // earlier case's directories.
        Supplies dir;
        for (const auto& [name, files] : c.supplies)
            dir.add(name, files);
        const BatteryState state = battery_state_read(dir.path());
        // Every case has at least one usable battery, so present must be set before the text is
        // compared.
        EXPECT_TRUE(state.present) << c.what;
        EXPECT_EQ(battery_text(state), c.text) << c.what;
        EXPECT_EQ(battery_label(state), c.label) << c.what;
    }
}

TEST(BatteryState, NoBatteryWhereNothingUsableIsFound)
{
    Supplies dir;
    EXPECT_FALSE(battery_state_read(dir.path()).present) << "empty directory";
    // A path that does not exist gives no battery rather than an error.
    EXPECT_FALSE(battery_state_read(dir.path() + "/missing").present) << "no directory";
    dir.add("AC", kMainsOn);
    dir.add("hid-mouse", {{"type", "Battery\n"}, {"capacity", "80\n"}});   // no charge figures
    dir.add("BAT0", energy_battery("Discharging", "5", "0", "1"));         // full of nothing
    // energy_now that is not a number makes BAT1 unusable, so none of these four supplies counts.
    dir.add("BAT1", energy_battery("Discharging", "garbage", "100", "1"));
    EXPECT_FALSE(battery_state_read(dir.path()).present);
}

TEST(BatteryState, GarbageAndOddFilesAreIgnoredWithoutHarm)
{
    Supplies dir;
    dir.add("BAT0", energy_battery("Discharging", "60", "100", "12abc"));   // a draw that is not a number
    // An energy_now past any 64-bit figure is dropped, not wrapped around.
    dir.add("BAT1", {{"type", "Battery\n"}, {"energy_now", "99999999999999999999999\n"}, {"energy_full", "100\n"}});
    // A type file of 100000 'B's with no newline must not read as "Battery".
    dir.add("BAT2", {{"type", std::string(100000, 'B')}, {"energy_now", "1"}, {"energy_full", "2"}});
    // Negative energy makes the battery unusable.
    dir.add("BAT3", {{"type", "Battery\n"}, {"energy_now", "-5\n"}, {"energy_full", "100\n"}});
    dir.add("BAT4", {{"type", "Battery\n"}, {"energy_now", "200\n"}, {"energy_full", "100\n"}});   // held at full
    fs::create_directories(dir / "BAT5");
    std::ofstream(dir / "BAT5" / "type") << "Battery\n";
    ASSERT_EQ(::mkfifo((dir / "BAT5" / "energy_now").c_str(), 0600), 0);   // never blocks the reading
    std::ofstream(dir / "BAT5" / "energy_full") << "100\n";
    // A plain file among the supply directories is skipped.
    std::ofstream(dir / ".hidden") << "x";
    // (60 + 100) / (100 + 100) is 80%, so BAT4's energy_now of 200 counts as its full of 100. No
    // time is shown because BAT0's draw is not a number.
    const BatteryState state = battery_state_read(dir.path());
    ASSERT_TRUE(state.present);
    EXPECT_EQ(battery_text(state), "Batteries (2): 80%, discharging");   // BAT0 and BAT4
}

TEST(BatteryState, ManySuppliesAndAHugeDrawStayBounded)
{
    Supplies dir;
    // Each battery reports itself full with a draw of 1, so the sum of 100 of them tests both the
    // battery count bound and the time bound.
    for (int i = 0; i < 100; ++i)
        dir.add("BAT" + std::to_string(i), energy_battery("Discharging", "999999999999999", "999999999999999",
                                                            "1"));
    const BatteryState state = battery_state_read(dir.path());
    ASSERT_TRUE(state.present);
    EXPECT_EQ(state.percent, 100);
    // Only an upper bound on the count is checked; percent stays 100 whichever batteries are kept.
    EXPECT_LE(state.batteries, 64);
    EXPECT_FALSE(state.minutes.has_value());   // years: no figure of a real battery

    // Charge beside energy at an absurd voltage: turned into energy no larger than a file's figure.
    Supplies mixed;
    mixed.add("BAT0", energy_battery("Discharging", "0", "999999999999999", "0"));
    mixed.add("BAT1", {{"type", "Battery\n"}, {"charge_now", "999999999999999\n"},
                       {"charge_full", "999999999999999\n"}, {"voltage_now", "999999999999999\n"}});
    // BAT0 is empty and BAT1 counts as full at the same capped figure F, so (0 + F) / (F + F) is
    // 50%.
    EXPECT_EQ(battery_text(battery_state_read(mixed.path())), "Batteries (2): 50%, discharging");
}

// The two battery blocks merge. The first gives interval and low, the second path and low_fg. The
// out-of-range interval 0 becomes 1 and low 150 becomes 100.
TEST(BatterySettings, BlocksMergeAndTheFiguresStayInRange)
{
    PanelConfig config;
    config_load_text("bg 0x112233\nbattery { interval 0 low 150 }\nbattery { path \"/x\" low_fg 0x00ff00 }\n",
                     "config", config);
    const BatterySettings s = battery_settings(config);
    EXPECT_EQ(s.path, "/x");
    EXPECT_EQ(s.interval, 1);
    EXPECT_EQ(s.low, 100);
    EXPECT_EQ(s.low_fg, 0x00ff00);
    EXPECT_EQ(s.bg, 0x112233);   // the dock's, unless given

    PanelConfig scaled;
    config_load_text("battery { bg 0x445566 interval 90 }\n", "config", scaled);
    // scale_factor is set after loading, and battery_settings applies it to pixel sizes such as
    // pad and font_size.
    scaled.scale_factor = 2;
    const BatterySettings t = battery_settings(scaled);
    EXPECT_EQ(t.bg, 0x445566);
    EXPECT_EQ(t.interval, 90);   // seconds are not scaled
    EXPECT_EQ(t.pad, 6);
    EXPECT_EQ(t.font_size, 24);
}

}  // namespace
}  // namespace vestrik
