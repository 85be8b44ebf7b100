// The legacy X11 keysyms (0x0100-0x20ff) that stand for one Unicode character, generated at build time
// from the system's X11/keysymdef.h by resources/keysyms.cmake.
#pragma once

#include <cstdint>
#include <span>

namespace vestrik {

struct KeysymPair {
    std::uint16_t keysym;
    std::uint16_t code_point;
};

// Sorted by keysym, each keysym once.
std::span<const KeysymPair> keysym_table();

}  // namespace vestrik
