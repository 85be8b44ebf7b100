// Micro-benchmarks of the hot paths: text rendering, the blits of coverage and images, icon shrinking,
// the window-id index, and a whole taskbar drawing with 100 buttons (against a private Xvfb that this
// program starts for itself and stops at exit).
#include "core/atoms.h"
#include "core/display.h"
#include "core/event.h"
#include "core/surface.h"
#include "gfx/draw.h"
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/resources.h"
#include "gfx/scale.h"
#include "panel/client_tree.h"
#include "panel/slot.h"
#include "panel/taskbar.h"

#include "micro_scene.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vestrik;
using namespace vestrik::bench;

const std::string kTitle40 = "Mozilla Firefox - The quick brown fox 40";  // 40 characters

void BM_text_render(benchmark::State& state)
{
    const vestrik::Font& font = *default_font();
    TextBitmap out;
    for (auto _ : state) {
        text_render(font, kTitle40, out);
        benchmark::DoNotOptimize(out.coverage.data());
    }
}
BENCHMARK(BM_text_render);

void BM_draw_coverage(benchmark::State& state)
{
    std::vector<std::uint32_t> dst(kPanelWidth * kPanelHeight);
    std::vector<std::uint8_t> src(kPanelWidth * kPanelHeight);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(i * 7);
    for (auto _ : state) {
        draw_coverage(dst.data(), kPanelWidth, kPanelHeight, 0, 0, src.data(), kPanelWidth, kPanelHeight, 0, 0,
                      0x000000, 0xEDEDED, kPanelWidth, kPanelHeight);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPanelWidth * kPanelHeight);
}
BENCHMARK(BM_draw_coverage);

void BM_draw_image(benchmark::State& state)
{
    std::vector<std::uint32_t> dst(kPanelWidth * kPanelHeight);
    std::vector<std::uint32_t> src(kPanelWidth * kPanelHeight);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint32_t>(i * 2654435761u);  // every alpha and colour
    for (auto _ : state) {
        draw_image(dst.data(), kPanelWidth, kPanelHeight, 0, 0, src.data(), kPanelWidth, kPanelHeight, 0, 0,
                   kPanelWidth, kPanelHeight, 0xEDEDED);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kPanelWidth * kPanelHeight);
}
BENCHMARK(BM_draw_image);

void BM_shrink_image(benchmark::State& state)
{
    Image src;
    src.width = 256;
    src.height = 256;
    src.owned.resize(256 * 256);
    for (std::size_t i = 0; i < src.owned.size(); ++i)
        src.owned[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
    for (auto _ : state) {
        auto out = shrink_image(src, 16, 16);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_shrink_image);

// Ids as a server hands them to clients: a client base in the high bits, a counter below.
std::uint64_t window_id(int i)
{
    return 0x1400000u + static_cast<std::uint64_t>(i % 250) + (static_cast<std::uint64_t>(i / 250) << 21);
}

void BM_critbit_find(benchmark::State& state)
{
    CritBitTree<int> tree;
    constexpr int kIds = 1000;
    for (int i = 0; i < kIds; ++i)
        tree.insert(window_id(i), std::make_unique<int>(i));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.find(window_id(i)));
        i = (i + 1) % kIds;
    }
}
BENCHMARK(BM_critbit_find);

// One whole drawing of the taskbar with 100 buttons, titles of range(0) characters, range(1) pixels wide:
// the cached client records answer everything but the client list, the desktop and the active window.
void BM_taskbar_draw(benchmark::State& state)
{
    TaskbarScene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    s.clients->set_titles(static_cast<std::size_t>(state.range(0)));
    s.taskbar->resize(static_cast<int>(state.range(1)));
    TaskbarScene::drain();
    // A whole drawing, and the one request that shows it.
    for (auto _ : state) {
        s.taskbar->window_changed(kWindowListed);
        s.taskbar->redraw_dirty();
    }
    state.counters["buttons"] = 100;
}
// Titles of 40 and 4000 characters; a 1024-pixel taskbar, where 100 buttons leave no room for titles,
// and one of 100 full 150-pixel buttons, where every title shows its first 124 pixels.
BENCHMARK(BM_taskbar_draw)
    ->ArgNames({"title", "width"})
    ->Args({40, kPanelWidth})
    ->Args({4000, kPanelWidth})
    ->Args({40, 100 * 151})
    ->Args({4000, 100 * 151})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
