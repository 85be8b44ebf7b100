// Micro-benchmarks of the text field: giving it a 100 000-character or a 4 MiB text, and one keystroke
// (insert, then BackSpace) at the end of such a text, where the field is scrolled far to the right, or
// in its middle. The 4 MiB runs also report the process's memory: `field_MB` what it holds with the
// field filled (RSS growth), `peak_MB` the most it held on the way (VmHWM growth).
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "settings/text_entry.h"

#include <benchmark/benchmark.h>

#include <fstream>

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

// VmRSS or VmHWM of this process, in MB (10^6 bytes).
double status_mb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            double kib = 0;
            status >> kib;
            return kib * 1024 / 1e6;
        }
    }
    return 0;
}

// Starts a new peak: VmHWM drops to the current RSS.
void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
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
BENCHMARK(BM_text_entry_set_text)->Arg(100)->Arg(100000)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_text_entry_key_at_end)->Arg(100)->Arg(100000)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// A field given a 4 MiB text, then keystrokes in the middle of it (the cells after the cursor move).
void BM_text_entry_key_in_middle(benchmark::State& state)
{
    const std::string text = long_text(static_cast<int>(state.range(0)));
    const double before = status_mb("VmRSS:");
    reset_peak();
    Field field;
    text_entry_set_text(*field.entry, text);
    text_entry_move_cursor(*field.entry, field.entry->count() / 2);
    const std::int32_t x = 'x';
    for (auto _ : state) {
        text_entry_key(*field.entry, 'x', std::span(&x, 1));
        text_entry_key(*field.entry, 0xff08, {});
        benchmark::DoNotOptimize(field.pixels.data());
    }
    state.counters["field_MB"] = status_mb("VmRSS:") - before;
    state.counters["peak_MB"] = status_mb("VmHWM:") - before;
}
BENCHMARK(BM_text_entry_key_in_middle)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
