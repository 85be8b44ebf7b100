/*
 * Routes the root window's PropertyNotify events. Each event marks its property stale and flags
 * the pager, the taskbar or a desktop change. root_events_redraw_dirty later applies the flags and
 * redraws once per drained batch. The two flags below are shared by the handler and that call, and
 * root_events_install clears them.
 */
#include "panel/root_events.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "panel/pager.h"
#include "panel/panel.h"
#include "panel/root_properties.h"
#include "panel/taskbar.h"

namespace vestrik {
namespace {

// The current desktop or the number of desktops changed and has not been compared yet.
bool g_current_changed = false;
bool g_count_changed = false;

// Returns 0 for every event. Atoms outside this list are only passed to root_property_stale.
int on_root_property(void*, XEvent* event)
{
    const Atoms& a = atoms();
    const ::Atom atom = event->xproperty.atom;
    // Only mark here; the values are read and the parts drawn once the queue is drained.
    root_property_stale(atom);
    if (atom == a.net_client_list_stacking)
        pager_invalidate();
    else if (atom == a.net_client_list)
        taskbar_invalidate();
    else if (atom == a.net_current_desktop)
        g_current_changed = true;
    else if (atom == a.net_number_of_desktops)
        g_count_changed = true;
    else if (atom == a.net_active_window)
        taskbar_active_changed();
    return 0;
}

}  // namespace

void root_events_install()
{
    handler_install(display_state().root, PropertyNotify, nullptr, on_root_property);
    // Starts with no pending change, so nothing is compared until an event arrives.
    g_current_changed = false;
    g_count_changed = false;
}

void root_events_redraw_dirty()
{
    root_properties_read_stale();
    // The count comes before the current desktop, so the pager has its new size first. The
    // taskbar's window menu lists the desktops, so it is forgotten.
    if (g_count_changed) {
        g_count_changed = false;
        auto count = root_desktop_count();
        // An unreadable or unchanged count does nothing; the flag is cleared either way.
        if (count && *count != pager_desktops()) {
            pager_set_desktops(*count);
            panel_relayout();
            pager_invalidate();
            taskbar_forget_window_menu();
        }
    }
    if (g_current_changed) {
        g_current_changed = false;
        auto current = root_current_desktop();
        if (current && *current != pager_current()) {
            pager_set_current(*current);
            pager_invalidate();
            taskbar_invalidate();
        }
    }
    pager_redraw_dirty();
    taskbar_redraw_dirty();
}

}  // namespace vestrik
