#include "gfx/font_match.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vestrik {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Beyond this many remembered code points a list forgets them all and asks again as needed, so a
// stream of titles in ever new characters cannot grow the cache without end.
constexpr std::size_t kMaxCachedCodepoints = 8192;

// The names fontconfig's own configuration resolves to whatever the system prefers; a match under
// another family name is what such a name asks for.
constexpr std::array<std::string_view, 10> kGenericFamilies = {
    "sans-serif", "sans", "serif", "monospace", "mono", "system-ui", "cursive", "fantasy", "emoji", "math"};

struct Candidate {
    int file = 0;                      // id in `files`
    const FcCharSet* charset = nullptr;  // owned by the list's font set
};

// Fontconfig's fonts for one main font, best first, and what each code point asked so far went to.
struct FallbackList {
    FontSetPtr set;
    std::vector<Candidate> candidates;
    std::unordered_map<std::int32_t, int> covered_by;  // code point -> file id, -1 for none
};

bool started = false;
bool usable = false;
std::uint64_t queries = 0;

std::vector<FontFile> files;           // by id
std::vector<bool> unusable;            // by id
std::map<std::pair<std::string, int>, int> file_ids;
std::map<std::string, std::optional<FontFile>, std::less<>> patterns;
std::map<std::string, FallbackList, std::less<>> lists;

bool start()
{
    if (!started) {
        started = true;
        usable = FcInit() == FcTrue && FcConfigGetCurrent() != nullptr;
    }
    return usable;
}

int file_id(const std::string& path, int index)
{
    const auto [it, added] = file_ids.emplace(std::pair(path, index), static_cast<int>(files.size()));
    if (added) {
        files.push_back({path, index});
        unusable.push_back(false);
    }
    return it->second;
}

std::optional<FontFile> font_of(const FcPattern* font)
{
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path)
        return std::nullopt;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    return FontFile{reinterpret_cast<const char*>(path), index};
}

// Family names compare as fontconfig compares them: without case and without blanks.
bool same_family(std::string_view a, std::string_view b)
{
    const auto next = [](std::string_view s, std::size_t& i) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        return i < s.size() ? std::tolower(static_cast<unsigned char>(s[i++])) : -1;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        const int x = next(a, i);
        const int y = next(b, j);
        if (x != y)
            return false;
        if (x < 0)
            return true;
    }
}

bool has_family(const FcPattern* font, std::string_view family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (name && same_family(reinterpret_cast<const char*>(name), family))
            return true;
    return false;
}

// The font fontconfig would choose for a parsed pattern, or null.
PatternPtr best_match(const FcPattern* parsed)
{
    PatternPtr pattern(FcPatternDuplicate(parsed));
    if (!pattern)
        return nullptr;
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    ++queries;
    FcResult result = FcResultNoMatch;
    return PatternPtr(FcFontMatch(nullptr, pattern.get(), &result));
}

std::optional<FontFile> match_pattern(const std::string& text)
{
    if (!start())
        return std::nullopt;
    PatternPtr parsed(FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str())));
    if (!parsed)
        return std::nullopt;
    PatternPtr match = best_match(parsed.get());
    std::optional<FontFile> chosen = match ? font_of(match.get()) : std::nullopt;
    FcChar8* family = nullptr;
    if (!chosen || FcPatternGetString(parsed.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return chosen;
    const std::string_view wanted = reinterpret_cast<const char*>(family);
    if (has_family(match.get(), wanted))
        return chosen;
    for (std::string_view generic : kGenericFamilies)
        if (same_family(wanted, generic))
            return chosen;
    // A family fontconfig does not know changes nothing about the choice: compare with the match for the
    // same pattern without it. An alias ("Helvetica" for its metric twin) does change it.
    PatternPtr nameless(FcPatternDuplicate(parsed.get()));
    if (!nameless)
        return chosen;
    FcPatternDel(nameless.get(), FC_FAMILY);
    const PatternPtr other = best_match(nameless.get());
    const std::optional<FontFile> without = other ? font_of(other.get()) : std::nullopt;
    if (without && without->path == chosen->path && without->index == chosen->index)
        return std::nullopt;
    return chosen;
}

bool is_true(const FcPattern* font, const char* object, bool absent)
{
    FcBool value = FcFalse;
    if (FcPatternGetBool(font, object, 0, &value) != FcResultMatch)
        return absent;
    return value == FcTrue;
}

FallbackList& fallback_list(std::string_view key)
{
    auto it = lists.find(key);
    if (it != lists.end())
        return it->second;
    FallbackList& list = lists.emplace(std::string(key), FallbackList{}).first->second;
    if (!start())
        return list;
    PatternPtr pattern(key.empty() ? FcPatternCreate()
                                   : FcNameParse(reinterpret_cast<const FcChar8*>(std::string(key).c_str())));
    if (!pattern)
        return list;
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    ++queries;
    FcResult result = FcResultNoMatch;
    // Untrimmed: trimming drops fonts whose coverage earlier ones already give, and an earlier colour
    // font that is passed over here could then hide the monochrome font that would draw the character.
    list.set.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!list.set)
        return list;
    for (int i = 0; i < list.set->nfont; ++i) {
        const FcPattern* font = list.set->fonts[i];
        FcCharSet* charset = nullptr;
        // Colour emoji fonts hold bitmap strikes in colour: passed over for a monochrome font, which
        // the renderer draws at the line's size like any other text.
        if (is_true(font, FC_COLOR, false) || !is_true(font, FC_SCALABLE, true) ||
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
            continue;
        if (const std::optional<FontFile> file = font_of(font))
            list.candidates.push_back({file_id(file->path, file->index), charset});
    }
    return list;
}

}  // namespace

std::optional<FontFile> font_match_pattern(std::string_view pattern)
{
    auto it = patterns.find(pattern);
    if (it == patterns.end())
        it = patterns.emplace(std::string(pattern), match_pattern(std::string(pattern))).first;
    return it->second;
}

int font_match_codepoint(std::string_view pattern, std::int32_t cp)
{
    if (cp < 0)
        return -1;
    FallbackList& list = fallback_list(pattern);
    if (const auto it = list.covered_by.find(cp); it != list.covered_by.end())
        return it->second;
    if (list.covered_by.size() >= kMaxCachedCodepoints)
        list.covered_by.clear();
    int found = -1;
    if (!list.candidates.empty()) {
        ++queries;
        for (const Candidate& c : list.candidates) {
            if (!unusable[c.file] && FcCharSetHasChar(c.charset, static_cast<FcChar32>(cp))) {
                found = c.file;
                break;
            }
        }
    }
    list.covered_by.emplace(cp, found);
    return found;
}

const FontFile& font_match_file(int id)
{
    return files.at(static_cast<std::size_t>(id));
}

void font_match_unusable(int id)
{
    if (id < 0 || static_cast<std::size_t>(id) >= files.size())
        return;
    unusable[id] = true;
    for (auto& [key, list] : lists)
        std::erase_if(list.covered_by, [id](const auto& entry) { return entry.second == id; });
}

std::uint64_t font_match_queries()
{
    return queries;
}

bool font_match_started()
{
    return started;
}

}  // namespace vestrik
