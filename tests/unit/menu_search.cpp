#include <gtest/gtest.h>

#include "menu/menu_search.h"

#include <string>
#include <vector>

namespace vestrik {
namespace {

MenuEntry& command(MenuList& list, std::string name, std::string cmd, std::string keywords = "")
{
    MenuEntry& entry = menu_entry_add(list, std::move(name), std::nullopt, false);
    entry.command = std::move(cmd);
    entry.keywords = std::move(keywords);
    return entry;
}

std::vector<std::string> names(const std::vector<const MenuEntry*>& found)
{
    std::vector<std::string> out;
    for (const MenuEntry* entry : found)
        out.push_back(entry->name.value_or("?"));
    return out;
}

// A menu of a few folders, as a user's file and the installed applications make it.
class MenuSearch : public ::testing::Test {
protected:
    MenuSearch()
    {
        command(root, "Shredder", "shred");
        command(root, "Terminal", "xterm", "shell;prompt;command;");
        MenuList& office = *menu_folder_add(root, std::string("Office"), std::nullopt).children;
        command(office, "Text Editor", "edit", "text;write;notes");
        command(office, "Spreadsheet", "calc", "table;sheet");
        command(office, "Contacts", "contacts");
        MenuList& deeper = *menu_folder_add(office, std::string("Tools"), std::nullopt).children;
        command(deeper, "Screenshot", "shot", "print;capture");
        command(deeper, "Settings", "");   // no command: never found
        menu_entry_add(root, std::string(), std::nullopt, false).kind = MenuKind::separator;
        command(root, "Web Browser", "browser", "internet;www;");
        command(root, "Ärger Über Öl", "umlauts");
        command(root, "Файлы", "files", "explorer");
    }

    MenuList root;
};

TEST_F(MenuSearch, RanksNameStartThenWordThenInsideThenKeywords)
{
    const struct {
        const char* query;
        std::vector<std::string> want;
    } cases[] = {
        {"te", {"Terminal", "Text Editor", "Web Browser"}},
        // A word of a name beats a name that holds the text earlier in the menu.
        {"ed", {"Text Editor", "Shredder"}},
        {"s", {"Shredder", "Spreadsheet", "Screenshot", "Contacts", "Web Browser", "Terminal", "Text Editor"}},
        {"sh", {"Shredder", "Spreadsheet", "Screenshot", "Terminal"}},
        {"browser", {"Web Browser"}},
        {"bro", {"Web Browser"}},
        {"www", {"Web Browser"}},
        {"net", {"Web Browser"}},
        {"PROMPT", {"Terminal"}},
        {"capture", {"Screenshot"}},
        {"zzz", {}},
        {"", {}},
        // A match never runs across two keywords.
        {"shell;prompt", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(menu_search(root, c.query, 20)), c.want) << "query \"" << c.query << "\"";
}

TEST_F(MenuSearch, FoldsCaseOfUtf8Letters)
{
    const struct {
        const char* query;
        std::vector<std::string> want;
    } cases[] = {
        {"ärger", {"Ärger Über Öl"}},
        {"ÜBER", {"Ärger Über Öl"}},
        {"öl", {"Ärger Über Öl"}},
        {"файл", {"Файлы"}},
        {"ФАЙЛЫ", {"Файлы"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(menu_search(root, c.query, 20)), c.want) << "query \"" << c.query << "\"";
}

TEST_F(MenuSearch, LimitKeepsTheBestAndDuplicatesShowOnce)
{
    EXPECT_EQ(names(menu_search(root, "s", 2)), (std::vector<std::string>{"Shredder", "Spreadsheet"}));
    EXPECT_TRUE(menu_search(root, "s", 0).empty());
    // The same application listed twice (the user's folder and the installed ones): the better match
    // stays, the other goes, and a different command of the same name is kept.
    command(root, "Terminal", "xterm", "console");
    command(root, "Terminal", "other-term");
    const std::vector<const MenuEntry*> found = menu_search(root, "term", 20);
    ASSERT_EQ(names(found), (std::vector<std::string>{"Terminal", "Terminal"}));
    EXPECT_EQ(*found[0]->command, "xterm");
    EXPECT_EQ(*found[1]->command, "other-term");
    EXPECT_EQ(found[0], root.entries[1].get());
}

TEST(MenuSearchInput, InvalidBytesAreSafeAndMatchOnlyThemselves)
{
    MenuList root;
    command(root, std::string("bad\xff\xfe name\xc3", 12), "bad");
    command(root, std::string("\xe2\x82", 2), "cut");   // a character cut short
    command(root, "plain", "plain");
    EXPECT_EQ(names(menu_search(root, "name", 20)).size(), 1u);
    EXPECT_EQ(menu_search(root, "\xff", 20).size(), 1u);
    EXPECT_EQ(menu_search(root, "\xe2", 20).size(), 1u);
    EXPECT_TRUE(menu_search(root, "\xc3\xbf", 20).empty());   // U+00FF is not the byte 0xFF
    EXPECT_TRUE(menu_search(root, "\xed\xa0\x80", 20).empty());   // an encoded surrogate matches no letter
}

TEST(MenuSearchInput, DeepTreesAreBoundedAndLongTextsCostOnlyTheirHead)
{
    MenuList root;
    MenuList* list = &root;
    for (int depth = 0; depth < 5000; ++depth) {
        command(*list, "level " + std::to_string(depth), "run");
        list = menu_folder_add(*list, std::string("deeper"), std::nullopt).children.get();
    }
    // Folders below the limit are not entered, however deep the file goes.
    const std::vector<const MenuEntry*> found = menu_search(root, "level", 100000);
    EXPECT_EQ(found.size(), static_cast<std::size_t>(kMenuSearchMaxDepth));
    EXPECT_EQ(menu_search(root, "level", 100000, 3).size(), 3u);

    MenuList big;
    command(big, std::string(1 << 20, 'a') + "needle", "long");
    EXPECT_TRUE(menu_search(big, "needle", 20).empty());
    EXPECT_EQ(menu_search(big, "aaa", 20).size(), 1u);
}

}  // namespace
}  // namespace vestrik
