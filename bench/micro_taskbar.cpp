// The taskbar's answer to one title change: only that window's button is drawn again and copied to the
// screen, against BM_taskbar_draw's whole drawing of the same 100 buttons.
#include "micro_scene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vestrik;
using namespace vestrik::bench;

// One title change per iteration, on a different window each time; the title itself comes from the
// client table's cache, so this is the drawing and the request that copies the button.
void BM_taskbar_title_change(benchmark::State& state)
{
    TaskbarScene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    s.clients->set_titles(40);
    s.taskbar->resize(static_cast<int>(state.range(0)));
    TaskbarScene::drain();
    std::size_t i = 0;
    for (auto _ : state) {
        s.taskbar->window_retitled(s.clients->window(i));
        s.taskbar->redraw_dirty();
        i = (i + 1) % 100;
        if (i == 0) {
            // The Expose events of the redisplayed buttons, as the main loop would serve them.
            state.PauseTiming();
            TaskbarScene::drain();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_taskbar_title_change)->ArgName("width")->Arg(kPanelWidth)->Arg(100 * 151)->Unit(benchmark::kMicrosecond);

}  // namespace
