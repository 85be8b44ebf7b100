#include "panel/root_events.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "panel/pager.h"
#include "panel/panel.h"
#include "panel/taskbar.h"

namespace vestrik {
namespace {

int on_root_property(void*, XEvent* event)
{
    const Atoms& a = atoms();
    const ::Atom atom = event->xproperty.atom;
    if (atom == a.net_client_list_stacking) {
        pager_refresh();
    } else if (atom == a.net_client_list) {
        taskbar_refresh();
    } else if (atom == a.net_current_desktop) {
        auto current = get_current_desktop();
        if (current && *current != pager_current()) {
            pager_set_current(*current);
            pager_refresh();
            taskbar_refresh();
        }
    } else if (atom == a.net_number_of_desktops) {
        auto count = get_desktop_count();
        if (count && *count != pager_desktops()) {
            pager_set_desktops(*count);
            panel_relayout();
            pager_refresh();
            taskbar_forget_window_menu();
        }
    } else if (atom == a.net_active_window) {
        taskbar_active_changed();
    }
    return 0;
}

}  // namespace

void root_events_install()
{
    const DisplayState& ds = display_state();
    handler_install(ds.root, PropertyNotify, nullptr, on_root_property);
    XSelectInput(ds.display, ds.root, PropertyChangeMask);
}

}  // namespace vestrik
