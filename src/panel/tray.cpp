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
#include <cstdlib>
#include <memory>
#include <span>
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

// A window of the panel's visual in `parent` whose background the server paints in `bg` (0xRRGGBB): the
// tray's part and each icon's slot.
::Window create_background_window(::Window parent, unsigned width, unsigned height, std::int32_t bg)
{
    const DisplayState& ds = display_state();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_from_rgb(static_cast<std::uint32_t>(bg) & 0xFFFFFF);
    attributes.border_pixel = 0;
    unsigned long mask = CWBackPixel | CWBorderPixel;
    if (ds.colormap) {
        attributes.colormap = ds.colormap;
        mask |= CWColormap;
    }
    return XCreateWindow(ds.display, parent, 0, 0, width, height, 0, ds.depth, InputOutput, ds.visual, mask,
                         &attributes);
}

// The icons' order, by their windows' ids: one per process, so it outlives the tray of a reload. The
// root window keeps a copy for the next panel, since the icons' windows outlive this process too.
struct RememberedOrder {
    std::vector<unsigned long> ids;
    bool loaded = false;   // read from the root window once per process
    bool dirty = false;    // changed since last written there
};
RememberedOrder g_order;

// Only the ids of windows that exist now are kept: one that went while no tray of ours held it may come
// back as another program's window. One round trip for all of them.
std::vector<unsigned long> existing_windows(std::span<const unsigned long> ids)
{
    xcb_connection_t* connection = XGetXCBConnection(display_state().display);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (unsigned long id : ids)
        cookies.push_back(xcb_get_window_attributes(connection, static_cast<xcb_window_t>(id)));
    std::vector<unsigned long> existing;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        xcb_generic_error_t* error = nullptr;   // a missing window is answered here, never logged
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection, cookies[i], &error);
        if (reply)
            existing.push_back(ids[i]);
        std::free(reply);
        std::free(error);
    }
    return existing;
}

// Reads the order the last panel left on the root window (untrusted: bounded, cleaned) the first time,
// and drops the windows gone since.
void order_load()
{
    if (!g_order.loaded) {
        g_order.loaded = true;
        const auto ids = get_window_list(display_state().root, atoms().vestrik_tray_order, kTrayOrderMax);
        if (ids)
            g_order.ids = tray_order_clean(*ids);
    }
    std::vector<unsigned long> existing = existing_windows(g_order.ids);
    if (existing.size() != g_order.ids.size()) {
        g_order.ids = std::move(existing);
        g_order.dirty = true;
    }
}

// Writes the order to the root window when it changed.
void order_store()
{
    if (!g_order.dirty)
        return;
    g_order.dirty = false;
    const DisplayState& ds = display_state();
    if (g_order.ids.empty()) {
        XDeleteProperty(ds.display, ds.root, atoms().vestrik_tray_order);
        return;
    }
    // Format-32 items go to Xlib as longs.
    XChangeProperty(ds.display, ds.root, atoms().vestrik_tray_order, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(g_order.ids.data()),
                    static_cast<int>(g_order.ids.size()));
}

class Tray;

// One docked icon: another client's window embedded in a slot window of ours. It owns the slot window
// and its handlers on the icon window, and releases them when it goes.
class TrayIcon {
public:
    TrayIcon(Tray& tray, ::Window client, ::Window frame) : tray_(tray), client_(client), frame_(frame) {}
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    ::Window client() const { return client_; }
    ::Window frame() const { return frame_; }

    bool mapped = false;       // the icon window's map state, as its events tell
    bool xembed_mapped = true;   // what its _XEMBED_INFO asks for (no _XEMBED_INFO: mapped)
    bool frame_mapped = false;
    int frame_x = -1;
    TrayBalloon balloon;
    bool handlers = false;

    // Every event of the icon window goes to its tray.
    int on_event(XEvent* event);

private:
    Tray& tray_;
    ::Window client_;
    ::Window frame_;
};

::Display* dpy()
{
    return display_state().display;
}

const int kIconEventTypes[] = {DestroyNotify,  UnmapNotify,     MapNotify,
                               ReparentNotify, ConfigureNotify, PropertyNotify};

TrayIcon::~TrayIcon()
{
    if (handlers)
        for (int type : kIconEventTypes)
            handler_remove(client_, type);
    if (frame_)
        XDestroyWindow(dpy(), frame_);
}

class Tray final : public Part {
public:
    // The part's window in the dock, unmapped while it holds no icon. The panel's width bounds how many
    // icons are shown (half of it at most). Nothing is asked of the server until the dock is shown.
    Tray(const PartContext& context, const TraySettings& settings)
        : settings_(settings), width_changed_(context.width_changed), height_(context.height)
    {
        icon_size_ = tray_icon_size(settings.icon_size, height_);
        capacity_ = tray_capacity(context.placement.geometry.width / 2, icon_size_, settings.spacing);
        if (!settings.enabled)
            return;
        window_ = create_background_window(context.dock, 1, panel_drawable_size(height_), settings.bg);
    }

    // Every icon goes back to the root window and the selection is given up, so the icons' programs keep
    // running and dock into the next tray.
    ~Tray() override
    {
        width_changed_ = nullptr;   // the dock is going: no layout
        if (owner_ || !icons_.empty())
            hand_back_all();
        unwatch(true);
        if (selection_ != None)
            handler_remove(0, ClientMessage);
        order_store();
        XSync(dpy(), False);
    }

    ::Window window() const override { return width_ > 0 ? window_ : 0; }
    int width() const override { return width_; }

    // Takes the selection and announces the tray to the icons (MANAGER on the root window). When another
    // program owns the selection, the panel runs without a tray, says so once on standard error, and
    // takes the selection when that program lets it go.
    void dock_shown() override
    {
        if (!window_ || selection_ != None)
            return;
        const DisplayState& ds = display_state();
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(ds.screen);
        selection_ = XInternAtom(ds.display, name.c_str(), False);
        // Messages of the icons, and MANAGER of other trays on the root window.
        handler_bind<&Tray::on_client_message>(0, ClientMessage, this);
        take_or_watch(true);
    }

    // Something the part shows changed: drawn once when the main loop has dispatched the whole batch of
    // events, so a burst of docks and undocks costs one layout.
    void redraw_dirty() override
    {
        if (dirty_)
            draw();
    }

    // For tests and benchmarks: icons docked, and whether the selection is ours.
    int icon_count() const { return static_cast<int>(icons_.size()); }
    bool active() const { return active_; }

private:
    // Places the shown icons' slots and sets the part's width: its drawing (the server paints the
    // background).
    void draw()
    {
        dirty_ = false;
        order_store();
        ::Display* display = dpy();
        std::vector<bool> wants;
        wants.reserve(icons_.size());
        for (const auto& icon : icons_)
            wants.push_back(icon->mapped);
        const std::vector<int> shown = tray_shown(wants, capacity_);
        const TrayLayout layout =
            tray_layout(static_cast<int>(shown.size()), icon_size_, settings_.spacing, height_);
        std::size_t next = 0;
        for (std::size_t i = 0; i < icons_.size(); ++i) {
            TrayIcon& icon = *icons_[i];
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
        if (layout.width == width_ || !window_)
            return;
        width_ = layout.width;
        if (layout.width > 0) {
            XResizeWindow(display, window_, static_cast<unsigned>(layout.width),
                          panel_drawable_size(height_));
            XMapWindow(display, window_);
        } else {
            XUnmapWindow(display, window_);
        }
        if (width_changed_)
            width_changed_();
    }

    TrayIcon* find_icon(::Window client)
    {
        for (auto& icon : icons_)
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
        // A window that lives on keeps its place for when it docks again; a destroyed one's id may come
        // back as another window's.
        if (how == Leave::gone && tray_order_forget(g_order.ids, icon->client()))
            g_order.dirty = true;
        auto it = std::find_if(icons_.begin(), icons_.end(), [&](const auto& p) { return p.get() == icon; });
        if (it != icons_.end())
            icons_.erase(it);
        dirty_ = true;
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

    int on_icon_destroy(TrayIcon* icon, XEvent*)
    {
        remove_icon(icon, Leave::gone);
        return 0;
    }

    int on_icon_reparent(TrayIcon* icon, XEvent* event)
    {
        if (event->xreparent.parent != icon->frame())
            remove_icon(icon, Leave::taken_away);
        return 0;
    }

    int on_icon_map(TrayIcon* icon, XEvent* event)
    {
        // A window unmapped by its program takes no room until it maps again.
        const bool mapped = event->type == MapNotify;
        if (icon->mapped != mapped) {
            icon->mapped = mapped;
            dirty_ = true;
        }
        return 0;
    }

    int on_icon_configure(TrayIcon* icon, XEvent* event)
    {
        const XConfigureEvent& c = event->xconfigure;
        // Every icon is exactly the size of its slot, whatever its program asks for.
        const int size = icon_size_;
        if (c.x != 0 || c.y != 0 || c.width != size || c.height != size || c.border_width != 0) {
            XWindowChanges changes{};
            changes.x = changes.y = 0;
            changes.width = changes.height = size;
            changes.border_width = 0;
            XConfigureWindow(dpy(), icon->client(), CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &changes);
        }
        return 0;
    }

    int on_icon_property(TrayIcon* icon, XEvent* event)
    {
        if (event->xproperty.atom == atoms().xembed_info) {
            XErrorTrap trap(dpy());
            follow_xembed_info(icon);
        }
        return 0;
    }

public:
    // Every event of a docked icon's window.
    int on_icon_event(TrayIcon* icon, XEvent* event)
    {
        switch (event->type) {
        case DestroyNotify:
            return on_icon_destroy(icon, event);
        case ReparentNotify:
            return on_icon_reparent(icon, event);
        case MapNotify:
        case UnmapNotify:
            return on_icon_map(icon, event);
        case ConfigureNotify:
            return on_icon_configure(icon, event);
        case PropertyNotify:
            return on_icon_property(icon, event);
        }
        return 0;
    }

private:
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
        const unsigned size = static_cast<unsigned>(icon_size_);
        return create_background_window(window_, size, size, settings_.bg);
    }

    void dock(::Window client, Time time)
    {
        if (client == 0 || client == display_state().root || ours(client) || find_icon(client) ||
            icons_.size() >= kTrayMaxIcons)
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

        auto icon = std::make_unique<TrayIcon>(*this, client, create_frame());
        TrayIcon* p = icon.get();
        p->mapped = attributes.map_state != IsUnmapped;
        p->xembed_mapped = !flags || (*flags & kXembedMapped);
        // If the panel dies, the server gives the window back to the root window instead of destroying it.
        XAddToSaveSet(display, client);
        XReparentWindow(display, client, p->frame(), 0, 0);
        const unsigned size = static_cast<unsigned>(icon_size_);
        XResizeWindow(display, client, size, size);
        send_embedded_notify(client, p->frame(), time);
        if (p->xembed_mapped)
            XMapRaised(display, client);
        else if (p->mapped)
            XUnmapWindow(display, client);
        for (int type : kIconEventTypes)
            handler_bind<&TrayIcon::on_event>(client, type, p);
        p->handlers = true;
        icons_.push_back(std::move(icon));
        dirty_ = true;
        // It went while it was being embedded, or cannot be embedded at all (a window above the dock).
        if (trap.errors() > 0)
            return remove_icon(p, Leave::handed_back);
        if (tray_order_add(g_order.ids, client, docked_windows()))
            g_order.dirty = true;
        arrange();
    }

    std::vector<unsigned long> docked_windows() const
    {
        std::vector<unsigned long> windows;
        windows.reserve(icons_.size());
        for (const auto& icon : icons_)
            windows.push_back(icon->client());
        return windows;
    }

    // Puts the icons in the remembered order; the slots follow when the part is drawn.
    void arrange()
    {
        const std::vector<std::size_t> order = tray_order(g_order.ids, docked_windows());
        std::vector<std::unique_ptr<TrayIcon>> arranged;
        arranged.reserve(icons_.size());
        for (std::size_t i : order)
            arranged.push_back(std::move(icons_[i]));
        icons_ = std::move(arranged);
    }

    int on_client_message(XEvent* event)
    {
        const XClientMessageEvent& m = event->xclient;
        const Atoms& a = atoms();
        if (m.message_type == a.manager) {
            // Another tray announces itself: while the selection is not ours, that is the one to watch.
            if (!active_ && m.format == 32 && card32(m.data.l[1]) == selection_)
                take_or_watch(false);
            return 0;
        }
        if (!active_)
            return 0;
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
            while (!icons_.empty())
                remove_icon(icons_.back().get(), Leave::handed_back);
            XUngrabServer(display);
        }
        if (owner_) {
            handler_remove(owner_, ClientMessage);
            handler_remove(owner_, SelectionClear);
            XDestroyWindow(display, owner_);   // the selection goes with its owner window
            owner_ = 0;
        }
        active_ = false;
        draw();
    }

    int on_selection_clear(XEvent* event)
    {
        // Another tray took the selection: it gets the icons, and we take them back when it goes.
        if (event->xselectionclear.selection == selection_) {
            hand_back_all();
            take_or_watch(false);
        }
        return 0;
    }

    // Becomes the tray when nobody is, else watches the program that is. A few tries: the selection may
    // change hands, or its owner go, between our looks. `first` says why there is no tray.
    void take_or_watch(bool first)
    {
        ::Display* display = dpy();
        const std::string screen = std::to_string(display_state().screen);
        for (int attempt = 0; attempt < 4; ++attempt) {
            const ::Window other = XGetSelectionOwner(display, selection_);
            if (other == None) {
                if (acquire())
                    return;
                if (first)
                    say_no_tray(("another program became the system tray of screen " + screen).c_str());
            } else {
                if (first)
                    say_no_tray(("another program is the system tray of screen " + screen).c_str());
                if (watch(other))
                    return;
            }
            first = false;
        }
    }

    // Takes the selection with a window of our own and announces it; false when another program was
    // quicker.
    bool acquire()
    {
        const DisplayState& ds = display_state();
        ::Display* display = ds.display;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = PropertyChangeMask;
        owner_ = XCreateWindow(display, ds.root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                               CWOverrideRedirect | CWEventMask, &attributes);
        const Atoms& a = atoms();
        const unsigned long horizontal[] = {0};
        set_cardinal_property(owner_, a.net_system_tray_orientation, horizontal);
        // The icons draw with the panel's visual, over the parent-relative background of their slot.
        const long visual = static_cast<long>(XVisualIDFromVisual(ds.visual));
        XChangeProperty(display, owner_, a.net_system_tray_visual, XA_VISUALID, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&visual), 1);
        // The property change above is answered by then: its time is the selection's.
        acquired_ = owner_time();
        XSetSelectionOwner(display, selection_, owner_, acquired_);
        if (XGetSelectionOwner(display, selection_) != owner_) {
            XDestroyWindow(display, owner_);
            owner_ = 0;
            return false;
        }
        unwatch(true);
        handler_bind<&Tray::on_client_message>(owner_, ClientMessage, this);
        handler_bind<&Tray::on_selection_clear>(owner_, SelectionClear, this);
        active_ = true;
        order_load();

        // Icons waiting for a tray dock now.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = ds.root;
        event.xclient.message_type = a.manager;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(acquired_);
        event.xclient.data.l[1] = static_cast<long>(selection_);
        event.xclient.data.l[2] = static_cast<long>(owner_);
        XSendEvent(display, ds.root, False, StructureNotifyMask, &event);
        XFlush(display);
        return true;
    }

    // Watches the window that holds the selection for its end. False when it is gone already or no
    // longer holds the selection.
    bool watch(::Window other)
    {
        if (other == watched_)
            return true;
        unwatch(true);
        // Only a hostile program names a window of ours as the owner; ours have their own handlers.
        if (ours(other))
            return false;
        ::Display* display = dpy();
        {
            XErrorTrap trap(display);
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, other, &attributes))
                return false;
            XSelectInput(display, other, attributes.your_event_mask | StructureNotifyMask);
            if (trap.errors() > 0)
                return false;
            watched_mask_ = attributes.your_event_mask;
        }
        // Should the window be one the panel follows for other reasons, its handler is kept and called too.
        handler_install(
            other, DestroyNotify, this,
            [](void* self, XEvent* event) { return static_cast<Tray*>(self)->on_owner_destroy(event); },
            &watched_saved_);
        watched_ = other;
        // Selected before this look: if it hands the selection on later, MANAGER tells; if it goes, its
        // DestroyNotify does.
        if (XGetSelectionOwner(display, selection_) != other) {
            unwatch(true);
            return false;
        }
        return true;
    }

    // Stops watching; while the window lives, it gets back the events we asked of it before.
    void unwatch(bool alive)
    {
        if (!watched_)
            return;
        handler_remove(watched_, DestroyNotify, std::move(watched_saved_));
        watched_saved_.reset();
        if (alive) {
            XErrorTrap trap(dpy());
            XSelectInput(dpy(), watched_, watched_mask_);
        }
        watched_ = 0;
    }

    int on_owner_destroy(XEvent* event)
    {
        if (event->xdestroywindow.window != watched_)
            return 0;
        const bool shared = watched_saved_ != nullptr;
        unwatch(false);
        if (shared)
            dispatch_event(event);   // to the handler put back
        take_or_watch(false);
        return 0;
    }

    // A server time for the selection: that of a property change on the owner window.
    Time owner_time()
    {
        XEvent event;
        XIfEvent(
            dpy(), &event,
            [](::Display*, XEvent* e, XPointer owner) -> Bool {
                return e->type == PropertyNotify &&
                       e->xproperty.window == *reinterpret_cast<::Window*>(owner);
            },
            reinterpret_cast<XPointer>(&owner_));
        return event.xproperty.time;
    }

    void say_no_tray(const char* why)
    {
        std::fprintf(stderr, "vestrik: %s; running without a notification area\n", why);
    }

    TraySettings settings_;
    std::function<void()> width_changed_;
    int height_ = 0;
    ::Window window_ = 0;   // the part's window in the dock, parent of the slot windows
    ::Window owner_ = 0;  // holds the selection; icons send their requests to it
    ::Atom selection_ = None;   // set once the dock is shown
    ::Window watched_ = 0;      // another program's window holding the selection, watched for its end
    long watched_mask_ = 0;     // the events we had asked of it before
    SavedHandler watched_saved_;  // the handler its DestroyNotify had before
    Time acquired_ = CurrentTime;
    bool active_ = false;
    int icon_size_ = 1;
    int capacity_ = 0;
    int width_ = 0;   // of the shown icons; 0 when none is shown
    bool dirty_ = false;
    std::vector<std::unique_ptr<TrayIcon>> icons_;   // in the order shown
};

int TrayIcon::on_event(XEvent* event)
{
    return tray_.on_icon_event(this, event);
}

}  // namespace

std::unique_ptr<Part> tray_new(const PartContext& context, const TraySettings& settings)
{
    return std::make_unique<Tray>(context, settings);
}

}  // namespace vestrik
