// read_png on arbitrary bytes: no crash, no leak, no unbounded allocation, and a consistent image.
#include "gfx/png.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace vestrik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An in-memory file, reached by path, so nothing is left behind.
    static const int fd = memfd_create("vestrik-fuzz-png", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    Image image;
    const std::optional<std::string> error = read_png(path, image);
    if (error ? error->empty() || error->size() > 1999
              : image.owned.size() != std::size_t{image.width} * image.height || image.width > kPngMaxSide ||
                    image.height > kPngMaxSide)
        std::abort();
    return 0;
}
