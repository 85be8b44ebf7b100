#include "panel/client_table.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/properties.h"
#include "gfx/scale.h"
#include "panel/client_icon.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>

namespace vestrik {
namespace {

// Most atoms read from a window's state or type list; real windows have a handful.
constexpr std::size_t kClientAtomListLimit = 64;

ClientTree g_tree;
ClientRefreshHooks g_hooks;

void refresh_taskbar()
{
    if (g_hooks.taskbar)
        g_hooks.taskbar();
}

void refresh_pager()
{
    if (g_hooks.pager)
        g_hooks.pager();
}

void invalidate(ClientWindow* client, std::uint32_t bit)
{
    client->valid &= ~bit;
    client->tried &= ~bit;
}

// The lazy reading protocol shared by the groups.
template <class Read>
bool read_group(ClientWindow* client, std::uint32_t bit, Read read)
{
    if (client->valid & bit)
        return true;
    if (client->tried & bit)
        return false;
    client->tried |= bit;
    if (!read())
        return false;
    client->valid |= bit;
    return true;
}

// The name properties a title is taken from, in the order they are looked for: icon names first, so
// the short name a window gives for its icon suits a button best; UTF-8 texts before STRING texts.
constexpr int kTitleUtf8Names = 4;
std::array<::Atom, 6> title_names()
{
    const Atoms& a = atoms();
    return {a.net_wm_visible_icon_name, a.net_wm_icon_name, a.net_wm_visible_name, a.net_wm_name, a.wm_icon_name,
            a.wm_name};
}

// Position of atom among the name properties; -1 for another property.
int title_name_index(::Atom atom)
{
    const auto names = title_names();
    const auto found = std::find(names.begin(), names.end(), atom);
    return atom == None || found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

bool list_holds(const std::vector<unsigned long>& list, ::Atom atom)
{
    return atom != 0 && std::find(list.begin(), list.end(), atom) != list.end();
}

int on_configure(void* user_data, XEvent*)
{
    invalidate(static_cast<ClientWindow*>(user_data), kClientGeometry);
    refresh_pager();
    return 0;
}

int on_property(void* user_data, XEvent* event)
{
    auto* client = static_cast<ClientWindow*>(user_data);
    const Atoms& a = atoms();
    const ::Atom atom = event->xproperty.atom;
    if (const int name = title_name_index(atom); name >= 0) {
        // A name looked for after the one shown cannot change the title (a window manager's visible
        // names follow the client's own name: only the first of them to change matters).
        if ((client->valid & kClientTitle) && name > client->title_source)
            return 0;
        invalidate(client, kClientTitle);
        client->title.reset();
        if (g_hooks.title)
            g_hooks.title(client->window);
    } else if (atom == a.net_wm_state) {
        invalidate(client, kClientState);
        refresh_pager();
    } else if (atom == a.net_wm_desktop) {
        invalidate(client, kClientDesktop);
        refresh_taskbar();
        refresh_pager();
    }
    return 0;
}

void unwatch(::Window window, bool special)
{
    if (!special) {
        handler_remove(window, ConfigureNotify);
        handler_remove(window, PropertyNotify);
    }
}

int on_destroy(void*, XEvent* event)
{
    const ::Window window = event->xdestroywindow.window;
    std::unique_ptr<ClientWindow> client = g_tree.remove(window);
    if (!client)
        return 0;
    handler_remove(window, DestroyNotify);
    if (client->saved_destroy_handler) {
        invoke_saved_handler(client->saved_destroy_handler, event);
        release_saved_handler(std::move(client->saved_destroy_handler));
    }
    unwatch(window, client->special);
    // The taskbar and the pager follow the root window's lists, which the window manager updates.
    return 0;
}

}  // namespace

ClientTree& client_tree()
{
    return g_tree;
}

void client_table_set_hooks(ClientRefreshHooks hooks)
{
    g_hooks = hooks;
}

bool client_geometry(ClientWindow* client)
{
    return read_group(client, kClientGeometry, [client] {
        ::Display* display = display_state().display;
        ::Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        // A window that vanished leaves every value at 0 rather than undefined.
        if (!XGetGeometry(display, client->window, &root, &x, &y, &width, &height, &border, &depth)) {
            width = 0;
            height = 0;
        }
        client->width = width;
        client->height = height;
        int rx = 0, ry = 0;
        if (!XTranslateCoordinates(display, client->window, display_state().root, 0, 0, &rx, &ry, &child)) {
            rx = 0;
            ry = 0;
        }
        client->x = rx;
        client->y = ry;
        return true;
    });
}

namespace {

// State and type are good even without their property: the flag is reset and the group marked valid
// before reading, and a readable atom list then decides the flag.
template <class Decide>
bool read_atom_flag(ClientWindow* client, std::uint32_t bit, int& flag, ::Atom property, Decide decide)
{
    if (client->valid & bit)
        return true;
    if (client->tried & bit)
        return false;
    client->tried |= bit;
    client->valid |= bit;
    flag = 0;
    if (auto list = get_atom_list(client->window, property, kClientAtomListLimit))
        flag = decide(*list) ? 1 : 0;
    return true;
}

}  // namespace

bool client_state(ClientWindow* client)
{
    return read_atom_flag(client, kClientState, client->hidden, atoms().net_wm_state,
                          [](const auto& list) { return list_holds(list, atoms().net_wm_state_hidden); });
}

bool client_type(ClientWindow* client)
{
    // Any type list without NORMAL (an empty one too) makes the window special.
    return read_atom_flag(client, kClientType, client->special, atoms().net_wm_window_type,
                          [](const auto& list) { return !list_holds(list, atoms().net_wm_window_type_normal); });
}

bool client_desktop(ClientWindow* client)
{
    return read_group(client, kClientDesktop, [client] {
        auto desktop = get_cardinal(client->window, atoms().net_wm_desktop);
        if (!desktop)
            return false;
        client->desktop = *desktop;
        return true;
    });
}

bool client_title(ClientWindow* client)
{
    return read_group(client, kClientTitle, [client] {
        const auto names = title_names();
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            auto text = i < kTitleUtf8Names ? get_utf8_property(client->window, names[i], kClientTitleByteLimit)
                                            : get_string_property(client->window, names[i], kClientTitleByteLimit);
            if (text) {
                client->title = std::move(*text);
                client->title_source = i;
                return true;
            }
        }
        return false;
    });
}

bool client_icon(ClientWindow* client, unsigned max_width, unsigned max_height)
{
    // Fetched once, at the size of the first request; later requests share it.
    return read_group(client, kClientIcon, [&] {
        auto list = get_cardinal_list(client->window, atoms().net_wm_icon, kClientIconByteLimit / 8);
        if (!list || list->size() < 2)
            return false;
        const std::span<const std::uint64_t> items(list->data(), list->size());
        auto choice = client_icon_choose(items, max_width, max_height);
        if (!choice)
            return false;
        Image image;
        image.width = choice->width;
        image.height = choice->height;
        image.owned.resize(std::size_t{choice->width} * choice->height);
        for (std::size_t i = 0; i < image.owned.size(); ++i)
            image.owned[i] = static_cast<std::uint32_t>(items[choice->offset + i]);
        if (!choice->fits) {
            auto shrunk = shrink_image(image, max_width, max_height);
            if (!shrunk)
                return false;
            image = std::move(*shrunk);
        }
        client->icon_width = static_cast<int>(image.width);
        client->icon_height = static_cast<int>(image.height);
        client->icon_pixels = std::move(image.owned);
        return true;
    });
}

ClientWindow* client_get(::Window window)
{
    if (ClientWindow* found = g_tree.find(window))
        return found;
    ::Display* display = display_state().display;
    // The root window is no client, whatever a list claims: watching it here would take over the
    // handler of the root's property changes.
    XWindowAttributes attributes{};
    if (window == 0 || window == display_state().root || !XGetWindowAttributes(display, window, &attributes))
        return nullptr;

    auto record = std::make_unique<ClientWindow>();
    ClientWindow* client = record.get();
    client->window = window;
    client_type(client);
    long mask = StructureNotifyMask;
    if (!client->special) {
        handler_install(window, ConfigureNotify, client, on_configure);
        handler_install(window, PropertyNotify, client, on_property);
        mask |= PropertyChangeMask;
    }
    // Keep what this program selected on the window before (a dialog of its own, say).
    XSelectInput(display, window, attributes.your_event_mask | mask);
    handler_install(window, DestroyNotify, nullptr, on_destroy, &client->saved_destroy_handler);

    // The window may have gone before the selection took effect; then no DestroyNotify will come and
    // the record would never be dropped.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth)) {
        handler_remove(window, DestroyNotify, std::move(client->saved_destroy_handler));
        unwatch(window, client->special);
        return nullptr;
    }
    return g_tree.insert(window, std::move(record));
}

}  // namespace vestrik
