/*
 * Decodes PNG files into Image pixels, loads them as icons scaled to a box, and shares icon
 * decodings through a cache, all checked against fixture files written here. Fixtures go into one
 * directory per test process, made before the suite and removed after it. Well-formed ones are
 * encoded with libpng from a PngFile; broken ones are written byte by byte. read_png reports
 * failure as a message and leaves its output alone, and load_icon gives an optional scaled Image.
 * The icon cache keeps state across calls, so the cache tests clear it around their checks and
 * count decodes from a baseline.
 */
#include "gfx/icon_cache.h"
#include "gfx/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vestrik {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::uint32_t>;

// What a fixture file holds: rows of raw bytes in the file's own format.
struct PngFile {
    std::uint32_t width, height;
    int bit_depth, color_type;
    bool interlaced = false;
    // One inner vector per image row, packed as the file stores it, so a 1-bit grey row of three
    // pixels is a single byte; write turns these into the row pointers libpng wants.
    std::vector<std::vector<png_byte>> rows;
    // Written as a PLTE chunk only when not empty. The case tables fill these fields by position,
    // so field order matters to them.
    std::vector<png_color> palette = {};
    // One alpha byte per palette entry, written as tRNS only when not empty; entries past its end
    // stay opaque in PNG, as the palette case below checks.
    std::vector<png_byte> transparent = {};
};

// libpng's error return lands here, so this frame holds nothing with a destructor.
bool write_png_frame(std::FILE* out, const PngFile* spec, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns 0 now. If libpng fails in any later call it jumps back here with a nonzero
    // value, and the structures are freed and false returned; a failed create also ends here.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    // Interlacing is chosen per file, so the same rows can be written both ways.
    png_set_IHDR(png, info, spec->width, spec->height, spec->bit_depth, spec->color_type,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec->palette.empty())
        png_set_PLTE(png, info, spec->palette.data(), static_cast<int>(spec->palette.size()));
    if (!spec->transparent.empty())
        png_set_tRNS(png, info, spec->transparent.data(), static_cast<int>(spec->transparent.size()), nullptr);
    png_write_info(png, info);
    // rows must hold one pointer per image row; with Adam7 set, libpng makes the passes itself
    // from these full rows.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

class PngTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps parallel runs of this binary from sharing fixture
        // files.
        dir = fs::temp_directory_path() / ("vestrik-png-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // Takes spec by value, so the row pointers built below point into this copy, which lives until
    // the write ends.
    static std::string write(const std::string& name, PngFile spec)
    {
        const std::string path = (dir / name).string();
        std::vector<png_bytep> rows;
        for (auto& row : spec.rows)
            rows.push_back(row.data());
        std::FILE* out = std::fopen(path.c_str(), "wb");
        // A failed open or encode is recorded as a test failure, but the path is still returned so
        // the caller goes on.
        EXPECT_TRUE(out && write_png_frame(out, &spec, rows.data())) << path;
        if (out)
            std::fclose(out);
        return path;
    }

    static std::string write_bytes(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // An RGBA file whose pixel (x, y) is a pattern of its coordinates.
    static std::string write_rgba(const std::string& name, std::uint32_t w, std::uint32_t h, bool interlaced = false)
    {
        PngFile spec{w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, interlaced, {}};
        for (std::uint32_t y = 0; y < h; ++y) {
            auto& row = spec.rows.emplace_back();
            // Channels are x*20, y*30, x^y and 255-x-y, each cut to a byte; at x 2, y 1 that is
            // 40, 30, 3 and 252, which read back as 0xFC281E03 in the interlace test.
            for (std::uint32_t x = 0; x < w; ++x)
                row.insert(row.end(), {png_byte(x * 20), png_byte(y * 30), png_byte(x ^ y), png_byte(255 - x - y)});
        }
        return write(name, spec);
    }

    static Image read(const std::string& path)
    {
        Image image;
        const std::optional<std::string> error = read_png(path, image);
        // *error is only evaluated when the expectation fails, which is exactly when error holds a
        // message; the image is returned either way so the caller's checks still run.
        EXPECT_FALSE(error) << *error;
        return image;
    }

    // Shared by every test of the suite and set in SetUpTestSuite before any test writes a file.
    static inline fs::path dir;
};

TEST_F(PngTest, EveryFormatBecomesArgb)
{
    struct Case {
        const char* name;
        PngFile file;
        Words pixels;
    };
    // Each case lists packed source rows and the ARGB words expected back, alpha in the top byte.
    // tRNS {0} makes palette entry 0 transparent while the others stay opaque. 16-bit samples keep
    // their high byte, so 0x1234 becomes 0x12. The 1-bit row 101 gives white, black, white; 2-bit
    // values 01 and 11 become 0x55 and 0xFF. Grey 0x80 with alpha 0x40 gives 0x40808080, the grey
    // not multiplied by alpha.
    const Case cases[] = {
        {"palette-trns", {3, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {{0, 1, 2}}, {{255, 0, 0}, {0, 255, 0}, {1, 2, 3}}, {0}},
         {0x00FF0000, 0xFF00FF00, 0xFF010203}},
        {"gray16", {2, 1, 16, PNG_COLOR_TYPE_GRAY, false, {{0x12, 0x34, 0xFF, 0xFF}}}, {0xFF121212, 0xFFFFFFFF}},
        {"gray1", {3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {{0b10100000}}}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"gray2", {2, 1, 2, PNG_COLOR_TYPE_GRAY, false, {{0b01110000}}}, {0xFF555555, 0xFFFFFFFF}},
        {"gray-alpha", {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {{0x80, 0x40}}}, {0x40808080}},
        {"rgb", {1, 2, 8, PNG_COLOR_TYPE_RGB, false, {{1, 2, 3}, {4, 5, 6}}}, {0xFF010203, 0xFF040506}},
        {"rgba16", {1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, {{0xAB, 0, 0xCD, 0, 0xEF, 0, 0x12, 0}}}, {0x12ABCDEF}},
    };
    for (const Case& c : cases) {
        const Image image = read(write(std::string(c.name) + ".png", c.file));
        EXPECT_EQ(image.width, c.file.width) << c.name;
        EXPECT_EQ(image.height, c.file.height) << c.name;
        EXPECT_EQ(image.owned, c.pixels) << c.name;
        // Decoded pixels live in owned, not in a built-in table.
        EXPECT_FALSE(image.is_builtin());
    }
}

TEST_F(PngTest, InterlacedEqualsItsNonInterlacedTwin)
{
    // 11 x 9 is no multiple of 8 either way, so the last Adam7 blocks are partial.
    const Image plain = read(write_rgba("plain.png", 11, 9));
    const Image interlaced = read(write_rgba("adam7.png", 11, 9, true));
    // 11 * 9 = 99 pixels, one word each.
    ASSERT_EQ(plain.owned.size(), 99u);
    EXPECT_EQ(plain.owned[1 * 11 + 2], 0xFC281E03u);  // x 2, y 1
    EXPECT_EQ(interlaced.owned, plain.owned);
}

// The CRC-32 that ends each PNG chunk, one bit at a time with the reflected polynomial. 0u - (c &
// 1) is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in only
// then.
std::uint32_t crc(const std::string& bytes)
{
    std::uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
    }
    return ~c;
}

// PNG stores lengths and sizes most significant byte first.
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string chunk(const std::string& type, const std::string& data)
{
    // The length counts only the data, while the CRC covers type and data.
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
}

// A valid signature and header claiming w x h RGBA pixels, then an empty image.
std::string header_only(std::uint32_t w, std::uint32_t h)
{
    // IDAT is empty, so any message naming the size must come from the header alone, before pixel
    // data is looked at.
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5)) +
           chunk("IDAT", "") + chunk("IEND", "");
}

// Every case must fail with exactly its message. image.width is preset to 7 to show whether the
// output was written before the failure.
TEST_F(PngTest, FailuresAreReportedAsMessages)
{
    std::string valid;
    {
        std::ifstream in(write_rgba("whole.png", 40, 40), std::ios::binary);
        valid.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string missing = (dir / "missing.png").string();
    const std::string short_file = write_bytes("short.png", "\x89PNG");
    const std::string jpeg = write_bytes("photo.png", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01", 14));
    // Half of a 40 x 40 file keeps a valid signature and header but ends mid-data, so libpng fails
    // while decoding and the reader reports the jump back.
    const std::string truncated = write_bytes("cut.png", valid.substr(0, valid.size() / 2));
    const std::string huge = write_bytes("huge.png", header_only(100000, 100000));
    // 8192 * 8192 * 4 bytes = 256 MiB. It is refused like the far larger one, with its own sizes
    // in the message.
    const std::string big = write_bytes("big.png", header_only(8192, 8192));  // 256 MiB of pixels
    // The message built from this 3000-character path is cut to 1999 characters, the same cap
    // join_path uses.
    const std::string long_path = std::string(3000, '/') + "x.png";
    // A FIFO with no writer would block a plain open for ever.
    const std::string fifo = (dir / "fifo.png").string();
    // The expected "Invalid argument" shows the reader refuses the FIFO instead of waiting on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "can not open file " + fifo + ": Invalid argument"},
        {missing, "can not open file " + missing + ": No such file or directory"},
        {short_file, "can not read signature bytes from file " + short_file},
        {jpeg, "file " + jpeg + " is not a PNG file."},
        {truncated, "internal error. libpng jumped back."},
        {huge, "image " + huge + " is too large: 100000 x 100000 pixels"},
        {big, "image " + big + " is too large: 8192 x 8192 pixels"},
        {long_path, ("can not open file " + long_path).substr(0, 1999)},
    };
    for (const auto& [path, message] : cases) {
        Image image;
        image.width = 7;
        const std::optional<std::string> error = read_png(path, image);
        // Only the start of the path is printed, so the 3000-character path does not flood the
        // log.
        ASSERT_TRUE(error) << path.substr(0, 80);
        EXPECT_EQ(*error, message);
        EXPECT_EQ(image.width, 7u) << "output touched on failure";
    }
}

TEST_F(PngTest, LoadIconShrinksFilesButNeverEnlarges)
{
    struct Case { std::uint32_t w, h, out_w, out_h; };
    // The box is 16 x 16. 32 x 16 halves to 16 x 8, and 10 x 100 shrinks by ten to 1 x 10. 12 x 12
    // already fits and keeps its size.
    for (const Case c : {Case{32, 16, 16, 8}, Case{16, 32, 8, 16}, Case{12, 12, 12, 12}, Case{10, 100, 1, 10}}) {
        const std::string path = write_rgba("icon.png", c.w, c.h);
        const std::optional<Image> icon = load_icon(path, 16, 16);
        ASSERT_TRUE(icon) << c.w << "x" << c.h;
        EXPECT_EQ(icon->width, c.out_w) << c.w << "x" << c.h;
        EXPECT_EQ(icon->height, c.out_h) << c.w << "x" << c.h;
        EXPECT_EQ(icon->owned.size(), std::size_t{c.out_w} * c.out_h);
    }
    // A name starting with a colon is looked up among built-in pictures. This one comes back 18 x
    // 18, unscaled though the box is 16 x 16.
    const std::optional<Image> builtin = load_icon(":default-button.png", 16, 16);
    ASSERT_TRUE(builtin);
    EXPECT_EQ(builtin->width, 18u);
    EXPECT_EQ(builtin->height, 18u);
    EXPECT_TRUE(builtin->is_builtin());

    // Without ".png" the built-in name is not found.
    EXPECT_FALSE(load_icon(":default-button", 16, 16));
    EXPECT_FALSE(load_icon((dir / "missing.png").string(), 16, 16));
    EXPECT_FALSE(load_icon(write_bytes("text.png", "just some text"), 16, 16));
}

// A file that cannot be an icon is said on stderr once, however often it is asked for; the quiet form
// (a chooser's preview of whatever file the user points at) says nothing.
TEST_F(PngTest, IconFailuresAreSaidOncePerFile)
{
    const std::string missing = (dir / "said-once.png").string();
    const std::string text = write_bytes("said-once-text.png", "just some text");
    const std::string quiet = (dir / "quiet.png").string();
    const std::string cached = (dir / "said-once-cached.png").string();
    ::testing::internal::CaptureStderr();
    // Three rounds of the same requests. The expected output holds one line per failing file in
    // first-round order, so each repeat and each clear must add nothing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(icon_cache_get(cached, 16, 16));
        icon_cache_clear();  // a reloaded menu looks for the file again, and says nothing new
        EXPECT_FALSE(load_icon(missing, 16, 16));
        EXPECT_FALSE(load_icon(text, 16, 16));
        // The quiet form fails the same way but writes nothing.
        EXPECT_FALSE(load_icon(quiet, 16, 16, IconErrors::quiet));
        // An empty name fails without any message.
        EXPECT_FALSE(load_icon("", 16, 16));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vestrik: icon: can not open file " + cached + ": No such file or directory\n"
              "vestrik: icon: can not open file " + missing + ": No such file or directory\n"
              "vestrik: icon: file " + text + " is not a PNG file.\n");
}

TEST_F(PngTest, IconsAreDecodedOnlyUpToTheIconLimit)
{
    // A side equal to the limit is loaded. One pixel more in either direction is refused by
    // load_icon, while read_png still decodes it with no error.
    const std::uint32_t side = kIconLimits.max_side;
    const std::string fits = write_rgba("fits.png", side, 2);
    const std::string wide = write_rgba("wide.png", side + 1, 2);
    const std::string tall = write_rgba("tall.png", 2, side + 1);
    ASSERT_TRUE(load_icon(fits, 16, 16));
    for (const std::string& path : {wide, tall}) {
        EXPECT_FALSE(load_icon(path, 16, 16)) << path;
        Image image;
        EXPECT_FALSE(read_png(path, image)) << "the general reader still takes " << path;
    }
}

// Every row naming a file shares one decoding: each file is read once, scaled once per size, and a
// failure is remembered; forgetting or clearing reads the file anew, with its new contents.
TEST_F(PngTest, IconCacheDecodesEachFileOnce)
{
    // Starts from an empty cache. decodes is only compared as a difference from before, since
    // earlier tests also decoded.
    icon_cache_clear();
    const std::string big = write_rgba("cache-big.png", 256, 256);
    const std::string small = write_rgba("cache-small.png", 12, 12);
    const std::string missing = (dir / "cache-missing.png").string();
    const std::size_t before = icon_cache_stats().decodes;

    const Image* first = icon_cache_get(big, 16, 16);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 16u);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        // The same pointer every time shows the first scaled picture is kept and handed out again,
        // not rebuilt.
        EXPECT_EQ(icon_cache_get(big, 16, 16), first);
        EXPECT_FALSE(icon_cache_get(missing, 16, 16));
        EXPECT_EQ(icon_cache_get(small, 16, 16)->width, 16u);   // grown to the box
        EXPECT_TRUE(icon_cache_get(":folder.png", 16, 16)->is_builtin());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vestrik: icon: can not open file " + missing + ": No such file or directory\n");
    // Four names, one decode each over 101 lookups; the missing file and the built-in picture
    // count too.
    EXPECT_EQ(icon_cache_stats().decodes - before, 4u);

    // Another size of a small file comes from the kept picture; a large one is read again.
    EXPECT_LE(icon_cache_get(small, 8, 8)->width, 8u);
    // Still four: the 8 x 8 size was scaled from the kept 12 x 12 picture without reading the
    // file.
    EXPECT_EQ(icon_cache_stats().decodes - before, 4u);
    // The large file is read again for a new size, so decodes rises to 5.
    EXPECT_EQ(icon_cache_get(big, 24, 24)->width, 24u);
    EXPECT_EQ(icon_cache_stats().decodes - before, 5u);
    EXPECT_EQ(icon_cache_get(big, 16, 16), first) << "earlier sizes stay valid";

    write_rgba("cache-big.png", 8, 4);
    // The file now holds 8 x 4 pixels, but the cache still answers from the old decoding.
    EXPECT_EQ(icon_cache_get(big, 16, 16)->width, 16u) << "cached until forgotten";
    icon_cache_forget(big);
    EXPECT_EQ(icon_cache_get(big, 16, 16)->height, 8u);   // 8 x 4, grown to 16 x 8
    write_rgba("cache-missing.png", 4, 4);
    // The file exists now, but the remembered failure still answers.
    EXPECT_FALSE(icon_cache_get(missing, 16, 16));
    icon_cache_clear();
    // After clear the cache holds no bytes, and the next lookup reads the file's new contents: 4 x
    // 4 grown to 8 x 8.
    EXPECT_EQ(icon_cache_stats().bytes, 0u);
    EXPECT_EQ(icon_cache_get(missing, 8, 8)->width, 8u);
    icon_cache_clear();
}

}  // namespace
}  // namespace vestrik
