/*
 * Reads and writes window properties and sends the client messages the panel needs. Each read
 * passes through read_property, which first asks the innermost live PropertyBatch for an untaken
 * reply to exactly that read and otherwise calls XGetWindowProperty. A batch sends its GetProperty
 * requests over XCB when made, collects all replies at its first lookup or at its end, and
 * converts each to the layout Xlib returns. get_window_property, get_list, get_text and get_range
 * turn a reply into sizes, 32-bit values or text, clipped to the caller's limit.
 */
#include "core/properties.h"

#include "core/atoms.h"
#include "core/display.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

namespace vestrik {

// What one GetProperty answer amounts to; status starts as BadImplementation, so a reply that was
// never filled in, or one with a format the protocol lacks, reads as a failure.
struct PropertyBatch::Reply {
    int status = BadImplementation;
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

// One read of a batch with the sequence number of its request, its reply once received, and
// whether a lookup has already handed that reply out.
struct PropertyBatch::Entry {
    PropertyRead read;
    unsigned int sequence = 0;  // of the request
    bool taken = false;
    Reply reply;
};

// Declared ahead so read_property in the unnamed namespace can call it; as a friend it reaches the
// batch's private entries and index.
std::optional<PropertyBatch::Reply> take_batched_reply(const PropertyRead& read);

namespace {

// Batches nest: each new one records the current innermost in outer_ and takes its place, and its
// destructor puts outer_ back.
PropertyBatch* g_batch = nullptr;  // the innermost live batch

::Window actual_window(::Window window)
{
    // Window 0 stands for the root both in batch keys and in server reads, so a read given 0
    // matches a batched read given the root id.
    return window ? window : display_state().root;
}

bool read_less(const PropertyRead& a, const PropertyRead& b)
{
    return std::tie(a.window, a.property, a.type, a.offset, a.length) <
           std::tie(b.window, b.property, b.type, b.offset, b.length);
}

// An XCB reply in the form Xlib gives it: format-32 items as C longs (sign-extended), 16-bit items as
// shorts, and for any type but None a buffer one byte longer than the data, with a zero in that byte.
PropertyBatch::Reply reply_from_xcb(xcb_get_property_reply_t* reply)
{
    PropertyBatch::Reply out;
    if (!reply)
        return out;   // the error went to the X error handler
    out.type = reply->type;
    out.format = reply->format;
    out.bytes_after = reply->bytes_after;
    // A missing property: success with type None, no items and no data, as Xlib reports it.
    if (reply->type == None) {
        out.status = Success;
        return out;
    }
    if (reply->format != 8 && reply->format != 16 && reply->format != 32)
        return out;   // as Xlib: a format the protocol does not have
    const std::size_t unit = reply->format / 8u;
    // Never more items than the payload really holds: for format 32 with value_len 10 but 36 bytes
    // of value, items is min(10, 36 / 4) = 9.
    const std::size_t items = std::min<std::size_t>(
        reply->value_len, static_cast<std::size_t>(xcb_get_property_value_length(reply)) / unit);
    // Width of one item in memory: a whole long for format 32 and a short for format 16, so a
    // format-32 buffer is twice the wire size where long has 8 bytes.
    const std::size_t item_size = reply->format == 32 ? sizeof(long) : reply->format == 16 ? sizeof(short) : 1;
    auto* data = static_cast<unsigned char*>(std::malloc(items * item_size + 1));
    if (!data) {
        out.status = BadAlloc;
        return out;
    }
    const auto* source = static_cast<const unsigned char*>(xcb_get_property_value(reply));
    if (reply->format == 8) {
        std::memcpy(data, source, items);
    } else if (reply->format == 16) {
        for (std::size_t i = 0; i < items; ++i) {
            std::uint16_t v = 0;
            std::memcpy(&v, source + 2 * i, 2);
            const short item = static_cast<short>(v);
            std::memcpy(data + i * sizeof(short), &item, sizeof(short));
        }
    } else {
        for (std::size_t i = 0; i < items; ++i) {
            std::uint32_t v = 0;
            std::memcpy(&v, source + 4 * i, 4);
            const long item = static_cast<std::int32_t>(v);   // Xlib extends the sign too
            std::memcpy(data + i * sizeof(long), &item, sizeof(long));
        }
    }
    // The buffer got one byte more for this zero, which lets format-8 data be read as a C string,
    // as with Xlib.
    data[items * item_size] = 0;
    out.data.reset(data);
    out.items = items;
    out.status = Success;
    return out;
}

// One read: from the live batch when it holds exactly this read, else from the server.
PropertyBatch::Reply read_property(const PropertyRead& read)
{
    if (std::optional<PropertyBatch::Reply> batched = take_batched_reply(read))
        return std::move(*batched);
    PropertyBatch::Reply out;
    unsigned char* raw = nullptr;
    // Offset and length are in 32-bit units and the property is not deleted; Xlib fills in type,
    // format, counts and the data it allocates.
    out.status = XGetWindowProperty(display_state().display, actual_window(read.window), read.property,
                                    static_cast<long>(read.offset), static_cast<long>(read.length), False,
                                    read.type, &out.type, &out.format, &out.items, &out.bytes_after, &raw);
    out.data.reset(raw);
    return out;
}

// Asks for the whole property: the server sends no more than it holds.
constexpr long kWholeProperty = 0x7FFFFFFFL;

// Asks for byte_limit bytes, rounded up to whole 32-bit units; 0 and limits too large to ask for
// mean the whole property.
long request_length(std::size_t byte_limit)
{
    // Example: byte_limit 10 asks for (10 + 3) / 4 = 3 units, 12 bytes; byte_limit 4 asks for
    // exactly 1 unit.
    if (byte_limit == 0 || byte_limit / 4 >= static_cast<std::size_t>(kWholeProperty))
        return kWholeProperty;
    return static_cast<long>((byte_limit + 3) / 4);
}

std::optional<std::vector<unsigned long>> get_list(::Window window, ::Atom property, ::Atom type,
                                                   std::size_t max_items)
{
    // Each format-32 item is 4 bytes on the wire; when max_items * 4 would overflow, byte_limit 0
    // asks for the whole property and the count is still clipped below.
    std::size_t byte_limit = max_items <= std::numeric_limits<std::size_t>::max() / 4 ? max_items * 4 : 0;
    std::optional<WindowProperty> prop = get_window_property(window, property, type, byte_limit);
    if (!prop || prop->type != type || prop->format != 64)
        return std::nullopt;
    std::size_t count = prop->data ? prop->size / sizeof(long) : 0;
    // The request was rounded to whole units, and a 0 byte limit reads everything, so the count is
    // cut to max_items here.
    if (max_items != 0 && count > max_items)
        count = max_items;
    std::vector<unsigned long> items(count);
    const long* source = reinterpret_cast<const long*>(prop->data.get());
    // Xlib may sign-extend the 32-bit wire value into the long; keep the value itself.
    for (std::size_t i = 0; i < count; ++i)
        items[i] = static_cast<unsigned long>(source[i]) & 0xFFFFFFFFul;
    return items;
}

std::optional<unsigned long> first_item(std::optional<std::vector<unsigned long>> list)
{
    // No list (a failed read, another type, or a missing property whose type None fails get_list's
    // check) and an empty list both give no value.
    if (!list || list->empty())
        return std::nullopt;
    return list->front();
}

std::optional<std::string> get_text(::Window window, ::Atom property, ::Atom type, std::size_t max_bytes)
{
    std::optional<WindowProperty> prop = get_window_property(window, property, type, max_bytes);
    if (!prop || prop->format != 8 || prop->type != type)
        return std::nullopt;
    std::size_t length = prop->data ? prop->size : 0;
    // The request covers whole units, so max_bytes 10 asks for 12 bytes and the text is cut back
    // to 10.
    if (max_bytes != 0 && length > max_bytes)
        length = max_bytes;
    return std::string(reinterpret_cast<const char*>(prop->data.get()), length);
}

std::optional<std::uint32_t> root_cardinal(::Atom property)
{
    std::optional<unsigned long> value = get_cardinal(0, property);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

void change_property(::Window window, ::Atom property, ::Atom type, int format, const void* data, int count)
{
    XChangeProperty(display_state().display, window, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
}

void send_message(::Window event_window, ::Atom type, long word0, long word1, ::Window destination,
                  long event_mask)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = event_window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = word0;
    event.xclient.data.l[1] = word1;
    XSendEvent(display_state().display, destination, False, event_mask, &event);
}

std::optional<ListRange> get_range(::Window window, ::Atom property, ::Atom type, std::size_t offset,
                                   std::size_t max_items)
{
    const DisplayState& ds = display_state();
    const std::size_t kMaxUnits = static_cast<std::size_t>(kWholeProperty);
    // Offset and max_items must fit the request's long length; unlike get_list, max_items 0 is
    // refused rather than meaning all.
    if (!ds.display || property == None || offset > kMaxUnits || max_items == 0 || max_items > kMaxUnits)
        return std::nullopt;
    // For format-32 data one item is one 32-bit unit, so max_items serves directly as the length.
    PropertyBatch::Reply reply = read_property({window, property, type, offset, max_items});
    const std::unique_ptr<unsigned char, XFreeDeleter> data = std::move(reply.data);
    if (reply.status != Success || reply.type != type || reply.format != 32 || !data)
        return std::nullopt;
    ListRange range;
    const unsigned long count = std::min<unsigned long>(reply.items, max_items);
    range.items.resize(count);
    const long* source = reinterpret_cast<const long*>(data.get());
    for (std::size_t i = 0; i < count; ++i)
        range.items[i] = static_cast<unsigned long>(source[i]) & 0xFFFFFFFFul;
    // Remaining bytes become remaining items: a 10-item list read from offset 2 with max_items 3
    // gives items 2 to 4 and bytes_after 20, so items_after 5.
    range.items_after = reply.bytes_after / 4;
    return range;
}

}  // namespace

PropertyBatch::PropertyBatch(std::span<const PropertyRead> reads) : outer_(g_batch)
{
    ::Display* dpy = display_state().display;
    // Returns before installing itself: connection_ stays null, receive does nothing, and every
    // read goes to the server.
    if (!dpy || reads.empty())
        return;
    // Requests Xlib holds but has not sent yet go out first, in order: XCB takes them from Xlib before it
    // queues a request of its own, so the replies see their effect.
    connection_ = XGetXCBConnection(dpy);
    const std::size_t max_units = static_cast<std::size_t>(kWholeProperty);
    for (const PropertyRead& read : reads) {
        if (read.property == None || read.offset > max_units || read.length > max_units)
            continue;   // not a read the functions below would make
        Entry& entry = entries_.emplace_back();
        entry.read = read;
        entry.read.window = actual_window(read.window);
        // Only the sequence number of the cookie is kept; receive rebuilds the cookie from it to
        // wait for the reply.
        entry.sequence = xcb_get_property(connection_, 0, static_cast<xcb_window_t>(entry.read.window),
                                          static_cast<xcb_atom_t>(read.property), static_cast<xcb_atom_t>(read.type),
                                          static_cast<std::uint32_t>(read.offset),
                                          static_cast<std::uint32_t>(read.length))
                             .sequence;
    }
    // Sends the requests now, so the server answers while the caller works until the first lookup.
    xcb_flush(connection_);
    // A start-up batch holds a dozen reads for each of hundreds of windows.
    index_.resize(entries_.size());
    for (std::size_t i = 0; i < index_.size(); ++i)
        index_[i] = static_cast<std::uint32_t>(i);
    // Stable, so equal reads stay in the order they were sent, which take_batched_reply relies on
    // to answer them in that order.
    std::stable_sort(index_.begin(), index_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return read_less(entries_[a].read, entries_[b].read); });
    g_batch = this;
}

PropertyBatch::~PropertyBatch()
{
    receive();   // answers never asked for would otherwise stay queued in the connection
    if (g_batch == this)
        g_batch = outer_;
}

void PropertyBatch::receive()
{
    if (received_ || !connection_)
        return;
    received_ = true;
    for (Entry& entry : entries_) {
        // Waits for each reply in sending order; a null reply, after an error, becomes a Reply
        // whose status stays BadImplementation.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, {entry.sequence}, nullptr);
        entry.reply = reply_from_xcb(reply);
        // XCB allocates each reply with malloc, so free releases it once its data are copied.
        std::free(reply);
    }
}

std::optional<PropertyBatch::Reply> take_batched_reply(const PropertyRead& read)
{
    if (!g_batch)
        return std::nullopt;
    g_batch->receive();
    PropertyRead key = read;
    key.window = actual_window(read.window);
    auto& entries = g_batch->entries_;
    const auto& index = g_batch->index_;
    // Binary search over index_ for the first entry not less than the key; the loop then walks the
    // run of equal reads.
    auto it = std::lower_bound(index.begin(), index.end(), key,
                               [&](std::uint32_t i, const PropertyRead& k) { return read_less(entries[i].read, k); });
    // Equal reads are answered in the order they were sent, each once.
    for (; it != index.end() && !read_less(key, entries[*it].read); ++it) {
        PropertyBatch::Entry& entry = entries[*it];
        // A taken entry is passed over, so the same read asked a second time gets the next equal
        // entry or, with none left, goes to the server.
        if (!entry.taken) {
            entry.taken = true;
            return std::move(entry.reply);
        }
    }
    return std::nullopt;
}

std::optional<WindowProperty> get_window_property(::Window window, ::Atom property, ::Atom type,
                                                  std::size_t byte_limit)
{
    const DisplayState& ds = display_state();
    if (!ds.display || property == None) {
        std::fputs("bad usage in get_window_property\n", stderr);
        return std::nullopt;
    }
    PropertyBatch::Reply reply = read_property(
        {window, property, type, 0, static_cast<std::size_t>(request_length(byte_limit))});
    WindowProperty prop;
    prop.data = std::move(reply.data);
    if (reply.status != Success)
        return std::nullopt;
    prop.type = reply.type;
    if (reply.format == 32) {
        // Format-32 items are longs in memory: 3 items give size 3 * sizeof(long).
        prop.format = 64;
        prop.size = reply.items * sizeof(long);
    } else {
        prop.format = reply.format;
        // Format 8 or 16, or 0 for a missing property: 5 items of format 16 give 5 * 16 / 8 = 10
        // bytes.
        prop.size = static_cast<std::size_t>(reply.format) * reply.items / 8;
    }
    if (!prop.data)
        prop.size = 0;
    return prop;
}

std::optional<std::vector<unsigned long>> get_cardinal_list(::Window window, ::Atom property,
                                                            std::size_t max_items)
{
    return get_list(window, property, XA_CARDINAL, max_items);
}

std::optional<ListRange> get_cardinal_range(::Window window, ::Atom property, std::size_t offset,
                                            std::size_t max_items)
{
    return get_range(window, property, XA_CARDINAL, offset, max_items);
}

std::optional<ListRange> get_window_range(::Window window, ::Atom property, std::size_t offset,
                                          std::size_t max_items)
{
    return get_range(window, property, XA_WINDOW, offset, max_items);
}

std::optional<std::vector<unsigned long>> get_window_list_tail(::Window window, ::Atom property,
                                                               std::size_t max_items)
{
    std::optional<ListRange> head = get_window_range(window, property, 0, max_items);
    if (!head)
        return std::nullopt;
    // Nothing follows the first max_items items, so they are the whole list and no second read is
    // needed.
    if (head->items_after == 0)
        return std::move(head->items);
    // Longer than asked for: read again from where the last max_items items begin.
    const std::size_t total = head->items.size() + head->items_after;
    // Example: a 10-item list with max_items 4 gives 4 items and items_after 6, total 10, so the
    // second read starts at offset 6 and returns items 6 to 9.
    std::optional<ListRange> tail = get_window_range(window, property, total - max_items, max_items);
    if (!tail)
        return std::nullopt;
    return std::move(tail->items);
}

std::optional<std::vector<unsigned long>> get_window_list(::Window window, ::Atom property,
                                                          std::size_t max_items)
{
    return get_list(window, property, XA_WINDOW, max_items);
}

std::optional<std::vector<unsigned long>> get_atom_list(::Window window, ::Atom property, std::size_t max_items)
{
    return get_list(window, property, XA_ATOM, max_items);
}

std::optional<unsigned long> get_cardinal(::Window window, ::Atom property)
{
    return first_item(get_cardinal_list(window, property, 1));
}

std::optional<unsigned long> get_window(::Window window, ::Atom property)
{
    return first_item(get_window_list(window, property, 1));
}

std::optional<std::string> get_utf8_property(::Window window, ::Atom property, std::size_t max_bytes)
{
    return get_text(window, property, atoms().utf8_string, max_bytes);
}

std::optional<std::string> get_string_property(::Window window, ::Atom property, std::size_t max_bytes)
{
    return get_text(window, property, atoms().string, max_bytes);
}

std::optional<std::uint32_t> get_desktop_count()
{
    return root_cardinal(atoms().net_number_of_desktops);
}

std::optional<std::uint32_t> get_current_desktop()
{
    return root_cardinal(atoms().net_current_desktop);
}

void set_atom_property(::Window window, ::Atom property, std::span<const unsigned long> values)
{
    change_property(window, property, XA_ATOM, 32, values.data(), static_cast<int>(values.size()));
}

void set_cardinal_property(::Window window, ::Atom property, std::span<const unsigned long> values)
{
    change_property(window, property, XA_CARDINAL, 32, values.data(), static_cast<int>(values.size()));
}

void set_string_property(::Window window, ::Atom property, const std::string& text)
{
    change_property(window, property, atoms().string, 8, text.c_str(), static_cast<int>(text.size() + 1));
}

void set_no_input_hint(::Window window)
{
    XWMHints hints{};
    // Only the input field is flagged; XSetWMHints writes the whole WM_HINTS property, so any
    // other hints set on the window before are replaced.
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display_state().display, window, &hints);
}

void request_current_desktop(std::int32_t desktop)
{
    const DisplayState& ds = display_state();
    // Sent to the root with the redirect and notify masks so the window manager receives it; the
    // second data word 0 goes where EWMH puts a timestamp.
    send_message(ds.root, atoms().net_current_desktop, desktop, 0, ds.root,
                 SubstructureNotifyMask | SubstructureRedirectMask);
}

void request_window_desktop(::Window client, std::int32_t desktop)
{
    // Source indication 2: the request comes from a pager.
    send_message(client, atoms().net_wm_desktop, desktop, 2, display_state().root,
                 SubstructureNotifyMask | SubstructureRedirectMask);
}

void request_window_close(::Window client)
{
    // WM_DELETE_WINDOW goes to the client window itself with no event mask, which XSendEvent
    // delivers to the window's creator; the second word carries CurrentTime.
    send_message(client, atoms().wm_protocols, static_cast<long>(atoms().wm_delete_window), CurrentTime, client,
                 NoEventMask);
}

void set_user_time(::Window window, ::Time time)
{
    if (time == CurrentTime)
        return;
    const unsigned long value[] = {time};
    set_cardinal_property(window, atoms().net_wm_user_time, value);
}

void request_window_activation(::Window window, ::Time time, ActivationSource source)
{
    // No window of ours is active.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms().net_active_window;
    event.xclient.format = 32;
    // Data words: the source indication, then the time of the user's action.
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = static_cast<long>(time);
    event.xclient.data.l[2] = 0;
    XSendEvent(display_state().display, display_state().root, False,
               SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

}  // namespace vestrik
