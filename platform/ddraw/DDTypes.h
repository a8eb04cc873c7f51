#pragma once
// Plain records and flag values of the DirectDraw stand-in, shaped like the DirectDraw 7
// interface the framework was written against. Values are our own; only their meaning
// follows the original interface.
#include <cstdint>

#include "platform/ddraw/DxResults.h"

namespace platform {

// Windows-style rectangle: right and bottom are exclusive.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

// Opaque window identity as the display sees it; the window stand-in hands these out.
using DDWindow = void*;

// Surface description flags (which fields are valid).
inline constexpr uint32_t DDSD_CAPS = 0x00000001;
inline constexpr uint32_t DDSD_HEIGHT = 0x00000002;
inline constexpr uint32_t DDSD_WIDTH = 0x00000004;
inline constexpr uint32_t DDSD_PITCH = 0x00000008;
inline constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr uint32_t DDSD_LPSURFACE = 0x00000800;
inline constexpr uint32_t DDSD_PIXELFORMAT = 0x00001000;
inline constexpr uint32_t DDSD_CKSRCBLT = 0x00010000;
inline constexpr uint32_t DDSD_REFRESHRATE = 0x00040000;
inline constexpr uint32_t DDSD_ALPHABITDEPTH = 0x00000080;

// Surface capabilities.
inline constexpr uint32_t DDSCAPS_ALPHA = 0x00000002;
inline constexpr uint32_t DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr uint32_t DDSCAPS_COMPLEX = 0x00000008;
inline constexpr uint32_t DDSCAPS_FLIP = 0x00000010;
inline constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr uint32_t DDSCAPS_TEXTURE = 0x00001000;
inline constexpr uint32_t DDSCAPS_3DDEVICE = 0x00002000;
inline constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr uint32_t DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr uint32_t DDSCAPS2_HINTDYNAMIC = 0x00000004;
inline constexpr uint32_t DDSCAPS2_TEXTUREMANAGE = 0x00000010;

// Pixel format flags.
inline constexpr uint32_t DDPF_ALPHAPIXELS = 0x00000001;
inline constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr uint32_t DDPF_RGB = 0x00000040;

// Cooperative levels.
inline constexpr uint32_t DDSCL_FULLSCREEN = 0x00000001;
inline constexpr uint32_t DDSCL_ALLOWREBOOT = 0x00000002;
inline constexpr uint32_t DDSCL_NORMAL = 0x00000008;
inline constexpr uint32_t DDSCL_EXCLUSIVE = 0x00000010;

// Lock, Blt and Flip flags.
inline constexpr uint32_t DDLOCK_WAIT = 0x00000001;
inline constexpr uint32_t DDLOCK_READONLY = 0x00000010;
inline constexpr uint32_t DDLOCK_WRITEONLY = 0x00000020;
inline constexpr uint32_t DDBLT_COLORFILL = 0x00000400;
inline constexpr uint32_t DDBLT_KEYSRC = 0x00008000;
inline constexpr uint32_t DDBLT_WAIT = 0x01000000;
inline constexpr uint32_t DDFLIP_WAIT = 0x00000001;
inline constexpr uint32_t DDCKEY_SRCBLT = 0x00000008;
inline constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x00000001;

// Palette creation flags.
inline constexpr uint32_t DDPCAPS_8BIT = 0x00000004;
inline constexpr uint32_t DDPCAPS_ALLOW256 = 0x00000040;

struct DDPIXELFORMAT {
    uint32_t size = sizeof(DDPIXELFORMAT);
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t rgbBitCount = 0;
    uint32_t rBitMask = 0;
    uint32_t gBitMask = 0;
    uint32_t bBitMask = 0;
    uint32_t rgbAlphaBitMask = 0;

    bool operator==(const DDPIXELFORMAT&) const = default;
};

// Common formats, for tests and for the simulated adapter.
DDPIXELFORMAT PixelFormatRGB(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0);
DDPIXELFORMAT PixelFormat565();
DDPIXELFORMAT PixelFormat555();
DDPIXELFORMAT PixelFormat24();
DDPIXELFORMAT PixelFormat32();

// Pixel conversions between a surface format and 0xAARRGGBB, by the format's masks.
// Missing alpha reads as 255; 8-bit indexed formats read through the palette.
uint32_t PixelToARGB(uint32_t raw, const DDPIXELFORMAT& format, const uint32_t* palette = nullptr);
uint32_t ARGBToPixel(uint32_t argb, const DDPIXELFORMAT& format);

// Whole-row pixel conversion with the per-channel work looked up in tables built once per
// format; every pixel comes out exactly as PixelToARGB / ARGBToPixel would give it.
class PixelRowConverter {
public:
    explicit PixelRowConverter(const DDPIXELFORMAT& format);
    // `count` pixels of the format at `src` to 0xAARRGGBB words, each ORed with `set`.
    void ToARGB(const uint8_t* src, uint32_t* dst, int count, const uint32_t* palette, uint32_t set = 0) const;
    // One 0xAARRGGBB word to the format.
    uint32_t FromARGB(uint32_t argb) const
    {
        return m_reduce[0][argb & 0xFF] | m_reduce[1][(argb >> 8) & 0xFF] | m_reduce[2][(argb >> 16) & 0xFF] |
               m_reduce[3][argb >> 24];
    }
    const DDPIXELFORMAT& Format() const { return m_format; }

private:
    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        int wide = 0;                 // channel bits above 8: scaled by a shift instead
        uint32_t table[256] = {};     // channel value (8 bits or fewer) to its place in ARGB
    };
    enum class Kind { Palette8, Xrgb32, Argb32, Channels };
    uint32_t ChannelsToARGB(uint32_t raw) const;

    DDPIXELFORMAT m_format;
    Kind m_kind = Kind::Channels;
    int m_bytes = 0;
    uint32_t m_constant = 0; // bits of absent channels (255 alpha)
    Channel m_channel[4];    // alpha, red, green, blue
    uint32_t m_reduce[4][256] = {}; // blue, green, red, alpha byte to its bits in the format
};
int BytesPerPixel(const DDPIXELFORMAT& format);


struct DDSCAPS2 {
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    uint32_t caps3 = 0;
    uint32_t caps4 = 0;
};

struct DDCOLORKEY {
    uint32_t low = 0;
    uint32_t high = 0;
};

struct DDSURFACEDESC2 {
    uint32_t size = sizeof(DDSURFACEDESC2);
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    int32_t pitch = 0;
    uint32_t backBufferCount = 0;
    uint32_t refreshRate = 0;
    uint32_t alphaBitDepth = 0;
    void* surface = nullptr;
    DDCOLORKEY ckSrcBlt;
    DDPIXELFORMAT pixelFormat;
    DDSCAPS2 caps;
};

// First-generation description: no colour keys, caps of one word.
struct DDSURFACEDESC {
    uint32_t size = sizeof(DDSURFACEDESC);
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    int32_t pitch = 0;
    uint32_t backBufferCount = 0;
    uint32_t refreshRate = 0;
    uint32_t alphaBitDepth = 0;
    void* surface = nullptr;
    DDPIXELFORMAT pixelFormat;
    uint32_t caps = 0;
};

struct DDBLTFX {
    uint32_t size = 0;
    uint32_t fillColor = 0;
};

struct PALETTEENTRY {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

struct DDDEVICEIDENTIFIER2 {
    char driver[512] = {};
    char description[512] = {};
    uint32_t driverVersionHigh = 0;
    uint32_t driverVersionLow = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSysId = 0;
    uint32_t revision = 0;
    GUID deviceIdentifier;
    uint32_t whqlLevel = 0;
};

// What a device context of a surface gives the GDI stand-in: the surface memory while
// the context is out. The surface counts as locked until ReleaseDC.
struct SurfaceDC {
    void* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    DDPIXELFORMAT format;
};

} // namespace platform
