#include "menu/menu_search.h"

#include "menu/installed_apps.h"

#include <algorithm>
#include <cstdint>
#include <locale.h>
#include <wctype.h>
#include <set>
#include <string>
#include <utility>

namespace vestrik {

namespace {

// Only so much of a text takes part: a name longer than this cannot show in a menu anyway, and a
// hostile file must not make each key cost without bound.
constexpr std::size_t kNameBytes = 1024;
constexpr std::size_t kKeywordBytes = 4096;

enum Rank { kNameStart, kWordStart, kInName, kKeywordStart, kInKeyword, kNoMatch };

// Case mapping of every script, whatever the process's own locale (the panel keeps LC_CTYPE at "C",
// where towlower knows only ASCII). Made once; without it, ASCII alone is folded.
locale_t unicode_ctype()
{
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

std::int32_t fold(std::int32_t c)
{
    if (c < 0)
        return c;
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    const locale_t locale = unicode_ctype();
    return locale ? static_cast<std::int32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

// Strict UTF-8 to folded code points. A byte that does not decode stands for itself as a negative
// value, so it matches only the same byte and never a letter.
std::vector<std::int32_t> folded(std::string_view text, std::size_t max_bytes)
{
    text = text.substr(0, std::min(max_bytes, text.size()));
    std::vector<std::int32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int length = 0;
        std::int32_t c = 0, least = 0;
        if (b < 0x80)
            length = 1, c = b;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2, c = b & 0x1F, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, c = b & 0x0F, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, c = b & 0x07, least = 0x10000;
        bool good = length > 0 && i + length <= text.size();
        for (int k = 1; good && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        good = good && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!good) {
            out.push_back(INT32_MIN | b);
            ++i;
            continue;
        }
        out.push_back(fold(c));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

using Text = std::vector<std::int32_t>;

std::size_t find_in(const Text& text, std::size_t from, std::size_t to, const Text& query)
{
    const auto begin = text.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(to);
    const auto it = std::search(begin, end, query.begin(), query.end());
    return it == end ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

bool word_char(std::int32_t c)
{
    if (c < 0)
        return false;
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const locale_t locale = unicode_ctype();
    return !locale || iswalnum_l(static_cast<wint_t>(c), locale);
}

Rank name_rank(const Text& name, const Text& query)
{
    std::size_t at = find_in(name, 0, name.size(), query);
    if (at == std::string::npos)
        return kNoMatch;
    if (at == 0)
        return kNameStart;
    for (; at != std::string::npos; at = find_in(name, at + 1, name.size(), query))
        if (!word_char(name[at - 1]) && word_char(name[at]))
            return kWordStart;
    return kInName;
}

// Keywords are ';'-separated; a match never runs across two of them.
Rank keyword_rank(const Text& keywords, const Text& query)
{
    Rank best = kNoMatch;
    std::size_t start = 0;
    while (start <= keywords.size() && best != kKeywordStart) {
        const auto from = keywords.begin() + static_cast<std::ptrdiff_t>(start);
        const std::size_t end = static_cast<std::size_t>(std::find(from, keywords.end(), ';') - keywords.begin());
        std::size_t first = start;
        while (first < end && keywords[first] == ' ')
            ++first;
        const std::size_t at = find_in(keywords, first, end, query);
        if (at == first)
            best = kKeywordStart;
        else if (at != std::string::npos)
            best = kInKeyword;
        start = end + 1;
    }
    return best;
}

}  // namespace

std::vector<const MenuEntry*> menu_search(const MenuList& root, std::string_view query, std::size_t limit,
                                          int max_depth, const MenuList* installed)
{
    std::vector<const MenuEntry*> found;
    const Text wanted = folded(query, kKeywordBytes);
    if (wanted.empty() || limit == 0)
        return found;
    // Every match with its rank, in menu order; sorted stably by rank below.
    std::vector<std::pair<Rank, const MenuEntry*>> matches;
    const auto visit = [&](const MenuEntry& entry, int depth) {
        if (entry.kind == MenuKind::folder)
            return depth + 1 < max_depth ? MenuWalk::into : MenuWalk::over;
        if (entry.kind != MenuKind::command || !entry.command || entry.command->empty() ||
            *entry.command == kInstalledAppsCommand)
            return MenuWalk::over;
        Rank rank = name_rank(folded(entry.name.value_or(""), kNameBytes), wanted);
        if (rank == kNoMatch && !entry.keywords.empty())
            rank = keyword_rank(folded(entry.keywords, kKeywordBytes), wanted);
        if (rank != kNoMatch)
            matches.emplace_back(rank, &entry);
        return MenuWalk::over;
    };
    menu_tree_walk(root, [&](const MenuEntry& entry, int depth) {
        // The installed applications where their entry stands (once: they hold no such entry).
        if (installed && entry.kind == MenuKind::command && entry.command == kInstalledAppsCommand)
            menu_tree_walk(*installed, [&](const MenuEntry& inner, int inner_depth) {
                return visit(inner, depth + inner_depth);
            });
        return visit(entry, depth);
    });
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::set<std::pair<std::string_view, std::string_view>> shown;
    for (const auto& [rank, entry] : matches) {
        if (found.size() == limit)
            break;
        const std::string_view name = entry->name ? std::string_view(*entry->name) : std::string_view();
        if (shown.emplace(name, *entry->command).second)
            found.push_back(entry);
    }
    return found;
}

}  // namespace vestrik
