// vestrik-svg-render SVG SIZE OUT: draws one SVG file to fit SIZE x SIZE pixels (kept in proportion,
// centred on a transparent square) and writes it as a PNG file to OUT. The panel runs it for each SVG
// icon with limits on time and memory, so librsvg is never loaded into the panel and a hostile file
// costs this process alone. Exit status 0 when OUT was written, 1 when not; a failure is said in one
// line on stderr, which the panel discards.
#include <cairo.h>
#include <fcntl.h>
#include <librsvg/rsvg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// An icon file is a few KiB; anything this large is not one.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
constexpr unsigned long kMaxSize = 512;
// No icon is drawn larger than an image surface can be; a document that says it is (a side of a
// hundred million pixels) is taken for what it is, a trap, and refused.
constexpr double kMaxNaturalSide = 32767;

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct CairoSurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

int fail(const char* what, const char* detail = nullptr)
{
    std::fprintf(stderr, "vestrik-svg-render: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 1;
}

// SIZE as plain decimal digits within 1..kMaxSize.
std::optional<unsigned> parse_size(const char* text)
{
    unsigned long value = 0;
    if (!*text)
        return std::nullopt;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        if (value > kMaxSize)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

// The file's bytes, refused when it is not a regular file or larger than kMaxFileBytes. Opened without
// blocking, so a FIFO put where an icon should be cannot hold the process; read to at most one byte past
// the limit, so a file that grows meanwhile is caught too.
std::optional<std::string> read_svg(const char* path)
{
    Fd file(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes)
        return std::nullopt;
    std::string bytes(kMaxFileBytes + 1, '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    if (have > kMaxFileBytes)
        return std::nullopt;
    bytes.resize(have);
    return bytes;
}

// The document's own size in pixels, else its viewBox's; nothing when it has neither, or when they are
// empty or past kMaxNaturalSide.
std::optional<std::pair<double, double>> intrinsic_size(RsvgHandle* handle)
{
    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        gboolean has_width = FALSE;
        gboolean has_height = FALSE;
        gboolean has_viewbox = FALSE;
        RsvgLength unused_width{};
        RsvgLength unused_height{};
        RsvgRectangle viewbox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &unused_width, &has_height, &unused_height,
                                             &has_viewbox, &viewbox);
        if (!has_viewbox)
            return std::nullopt;
        width = viewbox.width;
        height = viewbox.height;
    }
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 ||
        width > kMaxNaturalSide || height > kMaxNaturalSide)
        return std::nullopt;
    return std::pair{width, height};
}

cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length)
{
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: vestrik-svg-render SVG SIZE OUT");
    const char* svg_path = argv[1];
    const std::optional<unsigned> size = parse_size(argv[2]);
    const char* out_path = argv[3];
    if (!size)
        return fail("SIZE must be 1 to 512", argv[2]);

    const std::optional<std::string> bytes = read_svg(svg_path);
    if (!bytes)
        return fail("not a readable SVG file of at most 4 MiB", svg_path);

    // librsvg's default flags keep its limits on the XML (entity expansion, nesting, file size); the
    // file is the base of relative references, which librsvg confines to its own directory.
    GObjectPtr<GFile> base(g_file_new_for_path(svg_path));
    GObjectPtr<GInputStream> stream(
        g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), nullptr));
    GError* raw_error = nullptr;
    GObjectPtr<RsvgHandle> handle(rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE,
                                                                   nullptr, &raw_error));
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    if (!handle)
        return fail("can't load", error ? error->message : svg_path);

    const auto natural = intrinsic_size(handle.get());
    if (!natural)
        return fail("no usable size or viewBox", svg_path);
    const double side = *size;
    const double scale = std::min(side / natural->first, side / natural->second);
    const double width = natural->first * scale;
    const double height = natural->second * scale;
    const RsvgRectangle viewport{(side - width) / 2, (side - height) / 2, width, height};

    std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(*size), static_cast<int>(*size)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return fail("no memory for the picture");
    {
        std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
        raw_error = nullptr;
        const gboolean drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &raw_error);
        error.reset(raw_error);
        if (!drawn || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            return fail("can't draw", error ? error->message : svg_path);
    }
    cairo_surface_flush(surface.get());

    // Never through a link; the panel made the file (mode 0600) and renames it into place itself.
    Fd out(::open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.fd < 0)
        return fail("can't write", std::strerror(errno));
    if (cairo_surface_write_to_png_stream(surface.get(), write_to_fd, &out.fd) != CAIRO_STATUS_SUCCESS)
        return fail("can't write", out_path);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        return fail("can't write", std::strerror(errno));
    return 0;
}
