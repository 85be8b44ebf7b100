// Which parts a dock shows, left to right: the `parts` list of the configuration turned into kinds, with
// the mistakes in it said. Plain data in and out, so the X side only builds what it is given.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vestrik {

enum class PartKind { menu, leftbox, taskbar, rightbox, tray, pager, clock, battery, spacer, exec };

// One part of the order. `index` counts the parts of its kind: the k-th exec names the k-th exec block.
// `stretches`: the part takes what the others leave (the taskbar; without one, the first spacer).
struct PartRef {
    PartKind kind = PartKind::menu;
    std::size_t index = 0;
    bool stretches = false;
    bool operator==(const PartRef&) const = default;
};

struct PartOrder {
    std::vector<PartRef> parts;
    std::vector<std::string> mistakes;   // one line each, without the program's name
};

// The kind a name in `parts` stands for; false for an unknown name.
bool part_kind_from_name(std::string_view name, PartKind& kind);

// The order `names` asks for, given the number of exec blocks and whether the file has a battery block.
// No names: menu, leftbox, taskbar, rightbox, every exec block, battery (with a battery block), tray,
// pager, clock. An unknown name, a second one of a kind other than spacer and exec, and an exec beyond
// the exec blocks are mistakes: each is said once and skipped.
PartOrder part_order_resolve(std::span<const std::string> names, std::size_t exec_blocks, bool battery_block);

}  // namespace vestrik
