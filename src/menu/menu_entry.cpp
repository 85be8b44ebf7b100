#include "menu/menu_entry.h"

#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace vestrik {
namespace {

// Names past this many characters sort by their beginning: a name of megabytes must not cost megabytes
// of wide characters at every comparison.
constexpr std::size_t kCollateMaxChars = 4096;

char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The character classes of the collating locale. The program may set LC_COLLATE alone, and then the
// global LC_CTYPE (the C locale) would fold only ASCII letters; a name's accented capitals must fold as
// the collating language folds them. Kept for the last locale name asked for; null when the name gives
// no locale, and then the global one folds.
locale_t case_locale(const char* collate_name)
{
    struct Cached {
        std::string name;
        locale_t locale = nullptr;
        bool made = false;
        ~Cached()
        {
            if (locale) ::freelocale(locale);
        }
    };
    static Cached cached;
    if (!cached.made || cached.name != collate_name) {
        if (cached.locale) ::freelocale(cached.locale);
        cached.name = collate_name;
        cached.locale = ::newlocale(LC_CTYPE_MASK, collate_name, static_cast<locale_t>(nullptr));
        cached.made = true;
    }
    return cached.locale;
}

// Length of the UTF-8 sequence at the start of `s` and its code point, or 0 when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_decode(std::string_view s, char32_t& out)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    std::size_t length;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    char32_t value = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i > 1 && (byte(i) & 0xc0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3f);
    }
    out = value;
    return length;
}

// `text` as lower-case wide characters ending in L'\0', in `out` (reused between calls).
void fold_wide(std::string_view text, std::wstring& out, locale_t ctype)
{
    out.clear();
    while (!text.empty() && out.size() < kCollateMaxChars && text.front() != '\0') {
        char32_t c;
        std::size_t used = utf8_decode(text, c);
        if (used == 0) {
            c = U'\ufffd';
            used = 1;
        }
        text.remove_prefix(used);
        const auto wide = static_cast<wint_t>(c);
        out.push_back(static_cast<wchar_t>(ctype ? ::towlower_l(wide, ctype) : std::towlower(wide)));
    }
}

}  // namespace

bool menu_name_less(std::string_view a, std::string_view b)
{
    const char* collate = std::setlocale(LC_COLLATE, nullptr);
    if (collate == nullptr || std::strcmp(collate, "C") == 0 || std::strcmp(collate, "POSIX") == 0) {
        // Byte order up to the same limits as below; a NUL byte ends a name there too.
        a = a.substr(0, std::min(a.find('\0'), kCollateMaxChars));
        b = b.substr(0, std::min(b.find('\0'), kCollateMaxChars));
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(fold_ascii(x)) < static_cast<unsigned char>(fold_ascii(y));
        });
    }
    static std::wstring wide_a, wide_b;  // kept between calls: a sort makes thousands on one thread
    const locale_t ctype = case_locale(collate);
    fold_wide(a, wide_a, ctype);
    fold_wide(b, wide_b, ctype);
    return std::wcscoll(wide_a.c_str(), wide_b.c_str()) < 0;
}

MenuList::~MenuList()
{
    // Detach every nested list before it dies, so each destructor below meets entries without children
    // and the depth of the tree never turns into depth of the stack.
    std::vector<std::unique_ptr<MenuList>> pending;
    for (auto& entry : entries)
        if (entry && entry->children) pending.push_back(std::move(entry->children));
    while (!pending.empty()) {
        std::unique_ptr<MenuList> list = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : list->entries)
            if (entry && entry->children) pending.push_back(std::move(entry->children));
    }
}

std::unique_ptr<MenuList> menu_list_new()
{
    return std::make_unique<MenuList>();
}

MenuEntry& menu_entry_add(MenuList& list, std::optional<std::string> name, std::optional<std::string> icon,
                          bool sorted)
{
    auto entry = std::make_unique<MenuEntry>();
    entry->name = std::move(name);
    entry->icon = std::move(icon);
    auto where = list.entries.end();
    if (sorted) {
        const std::string_view key = entry->name ? std::string_view(*entry->name) : std::string_view();
        where = std::find_if(list.entries.begin(), list.entries.end(), [key](const auto& other) {
            const std::string_view other_name = other->name ? std::string_view(*other->name) : std::string_view();
            return menu_name_less(key, other_name);
        });
    }
    return **list.entries.insert(where, std::move(entry));
}

MenuEntry& menu_folder_add(MenuList& list, std::optional<std::string> name, std::optional<std::string> icon)
{
    MenuEntry& folder = menu_entry_add(list, std::move(name), std::move(icon), false);
    folder.kind = MenuKind::folder;
    folder.children = menu_list_new();
    return folder;
}

std::optional<std::size_t> menu_list_index(const MenuList& list, const MenuEntry* entry)
{
    const auto it = std::find_if(list.entries.begin(), list.entries.end(),
                                 [entry](const auto& candidate) { return candidate.get() == entry; });
    if (it == list.entries.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.entries.begin());
}

std::unique_ptr<MenuEntry> menu_list_take(MenuList& list, const MenuEntry* entry)
{
    const auto index = menu_list_index(list, entry);
    if (!index) return nullptr;
    const auto it = list.entries.begin() + static_cast<std::ptrdiff_t>(*index);
    std::unique_ptr<MenuEntry> taken = std::move(*it);
    list.entries.erase(it);
    return taken;
}

bool menu_tree_equal(const MenuList& a, const MenuList& b)
{
    std::vector<std::pair<const MenuList*, const MenuList*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->entries.size() != y->entries.size()) return false;
        for (std::size_t i = 0; i < x->entries.size(); ++i) {
            const MenuEntry& p = *x->entries[i];
            const MenuEntry& q = *y->entries[i];
            if (p.kind != q.kind || p.name != q.name || p.icon != q.icon || p.command != q.command ||
                p.origin != q.origin || (p.children == nullptr) != (q.children == nullptr))
                return false;
            if (p.children) pending.emplace_back(p.children.get(), q.children.get());
        }
    }
    return true;
}

std::size_t menu_tree_count(const MenuList& list)
{
    std::size_t count = 0;
    menu_tree_walk(list, [&count](const MenuEntry&, int) {
        ++count;
        return MenuWalk::into;
    });
    return count;
}

}  // namespace vestrik
