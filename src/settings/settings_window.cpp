#include "settings/settings_window.h"

#include "settings/entry_editor.h"
#include "settings/scan_dialog.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/properties.h"
#include "menu/menu_file.h"

namespace vestrik {

namespace {

// ---- the picture ----

constexpr PictureButton label(int index, std::string_view text, PictureGlyph glyph = PictureGlyph::none)
{
    return {kSettingsButtons[static_cast<std::size_t>(index)], text, glyph};
}

constexpr PictureButton kLabels[] = {
    label(0, "Left"),    label(1, "Right"),   label(2, "Left"),    label(3, "Right"),
    label(4, "Root"),    label(5, "Up"),      label(6, "Trash"),   label(7, "Root"),
    label(8, "Up"),      label(9, "Trash"),   label(10, "Sort"),   label(11, "Up"),
    label(12, "Down"),   label(13, "Sort"),   label(14, "Up"),     label(15, "Down"),
    label(16, "Delete"), label(17, "Open"),   label(18, "Edit"),   label(19, "", PictureGlyph::arrow_right),
    label(20, "", PictureGlyph::arrow_left),  label(21, "Edit"),   label(22, "Open"), label(23, "Delete"),
    label(24, "Done"),   label(25, "Scan"),   label(26, "Item"),   label(27, "Folder"),
    label(28, "Sep."),   label(29, "Sep."),   label(30, "Folder"), label(31, "Item"),
};

// Captions sit on the free space beside their buttons: "Taskbar" next to each pane's Left and Right,
// "Move" between Sort and the Up/Down pair, "New" next to the creation buttons.
constexpr PictureCaption kCaptions[] = {
    {136, 6, "Taskbar"}, {470, 6, "Taskbar", true},
    {100, 397, "Move", true}, {541, 397, "Move", true},
    {36, 453, "New", true}, {604, 453, "New", true},
};

// Outlines one pixel outside the list widgets and the path labels, which cover their own rectangles.
constexpr PictureFrame outline(const ListRect& r)
{
    return {r.x - 1, r.y - 1, r.width + 2, r.height + 2};
}

constexpr PictureFrame kFrames[] = {
    outline(kSettingsLists[0]), outline(kSettingsLists[1]),
    outline(kSettingsLabels[0]), outline(kSettingsLabels[1]),
};

constexpr DialogPicture kPicture{kSettingsWidth, kSettingsHeight, "Menu Editor", kLabels, kCaptions, kFrames};

// ---- what each code does ----

enum class Action {
    show_left, show_right, show_root, show_trash, parent, sort, move_up, move_down, remove, open, edit, across,
    new_item, new_folder, new_separator, done, scan,
};

// Lists on which a button does nothing.
enum class Refuse { never, lists, trash };

struct CodeAction {
    int pane;  // 0 A, 1 B, -1 none
    Action action;
    Refuse refuse = Refuse::never;
};

constexpr CodeAction kActions[32] = {
    {0, Action::show_left},  {0, Action::show_right}, {1, Action::show_left},  {1, Action::show_right},
    {0, Action::show_root},  {0, Action::parent, Refuse::lists}, {0, Action::show_trash},
    {1, Action::show_root},  {1, Action::parent, Refuse::lists}, {1, Action::show_trash},
    {0, Action::remove},     {0, Action::edit},       {0, Action::across},
    {1, Action::remove},     {1, Action::edit},       {1, Action::across},
    {0, Action::new_folder, Refuse::lists}, {0, Action::new_item, Refuse::trash},
    {0, Action::new_separator, Refuse::lists},
    {1, Action::new_folder, Refuse::lists}, {1, Action::new_item, Refuse::trash},
    {1, Action::new_separator, Refuse::lists},
    {-1, Action::done},      {-1, Action::scan},
    {0, Action::move_up},    {0, Action::move_down},  {0, Action::sort},       {0, Action::open},
    {1, Action::move_up},    {1, Action::move_down},  {1, Action::sort},       {1, Action::open},
};

bool refused(const SettingsWindow& sw, const Pane& pane, Refuse refuse)
{
    const MenuList* f = pane.folder;
    switch (refuse) {
    case Refuse::never: return false;
    case Refuse::trash: return f == sw.trash.get();
    case Refuse::lists: return f == sw.trash.get() || f == sw.left_box.get() || f == sw.right_box.get();
    }
    return false;
}

// ---- the open windows ----

std::vector<std::unique_ptr<SettingsWindow>>& open_windows()
{
    static std::vector<std::unique_ptr<SettingsWindow>> windows;
    return windows;
}

// Releases the record: lists, surface, handlers and trees go with it.
void release(SettingsWindow* sw)
{
    auto& windows = open_windows();
    auto it = std::find_if(windows.begin(), windows.end(), [sw](const auto& w) { return w.get() == sw; });
    if (it != windows.end()) windows.erase(it);
}

std::optional<std::string> box_path(const ConfigString& file)
{
    return file.given ? std::optional(file.value) : std::nullopt;
}

void write_files(const SettingsWindow& sw)
{
    if (sw.menu_path) (void)menu_file_write(sw.menu_path, *sw.menu_root, sw.trash.get());
    if (sw.config) {
        (void)menu_file_write(box_path(sw.config->left_box_file), *sw.left_box, nullptr);
        (void)menu_file_write(box_path(sw.config->right_box_file), *sw.right_box, nullptr);
    }
}

void save_and_close(SettingsWindow* sw)
{
    write_files(*sw);
    const ::Window window = sw->window;
    const SettingsDone on_done = sw->on_done;
    void* const on_done_data = sw->on_done_data;
    release(sw);
    XDestroyWindow(display_state().display, window);
    if (on_done) on_done(on_done_data);
}

// ---- event handlers ----

int on_press(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    dialog_button_press(sw->window, *sw->surface, kSettingsButtons, event->xbutton, sw->pressed);
    return 0;
}

int on_release(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    const int code = dialog_button_release(sw->window, *sw->surface, event->xbutton, sw->pressed);
    if (code >= 0) settings_window_action(*sw, code);
    return 0;
}

int on_client_message(void* data, XEvent* event)
{
    auto* sw = static_cast<SettingsWindow*>(data);
    const XClientMessageEvent& message = event->xclient;
    if (message.message_type != atoms().wm_protocols || message.format != 32 ||
        static_cast<::Atom>(message.data.l[0]) != atoms().wm_delete_window)
        return 0;
    const ::Window window = message.window;
    release(sw);
    XDestroyWindow(display_state().display, window);
    return 0;
}

constexpr int kHandledTypes[] = {Expose, ButtonPress, ButtonRelease, ClientMessage};

// A single click selects the row; a double click edits a command or enters a folder.
void on_row_select(void* data, ListWidget*, ListRow* row)
{
    pane_select(*static_cast<Pane*>(data), row);
}

void on_row_activate(void* data, ListWidget*, ListRow* row)
{
    auto* pane = static_cast<Pane*>(data);
    auto* entry = static_cast<MenuEntry*>(list_row_data(row));
    if (!entry) return;
    if (entry->is_folder()) pane_show(*pane, entry->children.get());
    else if (entry->kind == MenuKind::command) settings_open_entry_editor(*pane->owner, *pane, *entry);
}

::Window create_top_level(::Window parent, int x, int y)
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
    return XCreateWindow(ds.display, parent, x, y, kSettingsWidth, kSettingsHeight, 0, ds.depth, InputOutput,
                         ds.visual, mask, &attrs);
}

// The window manager's view of the window: its close protocol, its title, a class for window rules, and
// a fixed size (the picture does not stretch).
void set_window_properties(::Window window)
{
    ::Display* dpy = display_state().display;
    const unsigned long protocols[] = {atoms().wm_delete_window};
    set_atom_property(window, atoms().wm_protocols, protocols);
    set_string_property(window, atoms().wm_name, "Vestrik Settings");

    char res_name[] = "vestrik-settings";
    char res_class[] = "Vestrik";
    XClassHint class_hint{res_name, res_class};
    XSetClassHint(dpy, window, &class_hint);

    XSizeHints size{};
    size.flags = PMinSize | PMaxSize;
    size.min_width = size.max_width = kSettingsWidth;
    size.min_height = size.max_height = kSettingsHeight;
    XSetWMNormalHints(dpy, window, &size);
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

}  // namespace

const DialogPicture& settings_picture()
{
    return kPicture;
}

// ---- rows in a list widget ----

std::unique_ptr<ListRow> ListPaneRows::take_loose(PaneRow row)
{
    auto it = std::find_if(loose->begin(), loose->end(), [row](const auto& r) { return r.get() == row; });
    if (it == loose->end()) return nullptr;
    std::unique_ptr<ListRow> taken = std::move(*it);
    loose->erase(it);
    return taken;
}

PaneRow ListPaneRows::make_row(const Image* icon, const std::string& text, MenuEntry* entry)
{
    loose->push_back(icon ? list_make_row(icon->pixels(), icon->width, icon->height, text, entry)
                          : list_make_row(nullptr, 0, 0, text, entry));
    return loose->back().get();
}

void ListPaneRows::clear()
{
    list_clear(list);
}

void ListPaneRows::append(PaneRow row)
{
    if (auto taken = take_loose(row)) list_append(list, std::move(taken));
}

void ListPaneRows::append_all(const std::vector<PaneRow>& rows)
{
    std::vector<std::unique_ptr<ListRow>> taken;
    taken.reserve(rows.size());
    for (PaneRow row : rows)
        if (auto t = take_loose(row)) taken.push_back(std::move(t));
    list_append_rows(list, std::move(taken));
}

void ListPaneRows::insert_before(PaneRow before, PaneRow row)
{
    if (auto taken = take_loose(row)) list_insert_before(list, static_cast<ListRow*>(before), std::move(taken));
}

void ListPaneRows::insert_after(PaneRow after, PaneRow row)
{
    if (auto taken = take_loose(row)) list_insert_after(list, static_cast<ListRow*>(after), std::move(taken));
}

void ListPaneRows::remove(PaneRow row)
{
    if (auto taken = list_remove(list, static_cast<ListRow*>(row))) loose->push_back(std::move(taken));
}

void ListPaneRows::free_row(PaneRow row)
{
    if (auto taken = take_loose(row)) list_free_row(std::move(taken));
}

PaneRow ListPaneRows::find(const MenuEntry* entry)
{
    return list_find(list, entry);
}

MenuEntry* ListPaneRows::entry_of(PaneRow row)
{
    return static_cast<MenuEntry*>(list_row_data(static_cast<ListRow*>(row)));
}

void ListPaneRows::set_highlight(PaneRow row, bool on)
{
    list_set_highlight(list, static_cast<ListRow*>(row), on ? 1 : 0);
}

void ListPaneRows::set_label(const std::string& text)
{
    draw_label(window, *surface, label, text, 0x000000, 0xFFFFFF);
}

// ---- the window ----

SettingsWindow::~SettingsWindow()
{
    for (ListPaneRows& rows : pane_rows) {
        if (rows.list) list_destroy(rows.list);
        rows.list = nullptr;
    }
    surface.reset();
    if (window)
        for (int type : kHandledTypes) handler_remove(window, type);
}

SettingsWindow* open_settings_window(::Window parent, int x, int y, const std::optional<std::string>& menu_path,
                                     PanelConfig& config, SettingsDone on_done, void* on_done_data)
{
    ::Display* dpy = display_state().display;
    auto owned = std::make_unique<SettingsWindow>();
    SettingsWindow* sw = owned.get();

    sw->window = create_top_level(parent, x, y);
    XSelectInput(dpy, sw->window, ExposureMask | ButtonPressMask | ButtonReleaseMask);
    handler_install(sw->window, Expose, sw, expose_handler<SettingsWindow>);
    handler_install(sw->window, ButtonPress, sw, on_press);
    handler_install(sw->window, ButtonRelease, sw, on_release);
    handler_install(sw->window, ClientMessage, sw, on_client_message);
    set_window_properties(sw->window);

    sw->surface = surface_create(kSettingsWidth, kSettingsHeight);
    dialog_picture_blit(kPicture, *sw->surface, 0, 0);

    sw->menu_root = menu_file_read(menu_path, &sw->trash);
    sw->left_box = menu_file_read(box_path(config.left_box_file));
    sw->right_box = menu_file_read(box_path(config.right_box_file));
    sw->config = &config;
    sw->menu_path = menu_path;
    sw->on_done = on_done;
    sw->on_done_data = on_done_data;
    if (sw->menu_root->empty()) sw->menu_root->entries.push_back(default_entry());

    for (std::size_t i = 0; i < 2; ++i) {
        ListPaneRows& rows = sw->pane_rows[i];
        Pane& pane = sw->panes[i];
        const ListRect& r = kSettingsLists[i];
        rows.window = sw->window;
        rows.surface = sw->surface.get();
        rows.loose = &sw->loose_rows;
        rows.label = kSettingsLabels[i];
        rows.list = list_create(sw->window, r.x, r.y, r.width, r.height, on_row_select, on_row_activate, &pane);
        pane.other = &sw->panes[1 - i];
        pane.trees = sw;
        pane.owner = sw;
        pane.rows = &rows;
        pane.selected = nullptr;
        pane_show(pane, sw->menu_root.get());
    }

    XMapWindow(dpy, sw->window);
    open_windows().push_back(std::move(owned));
    return sw;
}

void settings_window_action(SettingsWindow& sw, int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(kActions))) return;
    const CodeAction& what = kActions[code];
    if (what.action == Action::done) return save_and_close(&sw);
    if (what.action == Action::scan) return settings_open_scan_dialog(sw);

    Pane& pane = sw.panes[static_cast<std::size_t>(what.pane)];
    if (refused(sw, pane, what.refuse)) return;
    switch (what.action) {
    case Action::show_left: pane_show(pane, sw.left_box.get()); break;
    case Action::show_right: pane_show(pane, sw.right_box.get()); break;
    case Action::show_root: pane_show(pane, sw.menu_root.get()); break;
    case Action::show_trash: pane_show(pane, sw.trash.get()); break;
    case Action::parent: pane_show_parent(pane); break;
    case Action::sort: pane_sort(pane); break;
    case Action::move_up: pane_move_up(pane); break;
    case Action::move_down: pane_move_down(pane); break;
    case Action::remove: pane_delete(pane); break;
    case Action::open: pane_open_selected(pane); break;
    case Action::across: pane_move_across(pane); break;
    case Action::new_item: pane_insert_new(pane, new_command_entry()); break;
    case Action::new_folder: pane_insert_new(pane, new_folder_entry()); break;
    case Action::new_separator: pane_insert_new(pane, new_separator_entry()); break;
    case Action::edit:
        if (pane.selected)
            if (MenuEntry* entry = pane.rows->entry_of(pane.selected)) settings_open_entry_editor(sw, pane, *entry);
        break;
    case Action::done:
    case Action::scan: break;
    }
}

std::vector<SettingsWindow*> settings_windows()
{
    std::vector<SettingsWindow*> out;
    for (const auto& w : open_windows()) out.push_back(w.get());
    return out;
}

void settings_open_entry_editor(SettingsWindow& sw, Pane&, MenuEntry& entry)
{
    open_entry_editor(sw, entry);
}

void settings_open_scan_dialog(SettingsWindow& sw)
{
    open_scan_dialog(sw);
}

}  // namespace vestrik
