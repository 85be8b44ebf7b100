// Typed reads and writes of window properties, and the client messages that ask the window manager
// to switch desktops, move a window to a desktop or close a window. Every read of another client's
// property is untrusted: callers bound it with a byte or item limit, and nothing is read past what
// the server returned.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace vestrik {

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

// A property as Xlib delivers it. For format 32 the items are C longs, reported as format 64 with
// 8 bytes per item; format-8 data carry one extra zero byte after `size` bytes.
struct WindowProperty {
    ::Atom type = None;  // None for a missing property
    int format = 0;      // 8, 16, or 64 for format-32 data
    std::size_t size = 0;  // bytes of data in memory, without the extra zero byte
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

// Window 0 means the root window. byte_limit bounds what is asked for, in bytes of the property
// (byte_limit / 4 32-bit units); 0 reads the whole property. A missing property is a success with
// type None and no data. Empty result when the read fails; "bad usage in get_window_property" goes to
// standard error without a connection or with property 0.
std::optional<WindowProperty> get_window_property(::Window window, ::Atom property, ::Atom type,
                                                  std::size_t byte_limit = 0);

// Reads of several properties sent together, so that all of them cost one round trip. The requests go
// out when the batch is made; the answers are taken with the first read it answers, so work can run
// while the server answers. While the batch lives, a read by the functions below that asks for exactly
// one of its reads (the same window, with 0 for the root, property, type, offset and length in 32-bit
// units) is answered from it, once; every other read goes to the server as usual. A batch is for
// reads that follow soon: it holds the values as they were when it was made. It must not outlive the
// connection.
struct PropertyRead {
    ::Window window = 0;
    ::Atom property = None;
    ::Atom type = None;
    std::size_t offset = 0;  // in 32-bit units
    std::size_t length = 0;  // in 32-bit units
};
class PropertyBatch {
public:
    explicit PropertyBatch(std::span<const PropertyRead> reads);
    ~PropertyBatch();
    PropertyBatch(const PropertyBatch&) = delete;
    PropertyBatch& operator=(const PropertyBatch&) = delete;

    struct Reply;  // what XGetWindowProperty would have returned

private:
    struct Entry;
    void receive();

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> index_;   // entries_ ordered by read, for lookups in large batches
    PropertyBatch* outer_ = nullptr;
    ::xcb_connection_t* connection_ = nullptr;
    bool received_ = false;

    friend std::optional<Reply> take_batched_reply(const PropertyRead& read);
};

// Format-32 lists of the named type, as 32-bit values held in unsigned longs. At most max_items items
// (0 = all). Empty result for a failed read or a property of another type or format.
std::optional<std::vector<unsigned long>> get_cardinal_list(::Window window, ::Atom property,
                                                            std::size_t max_items = 0);
std::optional<std::vector<unsigned long>> get_window_list(::Window window, ::Atom property,
                                                          std::size_t max_items = 0);
std::optional<std::vector<unsigned long>> get_atom_list(::Window window, ::Atom property,
                                                        std::size_t max_items = 0);

// Part of a CARDINAL or WINDOW list: at most max_items items from item offset on, and how many items
// follow them in the property. Empty result for a failed read, another type or format, or a missing
// property. For large lists of which only a part matters, such as the images of _NET_WM_ICON.
struct ListRange {
    std::vector<unsigned long> items;
    std::size_t items_after = 0;
};
std::optional<ListRange> get_cardinal_range(::Window window, ::Atom property, std::size_t offset,
                                            std::size_t max_items);
std::optional<ListRange> get_window_range(::Window window, ::Atom property, std::size_t offset,
                                          std::size_t max_items);
// The last max_items items of a WINDOW list (all of a shorter one), in list order.
std::optional<std::vector<unsigned long>> get_window_list_tail(::Window window, ::Atom property,
                                                               std::size_t max_items);

// The first item; empty also when the property is missing or has no item.
std::optional<unsigned long> get_cardinal(::Window window, ::Atom property);
std::optional<unsigned long> get_window(::Window window, ::Atom property);

// Format-8 text of type UTF8_STRING or STRING; the length does not count the terminating zero.
// max_bytes bounds the text read (0 = all).
std::optional<std::string> get_utf8_property(::Window window, ::Atom property, std::size_t max_bytes = 0);
std::optional<std::string> get_string_property(::Window window, ::Atom property, std::size_t max_bytes = 0);

// _NET_NUMBER_OF_DESKTOPS and _NET_CURRENT_DESKTOP of the root window.
std::optional<std::uint32_t> get_desktop_count();
std::optional<std::uint32_t> get_current_desktop();

// Replace a property with format-32 items of type ATOM or CARDINAL.
void set_atom_property(::Window window, ::Atom property, std::span<const unsigned long> values);
void set_cardinal_property(::Window window, ::Atom property, std::span<const unsigned long> values);
// Replace a property with a STRING text, its terminating zero byte included.
void set_string_property(::Window window, ::Atom property, const std::string& text);

// WM_HINTS with input False: for windows that never take typed text. Without it a window manager may
// assume the window wants the keyboard focus and take it from the user's window on a click.
void set_no_input_hint(::Window window);

// Client messages to the window manager; not flushed here (the main loop flushes).
void request_current_desktop(std::int32_t desktop);
void request_window_desktop(::Window client, std::int32_t desktop);
void request_window_close(::Window client);

// A window the user asked for: _NET_WM_USER_TIME carries the time of the press or key that asked, and
// the activation request (source: an application) carries it too, so a window manager that guards the
// focus lets the window take it. CurrentTime sets no user time (0 there would mean "do not focus").
void set_user_time(::Window window, ::Time time);
// Who asks: an application for a window of its own, or a pager or taskbar for the user.
enum class ActivationSource : long { kApplication = 1, kPager = 2 };
void request_window_activation(::Window window, ::Time time,
                               ActivationSource source = ActivationSource::kApplication);

}  // namespace vestrik
