// Keyboard text input through Xlib's built-in input method (a UTF-8 locale and XMODIFIERS=@im=none):
// keysyms and text of remapped keys, a compose sequence whose text outgrows the lookup buffer, and real
// typing into a text field through XTest.
#include "support/suite.h"
#include "support/keyboard.h"
#include "support/panel_events.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "settings/text_entry.h"
#include "settings/text_input.h"
#include "gfx/utf8.h"

#include <X11/keysym.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

namespace vestrik::test {
namespace {

// Multi_key a b composes a text of 31 bytes, more than the 20 the lookup buffer starts with.
const char* const kComposed = "\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C \xE2\x82\xAC\xE2\x82\xAC \xD0\x96\xD0\xB6 abc";

class TextInputIm : public ServerSuite {
protected:
    static void SetUpTestSuite()
    {
        compose_dir = std::make_unique<TempDir>();
        const std::string compose = (compose_dir->path() / "Compose").string();
        std::ofstream(compose) << "<Multi_key> <a> <b> : \"" << kComposed << "\"\n";
        setenv("XCOMPOSEFILE", compose.c_str(), 1);
        setenv("XMODIFIERS", "@im=none", 1);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        ASSERT_NE(XSetLocaleModifiers(""), nullptr);
        start_server_with_panel_layers();
    }
    static void TearDownTestSuite()
    {
        server.reset();
        compose_dir.reset();
    }

    ::Window make_window(long mask = 0)
    {
        const DisplayState& ds = display_state();
        return create_child_window(ds.root, 10, 10, 240, 40, mask, 0);
    }

    struct Lookup {
        int result;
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

    static inline std::unique_ptr<TempDir> compose_dir;
};

TEST_F(TextInputIm, KeysGiveTheirKeysymAndCharacter)
{
    const ::Window w = make_window();
    TextInputPtr input = text_input_create(w);
    ASSERT_EQ(input->mode, TextInputMode::context);
    ASSERT_NE(input->context, nullptr);

    struct Case { ::KeySym keysym; std::vector<std::int32_t> text; };
    const Case cases[] = {
        {XK_a, {0x61}},
        {XK_aogonek, {0x105}},          // Latin-2
        {XK_scaron, {0x161}},
        {XK_Cyrillic_a, {0x430}},
        {XK_Greek_alpha, {0x3B1}},
        {XK_EuroSign, {0x20AC}},        // last keysym of the table
        {0x010020AC, {0x20AC}},         // the Unicode keysym of the euro sign
    };
    SpareKey key(server->display(), NoSymbol);
    for (const Case& c : cases) {
        key.map(c.keysym);
        ASSERT_TRUE(panel_keymap_until(key.code(), c.keysym)) << std::hex << c.keysym;
        const Lookup got = lookup(*input, fake_key_event(w, key.code()));
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.keysym, c.keysym) << std::hex << c.keysym;
        EXPECT_EQ(got.text, c.text) << std::hex << c.keysym;
    }
    // Return, Tab and Escape are told by their keysyms and add no character of their own.
    for (const ::KeySym ks : {XK_Return, XK_Tab, XK_Escape}) {
        key.map(ks);
        ASSERT_TRUE(panel_keymap_until(key.code(), ks));
        const Lookup got = lookup(*input, fake_key_event(w, key.code()));
        EXPECT_EQ(got.keysym, ks);
        EXPECT_LE(got.text.size(), 1u);
        for (const std::int32_t c : got.text)
            EXPECT_LT(c, 0x20) << std::hex << ks;
    }
    // A release the input method does not take is no key press.
    key.map(XK_a);
    ASSERT_TRUE(panel_keymap_until(key.code(), XK_a));
    EXPECT_EQ(lookup(*input, fake_key_event(w, key.code(), KeyRelease)).result, 0);
    XDestroyWindow(display_state().display, w);
}

TEST_F(TextInputIm, ComposedTextOutgrowsTheBufferAndArrivesWhole)
{
    ::Display* d = display_state().display;
    const ::Window w = make_window();
    TextInputPtr input = text_input_create(w);
    ASSERT_EQ(input->mode, TextInputMode::context);
    SpareKey multi(server->display(), XK_Multi_key);
    ASSERT_TRUE(panel_keymap_until(multi.code(), XK_Multi_key));
    const ::KeyCode a = XKeysymToKeycode(d, XK_a), b = XKeysymToKeycode(d, XK_b);

    for (const ::KeyCode code : {multi.code(), a, b}) {
        const Lookup got = lookup(*input, fake_key_event(w, code));   // each taken by the input method
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.keysym, 0u);
        EXPECT_TRUE(got.text.empty());
    }
    // The input method hands the result back as a key press of its own on the window.
    XEvent committed;
    ASSERT_TRUE(wait_until([&] { return XCheckTypedWindowEvent(d, w, KeyPress, &committed); }));
    const Lookup got = lookup(*input, committed);
    EXPECT_EQ(got.result, 1);
    std::vector<std::int32_t> expected;
    ASSERT_FALSE(utf8_to_codepoints(kComposed, expected));
    EXPECT_EQ(got.text, expected);
    EXPECT_GT(input->bytes.size(), 31u);
    XDestroyWindow(d, w);
}

// A dialog's share of typing: its KeyPress handler hands each key from the input to the field.
struct TypingWindow {
    ::Window window = 0;
    SurfacePtr surface;
    TextInputPtr input;
    TextEntryPtr entry;
    int ignored = 0;   // events the lookup said were no key press

    static int on_key(void* self, XEvent* ev)
    {
        auto& t = *static_cast<TypingWindow*>(self);
        unsigned long keysym = 0;
        std::span<const std::int32_t> text;
        if (!text_input_lookup(*t.input, ev, keysym, text)) {
            ++t.ignored;
            return 0;
        }
        text_entry_key(*t.entry, keysym, text);
        return 0;
    }
    static int on_expose(void* self, XEvent* ev)
    {
        auto& t = *static_cast<TypingWindow*>(self);
        redraw_exposed(t.window, *t.surface, ev->xexpose);
        return 0;
    }
};

TEST_F(TextInputIm, TypedKeysReachTheField)
{
    ::Display* d = display_state().display;
    TypingWindow t;
    t.window = make_window(KeyPressMask | KeyReleaseMask | ExposureMask);
    t.surface = surface_create(240, 40);
    t.input = text_input_create(t.window);
    t.entry = text_entry_create(t.window, *t.surface, 4, 4, 200, 24, "", 1);
    handler_install(t.window, KeyPress, &t, TypingWindow::on_key);
    handler_install(t.window, KeyRelease, &t, TypingWindow::on_key);
    handler_install(t.window, Expose, &t, TypingWindow::on_expose);
    XMapWindow(d, t.window);
    ASSERT_TRUE(pump_panel_events_until([&] { return window_viewable(server->display(), t.window); }));
    XSetInputFocus(d, t.window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);

    ::Display* x = server->display();
    SpareKey zhe(x, XK_Cyrillic_zhe);
    ASSERT_TRUE(panel_keymap_until(zhe.code(), XK_Cyrillic_zhe));
    key_tap(x, XK_h);
    key_tap(x, XK_i);
    key_tap(x, XK_Left);
    zhe.tap();
    key_tap(x, XK_End);
    key_tap(x, XK_o);
    key_tap(x, XK_BackSpace);
    key_tap(x, XK_k);
    const std::string expected = "h\xD0\xB6ik";
    EXPECT_TRUE(pump_panel_events_until([&] { return text_entry_get_text(*t.entry) == expected && t.ignored == 8; }))
        << text_entry_get_text(*t.entry);
    // The field's picture reached the window: its cursor cell at the end, white on dark blue.
    const TextCell& space = t.entry->cells.back();
    EXPECT_TRUE(pump_panel_events_until([&] {
        return read_pixel(x, t.window, 4 + space.x - t.entry->scroll + space.width / 2, 6) == 0x000088;
    }));

    handler_remove(t.window, KeyPress);
    handler_remove(t.window, KeyRelease);
    handler_remove(t.window, Expose);
    XDestroyWindow(d, t.window);
}

TEST_F(TextInputIm, CreatingAndDestroyingLeavesNothingBehind)
{
    ::Display* d = display_state().display;
    const ::Window w = make_window(ExposureMask);
    SurfacePtr surface = surface_create(240, 40);
    const int handlers = handler_count_for_testing();
    for (int i = 0; i < 200; ++i) {
        TextInputPtr input = text_input_create(w);
        TextEntryPtr entry = text_entry_create(w, *surface, 0, 0, 240, 40, "some text \xE2\x82\xAC", i % 2);
        ASSERT_EQ(input->mode, TextInputMode::context);
        text_entry_key(*entry, XK_BackSpace, {});
    }
    EXPECT_EQ(handler_count_for_testing(), handlers);
    XSync(d, False);
    XDestroyWindow(d, w);
    pump_panel_events();
}

}  // namespace
}  // namespace vestrik::test
