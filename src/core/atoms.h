// The fixed set of atoms the panel uses, interned once at start-up.
#pragma once

#include <X11/Xlib.h>

#include <span>

namespace vestrik {

// One field per atom; 0 while not interned or when interning failed.
struct Atoms {
    ::Atom utf8_string = 0;
    ::Atom net_current_desktop = 0;
    ::Atom net_number_of_desktops = 0;
    ::Atom net_supported = 0;
    ::Atom net_client_list = 0;
    ::Atom net_client_list_stacking = 0;
    ::Atom net_wm_desktop = 0;
    ::Atom net_active_window = 0;
    ::Atom net_desktop_geometry = 0;
    ::Atom net_supporting_wm_check = 0;
    ::Atom net_wm_icon = 0;
    ::Atom net_wm_name = 0;
    ::Atom net_wm_visible_name = 0;
    ::Atom net_wm_icon_name = 0;
    ::Atom net_wm_visible_icon_name = 0;
    ::Atom net_wm_strut = 0;
    ::Atom net_wm_strut_partial = 0;
    ::Atom wm_name = 0;
    ::Atom wm_icon_name = 0;
    ::Atom wm_protocols = 0;
    ::Atom wm_delete_window = 0;
    ::Atom wm_window_role = 0;
    ::Atom net_wm_window_type = 0;
    ::Atom net_wm_window_type_dock = 0;
    ::Atom net_wm_window_type_normal = 0;
    ::Atom net_wm_window_type_popup_menu = 0;
    ::Atom net_wm_state = 0;
    ::Atom net_wm_state_sticky = 0;
    ::Atom net_wm_state_skip_taskbar = 0;
    ::Atom net_wm_state_skip_pager = 0;
    ::Atom net_wm_state_hidden = 0;
    ::Atom net_wm_state_above = 0;
    ::Atom net_wm_state_demands_attention = 0;
    ::Atom net_frame_extents = 0;
    ::Atom string = 0;
    // The system tray and the embedding of its icons.
    ::Atom net_system_tray_opcode = 0;
    ::Atom net_system_tray_message_data = 0;
    ::Atom net_system_tray_orientation = 0;
    ::Atom net_system_tray_visual = 0;
    ::Atom manager = 0;
    ::Atom xembed = 0;
    ::Atom xembed_info = 0;
    // The icons' order, kept on the root window for the next panel.
    ::Atom vestrik_tray_order = 0;
    ::Atom net_wm_pid = 0;
    ::Atom net_wm_user_time = 0;
};

// The process-wide table.
Atoms& atoms();

// One row of the interning order: the atom's name and its field.
struct AtomName {
    const char* name;
    ::Atom Atoms::*field;
};
std::span<const AtomName> atom_names();

// Interns every atom in table order on the display of display_state(); a failure writes
// "Can't intern atom NAME" to standard error and leaves the field 0.
void intern_atoms();
// The same in two halves: the requests go out at once, the answers are taken later, so that work
// needing no atom can run while the server answers. intern_atoms_finish without a start does both.
void intern_atoms_start();
void intern_atoms_finish();

}  // namespace vestrik
