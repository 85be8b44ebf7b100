// Desktop-wide settings published by a running settings manager: the owner of the selection
// _XSETTINGS_S<screen> keeps them in its window's _XSETTINGS_SETTINGS property. The property is another
// client's and is read bounded; the parser takes any bytes.
//
//   std::optional<std::string> theme = xsettings_read_string(display, screen, "Net/IconThemeName");
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vestrik {

// The most of the property that is read. Real managers publish a few KiB; a setting past this is not seen.
constexpr std::size_t kXsettingsMaxBytes = 256u << 10;

// The value of the string setting `name` in a _XSETTINGS_SETTINGS blob, in either byte order. Nothing
// when the setting is missing, is not a string, or when the data end (or turn out malformed) before it.
std::optional<std::string> xsettings_string(std::span<const unsigned char> data, std::string_view name);

// The string setting `name` of the settings manager of `screen`, or nothing when no manager runs (or its
// window goes while it is read). Errors of the read are caught, whichever error handler is installed.
std::optional<std::string> xsettings_read_string(::Display* display, int screen, std::string_view name);

}  // namespace vestrik
