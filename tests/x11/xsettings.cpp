// The settings manager's values as another client publishes them: found through the selection's owner,
// nothing without one, and the reader leaves the error handler as it found it.
#include "support/suite.h"

#include "core/xsettings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

using namespace vestrik;

// One string setting, little-endian, as a settings manager writes it.
std::vector<unsigned char> blob(std::string_view name, std::string_view value)
{
    std::vector<unsigned char> bytes = {LSBFirst, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const auto card = [&](std::size_t v, int size) {
        for (int k = 0; k < size; ++k)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    const auto text = [&](std::string_view t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.insert(bytes.end(), (4 - t.size() % 4) % 4, 0);
    };
    bytes.push_back(1);
    bytes.push_back(0);
    card(name.size(), 2);
    text(name);
    card(0, 4);
    card(value.size(), 4);
    text(value);
    return bytes;
}

int g_handler_calls = 0;
int counting_handler(::Display*, XErrorEvent*)
{
    ++g_handler_calls;
    return 0;
}

class XsettingsRead : public test::ServerSuite {
protected:
    // The manager is another client: a connection of its own.
    void SetUp() override
    {
        manager = XOpenDisplay(server->display_name().c_str());
        ASSERT_NE(manager, nullptr);
        reader = XOpenDisplay(server->display_name().c_str());
        ASSERT_NE(reader, nullptr);
        screen = DefaultScreen(manager);
        selection = XInternAtom(manager, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
        settings = XInternAtom(manager, "_XSETTINGS_SETTINGS", False);
        window = XCreateSimpleWindow(manager, RootWindow(manager, screen), 0, 0, 1, 1, 0, 0, 0);
    }
    void TearDown() override
    {
        XCloseDisplay(reader);
        XCloseDisplay(manager);
    }

    void publish(const std::vector<unsigned char>& bytes, ::Atom type)
    {
        XChangeProperty(manager, window, settings, type, 8, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size()));
        XSetSelectionOwner(manager, selection, window, CurrentTime);
        XSync(manager, False);
    }

    ::Display* manager = nullptr;
    ::Display* reader = nullptr;
    int screen = 0;
    ::Atom selection = None, settings = None;
    ::Window window = 0;
};

TEST_F(XsettingsRead, ValueOfTheSelectionOwner)
{
    EXPECT_FALSE(xsettings_read_string(reader, screen, "Net/IconThemeName")) << "no manager running";

    publish(blob("Net/IconThemeName", "Papirus"), settings);
    XSetErrorHandler(counting_handler);
    EXPECT_EQ(xsettings_read_string(reader, screen, "Net/IconThemeName"), "Papirus");
    EXPECT_FALSE(xsettings_read_string(reader, screen, "Net/ThemeName"));
    EXPECT_FALSE(xsettings_read_string(reader, screen + 1, "Net/IconThemeName")) << "another screen's";
    EXPECT_EQ(XSetErrorHandler(nullptr), counting_handler) << "the caller's handler is back";

    // A property of another type is not the settings; a manager gone leaves nothing to read.
    publish(blob("Net/IconThemeName", "Papirus"), XA_STRING);
    EXPECT_FALSE(xsettings_read_string(reader, screen, "Net/IconThemeName"));
    publish(blob("Net/IconThemeName", "Papirus"), settings);
    XDestroyWindow(manager, window);
    XSync(manager, False);
    EXPECT_FALSE(xsettings_read_string(reader, screen, "Net/IconThemeName"));
    EXPECT_EQ(g_handler_calls, 0);
}

// A blob past the limit is read up to it: what lies inside is still found, and nothing more is fetched.
TEST_F(XsettingsRead, HugePropertyIsReadUpToTheLimit)
{
    std::vector<unsigned char> bytes = blob("Net/IconThemeName", "Papirus");
    const std::vector<unsigned char> filler = blob("Gtk/Filler", std::string(kXsettingsMaxBytes, 'x'));
    bytes[8] = 2;
    bytes.insert(bytes.end(), filler.begin() + 12, filler.end());
    publish(bytes, settings);
    EXPECT_EQ(xsettings_read_string(reader, screen, "Net/IconThemeName"), "Papirus");
    EXPECT_FALSE(xsettings_read_string(reader, screen, "Gtk/Filler"));
}

}  // namespace
