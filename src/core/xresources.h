// The X resources a desktop publishes with xrdb: the RESOURCE_MANAGER property of the first screen's
// root window, text of "name: value" lines. The panel reads one of them, Xft.dpi, the resolution fonts
// are drawn at, from which `scale auto` takes its factor. The property is anybody's to set and is read
// bounded; the parser takes any bytes.
//
//   std::optional<double> dpi = xresources_read_dpi(display);   // 192 after "Xft.dpi: 192"
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace vestrik {

// The most of the property that is read. A resource past this is not seen.
constexpr std::size_t kXresourcesMaxBytes = 1u << 20;

// The value of Xft.dpi in resource text: a positive finite decimal number, as the last line naming it
// gives it. Nothing when no line names it, or when the last one gives anything else (garbage, zero, a
// number out of the double range). Comments ('!'), directives ('#') and continued lines ("\\\n") are
// read as xrdb writes them.
std::optional<double> xresources_dpi(std::string_view text);

// Xft.dpi of the display's resources, or nothing when the property is missing or unreadable.
std::optional<double> xresources_read_dpi(::Display* display);

}  // namespace vestrik
