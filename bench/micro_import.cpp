// Desktop entry import: a first scan of 2 000, 10 000 and 20 000 entries with three icon directories
// (the cost must grow no faster than n log n), and the second scan of 2 000 that finds every command
// already known. The panel's live menu of installed applications: a read of the same 2 000 entries, and
// the check for changes over ten directories that runs while nothing changes. Files live in temporary
// directories made once per count.
#include "menu/desktop_import.h"
#include "menu/installed_apps.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vestrik;
namespace fs = std::filesystem;

constexpr int kEntries = 2000;   // the second scan's

const char* const kCategories[] = {"Utility;TextEditor;", "GTK;Graphics;Viewer;", "AudioVideo;Player;",
                                   "Network;WebBrowser;", "Development;IDE;", "Game;LogicGame;",
                                   "Settings;DesktopSettings;", "X-Unknown;", "Education;"};

// Applications, with icons spread the way themes do: a quarter with a 16x16 in the first theme, a quarter
// at larger sizes across themes, a quarter only in the last theme, a quarter nowhere (the most probes).
struct ImportFixture {
    fs::path root;
    std::string apps;
    std::vector<std::string> icon_dirs;

    explicit ImportFixture(int entries)
    {
        root = fs::temp_directory_path() /
               ("vestrik-bench-import-" + std::to_string(::getpid()) + "-" + std::to_string(entries));
        apps = (root / "applications").string();
        fs::create_directories(apps);
        for (const char* theme : {"hicolor", "Tango", "Adwaita"}) icon_dirs.push_back((root / theme).string());
        const auto icon = [&](int dir, int size, int i) {
            const fs::path path = fs::path(icon_dirs[static_cast<std::size_t>(dir)]) /
                                  (std::to_string(size) + "x" + std::to_string(size)) / "apps";
            fs::create_directories(path);
            std::ofstream(path / ("app" + std::to_string(i) + ".png")) << "png";
        };
        for (int i = 0; i < entries; ++i) {
            switch (i % 4) {
            case 0: icon(0, 16, i); break;
            case 1: icon(0, 48, i); icon(1, 256, i); icon(2, 32, i); break;
            case 2: icon(2, 64, i); break;
            default: break;
            }
            std::ofstream(apps + "/app" + std::to_string(i) + ".desktop")
                << "[Desktop Entry]\nType=Application\nName=Application " << i << "\nName[de]=Anwendung " << i
                << "\nComment=Does the thing number " << i << "\nExec=app" << i << " %U\nIcon=app" << i
                << "\nCategories=" << kCategories[i % std::size(kCategories)] << "\nTerminal=false\n";
        }
    }
    ~ImportFixture() { fs::remove_all(root); }
};

const ImportFixture& fixture(int entries)
{
    static std::map<int, std::unique_ptr<ImportFixture>> made;
    auto& slot = made[entries];
    if (!slot) slot = std::make_unique<ImportFixture>(entries);
    return *slot;
}

void BM_import_first_scan(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const auto& f = fixture(entries);
    for (auto _ : state) {
        MenuList root, trash;
        import_desktop_entries({f.apps}, f.icon_dirs, root, trash);
        benchmark::DoNotOptimize(root.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_import_first_scan)->Arg(kEntries)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_import_second_scan(benchmark::State& state)
{
    const auto& f = fixture(kEntries);
    MenuList root, trash;
    import_desktop_entries({f.apps}, f.icon_dirs, root, trash);
    for (auto _ : state) {
        import_desktop_entries({f.apps}, f.icon_dirs, root, trash);
        benchmark::DoNotOptimize(root.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_import_second_scan)->Unit(benchmark::kMillisecond);

void BM_installed_apps_read(benchmark::State& state)
{
    const auto& f = fixture(kEntries);
    for (auto _ : state) {
        InstalledApps apps({f.apps});
        benchmark::DoNotOptimize(apps.folders().entries.data());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_installed_apps_read)->Unit(benchmark::kMillisecond);

// Ten application directories as a desktop has them: a few of them with a subdirectory, two missing.
// Their times lie in the past, as those of installed directories do (one modified a moment ago is
// read again once).
struct TenDirectories {
    fs::path root = fs::temp_directory_path() / ("vestrik-bench-apps-" + std::to_string(::getpid()));
    std::vector<std::string> dirs;

    TenDirectories()
    {
        for (int i = 0; i < 10; ++i) {
            const fs::path dir = root / std::to_string(i) / "applications";
            dirs.push_back(dir.string());
            if (i >= 8) continue;
            fs::create_directories(i % 3 == 0 ? dir / "kde4" : dir);
            for (int j = 0; j < 20; ++j)
                std::ofstream(dir / ("app" + std::to_string(j) + ".desktop")) << "Name=App\nExec=app\n";
        }
        const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        for (const auto& item : fs::recursive_directory_iterator(root))
            if (item.is_directory()) ::utimensat(AT_FDCWD, item.path().c_str(), past, 0);
    }
    ~TenDirectories() { fs::remove_all(root); }
};

void BM_installed_apps_changed(benchmark::State& state)
{
    static const TenDirectories f;
    InstalledApps apps(f.dirs);
    apps.folders();
    for (auto _ : state) benchmark::DoNotOptimize(apps.changed());
    if (apps.changed()) state.SkipWithError("the directories changed while nothing changed them");
}
BENCHMARK(BM_installed_apps_changed)->Unit(benchmark::kMicrosecond);

}  // namespace
