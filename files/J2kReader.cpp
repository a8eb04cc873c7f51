// JPEG-2000 files through the codec library's function contract.
#include <mutex>

#include "files/ImageLib.h"
#include "files/ImageReaderFile.h"
#include "files/J2kCodec.h"

namespace ImageLib {

namespace {

// Decodes JPEG-2000 files into 32-bit pixels through function pointers found by name in a loaded
// module. One shared J2kLibrary holds the module, its pointers and a lock. ReadJ2KImage and the
// two module accessors each hold that lock throughout, so decodes run one at a time and the module
// cannot be replaced during one. PrepareLibrary takes no lock itself and relies on its caller
// holding it.
struct J2kLibrary {
    std::mutex lock;
    J2kModule* module = nullptr;
    bool firstUse = true;
    J2kGetVersionFn getVersion = nullptr;
    J2kOpenCustomFn openCustom = nullptr;
    J2kOpenFileFn openFile = nullptr;
    J2kCloseFn close = nullptr;
    J2kGetInfoFn getInfo = nullptr;
    J2kGetResolutionDimensionsFn getResolutionDimensions = nullptr;
    J2kDecodeFn decode = nullptr;
    J2kGetLastErrorFn getLastError = nullptr;
    J2kGetErrorStrFn getErrorStr = nullptr;
};

J2kLibrary& Library()
{
    static J2kLibrary lib;
    return lib;
}

// The cast takes its type from the member passed in, so that member's declared signature must
// match the export. A missing name leaves null in it.
template <typename Fn>
bool Find(J2kModule* m, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(J2kGetProcAddress(m, name));
    return fn != nullptr;
}

// Looks the functions up once; an unusable library is freed and stays unusable.
bool PrepareLibrary(J2kLibrary& lib)
{
    if (!lib.module)
        return false;
    // A module still present after the first use has passed the checks below, since a failed check
    // clears it.
    if (!lib.firstUse)
        return true;
    lib.firstUse = false;
    J2kModule* m = lib.module;
    bool all = Find(m, "_J2K_getVersion@0", lib.getVersion);
    // Find stands left of && so that each lookup runs even after an earlier one failed.
    all = Find(m, "_J2K_OpenCustom@8", lib.openCustom) && all;
    all = Find(m, "_J2K_OpenFile@4", lib.openFile) && all;
    all = Find(m, "_J2K_Close@4", lib.close) && all;
    all = Find(m, "_J2K_GetInfo@16", lib.getInfo) && all;
    all = Find(m, "_J2K_GetResolutionDimensions@16", lib.getResolutionDimensions) && all;
    all = Find(m, "_J2K_Decode@20", lib.decode) && all;
    all = Find(m, "_J2K_getLastError@0", lib.getLastError) && all;
    all = Find(m, "_J2K_getErrorStr@4", lib.getErrorStr) && all;
    // The order matters: getVersion may be null unless all is true. A version of 0x200500 passes,
    // 0x110000 does not.
    if (!all || lib.getVersion() < 0x120000) {
        J2kFreeLibrary(lib.module);
        lib.module = nullptr;
        return false;
    }
    return true;
}

int SeekCallback(void* user, int offset)
{
    return static_cast<ImageReaderFile*>(user)->Seek(offset);
}

int ReadCallback(void* buffer, int size, void* user)
{
    // A negative size would turn into a huge unsigned count: -1 becomes 4294967295.
    if (size <= 0)
        return 0;
    return static_cast<int>(static_cast<ImageReaderFile*>(user)->Read(buffer, static_cast<uint32_t>(size)));
}

// Nothing to close here: ReadJ2KImage owns the file handle, which outlives the decoder.
void CloseCallback(void*) {}

} // namespace

void SetJ2KLibrary(J2kModule* module)
{
    J2kLibrary& lib = Library();
    std::lock_guard<std::mutex> hold(lib.lock);
    // The reader owns the module from now on; one set earlier is freed.
    if (lib.module != module)
        J2kFreeLibrary(lib.module);
    lib.module = module;
    // The stored pointers belong to the previous module until PrepareLibrary looks them up again.
    lib.firstUse = true;
}

J2kModule* GetJ2KLibrary()
{
    J2kLibrary& lib = Library();
    std::lock_guard<std::mutex> hold(lib.lock);
    return lib.module;
}

Image* ReadJ2KImage(const std::string& path)
{
    J2kLibrary& lib = Library();
    std::lock_guard<std::mutex> hold(lib.lock);
    auto file = ImageReaderFile::Open(path);
    if (!file) {
        SetOpenError(path);
        return nullptr;
    }
    if (!lib.module) {
        SetLastError("JPEG-2000: the codec library is not loaded");
        return nullptr;
    }
    if (!PrepareLibrary(lib)) {
        SetLastError("JPEG-2000: the codec library is unusable");
        return nullptr;
    }
    static const J2kCallbacks callbacks = {SeekCallback, ReadCallback, CloseCallback};
    void* decoder = lib.openCustom(file.get(), &callbacks);
    if (!decoder) {
        SetLastError(std::string("JPEG-2000: ") + lib.getErrorStr(lib.getLastError()) + " in " + path);
        return nullptr;
    }
    int width = 0, height = 0, components = 0;
    // Level 0 is the full size, the same level the decode asks for, so these dimensions replace
    // those from getInfo.
    if (lib.getInfo(decoder, &width, &height, &components) != 0 ||
        lib.getResolutionDimensions(decoder, 0, &width, &height) != 0) {
        SetLastError(std::string("JPEG-2000: ") + lib.getErrorStr(lib.getLastError()) + " in " + path);
        lib.close(decoder);
        return nullptr;
    }
    // Checked before the allocation, with a 64-bit product: 50000 by 50000 would not fit in an
    // int.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<int64_t>(width) * height > kMaxImagePixels) {
        SetLastError("JPEG-2000: invalid image size in " + path);
        lib.close(decoder);
        return nullptr;
    }
    Image* img = new Image(width, height);
    // The codec writes straight into the image's own rows, packed without padding: 100 by 50
    // pixels gives a size of 20000 and a pitch of 400.
    unsigned char* buffer = reinterpret_cast<unsigned char*>(img->bits);
    int size = width * height * 4;
    int pitch = width * 4;
    if (lib.decode(decoder, &buffer, &size, "bpp=4,rl=0", &pitch) != 0) {
        SetLastError(std::string("JPEG-2000: ") + lib.getErrorStr(lib.getLastError()) + " in " + path);
        delete img;
        lib.close(decoder);
        return nullptr;
    }
    lib.close(decoder);
    const size_t n = static_cast<size_t>(width) * height;
    // Makes each pixel opaque whatever alpha was decoded: 0x00123456 becomes 0xFF123456.
    for (size_t i = 0; i < n; ++i)
        img->bits[i] |= 0xFF000000u;
    return img;
}

} // namespace ImageLib
