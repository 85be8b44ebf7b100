#include "settings/entry_editor.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "settings/text_entry.h"
#include "settings/choosers.h"
#include "settings/menu_edit.h"
#include "settings/settings_window.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrik {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Where the choosers open over the dialog.
constexpr int kChooserX = 50, kChooserY = 50, kChooserWidth = 550, kChooserHeight = 420;

constexpr PictureButton kLabels[] = {
    {kEntryEditorButtons[0], "OK"},
    {kEntryEditorButtons[1], "Cancel"},
    {kEntryEditorButtons[2], "Browse"},
    {kEntryEditorButtons[3], "Browse"},
};

// Labels in front of the fields, on the line of each field.
constexpr PictureCaption kCaptions[] = {
    {320, 126, "Edit Item", true},
    {88, kEntryEditorFields[0].y + 1, "Name"},
    {88, kEntryEditorFields[1].y + 1, "Icon"},
    {88, kEntryEditorFields[2].y + 1, "Command"},
};

// A field's frame lies one pixel outside its rectangle, which the field paints whole.
constexpr PictureFrame field_frame(const Rect& f)
{
    return {f.x - 1, f.y - 1, f.width + 2, f.height + 2, kWhite};
}

// The framed panel that holds everything else, on the white of every dialog of the settings window.
constexpr PictureFrame kFrames[] = {
    {60, 116, 520, 180, kWhite},
    field_frame(kEntryEditorFields[0]),
    field_frame(kEntryEditorFields[1]),
    field_frame(kEntryEditorFields[2]),
};

constexpr DialogPicture kPicture{kWidth, kHeight, {}, kLabels, kCaptions, kFrames};

// Where the editor keeps a path a chooser gave: the icon or the command field.
enum class ChooserFor { icon = 1, command = 2 };

}  // namespace

struct EntryEditor {
    ::Window parent = 0;
    int parent_width = 0;
    int parent_height = 0;
    ::Window window = 0;
    SurfacePtr surface;
    MenuEntry* entry = nullptr;
    std::array<TextEntryPtr, 3> fields;
    int focus = 0;
    DialogButton pressed = kNoDialogButton;
    SettingsWindow* owner = nullptr;
    ChooserPtr chooser;                   // open over the editor, or null
    ChooserFor chooser_for = ChooserFor::icon;
    int factor = 1;                       // the settings window's: everything that many times its size
    std::array<DialogButton, 4> scaled_buttons = kEntryEditorButtons;

    bool is_command() const { return fields[2] != nullptr; }
    int field_count() const { return is_command() ? 3 : 2; }
    std::span<const DialogButton> buttons() const
    {
        return std::span<const DialogButton>(scaled_buttons).first(is_command() ? 4 : 3);
    }
    Rect field_rect(int index) const
    {
        return dialog_rect_scaled(kEntryEditorFields[static_cast<std::size_t>(index)], factor);
    }
    TextEntry& focused() const { return *fields[static_cast<std::size_t>(focus)]; }
};

namespace {

constexpr int kHandlerTypes[] = {Expose, ButtonPress, ButtonRelease};

// Closing hands the editor back to its settings window, which releases it: nothing of it is used after.
void close(EntryEditor* editor)
{
    editor->owner->editor.reset();
}

void move_focus(EntryEditor& editor, int to)
{
    text_entry_set_focus(editor.focused(), false);
    editor.focus = to;
    text_entry_set_focus(editor.focused(), true);
}

// A field's text replaces the value unless it is empty: clearing a field never empties the entry.
void apply_field(const TextEntryPtr& field, std::optional<std::string>& value)
{
    if (!field) return;
    std::string text = text_entry_get_text(*field);
    if (!text.empty()) value = std::move(text);
}

void apply(EntryEditor* editor)
{
    MenuEntry& entry = *editor->entry;
    apply_field(editor->fields[0], entry.name);
    apply_field(editor->fields[1], entry.icon);
    apply_field(editor->fields[2], entry.command);
    SettingsWindow* owner = editor->owner;
    close(editor);
    for (Pane& pane : owner->panes) pane_refresh_entry(pane, entry);
}

// A chooser's answer goes into its field, to be applied only by OK; either way the chooser goes.
void chooser_done(void* user_data, const std::optional<std::string>& path)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    const std::size_t field = editor->chooser_for == ChooserFor::icon ? 1 : 2;
    if (path && editor->fields[field]) text_entry_set_text(*editor->fields[field], *path);
    editor->chooser.reset();
}

// Where the icon chooser starts: the folder of the icon the field names, when that folder exists (the
// user is most likely to pick a neighbour), else the system's icons.
std::string icon_chooser_start(const TextEntry& field)
{
    const std::filesystem::path icon(text_entry_get_text(field));
    std::error_code error;
    if (icon.is_absolute() && icon.has_parent_path() && std::filesystem::is_directory(icon.parent_path(), error))
        return icon.parent_path().string();
    return "/usr/share/icons";
}

void open_chooser(EntryEditor& editor, ChooserFor what)
{
    if (editor.chooser) return;
    editor.chooser_for = what;
    const int f = editor.factor;
    if (what == ChooserFor::command)
        editor.chooser = file_chooser_open(editor.window, kChooserX * f, kChooserY * f, kChooserWidth * f,
                                           kChooserHeight * f, {}, "/usr/bin", chooser_done, &editor, f);
    else
        editor.chooser = icon_chooser_open(editor.window, kChooserX * f, kChooserY * f, kChooserWidth * f,
                                           kChooserHeight * f, icon_chooser_start(*editor.fields[1]), chooser_done,
                                           &editor, f);
}

int on_press(void* user_data, XEvent* event)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    if (dialog_button_press(editor->window, *editor->surface, editor->buttons(), event->xbutton, editor->pressed))
        return 0;
    const int px = event->xbutton.x, py = event->xbutton.y;
    for (int i = 0; i < editor->field_count(); ++i) {
        if (rect_contains(editor->field_rect(i), px, py)) {
            if (i != editor->focus) move_focus(*editor, i);
            // The middle button pastes the primary selection, as everywhere on X.
            if (event->xbutton.button == Button2)
                settings_request_paste(*editor->owner, XA_PRIMARY, event->xbutton.time);
            break;
        }
    }
    return 0;
}

int on_release(void* user_data, XEvent* event)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    switch (dialog_button_release(editor->window, *editor->surface, event->xbutton, editor->pressed)) {
    case kEditorCancel:
        close(editor);
        break;
    case kEditorCommand:
        open_chooser(*editor, ChooserFor::command);
        break;
    case kEditorIcon:
        open_chooser(*editor, ChooserFor::icon);
        break;
    case kEditorOk:
        apply(editor);
        break;
    default:
        break;
    }
    return 0;
}

TextEntryPtr make_field(EntryEditor& editor, int index, const std::optional<std::string>& text, bool focused)
{
    const Rect f = editor.field_rect(index);
    return text_entry_create(editor.window, *editor.surface, f.x, f.y, f.width, f.height, text.value_or(""),
                             focused, editor.factor);
}

}  // namespace

void entry_editor_destroy(EntryEditor* editor)
{
    if (!editor) return;
    for (const int type : kHandlerTypes) handler_remove(editor->window, type);
    editor->chooser.reset();
    XDestroyWindow(display_state().display, editor->window);
    delete editor;
}

::Window open_entry_editor(SettingsWindow& owner, MenuEntry& entry)
{
    if (entry.kind == MenuKind::separator) return 0;
    EntryEditorPtr owned(new EntryEditor);
    EntryEditor* editor = owned.get();
    editor->parent = owner.window;
    editor->factor = owner.factor;
    editor->scaled_buttons = dialog_buttons_scaled(kEntryEditorButtons, editor->factor);
    const int width = kWidth * editor->factor, height = kHeight * editor->factor;
    editor->parent_width = owner.surface ? owner.surface->width : width;
    editor->parent_height = owner.surface ? owner.surface->height : height;
    editor->owner = &owner;
    editor->entry = &entry;
    editor->surface = surface_create(static_cast<unsigned>(width), static_cast<unsigned>(height));
    Surface& s = *editor->surface;
    dialog_picture_blit_scaled(kPicture, s, editor->factor);

    // No key presses here: they reach the settings window, which hands them to its topmost dialog.
    editor->window = create_child_window(editor->parent, (editor->parent_width - width) / 2,
                                         (editor->parent_height - height) / 2, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height),
                                         ButtonPressMask | ButtonReleaseMask | ExposureMask, 0);
    handler_install(editor->window, Expose, editor, expose_handler<EntryEditor>);
    handler_install(editor->window, ButtonPress, editor, on_press);
    handler_install(editor->window, ButtonRelease, editor, on_release);

    editor->fields[0] = make_field(*editor, 0, entry.name, true);
    editor->fields[1] = make_field(*editor, 1, entry.icon, false);
    if (entry.kind == MenuKind::command) {
        editor->fields[2] = make_field(*editor, 2, entry.command, false);
    } else {
        const Rect m = dialog_rect_scaled(kEntryEditorFolderMask, editor->factor);
        fill_rect(s.pixels, s.width, s.height, m.x, m.y, m.width, m.height, kWhite);
    }
    editor->focus = 0;
    owner.editor = std::move(owned);
    return editor->window;
}

void entry_editor_key(EntryEditor& editor, const DialogKey& key)
{
    if (editor.chooser) return chooser_key(*editor.chooser, key.keysym);
    switch (key.keysym) {
    case XK_Tab:
    case XK_ISO_Left_Tab: {
        const int n = editor.field_count();
        const bool back = key.keysym == XK_ISO_Left_Tab || (key.state & ShiftMask);
        move_focus(editor, (editor.focus + (back ? n - 1 : 1)) % n);
        break;
    }
    case XK_Return:
    case XK_KP_Enter:
        apply(&editor);
        break;
    case XK_Escape:
        close(&editor);
        break;
    default:
        if ((key.state & ControlMask) && (key.keysym == XK_v || key.keysym == XK_V))
            settings_request_paste(*editor.owner, settings_clipboard_atom(), key.time);
        else
            text_entry_key(editor.focused(), key.keysym, key.text, key.state);
        break;
    }
}

TextEntry* entry_editor_field(EntryEditor& editor, int index)
{
    return index >= 0 && index < 3 ? editor.fields[static_cast<std::size_t>(index)].get() : nullptr;
}

void entry_editor_paste(EntryEditor& editor, std::string_view text)
{
    if (!editor.chooser) text_entry_insert_text(editor.focused(), text);
}

}  // namespace vestrik
