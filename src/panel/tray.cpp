#include "panel/tray.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "core/xerror.h"
#include "gfx/draw.h"
#include "panel/layout.h"
#include "panel/tray_layout.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vestrik {
namespace {

// Opcodes of _NET_SYSTEM_TRAY_OPCODE messages.
constexpr long kRequestDock = 0;
constexpr long kBeginMessage = 1;
constexpr long kCancelMessage = 2;
// XEmbed: the message telling a client it is embedded, and the mapped flag of _XEMBED_INFO.
constexpr long kXembedEmbeddedNotify = 0;
constexpr unsigned long kXembedMapped = 1;
// Events asked for on every icon window: its end, its maps and moves, its _XEMBED_INFO.
constexpr long kIconEvents = StructureNotifyMask | PropertyChangeMask;

// Format-32 data of client messages come sign-extended in longs; ids and counts are 32-bit.
unsigned long card32(long value)
{
    return static_cast<unsigned long>(value) & 0xFFFFFFFFul;
}

// One docked icon: another client's window embedded in a slot window of ours. It owns the slot window
// and its handlers on the icon window, and releases them when it goes.
class TrayIcon {
public:
    TrayIcon(::Window client, ::Window frame) : client_(client), frame_(frame) {}
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    ::Window client() const { return client_; }
    ::Window frame() const { return frame_; }

    bool mapped = false;         // the icon window's map state, as its events tell
    bool xembed_mapped = true;   // what its _XEMBED_INFO asks for (no _XEMBED_INFO: mapped)
    bool frame_mapped = false;
    int frame_x = -1;
    TrayBalloon balloon;
    bool handlers = false;

private:
    ::Window client_;
    ::Window frame_;
};

struct Tray {
    TraySettings settings;
    PanelSlot* slot = nullptr;
    void (*width_changed)() = nullptr;
    ::Window window = 0;       // the part's window in the dock, parent of the slot windows
    ::Window owner = 0;        // holds the selection; icons send their requests to it
    ::Atom selection = None;
    Time acquired = CurrentTime;
    bool active = false;
    int height = 0;
    int icon_size = 1;
    int capacity = 0;
    int width = 0;             // of the shown icons; 0 when none is shown
    bool dirty = false;
    std::vector<std::unique_ptr<TrayIcon>> icons;   // in docking order
};

Tray g_tray;

::Display* dpy()
{
    return display_state().display;
}

const int kIconEventTypes[] = {DestroyNotify, UnmapNotify, MapNotify, ReparentNotify, ConfigureNotify,
                               PropertyNotify};

TrayIcon::~TrayIcon()
{
    if (handlers)
        for (int type : kIconEventTypes)
            handler_remove(client_, type);
    if (frame_)
        XDestroyWindow(dpy(), frame_);
}

TrayIcon* find_icon(::Window client)
{
    for (auto& icon : g_tray.icons)
        if (icon->client() == client)
            return icon.get();
    return nullptr;
}

// How an icon leaves: its window is gone, its program took it elsewhere, or we give it back.
enum class Leave { gone, taken_away, handed_back };

void remove_icon(TrayIcon* icon, Leave how)
{
    ::Display* display = dpy();
    if (how == Leave::handed_back) {
        // Only while it is still ours: a new tray may already have taken it into its own slot.
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, icon->client(), &root, &parent, &children, &count)) {
            if (children)
                XFree(children);
            if (parent == icon->frame()) {
                XUnmapWindow(display, icon->client());
                XReparentWindow(display, icon->client(), display_state().root, 0, 0);
            }
        }
    }
    if (how != Leave::gone) {
        XSelectInput(display, icon->client(), NoEventMask);
        XRemoveFromSaveSet(display, icon->client());
    }
    auto it = std::find_if(g_tray.icons.begin(), g_tray.icons.end(), [&](const auto& p) { return p.get() == icon; });
    if (it != g_tray.icons.end())
        g_tray.icons.erase(it);
    tray_invalidate();
}

// Reads _XEMBED_INFO (version, flags); the property's type is its own name, CARDINAL is taken too.
std::optional<unsigned long> xembed_flags(::Window client)
{
    const auto info = get_window_property(client, atoms().xembed_info, AnyPropertyType, 8);
    if (!info || info->format != 64 || info->size < 2 * sizeof(long))
        return std::nullopt;
    const auto* items = reinterpret_cast<const long*>(info->data.get());
    return card32(items[1]);
}

// Maps or unmaps the icon window as its _XEMBED_INFO asks.
void follow_xembed_info(TrayIcon* icon)
{
    const std::optional<unsigned long> flags = xembed_flags(icon->client());
    const bool wanted = !flags || (*flags & kXembedMapped);
    if (wanted == icon->xembed_mapped)
        return;
    icon->xembed_mapped = wanted;
    if (wanted)
        XMapRaised(dpy(), icon->client());
    else
        XUnmapWindow(dpy(), icon->client());
}

int on_icon_destroy(void* data, XEvent*)
{
    remove_icon(static_cast<TrayIcon*>(data), Leave::gone);
    return 0;
}

int on_icon_reparent(void* data, XEvent* event)
{
    auto* icon = static_cast<TrayIcon*>(data);
    if (event->xreparent.parent != icon->frame())
        remove_icon(icon, Leave::taken_away);
    return 0;
}

int on_icon_map(void* data, XEvent* event)
{
    auto* icon = static_cast<TrayIcon*>(data);
    // A window unmapped by its program takes no room until it maps again.
    const bool mapped = event->type == MapNotify;
    if (icon->mapped != mapped) {
        icon->mapped = mapped;
        tray_invalidate();
    }
    return 0;
}

int on_icon_configure(void* data, XEvent* event)
{
    auto* icon = static_cast<TrayIcon*>(data);
    const XConfigureEvent& c = event->xconfigure;
    // Every icon is exactly the size of its slot, whatever its program asks for.
    const int size = g_tray.icon_size;
    if (c.x != 0 || c.y != 0 || c.width != size || c.height != size || c.border_width != 0) {
        XWindowChanges changes{};
        changes.x = changes.y = 0;
        changes.width = changes.height = size;
        changes.border_width = 0;
        XConfigureWindow(dpy(), icon->client(), CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &changes);
    }
    return 0;
}

int on_icon_property(void* data, XEvent* event)
{
    auto* icon = static_cast<TrayIcon*>(data);
    if (event->xproperty.atom == atoms().xembed_info) {
        XErrorTrap trap(dpy());
        follow_xembed_info(icon);
    }
    return 0;
}

int on_icon_event(void* data, XEvent* event)
{
    switch (event->type) {
    case DestroyNotify:
        return on_icon_destroy(data, event);
    case ReparentNotify:
        return on_icon_reparent(data, event);
    case MapNotify:
    case UnmapNotify:
        return on_icon_map(data, event);
    case ConfigureNotify:
        return on_icon_configure(data, event);
    case PropertyNotify:
        return on_icon_property(data, event);
    }
    return 0;
}

// A window of our own connection (the dock, a menu, a slot) is never docked.
bool ours(::Window window)
{
    const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(dpy()));
    return (window & ~static_cast<::Window>(setup->resource_id_mask)) == setup->resource_id_base;
}

void send_embedded_notify(::Window client, ::Window frame, Time time)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = atoms().xembed;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(time);
    event.xclient.data.l[1] = kXembedEmbeddedNotify;
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = static_cast<long>(frame);
    event.xclient.data.l[4] = 0;   // protocol version
    XSendEvent(dpy(), client, False, NoEventMask, &event);
}

::Window create_frame()
{
    const DisplayState& ds = display_state();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_from_rgb(static_cast<std::uint32_t>(g_tray.settings.bg) & 0xFFFFFF);
    attributes.border_pixel = 0;
    unsigned long mask = CWBackPixel | CWBorderPixel;
    if (ds.colormap) {
        attributes.colormap = ds.colormap;
        mask |= CWColormap;
    }
    const unsigned size = static_cast<unsigned>(g_tray.icon_size);
    return XCreateWindow(ds.display, g_tray.window, 0, 0, size, size, 0, ds.depth, InputOutput, ds.visual, mask,
                         &attributes);
}

void dock(::Window client, Time time)
{
    if (client == 0 || client == display_state().root || ours(client) || find_icon(client) ||
        g_tray.icons.size() >= kTrayMaxIcons)
        return;
    ::Display* display = dpy();
    // The window may be gone already, or go at any moment: errors are expected here. Events are asked
    // for before its state is read, so a change after the read is never missed.
    XErrorTrap trap(display);
    XSelectInput(display, client, kIconEvents);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, client, &attributes))
        return;
    const std::optional<unsigned long> flags = xembed_flags(client);

    auto icon = std::make_unique<TrayIcon>(client, create_frame());
    TrayIcon* p = icon.get();
    p->mapped = attributes.map_state != IsUnmapped;
    p->xembed_mapped = !flags || (*flags & kXembedMapped);
    // If the panel dies, the server gives the window back to the root window instead of destroying it.
    XAddToSaveSet(display, client);
    XReparentWindow(display, client, p->frame(), 0, 0);
    const unsigned size = static_cast<unsigned>(g_tray.icon_size);
    XResizeWindow(display, client, size, size);
    send_embedded_notify(client, p->frame(), time);
    if (p->xembed_mapped)
        XMapRaised(display, client);
    else if (p->mapped)
        XUnmapWindow(display, client);
    for (int type : kIconEventTypes)
        handler_install(client, type, p, on_icon_event);
    p->handlers = true;
    g_tray.icons.push_back(std::move(icon));
    tray_invalidate();
    // It went while it was being embedded, or cannot be embedded at all (a window above the dock).
    if (trap.errors() > 0)
        remove_icon(p, Leave::handed_back);
}

int on_client_message(void*, XEvent* event)
{
    const XClientMessageEvent& m = event->xclient;
    if (!g_tray.active)
        return 0;
    const Atoms& a = atoms();
    if (m.message_type == a.net_system_tray_opcode && m.format == 32) {
        // The icon's own window is named by the request; balloons name it in the window field.
        switch (m.data.l[1]) {
        case kRequestDock:
            dock(card32(m.data.l[2]), card32(m.data.l[0]));
            break;
        case kBeginMessage:
            if (TrayIcon* icon = find_icon(m.window))
                tray_balloon_begin(icon->balloon, static_cast<long>(card32(m.data.l[4])),
                                   static_cast<long>(static_cast<std::int32_t>(card32(m.data.l[3]))));
            break;
        case kCancelMessage:
            if (TrayIcon* icon = find_icon(m.window))
                tray_balloon_cancel(icon->balloon, static_cast<long>(card32(m.data.l[2])));
            break;
        }
    } else if (m.message_type == a.net_system_tray_message_data && m.format == 8) {
        if (TrayIcon* icon = find_icon(m.window))
            tray_balloon_data(icon->balloon, std::span<const char>(m.data.b, sizeof m.data.b));
    }
    return 0;
}

// Every icon back to the root window, the selection given up, the part gone.
void hand_back_all()
{
    ::Display* display = dpy();
    {
        XErrorTrap trap(display);
        // Nobody else may move an icon between our look at its parent and our reparent.
        XGrabServer(display);
        while (!g_tray.icons.empty())
            remove_icon(g_tray.icons.back().get(), Leave::handed_back);
        XUngrabServer(display);
    }
    if (g_tray.owner) {
        handler_remove(g_tray.owner, ClientMessage);
        handler_remove(g_tray.owner, SelectionClear);
        handler_remove(0, ClientMessage);
        XDestroyWindow(display, g_tray.owner);   // the selection goes with its owner window
        g_tray.owner = 0;
    }
    g_tray.active = false;
    tray_draw();
}

int on_selection_clear(void*, XEvent* event)
{
    // Another tray took the selection: it gets the icons.
    if (event->xselectionclear.selection == g_tray.selection)
        hand_back_all();
    return 0;
}

// A server time for the selection: that of a property change on the owner window.
Time owner_time()
{
    XEvent event;
    XIfEvent(
        dpy(), &event,
        [](::Display*, XEvent* e, XPointer) -> Bool {
            return e->type == PropertyNotify && e->xproperty.window == g_tray.owner;
        },
        nullptr);
    return event.xproperty.time;
}

void say_no_tray(const char* why)
{
    std::fprintf(stderr, "vestrik: %s; running without a notification area\n", why);
}

}  // namespace

void tray_build(::Window parent, int height, int panel_width, const TraySettings& settings, PanelSlot* slot,
                void (*width_changed)())
{
    g_tray.settings = settings;
    g_tray.slot = slot;
    g_tray.width_changed = width_changed;
    g_tray.height = height;
    g_tray.icon_size = tray_icon_size(settings.icon_size, height);
    g_tray.capacity = tray_capacity(panel_width / 2, g_tray.icon_size, settings.spacing);
    if (!settings.enabled)
        return;
    const DisplayState& ds = display_state();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_from_rgb(static_cast<std::uint32_t>(settings.bg) & 0xFFFFFF);
    attributes.border_pixel = 0;
    unsigned long mask = CWBackPixel | CWBorderPixel;
    if (ds.colormap) {
        attributes.colormap = ds.colormap;
        mask |= CWColormap;
    }
    g_tray.window = XCreateWindow(ds.display, parent, 0, 0, 1, panel_drawable_size(height), 0, ds.depth,
                                  InputOutput, ds.visual, mask, &attributes);
    if (slot)
        *slot = PanelSlot{};
}

void tray_start()
{
    if (!g_tray.window || g_tray.owner)
        return;
    const DisplayState& ds = display_state();
    ::Display* display = ds.display;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(ds.screen);
    g_tray.selection = XInternAtom(display, name.c_str(), False);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    g_tray.owner = XCreateWindow(display, ds.root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWOverrideRedirect | CWEventMask, &attributes);
    const Atoms& a = atoms();
    const unsigned long horizontal[] = {0};
    set_cardinal_property(g_tray.owner, a.net_system_tray_orientation, horizontal);
    // The icons draw with the panel's visual, over the parent-relative background of their slot.
    const long visual = static_cast<long>(XVisualIDFromVisual(ds.visual));
    XChangeProperty(display, g_tray.owner, a.net_system_tray_visual, XA_VISUALID, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&visual), 1);

    auto give_up = [&](const char* why) {
        say_no_tray(why);
        XDestroyWindow(display, g_tray.owner);
        g_tray.owner = 0;
    };
    if (XGetSelectionOwner(display, g_tray.selection) != None)
        return give_up(("another program is the system tray of screen " + std::to_string(ds.screen)).c_str());
    // The property change above is answered by then: its time is the selection's.
    g_tray.acquired = owner_time();
    XSetSelectionOwner(display, g_tray.selection, g_tray.owner, g_tray.acquired);
    if (XGetSelectionOwner(display, g_tray.selection) != g_tray.owner)
        return give_up(("another program became the system tray of screen " + std::to_string(ds.screen)).c_str());

    handler_install(g_tray.owner, ClientMessage, nullptr, on_client_message);
    handler_install(0, ClientMessage, nullptr, on_client_message);
    handler_install(g_tray.owner, SelectionClear, nullptr, on_selection_clear);
    g_tray.active = true;

    // Icons waiting for a tray dock now.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = ds.root;
    event.xclient.message_type = a.manager;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(g_tray.acquired);
    event.xclient.data.l[1] = static_cast<long>(g_tray.selection);
    event.xclient.data.l[2] = static_cast<long>(g_tray.owner);
    XSendEvent(display, ds.root, False, StructureNotifyMask, &event);
    XFlush(display);
}

void tray_draw()
{
    g_tray.dirty = false;
    ::Display* display = dpy();
    std::vector<bool> wants;
    wants.reserve(g_tray.icons.size());
    for (const auto& icon : g_tray.icons)
        wants.push_back(icon->mapped);
    const std::vector<int> shown = tray_shown(wants, g_tray.capacity);
    const TrayLayout layout = tray_layout(static_cast<int>(shown.size()), g_tray.icon_size, g_tray.settings.spacing,
                                          g_tray.height);
    std::size_t next = 0;
    for (std::size_t i = 0; i < g_tray.icons.size(); ++i) {
        TrayIcon& icon = *g_tray.icons[i];
        if (next < shown.size() && shown[next] == static_cast<int>(i)) {
            const int x = layout.x[next++];
            if (icon.frame_x != x)
                XMoveWindow(display, icon.frame(), x, layout.y);
            icon.frame_x = x;
            if (!icon.frame_mapped)
                XMapWindow(display, icon.frame());
            icon.frame_mapped = true;
        } else if (icon.frame_mapped) {
            XUnmapWindow(display, icon.frame());
            icon.frame_mapped = false;
        }
    }
    if (layout.width == g_tray.width || !g_tray.window)
        return;
    g_tray.width = layout.width;
    if (layout.width > 0) {
        XResizeWindow(display, g_tray.window, static_cast<unsigned>(layout.width), panel_drawable_size(g_tray.height));
        XMapWindow(display, g_tray.window);
    } else {
        XUnmapWindow(display, g_tray.window);
    }
    if (g_tray.slot) {
        g_tray.slot->window = layout.width > 0 ? g_tray.window : 0;
        g_tray.slot->width = layout.width;
    }
    if (g_tray.width_changed)
        g_tray.width_changed();
}

void tray_invalidate()
{
    g_tray.dirty = true;
}

void tray_redraw_dirty()
{
    if (g_tray.dirty)
        tray_draw();
}

void tray_release()
{
    if (g_tray.owner || !g_tray.icons.empty())
        hand_back_all();
    XSync(dpy(), False);
}

int tray_icon_count()
{
    return static_cast<int>(g_tray.icons.size());
}

bool tray_active()
{
    return g_tray.active;
}

}  // namespace vestrik
