// What one title in a script the built-in font lacks costs in private memory (USS = Private_Clean +
// Private_Dirty of /proc/self/smaps_rollup), for the life of the process: the built-in font with a Latin
// title drawn; fontconfig started with its fallback list sorted; then "中文" drawn (the fallback face
// opened, two glyphs rendered); then more drawings of Latin titles only, as the taskbar makes after that
// window closed.
//
//   build-bench/bench/vestrik_bench_cjk_memory [later-drawings]
#include "gfx/embedded_font.h"
#include "gfx/font.h"
#include "gfx/font_match.h"
#include "gfx/resources.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace vestrik;

struct Memory {
    long rss = 0;  // KiB
    long pss = 0;
    long uss = 0;
};

Memory memory_now()
{
    Memory m;
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {  // the first line names the range, the rest are "Key:   123 kB"
        char key[64];
        long value = 0;
        if (std::sscanf(line.c_str(), "%63s %ld", key, &value) != 2) continue;
        const std::string k = key;
        if (k == "Rss:") m.rss = value;
        else if (k == "Pss:") m.pss = value;
        else if (k == "Private_Clean:" || k == "Private_Dirty:") m.uss += value;
    }
    return m;
}

void row(const char* what, const Memory& m, const Memory& base)
{
    std::printf("| %-52s | %8.2f | %8.2f | %8.2f | %+8.2f | %zu |\n", what, m.uss / 1024.0, m.pss / 1024.0,
                m.rss / 1024.0, (m.uss - base.uss) / 1024.0, font_fallback_faces_open());
}

}  // namespace

int main(int argc, char** argv)
{
    const int later = argc > 1 ? std::atoi(argv[1]) : 10;
    if (font_library_init() != 0) return 1;
    register_resource(":default", embedded_font_data());
    const Font* font = font_open(":default", 10);
    if (!font) return 1;

    TextBitmap out;
    text_render(*font, "Terminal - user@host: ~", out);
    const Memory base = memory_now();
    std::printf("| state | USS MiB | PSS MiB | RSS MiB | USS change MiB | fallback faces open |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    row("built-in font, a Latin title drawn", base, base);

    font_match_codepoint("", 0x4E2D);  // 中: fontconfig started, the fallback list sorted
    row("fontconfig started, its fallback list sorted", memory_now(), base);

    text_render(*font, "\xE4\xB8\xAD\xE6\x96\x87", out);  // 中文
    row("\xE4\xB8\xAD\xE6\x96\x87 drawn (fallback face opened)", memory_now(), base);

    for (int i = 0; i < later; ++i) text_render(*font, "Terminal - user@host: ~/" + std::to_string(i), out);
    const std::string after = "then " + std::to_string(later) + " drawings of Latin titles only";
    row(after.c_str(), memory_now(), base);
    return 0;
}
