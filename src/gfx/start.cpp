/*
 * Sets the pixel shifts, supplies the embedded font as ":default" unless one is registered, and
 * returns the font library's start-up result.
 */
#include "gfx/start.h"

#include "gfx/draw.h"
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"

namespace vestrik {

int gfx_start(int red_shift, int green_shift, int blue_shift)
{
    set_pixel_shifts(red_shift, green_shift, blue_shift);
    if (!find_resource(":default"))
        register_resource(":default", embedded_font_data());
    return font_library_init();
}

}  // namespace vestrik
