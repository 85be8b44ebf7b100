#include "panel/root_properties.h"

#include "core/atoms.h"
#include "core/display.h"
#include "panel/client_table.h"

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

}  // namespace

PropertyBatch root_properties_watch()
{
    const DisplayState& ds = display_state();
    // Its property changes, and its own ConfigureNotify: a new screen size where RandR is missing.
    XSelectInput(ds.display, ds.root, PropertyChangeMask | StructureNotifyMask);
    g_root = RootProperties{};
    return PropertyBatch(stale_reads().span());
}

void root_property_stale(::Atom atom)
{
    const Atoms& a = atoms();
    if (atom == a.net_client_list_stacking)
        g_root.stacking.stale = true;
    else if (atom == a.net_client_list)
        g_root.client_list.stale = true;
    else if (atom == a.net_current_desktop)
        g_root.current.stale = true;
    else if (atom == a.net_number_of_desktops)
        g_root.count.stale = true;
    else if (atom == a.net_active_window)
        g_root.active.stale = true;
}

// Reads a kept value again if it is stale: `bit` when its value changed.
template <class Value, class Read>
unsigned refresh_one(Kept<Value>& k, Read read, unsigned bit)
{
    if (!k.stale)
        return 0;
    const Value old = std::move(k.value);
    return read() != old ? bit : 0;
}

unsigned root_properties_refresh()
{
    const StaleReads stale = stale_reads();
    if (stale.count == 0)
        return 0;
    // A single read costs its round trip either way.
    std::optional<PropertyBatch> batch;
    if (stale.count >= 2)
        batch.emplace(stale.span());
    return refresh_one(g_root.client_list, root_client_list, kRootClientList) |
           refresh_one(g_root.stacking, root_stacking_list, kRootStacking) |
           refresh_one(g_root.current, root_current_desktop, kRootCurrentDesktop) |
           refresh_one(g_root.count, root_desktop_count, kRootDesktopCount) |
           refresh_one(g_root.active, root_active_window, kRootActiveWindow);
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

}  // namespace vestrik
