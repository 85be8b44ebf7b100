// The drawing layer's start-up, the same for the program and its tests.
#pragma once

namespace vestrik {

// Hands the visual's channel shifts to the pixel format, initialises the font library and registers
// the embedded font as ":default", the fallback of every font (once per process). Returns FreeType's
// error code, 0 when the fonts are ready.
int gfx_start(int red_shift, int green_shift, int blue_shift);

}  // namespace vestrik
