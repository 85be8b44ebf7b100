// The notification area: the system tray of the panel's screen. Status icons of other programs dock
// into it (they find it through the selection _NET_SYSTEM_TRAY_S<screen>); each is embedded (XEmbed)
// into a square slot window of its own, left to right in the order they docked. The part is as wide as
// its shown icons: with none it takes no room. One dock of the screen holds it.
#pragma once

#include "config/part_settings.h"
#include "panel/part.h"

#include <memory>

namespace vestrik {

// The part in the dock window. It takes the selection once the dock is shown; its release gives every
// icon back to the root window and gives up the selection.
std::unique_ptr<Part> tray_new(const PartContext& context, const TraySettings& settings);

}  // namespace vestrik
