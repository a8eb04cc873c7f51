#pragma once
// Image files to 32-bit pixels and back: the dispatcher that picks a reader by extension
// and combines colour files with their "_" alpha companions, the readers and the writers.
#include <cstdint>
#include <string>

namespace ImageLib {

// A decoded image: width x height pixels 0xAARRGGBB, top row first. Callers own it.
// The fields are public because the framework fills and detaches them itself; `bits`
// is freed with delete[] when the image dies.
class Image {
public:
    Image() = default;
    Image(int w, int h); // allocates w x h pixels, left uninitialised
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width = 0;
    int height = 0;
    uint32_t* bits = nullptr;
};

// Largest side accepted from a file: keeps width x height x 4 inside 32-bit sizes and
// stops a damaged header from asking for gigabytes.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// Colour given to images that consist of an alpha file alone (24-bit RGB, white by
// default). The resource manager sets it for one load and restores it afterwards.
void SetAlphaOnlyColor(uint32_t rgb);
uint32_t GetAlphaOnlyColor();

Image* GetImage(const std::string& path, bool alphaLookup);
Image* LoadImageWithAlpha(const std::string& path);

Image* ReadTGAImage(const std::string& path);
Image* ReadPNGImage(const std::string& path);
Image* ReadJPEGImage(const std::string& path);
Image* ReadGIFImage(const std::string& path);
Image* ReadJ2KImage(const std::string& path);

// Decoders over bytes already in memory; the file readers use them and so do the fuzzers.
Image* DecodeTGA(const uint8_t* data, size_t size);
Image* DecodeGIF(const uint8_t* data, size_t size);
Image* DecodePNG(const uint8_t* data, size_t size);

// The writers go straight to the file system through a temporary file that is renamed
// over the target, so a failed write never leaves a half-written image behind.
bool WriteJPEGImage(const std::string& path, const Image* image, int quality);
bool WritePNGImage(const std::string& path, const Image* image);

// Why the last read or write on this thread failed (empty after a success).
const std::string& LastError();
void SetLastError(std::string text);
void SetOpenError(const std::string& path); // "cannot open <path>"

} // namespace ImageLib
