// Gamma tables of image shrinking, generated at build time (resources/gamma_gen.cpp).
#pragma once

#include <cstdint>

namespace vestrik {

// pow(c / 255.0, 2.2) for every 8-bit value c.
extern const double kLinearOf8Bit[256];
// kEncodeThreshold[k], k in 1..255: the least linear value v with (uint32)(pow(v, 1 / 2.2) * 255) >= k;
// entry 0 is unused.
extern const double kEncodeThreshold[256];

// The 8-bit value of a linear value v: (uint32)(pow(v, 1 / 2.2) * 255), 0 for v <= 0, 255 for v >= 1.
std::uint32_t encode_linear(double v);

}  // namespace vestrik
