#include "settings/choosers.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/png.h"
#include "settings/chooser_pictures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace vestrik {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

enum class ChooserKind { directory, file, icon };

// One record for the three kinds: the directory chooser uses its static table, the file and icon
// choosers the buttons computed from their size.
struct Chooser {
    ChooserKind kind = ChooserKind::file;
    ::Window window = 0;
    int width = 0;
    int height = 0;
    SurfacePtr surface;
    std::optional<std::string> chosen;
    std::array<DialogButton, 2> buttons{};
    DialogButton pressed = kNoDialogButton;
    ChooserDone on_done = nullptr;
    void* user_data = nullptr;
    DirSelector* selector = nullptr;
    int preview_x = 0;
    int preview_y = 0;
};

std::vector<std::unique_ptr<Chooser>> g_choosers;

constexpr int kHandlerTypes[] = {Expose, ButtonPress, ButtonRelease, DestroyNotify};

// Releases the record and its handlers; the selector and the window are the closing path's business,
// and are already gone when the window was destroyed from outside.
void cleanup(Chooser* c)
{
    for (const int type : kHandlerTypes)
        handler_remove(c->window, type);
    const bool directory = c->kind == ChooserKind::directory;
    std::erase_if(g_choosers, [&](const auto& owned) { return owned.get() == c; });
    if (directory) {
        std::fputs("dir selector destroyed\n", stdout);
        std::fflush(stdout);
    }
}

void close(Chooser* c)
{
    const ::Window window = c->window;
    dir_selector_destroy(c->selector);
    cleanup(c);
    XDestroyWindow(display_state().display, window);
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
    const int ok = c->kind == ChooserKind::directory ? 'O' : kChooserOk;
    const int cancel = c->kind == ChooserKind::directory ? 'C' : kChooserCancel;
    if (code == ok) {
        std::optional<std::string> path =
            c->kind == ChooserKind::directory ? std::optional<std::string>(dir_selector_path(c->selector)) : c->chosen;
        // Without a chosen file OK does nothing and the dialog stays open.
        if (!path)
            return 0;
        const ChooserDone on_done = c->on_done;
        void* const owner = c->user_data;
        close(c);
        if (on_done)
            on_done(owner, *path);
    } else if (code == cancel) {
        close(c);
    }
    return 0;
}

int on_destroy(void* user_data, XEvent* event)
{
    auto* c = static_cast<Chooser*>(user_data);
    if (event->xdestroywindow.window == c->window)
        cleanup(c);
    return 0;
}

Chooser* create(ChooserKind kind, ::Window parent, int x, int y, int width, int height, ChooserDone on_done,
                void* user_data)
{
    Chooser* c = g_choosers.emplace_back(std::make_unique<Chooser>()).get();
    c->kind = kind;
    c->width = std::max(width, 1);
    c->height = std::max(height, 1);
    c->on_done = on_done;
    c->user_data = user_data;
    c->surface = surface_create(static_cast<unsigned>(c->width), static_cast<unsigned>(c->height));
    // Structure events so that the chooser is released when its window goes with its parent. The file
    // and icon choosers also select key presses, without a handler, so that keys typed over them do
    // not reach the dialog underneath (the entry editor's text fields).
    long mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    if (kind != ChooserKind::directory)
        mask |= KeyPressMask;
    c->window = create_child_window(parent, x, y, static_cast<unsigned>(c->width), static_cast<unsigned>(c->height),
                                    mask, 0);
    handler_install(c->window, Expose, c, expose_handler<Chooser>);
    handler_install(c->window, ButtonPress, c, on_press);
    handler_install(c->window, ButtonRelease, c, on_release);
    handler_install(c->window, DestroyNotify, c, on_destroy);
    Surface& s = *c->surface;
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, kWhite);
    return c;
}

ChooserLayout strip_layout(int width, int height, int strip_width, const std::array<DialogButton, 2>& table)
{
    ChooserLayout layout;
    // A dialog narrower than its strip keeps the strip at its left edge rather than off the window.
    layout.strip_x = std::max(0, (width - strip_width) / 2);
    layout.strip_y = height - kStripHeight;
    layout.buttons = dialog_buttons_moved(table, layout.strip_x, layout.strip_y);
    return layout;
}

void file_selected(void* user_data, DirSelector*, const std::string& path)
{
    static_cast<Chooser*>(user_data)->chosen = path;
}

// The preview: the picture centred in the square when smaller than 32 along an axis, its middle 32
// pixels when larger; white when the file cannot be read.
void icon_selected(void* user_data, DirSelector*, const std::string& path)
{
    auto* c = static_cast<Chooser*>(user_data);
    c->chosen = path;
    Surface& s = *c->surface;
    fill_rect(s.pixels, s.width, s.height, c->preview_x, c->preview_y, kIconPreviewSize, kIconPreviewSize, kWhite);
    window_clear_area(c->window, c->preview_x, c->preview_y, kIconPreviewSize, kIconPreviewSize);
    // At its own size (never shrunk), so that a large icon shows its middle at full detail.
    const std::optional<Image> icon = load_icon(path, kPngMaxSide, kPngMaxSide);
    if (!icon)
        return;
    const int iw = static_cast<int>(icon->width);
    const int ih = static_cast<int>(icon->height);
    const int dx = iw < kIconPreviewSize ? (kIconPreviewSize - iw) / 2 : 0;
    const int dy = ih < kIconPreviewSize ? (kIconPreviewSize - ih) / 2 : 0;
    const int sx = iw > kIconPreviewSize ? (iw - kIconPreviewSize) / 2 : 0;
    const int sy = ih > kIconPreviewSize ? (ih - kIconPreviewSize) / 2 : 0;
    draw_image(s.pixels, s.width, s.height, c->preview_x + dx, c->preview_y + dy, icon->pixels(), iw, ih, sx, sy,
               std::min(iw, kIconPreviewSize), std::min(ih, kIconPreviewSize), kWhite);
}

}  // namespace

ChooserLayout file_chooser_layout(int width, int height)
{
    return strip_layout(width, height, kFileStripWidth, kFileStripButtons);
}

ChooserLayout icon_chooser_layout(int width, int height)
{
    ChooserLayout layout = strip_layout(width, height, kIconStripWidth, kIconStripButtons);
    layout.preview_x = layout.strip_x + kIconPreviewX;
    layout.preview_y = layout.strip_y + kIconPreviewY;
    return layout;
}

::Window dir_chooser_open(::Window parent, std::string_view start, ChooserDone on_done, void* user_data)
{
    Chooser* c = create(ChooserKind::directory, parent, 0, 0, kDirChooserWidth, kDirChooserHeight, on_done, user_data);
    c->buttons = kDirChooserButtons;
    dialog_picture_blit(dir_chooser_picture(), *c->surface, 0, 0);
    c->selector = dir_selector_create(c->window, kDirChooserSelectorX, kDirChooserSelectorY, kDirChooserSelectorWidth,
                                      kDirChooserSelectorHeight, start, 0, std::nullopt, nullptr, nullptr);
    return c->window;
}

::Window file_chooser_open(::Window parent, int x, int y, int width, int height, DirFilters filters,
                           std::string_view start, ChooserDone on_done, void* user_data)
{
    Chooser* c = create(ChooserKind::file, parent, x, y, width, height, on_done, user_data);
    const ChooserLayout layout = file_chooser_layout(c->width, c->height);
    dialog_picture_blit(file_chooser_strip_picture(), *c->surface, layout.strip_x, layout.strip_y);
    c->selector = dir_selector_create(c->window, 0, 0, c->width, c->height - kStripHeight, start, 0,
                                      std::move(filters), file_selected, c);
    c->buttons = layout.buttons;
    return c->window;
}

::Window icon_chooser_open(::Window parent, int x, int y, int width, int height, std::string_view start,
                           ChooserDone on_done, void* user_data)
{
    Chooser* c = create(ChooserKind::icon, parent, x, y, width, height, on_done, user_data);
    const ChooserLayout layout = icon_chooser_layout(c->width, c->height);
    dialog_picture_blit(icon_chooser_strip_picture(), *c->surface, layout.strip_x, layout.strip_y);
    c->preview_x = layout.preview_x;
    c->preview_y = layout.preview_y;
    c->selector = dir_selector_create(c->window, 0, 0, c->width, c->height - kStripHeight, start, 0,
                                      std::vector<std::string>{".png"}, icon_selected, c);
    c->buttons = layout.buttons;
    return c->window;
}

int chooser_count_for_testing()
{
    return static_cast<int>(g_choosers.size());
}

}  // namespace vestrik
