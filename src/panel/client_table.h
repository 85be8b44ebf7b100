// The cached record of every managed window the taskbar and the pager have seen, found by window id.
// Properties are read lazily: asked from the server the first time they are needed, then kept until
// an event on the window says they changed. Everything read here comes from other clients and is
// bounded before it is kept.
#pragma once

#include "core/event.h"
#include "panel/client_tree.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vestrik {

// The property groups, one bit each in `valid` and `tried`.
enum ClientGroup : std::uint32_t {
    kClientGeometry = 1,
    kClientIcon = 2,
    kClientState = 4,
    kClientType = 8,
    kClientDesktop = 16,
    kClientTitle = 32,
    kClientHints = 64,
};

// Most bytes of a window title kept; a title is shown in at most one taskbar button.
inline constexpr std::size_t kClientTitleByteLimit = 4096;
// Most window ids read from a client list of the root window: the first ones of _NET_CLIENT_LIST, the
// top of the stack of _NET_CLIENT_LIST_STACKING. Far more windows than a desktop holds; an id that names
// no window costs a round trip on every redraw, which bounds what a hostile list can cost.
inline constexpr std::size_t kClientListLimit = 8192;
// The desktop value of a window shown on every desktop.
inline constexpr std::uint64_t kAllDesktops = 0xFFFFFFFF;

// A window's icon scaled for one box: its pixels are empty when the window has none to show there.
struct ClientIconImage {
    unsigned max_w = 0, max_h = 0;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};
// Most sizes of one window's icon kept at once; a size asked beyond them drops the oldest.
inline constexpr std::size_t kClientIconSizes = 4;

struct ClientWindow {
    ::Window window = 0;
    std::uint32_t valid = 0;   // groups whose cached value is good
    std::uint32_t tried = 0;   // groups asked for since they were last invalidated
    int x = 0, y = 0;          // root position
    unsigned width = 0, height = 0;
    // The icon at the size asked for last (0xAARRGGBB), while the icon bit is valid; it points into
    // `icons`, which keeps it for each size asked (the pager's, the taskbar's) until the icon changes.
    int icon_width = 0, icon_height = 0;
    std::span<const std::uint32_t> icon_pixels;
    std::vector<ClientIconImage> icons;
    bool hidden = false;      // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN
    bool attention = false;   // _NET_WM_STATE holds _NET_WM_STATE_DEMANDS_ATTENTION
    bool urgent = false;      // WM_HINTS carries the urgency flag
    // The window was active while it asked for attention: its button looks plain again until it
    // stops asking and asks anew.
    bool urgency_seen = false;
    ::Pixmap icon_pixmap = 0;   // WM_HINTS icon pixmap and mask, 0 when not given
    ::Pixmap icon_mask = 0;
    bool special = false;   // has a window type, none of them NORMAL
    std::uint64_t desktop = 0;
    std::optional<std::string> title;
    // Which of the name properties, in the order they are looked for, gave `title` (while the title bit
    // is valid): a change of one looked for later cannot change the title.
    int title_source = 0;
    SavedHandler saved_destroy_handler;
};

using ClientTree = CritBitTree<ClientWindow>;
ClientTree& client_tree();

// The record of a window, made and watched on first sight. Null for an id that names no window (a
// stale or invented entry of a client list: such ids get no record, so they cannot pile up) and for
// the root window.
ClientWindow* client_get(::Window window);
// The record of a window already seen and not yet destroyed, or null; asks nothing of the server. Parts
// keep window ids, never records: a record goes with its window's DestroyNotify, which may come long
// before the window manager updates the root's client lists.
ClientWindow* client_find(::Window window);

// Reads at once everything the taskbar and the pager show of the listed windows not yet seen: records
// complete as the group operations below would fill them, with their icons for each square box given
// (the sizes the parts ask for). All windows' requests of one kind go out together, so the round trips
// do not grow with the number of windows. Windows that are gone by then get no record.
void client_table_read(std::span<const unsigned long> windows, std::span<const unsigned> icon_boxes);

// While deferred, client_get makes no record for a window not seen yet (null, as for a window that is
// gone), so the parts drawn meanwhile ask the server nothing about windows: the dock maps first, and
// client_table_read fills the records after it, then asks the taskbar and the pager to draw again.
void client_table_defer(bool deferred);

// Each makes its group's value available in the record; false when it is not (a failed read is not
// tried again until an event clears the group).
bool client_geometry(ClientWindow* client);
// The icon fills max_width x max_height on one side, keeping its proportions: the smallest image the
// window offers that covers the box, shrunk, else its largest, grown; read once per size asked.
bool client_icon(ClientWindow* client, unsigned max_width, unsigned max_height);
bool client_state(ClientWindow* client);
bool client_type(ClientWindow* client);
bool client_desktop(ClientWindow* client);
bool client_title(ClientWindow* client);
bool client_hints(ClientWindow* client);

// Whether the window asks for attention (urgency hint or demands-attention state) and has not been
// active since it began to.
bool client_wants_attention(ClientWindow* client);

// Which names a title is taken from first: the window's own title (the default), or the short name a
// window gives for its icon. The other kind follows when a window gives none of the first. A change
// forgets every title read so far, so each is read again at its next use.
enum class ClientTitleSource { kIconName, kWindowName };
void client_table_set_title_source(ClientTitleSource source);

// Who redraws when a window's title, desktop, state or geometry changes. Installed by the panel; each
// marks what to draw, and the drawing follows once the batch of events is dispatched. A title change
// concerns only the window's own taskbar button.
struct ClientRefreshHooks {
    std::function<void()> taskbar;
    std::function<void()> pager;
    std::function<void(::Window window)> title;
};
void client_table_set_hooks(ClientRefreshHooks hooks);

}  // namespace vestrik
