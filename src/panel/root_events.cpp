#include "panel/root_events.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "panel/client_table.h"
#include "panel/pager.h"
#include "panel/panel.h"
#include "panel/taskbar.h"

#include <X11/Xatom.h>

#include <array>

namespace vestrik {
namespace {

using WindowList = std::optional<std::vector<unsigned long>>;

// One root property as last read, and whether a PropertyNotify came since.
template <class Value>
struct Kept {
    Value value{};
    bool stale = true;
};

struct RootProperties {
    Kept<WindowList> client_list;
    Kept<WindowList> stacking;
    Kept<std::optional<std::uint32_t>> current;
    Kept<std::optional<std::uint32_t>> count;
    Kept<::Window> active;
    // The current desktop or the number of desktops changed and has not been compared yet.
    bool current_changed = false;
    bool count_changed = false;
};

RootProperties g_root;

template <class Value, class Read>
const Value& kept(Kept<Value>& k, Read read)
{
    if (k.stale) {
        k.value = read();
        k.stale = false;
    }
    return k.value;
}

int on_root_property(void*, XEvent* event)
{
    const Atoms& a = atoms();
    const ::Atom atom = event->xproperty.atom;
    // Only mark here; the values are read and the parts drawn once the queue is drained.
    if (atom == a.net_client_list_stacking) {
        g_root.stacking.stale = true;
        pager_invalidate();
    } else if (atom == a.net_client_list) {
        g_root.client_list.stale = true;
        taskbar_invalidate();
    } else if (atom == a.net_current_desktop) {
        g_root.current.stale = true;
        g_root.current_changed = true;
    } else if (atom == a.net_number_of_desktops) {
        g_root.count.stale = true;
        g_root.count_changed = true;
    } else if (atom == a.net_active_window) {
        g_root.active.stale = true;
        taskbar_active_changed();
    }
    return 0;
}

// The reads of every root property that changed since it was last read: the reads the functions below
// make, so that a batch of them answers those functions.
struct StaleReads {
    std::array<PropertyRead, 5> reads{};
    std::size_t count = 0;
    std::span<const PropertyRead> span() const { return {reads.data(), count}; }
};

StaleReads stale_reads()
{
    const Atoms& a = atoms();
    StaleReads stale;
    if (g_root.client_list.stale)
        stale.reads[stale.count++] = {0, a.net_client_list, XA_WINDOW, 0, kClientListLimit};
    if (g_root.stacking.stale)
        stale.reads[stale.count++] = {0, a.net_client_list_stacking, XA_WINDOW, 0, kClientListLimit};
    if (g_root.current.stale)
        stale.reads[stale.count++] = {0, a.net_current_desktop, XA_CARDINAL, 0, 1};
    if (g_root.count.stale)
        stale.reads[stale.count++] = {0, a.net_number_of_desktops, XA_CARDINAL, 0, 1};
    if (g_root.active.stale)
        stale.reads[stale.count++] = {0, a.net_active_window, XA_WINDOW, 0, 1};
    return stale;
}

// Every root property that changed since it was last read, read in one round trip and kept, so that
// the parts' reads that follow cost nothing: in a burst, a desktop switch changes the current desktop,
// the client list and the active window at once.
void read_stale_root_properties()
{
    const StaleReads stale = stale_reads();
    if (stale.count < 2)
        return;   // a single read costs its round trip either way
    const PropertyBatch batch(stale.span());
    (void)root_client_list();
    (void)root_stacking_list();
    (void)root_current_desktop();
    (void)root_desktop_count();
    (void)root_active_window();
}

}  // namespace

PropertyBatch root_events_install()
{
    const DisplayState& ds = display_state();
    handler_install(ds.root, PropertyNotify, nullptr, on_root_property);
    XSelectInput(ds.display, ds.root, PropertyChangeMask);
    // Changes made before the selection took effect came without an event: everything is read again.
    g_root = RootProperties{};
    return PropertyBatch(stale_reads().span());
}

const std::optional<std::vector<unsigned long>>& root_client_list()
{
    return kept(g_root.client_list, [] { return get_window_list(0, atoms().net_client_list, kClientListLimit); });
}

const std::optional<std::vector<unsigned long>>& root_stacking_list()
{
    return kept(g_root.stacking,
                [] { return get_window_list_tail(0, atoms().net_client_list_stacking, kClientListLimit); });
}

std::optional<std::uint32_t> root_current_desktop()
{
    return kept(g_root.current, [] { return get_current_desktop(); });
}

std::optional<std::uint32_t> root_desktop_count()
{
    return kept(g_root.count, [] { return get_desktop_count(); });
}

::Window root_active_window()
{
    return kept(g_root.active, [] {
        auto active = get_window_list(0, atoms().net_active_window, 1);
        return active && !active->empty() ? static_cast<::Window>(active->front()) : ::Window{0};
    });
}

void root_events_redraw_dirty()
{
    read_stale_root_properties();
    if (g_root.count_changed) {
        g_root.count_changed = false;
        auto count = root_desktop_count();
        if (count && *count != pager_desktops()) {
            pager_set_desktops(*count);
            panel_relayout();
            pager_invalidate();
            taskbar_forget_window_menu();
        }
    }
    if (g_root.current_changed) {
        g_root.current_changed = false;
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
