// Keyboard text input when no input method can be opened (XMODIFIERS names one that is not running):
// the plain key lookup, whose bytes are taken only when they are UTF-8.
#include "support/suite.h"
#include "support/keyboard.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/surface.h"
#include "settings/text_input.h"

#include <X11/keysym.h>

#include <clocale>
#include <cstdlib>

namespace vestrik::test {
namespace {

class TextInputPlain : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        setenv("XMODIFIERS", "@im=vestrik-test-no-such-method", 1);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        ASSERT_NE(XSetLocaleModifiers(""), nullptr);
        start_server_with_panel_layers();
    }
    static void TearDownTestSuite()
    {
        std::setlocale(LC_ALL, "C");
        server.reset();
    }

    struct Lookup {
        bool result;
        unsigned long keysym;
        std::vector<std::int32_t> text;
    };
    static Lookup lookup(TextInput& input, XEvent ev)
    {
        Lookup out{};
        std::span<const std::int32_t> text;
        out.result = text_input_lookup(input, &ev, out.keysym, text);
        out.text.assign(text.begin(), text.end());
        return out;
    }

};

TEST_F(TextInputPlain, FallsBackToThePlainLookup)
{
    const DisplayState& ds = display_state();
    const ::Window w = create_child_window(ds.root, 0, 0, 50, 20, 0, 0);
    TextInputPtr input = text_input_create(w);
    ASSERT_EQ(input->mode, TextInputMode::plain);
    EXPECT_EQ(input->context, nullptr);

    struct Case { const char* locale; ::KeySym keysym; std::vector<std::int32_t> text; };
    const Case cases[] = {
        {"C.UTF-8", XK_a, {0x61}},
        {"C.UTF-8", XK_eacute, {0xE9}},
        {"C.UTF-8", XK_Cyrillic_a, {0x430}},
        {"C.UTF-8", XK_EuroSign, {0x20AC}},
        {"C.UTF-8", XK_Return, {0x0D}},
        // In the C locale the plain lookup gives Latin-1 bytes, which are no UTF-8: the byte is
        // dropped and the character is taken from the keysym.
        {"C", XK_eacute, {0xE9}},
        {"C", XK_Cyrillic_a, {0x430}},
        {"C", XK_a, {0x61}},
    };
    SpareKey key(server->display(), NoSymbol);
    for (const Case& c : cases) {
        ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
        key.map(c.keysym);
        ASSERT_TRUE(panel_keymap_until(key.code(), c.keysym)) << std::hex << c.keysym;
        for (const int type : {KeyPress, KeyRelease}) {   // the plain lookup serves both
            const Lookup got = lookup(*input, fake_key_event(w, key.code(), type));
            EXPECT_TRUE(got.result);
            EXPECT_EQ(got.keysym, c.keysym) << c.locale << " " << std::hex << c.keysym;
            EXPECT_EQ(got.text, c.text) << c.locale << " " << std::hex << c.keysym;
        }
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    XDestroyWindow(ds.display, w);
}

}  // namespace
}  // namespace vestrik::test
