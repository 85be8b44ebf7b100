// Writing arbitrary property values on windows, as a careless or hostile client would.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace vestrik::test {

// Format-32 items of the given type (CARDINAL, WINDOW, ATOM ...), replacing the property.
void set_raw32(Display* display, Window window, const char* property, const char* type,
               const std::vector<std::uint64_t>& items);

// Format-8 bytes of the given type (UTF8_STRING, STRING ...).
void set_raw8(Display* display, Window window, const char* property, const char* type,
              std::string_view bytes);

}  // namespace vestrik::test
