/*
 * Tests the two-pane menu editor against a fake row list that stands in for the on-screen list and
 * keeps every row it ever makes. A small text language builds menu trees, and dump prints them
 * back in the same form. The Editor fixture holds four trees and two panes that show them, and it
 * runs scripts of steps. After each step it checks both panes: one row per entry in order, the
 * selection as the only highlight, no lost rows and the right label. A randomized test applies up
 * to 79 random edits per seed. It then checks that encoding each tree and parsing it back gives
 * the tree as the file format stores it.
 */
#include "settings/menu_edit.h"

#include "menu/menu_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vestrik {
namespace {

// ---- a list of rows without X ----

struct FakeRow {
    // The text given to make_row; Editor::rows shows "---Separator---" as "-" and an empty text as
    // "?".
    std::string text;
    // The entry this row shows; find compares it by pointer and entry_of returns it.
    MenuEntry* entry = nullptr;
    std::string icon;
    bool highlighted = false;
    // True only while the row is linked into FakeRows::order; link reports a second link as a
    // failure.
    bool in_list = false;
    // Set by clear and free_row and never reset, so live reports any later use of the row.
    bool freed = false;
};

// Keeps every row it ever made, so use after free, double free and rows left behind show up.
class FakeRows : public PaneRows {
public:
    // The listed rows in display order, as raw pointers into made.
    std::list<FakeRow*> order;
    // Owns every row ever made, so a freed row's flags stay readable and its pointer never
    // dangles.
    std::vector<std::unique_ptr<FakeRow>> made;
    // The last text passed to set_label; Editor::check compares it with pane_label of the pane's
    // folder.
    std::string label;

    // Every PaneRow the code under test holds came from make_row, so it is a FakeRow pointer.
    static FakeRow* of(PaneRow row) { return static_cast<FakeRow*>(row); }

    FakeRow* live(PaneRow row)
    {
        FakeRow* r = of(row);
        // The failure is recorded but the pointer is still returned to the caller.
        if (r == nullptr || r->freed) ADD_FAILURE() << "row used after free or null";
        return r;
    }

    PaneRow make_row(const std::string& icon, const std::string& text, MenuEntry* entry) override
    {
        // The aggregate fills text, entry and icon in field order. The new row is neither listed
        // nor freed, so lost counts it until it is appended or freed.
        made.push_back(std::make_unique<FakeRow>(FakeRow{text, entry, icon}));
        return made.back().get();
    }
    void clear() override
    {
        // Only listed rows become freed here; a row made but never listed stays unfreed, and lost
        // still counts it.
        for (FakeRow* r : order) r->freed = true, r->in_list = false;
        order.clear();
    }
    // Shared by append and both inserts. Linking drops the highlight, so a row that is removed and
    // inserted again comes back plain, and the code under test must highlight the selection again.
    void link(std::list<FakeRow*>::iterator where, PaneRow row)
    {
        FakeRow* r = live(row);
        if (r->in_list) ADD_FAILURE() << "row linked twice: " << r->text;
        r->in_list = true;
        r->highlighted = false;
        order.insert(where, r);
    }
    std::list<FakeRow*>::iterator position(PaneRow row)
    {
        // A linear search over the listed rows only, so a row that was removed or never linked is
        // reported as a failure.
        auto it = std::find(order.begin(), order.end(), of(row));
        if (it == order.end()) ADD_FAILURE() << "row not in this list";
        return it;
    }
    void append(PaneRow row) override { link(order.end(), row); }
    void insert_before(PaneRow before, PaneRow row) override { link(position(before), row); }
    void insert_after(PaneRow after, PaneRow row) override { link(std::next(position(after)), row); }
    // Unlinks without freeing; the caller must link the row again or pass it to free_row, or lost
    // counts it.
    void remove(PaneRow row) override
    {
        auto it = position(row);
        if (it != order.end()) order.erase(it);
        live(row)->in_list = false;
    }
    void free_row(PaneRow row) override
    {
        FakeRow* r = live(row);
        // The row must be removed first; freeing a listed row would leave a freed row in order.
        if (r->in_list) ADD_FAILURE() << "freeing a row still in the list";
        r->freed = true;
    }
    PaneRow find(const MenuEntry* entry) override
    {
        // Only listed rows are searched, and the first match by entry pointer wins; the result is
        // null when no row shows the entry.
        auto it = std::find_if(order.begin(), order.end(), [entry](FakeRow* r) { return r->entry == entry; });
        return it == order.end() ? nullptr : *it;
    }
    MenuEntry* entry_of(PaneRow row) override { return live(row)->entry; }
    void set_highlight(PaneRow row, bool on) override
    {
        FakeRow* r = live(row);
        // A highlight on an unlisted row could never be seen, so it counts as a failure.
        if (!r->in_list) ADD_FAILURE() << "highlighting a row outside the list";
        r->highlighted = on;
    }
    void set_label(const std::string& text) override { label = text; }

    // Rows made but neither in the list nor freed: handed out and lost.
    std::size_t lost() const
    {
        // A non-zero count means some make_row result was dropped without being appended or freed.
        return static_cast<std::size_t>(std::count_if(made.begin(), made.end(), [](const auto& r) {
            return !r->in_list && !r->freed;
        }));
    }
};

// ---- trees as text ----
// "a F[ b - c ] -": commands by name, "-" a separator, "F[ ... ]" a folder, "?" a command without a name,
// "?[" a folder without one.

void parse_into(MenuList& list, std::istringstream& in)
{
    std::string token;
    while (in >> token) {
        if (token == "]") return;
        if (token == "-") {
            list.entries.push_back(new_separator_entry());
        } else if (token.back() == '[') {
            token.pop_back();
            // "?[" strips to "?" and makes a nameless folder; every folder gets the ":folder.png"
            // icon.
            MenuEntry& folder = menu_folder_add(list, token == "?" ? std::nullopt : std::optional(token), ":folder.png");
            parse_into(*folder.children, in);
        } else {
            // Commands get an empty icon, and the false argument appends them in text order
            // instead of sorting.
            MenuEntry& command = menu_entry_add(list, token == "?" ? std::nullopt : std::optional(token), "", false);
            // The command text is derived from the token, so a nameless command runs "run-?".
            command.command = "run-" + token;
        }
    }
}

// An empty text gives an empty list.
std::unique_ptr<MenuList> tree(const std::string& text)
{
    auto list = menu_list_new();
    std::istringstream in(text);
    parse_into(*list, in);
    return list;
}

// Commands and separators print as in tree, so dump(tree(t)) gives back t for texts in that form.
// An empty folder prints as "F[ ]" and a full one as "F[ x ]".
std::string dump(const MenuList& list)
{
    std::string out;
    for (const auto& entry : list.entries) {
        if (!out.empty()) out += ' ';
        if (entry->kind == MenuKind::separator) {
            out += '-';
        } else {
            out += entry->name.value_or("?");
            if (entry->kind == MenuKind::folder) {
                // A folder without a children list prints like an empty one.
                const std::string inner = entry->children ? dump(*entry->children) : "";
                out += "[ " + inner + (inner.empty() ? "]" : " ]");
            }
        }
    }
    return out;
}

// ---- two panes over four trees ----

struct Editor {
    // The root, trash and two launcher box trees that both panes share.
    MenuTrees trees;
    FakeRows rows_a, rows_b;
    // Each pane is given the other pane, the shared trees and its own fake rows, so edits in one
    // pane can reach the rows of the other.
    Pane a, b;

    // Three trees are filled from text, and the root is shown in both panes so that both start
    // with rows and a label.
    explicit Editor(const std::string& root, const std::string& trash = "", const std::string& left = "")
    {
        trees.menu_root = tree(root);
        trees.trash = tree(trash);
        trees.left_box = tree(left);
        a = {&b, &trees, nullptr, &rows_a};
        b = {&a, &trees, nullptr, &rows_b};
        pane_show(a, trees.menu_root.get());
        pane_show(b, trees.menu_root.get());
    }

    // Any letter but 'A' means pane B.
    Pane& pane(char which) { return which == 'A' ? a : b; }

    // Row texts, "-" for a separator, the selected row marked with '*'.
    std::string rows(char which)
    {
        Pane& p = pane(which);
        std::string out;
        for (FakeRow* r : static_cast<FakeRows*>(p.rows)->order) {
            if (!out.empty()) out += ' ';
            if (r == p.selected) out += '*';
            out += r->text == "---Separator---" ? "-" : r->text.empty() ? "?" : r->text;
        }
        return out;
    }

    // The invariants of a pane: one row per entry of its folder in order, the selection the only highlight,
    // no row lost, the label of its folder.
    void check(char which)
    {
        SCOPED_TRACE(std::string("pane ") + which);
        Pane& p = pane(which);
        auto& fake = *static_cast<FakeRows*>(p.rows);
        // ASSERT returns from check on a size mismatch, so the pairwise loop below never runs past
        // either list.
        ASSERT_EQ(fake.order.size(), p.folder->entries.size());
        auto it = fake.order.begin();
        // Walks rows and entries in step, so the check fails on any order or identity mismatch,
        // not only on a count.
        for (const auto& entry : p.folder->entries) EXPECT_EQ((*it++)->entry, entry.get());
        // Every row must be highlighted exactly when it is the selection, so at most one row is
        // lit.
        for (FakeRow* r : fake.order) EXPECT_EQ(r->highlighted, r == p.selected) << r->text;
        if (p.selected) {
            EXPECT_TRUE(FakeRows::of(p.selected)->in_list);
        }
        EXPECT_EQ(fake.lost(), 0u);
        // Every change of folder, including those forced by edits in the other pane, must also set
        // the label.
        EXPECT_EQ(fake.label, pane_label(trees, p.folder));
    }

    // Steps: "A=root|trash|left|right", "A@name" selects the first row with that text ("-" a separator),
    // "A.open", "A.parent", "A.del", "A.across", "A.up", "A.down", "A.sort", "A+item", "A+folder", "A+sep".
    void run(const std::string& script)
    {
        std::istringstream in(script);
        std::string step;
        while (in >> step) {
            SCOPED_TRACE(step);
            Pane& p = pane(step[0]);
            // For "A.open" the argument is "open"; a two-character step gives an empty argument.
            const std::string what = step.substr(2);
            switch (step[1]) {
            case '=':
                // Any name but root, trash or left shows the right box.
                pane_show(p, what == "root"    ? trees.menu_root.get()
                             : what == "trash" ? trees.trash.get()
                             : what == "left"  ? trees.left_box.get()
                                               : trees.right_box.get());
                break;
            case '@': {
                // "-" stands for the first separator row, whose row text is "---Separator---".
                const std::string text = what == "-" ? "---Separator---" : what;
                auto& order = static_cast<FakeRows*>(p.rows)->order;
                auto it = std::find_if(order.begin(), order.end(), [&](FakeRow* r) { return r->text == text; });
                // Inside this void function, the ASSERT ends the whole script when no row has that
                // text.
                ASSERT_NE(it, order.end()) << "no row " << what;
                // Selection goes through pane_select with the row, as a click on it would.
                pane_select(p, *it);
                break;
            }
            case '.':
                if (what == "open") pane_open_selected(p);
                else if (what == "parent") pane_show_parent(p);
                else if (what == "del") pane_delete(p);
                else if (what == "across") pane_move_across(p);
                else if (what == "up") pane_move_up(p);
                else if (what == "down") pane_move_down(p);
                else if (what == "sort") pane_sort(p);
                else FAIL() << "unknown step";
                break;
            case '+':
                // "item" and "folder" choose those kinds, and any other argument inserts a
                // separator.
                pane_insert_new(p, what == "item"     ? new_command_entry()
                                   : what == "folder" ? new_folder_entry()
                                                      : new_separator_entry());
                break;
            default: FAIL() << "unknown step";
            }
            check('A');
            check('B');
        }
    }
};

// ---- tree look-ups ----

TEST(MenuEditTree, ParentContainsAndPath)
{
    // Games is entries[1] of the root, after command a, and holds Arcade and a nameless folder
    // that holds Deep.
    MenuTrees trees;
    trees.menu_root = tree("a Games[ Arcade[ x ] ?[ Deep[ ] ] ] Tools[ ]");
    trees.trash = tree("Old[ y ]");
    MenuList& root = *trees.menu_root;
    MenuList* games = root.entries[1]->children.get();
    MenuList* arcade = games->entries[0]->children.get();
    MenuList* nameless = games->entries[1]->children.get();
    MenuList* deep = nameless->entries[0]->children.get();
    MenuList* tools = root.entries[2]->children.get();
    MenuList* old = trees.trash->entries[0]->children.get();

    struct Case {
        MenuList* folder;
        MenuList* parent;
        const char* label;
    } cases[] = {
        {games, &root, "/Games"},           {arcade, games, "/Games/Arcade"},
        {deep, nameless, "/Games/?/Deep"},  {tools, &root, "/Tools"},
        {old, nullptr, "??"},               {trees.trash.get(), nullptr, "Trash"},
        {&root, nullptr, "/"},              {trees.left_box.get(), nullptr, "Taskbar Left"},
        {trees.right_box.get(), nullptr, "Taskbar Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(find_parent_list(root, c.folder), c.parent);
        EXPECT_EQ(pane_label(trees, c.folder), c.label);
    }
    // The search reaches lists at any depth, here two levels down.
    EXPECT_TRUE(contains_folder(root, deep));
    EXPECT_TRUE(contains_folder(*games->entries[1]->children, deep));
    EXPECT_FALSE(contains_folder(*arcade, deep));
    // A list does not count as containing itself.
    EXPECT_FALSE(contains_folder(root, &root));
    // A folder inside the trash is not found from the root.
    EXPECT_FALSE(contains_folder(root, old));
}

// ---- rows ----

TEST(MenuEditRows, RowOfEachKindNamesItsIcon)
{
    Editor ed("- Files[ ] cmd ?");
    MenuList& root = *ed.trees.menu_root;
    // entries[2] is the command "cmd", after the separator and the folder.
    root.entries[2]->icon = "/nonexistent/icon.png";
    // Shown again so that the rows are built with the changed icon.
    pane_show(ed.a, &root);
    EXPECT_EQ(ed.rows('A'), "- Files cmd ?");
    auto& order = ed.rows_a.order;
    std::vector<FakeRow*> rows(order.begin(), order.end());
    // The rows name their icons; the list loads one when the row is first drawn.
    EXPECT_EQ(rows[0]->icon, "");  // a separator has none
    EXPECT_EQ(rows[1]->icon, ":folder.png");
    EXPECT_EQ(rows[2]->icon, "/nonexistent/icon.png");
    EXPECT_EQ(rows[3]->icon, "");  // empty icon text
}

TEST(MenuEditRows, NewEntries)
{
    auto command = new_command_entry();
    EXPECT_EQ(command->kind, MenuKind::command);
    EXPECT_EQ(command->name, "New Command");
    EXPECT_EQ(command->icon, ":default-button.png");
    // A new command starts with no command text, no origin and no children.
    EXPECT_FALSE(command->command || command->origin || command->children);
    auto folder = new_folder_entry();
    EXPECT_TRUE(folder->is_folder());
    EXPECT_EQ(folder->name, "New Folder");
    EXPECT_EQ(folder->icon, ":folder.png");
    EXPECT_TRUE(folder->children->empty());
    auto separator = new_separator_entry();
    EXPECT_EQ(separator->kind, MenuKind::separator);
    // A separator has no texts and no children at all, unlike a separator read from a file.
    EXPECT_FALSE(separator->name || separator->icon || separator->children);
}

// ---- pane operations ----

struct Case {
    const char* what;
    const char* root;
    const char* trash;
    const char* script;
    const char* want_root;
    const char* want_trash;
    const char* want_a;
    const char* want_b;
};

class PaneOps : public testing::TestWithParam<Case> {};

TEST_P(PaneOps, Script)
{
    // Both panes are checked before the script too, so a broken start is not blamed on the first
    // step. The left box is "L1" in every case.
    const Case& c = GetParam();
    Editor ed(c.root, c.trash, "L1");
    ed.check('A');
    ed.check('B');
    ed.run(c.script);
    EXPECT_EQ(dump(*ed.trees.menu_root), c.want_root);
    EXPECT_EQ(dump(*ed.trees.trash), c.want_trash);
    EXPECT_EQ(ed.rows('A'), c.want_a);
    EXPECT_EQ(ed.rows('B'), c.want_b);
}

// Traced example "a folder dissolves depth first into the trash": with "k F[ c1 - Sub[ c2 c3 ] ]
// z" and trash "t", "A@F A.del" removes F. F's commands c1, c2, c3 go to the end of the trash in
// depth-first order, and its separator and the folders F and Sub are dropped. The root is left as
// "k z", and both panes show their folders unselected.
const Case kCases[] = {
    // showing, selecting, opening, going up
    {"select moves the highlight", "a b c", "", "A@a A@c A@c", "a b c", "", "a b *c", "a b c"},
    {"open a folder", "a F[ x G[ y ] ]", "", "A@F A.open A@G A.open", "a F[ x G[ y ] ]", "", "y", "a F"},
    {"open a command does nothing", "a F[ ]", "", "A@a A.open", "a F[ ]", "", "*a F", "a F"},
    {"up from a folder", "a F[ x G[ y ] ]", "", "A@F A.open A@G A.open A.parent", "a F[ x G[ y ] ]", "", "x G",
     "a F"},
    {"up at the root, trash and box does nothing", "a", "t", "A.parent A=trash A.parent B=left B.parent",
     "a", "t", "t", "L1"},
    {"a folder in the trash: up does nothing", "a", "Old[ x ]", "A=trash A@Old A.open A.parent", "a", "Old[ x ]",
     "x", "a"},

    // inserting
    {"new item without selection goes last, both panes", "a b", "", "A+item", "a b New Command", "",
     "a b New Command", "a b New Command"},
    {"new entry goes before the selection, which stays", "a b", "", "A@b B@a A+folder",
     "a New Folder[ ] b", "", "a New Folder *b", "*a New Folder b"},
    {"new separator in another folder than the other pane's", "a F[ x ]", "", "A@F A.open A+sep", "a F[ x - ]",
     "", "x -", "a F"},

    // moving across
    {"command into the other pane's folder", "a F[ x ]", "", "B@F B.open A@a A.across", "F[ x a ]", "", "F",
     "x a"},
    {"into the same folder does nothing", "a b", "", "A@a A.across", "a b", "", "*a b", "a b"},
    {"a separator does not move", "- F[ ]", "", "B@F B.open A@- A.across", "- F[ ]", "", "*- F", ""},
    {"a folder into itself does nothing", "F[ G[ ] ]", "", "B@F B.open A@F A.across", "F[ G[ ] ]", "", "*F", "G"},
    {"a folder into its own sub-folder does nothing", "F[ G[ H[ ] ] ]", "",
     "B@F B.open B@G B.open A@F A.across", "F[ G[ H[ ] ] ]", "", "*F", "H"},
    {"a folder into the trash is allowed", "F[ x ] a", "", "B=trash A@F A.across", "a", "F[ x ]", "a", "F"},
    {"into a launcher box", "a b", "", "B=left A@b A.across", "a", "", "a", "L1 b"},
    {"out of the trash with the arrow", "a", "t u", "A=trash A@u A.across", "a u", "t", "t", "a u"},

    // deleting
    {"a command goes to the end of the trash", "a b", "t", "A@a A.del", "b", "t a", "b", "t a"},
    {"a folder dissolves depth first into the trash", "k F[ c1 - Sub[ c2 c3 ] ] z", "t", "A@F A.del",
     "k z", "t c1 c2 c3", "k z", "t c1 c2 c3"},
    {"deep folders dissolve too", "F[ A[ B[ C[ c ] ] d ] e ]", "", "A@F A.del", "", "c d e", "", "c d e"},
    {"deleting in the trash does nothing", "a", "t", "A=trash A@t A.del", "a", "t", "*t", "a"},
    {"delete without selection does nothing", "a", "", "A.del", "a", "", "a", "a"},
    {"a separator shown in both panes leaves both", "a - b", "", "B@- A@- A.del", "a b", "", "a b", "a b"},
    {"deleting a separator keeps the other pane's other selection", "a - b", "", "B@b A@- A.del", "a b", "",
     "a b", "a *b"},
    {"delete switches the other pane away from a folder inside", "F[ G[ x ] ]", "", "B@F B.open A@F A.del", "",
     "x", "", "x"},
    {"a command in a launcher box goes to the trash", "a", "", "A=left A@L1 A.del", "a", "L1", "", "L1"},

    // moving up and down
    {"up", "a b c", "", "A@c A.up A.up", "c a b", "", "*c a b", "c a b"},
    {"up on the first does nothing", "a b", "", "A@a A.up", "a b", "", "*a b", "a b"},
    {"down on the last does nothing", "a b", "", "A@b A.down", "a b", "", "a *b", "a b"},
    {"down moves both panes and keeps the other's selection", "a b c", "", "B@a A@a A.down", "b a c", "",
     "b *a c", "b *a c"},
    {"down in one pane, the other shows another folder", "a b F[ ]", "", "B@F B.open A@a A.down", "b a F[ ]", "",
     "b *a F", ""},
    {"without selection nothing moves", "a b", "", "A.up A.down", "a b", "", "a b", "a b"},

    // sorting
    {"folders, then commands, then separators, by name with case aside, equal names kept in order",
     "b - B[ ] a b[ ] B a[ ] -", "", "A@a A.sort", "a[ ] B[ ] b[ ] a b B - -", "", "a B b a b B - -",
     "a B b a b B - -"},
    {"nameless entries sort first within their kind", "b ? a ?[ ]", "", "A.sort", "?[ ] ? a b", "", "? ? a b",
     "? ? a b"},
    {"sorting leaves the other pane's different folder alone", "b a F[ y x ]", "", "B@F B.open B@y A.sort",
     "F[ y x ] a b", "", "F a b", "*y x"},
};

// Builds each test name from the case description by replacing every byte that is not a letter or
// digit with '_', since gtest names allow only those. The cast to unsigned char keeps isalnum
// defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cases, PaneOps, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(MenuEditPanes, RefreshKeepsEachSelection)
{
    Editor ed("a b c");
    ed.run("A@b B@c");
    MenuEntry& b = *ed.trees.menu_root->entries[1];
    // The entry is changed directly, as the entry editor does, so the rows stay stale until
    // refreshed.
    b.name = "bee";
    b.icon = ":folder.png";
    // Refreshing in both panes must update the row for b without moving either pane's selection.
    pane_refresh_entry(ed.a, b);
    pane_refresh_entry(ed.b, b);
    ed.check('A');
    ed.check('B');
    EXPECT_EQ(ed.rows('A'), "a *bee c");
    EXPECT_EQ(ed.rows('B'), "a bee *c");
    // The refreshed row carries the new icon, not only the new text.
    EXPECT_EQ(FakeRows::of(ed.rows_a.find(&b))->icon, ":folder.png");  // the new icon

    MenuEntry elsewhere;
    // An entry that belongs to no list has no row in pane A, so the refresh changes nothing.
    pane_refresh_entry(ed.a, elsewhere);  // no row: nothing
    EXPECT_EQ(ed.rows('A'), "a *bee c");
}

// A folder nested 10 000 deep: shown, labelled, climbed, moved and deleted without recursion.
TEST(MenuEditPanes, FolderNestedTenThousandDeep)
{
    constexpr int depth = 10000;
    Editor ed("a");
    MenuList* list = ed.trees.menu_root.get();
    // Each new folder named "d" goes inside the previous one; the chain's top is appended to the
    // root after command a.
    for (int i = 0; i < depth; ++i) list = menu_folder_add(*list, "d", "").children.get();
    menu_entry_add(*list, "bottom", "", false);
    MenuList* deepest = list;
    // Pane B was built before the chain existed, so it is shown again to get a row for the top
    // folder.
    pane_show(ed.b, ed.trees.menu_root.get());

    pane_show(ed.a, deepest);
    ed.check('A');
    EXPECT_EQ(ed.rows('A'), "bottom");
    // The label repeats "/d" once per level, two characters each, which gives 20000 characters.
    ASSERT_EQ(ed.rows_a.label.size(), 2u * depth);
    EXPECT_EQ(ed.rows_a.label.substr(0, 6), "/d/d/d");

    pane_show_parent(ed.a);
    // The parent of the deepest list holds only the last folder "d".
    EXPECT_EQ(ed.rows('A'), "d");
    EXPECT_EQ(ed.rows_a.label.size(), 2u * (depth - 1));

    // The top folder cannot move into its own depths; the bottom command can move to the root.
    ed.run("B@d");
    pane_show(ed.a, deepest);
    // Moving the top folder into pane A's folder, which lies 10000 levels inside it, must do
    // nothing.
    pane_move_across(ed.b);
    EXPECT_EQ(ed.rows('B'), "a *d");
    // Moving bottom across appends it to the root, which pane B shows.
    ed.run("A@bottom A.across");
    EXPECT_EQ(ed.rows('B'), "a *d bottom");

    // Deleting the top folder dissolves 10000 folders that no longer hold any command, so only a
    // reaches the trash.
    ed.run("A=root A@a A.del A@d A.del");
    EXPECT_EQ(dump(*ed.trees.menu_root), "bottom");
    EXPECT_EQ(dump(*ed.trees.trash), "a");
}

// ---- any edits, written and read back, give the same trees ----

// What the menu file keeps of a text: up to a zero byte, at most the longest text a record holds.
std::optional<std::string> stored(const std::optional<std::string>& text)
{
    std::string_view bytes = text ? std::string_view(*text) : std::string_view();
    bytes = bytes.substr(0, bytes.find('\0')).substr(0, menu_file_text_max);
    return std::string(bytes);
}

// The entry as a file gives it back: a command has all four texts, a folder its name and icon, a
// separator an empty name and icon.
std::unique_ptr<MenuEntry> as_stored(const MenuEntry& e)
{
    auto copy = std::make_unique<MenuEntry>();
    copy->kind = e.kind;
    if (e.kind == MenuKind::separator) {
        copy->name = std::string();
        copy->icon = std::string();
        return copy;
    }
    copy->name = stored(e.name);
    copy->icon = stored(e.icon);
    if (e.kind == MenuKind::folder) {
        copy->children = menu_list_new();
        for (const auto& child : e.children->entries) copy->children->entries.push_back(as_stored(*child));
    } else {
        copy->command = stored(e.command);
        copy->origin = stored(e.origin);
    }
    return copy;
}

// The main list and trash a file holding `main` and `trash` reads back as: the trash's folders and
// separators come back at the end of the main list.
void expected_lists(const MenuList& main, const MenuList* trash, MenuList& out_main, MenuList& out_trash)
{
    for (const auto& e : main.entries) out_main.entries.push_back(as_stored(*e));
    if (!trash) return;
    for (const auto& e : trash->entries)
        (e->kind == MenuKind::command ? out_trash : out_main).entries.push_back(as_stored(*e));
}

std::string random_text(std::mt19937& rng)
{
    // Lengths run from 0 to 7, so an edit sometimes draws an empty text and keeps the old one.
    std::string text(rng() % 8, ' ');
    for (char& c : text) c = static_cast<char>(1 + rng() % 255);  // any byte but zero, UTF-8 or not
    return text;
}

// One random button press (or what the entry editor's OK does) on a random pane.
void random_edit(Editor& ed, std::mt19937& rng)
{
    Pane& p = rng() % 2 ? ed.a : ed.b;
    auto& rows = static_cast<FakeRows&>(*p.rows);
    switch (rng() % 16) {
    case 0: pane_show(p, ed.trees.menu_root.get()); break;
    case 1: pane_show(p, ed.trees.trash.get()); break;
    case 2: pane_show(p, ed.trees.left_box.get()); break;
    case 3: pane_show(p, ed.trees.right_box.get()); break;
    case 4: pane_show_parent(p); break;
    case 5: pane_open_selected(p); break;
    // A folder is inserted a third of the time, and otherwise a command or a separator with equal
    // chance.
    case 6: pane_insert_new(p, rng() % 3 == 0 ? new_folder_entry() : rng() % 2 ? new_command_entry()
                                                                                 : new_separator_entry());
        break;
    case 7: pane_move_across(p); break;
    case 8: pane_delete(p); break;
    case 9: pane_move_up(p); break;
    case 10: pane_move_down(p); break;
    case 11: pane_sort(p); break;
    // Only non-empty drawn texts replace old ones, and the command text changes only on commands.
    // Both panes are refreshed because either may show the entry.
    case 12: {  // the entry editor's OK: non-empty texts replace the old ones
        MenuEntry* e = p.selected ? rows.entry_of(p.selected) : nullptr;
        // Separators have no texts to edit, and without a selection there is no entry.
        if (!e || e->kind == MenuKind::separator) break;
        if (std::string t = random_text(rng); !t.empty()) e->name = t;
        if (std::string t = random_text(rng); !t.empty()) e->icon = t;
        if (std::string t = random_text(rng); !t.empty() && e->kind == MenuKind::command) e->command = t;
        for (Pane* q : {&ed.a, &ed.b}) pane_refresh_entry(*q, *e);
        break;
    }
    default:  // a click on a row
        if (!rows.order.empty()) {
            auto it = rows.order.begin();
            // The row is picked by an index below the list size, so the iterator never passes the
            // end.
            std::advance(it, static_cast<long>(rng() % rows.order.size()));
            pane_select(p, *it);
        }
        break;
    }
}

TEST(MenuEditProperty, AnyEditsWrittenAndReadBackGiveTheSameTrees)
{
    // Each seed fixes the whole run of mt19937, so a failure can be replayed from the seed in the
    // trace.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        Editor ed("a F[ b - G[ c ] ] - d", "t", "l");
        // Adds a command whose texts hold bytes above 127, to show that texts round-trip byte for
        // byte.
        menu_entry_add(*ed.trees.menu_root, std::string("Caf\xe9"), std::string("ic\xe9.png"), false).command =
            std::string("run \xff");
        // Both panes are shown again so that their rows include the added entry.
        pane_show(ed.a, ed.trees.menu_root.get());
        pane_show(ed.b, ed.trees.menu_root.get());
        const int steps = static_cast<int>(rng() % 80);
        for (int i = 0; i < steps; ++i) random_edit(ed, rng);
        ed.check('A');
        ed.check('B');

        // The root file carries the trash, and the two box files carry none.
        const struct {
            const MenuList* main;
            const MenuList* trash;
        } files[] = {{ed.trees.menu_root.get(), ed.trees.trash.get()},
                     {ed.trees.left_box.get(), nullptr},
                     {ed.trees.right_box.get(), nullptr}};
        for (const auto& f : files) {
            MenuList want_main, want_trash, got_trash;
            expected_lists(*f.main, f.trash, want_main, want_trash);
            // The encoder always writes the final 'E', so the parse must also report the file as
            // complete.
            const MenuFileParse got = menu_file_parse_checked(menu_file_encode(*f.main, f.trash), got_trash);
            EXPECT_TRUE(got.complete);
            // The message shows only names and structure, so a mismatch in icons or commands shows
            // equal dumps.
            EXPECT_TRUE(menu_tree_equal(*got.main, want_main)) << dump(*got.main) << " != " << dump(want_main);
            EXPECT_TRUE(menu_tree_equal(got_trash, want_trash)) << dump(got_trash) << " != " << dump(want_trash);
        }
    }
}

}  // namespace
}  // namespace vestrik
