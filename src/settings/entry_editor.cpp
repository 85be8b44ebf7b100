#include "settings/entry_editor.h"

#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "settings/text_entry.h"
#include "settings/text_input.h"
#include "settings/choosers.h"
#include "settings/menu_edit.h"
#include "settings/settings_window.h"

#include <X11/keysym.h>

#include <algorithm>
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
constexpr PictureFrame field_frame(const FieldRect& f)
{
    return {f.x - 1, f.y - 1, f.width + 2, f.height + 2, kWhite};
}

// Black all over, with the white panel that holds everything else.
constexpr PictureFrame kFrames[] = {
    {0, 0, kWidth, kHeight, 0x000000},
    {60, 116, 520, 180, kWhite},
    field_frame(kEntryEditorFields[0]),
    field_frame(kEntryEditorFields[1]),
    field_frame(kEntryEditorFields[2]),
};

constexpr DialogPicture kPicture{kWidth, kHeight, {}, kLabels, kCaptions, kFrames};

struct EntryEditor {
    ::Window parent = 0;
    int parent_width = 0;
    int parent_height = 0;
    ::Window window = 0;
    SurfacePtr surface;
    MenuEntry* entry = nullptr;
    std::array<TextEntryPtr, 3> fields;
    int focus = 0;
    TextInputPtr text_input;
    DialogButton pressed = kNoDialogButton;
    SettingsWindow* owner = nullptr;

    bool is_command() const { return fields[2] != nullptr; }
    int field_count() const { return is_command() ? 3 : 2; }
    std::span<const DialogButton> buttons() const
    {
        return std::span<const DialogButton>(kEntryEditorButtons).first(is_command() ? 4 : 3);
    }
};

std::vector<std::unique_ptr<EntryEditor>> g_editors;

constexpr int kHandlerTypes[] = {Expose, ButtonPress, ButtonRelease, KeyPress, DestroyNotify};

// Frees everything the record holds; the entry is not touched. Used on closing and when the window
// goes with the settings window.
void release(EntryEditor* editor)
{
    for (const int type : kHandlerTypes) handler_remove(editor->window, type);
    std::erase_if(g_editors, [&](const auto& owned) { return owned.get() == editor; });
}

void close(EntryEditor* editor)
{
    const ::Window window = editor->window;
    release(editor);
    XDestroyWindow(display_state().display, window);
}

void move_focus(EntryEditor& editor, int to)
{
    text_entry_set_focus(*editor.fields[static_cast<std::size_t>(editor.focus)], 0);
    editor.focus = to;
    text_entry_set_focus(*editor.fields[static_cast<std::size_t>(editor.focus)], 1);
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

// A chooser's answer goes into a field, to be applied only by OK. The editor may be gone by then only
// if the chooser went with it, and then no answer comes.
template <std::size_t Field>
void take_path(void* user_data, const std::string& path)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    if (const auto& field = editor->fields[Field]) text_entry_set_text(*field, path);
}

int on_press(void* user_data, XEvent* event)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    if (dialog_button_press(editor->window, *editor->surface, editor->buttons(), event->xbutton, editor->pressed))
        return 0;
    const int px = event->xbutton.x, py = event->xbutton.y;
    for (int i = 0; i < editor->field_count(); ++i) {
        const FieldRect& f = kEntryEditorFields[static_cast<std::size_t>(i)];
        if (i != editor->focus && px >= f.x && px < f.x + f.width && py >= f.y && py < f.y + f.height) {
            move_focus(*editor, i);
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
        file_chooser_open(editor->window, kChooserX, kChooserY, kChooserWidth, kChooserHeight, {}, "/usr/bin",
                          take_path<2>, editor);
        break;
    case kEditorIcon:
        icon_chooser_open(editor->window, kChooserX, kChooserY, kChooserWidth, kChooserHeight, "/usr/share/icons",
                          take_path<1>, editor);
        break;
    case kEditorOk:
        apply(editor);
        break;
    default:
        break;
    }
    return 0;
}

int on_key(void* user_data, XEvent* event)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    unsigned long keysym = 0;
    std::span<const std::int32_t> text;
    if (!text_input_lookup(*editor->text_input, event, keysym, text) || (keysym == 0 && text.empty())) return 0;
    switch (keysym) {
    case XK_Tab:
        move_focus(*editor, (editor->focus + 1) % editor->field_count());
        break;
    case XK_Return:
        apply(editor);
        break;
    case XK_Escape:
        close(editor);
        break;
    default:
        text_entry_key(*editor->fields[static_cast<std::size_t>(editor->focus)], keysym, text);
        break;
    }
    return 0;
}

int on_destroy(void* user_data, XEvent* event)
{
    auto* editor = static_cast<EntryEditor*>(user_data);
    if (event->xdestroywindow.window == editor->window) release(editor);
    return 0;
}

TextEntryPtr make_field(EntryEditor& editor, int index, const std::optional<std::string>& text, int focused)
{
    const FieldRect& f = kEntryEditorFields[static_cast<std::size_t>(index)];
    return text_entry_create(editor.window, *editor.surface, f.x, f.y, f.width, f.height, text.value_or(""),
                             focused);
}

}  // namespace

const DialogPicture& entry_editor_picture()
{
    return kPicture;
}

::Window open_entry_editor(SettingsWindow& owner, MenuEntry& entry)
{
    if (entry.kind == MenuKind::separator) return 0;
    EntryEditor* editor = g_editors.emplace_back(std::make_unique<EntryEditor>()).get();
    editor->parent = owner.window;
    editor->parent_width = owner.surface ? owner.surface->width : kWidth;
    editor->parent_height = owner.surface ? owner.surface->height : kHeight;
    editor->owner = &owner;
    editor->entry = &entry;
    editor->surface = surface_create(kWidth, kHeight);
    Surface& s = *editor->surface;
    fill_rect(s.pixels, s.width, s.height, 0, 0, s.width, s.height, 0x000000);
    dialog_picture_blit(kPicture, s, 0, 0);

    editor->window = create_child_window(editor->parent, (editor->parent_width - kWidth) / 2,
                                         (editor->parent_height - kHeight) / 2, kWidth, kHeight,
                                         KeyPressMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                                             StructureNotifyMask,
                                         0);
    handler_install(editor->window, Expose, editor, expose_handler<EntryEditor>);
    handler_install(editor->window, ButtonPress, editor, on_press);
    handler_install(editor->window, ButtonRelease, editor, on_release);
    handler_install(editor->window, KeyPress, editor, on_key);
    handler_install(editor->window, DestroyNotify, editor, on_destroy);

    editor->fields[0] = make_field(*editor, 0, entry.name, 1);
    editor->fields[1] = make_field(*editor, 1, entry.icon, 0);
    if (entry.kind == MenuKind::command) {
        editor->fields[2] = make_field(*editor, 2, entry.command, 0);
    } else {
        const FieldRect& m = kEntryEditorFolderMask;
        fill_rect(s.pixels, s.width, s.height, m.x, m.y, m.width, m.height, kWhite);
    }
    editor->focus = 0;
    editor->text_input = text_input_create(editor->window);
    return editor->window;
}

int entry_editor_count_for_testing()
{
    return static_cast<int>(g_editors.size());
}

}  // namespace vestrik
