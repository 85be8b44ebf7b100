// Micro-benchmarks of the text field: giving it a 100 000-character text, and one keystroke (insert,
// then BackSpace) at the end of such a text, where the field is scrolled far to the right.
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "settings/text_entry.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vestrik;

constexpr int kCanvasWidth = 400;
constexpr int kCanvasHeight = 30;

std::string long_text(int characters)
{
    std::string text;
    for (int i = 0; i < characters; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

struct Field {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kCanvasWidth * kCanvasHeight);
    TextEntryPtr entry;

    Field()
    {
        font_library_init();
        if (!find_resource(":default"))
            register_resource(":default", embedded_font_data());
        entry = text_entry_create(TextEntryCanvas{pixels.data(), kCanvasWidth, kCanvasHeight, {}}, 4, 4, 380,
                                  22, "", 1);
    }
};

void BM_text_entry_set_text(benchmark::State& state)
{
    Field field;
    const std::string text = long_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        text_entry_set_text(*field.entry, text);
        benchmark::DoNotOptimize(field.entry->cells.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_text_entry_set_text)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_text_entry_key_at_end(benchmark::State& state)
{
    Field field;
    text_entry_set_text(*field.entry, long_text(static_cast<int>(state.range(0))));
    const std::int32_t x = 'x';
    for (auto _ : state) {
        text_entry_key(*field.entry, 'x', std::span(&x, 1));
        text_entry_key(*field.entry, 0xff08, {});   // BackSpace: the same length every round
        benchmark::DoNotOptimize(field.pixels.data());
    }
}
BENCHMARK(BM_text_entry_key_at_end)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
