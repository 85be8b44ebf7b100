#include "panel/battery_state.h"

#include "core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vestrik {

namespace {

// Every figure and word of the class fits in far fewer bytes; a longer file is not one of its files.
constexpr std::size_t kFileMax = 64;
// Supplies looked at in one directory: a machine has a handful.
constexpr int kSuppliesMax = 64;

// The first line of a small regular file, or nullopt. Opened without blocking, so a FIFO put in the way
// cannot stop the panel.
std::optional<std::string> read_word(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string data(kFileMax + 1, '\0');
    std::size_t have = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (have < data.size()) {
            const ssize_t got = ::read(fd, data.data() + have, data.size() - have);
            if (got <= 0)
                break;
            have += static_cast<std::size_t>(got);
        }
    } else {
        have = data.size();   // not a regular file: refused below
    }
    ::close(fd);
    if (have > kFileMax)
        return std::nullopt;
    data.resize(have);
    const std::size_t end = data.find('\n');
    if (end != std::string::npos)
        data.resize(end);
    return data;
}

// A figure of the class: optional '-', decimal digits, nothing else. At most 15 digits (a battery of a
// gigawatt-hour), so the sums of all the supplies looked at stay far inside 64 bits.
std::optional<std::int64_t> read_number(const std::string& path)
{
    const std::optional<std::string> text = read_word(path);
    if (!text || text->empty())
        return std::nullopt;
    std::string_view digits = *text;
    const bool negative = digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 15 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

std::optional<std::int64_t> read_non_negative(const std::string& path)
{
    const std::optional<std::int64_t> value = read_number(path);
    if (value && *value < 0)
        return std::nullopt;
    return value;
}

// One battery's figures in the units of its files: energy (µWh, µW) or charge (µAh, µA).
struct Battery {
    bool energy = true;
    std::int64_t now = 0;
    std::int64_t full = 0;
    std::int64_t rate = 0;            // the present draw or charge, 0 when unknown
    std::optional<std::int64_t> volts;   // µV, to turn charge into energy
    std::string status;
};

std::optional<Battery> read_battery(const std::string& dir)
{
    if (const std::optional<std::int64_t> present = read_number(dir + "/present"); present && *present == 0)
        return std::nullopt;
    Battery b;
    std::optional<std::int64_t> now = read_non_negative(dir + "/energy_now");
    std::optional<std::int64_t> full = read_non_negative(dir + "/energy_full");
    if (!now || !full || *full == 0) {
        b.energy = false;
        now = read_non_negative(dir + "/charge_now");
        full = read_non_negative(dir + "/charge_full");
        if (!now || !full || *full == 0)
            return std::nullopt;
    }
    b.now = std::min(*now, *full);
    b.full = *full;
    // Some drivers give the draw as a negative figure while discharging.
    if (const std::optional<std::int64_t> rate = read_number(dir + (b.energy ? "/power_now" : "/current_now")))
        b.rate = *rate < 0 ? -*rate : *rate;
    b.volts = read_non_negative(dir + "/voltage_now");
    if (!b.volts || *b.volts == 0)
        b.volts = read_non_negative(dir + "/voltage_min_design");
    if (b.volts && *b.volts == 0)
        b.volts.reset();
    b.status = read_word(dir + "/status").value_or("");
    return b;
}

// The largest figure a file may give: 15 digits.
constexpr std::int64_t kFigureMax = 999'999'999'999'999;

// Charge (µAh) at `volts` (µV) as energy (µWh), held to what a file could give, whatever the voltage.
std::int64_t as_energy(std::int64_t charge, std::int64_t volts)
{
    const long double energy = static_cast<long double>(charge) * static_cast<long double>(volts) / 1e6L;
    return static_cast<std::int64_t>(std::min(energy, static_cast<long double>(kFigureMax)));
}

}  // namespace

BatteryState battery_state_read(const std::string& directory)
{
    BatteryState state;
    const DirHandle dir = open_directory(directory);
    if (!dir)
        return state;
    std::vector<Battery> batteries;
    bool mains_known = false, mains_online = false;
    int looked = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.')
            continue;
        if (++looked > kSuppliesMax)
            break;
        const std::string supply = directory + "/" + std::string(name);
        const std::string type = read_word(supply + "/type").value_or("");
        if (type == "Battery") {
            if (std::optional<Battery> b = read_battery(supply))
                batteries.push_back(std::move(*b));
        } else if (type == "Mains") {
            if (const std::optional<std::int64_t> online = read_number(supply + "/online")) {
                mains_known = true;
                mains_online = mains_online || *online != 0;
            }
        }
    }
    if (batteries.empty())
        return state;

    // Figures add up in one unit: the batteries' own when they share one, else energy, a battery's
    // charge turned into energy at its voltage (one without a voltage cannot be counted then).
    const bool all_energy = std::all_of(batteries.begin(), batteries.end(), [](const Battery& b) { return b.energy; });
    const bool all_charge = std::none_of(batteries.begin(), batteries.end(), [](const Battery& b) { return b.energy; });
    std::int64_t now = 0, full = 0, rate = 0;
    int counted = 0;
    for (const Battery& b : batteries) {
        if (all_energy || all_charge || b.energy) {
            now += b.now;
            full += b.full;
            rate += b.rate;
        } else if (b.volts) {
            now += as_energy(b.now, *b.volts);
            full += as_energy(b.full, *b.volts);
            rate += as_energy(b.rate, *b.volts);
        } else {
            continue;
        }
        ++counted;
    }
    if (full <= 0)
        return state;
    state.present = true;
    state.batteries = counted;
    state.percent = static_cast<int>((static_cast<long double>(now) * 100 + full / 2) / full);
    state.percent = std::clamp(state.percent, 0, 100);

    const auto any = [&](std::string_view status) {
        return std::any_of(batteries.begin(), batteries.end(), [&](const Battery& b) { return b.status == status; });
    };
    const bool all_full =
        std::all_of(batteries.begin(), batteries.end(), [](const Battery& b) { return b.status == "Full"; });
    if (any("Charging"))
        state.charge = BatteryCharge::charging;
    else if (any("Discharging") || (mains_known && !mains_online))
        state.charge = BatteryCharge::discharging;
    else if (all_full || (mains_online && state.percent >= 100))
        state.charge = BatteryCharge::full;
    else if (mains_online)
        state.charge = BatteryCharge::not_charging;
    else
        state.charge = BatteryCharge::discharging;   // no charger says otherwise: it runs on the battery

    if (rate > 0) {
        const std::int64_t left = state.charge == BatteryCharge::discharging ? now
                                  : state.charge == BatteryCharge::charging  ? full - now
                                                                             : -1;
        // More than a week is a figure of a driver, not of the battery.
        if (left >= 0) {
            const long double minutes = static_cast<long double>(left) * 60 / rate;
            if (minutes < 7 * 24 * 60)
                state.minutes = static_cast<int>(minutes);
        }
    }
    return state;
}

std::string battery_label(const BatteryState& state)
{
    return std::to_string(state.percent) + "%";
}

std::string battery_text(const BatteryState& state)
{
    if (!state.present)
        return "No battery";
    std::string text = state.batteries > 1 ? "Batteries (" + std::to_string(state.batteries) + "): " : "Battery: ";
    text += std::to_string(state.percent) + "%, ";
    const auto duration = [](int minutes) {
        const int m = minutes % 60;
        return std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
    };
    switch (state.charge) {
    case BatteryCharge::discharging:
        text += "discharging";
        if (state.minutes)
            text += ", " + duration(*state.minutes) + " left";
        break;
    case BatteryCharge::charging:
        text += "charging";
        if (state.minutes)
            text += ", " + duration(*state.minutes) + " until full";
        break;
    case BatteryCharge::full: text += "full"; break;
    case BatteryCharge::not_charging: text += "not charging"; break;
    }
    return text;
}

}  // namespace vestrik
