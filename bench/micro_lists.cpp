// Micro-benchmarks of the directory selector's listing: reading, statting, filtering and sorting a
// directory of 50 000 entries (made once in a temporary directory, removed at exit), and sorting alone.
#include "settings/dir_selector.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace vestrik;
namespace fs = std::filesystem;

constexpr int kEntries = 50000;

// 45 000 files (a tenth of them ending in ".png") and 5 000 directories, with names in no order.
class BigDirectory {
public:
    BigDirectory()
    {
        // mkdtemp fills in the trailing XXXXXX in place, so it is handed the string's own writable
        // buffer, and the created name is then copied into path_.
        std::string pattern = (fs::temp_directory_path() / "vestrik-bench-dir-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        // A fixed seed gives the same names on every run, and the random hex prefix leaves the
        // names unordered by index, while the index suffix keeps them unique even when two random
        // values repeat.
        std::mt19937 random(7);
        for (int i = 0; i < kEntries; ++i) {
            char name[64];
            // Each name is eight hex digits, a dash, the index and an extension, at most 8+1+5+4
            // characters plus NUL, well inside 64 bytes.
            std::snprintf(name, sizeof name, "%08x-%d%s", static_cast<unsigned>(random()), i,
                          i % 10 == 0 ? ".png" : ".txt");
            // Indices ending in 5 never end in 0, so directories are always named ".txt" and the
            // ".png" filter matches only files.
            if (i % 10 == 5)
                fs::create_directory(path_ + "/" + name);
            else
                std::ofstream(path_ + "/" + name).put('x');
        }
    }
    ~BigDirectory()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const BigDirectory& big_directory()
{
    // The directory is built on the first call only, and its destructor removes it at program
    // exit.
    static const BigDirectory dir;
    return dir;
}

void BM_dir_read_50000(benchmark::State& state)
{
    const std::string& path = big_directory().path();
    // Argument 0 reads everything; any other value keeps only ".png" names.
    const DirFilters filters = state.range(0) ? DirFilters(std::vector<std::string>{".png"}) : std::nullopt;
    for (auto _ : state) {
        auto entries = dir_read(path, 0, filters, 22);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_dir_read_50000)->Arg(0)->Arg(1)->ArgName("png_filter")->Unit(benchmark::kMillisecond);

void BM_dir_sort_50000(benchmark::State& state)
{
    auto listed = dir_read(big_directory().path(), 0, std::nullopt, 22);
    // The listing is read once outside the loop and then shuffled with a fixed seed, so every
    // iteration sorts the same unordered arrangement.
    std::vector<DirEntry> shuffled = std::move(*listed);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (auto _ : state) {
        // Copying the shuffled vector is left out of the timing, so only the sort is measured.
        state.PauseTiming();
        std::vector<DirEntry> entries = shuffled;
        state.ResumeTiming();
        std::sort(entries.begin(), entries.end(), dir_entry_less);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_dir_sort_50000)->Unit(benchmark::kMillisecond);

}  // namespace
