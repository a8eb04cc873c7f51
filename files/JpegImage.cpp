// JPEG files through libjpeg: decoded from a data source over the image file handle,
// written at a given quality.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

#include "base/Utils.h"
#include "files/ImageLib.h"
#include "files/ImageReaderFile.h"
#include "platform/AtomicFile.h"

namespace ImageLib {

namespace {

// Converts between JPEG files and 0xAARRGGBB pixels with libjpeg. For reading, ReadJPEGImage opens
// the file and DecodeJpegFrom pulls it in blocks through the JpegSource callbacks; for writing,
// WriteJPEGImage has EncodeJpegTo fill a temporary file, then renames it over the target. A fatal
// libjpeg error leaves its text in the caller's JpegError and jumps back to the setjmp in the
// decode or encode function. That function destroys the libjpeg object and reports failure, and
// the outer one turns the text into the last error.
constexpr size_t kSourceBlock = 4096;

// mgr must stay the first member: libjpeg knows only the jpeg_error_mgr, and the callbacks cast
// its address back to JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this never returns. The text is formatted before the jump, because the
// landing point destroys cinfo.
void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (such as a premature end) are kept as the reason, not printed.
void JpegOutputMessage(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
}

// pub must stay first, as the callbacks cast cinfo->src back to JpegSource. The memory comes from
// a libjpeg pool, so no constructor or destructor runs for it.
struct JpegSource {
    jpeg_source_mgr pub;
    ImageReaderFile* file;
    JOCTET buffer[kSourceBlock];
    bool startOfFile;
};

void SourceInit(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true;
}

// Hands libjpeg the next block and always supplies at least one byte, so decoding never suspends.
// An empty file is a fatal error. After a later end of file, a made-up end-of-image marker (0xFF
// 0xD9) lets libjpeg finish with what it has.
boolean SourceFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    uint32_t n = src->file->Read(src->buffer, kSourceBlock);
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    // Skips past whole blocks by reading them. With 1000 bytes buffered and 10000 to skip, full
    // refills leave 9000, 4904, then 808, which the pointer steps over below. Past the end of the
    // file each refill still yields two bytes, so the loop ends.
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        SourceFill(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: the pool owns the source and ReadJPEGImage owns the file handle.
void SourceTerm(j_decompress_ptr) {}

// Kept free of C++ objects with destructors: libjpeg leaves through longjmp.
Image* DecodeJpegFrom(ImageReaderFile* file, JpegError* err)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->mgr);
    err->mgr.error_exit = JpegErrorExit;
    err->mgr.output_message = JpegOutputMessage;
    // Volatile because it is set after setjmp; otherwise its value after a longjmp would be
    // indeterminate and the delete below could not rely on it.
    Image* volatile img = nullptr;
    // Fatal errors from the libjpeg calls below land here, with img null until the image has been
    // allocated.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete img;
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    // The permanent pool lasts until jpeg_destroy_decompress, so the error path frees the source
    // too.
    auto* src = static_cast<JpegSource*>(
        (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
    cinfo.src = &src->pub;
    src->file = file;
    src->pub.init_source = SourceInit;
    src->pub.fill_input_buffer = SourceFill;
    src->pub.skip_input_data = SourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = SourceTerm;
    // An empty buffer makes libjpeg call SourceFill for the first byte.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;

    jpeg_read_header(&cinfo, TRUE);
    // libjpeg turns YCCK into CMYK; the inks become colour below.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    // Only the header has been read here, so an oversized picture is refused before its pixels are
    // allocated.
    if (cinfo.image_width > static_cast<unsigned>(kMaxImageSide) ||
        cinfo.image_height > static_cast<unsigned>(kMaxImageSide) ||
        static_cast<int64_t>(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
        // This refusal does not pass through JpegErrorExit, so it sets the text ReadJPEGImage
        // reports itself.
        std::snprintf(err->message, sizeof err->message, "image is too large");
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
#if defined(JCS_EXTENSIONS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Colour and grey pictures are converted by the library straight into our rows: its
    // blue-green-red-alpha bytes are the 0xAARRGGBB words (alpha 255), several rows per
    // call, with no copy of each row through a separate buffer.
    if (cinfo.out_color_space == JCS_RGB || cinfo.out_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        const int width = static_cast<int>(cinfo.output_width);
        img = new Image(width, static_cast<int>(cinfo.output_height));
        constexpr JDIMENSION kRows = 16;
        JSAMPROW rows[kRows];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            // The last batch is cut to the rows that remain: a height of 50 goes as 16, 16, 16 and
            // 2.
            const JDIMENSION count = std::min<JDIMENSION>(kRows, cinfo.output_height - first);
            for (JDIMENSION k = 0; k < count; ++k)
                rows[k] = reinterpret_cast<JSAMPROW>(img->bits + static_cast<size_t>(first + k) * width);
            // May deliver fewer rows than asked, so the loop goes by output_scanline and not by
            // count.
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return img;
    }
#endif
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const int comps = cinfo.output_components;
    img = new Image(width, height);
    // Taken from libjpeg's pool so that a longjmp cannot leak it, as it would skip a container's
    // destructor.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(width * comps), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        uint32_t* out = img->bits + static_cast<size_t>(y) * width;
        const JSAMPLE* in = row[0];
        // Multiplying by 0x010101 copies the grey into all three channels: 0x80 becomes 0x808080.
        if (comps == 1) {
            for (int x = 0; x < width; ++x)
                out[x] = 0xFF000000u | in[x] * 0x010101u;
        } else if (comps == 4 && cinfo.out_color_space == JCS_CMYK) {
            // As image programs print it without a colour profile: each of red, green, blue is
            // what its ink and the black leave of white. Adobe's files (Photoshop's, ImageMagick's)
            // store the inks inverted.
            const bool inverted = cinfo.saw_Adobe_marker;
            for (int x = 0; x < width; ++x, in += 4) {
                // k is the share of white the black ink leaves, 255 meaning no black.
                const uint32_t k = inverted ? in[3] : 255u - in[3];
                auto channel = [&](JSAMPLE ink) {
                    const uint32_t left = inverted ? ink : 255u - ink;
                    // Adding 127 rounds to nearest: 200 left by the ink and 200 by the black give
                    // 156.86, stored as 157, not 156.
                    return (left * k + 127) / 255;
                };
                out[x] = 0xFF000000u | channel(in[0]) << 16 | channel(in[1]) << 8 | channel(in[2]);
            }
        } else {
            // Three or more components: the first three are taken as red, green, blue.
            for (int x = 0; x < width; ++x, in += comps)
                out[x] = 0xFF000000u | static_cast<uint32_t>(in[0]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[2];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return img;
}

// Writes the image as three-channel JPEG and leaves the file open for the caller to close, on
// failure too.
bool EncodeJpegTo(std::FILE* file, const Image* image, int quality, JpegError* err)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->mgr);
    err->mgr.error_exit = JpegErrorExit;
    err->mgr.output_message = JpegOutputMessage;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image->width);
    cinfo.image_height = static_cast<JDIMENSION>(image->height);
    // Alpha is dropped, not blended: a transparent pixel is written with its full colour.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must follow in_color_space, from which it derives its settings, and precede
    // jpeg_set_quality, whose tables it would overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(image->width * 3), 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which both selects the row and ends the
        // loop.
        const uint32_t* in = image->bits + static_cast<size_t>(cinfo.next_scanline) * image->width;
        JSAMPLE* out = row[0];
        for (int x = 0; x < image->width; ++x) {
            *out++ = static_cast<JSAMPLE>(in[x] >> 16);
            *out++ = static_cast<JSAMPLE>(in[x] >> 8);
            *out++ = static_cast<JSAMPLE>(in[x]);
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

// Returns a new image the caller must delete, or null with the last error set. A damaged file that
// still decodes counts as success.
Image* ReadJPEGImage(const std::string& path)
{
    auto file = ImageReaderFile::Open(path);
    if (!file) {
        SetOpenError(path);
        return nullptr;
    }
    // Zeroed so that message is an empty string until libjpeg reports something.
    JpegError err{};
    Image* img = DecodeJpegFrom(file.get(), &err);
    if (!img) {
        SetLastError(std::string("JPEG: ") + err.message + " in " + path);
        return nullptr;
    }
    // A file cut short or damaged still gives a picture (the rest grey, as other programs show
    // it); libjpeg's first warning says what is wrong.
    if (err.mgr.num_warnings > 0)
        Fw::WarnOut("JPEG: %s in %s (the picture is shown as far as it decodes)\n", err.message, path.c_str());
    SetLastError({});
    return img;
}

// The target is touched only by the final rename, so a failed encode leaves any earlier file there
// as it was.
bool WriteJPEGImage(const std::string& path, const Image* image, int quality)
{
    if (!image || !image->bits || image->width <= 0 || image->height <= 0) {
        SetLastError("JPEG: no image to write to " + path);
        return false;
    }
    // Program paths may use backslashes between folders.
    const std::string native = Fw::NativePath(path);
    std::string temp;
    // The temporary must be on the target's filesystem, since a rename cannot cross to another.
    std::FILE* file = platform::CreateTempBeside(native, temp); // never through a planted link
    if (!file) {
        SetLastError("JPEG: cannot write " + native + ": " + platform::LastWriteError(errno));
        return false;
    }
    JpegError err{};
    bool ok = EncodeJpegTo(file, image, quality, &err);
    // fclose stands first so that it runs after a failed encode too. Its own failure counts, as
    // the last buffered bytes may only reach the disk here.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, native, ec);
        if (!ec) {
            SetLastError({});
            return true;
        }
        SetLastError("JPEG: cannot replace " + path + ": " + ec.message());
    } else {
        SetLastError(std::string("JPEG: cannot write ") + path + (err.message[0] ? ": " : "") + err.message);
    }
    // Both a failed write and a failed rename come here, so the temporary file does not stay
    // behind. The error is already recorded, so ec can be reused.
    std::filesystem::remove(temp, ec);
    return false;
}

} // namespace ImageLib
