/*
 * Decodes JPEG 2000 pictures with OpenJPEG and offers its functions through a table of names that
 * J2kLoadLibrary builds and J2kGetProcAddress searches. OpenCustom comes first: it recognises the
 * format, refuses oversized pictures and returns a Decoder, which the later calls take as their
 * handle. GetInfo or GetResolutionDimensions then give the size for the caller's buffer, Decode
 * fills it and Close frees the handle. Input arrives through the caller's seek and read callbacks,
 * and the last error code is kept per thread.
 */
#include "files/J2kCodec.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <openjpeg.h>

namespace ImageLib {

namespace {

enum J2kErrorCode {
    kOk = 0,
    kBadArgument,
    kUnknownFormat,
    kHeaderFailed,
    kDecodeFailed,
    kBufferTooSmall,
    kImageTooLarge,
    kTooManyTiles,
};

// OpenJPEG sets up every tile and every tile's components while it reads the header, so a
// few bytes that declare a huge picture or a dense tile grid cost hundreds of megabytes
// before any size check could run. The size marker is read first and such files refused.
constexpr uint64_t kMaxSide = 16384;
// The area limit is tighter than the side limit: 8192 x 8192 just passes, while 16384 x 16384 is
// refused.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
constexpr uint64_t kMaxTiles = 4096;
constexpr uint64_t kMaxTileComponents = 16384; // tiles x components

// A failure sets this, and only a successful OpenCustom or Decode resets it; a successful GetInfo
// leaves an older code standing.
thread_local int t_j2kError = kOk;

int Fail(int code)
{
    t_j2kError = code;
    return code;
}

// The state behind one handle. pos mirrors the source position, because OpenJPEG skips by a
// distance while the caller's seek takes an absolute offset.
struct Decoder {
    void* user = nullptr;
    J2kCallbacks cb{};
    int64_t pos = 0;
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T n, void* data)
{
    auto* d = static_cast<Decoder*>(data);
    int want = n > static_cast<OPJ_SIZE_T>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    int got = d->cb.read(buffer, want, d->user);
    // OpenJPEG takes -1, not 0, as the end of the data.
    if (got <= 0)
        return static_cast<OPJ_SIZE_T>(-1);
    d->pos += got;
    return static_cast<OPJ_SIZE_T>(got);
}

// Turns a relative skip into an absolute seek. From pos 100 a skip of 50 asks for 150; if the
// source stops at 120, pos becomes 120 and the skip reports failure.
OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* data)
{
    auto* d = static_cast<Decoder*>(data);
    int64_t target = d->pos + n;
    if (target < 0 || target > INT_MAX)
        return -1;
    int64_t now = d->cb.seek(d->user, static_cast<int>(target));
    OPJ_OFF_T moved = now - d->pos;
    d->pos = now;
    return now == target ? moved : -1;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data)
{
    auto* d = static_cast<Decoder*>(data);
    if (offset < 0 || offset > INT_MAX)
        return OPJ_FALSE;
    d->pos = d->cb.seek(d->user, static_cast<int>(offset));
    return d->pos == offset ? OPJ_TRUE : OPJ_FALSE;
}

void QuietHandler(const char*, void*) {}

// Reads n bytes as a big-endian number; n may be at most 4, or the leading bytes are shifted out.
uint32_t Be(const unsigned char* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Succeeds only when the seek lands exactly on pos and all n bytes arrive. It leaves the source
// position moved, so the caller has to rewind.
bool ReadAt(const J2kCallbacks& cb, void* user, int64_t pos, unsigned char* out, int n)
{
    if (pos < 0 || pos > INT_MAX - n || cb.seek(user, int(pos)) != pos)
        return false;
    return cb.read(out, n, user) == n;
}

// Where the codestream begins: 0 for a raw codestream, the contents of the "jp2c" box of a
// JP2 file; -1 when it cannot be found.
int64_t CodestreamStart(const J2kCallbacks& cb, void* user, OPJ_CODEC_FORMAT format)
{
    if (format == OPJ_CODEC_J2K)
        return 0;
    int64_t pos = 0;
    // The count bounds the scan of a file made of many tiny boxes.
    for (int box = 0; box < 64; ++box) {
        unsigned char h[16];
        if (!ReadAt(cb, user, pos, h, 8))
            return -1;
        uint64_t length = Be(h, 4);
        int64_t header = 8;
        // A length of 1 says that the real length follows in 8 more bytes, so the contents begin
        // 16 bytes in.
        if (length == 1) {
            if (!ReadAt(cb, user, pos + 8, h + 8, 8))
                return -1;
            length = uint64_t(Be(h + 8, 4)) << 32 | Be(h + 12, 4);
            header = 16;
        }
        // Tested before the length, because the codestream box may carry length 0, meaning that it
        // runs to the end of the file.
        if (std::memcmp(h + 4, "jp2c", 4) == 0)
            return pos + header;
        if (length < uint64_t(header) || length > uint64_t(INT_MAX))
            return -1; // a box to the end of the file, or a damaged length
        pos += int64_t(length);
    }
    return -1;
}

// Checks what the size marker declares. Files whose marker cannot be read are left to the
// decoder, which refuses them itself.
int CheckDeclaredSize(const J2kCallbacks& cb, void* user, OPJ_CODEC_FORMAT format)
{
    const int64_t start = CodestreamStart(cb, user, format);
    // Offsets from the codestream start: the two markers at 0 and 2, the size fields from 8 on,
    // the component count at 40.
    unsigned char siz[44];
    if (start < 0 || !ReadAt(cb, user, start, siz, int(sizeof siz)) || Be(siz, 2) != 0xFF4F || Be(siz + 2, 2) != 0xFF51)
        return kOk;
    const uint64_t xsiz = Be(siz + 8, 4), ysiz = Be(siz + 12, 4);
    const uint64_t xo = Be(siz + 16, 4), yo = Be(siz + 20, 4);
    const uint64_t xt = Be(siz + 24, 4), yt = Be(siz + 28, 4);
    const uint64_t xto = Be(siz + 32, 4), yto = Be(siz + 36, 4);
    const uint64_t components = Be(siz + 40, 2);
    // Keeps the unsigned subtractions below from wrapping and the divisions from dividing by zero.
    if (xo >= xsiz || yo >= ysiz || xt == 0 || yt == 0 || xto >= xsiz || yto >= ysiz)
        return kOk;
    const uint64_t width = xsiz - xo, height = ysiz - yo;
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return kImageTooLarge;
    // Tile counts round up: 1000 wide with tiles of 256 from 0 gives (1000 + 255) / 256 = 4
    // across. The counts are bounded before the components are multiplied in, so that product
    // cannot overflow.
    const uint64_t across = (xsiz - xto + xt - 1) / xt, down = (ysiz - yto + yt - 1) / yt;
    if (across > kMaxTiles || down > kMaxTiles || across * down > kMaxTiles ||
        across * down * components > kMaxTileComponents)
        return kTooManyTiles;
    return kOk;
}

// Accepts a partly built Decoder, since OpenCustom calls it on its failure paths. It also runs the
// caller's close callback.
void Destroy(Decoder* d)
{
    if (d->image)
        opj_image_destroy(d->image);
    if (d->codec)
        opj_destroy_codec(d->codec);
    if (d->stream)
        opj_stream_destroy(d->stream);
    if (d->cb.close)
        d->cb.close(d->user);
    delete d;
}

int GetVersion()
{
    return kJ2kVersion;
}

// Takes over the source once the arguments pass: any later failure closes it through Destroy, so
// the caller must not close it again. When the arguments themselves are refused, the close
// callback is not called.
void* OpenCustom(void* user, const J2kCallbacks* cb)
{
    if (!cb || !cb->seek || !cb->read) {
        Fail(kBadArgument);
        return nullptr;
    }
    auto* d = new Decoder;
    d->user = user;
    d->cb = *cb;
    // The size is where a seek to the far end stops.
    const int size = cb->seek(user, INT_MAX);
    cb->seek(user, 0);
    unsigned char sig[12] = {};
    const int got = cb->read(sig, sizeof sig, user);
    cb->seek(user, 0);
    static const unsigned char kJp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const unsigned char kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT format;
    if (got >= 12 && std::memcmp(sig, kJp2, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (got >= 4 && std::memcmp(sig, kJ2k, 4) == 0)
        format = OPJ_CODEC_J2K;
    else {
        Destroy(d);
        Fail(kUnknownFormat);
        return nullptr;
    }
    if (const int refused = CheckDeclaredSize(*cb, user, format); refused != kOk) {
        Destroy(d);
        Fail(refused);
        return nullptr;
    }
    // The checks above moved the source; the stream has to start at byte 0 to agree with pos.
    cb->seek(user, 0);
    d->stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    d->codec = opj_create_decompress(format);
    if (!d->stream || !d->codec) {
        Destroy(d);
        Fail(kHeaderFailed);
        return nullptr;
    }
    // No free function is passed, because the Decoder owns the stream and not the other way round.
    opj_stream_set_user_data(d->stream, d, nullptr);
    opj_stream_set_user_data_length(d->stream, static_cast<OPJ_UINT64>(size > 0 ? size : 0));
    opj_stream_set_read_function(d->stream, StreamRead);
    opj_stream_set_skip_function(d->stream, StreamSkip);
    opj_stream_set_seek_function(d->stream, StreamSeek);
    opj_set_error_handler(d->codec, QuietHandler, nullptr);
    opj_set_warning_handler(d->codec, QuietHandler, nullptr);
    opj_set_info_handler(d->codec, QuietHandler, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    // Past this test the picture has a positive area and at least one component, which Decode
    // relies on when it reads comps[0].
    if (!opj_setup_decoder(d->codec, &params) || !opj_read_header(d->stream, d->codec, &d->image) || !d->image ||
        d->image->numcomps == 0 || d->image->x1 <= d->image->x0 || d->image->y1 <= d->image->y0) {
        Destroy(d);
        Fail(kHeaderFailed);
        return nullptr;
    }
    // Only the first four components are used; decoding the others would only cost memory.
    if (d->image->numcomps > 4) {
        const OPJ_UINT32 first[4] = {0, 1, 2, 3};
        if (!opj_set_decoded_components(d->codec, 4, first, OPJ_FALSE)) {
            Destroy(d);
            Fail(kHeaderFailed);
            return nullptr;
        }
    }
    t_j2kError = kOk;
    return d;
}

void* OpenFile(const char*)
{
    // The reader opens through its own file handle; plain paths are not served.
    Fail(kBadArgument);
    return nullptr;
}

void Close(void* decoder)
{
    if (decoder)
        Destroy(static_cast<Decoder*>(decoder));
}

// Divides by 2^r rounding up: 5 with r = 1 gives (5 + 1) >> 1 = 3.
int64_t CeilDivPow2(int64_t v, int r)
{
    return (v + (int64_t(1) << r) - 1) >> r;
}

// Each edge is reduced before subtracting, which can differ from reducing the width: edges 1 and 4
// at resolution 1 give 2 - 1 = 1, while a width of 3 would give 2.
int GetResolutionDimensions(void* decoder, int resolution, int* width, int* height)
{
    auto* d = static_cast<Decoder*>(decoder);
    if (!d || !width || !height || resolution < 0 || resolution > 31)
        return Fail(kBadArgument);
    const opj_image_t* im = d->image;
    *width = static_cast<int>(CeilDivPow2(im->x1, resolution) - CeilDivPow2(im->x0, resolution));
    *height = static_cast<int>(CeilDivPow2(im->y1, resolution) - CeilDivPow2(im->y0, resolution));
    return kOk;
}

int GetInfo(void* decoder, int* width, int* height, int* components)
{
    auto* d = static_cast<Decoder*>(decoder);
    if (!d || !components)
        return Fail(kBadArgument);
    *components = static_cast<int>(d->image->numcomps);
    // Resolution 0 is the full size. This call also checks the width and height pointers, after
    // the component count has been written.
    return GetResolutionDimensions(decoder, 0, width, height);
}

// One component's sample at (x, y) of the decoded picture, as 8 bits.
uint8_t Sample(const opj_image_comp_t& c, int x, int y)
{
    if (!c.data || c.w == 0 || c.h == 0)
        return 0;
    // A subsampled component holds fewer samples: with dx = 2, columns 6 and 7 both read sample 3.
    // The clamps below repeat the last sample at the right and bottom edges.
    unsigned cx = static_cast<unsigned>(x) / (c.dx ? c.dx : 1);
    unsigned cy = static_cast<unsigned>(y) / (c.dy ? c.dy : 1);
    if (cx >= c.w)
        cx = c.w - 1;
    if (cy >= c.h)
        cy = c.h - 1;
    int64_t v = c.data[static_cast<size_t>(cy) * c.w + cx];
    const unsigned prec = c.prec ? c.prec : 8;
    // Signed samples are shifted to start at 0: at 8 bits, -128 becomes 0 and 127 becomes 255.
    if (c.sgnd)
        v += int64_t(1) << (prec - 1);
    const int64_t max = (int64_t(1) << prec) - 1;
    if (v < 0)
        v = 0;
    if (v > max)
        v = max;
    if (prec == 8)
        return static_cast<uint8_t>(v);
    // Scales to 0..255 with rounding: a 12-bit 2048 gives (522240 + 2047) / 4095 = 128.
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// Writes into a buffer the caller supplies. Arguments, options and buffer size are checked before
// the codec runs, so those failures do not advance the stream.
int Decode(void* decoder, unsigned char** buffer, int* size, const char* options, int* pitch)
{
    auto* d = static_cast<Decoder*>(decoder);
    if (!d || !buffer || !*buffer || !size || !pitch)
        return Fail(kBadArgument);
    int bpp = 4, reduce = 0;
    // Options are separated by commas, as in "bpp=4,rl=1". Unknown ones are skipped, and a
    // repeated one takes its last value.
    for (const char* p = options ? options : ""; *p;) {
        if (std::strncmp(p, "bpp=", 4) == 0)
            bpp = std::atoi(p + 4);
        else if (std::strncmp(p, "rl=", 3) == 0)
            reduce = std::atoi(p + 3);
        const char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
    // Output is 4 bytes per pixel only. The limit on reduce matches what GetResolutionDimensions
    // accepts, so its result needs no check below.
    if (bpp != 4 || reduce < 0 || reduce >= 32)
        return Fail(kBadArgument);
    int width = 0, height = 0;
    GetResolutionDimensions(d, reduce, &width, &height);
    // A 100 x 50 picture needs a pitch of at least 400 and, at that pitch, 20000 bytes. The
    // product is formed in 64 bits.
    if (*pitch < width * 4 || static_cast<int64_t>(*pitch) * height > *size)
        return Fail(kBufferTooSmall);
    // The reduction must be set before opj_decode, so that the decoded picture matches the
    // dimensions computed above.
    if ((reduce && !opj_set_decoded_resolution_factor(d->codec, static_cast<OPJ_UINT32>(reduce))) ||
        !opj_decode(d->codec, d->stream, d->image) || !opj_end_decompress(d->codec, d->stream))
        return Fail(kDecodeFailed);
    const opj_image_t* im = d->image;
    const unsigned n = im->numcomps;
    for (int y = 0; y < height; ++y) {
        // Rows are spaced by the pitch; bytes beyond width * 4 in a row are left untouched.
        unsigned char* out = *buffer + static_cast<size_t>(y) * *pitch;
        for (int x = 0; x < width; ++x, out += 4) {
            uint8_t r, g, b, a = 0xFF;
            // One component is grey, two are grey and alpha, three are colour, and a fourth is
            // alpha. Without an alpha component the pixel is opaque.
            if (n >= 3) {
                r = Sample(im->comps[0], x, y);
                g = Sample(im->comps[1], x, y);
                b = Sample(im->comps[2], x, y);
                if (n >= 4)
                    a = Sample(im->comps[3], x, y);
            } else {
                r = g = b = Sample(im->comps[0], x, y);
                if (n == 2)
                    a = Sample(im->comps[1], x, y);
            }
            // Byte order B, G, R, A, which a little-endian machine reads as 0xAARRGGBB.
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = a;
        }
    }
    t_j2kError = kOk;
    return kOk;
}

int GetLastError()
{
    return t_j2kError;
}

const char* GetErrorStr(int code)
{
    switch (code) {
    case kOk: return "no error";
    case kBadArgument: return "invalid argument";
    case kUnknownFormat: return "not a JPEG-2000 file";
    case kHeaderFailed: return "cannot read the JPEG-2000 header";
    case kDecodeFailed: return "cannot decode the JPEG-2000 data";
    case kBufferTooSmall: return "output buffer is too small";
    case kImageTooLarge: return "the declared image is too large";
    case kTooManyTiles: return "the image declares too many tiles";
    default: return "unknown error";
    }
}

} // namespace

// Loads nothing from disk: for this one exact, case-sensitive name it returns a new table of the
// functions above, which J2kFreeLibrary deletes.
J2kModule* J2kLoadLibrary(const char* name)
{
    if (!name || std::strcmp(name, "j2k-codec.dll") != 0)
        return nullptr;
    auto* m = new J2kModule;
    // The number after "@" counts argument bytes at 4 per argument, so Decode with five has 20.
    // The pointers are untyped, and callers must cast each one back to its function's exact
    // signature.
    m->exports = {
        {"_J2K_getVersion@0", reinterpret_cast<void*>(&GetVersion)},
        {"_J2K_OpenCustom@8", reinterpret_cast<void*>(&OpenCustom)},
        {"_J2K_OpenFile@4", reinterpret_cast<void*>(&OpenFile)},
        {"_J2K_Close@4", reinterpret_cast<void*>(&Close)},
        {"_J2K_GetInfo@16", reinterpret_cast<void*>(&GetInfo)},
        {"_J2K_GetResolutionDimensions@16", reinterpret_cast<void*>(&GetResolutionDimensions)},
        {"_J2K_Decode@20", reinterpret_cast<void*>(&Decode)},
        {"_J2K_getLastError@0", reinterpret_cast<void*>(&GetLastError)},
        {"_J2K_getErrorStr@4", reinterpret_cast<void*>(&GetErrorStr)},
    };
    return m;
}

// The name must match a table key in full, including the leading underscore and the "@" suffix;
// otherwise the result is null.
void* J2kGetProcAddress(J2kModule* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    for (auto& e : module->exports)
        if (e.first == name)
            return e.second;
    return nullptr;
}

// Frees only the table. Decoders still open are not closed by it and need Close.
void J2kFreeLibrary(J2kModule* module)
{
    delete module;
}

} // namespace ImageLib
