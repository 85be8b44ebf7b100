// Start-up-like icon loading: a launcher box of ten entries whose icons are PNG files far larger than a
// button, loaded at the launcher's button size. Pictures over the icon limit are refused after their
// header; those at the limit are decoded and shrunk.
#include "gfx/png.h"
#include "gfx/scale.h"

#include <benchmark/benchmark.h>

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vestrik;

// libpng's error return lands here, so this frame holds nothing with a destructor.
bool write_rows(std::FILE* out, png_uint_32 side, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A square RGBA picture with a gradient, as an icon drawn at a large size would have; written once.
std::string icon_file(unsigned side)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vestrik-micro-icon-" + std::to_string(getpid()) + "-" +
                                                  std::to_string(side) + ".png");
    if (std::filesystem::exists(path))
        return path.string();
    std::vector<std::vector<png_byte>> rows(side, std::vector<png_byte>(std::size_t{side} * 4));
    std::vector<png_bytep> pointers;
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            png_byte* p = &rows[y][std::size_t{x} * 4];
            p[0] = static_cast<png_byte>(x * 255 / side);
            p[1] = static_cast<png_byte>(y * 255 / side);
            p[2] = static_cast<png_byte>((x ^ y) & 0xFF);
            p[3] = 255;
        }
        pointers.push_back(rows[y].data());
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || !write_rows(out, side, pointers.data()))
        std::abort();
    std::fclose(out);
    return path.string();
}

// Ten entries with the same huge icon at the default button size, as the launcher boxes load them.
void BM_launcher_icons(benchmark::State& state)
{
    const std::string path = icon_file(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        for (int entry = 0; entry < 10; ++entry)
            benchmark::DoNotOptimize(load_icon(path, 24, 24));
    }
    state.SetLabel(std::to_string(state.range(0)) + " px icons");
}
BENCHMARK(BM_launcher_icons)->Arg(4096)->Arg(1024)->Arg(256)->Unit(benchmark::kMillisecond);

// A window icon offered only at 16 pixels, grown to the taskbar's cell: once per window and size.
void BM_grow_window_icon(benchmark::State& state)
{
    Image src;
    src.width = src.height = 16;
    src.owned.resize(16 * 16);
    for (std::size_t i = 0; i < src.owned.size(); ++i)
        src.owned[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
    const auto side = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_image(src, side, side));
    state.SetLabel("16 px to " + std::to_string(side) + " px");
}
BENCHMARK(BM_grow_window_icon)->Arg(24)->Arg(32)->Arg(64);

}  // namespace
