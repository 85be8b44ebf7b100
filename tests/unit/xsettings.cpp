// Reading a settings manager's _XSETTINGS_SETTINGS blob: both byte orders, every setting type before
// the one asked for, and data cut short or lying about their lengths.
#include <gtest/gtest.h>

#include "core/xsettings.h"

#include <X11/X.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vestrik {
namespace {

using Bytes = std::vector<unsigned char>;

// Writes a blob as a settings manager does.
class Blob {
public:
    // The header is 12 bytes: the byte-order byte, three zero bytes, a serial at offset 4 and the
    // setting count at offset 8, with every later number written in the order chosen here.
    explicit Blob(bool big_endian) : big_(big_endian)
    {
        bytes.push_back(big_endian ? MSBFirst : LSBFirst);
        bytes.insert(bytes.end(), 3, 0);
        card(7, 4);   // serial
        card(0, 4);   // settings, counted as they are added
    }
    // Type 0 with a 4-byte value: for "Net/DoubleClickTime" the setting takes 4 + 20 + 4 + 4 = 32
    // bytes.
    Blob& integer(std::string_view name, std::uint32_t value) { return head(0, name).card(value, 4); }
    // Type 2 with an 8-byte value: "Gtk/Color" takes 4 + 12 + 4 + 8 = 28 bytes.
    Blob& color(std::string_view name) { return head(2, name).card(0xFFFF, 4).card(0x00FF, 4); }
    Blob& string(std::string_view name, std::string_view value)
    {
        // Type 1: a 4-byte length, then the text padded to four bytes, so "Papirus" adds 4 + 8.
        head(1, name).card(static_cast<std::uint32_t>(value.size()), 4);
        text(value);
        return *this;
    }

    Bytes bytes;

private:
    Blob& card(std::uint32_t value, int size)
    {
        for (int k = 0; k < size; ++k) {
            // For card(7, 4), big-endian writes 00 00 00 07 and little-endian writes 07 00 00 00.
            const int shift = 8 * (big_ ? size - 1 - k : k);
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
        return *this;
    }
    void text(std::string_view value)
    {
        bytes.insert(bytes.end(), value.begin(), value.end());
        // The outer % 4 keeps an empty text, or one already a multiple of four, from gaining four
        // pad bytes; seven bytes get one.
        bytes.insert(bytes.end(), (4 - value.size() % 4) % 4, 0);
    }
    Blob& head(unsigned char type, std::string_view name)
    {
        ++count_;
        // The count at offset 8 is rewritten on every add, so the header always matches the
        // settings written so far.
        for (int k = 0; k < 4; ++k)
            bytes[8 + k] = static_cast<unsigned char>(count_ >> (8 * (big_ ? 3 - k : k)));
        bytes.push_back(type);
        bytes.push_back(0);
        card(static_cast<std::uint32_t>(name.size()), 2);
        text(name);
        return card(42, 4);   // last-change serial
    }

    bool big_;
    std::uint32_t count_ = 0;
};

TEST(Xsettings, FindsAStringAfterSettingsOfEveryType)
{
    // The same checks run on little-endian and big-endian blobs.
    for (const bool big : {false, true}) {
        Blob blob(big);
        blob.integer("Net/DoubleClickTime", 400)
            .color("Gtk/Color")
            .string("Net/ThemeName", "Adwaita-dark")
            .string("Net/IconThemeName", "Papirus")
            .string("Gtk/Empty", "");
        EXPECT_EQ(xsettings_string(blob.bytes, "Net/IconThemeName"), "Papirus") << big;
        EXPECT_EQ(xsettings_string(blob.bytes, "Net/ThemeName"), "Adwaita-dark") << big;
        EXPECT_EQ(xsettings_string(blob.bytes, "Gtk/Empty"), "") << big;
        EXPECT_FALSE(xsettings_string(blob.bytes, "Net/DoubleClickTime")) << "not a string";
        EXPECT_FALSE(xsettings_string(blob.bytes, "Net/Icon")) << "names match whole";
        EXPECT_FALSE(xsettings_string(blob.bytes, "Missing"));

        // Cut anywhere before the value's end, nothing is read past the data; after it, the value stands.
        const Bytes whole = blob.bytes;
        // Header, the integer, the colour, the theme name, then the icon theme name with its padding.
        const std::size_t value_end = 12 + 32 + 28 + 40 + 40;
        // Every prefix shorter than the whole blob is tried, starting from the empty one.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const std::optional<std::string> value = xsettings_string(cut, "Net/IconThemeName");
            // At 151 bytes all seven value bytes are present but the pad byte is not, and still no
            // value is expected; from 152 on, the setting is complete.
            if (size >= value_end)
                EXPECT_EQ(value, "Papirus") << size;
            else
                EXPECT_FALSE(value) << size;
        }
    }
}

TEST(Xsettings, RefusesHostileBlobs)
{
    const Bytes good = Blob(false).string("Net/IconThemeName", "Papirus").bytes;
    struct Case {
        const char* what;
        std::size_t at;
        Bytes patch;
    };
    // On this little-endian blob, offset 14 is the 2-byte name length and 40 the value length (12
    // header + 4 + 20 name + 4 serial). The patches read as count 0xFFFFFFFF, type 9, name length
    // 0xFFFF and value length 0xFFFFFFF0.
    for (const Case& c : {Case{"unknown byte order", 0, {'l'}},
                          Case{"a count of 2^32 - 1 over one setting", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
                          Case{"an unknown type", 12, {9}},
                          Case{"a name longer than the data", 14, {0xFF, 0xFF}},
                          Case{"a value longer than the data", 40, {0xF0, 0xFF, 0xFF, 0xFF}}}) {
        Bytes bytes = good;
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        const std::optional<std::string> value = xsettings_string(bytes, "Net/IconThemeName");
        // Only the count is overstated: the one real setting lies before the data run out, so it
        // is still found.
        if (c.at == 8)
            EXPECT_EQ(value, "Papirus") << c.what << ": the setting before the end is still read";
        else
            EXPECT_FALSE(value) << c.what;
    }
    // An empty blob, without even a header, yields no value.
    EXPECT_FALSE(xsettings_string({}, "Net/IconThemeName"));
}

}  // namespace
}  // namespace vestrik
