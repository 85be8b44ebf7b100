// The settings window over a large application menu (64 000 and 200 000 commands at the root): the whole
// opening (the file read, both panes filled, the window mapped) and one pane filled alone, against the
// private Xvfb of micro_scene.h. Rows are made lazily, so the cost is the rows' bookkeeping, not drawing.
#include "menu/menu_file.h"
#include "settings/settings_window.h"

#include "micro_scene.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vestrik;
using namespace vestrik::bench;
namespace fs = std::filesystem;

std::unique_ptr<MenuList> big_menu(int entries)
{
    auto menu = menu_list_new();
    for (int i = 0; i < entries; ++i) {
        MenuEntry& entry = menu_entry_add(*menu, "Application " + std::to_string(i), std::string(), false);
        entry.command = "app" + std::to_string(i);
    }
    return menu;
}

// An application menu file of `entries` commands, written once per count and removed at exit.
class MenuFixture {
public:
    explicit MenuFixture(int entries)
        : path_((fs::temp_directory_path() /
                 ("vestrik-bench-menu-" + std::to_string(::getpid()) + "-" + std::to_string(entries)))
                    .string())
    {
        menu_file_write(path_, *big_menu(entries), nullptr);
    }
    ~MenuFixture() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const MenuFixture& menu_fixture(int entries)
{
    static std::map<int, std::unique_ptr<MenuFixture>> made;
    auto& slot = made[entries];
    if (!slot) slot = std::make_unique<MenuFixture>(entries);
    return *slot;
}

// What a close through the window manager does: the window and everything it holds go.
void close_settings_window()
{
    SettingsWindow* sw = settings_window_current();
    if (!sw) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = sw->window;
    event.xclient.message_type = atoms().wm_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atoms().wm_delete_window);
    dispatch_event(&event);
    TaskbarScene::drain();
}

void BM_settings_open(benchmark::State& state)
{
    if (!scene().ok) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    const int entries = static_cast<int>(state.range(0));
    const std::string& path = menu_fixture(entries).path();
    PanelConfig config;
    for (auto _ : state) {
        SettingsWindow* sw = open_settings_window(display_state().root, 0, 0, ConfigPaths{std::nullopt, path, std::nullopt, std::nullopt}, config,
                                                  nullptr, nullptr);
        XSync(display_state().display, False);
        benchmark::DoNotOptimize(sw);
        state.PauseTiming();
        close_settings_window();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_settings_open)->Arg(64000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One pane showing the root folder again: its rows freed, made and appended, as each pane is at opening.
void BM_settings_pane_fill(benchmark::State& state)
{
    if (!scene().ok) {
        state.SkipWithError("no private Xvfb");
        return;
    }
    const int entries = static_cast<int>(state.range(0));
    const DisplayState& ds = display_state();
    const ::Window window = XCreateSimpleWindow(ds.display, ds.root, 0, 0, kSettingsWidth, kSettingsHeight, 0, 0, 0);
    SurfacePtr surface = surface_create(kSettingsWidth, kSettingsHeight);
    MenuTrees trees;
    trees.menu_root = big_menu(entries);
    LooseRows loose;
    ListPaneRows rows;
    Pane pane;
    const Rect& r = kSettingsLists[0];
    rows.window = window;
    rows.surface = surface.get();
    rows.loose = &loose;
    rows.label = kSettingsLabels[0];
    rows.list = list_create(window, r.x, r.y, r.width, r.height, nullptr, nullptr, &pane);
    pane.other = &pane;
    pane.trees = &trees;
    pane.rows = &rows;
    for (auto _ : state) {
        pane_show(pane, trees.menu_root.get());
        XSync(ds.display, False);
    }
    state.SetItemsProcessed(state.iterations() * entries);
    rows.list.reset();
    XDestroyWindow(ds.display, window);
    TaskbarScene::drain();
}
BENCHMARK(BM_settings_pane_fill)->Arg(64000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
