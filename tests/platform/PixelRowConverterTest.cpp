// The table-driven row conversion against the per-pixel formula, on random pixels of
// every kind of format the display meets, and the stretched/converted Blt against it too.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DDTypes.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace platform {
namespace {

DDPIXELFORMAT Palettised()
{
    // Each pixel is one byte that indexes the palette, so this is the format for which the palette
    // argument of ToARGB matters.
    DDPIXELFORMAT f;
    f.flags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    f.rgbBitCount = 8;
    return f;
}

std::vector<DDPIXELFORMAT> Formats()
{
    // The masks differ in channel order, channel width and alpha. 0x5400 has bits 14, 12 and 10
    // set, so its red is not one run of bits and a single shift and mask cannot gather it.
    return {
        PixelFormat32(),
        PixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u),
        PixelFormatRGB(32, 0xFF, 0xFF00, 0xFF0000),                  // BGR order
        PixelFormatRGB(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u), // 10-bit channels
        PixelFormat565(),
        PixelFormat555(),
        PixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000),           // 4-4-4-4
        PixelFormatRGB(16, 0xF800, 0x07E0, 0),                        // no blue
        PixelFormatRGB(16, 0x5400, 0x03E0, 0x001F),                   // a mask with holes
        PixelFormat24(),
        Palettised(),
    };
}

TEST(PixelRowConverter, MatchesTheFormulaOnRandomPixels)
{
    // The fixed seed gives the same pixels on each run, so a reported mismatch can be reproduced.
    std::mt19937 rng(1234);
    std::vector<uint32_t> palette(256);
    for (auto& p : palette)
        p = rng();
    for (const DDPIXELFORMAT& format : Formats()) {
        SCOPED_TRACE(testing::Message() << "bits " << format.rgbBitCount << " r " << std::hex << format.rBitMask
                                        << " a " << format.rgbAlphaBitMask);
        const PixelRowConverter conv(format);
        const int bytes = BytesPerPixel(format);
        const int count = 1000;
        // One extra byte makes room for the start at row.data() + 1; the other two lie behind the
        // last pixel.
        std::vector<uint8_t> row(size_t(count) * size_t(bytes) + 3);
        for (auto& b : row)
            b = uint8_t(rng());
        // These bits are OR'ed into every result: 0 leaves the formula's alpha as it is,
        // 0xFF000000 forces the pixel opaque.
        for (const uint32_t set : {0u, 0xFF000000u}) {
            // The null palette goes to the converter and the formula alike, so they must also
            // agree when there is none.
            for (const uint32_t* pal : {static_cast<const uint32_t*>(palette.data()), static_cast<const uint32_t*>(nullptr)}) {
                // Odd starts so that unaligned rows are covered too.
                std::vector<uint32_t> whole(count + 1);
                uint32_t* out = whole.data() + 1;
                conv.ToARGB(row.data() + 1, out, count, pal, set);
                for (int i = 0; i < count; ++i) {
                    // Cleared first because memcpy fills only 1 to 4 bytes, depending on the
                    // format; the rest must be zero for the formula.
                    uint32_t raw = 0;
                    std::memcpy(&raw, row.data() + 1 + size_t(i) * size_t(bytes), size_t(bytes));
                    ASSERT_EQ(out[i], set | PixelToARGB(raw, format, pal)) << "pixel " << i;
                }
            }
        }
        for (int i = 0; i < 5000; ++i) {
            const uint32_t argb = rng();
            ASSERT_EQ(conv.FromARGB(argb), ARGBToPixel(argb, format)) << std::hex << argb;
        }
    }
}

// Stretched and converted Blts, large enough to take the table path, give the pixels the
// formula gives, and the presented frame shows the primary through the formula.
TEST(PixelRowConverter, StretchedAndConvertedBltMatchFormula)
{
    ScopedDDAdapter adapter;
    std::mt19937 rng(99);
    for (const DDPIXELFORMAT& srcFormat : {PixelFormat32(), PixelFormat565(), PixelFormat555()}) {
        for (const DDPIXELFORMAT& dstFormat : {PixelFormat32(), PixelFormat565()}) {
            DirectDrawSurface src(97, 61, srcFormat, 0, 0, nullptr, 0, 0);
            DirectDrawSurface dst(150, 130, dstFormat, 0, 0, nullptr, 0, 0);
            // Values for 16-bit surfaces are masked to the bits such a pixel can hold.
            for (int y = 0; y < 61; ++y)
                for (int x = 0; x < 97; ++x)
                    src.SetRawPixel(x, y, rng() & (srcFormat.rgbBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu));
            // The target is 140 x 120 inside a 150 x 130 surface, and the null source rectangle
            // takes all of the 97 x 61 source, so both axes are stretched by a fraction.
            const RECT d{3, 5, 143, 125};
            ASSERT_EQ(dst.Blt(&d, &src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
            for (int y = d.top; y < d.bottom; ++y)
                for (int x = d.left; x < d.right; ++x) {
                    // Nearest source pixel, rounded down. Offsets 0 and 1 both give column 0, and
                    // offset 2 gives 194 / 140 = 1. The last offset, 139, gives 13483 / 140 = 96,
                    // the last column, so the index stays inside the source.
                    const int sx = int((int64_t(x - d.left) * 97) / (d.right - d.left));
                    const int sy = int((int64_t(y - d.top) * 61) / (d.bottom - d.top));
                    uint32_t want = src.RawPixel(sx, sy);
                    // Between equal formats the raw value is expected unchanged, including bits
                    // that no mask covers; a trip through ARGB could lose those.
                    if (!(srcFormat == dstFormat))
                        want = ARGBToPixel(PixelToARGB(want, srcFormat), dstFormat);
                    ASSERT_EQ(dst.RawPixel(x, y), want) << x << "," << y;
                }
            EXPECT_EQ(dst.RawPixel(0, 0), 0u); // outside the rectangle: untouched
        }
    }
}

TEST(PixelRowConverter, PresentedFrameIsTheFormulaAndReusesNothingStale)
{
    ScopedDDAdapter adapter;
    std::mt19937 rng(7);
    for (const DDPIXELFORMAT& format : {PixelFormat565(), PixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u)}) {
        for (int round = 0; round < 2; ++round) {
            // The second round is one pixel wider in the same format, so a size or row kept from
            // the first frame would fail the checks below.
            const int w = 33 + round, h = 9;
            const int bytes = BytesPerPixel(format);
            // Each source row ends in 6 bytes of padding. For 33 pixels of 16 bits the pitch is 72
            // while the pixels take 66, so a reader that ignored the pitch would drift from the
            // second row on.
            const int pitch = w * bytes + 6;
            std::vector<uint8_t> pixels(size_t(pitch) * size_t(h));
            for (auto& b : pixels)
                b = uint8_t(rng());
            PresentSource ps;
            ps.pixels = pixels.data();
            ps.width = w;
            ps.height = h;
            ps.pitch = pitch;
            ps.format = format;
            DDAdapter::Get().Present(ps);
            const PresentedFrame frame = DDAdapter::Get().LastFrame();
            ASSERT_EQ(frame.width, w);
            // The presented frame is packed, with w pixels per row and no padding.
            ASSERT_EQ(frame.pixels.size(), size_t(w) * size_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t raw = 0;
                    std::memcpy(&raw, pixels.data() + size_t(y) * size_t(pitch) + size_t(x) * size_t(bytes),
                                size_t(bytes));
                    // The frame must be opaque even though the 32-bit source carries random alpha
                    // bytes.
                    ASSERT_EQ(frame.pixels[size_t(y) * size_t(w) + size_t(x)], 0xFF000000u | PixelToARGB(raw, format));
                }
        }
    }
}

} // namespace
} // namespace platform
