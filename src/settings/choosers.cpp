/*
 * Runs the directory, file and icon chooser dialogs as child windows of a given parent, each
 * backed by one Chooser record. create makes the window, its white surface and its expose and
 * button handlers. Each open function then draws its picture, sets its button table and adds a
 * directory selector, over the area above the strip or over the framed area of the directory
 * chooser. Button releases, and Escape passed in through chooser_key, end in finish, which hands
 * the answer to on_done; the owner then releases the chooser, and chooser_destroy tears it down.
 */
#include "settings/choosers.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/png.h"
#include "gfx/scale.h"
#include "settings/chooser_pictures.h"

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vestrik {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

}  // namespace

enum class ChooserKind { directory, file, icon };

// One record for the three kinds: the directory chooser uses its static table, the file and icon
// choosers the buttons computed from their size.
struct Chooser {
    ChooserKind kind = ChooserKind::file;
    ::Window window = 0;
    int width = 0;
    int height = 0;
    SurfacePtr surface;
    // Button rectangles in window coordinates, already scaled by factor; their codes depend on the
    // kind (see on_release).
    std::array<DialogButton, 2> buttons{};
    // The button held down between a press and its release, or kNoDialogButton.
    DialogButton pressed = kNoDialogButton;
    ChooserDone on_done = nullptr;
    void* user_data = nullptr;
    DirSelectorPtr selector;
    // Top left corner of the preview square in window pixels; used only by the icon chooser.
    int preview_x = 0;
    int preview_y = 0;
    // Kept between 1 and 4 by create.
    int factor = 1;
};

namespace {

constexpr int kHandlerTypes[] = {Expose, ButtonPress, ButtonRelease};

// The answer of OK: the directory shown, or the file marked now (nothing after a change of directory,
// which unmarks every row).
std::optional<std::string> chosen(const Chooser& c)
{
    const DirSelector& s = *c.selector;
    if (c.kind == ChooserKind::directory)
        return s.path;
    // A selected index outside the entries, such as -1 when no row is marked, gives no answer.
    if (s.selected < 0 || s.selected >= static_cast<int>(s.entries.size()))
        return std::nullopt;
    return s.entries[static_cast<std::size_t>(s.selected)].full_path;
}

// Hands the answer to the owner, who releases the chooser: nothing of it is touched afterwards.
void finish(Chooser* c, const std::optional<std::string>& answer)
{
    // Both are copied first because the owner's callback may free c, and nothing reads c once the
    // callback runs. Without a callback the answer is dropped and the chooser stays open.
    const ChooserDone on_done = c->on_done;
    void* const owner = c->user_data;
    if (on_done)
        on_done(owner, answer);
}

int on_press(void* user_data, XEvent* event)
{
    auto* c = static_cast<Chooser*>(user_data);
    dialog_button_press(c->window, *c->surface, c->buttons, event->xbutton, c->pressed);
    return 0;
}

int on_release(void* user_data, XEvent* event)
{
    auto* c = static_cast<Chooser*>(user_data);
    const int code = dialog_button_release(c->window, *c->surface, event->xbutton, c->pressed);
    // The directory table uses the letters 'O' and 'C' as button codes, while the strip tables use
    // kChooserOk and kChooserCancel.
    const int ok = c->kind == ChooserKind::directory ? 'O' : kChooserOk;
    const int cancel = c->kind == ChooserKind::directory ? 'C' : kChooserCancel;
    if (code == ok) {
        // Without a chosen file OK does nothing and the dialog stays open.
        const std::optional<std::string> path = chosen(*c);
        if (path)
            finish(c, path);
    } else if (code == cancel) {
        finish(c, std::nullopt);
    }
    return 0;
}

Chooser* create(std::unique_ptr<Chooser, ChooserDeleter>& owned, ChooserKind kind, ::Window parent, int x, int y,
                int width, int height, ChooserDone on_done, void* user_data, int factor)
{
    // From here the caller's pointer owns the record, before its window and handlers exist.
    owned.reset(new Chooser);
    Chooser* c = owned.get();
    c->kind = kind;
    // The factor is kept between 1 and 4, and a width or height of zero or less becomes 1 pixel.
    c->factor = std::clamp(factor, 1, 4);
    c->width = std::max(width, 1);
    c->height = std::max(height, 1);
    c->on_done = on_done;
    c->user_data = user_data;
    c->surface = surface_create(static_cast<unsigned>(c->width), static_cast<unsigned>(c->height));
    // No key presses: keys reach the settings window, which hands them to its topmost dialog.
    c->window = create_child_window(parent, x, y, static_cast<unsigned>(c->width), static_cast<unsigned>(c->height),
                                    ExposureMask | ButtonPressMask | ButtonReleaseMask, 0);
    // Every handler gets c itself as its user data, so chooser_destroy removes the handlers before
    // the record goes.
    handler_install(c->window, Expose, c, expose_handler<Chooser>);
    handler_install(c->window, ButtonPress, c, on_press);
    handler_install(c->window, ButtonRelease, c, on_release);
    Surface& s = *c->surface;
    // The whole surface starts white, the background that the pictures and the preview are drawn
    // over.
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, kWhite);
    return c;
}

ChooserLayout strip_layout(int width, int height, int strip_width, const std::array<DialogButton, 2>& table,
                           int factor)
{
    ChooserLayout layout;
    // A dialog narrower than its strip keeps the strip at its left edge rather than off the window.
    layout.strip_x = std::max(0, (width - strip_width * factor) / 2);
    layout.strip_y = height - kStripHeight * factor;
    // The buttons are scaled first and shifted afterwards, so the strip offset itself is not
    // multiplied by the factor.
    layout.buttons = dialog_buttons_moved(dialog_buttons_scaled(table, factor), layout.strip_x, layout.strip_y);
    return layout;
}

// The preview: the picture centred in the square when smaller than 32 along an axis, its middle 32
// pixels when larger; white when the file cannot be read.
void icon_selected(void* user_data, DirSelector*, const std::string& path)
{
    auto* c = static_cast<Chooser*>(user_data);
    Surface& s = *c->surface;
    const int f = c->factor;
    const int square = kIconPreviewSize * f;
    // The old preview is wiped before loading, so a file that cannot be read leaves a white
    // square.
    fill_rect(s.pixels, s.width, s.height, c->preview_x, c->preview_y, square, square, kWhite);
    window_clear_area(c->window, c->preview_x, c->preview_y, square, square);
    // At its own size (never shrunk), so that a large icon shows its middle at full detail.
    const std::optional<Image> icon = load_icon(path, kPngMaxSide, kPngMaxSide, IconErrors::quiet);
    if (!icon)
        return;
    const int iw = static_cast<int>(icon->width);
    const int ih = static_cast<int>(icon->height);
    // dx and dy centre a small icon, and sx and sy crop a large one. A 16 x 16 icon is drawn 8
    // pixels in; a 48 x 48 icon is read from (8, 8) over 32 x 32 pixels.
    const int dx = iw < kIconPreviewSize ? (kIconPreviewSize - iw) / 2 : 0;
    const int dy = ih < kIconPreviewSize ? (kIconPreviewSize - ih) / 2 : 0;
    const int sx = iw > kIconPreviewSize ? (iw - kIconPreviewSize) / 2 : 0;
    const int sy = ih > kIconPreviewSize ? (ih - kIconPreviewSize) / 2 : 0;
    const int w = std::min(iw, kIconPreviewSize), h = std::min(ih, kIconPreviewSize);
    if (f > 1) {
        // The same part of the icon, enlarged smoothly to the larger square.
        Image part;
        part.width = static_cast<std::uint32_t>(w);
        part.height = static_cast<std::uint32_t>(h);
        part.owned.reserve(part.width * part.height);
        // Copies the w x h part of the icon that starts at (sx, sy), row by row, into an image of
        // its own for enlarge_image.
        for (int row = 0; row < h; ++row) {
            const std::uint32_t* from = icon->pixels() + static_cast<std::size_t>(sy + row) * icon->width + sx;
            part.owned.insert(part.owned.end(), from, from + w);
        }
        // If the enlargement fails, the square stays white.
        if (const std::optional<Image> larger = enlarge_image(part, w * f, h * f))
            draw_image(s.pixels, s.width, s.height, c->preview_x + dx * f, c->preview_y + dy * f, larger->pixels(),
                       w * f, h * f, 0, 0, w * f, h * f, kWhite);
        return;
    }
    draw_image(s.pixels, s.width, s.height, c->preview_x + dx, c->preview_y + dy, icon->pixels(), iw, ih, sx, sy,
               w, h, kWhite);
}

}  // namespace

ChooserLayout file_chooser_layout(int width, int height, int factor)
{
    return strip_layout(width, height, kFileStripWidth, kFileStripButtons, factor);
}

ChooserLayout icon_chooser_layout(int width, int height, int factor)
{
    ChooserLayout layout = strip_layout(width, height, kIconStripWidth, kIconStripButtons, factor);
    layout.preview_x = layout.strip_x + kIconPreviewX * factor;
    layout.preview_y = layout.strip_y + kIconPreviewY * factor;
    return layout;
}

void chooser_destroy(Chooser* c)
{
    if (!c)
        return;
    // The handlers go before the window, and the selector, made inside this window, goes before
    // the window is destroyed; a null chooser is ignored.
    for (const int type : kHandlerTypes)
        handler_remove(c->window, type);
    c->selector.reset();
    XDestroyWindow(display_state().display, c->window);
    delete c;
}

::Window chooser_window(const Chooser& chooser)
{
    return chooser.window;
}

void chooser_key(Chooser& chooser, unsigned long keysym)
{
    // Only Escape acts, and it cancels just as the Cancel button does.
    if (keysym == XK_Escape)
        finish(&chooser, std::nullopt);
}

ChooserPtr dir_chooser_open(::Window parent, std::string_view start, ChooserDone on_done, void* user_data,
                            int factor)
{
    ChooserPtr owned;
    // Clamped here as well because the window size is worked out before create clamps its own
    // copy: a factor of 6 gives a 2560 x 1920 window at factor 4.
    factor = std::clamp(factor, 1, 4);
    // Placed at the parent's top left corner, at the directory chooser's fixed size times the
    // factor.
    Chooser* c = create(owned, ChooserKind::directory, parent, 0, 0, kDirChooserWidth * factor,
                        kDirChooserHeight * factor, on_done, user_data, factor);
    c->buttons = dialog_buttons_scaled(kDirChooserButtons, factor);
    dialog_picture_blit_scaled(dir_chooser_picture(), *c->surface, factor);
    c->selector = dir_selector_create(c->window, kDirChooserSelectorX * factor, kDirChooserSelectorY * factor,
                                      kDirChooserSelectorWidth * factor, kDirChooserSelectorHeight * factor, start, 0,
                                      std::nullopt, nullptr, nullptr, factor);
    return owned;
}

ChooserPtr file_chooser_open(::Window parent, int x, int y, int width, int height, DirFilters filters,
                             std::string_view start, ChooserDone on_done, void* user_data, int factor)
{
    ChooserPtr owned;
    Chooser* c = create(owned, ChooserKind::file, parent, x, y, width, height, on_done, user_data, factor);
    const ChooserLayout layout = file_chooser_layout(c->width, c->height, c->factor);
    dialog_picture_blit_scaled(file_chooser_strip_picture(), *c->surface, c->factor, layout.strip_x, layout.strip_y);
    // The selector fills everything above the strip, whose height grows with the factor.
    c->selector = dir_selector_create(c->window, 0, 0, c->width, c->height - kStripHeight * c->factor, start, 0,
                                      std::move(filters), nullptr, nullptr, c->factor);
    c->buttons = layout.buttons;
    return owned;
}

ChooserPtr icon_chooser_open(::Window parent, int x, int y, int width, int height, std::string_view start,
                             ChooserDone on_done, void* user_data, int factor)
{
    ChooserPtr owned;
    Chooser* c = create(owned, ChooserKind::icon, parent, x, y, width, height, on_done, user_data, factor);
    const ChooserLayout layout = icon_chooser_layout(c->width, c->height, c->factor);
    dialog_picture_blit_scaled(icon_chooser_strip_picture(), *c->surface, c->factor, layout.strip_x, layout.strip_y);
    // The preview origin is set before the selector is made, so it is in place whenever the
    // selector calls icon_selected.
    c->preview_x = layout.preview_x;
    c->preview_y = layout.preview_y;
    c->selector = dir_selector_create(c->window, 0, 0, c->width, c->height - kStripHeight * c->factor, start, 0,
                                      std::vector<std::string>{".png"}, icon_selected, c, c->factor);
    c->buttons = layout.buttons;
    return owned;
}

}  // namespace vestrik
