#include "core/xsettings.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <string>

namespace vestrik {

namespace {

enum class SettingType : unsigned char { integer = 0, string = 1, color = 2 };

// Reads the blob front to back; every read checks what is left first, so no length in the data can
// take it past the end.
class Reader {
public:
    Reader(std::span<const unsigned char> data, bool big_endian) : data_(data), big_endian_(big_endian) {}

    bool skip(std::size_t n)
    {
        if (n > data_.size() - pos_)
            return false;
        pos_ += n;
        return true;
    }
    std::optional<std::uint32_t> card(std::size_t bytes)
    {
        if (bytes > data_.size() - pos_)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::size_t at = big_endian_ ? pos_ + i : pos_ + bytes - 1 - i;
            value = value << 8 | data_[at];
        }
        pos_ += bytes;
        return value;
    }
    std::optional<std::string_view> bytes(std::size_t n)
    {
        if (n > data_.size() - pos_)
            return std::nullopt;
        std::string_view text(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return text;
    }
    // Names and strings are padded to a multiple of four bytes.
    bool skip_padding(std::size_t n) { return skip((4 - n % 4) % 4); }

private:
    std::span<const unsigned char> data_;
    std::size_t pos_ = 0;
    bool big_endian_;
};

}  // namespace

std::optional<std::string> xsettings_string(std::span<const unsigned char> data, std::string_view name)
{
    if (data.empty() || (data[0] != LSBFirst && data[0] != MSBFirst))
        return std::nullopt;
    Reader in(data, data[0] == MSBFirst);
    if (!in.skip(4) || !in.skip(4))   // byte order and padding, serial
        return std::nullopt;
    const std::optional<std::uint32_t> count = in.card(4);
    if (!count)
        return std::nullopt;
    // Each setting takes at least 12 bytes, so the data bound the walk whatever the count says.
    for (std::uint32_t k = 0; k < *count; ++k) {
        const std::optional<std::uint32_t> type = in.card(1);
        if (!type || !in.skip(1))
            return std::nullopt;
        const std::optional<std::uint32_t> name_length = in.card(2);
        if (!name_length)
            return std::nullopt;
        const std::optional<std::string_view> setting = in.bytes(*name_length);
        if (!setting || !in.skip_padding(*name_length) || !in.skip(4))   // last-change serial
            return std::nullopt;
        switch (static_cast<SettingType>(*type)) {
        case SettingType::integer:
            if (!in.skip(4))
                return std::nullopt;
            break;
        case SettingType::color:
            if (!in.skip(8))
                return std::nullopt;
            break;
        case SettingType::string: {
            const std::optional<std::uint32_t> length = in.card(4);
            if (!length)
                return std::nullopt;
            const std::optional<std::string_view> value = in.bytes(*length);
            if (!value || !in.skip_padding(*length))
                return std::nullopt;
            if (*setting == name)
                return std::string(*value);
            break;
        }
        default:
            return std::nullopt;   // an unknown type has no known length: nothing after it can be read
        }
    }
    return std::nullopt;
}

std::optional<std::string> xsettings_read_string(::Display* display, int screen, std::string_view name)
{
    if (!display || screen < 0)
        return std::nullopt;
    const std::string selection_name = "_XSETTINGS_S" + std::to_string(screen);
    char* names[] = {const_cast<char*>(selection_name.c_str()), const_cast<char*>("_XSETTINGS_SETTINGS")};
    ::Atom atoms[2] = {None, None};
    if (!XInternAtoms(display, names, 2, False, atoms))
        return std::nullopt;
    const ::Window owner = XGetSelectionOwner(display, atoms[0]);
    if (owner == None)
        return std::nullopt;

    // The manager may quit between the two requests; its window is then gone, which must not end the
    // panel. Earlier errors go to the handler they belong to.
    XSync(display, False);
    static int errors = 0;
    errors = 0;
    const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) {
        ++errors;
        return 0;
    });
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    const long units = static_cast<long>(kXsettingsMaxBytes / 4);
    const int status = XGetWindowProperty(display, owner, atoms[1], 0, units, False, atoms[1], &type, &format,
                                          &items, &after, &raw);
    XSync(display, False);
    XSetErrorHandler(previous);

    std::optional<std::string> value;
    if (status == Success && errors == 0 && raw && type == atoms[1] && format == 8)
        value = xsettings_string(std::span<const unsigned char>(raw, items), name);
    if (raw)
        XFree(raw);
    return value;
}

}  // namespace vestrik
