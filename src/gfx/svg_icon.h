// SVG icons, drawn by a small helper program into PNG files under $XDG_CACHE_HOME/vestrik, so the panel
// itself never loads an SVG library and a hostile file can only cost the helper its time limit.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vestrik {

// The path of a PNG file holding `svg_path` drawn to fit `size` x `size`, rendered now when the cache
// has none for the file as it is; nullopt when it cannot be had (no helper, a bad or hostile file, a
// render past its limits). A file that failed is not tried again while it stays unchanged.
std::optional<std::string> svg_icon_png(const std::string& svg_path, unsigned size);

// For tests: the helper program to run ("" looks for the installed one again), the wall-clock limit of
// one render, and forgetting the failures remembered in memory (the markers on disk stay).
void svg_icon_set_helper_for_testing(std::string path);
void svg_icon_set_time_limit_for_testing(std::chrono::milliseconds limit);
void svg_icon_forget_failures_for_testing();

}  // namespace vestrik
