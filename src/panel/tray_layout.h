// The notification area's figures: the size of its square icons, how many fit, where each sits, and
// the balloon messages icons send in pieces. Plain arithmetic over plain data; the X side in tray.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vestrik {

// Most icons docked at once; further dock requests are refused. Every docked icon costs a window and a
// record, so a client docking hundreds of windows cannot grow the panel without bound.
inline constexpr std::size_t kTrayMaxIcons = 64;
// Most bytes kept of one balloon message; the rest of a longer one is counted and dropped.
inline constexpr std::size_t kTrayBalloonMax = 1024;
// Most icon windows whose place is remembered: every docked icon, and as many again that went away
// with a tray and may come back.
inline constexpr std::size_t kTrayOrderMax = 2 * kTrayMaxIcons;

// Side of the icons: the configured size, or for 0 the panel height less an eighth of it above and
// below. Never taller than the panel, never below 1.
int tray_icon_size(int configured, int panel_height);

// How many icons fit side by side in max_width pixels, at most kTrayMaxIcons.
int tray_capacity(int max_width, int icon_size, int spacing);

// The icons shown: the first `capacity` of those that want to be mapped, in docking order, as indices.
std::vector<int> tray_shown(const std::vector<bool>& wants_map, int capacity);

// Where `count` icons sit inside the tray: left edges, the top shared by all, and the tray's width
// (0 for no icon: the part then takes no room at all).
struct TrayLayout {
    std::vector<int> x;
    int y = 0;
    int width = 0;
};
TrayLayout tray_layout(int count, int icon_size, int spacing, int panel_height);

// The order of the icons, kept across reloads and restarts as their windows' ids, first shown first.
// What comes from outside (a property on the root window) is made sound first: at most kTrayOrderMax
// ids, none 0, none twice (the first place counts).
std::vector<unsigned long> tray_order_clean(std::span<const unsigned long> ids);
// The order the docked icons are shown in, as indices into `docked` (their windows): remembered ones
// first, as remembered; the others after them, in the order `docked` lists them.
std::vector<std::size_t> tray_order(std::span<const unsigned long> remembered,
                                    std::span<const unsigned long> docked);
// An icon docked: it keeps its remembered place, or a new one goes last. With kTrayOrderMax ids
// remembered, the oldest whose window is not in `docked` makes room; with no such one the icon stays
// unremembered. True when `remembered` changed.
bool tray_order_add(std::vector<unsigned long>& remembered, unsigned long id,
                    std::span<const unsigned long> docked);
// An icon whose window was destroyed loses its place. True when `remembered` changed.
bool tray_order_forget(std::vector<unsigned long>& remembered, unsigned long id);

// A balloon message an icon sends: announced by its length and id, then received in pieces of 20 bytes.
// At most kTrayBalloonMax bytes are kept, whatever the announced length.
struct TrayBalloon {
    long id = 0;
    std::size_t length = 0;    // announced, in bytes
    std::size_t received = 0;  // bytes received so far, kept or not
    std::string text;          // the kept bytes
    bool active = false;       // announced and not yet complete or cancelled
};
// A new message replaces whatever the icon was sending. A negative length counts as 0.
void tray_balloon_begin(TrayBalloon& balloon, long id, long length);
// Appends a piece; true when it completed the message. Ignored when no message is being received.
bool tray_balloon_data(TrayBalloon& balloon, std::span<const char> piece);
// Cancels the message with that id, if it is the one being received or shown.
void tray_balloon_cancel(TrayBalloon& balloon, long id);

}  // namespace vestrik
