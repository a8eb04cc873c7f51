// PNG files through libpng: any colour type and depth read as 8-bit BGRA, written as RGBA.
#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <png.h>

#include "base/Utils.h"
#include "files/ImageLib.h"
#include "files/ImageReaderFile.h"
#include "platform/AtomicFile.h"

namespace ImageLib {

namespace {

// Serves as libpng's read source and, through message, as its error buffer, so it must outlive the
// decoder.
struct PngContext {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char message[256] = {};
};

// libpng requires that an error handler does not return, so this jumps to the setjmp point of the
// function that is running. The text is copied first, cut to 255 characters.
void PngError(png_structp png, png_const_charp msg)
{
    // The error pointer is the caller's 256-byte message buffer.
    if (auto* message = static_cast<char*>(png_get_error_ptr(png)))
        std::snprintf(message, 256, "%s", msg);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, png_size_t n)
{
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap, whereas pos + n could.
    if (ctx->size - ctx->pos < n)
        png_error(png, "Read Error: the file ends early");
    std::memcpy(out, ctx->data + ctx->pos, n);
    ctx->pos += n;
}

// Kept free of C++ objects with destructors: libpng leaves through longjmp.
Image* DecodePngInto(PngContext* ctx)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx->message, PngError, PngWarning);
    if (!png) {
        std::snprintf(ctx->message, sizeof ctx->message, "cannot create the decoder");
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    // Both are changed after setjmp and read again after a longjmp. Without volatile their values
    // would be indeterminate there and the cleanup could free the wrong thing.
    Image* volatile img = nullptr;
    png_bytep* volatile rows = nullptr;
    // Every libpng error below lands here, whatever stage was reached; pointers still null are
    // harmless to delete and free. A null info skips the setjmp and takes the same cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        delete img;
        std::free(rows);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        // Keeps the message PngError left and fills in a general one only when there is none.
        if (!ctx->message[0])
            std::snprintf(ctx->message, sizeof ctx->message, "cannot create the decoder");
        return nullptr;
    }
    // Must come before png_read_info, so that an oversized header is refused while it is being
    // read.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(png, ctx, PngReadData);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Two sides within their limits can still multiply to too many pixels; the 64-bit product
    // cannot overflow.
    if (static_cast<int64_t>(width) * height > kMaxImagePixels)
        png_error(png, "image is too large");

    // Together these bring each colour type to four channels in B, G, R, A order. The filler adds
    // an opaque alpha only where the image has none of its own: a grey 0x80 without transparency
    // becomes 80 80 80 FF.
    png_set_palette_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_tRNS_to_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // 16-bit channels and interlacing would not fit rows of 4 bytes per pixel read in
    // one pass: scale to 8 bits and let libpng assemble the interlace passes.
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    png_set_interlace_handling(png);
    // Applies the transformations requested above to info; the row size checked next would
    // otherwise describe the file's own layout.
    png_read_update_info(png, info);
    // The rows point straight into the image, so a longer row would overwrite its neighbour: a
    // width of 100 must give exactly 400 bytes.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        png_error(png, "unsupported pixel layout");

    img = new Image(static_cast<int>(width), static_cast<int>(height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows)
        png_error(png, "out of memory");
    // libpng decodes directly into the image's pixels, with no copy afterwards.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(img->bits + static_cast<size_t>(y) * width);
    png_read_image(png, rows);
    // Reads on to the end of the PNG; an error there still discards the image, though its pixels
    // are complete.
    png_read_end(png, nullptr);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return img;
}

} // namespace

// Returns an image the caller owns, or null with the reason passed to SetLastError.
Image* DecodePNG(const uint8_t* data, size_t size)
{
    PngContext ctx;
    ctx.data = data;
    ctx.size = size;
    Image* img = DecodePngInto(&ctx);
    if (!img)
        SetLastError(std::string("PNG: ") + ctx.message);
    return img;
}

Image* ReadPNGImage(const std::string& path)
{
    return ReadWholeFileAndDecode(path, "PNG", &DecodePNG);
}

namespace {

struct PngWriteState {
    std::FILE* file = nullptr;
    char message[256] = {};
};

// Leaves the file open on success and failure alike; the caller closes it. A false return may come
// with an empty message.
bool EncodePngTo(PngWriteState* st, const Image* image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st->message, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, st->file);
    png_color_8 sig;
    sig.red = sig.green = sig.blue = sig.gray = sig.alpha = 8;
    png_set_sBIT(png, info, &sig);
    // The pixels are in B, G, R, A order in memory; libpng swaps them so that the file holds RGBA.
    png_set_bgr(png);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(image->bits + static_cast<size_t>(y) * image->width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// Writes to a temporary file and renames it over the target only once it is complete, so a failed
// write leaves an existing image as it was.
bool WritePNGImage(const std::string& path, const Image* image)
{
    if (!image || !image->bits || image->width <= 0 || image->height <= 0) {
        SetLastError("PNG: no image to write to " + path);
        return false;
    }
    // Program paths may use backslashes between folders.
    const std::string native = Fw::NativePath(path);
    std::string temp;
    PngWriteState st;
    st.file = platform::CreateTempBeside(native, temp); // never through a planted link
    if (!st.file) {
        SetLastError("PNG: cannot write " + native + ": " + platform::LastWriteError(errno));
        return false;
    }
    bool ok = EncodePngTo(&st, image);
    // fclose stands first so that it runs even after a failed encode. Its result counts because
    // buffered bytes may only be written then, and a full disk can show up here.
    ok = std::fclose(st.file) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, native, ec);
        if (!ec) {
            SetLastError({});
            return true;
        }
        SetLastError("PNG: cannot replace " + path + ": " + ec.message());
    } else {
        SetLastError(std::string("PNG: cannot write ") + path + (st.message[0] ? ": " : "") + st.message);
    }
    // Reached on a failed encode, close or rename; the error text has been built already, so ec
    // can be reused.
    std::filesystem::remove(temp, ec);
    return false;
}

} // namespace ImageLib
