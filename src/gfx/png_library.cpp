// libpng, loaded when the first PNG is read instead of at start-up.
//
// The panel's own PNG reader and FreeType's reader of PNG glyph bitmaps call libpng through the functions
// below, which forward to the shared library opened on first use. Most sessions never read a PNG before
// the first launcher icon, and many never at all; loading libpng (and with it zlib and the math library,
// whose start-up work alone keeps some 300 KiB of its pages resident) is then left until it is needed.
// When the library cannot be opened, every PNG counts as unreadable: png_sig_cmp reports a mismatch and
// png_create_read_struct fails, as both callers already handle. The other functions take a png_struct,
// which only exists once the library is loaded.
#include <png.h>

#include <dlfcn.h>

#include <cstdlib>

// Ties the header compiled against to the soname opened below, so the function types taken from
// png.h are the ones the loaded library exports; building against another libpng major version
// stops here instead of calling entry points with the wrong signatures.
static_assert(PNG_LIBPNG_VER_DLLNUM == 16 && PNG_LIBPNG_VER_SONUM == 16, "libpng16.so.16 is opened below");

// The one list of forwarded libpng functions: VESTRIK_PNG_POINTER expands it into one field each
// and VESTRIK_PNG_RESOLVE into one dlsym lookup each, so a new forwarder below needs its name
// added here too, or the field it calls does not exist.
#define VESTRIK_PNG_FUNCTIONS(X)                                                                        \
    X(png_create_read_struct)                                                                           \
    X(png_create_info_struct)                                                                           \
    X(png_destroy_read_struct)                                                                          \
    X(png_error)                                                                                        \
    X(png_longjmp)                                                                                      \
    X(png_set_longjmp_fn)                                                                               \
    X(png_get_io_ptr)                                                                                   \
    X(png_get_error_ptr)                                                                                \
    X(png_get_image_width)                                                                              \
    X(png_get_image_height)                                                                             \
    X(png_set_user_limits)                                                                              \
    X(png_set_read_fn)                                                                                  \
    X(png_set_sig_bytes)                                                                                \
    X(png_read_info)                                                                                    \
    X(png_get_IHDR)                                                                                     \
    X(png_set_strip_16)                                                                                 \
    X(png_set_expand)                                                                                   \
    X(png_get_valid)                                                                                    \
    X(png_set_gray_to_rgb)                                                                              \
    X(png_set_filler)                                                                                   \
    X(png_set_interlace_handling)                                                                       \
    X(png_read_update_info)                                                                             \
    X(png_get_rowbytes)                                                                                 \
    X(png_read_image)                                                                                   \
    X(png_read_end)                                                                                     \
    X(png_sig_cmp)                                                                                      \
    X(png_set_expand_gray_1_2_4_to_8)                                                                   \
    X(png_set_packing)                                                                                  \
    X(png_set_palette_to_rgb)                                                                           \
    X(png_set_read_user_transform_fn)                                                                   \
    X(png_set_tRNS_to_alpha)

namespace vestrik {
namespace {

// One pointer per listed function. Each type comes from png.h's own declaration of that name, so a
// call through it is checked against libpng's prototype.
struct PngLibrary {
#define VESTRIK_PNG_POINTER(name) decltype(&::name) name = nullptr;
    VESTRIK_PNG_FUNCTIONS(VESTRIK_PNG_POINTER)
#undef VESTRIK_PNG_POINTER
};

// The loaded library, or null when it cannot be opened or lacks a function. Opened once; never closed.
const PngLibrary* png_library()
{
    // A function-local static: the lambda runs on the first call only, and C++ makes concurrent
    // first callers wait for it, so dlopen happens at most once. Its result, null included, is
    // kept; a failed load is not tried again.
    static const PngLibrary* const loaded = []() -> const PngLibrary* {
        // RTLD_NOW binds all of libpng's symbols while opening, so a missing dependency makes this
        // call fail rather than a later one in the middle of a decode.
        void* handle = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        // Static so the pointer returned outlives the lambda; the handle is not stored anywhere,
        // so nothing ever closes it and the resolved pointers stay valid.
        static PngLibrary library;
// dlsym on this handle searches libpng and its dependencies, not the program, so it finds libpng's
// function rather than the same-named forwarder defined below. One missing name makes the whole
// library count as unavailable.
#define VESTRIK_PNG_RESOLVE(name)                                                                       \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                      \
    if (!library.name)                                                                                  \
        return nullptr;
        VESTRIK_PNG_FUNCTIONS(VESTRIK_PNG_RESOLVE)
#undef VESTRIK_PNG_RESOLVE
        return &library;
    }();
    return loaded;
}

// For the functions that take a png_struct: the library is loaded, since it made that struct.
const PngLibrary& loaded_png_library()
{
    // Only the functions after png_create_read_struct come here; they take a png_struct, which
    // exists only if that call reached a loaded library. Reaching this without one is outside that
    // order, and aborting stops a null dereference.
    const PngLibrary* library = png_library();
    if (!library)
        std::abort();
    return *library;
}

}  // namespace
}  // namespace vestrik

using vestrik::loaded_png_library;

extern "C" {

// This and png_sig_cmp are the two calls a reader makes before it holds a png_struct, so only they
// accept an unloaded library, and the first PNG read opens it here.
png_structp png_create_read_struct(png_const_charp version, png_voidp error_ptr, png_error_ptr error_fn,
                                   png_error_ptr warn_fn)
{
    const vestrik::PngLibrary* library = vestrik::png_library();
    // Null is libpng's own failure result for this call, so a reader takes a missing library the
    // same way as a failed allocation.
    return library ? library->png_create_read_struct(version, error_ptr, error_fn, warn_fn) : nullptr;
}

int png_sig_cmp(png_const_bytep sig, size_t start, size_t num_to_check)
{
    const vestrik::PngLibrary* library = vestrik::png_library();
    // A nonzero result means the signature does not match, so without the library every file is
    // turned away as not a PNG.
    return library ? library->png_sig_cmp(sig, start, num_to_check) : 1;
}

// From here on each function only forwards through loaded_png_library(), passing arguments and
// results unchanged.
png_infop png_create_info_struct(png_const_structrp png) { return loaded_png_library().png_create_info_struct(png); }

void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp end_info)
{
    loaded_png_library().png_destroy_read_struct(png, info, end_info);
}

void png_error(png_const_structrp png, png_const_charp message)
{
    // Control leaves through the longjmp into the reader's setjmp; the call goes through a plain
    // pointer, so the abort below keeps a function declared not to return from falling through.
    loaded_png_library().png_error(png, message);
    std::abort();  // libpng's png_error does not return
}

void png_longjmp(png_const_structrp png, int value)
{
    loaded_png_library().png_longjmp(png, value);
    std::abort();  // nor does png_longjmp
}

// png.h's png_jmpbuf macro expands to a call of this with sizeof(jmp_buf), so the jmp_buf a reader
// hands to setjmp comes from the loaded library through here.
jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size)
{
    return loaded_png_library().png_set_longjmp_fn(png, longjmp_fn, jmp_buf_size);
}

png_voidp png_get_io_ptr(png_const_structrp png) { return loaded_png_library().png_get_io_ptr(png); }
png_voidp png_get_error_ptr(png_const_structrp png) { return loaded_png_library().png_get_error_ptr(png); }

png_uint_32 png_get_image_width(png_const_structrp png, png_const_inforp info)
{
    return loaded_png_library().png_get_image_width(png, info);
}

png_uint_32 png_get_image_height(png_const_structrp png, png_const_inforp info)
{
    return loaded_png_library().png_get_image_height(png, info);
}

void png_set_user_limits(png_structrp png, png_uint_32 width_max, png_uint_32 height_max)
{
    loaded_png_library().png_set_user_limits(png, width_max, height_max);
}

void png_set_read_fn(png_structrp png, png_voidp io_ptr, png_rw_ptr read_data_fn)
{
    loaded_png_library().png_set_read_fn(png, io_ptr, read_data_fn);
}

void png_set_sig_bytes(png_structrp png, int num_bytes) { loaded_png_library().png_set_sig_bytes(png, num_bytes); }
void png_read_info(png_structrp png, png_inforp info) { loaded_png_library().png_read_info(png, info); }

png_uint_32 png_get_IHDR(png_const_structrp png, png_const_inforp info, png_uint_32* width, png_uint_32* height,
                         int* bit_depth, int* color_type, int* interlace_method, int* compression_method,
                         int* filter_method)
{
    return loaded_png_library().png_get_IHDR(png, info, width, height, bit_depth, color_type, interlace_method,
                                             compression_method, filter_method);
}

// Like the other png_set_ transform calls, this only marks the struct; the transforms take effect
// at png_read_update_info and the row reads after it.
void png_set_strip_16(png_structrp png) { loaded_png_library().png_set_strip_16(png); }
void png_set_expand(png_structrp png) { loaded_png_library().png_set_expand(png); }

png_uint_32 png_get_valid(png_const_structrp png, png_const_inforp info, png_uint_32 flag)
{
    return loaded_png_library().png_get_valid(png, info, flag);
}

void png_set_gray_to_rgb(png_structrp png) { loaded_png_library().png_set_gray_to_rgb(png); }

void png_set_filler(png_structrp png, png_uint_32 filler, int flags)
{
    loaded_png_library().png_set_filler(png, filler, flags);
}

int png_set_interlace_handling(png_structrp png) { return loaded_png_library().png_set_interlace_handling(png); }
void png_read_update_info(png_structrp png, png_inforp info) { loaded_png_library().png_read_update_info(png, info); }

size_t png_get_rowbytes(png_const_structrp png, png_const_inforp info)
{
    return loaded_png_library().png_get_rowbytes(png, info);
}

// libpng writes every row of the image through the row pointers given; the caller owns those rows.
void png_read_image(png_structrp png, png_bytepp image) { loaded_png_library().png_read_image(png, image); }
void png_read_end(png_structrp png, png_inforp info) { loaded_png_library().png_read_end(png, info); }
void png_set_expand_gray_1_2_4_to_8(png_structrp png) { loaded_png_library().png_set_expand_gray_1_2_4_to_8(png); }
void png_set_packing(png_structrp png) { loaded_png_library().png_set_packing(png); }
void png_set_palette_to_rgb(png_structrp png) { loaded_png_library().png_set_palette_to_rgb(png); }

void png_set_read_user_transform_fn(png_structrp png, png_user_transform_ptr read_user_transform_fn)
{
    loaded_png_library().png_set_read_user_transform_fn(png, read_user_transform_fn);
}

// The last forwarded function; a name listed in VESTRIK_PNG_FUNCTIONS but not forwarded here would
// still be looked up at load time.
void png_set_tRNS_to_alpha(png_structrp png) { loaded_png_library().png_set_tRNS_to_alpha(png); }

}  // extern "C"
