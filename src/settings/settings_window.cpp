#include "settings/settings_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "config/part_settings.h"
#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "gfx/font.h"
#include "gfx/icon_cache.h"
#include "gfx/png.h"
#include "gfx/utf8.h"
#include "menu/menu_file.h"

namespace vestrik {

namespace {

// ---- the picture ----

constexpr auto kLabels = [] {
    std::array<PictureButton, std::size(settings_table::kButtons)> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = {kSettingsTable[i].rect, kSettingsTable[i].label, kSettingsTable[i].glyph};
    return out;
}();

// Captions sit on the free space beside their buttons: "Taskbar" next to each pane's Left and Right,
// "Move" between Sort and the Up/Down pair, "New" next to the creation buttons.
constexpr PictureCaption kCaptions[] = {
    {136, 6, "Taskbar"}, {470, 6, "Taskbar", true},
    {100, 397, "Move", true}, {541, 397, "Move", true},
    {36, 453, "New", true}, {604, 453, "New", true},
};

// Outlines one pixel outside the list widgets and the path labels, which cover their own rectangles.
constexpr PictureFrame outline(const Rect& r)
{
    return {r.x - 1, r.y - 1, r.width + 2, r.height + 2};
}

constexpr PictureFrame kFrames[] = {
    outline(kSettingsLists[0]), outline(kSettingsLists[1]),
    outline(kSettingsLabels[0]), outline(kSettingsLabels[1]),
};

constexpr DialogPicture kPicture{kSettingsWidth, kSettingsHeight, "Menu Editor", kLabels, kCaptions, kFrames};

constexpr std::uint32_t kMessageColour = 0xB00000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Longest text taken from a selection: as much as a menu file can hold in one text.
constexpr std::size_t kPasteMax = 65534;

const SettingsButton* button_of(int code)
{
    for (const SettingsButton& b : kSettingsTable)
        if (b.rect.code == code) return &b;
    return nullptr;
}

bool refused(const SettingsWindow& sw, const Pane& pane, SettingsRefuse refuse)
{
    const MenuList* f = pane.folder;
    switch (refuse) {
    case SettingsRefuse::never: return false;
    case SettingsRefuse::trash: return f == sw.trash.get();
    case SettingsRefuse::lists: return f == sw.trash.get() || f == sw.left_box.get() || f == sw.right_box.get();
    }
    return false;
}

// ---- the one window ----

std::unique_ptr<SettingsWindow> g_window;
SettingsFirstMenu g_first_menu = nullptr;

// Frees the window with everything it holds, then gives the memory back: the icons its rows showed
// (the cache refills from the files on the next use), the drawn dialog pictures (the window's alone is
// 1.2 MB) and the heap's free pages, so a closed editor leaves the panel as small as before it opened.
void release_window()
{
    g_window.reset();
    icon_cache_clear();
    dialog_picture_cache_clear();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The whole message, wrapped: "leftbox: Too many levels of symbolic links" is wider than one line.
void show_message(SettingsWindow& sw, std::string text)
{
    sw.message = std::move(text);
    const std::vector<std::string> lines = settings_message_lines(sw.message, sw.factor);
    const Font* font = list_font(sw.factor);
    std::vector<std::int32_t> codepoints;
    for (std::size_t i = 0; i < kSettingsMessageLines.size(); ++i) {
        const Rect r = settings_scaled(kSettingsMessageLines[i], sw.factor);
        draw_label(sw.window, *sw.surface, r, "", kMessageColour, kWhite, false, sw.factor);
        if (i >= lines.size() || !font) continue;
        utf8_to_codepoints(lines[i], codepoints);
        const int width = static_cast<int>(std::min<long>(text_width(*font, codepoints), r.width));
        if (width <= 0) continue;
        draw_label(sw.window, *sw.surface, {r.x + (r.width - width) / 2, r.y, width, r.height}, lines[i],
                   kMessageColour, kWhite, true, sw.factor);
    }
}

// The three files, in the order of `damaged`.
std::array<MenuFileSave, 3> files_of(const SettingsWindow& sw)
{
    std::array<MenuFileSave, 3> files{};
    files[0] = {sw.menu_path, sw.menu_root.get(), sw.trash.get(), sw.damaged[0]};
    files[1] = {sw.box_files[0], sw.left_box.get(), nullptr, sw.damaged[1]};
    files[2] = {sw.box_files[1], sw.right_box.get(), nullptr, sw.damaged[2]};
    return files;
}

// Writes the three files, all or none. A failure keeps the window and every edit, and says which file
// failed and why.
void save_and_close(SettingsWindow& sw)
{
    if (std::optional<std::string> failure = menu_files_save(files_of(sw))) return show_message(sw, *failure);
    const SettingsDone on_done = sw.on_done;
    void* const on_done_data = sw.on_done_data;
    // The trees go to the panel as they were written; the window goes with fresh empty ones (its rows
    // point into the saved trees, which outlive it here).
    MenuTrees saved;
    std::swap(static_cast<MenuTrees&>(sw), saved);
    release_window();
    if (on_done) on_done(on_done_data, saved);
}

// ---- keys ----

void select_row(Pane& pane, std::ptrdiff_t step)
{
    ListWidget* list = static_cast<ListPaneRows*>(pane.rows)->list.get();
    if (list->rows.empty()) return;
    const auto it = std::find_if(list->rows.begin(), list->rows.end(),
                                 [&](const auto& row) { return row.get() == pane.selected; });
    std::ptrdiff_t index = it == list->rows.end() ? (step > 0 ? 0 : std::ssize(list->rows) - 1)
                                                  : (it - list->rows.begin()) + step;
    index = std::clamp<std::ptrdiff_t>(index, 0, std::ssize(list->rows) - 1);
    ListRow* row = list->rows[static_cast<std::size_t>(index)].get();
    pane_select(pane, row);
    list_show_row(list, row);
}

// Return on the selected row: a folder opens, a command is edited, as a double click does.
void activate(SettingsWindow& sw, Pane& pane, MenuEntry* entry)
{
    if (!entry) return;
    if (entry->is_folder()) pane_show(pane, entry->children.get());
    else if (entry->kind == MenuKind::command) open_entry_editor(sw, *entry);
}

// The keys of the menu editor itself, when no dialog is open.
void editor_key(SettingsWindow& sw, const DialogKey& key)
{
    Pane& pane = sw.panes[static_cast<std::size_t>(sw.active_pane)];
    switch (key.keysym) {
    case XK_Up:
    case XK_KP_Up: select_row(pane, -1); break;
    case XK_Down:
    case XK_KP_Down: select_row(pane, +1); break;
    case XK_Return:
    case XK_KP_Enter: activate(sw, pane, pane.selected ? pane.rows->entry_of(pane.selected) : nullptr); break;
    case XK_Delete:
    case XK_KP_Delete:
        settings_window_action(sw, sw.active_pane == 0 ? kDeleteA : kDeleteB);
        break;
    default: break;
    }
}

// ---- event handlers ----

int on_press(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    dialog_button_press(sw->window, *sw->surface, sw->buttons, event->xbutton, sw->pressed);
    return 0;
}

int on_release(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    const int code = dialog_button_release(sw->window, *sw->surface, event->xbutton, sw->pressed);
    if (code >= 0) settings_window_action(*sw, code);
    return 0;
}

int on_key(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    DialogKey key;
    if (!text_input_lookup(*sw->text_input, event, key.keysym, key.text) || (key.keysym == 0 && key.text.empty()))
        return 0;
    key.state = event->xkey.state;
    key.time = event->xkey.time;
    // The topmost dialog gets the key, wherever the pointer is.
    if (sw->editor) entry_editor_key(*sw->editor, key);
    else if (sw->scan) scan_dialog_key(*sw->scan, key);
    else editor_key(*sw, key);
    return 0;
}

::Atom paste_property()
{
    static const ::Atom atom = XInternAtom(display_state().display, "VESTRIK_PASTE", False);
    return atom;
}

// The selection's text has arrived (or not): it goes to the topmost dialog's focused field.
int on_selection(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    const XSelectionEvent& e = event->xselection;
    if (e.property == None) return 0;
    const std::optional<std::string> text = get_utf8_property(sw->window, e.property, kPasteMax);
    XDeleteProperty(display_state().display, sw->window, e.property);
    if (!text) return 0;
    if (sw->editor) entry_editor_paste(*sw->editor, *text);
    else if (sw->scan) scan_dialog_paste(*sw->scan, *text);
    return 0;
}

int on_client_message(void* data, XEvent* event)
{
    (void)data;
    const XClientMessageEvent& message = event->xclient;
    if (message.message_type != atoms().wm_protocols || message.format != 32 ||
        static_cast<::Atom>(message.data.l[0]) != atoms().wm_delete_window)
        return 0;
    // Closing through the window manager discards every change. Dialogs, widgets and handlers go now,
    // so input still queued for any of them finds nobody.
    release_window();
    return 0;
}

constexpr int kHandledTypes[] = {Expose,          ButtonPress,   ButtonRelease, KeyPress,
                                 SelectionNotify, ClientMessage, MapNotify};

// Once the window manager has mapped the new window, the window asks to be activated, with the time of
// the press or key that opened it: mapped alone, a window manager that guards the focus may leave it
// behind the active window.
int on_first_map(void* data, XEvent*)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    handler_remove(sw->window, MapNotify);
    request_window_activation(sw->window, sw->user_time);
    return 0;
}

// A single click selects the row (and makes its pane the one the keys act on); a double click edits a
// command or enters a folder.
void on_row_select(void* data, ListWidget*, ListRow* row)
{
    auto* pane = static_cast<Pane*>(data);
    pane->owner->active_pane = pane == &pane->owner->panes[0] ? 0 : 1;
    pane_select(*pane, row);
}

void on_row_activate(void* data, ListWidget*, ListRow* row)
{
    auto* pane = static_cast<Pane*>(data);
    activate(*pane->owner, *pane, static_cast<MenuEntry*>(list_row_data(row)));
}

::Window create_top_level(::Window parent, int x, int y, int factor)
{
    const DisplayState& ds = display_state();
    XSetWindowAttributes attrs{};
    attrs.background_pixmap = None;
    unsigned long mask = CWBackPixmap;
    if (ds.colormap) {
        attrs.colormap = ds.colormap;
        attrs.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    return XCreateWindow(ds.display, parent, x, y, static_cast<unsigned>(kSettingsWidth * factor),
                         static_cast<unsigned>(kSettingsHeight * factor), 0, ds.depth, InputOutput, ds.visual,
                         mask, &attrs);
}

::Atom intern(const char* name)
{
    return XInternAtom(display_state().display, name, False);
}

// The window manager's view of the window: its close protocol, its title (without a terminating zero,
// which some draw as a missing glyph), a class for window rules, the process and machine it belongs to,
// that it takes the keyboard focus, a fixed size (the picture does not stretch) and an icon.
void set_window_properties(::Window window, int factor)
{
    ::Display* dpy = display_state().display;
    const unsigned long protocols[] = {atoms().wm_delete_window};
    set_atom_property(window, atoms().wm_protocols, protocols);

    constexpr std::string_view kTitle = "Vestrik Settings";
    const auto* title = reinterpret_cast<const unsigned char*>(kTitle.data());
    XChangeProperty(dpy, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, title, static_cast<int>(kTitle.size()));
    XChangeProperty(dpy, window, intern("_NET_WM_NAME"), intern("UTF8_STRING"), 8, PropModeReplace, title,
                    static_cast<int>(kTitle.size()));

    char res_name[] = "vestrik-settings";
    char res_class[] = "Vestrik";
    XClassHint class_hint{res_name, res_class};
    XSetClassHint(dpy, window, &class_hint);

    const unsigned long pid[] = {static_cast<unsigned long>(::getpid())};
    set_cardinal_property(window, intern("_NET_WM_PID"), pid);
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        XChangeProperty(dpy, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));

    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(dpy, window, &hints);

    XSizeHints size{};
    size.flags = PMinSize | PMaxSize;
    size.min_width = size.max_width = kSettingsWidth * factor;
    size.min_height = size.max_height = kSettingsHeight * factor;
    XSetWMNormalHints(dpy, window, &size);

    if (const std::optional<Image> icon = load_icon(":self-settings.png", 64, 64); icon && icon->width) {
        std::vector<unsigned long> data{icon->width, icon->height};
        data.insert(data.end(), icon->pixels(), icon->pixels() + std::size_t{icon->width} * icon->height);
        set_cardinal_property(window, atoms().net_wm_icon ? atoms().net_wm_icon : intern("_NET_WM_ICON"), data);
    }
}

// Raises the open window and asks the window manager to give it the focus, with the time of the press
// or key that asked for it. Left on another desktop, the window is first asked onto the one the user is
// on: some window managers only mark a window of another desktop that asks for the focus.
void raise_and_focus(SettingsWindow& sw, ::Time time)
{
    if (atoms().net_current_desktop && atoms().net_wm_desktop) {
        const std::optional<std::uint32_t> current = get_current_desktop();
        const std::optional<unsigned long> desktop = get_cardinal(sw.window, atoms().net_wm_desktop);
        if (current && desktop && *desktop != 0xFFFFFFFFul && *desktop != *current)
            request_window_desktop(sw.window, static_cast<std::int32_t>(*current));
    }
    set_user_time(sw.window, time);
    XMapRaised(display_state().display, sw.window);
    request_window_activation(sw.window, time);
}

std::unique_ptr<MenuEntry> default_entry()
{
    auto entry = std::make_unique<MenuEntry>();
    entry->kind = MenuKind::command;
    entry->name = "Vestrik Settings";
    entry->icon = ":self-settings.png";
    entry->command = ":configure";
    entry->origin = ":internal";
    return entry;
}

// The file name of a path, for messages.
std::string file_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const DialogPicture& settings_picture()
{
    return kPicture;
}

int settings_window_factor(double scale)
{
    // Whole factors only: the picture's one-pixel lines stay sharp and every button edge on a pixel.
    return scale >= 2 ? static_cast<int>(std::min(scale, 4.0)) : 1;
}

Rect settings_scaled(const Rect& r, int factor)
{
    return {r.x * factor, r.y * factor, r.width * factor, r.height * factor};
}

std::vector<std::string> settings_message_lines(std::string_view text, int factor)
{
    const Font* font = list_font(factor);
    if (!font) return {};
    std::array<long, kSettingsMessageLines.size()> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = kSettingsMessageLines[i].width * factor;
    return text_wrap(*font, text, widths);
}

// ---- rows in a list widget ----

std::unique_ptr<ListRow> ListPaneRows::take_loose(PaneRow row)
{
    auto node = loose->extract(static_cast<const ListRow*>(row));
    return node.empty() ? nullptr : std::move(node.mapped());
}

PaneRow ListPaneRows::make_row(const std::string& icon, const std::string& text, MenuEntry* entry)
{
    std::unique_ptr<ListRow> row = list_make_lazy_row(icon, text, entry, factor);
    ListRow* made = row.get();
    loose->emplace(made, std::move(row));
    return made;
}

void ListPaneRows::clear()
{
    list_clear(list.get());
}

void ListPaneRows::append(PaneRow row)
{
    if (auto taken = take_loose(row)) list_append(list.get(), std::move(taken));
}

void ListPaneRows::append_all(const std::vector<PaneRow>& rows)
{
    std::vector<std::unique_ptr<ListRow>> taken;
    taken.reserve(rows.size());
    for (PaneRow row : rows)
        if (auto t = take_loose(row)) taken.push_back(std::move(t));
    list_append_rows(list.get(), std::move(taken));
}

void ListPaneRows::insert_before(PaneRow before, PaneRow row)
{
    if (auto taken = take_loose(row)) list_insert_before(list.get(), static_cast<ListRow*>(before), std::move(taken));
}

void ListPaneRows::insert_after(PaneRow after, PaneRow row)
{
    if (auto taken = take_loose(row)) list_insert_after(list.get(), static_cast<ListRow*>(after), std::move(taken));
}

void ListPaneRows::remove(PaneRow row)
{
    if (auto taken = list_remove(list.get(), static_cast<ListRow*>(row))) {
        const ListRow* key = taken.get();
        loose->emplace(key, std::move(taken));
    }
}

void ListPaneRows::free_row(PaneRow row)
{
    if (auto taken = take_loose(row)) list_free_row(std::move(taken));
}

PaneRow ListPaneRows::find(const MenuEntry* entry)
{
    return list_find(list.get(), entry);
}

MenuEntry* ListPaneRows::entry_of(PaneRow row)
{
    return static_cast<MenuEntry*>(list_row_data(static_cast<ListRow*>(row)));
}

void ListPaneRows::set_highlight(PaneRow row, bool on)
{
    list_set_highlight(list.get(), static_cast<ListRow*>(row), on);
}

void ListPaneRows::set_label(const std::string& text)
{
    draw_label(window, *surface, label, text, 0x000000, 0xFFFFFF, false, factor);
}

// ---- the window ----

SettingsWindow::~SettingsWindow()
{
    // Handlers first: nothing queued for the window reaches it from here on. Then the dialogs (each
    // removes its own handlers before its children go), the lists, and the window; the trees last.
    for (int type : kHandledTypes) handler_remove(window, type);
    editor.reset();
    scan.reset();
    for (ListPaneRows& rows : pane_rows) rows.list.reset();
    text_input.reset();
    XDestroyWindow(display_state().display, window);
}

SettingsWindow* open_settings_window(::Window parent, int x, int y, const ConfigPaths& files,
                                     const PanelConfig& config, SettingsDone on_done, void* on_done_data,
                                     ::Time time)
{
    if (g_window) {
        raise_and_focus(*g_window, time);
        return g_window.get();
    }
    ::Display* dpy = display_state().display;
    auto owned = std::make_unique<SettingsWindow>();
    SettingsWindow* sw = owned.get();

    sw->factor = settings_window_factor(config.scale_factor);
    for (const DialogButton& b : kSettingsButtons) {
        const Rect r = settings_scaled({b.x, b.y, b.width, b.height}, sw->factor);
        sw->buttons.push_back({r.x, r.y, r.width, r.height, b.code});
    }
    sw->window = create_top_level(parent, x, y, sw->factor);
    XSelectInput(dpy, sw->window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask);
    handler_install(sw->window, Expose, sw, expose_handler<SettingsWindow>);
    handler_install(sw->window, ButtonPress, sw, on_press);
    handler_install(sw->window, ButtonRelease, sw, on_release);
    handler_install(sw->window, KeyPress, sw, on_key);
    handler_install(sw->window, SelectionNotify, sw, on_selection);
    handler_install(sw->window, ClientMessage, sw, on_client_message);
    handler_install(sw->window, MapNotify, sw, on_first_map);
    set_window_properties(sw->window, sw->factor);
    sw->user_time = time;
    set_user_time(sw->window, time);
    sw->text_input = text_input_create(sw->window);

    sw->surface = surface_create(static_cast<unsigned>(kSettingsWidth * sw->factor),
                                 static_cast<unsigned>(kSettingsHeight * sw->factor));
    dialog_picture_blit_scaled(kPicture, *sw->surface, sw->factor);

    sw->menu_path = files.app_menu_file;
    sw->box_files = {files.left_box_file, files.right_box_file};
    sw->shortcut_dirs = config.menu_shortcut_path;
    sw->icon_dirs = config.menu_icon_path;
    const std::array<std::optional<std::string>, 3> paths{sw->menu_path, sw->box_files[0], sw->box_files[1]};
    MenuFileLoad menu = menu_file_load(paths[0]);
    MenuFileLoad left = menu_file_load(paths[1]);
    MenuFileLoad right = menu_file_load(paths[2]);
    sw->menu_root = std::move(menu.main);
    sw->trash = std::move(menu.trash);
    sw->left_box = std::move(left.main);
    sw->right_box = std::move(right.main);
    sw->damaged = {menu.damaged, left.damaged, right.damaged};
    sw->on_done = on_done;
    sw->on_done_data = on_done_data;
    if (sw->menu_root->empty()) {
        // A first start (no menu file yet): what the panel's menu offers, so that Done keeps it. A damaged
        // file is not a first start: it is kept beside the new one instead.
        if (g_first_menu && !menu.damaged && (!sw->trash || sw->trash->empty()))
            if (std::unique_ptr<MenuList> offered = g_first_menu(); offered && !offered->empty()) {
                sw->menu_root = std::move(offered);
                menu_entry_add(*sw->menu_root, std::string(), std::string(), false).kind = MenuKind::separator;
            }
        sw->menu_root->entries.push_back(default_entry());
    }

    for (std::size_t i = 0; i < 2; ++i) {
        ListPaneRows& rows = sw->pane_rows[i];
        Pane& pane = sw->panes[i];
        const Rect r = settings_scaled(kSettingsLists[i], sw->factor);
        rows.window = sw->window;
        rows.surface = sw->surface.get();
        rows.loose = &sw->loose_rows;
        rows.label = settings_scaled(kSettingsLabels[i], sw->factor);
        rows.factor = sw->factor;
        rows.list = list_create(sw->window, r.x, r.y, r.width, r.height, on_row_select, on_row_activate, &pane,
                                sw->factor);
        pane.other = &sw->panes[1 - i];
        pane.trees = sw;
        pane.owner = sw;
        pane.rows = &rows;
        pane.selected = nullptr;
        pane_show(pane, sw->menu_root.get());
    }

    // A damaged file is kept whole beside the new one when Done rewrites it; say so before.
    for (std::size_t i = 0; i < 3; ++i)
        if (sw->damaged[i] && paths[i]) {
            const std::string name = file_name(*paths[i]);
            show_message(*sw, name + " is damaged: Done keeps it as " + name + "~");
            break;
        }

    XMapWindow(dpy, sw->window);
    g_window = std::move(owned);
    return sw;
}

// The one call the panel's start-up makes into the settings editor: kept with the code start-up runs, so
// the pages of the editor around it are not made resident with it.
[[gnu::hot]] void settings_window_set_first_menu(SettingsFirstMenu first_menu)
{
    g_first_menu = first_menu;
}

SettingsWindow* settings_window_current()
{
    return g_window.get();
}

const std::string& settings_window_message(const SettingsWindow& sw)
{
    return sw.message;
}

void settings_window_action(SettingsWindow& sw, int code)
{
    const SettingsButton* button = button_of(code);
    if (!button) return;
    // While a dialog covers the window its buttons cannot be reached; a call from outside is refused too.
    if (sw.editor || sw.scan) return;
    if (button->action == SettingsAction::done) return save_and_close(sw);
    if (button->action == SettingsAction::scan) {
        open_scan_dialog(sw);
        return;
    }

    Pane& pane = sw.panes[static_cast<std::size_t>(button->pane)];
    if (refused(sw, pane, button->refuse)) return;
    switch (button->action) {
    case SettingsAction::show_left: pane_show(pane, sw.left_box.get()); break;
    case SettingsAction::show_right: pane_show(pane, sw.right_box.get()); break;
    case SettingsAction::show_root: pane_show(pane, sw.menu_root.get()); break;
    case SettingsAction::show_trash: pane_show(pane, sw.trash.get()); break;
    case SettingsAction::parent: pane_show_parent(pane); break;
    case SettingsAction::sort: pane_sort(pane); break;
    case SettingsAction::move_up: pane_move_up(pane); break;
    case SettingsAction::move_down: pane_move_down(pane); break;
    case SettingsAction::remove: pane_delete(pane); break;
    case SettingsAction::open: pane_open_selected(pane); break;
    case SettingsAction::across: pane_move_across(pane); break;
    case SettingsAction::new_item: pane_insert_new(pane, new_command_entry()); break;
    case SettingsAction::new_folder: pane_insert_new(pane, new_folder_entry()); break;
    case SettingsAction::new_separator: pane_insert_new(pane, new_separator_entry()); break;
    case SettingsAction::edit:
        if (pane.selected)
            if (MenuEntry* entry = pane.rows->entry_of(pane.selected)) open_entry_editor(sw, *entry);
        break;
    case SettingsAction::done:
    case SettingsAction::scan: break;
    }
}

::Atom settings_clipboard_atom()
{
    static const ::Atom atom = intern("CLIPBOARD");
    return atom;
}

void settings_request_paste(SettingsWindow& sw, ::Atom selection, ::Time time)
{
    const ::Atom utf8 = atoms().utf8_string ? atoms().utf8_string : intern("UTF8_STRING");
    XConvertSelection(display_state().display, selection, utf8, paste_property(), sw.window, time);
}

}  // namespace vestrik
