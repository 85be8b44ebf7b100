// The TrueType font compiled into the program (Tuffy Regular), registered as ":default" at start-up.
#pragma once

#include <span>

namespace vestrik {

// The complete font file, 172324 bytes, constant for the life of the process.
std::span<const unsigned char> embedded_font_data();

}  // namespace vestrik
