// read_png on arbitrary bytes: no crash, no leak, no unbounded allocation, and a consistent image.
#include "gfx/png.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vestrik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/vestrik-fuzz-png-" + std::to_string(getpid()) + ".png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Image image;
    const std::optional<std::string> error = read_png(path, image);
    if (error ? error->empty() || error->size() > 1999
              : image.owned.size() != std::size_t{image.width} * image.height || image.width > kPngMaxSide ||
                    image.height > kPngMaxSide)
        std::abort();
    return 0;
}
