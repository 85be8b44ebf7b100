// The taskbar's answer to one title change: only that window's button is drawn again and copied to the
// screen, against BM_taskbar_draw's whole drawing of the same 100 buttons.
#include "micro_scene.h"

#include "config/config.h"
#include "config/part_settings.h"

#include <benchmark/benchmark.h>

#include <map>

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

// A whole drawing of a full taskbar (100 buttons of the largest width, titles of 40 characters) at
// scale range(0): the same dock and settings at 2 have four times the pixels, twice the font size and
// icon size. Each scale has its own dock and taskbar beside the shared scene's.
void BM_taskbar_draw_scaled(benchmark::State& state)
{
    TaskbarScene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    const int scale = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<Part>> taskbars;
    PanelConfig config;
    config.scale_factor = scale;
    const TaskbarSettings settings = taskbar_settings(config);
    const int height = kPanelHeight * scale;
    const int width = 100 * (settings.max_size + 1);
    std::unique_ptr<Part>& taskbar = taskbars[scale];
    if (!taskbar) {
        const DisplayState& ds = display_state();
        const ::Window dock = XCreateSimpleWindow(ds.display, ds.root, 0, 768 - height, kPanelWidth,
                                                  static_cast<unsigned>(height), 0, 0, 0);
        const DockPlacement placement{{0, 768 - height, kPanelWidth, height}, PanelEdge::kBottom,
                                      {0, 0, kPanelWidth, 768}};
        taskbar = taskbar_new(PartContext{dock, height, 0xEDEDED, placement, {}}, settings, {});
    }
    s.clients->set_titles(40);
    taskbar->resize(width);
    TaskbarScene::drain();
    for (auto _ : state) {
        taskbar->window_changed(kWindowListed);
        taskbar->redraw_dirty();
    }
    state.counters["pixels"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_taskbar_draw_scaled)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
