/*
 * Interns the panel's fixed set of X atoms into one process-wide Atoms table. Each row of
 * kAtomNames pairs a name with a pointer to the Atoms field it fills, so the request loop and the
 * reply loop walk the same order and share one index into g_cookies. intern_atoms_start sends
 * every request and flushes; intern_atoms_finish reads the replies in that order and writes each
 * field. The cookies and g_asked carry the state between the two halves.
 */
#include "core/atoms.h"

#include "core/display.h"

#include <X11/Xlib-xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vestrik {

namespace {

Atoms g_atoms;

// Table order is both the request order and the reply order. Adding an atom takes a row here and a
// field in Atoms; g_cookies is sized from this table, so it grows with it.
constexpr AtomName kAtomNames[] = {
    {"UTF8_STRING", &Atoms::utf8_string},
    {"_NET_CURRENT_DESKTOP", &Atoms::net_current_desktop},
    {"_NET_NUMBER_OF_DESKTOPS", &Atoms::net_number_of_desktops},
    {"_NET_SUPPORTED", &Atoms::net_supported},
    {"_NET_CLIENT_LIST", &Atoms::net_client_list},
    {"_NET_CLIENT_LIST_STACKING", &Atoms::net_client_list_stacking},
    {"_NET_WM_DESKTOP", &Atoms::net_wm_desktop},
    {"_NET_ACTIVE_WINDOW", &Atoms::net_active_window},
    {"_NET_DESKTOP_GEOMETRY", &Atoms::net_desktop_geometry},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
    {"_NET_WM_ICON", &Atoms::net_wm_icon},
    {"_NET_WM_NAME", &Atoms::net_wm_name},
    {"_NET_WM_VISIBLE_NAME", &Atoms::net_wm_visible_name},
    {"_NET_WM_ICON_NAME", &Atoms::net_wm_icon_name},
    {"_NET_WM_VISIBLE_ICON_NAME", &Atoms::net_wm_visible_icon_name},
    {"_NET_WM_STRUT", &Atoms::net_wm_strut},
    {"_NET_WM_STRUT_PARTIAL", &Atoms::net_wm_strut_partial},
    {"WM_NAME", &Atoms::wm_name},
    {"WM_ICON_NAME", &Atoms::wm_icon_name},
    {"WM_PROTOCOLS", &Atoms::wm_protocols},
    {"WM_DELETE_WINDOW", &Atoms::wm_delete_window},
    {"WM_WINDOW_ROLE", &Atoms::wm_window_role},
    {"_NET_WM_WINDOW_TYPE", &Atoms::net_wm_window_type},
    {"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::net_wm_window_type_dock},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::net_wm_window_type_normal},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::net_wm_window_type_popup_menu},
    {"_NET_WM_STATE", &Atoms::net_wm_state},
    {"_NET_WM_STATE_STICKY", &Atoms::net_wm_state_sticky},
    {"_NET_WM_STATE_SKIP_TASKBAR", &Atoms::net_wm_state_skip_taskbar},
    {"_NET_WM_STATE_SKIP_PAGER", &Atoms::net_wm_state_skip_pager},
    {"_NET_WM_STATE_HIDDEN", &Atoms::net_wm_state_hidden},
    {"_NET_WM_STATE_ABOVE", &Atoms::net_wm_state_above},
    {"_NET_WM_STATE_DEMANDS_ATTENTION", &Atoms::net_wm_state_demands_attention},
    {"_NET_FRAME_EXTENTS", &Atoms::net_frame_extents},
    {"STRING", &Atoms::string},
    {"_NET_SYSTEM_TRAY_OPCODE", &Atoms::net_system_tray_opcode},
    {"_NET_SYSTEM_TRAY_MESSAGE_DATA", &Atoms::net_system_tray_message_data},
    {"_NET_SYSTEM_TRAY_ORIENTATION", &Atoms::net_system_tray_orientation},
    {"_NET_SYSTEM_TRAY_VISUAL", &Atoms::net_system_tray_visual},
    {"MANAGER", &Atoms::manager},
    {"_XEMBED", &Atoms::xembed},
    {"_XEMBED_INFO", &Atoms::xembed_info},
    {"_VESTRIK_TRAY_ORDER", &Atoms::vestrik_tray_order},
    {"_NET_WM_PID", &Atoms::net_wm_pid},
    {"_NET_WM_USER_TIME", &Atoms::net_wm_user_time},
};

// The requests of intern_atoms_start, waiting for intern_atoms_finish.
std::array<xcb_intern_atom_cookie_t, std::size(kAtomNames)> g_cookies{};
// True between a start and its finish, so finish knows whether the cookies belong to requests
// already sent.
bool g_asked = false;

}  // namespace

Atoms& atoms()
{
    return g_atoms;
}

std::span<const AtomName> atom_names()
{
    return kAtomNames;
}

void intern_atoms_start()
{
    // One batch on the connection's XCB side: every request goes out before the first reply is awaited,
    // and the replies are read together, so start-up pays one round trip for all of them.
    xcb_connection_t* connection = XGetXCBConnection(display_state().display);
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        const char* name = kAtomNames[i].name;
        // The 0 is only_if_exists false, so the server creates a name it does not know yet instead
        // of answering None. The length is cast to the protocol's 16-bit field.
        g_cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    }
    // Flushing sends the requests now, so the server can answer while the caller does other work
    // before finishing.
    xcb_flush(connection);
    g_asked = true;
}

void intern_atoms_finish()
{
    // A finish with no start sends the requests first, then blocks for the whole round trip here.
    if (!g_asked)
        intern_atoms_start();
    // Cleared before the replies are read, so a later finish sends fresh requests rather than
    // reading cookies whose replies were already taken.
    g_asked = false;
    xcb_connection_t* connection = XGetXCBConnection(display_state().display);
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        // A failed request reaches the X error handler, as any other.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, g_cookies[i], nullptr);
        // A null reply, from a failed request, gives None, which is 0 and so matches the Atoms
        // default for a field never interned.
        const ::Atom value = reply ? reply->atom : None;
        // XCB replies are allocated with malloc, so free releases them; freeing null does nothing.
        std::free(reply);
        if (value == None)
            std::fprintf(stderr, "Can't intern atom %s\n", kAtomNames[i].name);
        // Writes through the row's member pointer into the field that row names.
        g_atoms.*kAtomNames[i].field = value;
    }
}

void intern_atoms()
{
    intern_atoms_start();
    intern_atoms_finish();
}

}  // namespace vestrik
