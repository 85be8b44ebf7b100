/*
 * Pure helpers for the notification area's geometry, icon order and balloon messages, working over
 * ints, id spans and a TrayBalloon record the caller keeps. The sizes feed one another:
 * tray_icon_size gives the side that tray_capacity uses, its count caps tray_shown, and the length
 * of that list is the count tray_layout places. The order helpers keep a remembered list of window
 * ids: tray_order_clean makes it sound on load, tray_order_add and tray_order_forget edit it, and
 * tray_order sorts the docked icons by it. A balloon is begun, fed pieces until it is complete, or
 * cancelled by its id.
 */
#include "panel/tray_layout.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace vestrik {

int tray_icon_size(int configured, int panel_height)
{
    const int height = std::max(1, panel_height);
    // With 0 or less configured, an eighth of the height (rounded down) comes off each side: a 32
    // pixel panel gives 32 - 2 * 4 = 24.
    const int size = configured > 0 ? configured : height - 2 * (height / 8);
    return std::clamp(size, 1, height);
}

int tray_capacity(int max_width, int icon_size, int spacing)
{
    if (max_width <= 0 || icon_size <= 0)
        return 0;
    // n icons take n * size + (n - 1) * spacing pixels.
    const long long step = static_cast<long long>(icon_size) + std::max(0, spacing);
    // Adding one spacing to the width lets every icon count as a size plus a gap. Width 100, size
    // 24 and spacing 2 give 102 / 26 = 3 icons, which need 76 pixels, while 4 would need 102. A
    // negative spacing counts as 0, and long long keeps the sums from overflowing.
    const long long fit = (static_cast<long long>(max_width) + std::max(0, spacing)) / step;
    return static_cast<int>(std::min<long long>(fit, static_cast<long long>(kTrayMaxIcons)));
}

std::vector<int> tray_shown(const std::vector<bool>& wants_map, int capacity)
{
    std::vector<int> shown;
    // Stops once capacity indices are taken, so a capacity of 0 or less gives an empty list. Icons
    // that do not want mapping are passed over without using up capacity.
    for (std::size_t i = 0; i < wants_map.size() && static_cast<int>(shown.size()) < capacity; ++i)
        if (wants_map[i])
            shown.push_back(static_cast<int>(i));
    return shown;
}

TrayLayout tray_layout(int count, int icon_size, int spacing, int panel_height)
{
    TrayLayout layout;
    // An icon taller than the panel sits at the top rather than above it.
    layout.y = icon_size > panel_height ? 0 : (panel_height - icon_size) / 2;
    long long x = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            x += spacing;
        // Positions add up in long long and are capped at INT_MAX rather than wrapping.
        layout.x.push_back(static_cast<int>(std::min<long long>(x, INT_MAX)));
        x += icon_size;
    }
    layout.width = static_cast<int>(std::min<long long>(x, INT_MAX));
    return layout;
}

std::vector<unsigned long> tray_order_clean(std::span<const unsigned long> ids)
{
    std::vector<unsigned long> clean;
    for (unsigned long id : ids) {
        // The limit counts the ids kept, not the ids read, so zeros and duplicates earlier on do
        // not shorten the result.
        if (clean.size() == kTrayOrderMax)
            break;
        if (id != 0 && std::find(clean.begin(), clean.end(), id) == clean.end())
            clean.push_back(id);
    }
    return clean;
}

std::vector<std::size_t> tray_order(std::span<const unsigned long> remembered,
                                    std::span<const unsigned long> docked)
{
    // Remembered ones get their rank, the rest one rank after all of them; a stable sort keeps docking
    // order among equals.
    std::vector<std::size_t> rank(docked.size());
    for (std::size_t i = 0; i < docked.size(); ++i) {
        const auto at = std::find(remembered.begin(), remembered.end(), docked[i]);
        // An id that is not remembered gets remembered.size(), one past every real rank. With
        // remembered {7, 3} and docked {3, 9, 7}, the ranks are 1, 2, 0 and the order is 2, 0, 1.
        rank[i] = static_cast<std::size_t>(at - remembered.begin());
    }
    std::vector<std::size_t> order(docked.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    return order;
}

bool tray_order_add(std::vector<unsigned long>& remembered, unsigned long id,
                    std::span<const unsigned long> docked)
{
    if (id == 0 || std::find(remembered.begin(), remembered.end(), id) != remembered.end())
        return false;
    // When the list is full, the first remembered id whose window is not docked now is dropped.
    // That is the oldest such id, since new ids are appended.
    if (remembered.size() >= kTrayOrderMax) {
        const auto stale = std::find_if(remembered.begin(), remembered.end(), [&](unsigned long known) {
            return std::find(docked.begin(), docked.end(), known) == docked.end();
        });
        if (stale == remembered.end())
            return false;
        remembered.erase(stale);
    }
    remembered.push_back(id);
    return true;
}

bool tray_order_forget(std::vector<unsigned long>& remembered, unsigned long id)
{
    const auto at = std::find(remembered.begin(), remembered.end(), id);
    if (at == remembered.end())
        return false;
    remembered.erase(at);
    return true;
}

void tray_balloon_begin(TrayBalloon& balloon, long id, long length)
{
    balloon.id = id;
    balloon.length = length > 0 ? static_cast<std::size_t>(length) : 0;
    balloon.received = 0;
    balloon.text.clear();
    balloon.active = balloon.length > 0;
}

bool tray_balloon_data(TrayBalloon& balloon, std::span<const char> piece)
{
    if (!balloon.active)
        return false;
    // A piece running past the announced length is cut at it: pieces of 20 against a length of 50
    // take 20, 20 and then 10, and the third completes the message.
    const std::size_t take = std::min(piece.size(), balloon.length - balloon.received);
    // Once text holds kTrayBalloonMax bytes nothing more is kept, but received still advances, so
    // completion follows the announced length.
    const std::size_t keep = std::min(take, kTrayBalloonMax - std::min(kTrayBalloonMax, balloon.text.size()));
    balloon.text.append(piece.data(), keep);
    balloon.received += take;
    if (balloon.received < balloon.length)
        return false;
    balloon.active = false;
    return true;
}

void tray_balloon_cancel(TrayBalloon& balloon, long id)
{
    // A cancel for another id leaves the message being received untouched.
    if (balloon.id != id)
        return;
    balloon.active = false;
    balloon.length = balloon.received = 0;
    balloon.text.clear();
}

}  // namespace vestrik
