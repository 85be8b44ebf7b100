/*
 * Turns the configuration's `parts` names into an ordered list of part kinds, each numbered within
 * its kind, and collects one message per mistake. Names are matched against kNames, bad names are
 * quoted safely for the messages, and once the list is final choose_stretching marks the one part
 * that fills the leftover width.
 */
#include "panel/part_order.h"

#include <array>
#include <utility>

namespace vestrik {

namespace {

// part_order_resolve sizes and indexes its per-kind counters by a kind's enum value, so it counts
// on this table having one entry per PartKind.
constexpr std::array<std::pair<std::string_view, PartKind>, 10> kNames{{
    {"menu", PartKind::menu},
    {"leftbox", PartKind::leftbox},
    {"taskbar", PartKind::taskbar},
    {"rightbox", PartKind::rightbox},
    {"tray", PartKind::tray},
    {"pager", PartKind::pager},
    {"clock", PartKind::clock},
    {"battery", PartKind::battery},
    {"spacer", PartKind::spacer},
    {"exec", PartKind::exec},
}};

// A name as a message quotes it: cut when it is absurdly long, control bytes as '?'.
std::string quoted(std::string_view name)
{
    // A 50-byte name shows its first 40 bytes followed by "...".
    constexpr std::size_t kShown = 40;
    std::string out = "'";
    for (const char c : name.substr(0, kShown))
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    if (name.size() > kShown)
        out += "...";
    return out + "'";
}

// The taskbar stretches where it is listed; else the first spacer does.
void choose_stretching(std::vector<PartRef>& parts)
{
    // The taskbar is searched across the whole list before any spacer, so a taskbar listed after a
    // spacer still wins. At most one part stretches, and none does when neither kind is present.
    for (PartKind kind : {PartKind::taskbar, PartKind::spacer})
        for (PartRef& part : parts)
            if (part.kind == kind) {
                part.stretches = true;
                return;
            }
}

}  // namespace

bool part_kind_from_name(std::string_view name, PartKind& kind)
{
    for (const auto& [known, k] : kNames)
        if (known == name) {
            kind = k;
            return true;
        }
    return false;
}

PartOrder part_order_resolve(std::span<const std::string> names, std::size_t exec_blocks, bool battery_block)
{
    PartOrder order;
    if (names.empty()) {
        order.parts = {{PartKind::menu}, {PartKind::leftbox}, {PartKind::taskbar}, {PartKind::rightbox}};
        // The exec parts get indices 0 to exec_blocks-1, one for each block.
        for (std::size_t k = 0; k < exec_blocks; ++k)
            order.parts.push_back({PartKind::exec, k});
        if (battery_block)
            order.parts.push_back({PartKind::battery});
        for (PartKind kind : {PartKind::tray, PartKind::pager, PartKind::clock})
            order.parts.push_back({kind});
        choose_stretching(order.parts);
        return order;
    }
    // The count taken before the increment becomes the part's index. For example, the second
    // "spacer" gets index 1.
    std::array<std::size_t, kNames.size()> seen{};
    bool execs_said = false;
    for (const std::string& name : names) {
        PartKind kind{};
        if (!part_kind_from_name(name, kind)) {
            order.mistakes.push_back("parts: unknown part " + quoted(name) + "; skipped");
            continue;
        }
        std::size_t& count = seen[static_cast<std::size_t>(kind)];
        // With exec_blocks 2 and names exec, exec, exec, the third one is skipped. execs_said
        // keeps the message to a single line however many extra execs follow.
        if (kind == PartKind::exec && count >= exec_blocks) {
            if (!execs_said)
                order.mistakes.push_back("parts: 'exec' is named more often than there are exec blocks (" +
                                         std::to_string(exec_blocks) + "); the others are skipped");
            execs_said = true;
            continue;
        }
        // Spacer and exec may repeat; any other kind keeps only its first mention.
        if (kind != PartKind::exec && kind != PartKind::spacer && count > 0) {
            order.mistakes.push_back("parts: " + quoted(name) + " is named more than once; shown once");
            continue;
        }
        order.parts.push_back({kind, count++});
    }
    choose_stretching(order.parts);
    return order;
}

}  // namespace vestrik
