// Every PNG of the installed icon themes must load, and a sample must match ImageMagick's decoding.
#include "gfx/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace vestrik {
namespace {

namespace fs = std::filesystem;

// Gathers every regular .png file under whichever of the three theme roots exist. Roots that are
// absent are skipped through the error code rather than by throwing.
std::vector<fs::path> theme_pngs()
{
    std::vector<fs::path> files;
    for (const char* theme : {"/usr/share/icons/hicolor", "/usr/share/icons/Tango", "/usr/share/icons/Adwaita"}) {
        std::error_code ec;
        if (!fs::is_directory(theme, ec))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(theme, ec))
            if (entry.path().extension() == ".png" && entry.is_regular_file(ec))
                files.push_back(entry.path());
    }
    // A fixed order makes the stride sample in the test pick the same files on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// The bit depth byte of the header (offset 24), or 0 when unreadable.
int bit_depth(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char header[25] = {};
    return in.read(header, sizeof header) ? static_cast<unsigned char>(header[24]) : 0;
}

std::string shell_quote(const std::string& s)
{
    // Each embedded single quote becomes '\'' (close the quote, add an escaped quote, reopen), so
    // a file named it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Lets unique_ptr close the popen stream with pclose.
struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// ImageMagick's 8-bit RGBA bytes of the file, as 0xAARRGGBB words.
std::vector<std::uint32_t> magick_pixels(const fs::path& path)
{
    // convert writes raw 8-bit RGBA to stdout and its errors are dropped, so a failing conversion
    // yields an empty vector.
    const std::string command = "convert " + shell_quote(path.string()) + " -depth 8 rgba:- 2>/dev/null";
    std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    std::vector<std::uint32_t> words;
    unsigned char b[4];
    // Bytes arrive as R, G, B, A and are packed alpha first, so 33 66 99 FF becomes 0xFF336699. A
    // trailing partial pixel is dropped.
    while (pipe && std::fread(b, 1, 4, pipe.get()) == 4)
        words.push_back(std::uint32_t{b[3]} << 24 | std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2]);
    return words;
}

TEST(IconCorpus, ThemeIconsLoadAndMatchImageMagick)
{
    const std::vector<fs::path> files = theme_pngs();
    if (files.empty())
        GTEST_SKIP() << "no icon themes installed";
    // convert is probed once. The load check below runs whether or not it exists.
    const bool have_magick = std::system("convert -version >/dev/null 2>&1") == 0;

    // Compare pixels for an evenly spread sample of the 8-bit files, to keep the run short.
    constexpr std::size_t kSample = 150;
    std::vector<const fs::path*> eight_bit;
    std::size_t loaded = 0;
    for (const fs::path& path : files) {
        Image image;
        const std::optional<std::string> error = read_png(path.string(), image);
        // The streamed message is built only when the expectation fails, that is, when error holds
        // a value.
        EXPECT_FALSE(error) << *error;
        if (error)
            continue;
        ++loaded;
        EXPECT_EQ(image.owned.size(), std::size_t{image.width} * image.height) << path;
        // Only files whose header gives depth 8 are candidates for the pixel comparison.
        if (bit_depth(path) == 8)
            eight_bit.push_back(&path);
    }
    EXPECT_EQ(loaded, files.size());
    if (!have_magick)
        GTEST_SKIP() << "ImageMagick's convert is missing; loaded " << loaded << " files";

    // With 600 eight-bit files the step is 4, giving indices 0, 4, 8 and so on. With fewer than
    // 150 the division gives 0, and the max makes it 1, so every file is compared.
    const std::size_t step = std::max<std::size_t>(1, eight_bit.size() / kSample);
    for (std::size_t i = 0; i < eight_bit.size(); i += step) {
        const fs::path& path = *eight_bit[i];
        Image image;
        ASSERT_FALSE(read_png(path.string(), image));
        EXPECT_EQ(image.owned, magick_pixels(path)) << path;
    }
}

}  // namespace
}  // namespace vestrik
