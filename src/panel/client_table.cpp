#include "panel/client_table.h"

#include "core/atoms.h"
#include "core/display.h"
#include "core/properties.h"
#include "gfx/scale.h"
#include "panel/client_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vestrik {
namespace {

// Most atoms read from a window's state or type list; real windows have a handful.
constexpr std::size_t kClientAtomListLimit = 64;

ClientTree g_tree;
ClientRefreshHooks g_hooks;
bool g_deferred = false;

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

// The name properties a title is taken from, in the order they are looked for. By default the window's
// own title comes first (two windows of one program tell apart by it), the name a window gives for its
// icon only when it has none; UTF-8 texts before STRING texts of each kind.
struct TitleName {
    ::Atom atom;
    bool utf8;
};
ClientTitleSource g_title_source = ClientTitleSource::kWindowName;

std::array<TitleName, 6> title_names()
{
    const Atoms& a = atoms();
    const TitleName icon[] = {{a.net_wm_visible_icon_name, true}, {a.net_wm_icon_name, true}, {a.wm_icon_name, false}};
    const TitleName window[] = {{a.net_wm_visible_name, true}, {a.net_wm_name, true}, {a.wm_name, false}};
    if (g_title_source == ClientTitleSource::kWindowName)
        return {window[0], window[1], window[2], icon[0], icon[1], icon[2]};
    // The icon names' order as it always was: both UTF-8 icon names, both UTF-8 window names, then
    // the STRING ones.
    return {icon[0], icon[1], window[0], window[1], icon[2], window[2]};
}

// Position of atom among the name properties; -1 for another property.
int title_name_index(::Atom atom)
{
    const auto names = title_names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (atom != None && names[i].atom == atom)
            return static_cast<int>(i);
    return -1;
}

bool list_holds(const std::vector<unsigned long>& list, ::Atom atom)
{
    return atom != 0 && std::find(list.begin(), list.end(), atom) != list.end();
}

// A new icon is read at the next drawing; the old one stays on screen until then.
void forget_icon(ClientWindow* client)
{
    invalidate(client, kClientIcon);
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
        // Read at once: the taskbar redraws only when the window starts or stops asking for attention,
        // or is minimised or brought back.
        const bool attention = client->attention;
        const bool hidden = client->hidden;
        const bool known = client->valid & kClientState;
        invalidate(client, kClientState);
        client_state(client);
        if (!known || attention != client->attention || hidden != client->hidden)
            refresh_taskbar();
        refresh_pager();
    } else if (atom == XA_WM_HINTS) {
        const bool urgent = client->urgent;
        const ::Pixmap pixmap = client->icon_pixmap, mask = client->icon_mask;
        const bool known = client->valid & kClientHints;
        invalidate(client, kClientHints);
        client_hints(client);
        const bool new_icon = pixmap != client->icon_pixmap || mask != client->icon_mask;
        if (new_icon)
            forget_icon(client);
        if (!known || urgent != client->urgent || new_icon)
            refresh_taskbar();
        if (!known || new_icon)
            refresh_pager();
    } else if (atom == a.net_wm_icon) {
        forget_icon(client);
        refresh_taskbar();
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
    // The root window's lists may name the window for a while yet: the taskbar and the pager drop it
    // at the end of this batch, and look up nothing of it meanwhile.
    refresh_taskbar();
    refresh_pager();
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
bool read_atom_flag(ClientWindow* client, std::uint32_t bit, bool& flag, ::Atom property, Decide decide)
{
    if (client->valid & bit)
        return true;
    if (client->tried & bit)
        return false;
    client->tried |= bit;
    client->valid |= bit;
    flag = false;
    if (auto list = get_atom_list(client->window, property, kClientAtomListLimit))
        flag = decide(*list);
    return true;
}

}  // namespace

bool client_state(ClientWindow* client)
{
    if (!(client->valid & kClientState) && !(client->tried & kClientState))
        client->attention = false;   // a missing property asks for nothing
    return read_atom_flag(client, kClientState, client->hidden, atoms().net_wm_state, [client](const auto& list) {
        client->attention = list_holds(list, atoms().net_wm_state_demands_attention);
        return list_holds(list, atoms().net_wm_state_hidden);
    });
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
            auto text = names[i].utf8 ? get_utf8_property(client->window, names[i].atom, kClientTitleByteLimit)
                                      : get_string_property(client->window, names[i].atom, kClientTitleByteLimit);
            if (text) {
                client->title = std::move(*text);
                client->title_source = i;
                return true;
            }
        }
        return false;
    });
}

bool client_hints(ClientWindow* client)
{
    // Good without the property too: no urgency, no icon pixmap.
    if (client->valid & kClientHints)
        return true;
    if (client->tried & kClientHints)
        return false;
    client->tried |= kClientHints;
    client->valid |= kClientHints;
    client->urgent = false;
    client->icon_pixmap = 0;
    client->icon_mask = 0;
    // Read as the raw 32-bit items of the property: flags, input, initial_state, icon_pixmap,
    // icon_window, icon_x, icon_y, icon_mask, window_group. A short property gives what it holds.
    auto property = get_window_property(client->window, XA_WM_HINTS, XA_WM_HINTS, 9 * 4);
    if (!property || property->type != XA_WM_HINTS || property->format != 64 || !property->data)
        return true;
    const std::span<const unsigned long> v(reinterpret_cast<const unsigned long*>(property->data.get()),
                                           property->size / sizeof(unsigned long));
    const unsigned long flags = v.empty() ? 0 : v[0];
    client->urgent = (flags & XUrgencyHint) != 0;
    if ((flags & IconPixmapHint) && v.size() > 3)
        client->icon_pixmap = static_cast<::Pixmap>(v[3]);
    if ((flags & IconMaskHint) && v.size() > 7)
        client->icon_mask = static_cast<::Pixmap>(v[7]);
    return true;
}

bool client_wants_attention(ClientWindow* client)
{
    client_state(client);
    client_hints(client);
    const bool asks = client->urgent || client->attention;
    if (!asks)
        client->urgency_seen = false;
    return asks && !client->urgency_seen;
}

namespace {

// Forgets every window's title, so that each is read again at its next use.
void forget_titles(const ClientTree::Node* node)
{
    if (!node)
        return;
    if (!node->leaf) {
        forget_titles(node->child[0].get());
        forget_titles(node->child[1].get());
        return;
    }
    if (ClientWindow* client = node->record.get()) {
        invalidate(client, kClientTitle);
        client->title.reset();
    }
}

}  // namespace

void client_table_set_title_source(ClientTitleSource source)
{
    if (source == g_title_source)
        return;
    g_title_source = source;
    forget_titles(g_tree.root());
}

namespace {

// A walk over the headers of a window's _NET_WM_ICON, one small read at an offset each, never fetching
// pixels; it chooses for one box or for several at once (the walk does not depend on the box).
struct IconWalk {
    std::vector<IconPicker> pickers;
    std::optional<std::size_t> pos = 0;
    std::size_t total = 0;
    int images = 0;

    bool walking() const { return pos && images < kClientIconMaxImages; }
    PropertyRead next_read(::Window window) const { return {window, atoms().net_wm_icon, XA_CARDINAL, *pos, 2}; }
    void take(const std::optional<ListRange>& header)
    {
        if (!header || header->items.size() < 2) {
            pos.reset();
            return;
        }
        if (images == 0)
            total = 2 + header->items_after;
        std::optional<std::size_t> next;
        for (IconPicker& picker : pickers)
            next = picker.take(*pos, header->items[0], header->items[1], total);
        pos = next;
        ++images;
        if (pos && total - *pos < 2)
            pos.reset();
    }
};

std::optional<IconChoice> pick_icon(::Window window, unsigned max_width, unsigned max_height)
{
    IconWalk walk;
    walk.pickers.emplace_back(max_width, max_height);
    while (walk.walking()) {
        const PropertyRead read = walk.next_read(window);
        walk.take(get_cardinal_range(window, read.property, read.offset, read.length));
    }
    return walk.pickers.front().choice();
}

struct XImageFree {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using XImageOwner = std::unique_ptr<XImage, XImageFree>;

// A pixmap of another client read back: its size, depth and pixel values (as XGetPixel gives them).
struct PixmapPixels {
    unsigned w = 0, h = 0;
    int depth = 0;
    std::vector<unsigned long> values;
};

// A pixmap too large (a client's mistake or malice) is not fetched.
bool pixmap_size_fits(unsigned w, unsigned h)
{
    return w != 0 && h != 0 && w <= kClientIconMaxPixmapSide && h <= kClientIconMaxPixmapSide;
}

std::optional<PixmapPixels> pixels_of(XImage* image, unsigned w, unsigned h, int depth)
{
    if (!image)
        return std::nullopt;
    PixmapPixels pixels{w, h, depth, std::vector<unsigned long>(std::size_t{w} * h)};
    for (unsigned row = 0; row < h; ++row)
        for (unsigned col = 0; col < w; ++col)
            pixels.values[std::size_t{row} * w + col] =
                XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
    return pixels;
}

// The pixels of a pixmap of another client, or nothing when it is gone or too large.
std::optional<PixmapPixels> pixmap_pixels(::Pixmap pixmap)
{
    ::Display* display = display_state().display;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, d = 0;
    if (!XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &d) || !pixmap_size_fits(w, h))
        return std::nullopt;
    XImageOwner image(XGetImage(display, pixmap, 0, 0, w, h, AllPlanes, ZPixmap));
    return pixels_of(image.get(), w, h, static_cast<int>(d));
}

// The colours of an icon pixmap of that depth: a bitmap, or the screen's default visual (or ours) when
// TrueColor. Nothing for a depth whose pixels have no colours we know.
std::optional<PixmapFormat> pixmap_format(int depth)
{
    PixmapFormat format;
    format.depth = depth;
    if (depth == 1)
        return format;
    const DisplayState& ds = display_state();
    ::Visual* visual = DefaultVisual(ds.display, ds.screen);
    if (depth == DefaultDepth(ds.display, ds.screen) && visual->c_class == TrueColor) {
        format.red_mask = visual->red_mask;
        format.green_mask = visual->green_mask;
        format.blue_mask = visual->blue_mask;
    } else if (depth == ds.depth && ds.visual) {
        format.red_mask = ds.visual->red_mask;
        format.green_mask = ds.visual->green_mask;
        format.blue_mask = ds.visual->blue_mask;
    } else {
        return std::nullopt;
    }
    return format;
}

// The icon of WM_HINTS from its pixmap, with its mask (when given and of the same size) as the alpha.
std::optional<Image> icon_from_pixmaps(const PixmapPixels& icon, const std::optional<PixmapPixels>& mask)
{
    const std::optional<PixmapFormat> format = pixmap_format(icon.depth);
    if (!format)
        return std::nullopt;
    std::vector<std::uint8_t> bits;
    if (mask && mask->w == icon.w && mask->h == icon.h && mask->depth == 1) {
        bits.resize(mask->values.size());
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = (mask->values[i] & 1) ? 1 : 0;
    }
    Image image;
    image.width = icon.w;
    image.height = icon.h;
    image.owned = client_icon_from_pixmap(icon.values, icon.w, icon.h, *format, bits);
    if (image.owned.empty())
        return std::nullopt;
    return image;
}

std::optional<Image> icon_from_hints(ClientWindow* client)
{
    client_hints(client);
    if (client->icon_pixmap == 0)
        return std::nullopt;
    const std::optional<PixmapPixels> icon = pixmap_pixels(client->icon_pixmap);
    if (!icon || !pixmap_format(icon->depth))
        return std::nullopt;
    std::optional<PixmapPixels> mask;
    if (client->icon_mask != 0)
        mask = pixmap_pixels(client->icon_mask);
    return icon_from_pixmaps(*icon, mask);
}

// The read of an image's pixels.
PropertyRead icon_pixels_read(::Window window, const IconChoice& choice)
{
    return {window, atoms().net_wm_icon, XA_CARDINAL, choice.offset, std::size_t{choice.width} * choice.height};
}

// The window's icon for a box: the image chosen out of _NET_WM_ICON, else the icon pixmap of its
// WM_HINTS, scaled to fill the box. Pixels stay empty when there is none, or when it is too large and
// cannot be shrunk.
// `pixmap_icon`, when given, is the WM_HINTS icon already read.
ClientIconImage icon_for_box(ClientWindow* client, unsigned max_width, unsigned max_height,
                             const std::optional<IconChoice>& choice, const std::optional<Image>* pixmap_icon = nullptr)
{
    ClientIconImage icon;
    icon.max_w = max_width;
    icon.max_h = max_height;
    std::optional<Image> image;
    if (choice) {
        const PropertyRead read = icon_pixels_read(client->window, *choice);
        auto pixels = get_cardinal_range(client->window, read.property, read.offset, read.length);
        if (!pixels || pixels->items.size() != read.length)   // changed since its header was read
            return icon;
        image.emplace();
        image->width = choice->width;
        image->height = choice->height;
        image->owned.resize(read.length);
        for (std::size_t i = 0; i < read.length; ++i)
            image->owned[i] = static_cast<std::uint32_t>(pixels->items[i]);
    } else {
        image = pixmap_icon ? *pixmap_icon : icon_from_hints(client);
        if (!image)
            return icon;
    }
    if (auto fitted = fit_image(*image, max_width, max_height))
        image = std::move(fitted);
    else if (image->width > max_width || image->height > max_height)
        return icon;
    icon.width = static_cast<int>(image->width);
    icon.height = static_cast<int>(image->height);
    icon.pixels = std::move(image->owned);
    return icon;
}

// The icons kept are those of the window's current icon; the first size kept after a change starts
// them anew.
std::vector<ClientIconImage>& current_icons(ClientWindow* client)
{
    if (!(client->valid & kClientIcon)) {
        client->icons.clear();
        client->valid |= kClientIcon;
        client->tried |= kClientIcon;
    }
    return client->icons;
}

ClientIconImage& keep_icon(ClientWindow* client, ClientIconImage icon)
{
    std::vector<ClientIconImage>& icons = current_icons(client);
    if (icons.size() >= kClientIconSizes)
        icons.erase(icons.begin());
    return icons.emplace_back(std::move(icon));
}

}  // namespace

bool client_icon(ClientWindow* client, unsigned max_width, unsigned max_height)
{
    // A window without _NET_WM_ICON shows the icon pixmap of its WM_HINTS. Each size is read once, and
    // read anew after the window changes its icon.
    std::vector<ClientIconImage>& icons = current_icons(client);
    auto it = std::find_if(icons.begin(), icons.end(), [&](const ClientIconImage& icon) {
        return icon.max_w == max_width && icon.max_h == max_height;
    });
    const ClientIconImage& icon =
        it != icons.end()
            ? *it
            : keep_icon(client, icon_for_box(client, max_width, max_height, pick_icon(client->window, max_width, max_height)));
    client->icon_width = icon.width;
    client->icon_height = icon.height;
    client->icon_pixels = icon.pixels;
    return !icon.pixels.empty();
}

ClientWindow* client_find(::Window window)
{
    return g_tree.find(window);
}

namespace {

// Installs the handlers of a new record; returns the events to select on its window.
long watch(ClientWindow* client)
{
    const ::Window window = client->window;
    long mask = StructureNotifyMask;
    if (!client->special) {
        handler_install(window, ConfigureNotify, client, on_configure);
        handler_install(window, PropertyNotify, client, on_property);
        mask |= PropertyChangeMask;
    }
    handler_install(window, DestroyNotify, nullptr, on_destroy, &client->saved_destroy_handler);
    return mask;
}

// Undoes watch for a window found gone before its record was kept.
void forget_watch(ClientWindow* client)
{
    handler_remove(client->window, DestroyNotify, std::move(client->saved_destroy_handler));
    unwatch(client->window, client->special);
}

}  // namespace

void client_table_defer(bool deferred)
{
    g_deferred = deferred;
}

ClientWindow* client_get(::Window window)
{
    if (ClientWindow* found = g_tree.find(window))
        return found;
    if (g_deferred)
        return nullptr;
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
    // Keep what this program selected on the window before (a dialog of its own, say).
    XSelectInput(display, window, attributes.your_event_mask | watch(client));

    // The window may have gone before the selection took effect; then no DestroyNotify will come and
    // the record would never be dropped.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth)) {
        forget_watch(client);
        return nullptr;
    }
    return g_tree.insert(window, std::move(record));
}

namespace {

// The reads the group operations above make, as the property functions send them (lengths in 32-bit
// units), so that a batch of them answers those operations.
constexpr std::size_t kAtomListUnits = kClientAtomListLimit;
constexpr std::size_t kTitleUnits = (kClientTitleByteLimit + 3) / 4;
constexpr std::size_t kHintsUnits = 9;

void add_reads(std::vector<PropertyRead>& reads, ::Window window, bool special)
{
    const Atoms& a = atoms();
    reads.push_back({window, a.net_wm_state, XA_ATOM, 0, kAtomListUnits});
    if (special)
        return;   // the parts skip such windows after their state and type
    reads.push_back({window, a.net_wm_desktop, XA_CARDINAL, 0, 1});
    reads.push_back({window, XA_WM_HINTS, XA_WM_HINTS, 0, kHintsUnits});
    for (const TitleName& name : title_names())
        reads.push_back({window, name.atom, name.utf8 ? a.utf8_string : a.string, 0, kTitleUnits});
}

// Pixels of the chosen icons asked for in one batch, at most: 8 MiB as Xlib holds them.
constexpr std::size_t kIconBatchUnits = (std::size_t{8} << 20) / sizeof(long);

// A record being read, with its window's replies.
struct Fresh {
    std::unique_ptr<ClientWindow> record;
    xcb_void_cookie_t select{};
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t position{};
    IconWalk icon;
};

// `error` by reference: it is read here, after the call that fills it (an argument taken by value
// could be read before that call, as the order of a call's arguments is the compiler's).
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned_reply(Reply* reply, xcb_generic_error_t*& error)
{
    std::free(error);   // a window that vanished: its record is dropped, nothing to report
    error = nullptr;
    return {reply, &std::free};
}

// A pixmap's picture from a GetImage reply, as XGetImage would have made it.
std::optional<PixmapPixels> pixels_from_reply(const xcb_get_image_reply_t* reply, unsigned w, unsigned h, int depth)
{
    ::Display* display = display_state().display;
    int count = 0, pad = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth)
                pad = formats[i].scanline_pad;
        XFree(formats);
    }
    const int length = xcb_get_image_data_length(reply);
    if (pad == 0 || length <= 0)
        return std::nullopt;
    auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!data)
        return std::nullopt;
    std::memcpy(data, xcb_get_image_data(reply), static_cast<std::size_t>(length));
    XImage* image = XCreateImage(display, nullptr, static_cast<unsigned>(depth), ZPixmap, 0, data, w, h, pad, 0);
    if (!image) {
        std::free(data);
        return std::nullopt;
    }
    const XImageOwner owner(image);   // frees data too
    if (static_cast<std::size_t>(image->bytes_per_line) * h > static_cast<std::size_t>(length))
        return std::nullopt;
    return pixels_of(image, w, h, depth);
}

// The WM_HINTS icons of the windows that offer no _NET_WM_ICON, by index in fresh: the sizes of every
// such pixmap and mask in one batch, then their pictures in another.
std::vector<std::optional<Image>> read_pixmap_icons(xcb_connection_t* c, const std::vector<Fresh>& fresh)
{
    struct Job {
        std::size_t index = 0;
        ::Pixmap pixmap = 0;
        xcb_get_geometry_cookie_t geometry{};
        xcb_get_image_cookie_t image{};
        unsigned w = 0, h = 0;
        int depth = 0;
        bool asked = false;
        std::optional<PixmapPixels> pixels;
    };
    std::vector<std::optional<Image>> icons(fresh.size());
    std::vector<Job> jobs;   // each window's icon, then its mask when it has one
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const Fresh& f = fresh[i];
        if (!f.record || f.record->special || f.icon.pickers.empty() || f.icon.pickers.front().choice() ||
            f.record->icon_pixmap == 0)
            continue;
        jobs.emplace_back().index = i;
        jobs.back().pixmap = f.record->icon_pixmap;
        if (f.record->icon_mask != 0) {
            jobs.emplace_back().index = i;
            jobs.back().pixmap = f.record->icon_mask;
        }
    }
    for (Job& job : jobs)
        job.geometry = xcb_get_geometry(c, static_cast<xcb_drawable_t>(job.pixmap));
    for (Job& job : jobs) {
        xcb_generic_error_t* error = nullptr;
        const auto reply = owned_reply(xcb_get_geometry_reply(c, job.geometry, &error), error);
        if (!reply || !pixmap_size_fits(reply->width, reply->height))
            continue;
        job.w = reply->width;
        job.h = reply->height;
        job.depth = reply->depth;
        job.image = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(job.pixmap), 0, 0,
                                  static_cast<std::uint16_t>(job.w), static_cast<std::uint16_t>(job.h), ~0u);
        job.asked = true;
    }
    for (Job& job : jobs) {
        if (!job.asked)
            continue;
        xcb_generic_error_t* error = nullptr;
        if (const auto reply = owned_reply(xcb_get_image_reply(c, job.image, &error), error))
            job.pixels = pixels_from_reply(reply.get(), job.w, job.h, job.depth);
    }
    for (std::size_t k = 0; k < jobs.size();) {
        const Job& icon = jobs[k];
        const bool masked = k + 1 < jobs.size() && jobs[k + 1].index == icon.index;
        if (icon.pixels)
            icons[icon.index] = icon_from_pixmaps(*icon.pixels, masked ? jobs[k + 1].pixels : std::nullopt);
        k += masked ? 2 : 1;
    }
    return icons;
}

}  // namespace

void client_table_read(std::span<const unsigned long> windows, std::span<const unsigned> icon_boxes)
{
    const DisplayState& ds = display_state();
    if (!ds.display)
        return;
    xcb_connection_t* c = XGetXCBConnection(ds.display);
    const Atoms& a = atoms();

    std::vector<::Window> ids;
    for (unsigned long id : windows)
        if (id != 0 && id != ds.root && !g_tree.find(id))
            ids.push_back(static_cast<::Window>(id));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty())
        return;
    std::vector<unsigned> boxes;
    for (unsigned box : icon_boxes)
        if (boxes.size() < kClientIconSizes && std::find(boxes.begin(), boxes.end(), box) == boxes.end())
            boxes.push_back(box);

    // First whether each window is there, what this program selected on it, and its type; then the
    // selection of its events, which comes before every read of what those events report.
    std::vector<Fresh> fresh;
    fresh.reserve(ids.size());
    {
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        attributes.reserve(ids.size());
        std::vector<PropertyRead> reads;
        reads.reserve(ids.size());
        for (::Window id : ids) {
            attributes.push_back(xcb_get_window_attributes(c, static_cast<xcb_window_t>(id)));
            reads.push_back({id, a.net_wm_window_type, XA_ATOM, 0, kAtomListUnits});
        }
        const PropertyBatch batch(reads);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            xcb_generic_error_t* error = nullptr;
            const auto reply = owned_reply(xcb_get_window_attributes_reply(c, attributes[i], &error), error);
            if (!reply)
                continue;
            Fresh& f = fresh.emplace_back();
            f.record = std::make_unique<ClientWindow>();
            f.record->window = ids[i];
            client_type(f.record.get());
            const std::uint32_t mask = reply->your_event_mask | static_cast<std::uint32_t>(watch(f.record.get()));
            f.select = xcb_change_window_attributes_checked(c, static_cast<xcb_window_t>(ids[i]), XCB_CW_EVENT_MASK,
                                                            &mask);
        }
    }

    // Then everything the taskbar and the pager show, and where each window is; a window gone by now
    // fails its geometry, as it fails the selection.
    {
        std::vector<PropertyRead> reads;
        reads.reserve(fresh.size() * 11);
        for (Fresh& f : fresh) {
            const auto id = static_cast<xcb_window_t>(f.record->window);
            f.geometry = xcb_get_geometry(c, id);
            if (!f.record->special) {
                f.position = xcb_translate_coordinates(c, id, static_cast<xcb_window_t>(ds.root), 0, 0);
                add_reads(reads, f.record->window, false);
                if (!boxes.empty())
                    reads.push_back(f.icon.next_read(f.record->window));
            } else {
                add_reads(reads, f.record->window, true);
            }
        }
        const PropertyBatch batch(reads);
        for (Fresh& f : fresh) {
            ClientWindow* client = f.record.get();
            xcb_generic_error_t* error = nullptr;
            const auto geometry = owned_reply(xcb_get_geometry_reply(c, f.geometry, &error), error);
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> position{nullptr, &std::free};
            if (!client->special) {
                error = nullptr;
                position = owned_reply(xcb_translate_coordinates_reply(c, f.position, &error), error);
            }
            xcb_generic_error_t* selected = xcb_request_check(c, f.select);
            const bool unselected = selected != nullptr;
            std::free(selected);
            if (!geometry || unselected) {
                forget_watch(client);
                f.record.reset();
                continue;
            }
            client_state(client);
            if (client->special)
                continue;
            client->width = geometry->width;
            client->height = geometry->height;
            client->x = position && position->same_screen ? position->dst_x : 0;
            client->y = position && position->same_screen ? position->dst_y : 0;
            client->valid |= kClientGeometry;
            client->tried |= kClientGeometry;
            client_desktop(client);
            client_hints(client);
            client_title(client);
            if (boxes.empty())
                continue;
            for (unsigned box : boxes)
                f.icon.pickers.emplace_back(box, box);
            const PropertyRead header = f.icon.next_read(client->window);
            f.icon.take(get_cardinal_range(client->window, header.property, header.offset, header.length));
        }
    }

    // The rest of the icons' headers, one batch per image of the longest list.
    for (;;) {
        std::vector<PropertyRead> reads;
        for (const Fresh& f : fresh)
            if (f.record && !f.record->special && f.icon.walking())
                reads.push_back(f.icon.next_read(f.record->window));
        if (reads.empty())
            break;
        const PropertyBatch batch(reads);
        for (Fresh& f : fresh)
            if (f.record && !f.record->special && f.icon.walking()) {
                const PropertyRead header = f.icon.next_read(f.record->window);
                f.icon.take(get_cardinal_range(f.record->window, header.property, header.offset, header.length));
            }
    }

    const std::vector<std::optional<Image>> pixmap_icons =
        boxes.empty() ? std::vector<std::optional<Image>>{} : read_pixmap_icons(c, fresh);
    // The chosen images' pixels, in batches of bounded size.
    for (std::size_t first = 0; first < fresh.size() && !boxes.empty();) {
        std::vector<PropertyRead> reads;
        std::size_t units = 0, end = first;
        for (; end < fresh.size() && (end == first || units < kIconBatchUnits); ++end) {
            const Fresh& f = fresh[end];
            if (!f.record || f.record->special)
                continue;
            for (const IconPicker& picker : f.icon.pickers)
                if (const auto choice = picker.choice()) {
                    reads.push_back(icon_pixels_read(f.record->window, *choice));
                    units += reads.back().length;
                }
        }
        const PropertyBatch batch(reads);
        for (; first < end; ++first) {
            Fresh& f = fresh[first];
            if (!f.record || f.record->special)
                continue;
            for (std::size_t b = 0; b < boxes.size(); ++b)
                keep_icon(f.record.get(), icon_for_box(f.record.get(), boxes[b], boxes[b], f.icon.pickers[b].choice(),
                                                       &pixmap_icons[first]));
        }
    }

    bool made = false;
    for (Fresh& f : fresh)
        if (f.record) {
            const ::Window window = f.record->window;
            g_tree.insert(window, std::move(f.record));
            made = true;
        }
    if (made) {
        refresh_taskbar();
        refresh_pager();
    }
}

}  // namespace vestrik
