// Titles in a script the embedded font lacks, drawn from the font fontconfig finds: the first one in a
// process (fontconfig started, the fallback list sorted, the face read) and every later one (from the
// caches), against a Latin title of the same length in characters.
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/font_match.h"
#include "gfx/resources.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vestrik;

// 日本語のページ - 東京の天気予報 and a Latin title of as many characters.
const std::string kCjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8 - "
                         "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xA4\xA9\xE6\xB0\x97\xE4\xBA\x88\xE5\xA0\xB1";
const std::string kLatin = "Weather page - Tokyo forecast";

const Font& title_font()
{
    font_library_init();
    if (!find_resource(":default"))
        register_resource(":default", embedded_font_data());
    static const Font* font = font_open(":default", 10);
    return *font;
}

void BM_title_cjk_first(benchmark::State& state)
{
    const Font& font = title_font();
    if (font_match_started()) {
        state.SkipWithError("fontconfig already started in this process");
        return;
    }
    TextBitmap out;
    for (auto _ : state) {
        text_render(font, kCjk, out);
        benchmark::DoNotOptimize(out.coverage.data());
    }
    state.counters["fontconfig_queries"] = static_cast<double>(font_match_queries());
}
BENCHMARK(BM_title_cjk_first)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_title_render(benchmark::State& state)
{
    const Font& font = title_font();
    const std::string& title = state.range(0) ? kCjk : kLatin;
    TextBitmap out;
    text_render(font, title, out);  // warm: fallback face open, glyphs cached
    const std::uint64_t queries = font_match_queries();
    for (auto _ : state) {
        text_render(font, title, out);
        benchmark::DoNotOptimize(out.coverage.data());
    }
    state.SetLabel(state.range(0) ? "Japanese" : "Latin");
    state.counters["fontconfig_queries"] = static_cast<double>(font_match_queries() - queries);
}
BENCHMARK(BM_title_render)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
