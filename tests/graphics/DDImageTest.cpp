/*
 * Checks how an image keeps its picture in memory pixels, in a DirectDraw surface or in both, and
 * which of them drawing goes to. A test normally calls InitWindowed first, because the pixel
 * format chosen there decides the raw values on the surface. It then gets a surface through
 * BuildSurface, CreateSurfaceFromPixels or a first draw, and compares raw values or memory pixels
 * with numbers worked out by hand. PurgePixels usually serves to leave the surface as the only
 * copy, so that a later step has to read the picture back.
 */
#include "graphics/DDImage.h"

#include <vector>

#include "graphics/DDInterface.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "tests/graphics/DisplayTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using Fw::Color;
using Fw::DDImage;
using Fw::Rect;

namespace {

class DDImageFixture : public gvtest::DisplayFixture {
protected:
    // The image is tied to the display the fixture holds at this moment, so RecreateDisplay leaves
    // older images behind. The pixels are ARGB, row by row, and the list must hold w * h of them
    // because only its pointer is passed on.
    std::unique_ptr<DDImage> Make(int w, int h, const std::vector<uint32_t>& pixels)
    {
        auto image = std::make_unique<DDImage>(display);
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }
    std::unique_ptr<DDImage> Solid(int w, int h, uint32_t argb)
    {
        // Both factors are widened first so that the product is computed in size_t rather than
        // int.
        return Make(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), argb));
    }
};

} // namespace

TEST_F(DDImageFixture, ColourKeyAvoidsEveryVisibleValue)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    // The first transparent pixel converts to 0, as does the opaque black pixel; value 1
    // is taken by the dark blue one, so the key becomes 2.
    auto image = Make(4, 1, {0x00000000, 0xFF000000, 0xFF000008, 0x00123456});
    ASSERT_TRUE(image->CreateSurfaceFromPixels());
    EXPECT_TRUE(image->surfaceWanted);
    DDCOLORKEY key;
    ASSERT_EQ(image->surface->GetColorKey(DDCKEY_SRCBLT, key), DD_OK);
    EXPECT_EQ(key.low, 2u);
    EXPECT_EQ(key.high, 2u);
    // In 5-6-5 the blue value 8 loses its low three bits, 8 >> 3 = 1. Both transparent pixels are
    // stored as the key 2, whatever colour they carry under their zero alpha.
    const uint32_t want[4] = {2, 0, 1, 2};
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(image->surface->RawPixel(x, 0), want[x]) << x;

    // Without a collision the first transparent pixel's own value is the key.
    auto plain = Make(2, 1, {0x00FF0000, 0xFF0000FF});
    ASSERT_TRUE(plain->CreateSurfaceFromPixels());
    ASSERT_EQ(plain->surface->GetColorKey(DDCKEY_SRCBLT, key), DD_OK);
    // Red 0xFF keeps its top five bits, 31 << 11 = 0xF800. The opaque blue pixel converts to
    // 0x001F, so nothing collides with it.
    EXPECT_EQ(key.low, 0xF800u);
}

TEST_F(DDImageFixture, KeyOnThirtyTwoBitSurfaces)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    // With eight bits per channel the colour is stored unchanged: opaque black occupies 0 and the
    // last pixel occupies 1, which leaves 2 as the first free value.
    auto image = Make(3, 1, {0x00000000, 0xFF000000, 0xFF000001});
    ASSERT_TRUE(image->CreateSurfaceFromPixels());
    DDCOLORKEY key;
    ASSERT_EQ(image->surface->GetColorKey(DDCKEY_SRCBLT, key), DD_OK);
    EXPECT_EQ(key.low, 2u);
    EXPECT_EQ(image->surface->RawPixel(0, 0), 2u);
    EXPECT_EQ(image->surface->RawPixel(2, 0), 1u);
}

TEST_F(DDImageFixture, WithoutTheTransparencyFlagNoKeyIsSet)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    auto image = Make(2, 1, {0x00FF0000, 0xFF00FF00});
    // This has to come before the surface is created, since the key is chosen during the
    // conversion. With the flags off, alpha 0 no longer hides the first pixel and it is stored as
    // plain red.
    image->SetAlphaFlags(false, false);
    ASSERT_TRUE(image->CreateSurfaceFromPixels());
    DDCOLORKEY key;
    EXPECT_EQ(image->surface->GetColorKey(DDCKEY_SRCBLT, key), DDERR_NOCOLORKEY);
    EXPECT_EQ(image->surface->RawPixel(0, 0), 0xF800u);
    EXPECT_EQ(image->surface->RawPixel(1, 0), 0x07E0u);
}

TEST_F(DDImageFixture, PartialAlphaNeverGetsASurface)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    // A single pixel with alpha 0x80 is enough to rule out a surface: a colour key can only
    // separate drawn from not drawn, so it has no way to express half transparency.
    auto image = Make(2, 2, {0xFF000000, 0x80000000, 0xFF000000, 0xFF000000});
    EXPECT_FALSE(image->CreateSurfaceFromPixels());
    EXPECT_FALSE(image->LockSurface());
    // A refused lock must not be counted, or a later unlock would find something to undo.
    EXPECT_EQ(image->lockCount, 0);
    image->FillRect(Rect(0, 0, 1, 1), Color(255, 255, 255), 0);
    EXPECT_FALSE(image->surface);
    ASSERT_NE(image->PixelData(), nullptr);
    EXPECT_EQ(image->PixelData()[0], 0xFFFFFFFFu);
    image->DrawLine(0.0, 1.0, 1.0, 1.0, Color(0, 0, 255), 0);
    EXPECT_FALSE(image->surface);
    // Index 3 is column 1 of row 1 in an image two pixels wide, the right end of the line.
    EXPECT_EQ(image->PixelData()[3], 0xFF0000FFu);
}

TEST_F(DDImageFixture, ReadBackKeepsChannelPrecisionAndTransparency)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    auto image = Make(2, 1, {0xFF123456, 0x00ABCDEF});
    ASSERT_TRUE(image->BuildSurface());
    image->PurgePixels();  // 2D with a wanted surface: the surface becomes the only copy
    ASSERT_TRUE(image->surface);
    EXPECT_EQ(image->PixelData(), nullptr);
    uint32_t* p = image->GetPixels();
    ASSERT_NE(p, nullptr);
    // Red 0x12 is 18, stored as 18 >> 3 = 2 and returned as 2 << 3 = 0x10. Green 0x34 is a
    // multiple of four and survives six bits. Blue 0x56 is 86, stored as 10 and returned as 0x50.
    EXPECT_EQ(p[0], 0xFF103450u);  // low bits of each channel zero
    EXPECT_EQ(p[1], 0x00000000u);  // the keyed pixel comes back transparent
    // The buffer is one word longer than the two pixels, and a read-back has to put the guard word
    // there too.
    EXPECT_EQ(p[2], Fw::MemoryImage::kGuardWord);

    // No read-back through a no-lock image.
    auto locked = Solid(2, 2, 0xFF00FF00);
    ASSERT_TRUE(locked->BuildSurface());
    locked->PurgePixels();
    locked->noLock = true;
    // The memory pixels are purged and the surface may not be locked, so no source is left and the
    // caller must expect null.
    EXPECT_EQ(locked->GetPixels(), nullptr);
}

TEST_F(DDImageFixture, ColourKeyedImageKeepsItsTransparencyAcrossADisplayChange)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    // Opaque black takes the first transparent pixel's value, so the key is a stand-in.
    auto image = Make(3, 1, {0x00000000, 0xFF000000, 0xFFFFFFFF});
    // The raw values would be 0, 0 and 0xFFFF, so the key becomes 1. After the purge only that key
    // tells the transparent pixel from the black one.
    ASSERT_TRUE(image->BuildSurface());
    image->PurgePixels();
    ASSERT_EQ(image->PixelData(), nullptr);
    DDCOLORKEY before;
    ASSERT_EQ(image->surface->GetColorKey(DDCKEY_SRCBLT, before), DD_OK);

    // What the application does around a new display set-up.
    app->DropImageDisplayCaches();
    // The picture has to be read back before the surface goes, with the keyed pixel turned into
    // alpha 0 again; otherwise it would return as a visible colour.
    EXPECT_FALSE(image->surface);
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    // Committing follows the set-up because the surface must be built for the new display's
    // format.
    app->CommitAllImages();

    ASSERT_TRUE(image->surface);
    DDCOLORKEY key;
    ASSERT_EQ(image->surface->GetColorKey(DDCKEY_SRCBLT, key), DD_OK);
    EXPECT_EQ(image->surface->RawPixel(0, 0), key.low);  // still the transparent one
    EXPECT_NE(image->surface->RawPixel(1, 0), key.low);  // black stays visible
    EXPECT_NE(image->surface->RawPixel(2, 0), key.low);
}

TEST_F(DDImageFixture, StraightLinesBecomeFillsSlopedLinesAreWalked)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto straight = Solid(8, 6, 0xFF000000);
    // Equal y values take the fill path. The ends are given right to left and truncated, 1.1 to 1
    // and 5.7 to 5, so columns 1 to 5 get the exact colour.
    straight->DrawLine(5.7, 3.0, 1.1, 3.0, Color(255, 255, 255), 0);
    ASSERT_TRUE(straight->surface);
    EXPECT_EQ(straight->PixelData(), nullptr);  // the surface is the only copy now
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            bool in = y == 3 && x >= 1 && x <= 5;
            EXPECT_EQ(straight->surface->RawPixel(x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }

    auto sloped = Solid(8, 6, 0xFF000000);
    // Both y values truncate to row 3, yet their difference is enough to leave the fill path. The
    // walked line covers columns 1 to 4 and writes 0xFE per channel, so treating it as a fill
    // would change both its length and its colour.
    sloped->DrawLine(5.7, 3.2, 1.1, 3.9, Color(255, 255, 255), 0);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            bool in = y == 3 && x >= 1 && x <= 4;
            EXPECT_EQ(sloped->surface->RawPixel(x, y), in ? 0xFEFEFEu : 0u) << x << "," << y;
        }

    // Vertical: x = x1, from the smaller y, height truncated.
    auto vertical = Solid(4, 8, 0xFF000000);
    // The height 6.5 - 1.2 = 5.3 truncates to 5, so a line starting in row 1 ends in row 6
    // inclusive. Column 2.9 truncates to 2.
    vertical->DrawLine(2.9, 6.5, 2.9, 1.2, Color(255, 255, 255), 0);
    for (int y = 0; y < 8; y++)
        EXPECT_EQ(vertical->surface->RawPixel(2, y), (y >= 1 && y <= 6) ? 0xFFFFFFu : 0u) << y;
}

TEST_F(DDImageFixture, LocksNest)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(4, 4, 0xFF102030);
    ASSERT_TRUE(image->LockSurface());
    ASSERT_TRUE(image->LockSurface());
    EXPECT_EQ(image->lockCount, 2);
    EXPECT_TRUE(image->surface->IsLocked());
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_TRUE(image->surface->IsLocked());
    // After one of two unlocks the outer holder still draws through lockDesc, so its pointer must
    // stay filled until the count reaches zero.
    EXPECT_NE(image->lockDesc.surface, nullptr);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_FALSE(image->surface->IsLocked());
    EXPECT_FALSE(image->UnlockSurface());  // no underflow
    EXPECT_EQ(image->lockCount, 0);
}

TEST_F(DDImageFixture, SoftwareFillsFollowTheSurfaceFormat)
{
    // Mode 0 blends by alpha: red at 128 over blue 0x001F gives about half of each five-bit
    // channel, 15 and 15, which is 0x780F. Mode 1 adds and stops at the channel's maximum: in
    // 0x10F020 plus 32 per channel, green 0xF0 + 0x20 = 0x110 is held at 0xFF. In 5-6-5, red 16 is
    // first reduced to 2, and 16 + 2 = 18 gives 0x9000.
    struct Case {
        DDPIXELFORMAT format;
        uint32_t start;  // surface value before
        Color color;
        int mode;
        uint32_t want;
    };
    const Case cases[] = {
        {PixelFormat32(), 0x000000, Color(255, 255, 255), 0, 0xFFFFFF},
        {PixelFormat565(), 0x0000, Color(255, 255, 255), 0, 0xFFFF},
        {PixelFormat565(), 0x001F, Color(255, 0, 0, 128), 0, 0x780F},
        {PixelFormat32(), 0x0000FF, Color(255, 0, 0, 128), 0, 0x7F007F},
        {PixelFormat565(), 0xFFFF, Color(255, 255, 255), 1, 0xFFFF},
        {PixelFormat565(), 0x8000, Color(16, 0, 0), 1, 0x9000},
        {PixelFormat32(), 0x10F020, Color(32, 32, 32), 1, 0x30FF40},
    };
    for (const Case& c : cases) {
        adapter.Adapter().Reset();
        ASSERT_EQ(InitWindowed(c.format), 0);
        auto image = Solid(3, 2, 0xFF000000);
        ASSERT_TRUE(image->BuildSurface());
        // Raw writes put the start value on the surface as it stands, without a colour conversion
        // that could round it.
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
                image->surface->SetRawPixel(x, y, c.start);
        // The rectangle covers columns 1 and 2 of both rows, so pixel (0, 0) must keep its start
        // value and (2, 1) is the far corner of the fill.
        image->FillRect(Rect(1, 0, 2, 2), c.color, c.mode);
        EXPECT_EQ(image->surface->RawPixel(0, 0), c.start);
        EXPECT_EQ(image->surface->RawPixel(2, 1), c.want)
            << std::hex << c.start << " mode " << c.mode << " alpha " << std::dec << c.color.alpha;
    }
}

TEST_F(DDImageFixture, OpaqueWhiteFillReadsBackAsWhite)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(5, 3, 0xFF336699);
    image->FillRect(Rect(0, 0, 5, 3), Color(255, 255, 255), 0);
    EXPECT_EQ(image->PixelData(), nullptr);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(image->surface->RawPixel(x, y), 0xFFFFFFu);
    uint32_t* p = image->GetPixels();
    ASSERT_NE(p, nullptr);
    // Index 14 is the last of the 5 * 3 pixels. The surface value holds no alpha, so the read-back
    // has to supply 0xFF.
    EXPECT_EQ(p[14], 0xFFFFFFFFu);
    // Draw modes other than 0 and 1 draw nothing.
    image->FillRect(Rect(0, 0, 5, 3), Color(0, 0, 0), 7);
    EXPECT_EQ(image->surface->RawPixel(0, 0), 0xFFFFFFu);
}

// A wide opaque fill goes in vector stores from the row's first aligned pixel: every start
// and width around those boundaries fills exactly its pixels.
TEST_F(DDImageFixture, OpaqueFillsOfEveryStartAndWidthFillExactlyTheirPixels)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    constexpr int kW = 160, kH = 3;
    auto image = Solid(kW, kH, 0xFF000000);
    ASSERT_TRUE(image->BuildSurface());
    const uint32_t before = 0x123456, fill = 0x00A0B0;
    for (int x0 : {0, 1, 3, 7, 8, 9, 15}) {
        // The widest case starts at 15 at most, and 15 + 145 = 160 just reaches the right edge, so
        // clipping never hides a wrong width.
        for (int w : {1, 7, 15, 16, 17, 23, 24, 31, 33, 100, kW - 15}) {
            for (int y = 0; y < kH; y++)
                for (int x = 0; x < kW; x++)
                    image->surface->SetRawPixel(x, y, before);
            // Only the middle row is filled, which leaves a row above and below to reveal a write
            // outside the rectangle.
            image->FillRect(Rect(x0, 1, w, 1), Color(0, 0xA0, 0xB0), 0);
            for (int y = 0; y < kH; y++)
                for (int x = 0; x < kW; x++) {
                    const bool inside = y == 1 && x >= x0 && x < x0 + w;
                    ASSERT_EQ(image->surface->RawPixel(x, y), inside ? fill : before)
                        << "start " << x0 << " width " << w << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(DDImageFixture, ThreeDModeDrawsOrdinaryImagesInMemory)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(2, 2, 0xFF000000);
    ASSERT_TRUE(image->BuildSurface());
    // Kept apart from the image, so the old surface can still be inspected after the fill whatever
    // the image does with its own member.
    auto surface = image->surface;
    display->is3D = true;
    image->FillRect(Rect(0, 0, 2, 2), Color(0, 255, 0), 0);
    display->is3D = false;
    ASSERT_NE(image->PixelData(), nullptr);
    // The new colour appears in memory while the surface keeps its black: in 3D mode the fill
    // changes only the memory copy.
    EXPECT_EQ(image->PixelData()[3], 0xFF00FF00u);
    EXPECT_EQ(surface->RawPixel(1, 1), 0u);
}

TEST_F(DDImageFixture, VideoMemoryChoiceRebuildsTheSurface)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(4, 4, 0xFF445566);
    ASSERT_TRUE(image->BuildSurface());
    EXPECT_TRUE(image->surface->Caps() & DDSCAPS_SYSTEMMEMORY);
    image->PurgePixels();
    ASSERT_EQ(image->PixelData(), nullptr);
    // With the pixels purged, the switch has to read the old surface back before releasing it, or
    // the picture would be lost. The new surface is made only by the next BuildSurface.
    image->SetVideoMemory(true);
    EXPECT_FALSE(image->surface);
    ASSERT_NE(image->PixelData(), nullptr);
    EXPECT_EQ(image->PixelData()[5], 0xFF445566u);
    ASSERT_TRUE(image->BuildSurface());
    EXPECT_TRUE(image->surface->Caps() & DDSCAPS_VIDEOMEMORY);
}

TEST_F(DDImageFixture, NewPixelsReleaseTheSurfaceButNotAnAdoptedOne)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(2, 2, 0xFF000000);
    ASSERT_TRUE(image->BuildSurface());
    // The second picture differs from the first in colour but not in size, so a surface kept by
    // mistake would show up as black.
    std::vector<uint32_t> red(4, 0xFFFF0000);
    image->SetPixels(red.data(), 2, 2, true);
    EXPECT_FALSE(image->surface);
    ASSERT_TRUE(image->BuildSurface());
    EXPECT_EQ(image->surface->RawPixel(0, 0), 0xFF0000u);

    // The screen image keeps the display's surface through cache drops and purges.
    DDImage* screen = display->screenImage;
    auto drawSurface = display->drawSurface;
    screen->DropAllCaches();
    screen->DropDisplayFormatCaches();
    screen->PurgePixels();
    EXPECT_EQ(screen->surface, drawSurface);
    EXPECT_TRUE(screen->externalSurface);
    EXPECT_EQ(screen->width, 32);
}

TEST_F(DDImageFixture, SmoothLineBlendsNeighbours)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(8, 8, 0xFF000000);
    // A 45-degree line through whole pixel positions: each step moves one column and one
    // row, so the line pixels get the full weight and their neighbours none.
    image->DrawLineSmooth(1.0, 1.0, 5.0, 5.0, Color(255, 255, 255), 0);
    ASSERT_TRUE(image->surface);
    // Even at full weight the smooth path yields 0xFD per channel rather than 0xFF, so the
    // expected value is not the colour passed in.
    EXPECT_EQ(image->surface->RawPixel(1, 1), 0xFDFDFDu);
    EXPECT_EQ(image->surface->RawPixel(3, 3), 0xFDFDFDu);
    EXPECT_EQ(image->surface->RawPixel(5, 5), 0xFDFDFDu);
    EXPECT_EQ(image->surface->RawPixel(3, 2), 0u);
}

TEST_F(DDImageFixture, ImagesOutlivingTheDisplayKeepTheirPictures)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Solid(2, 2, 0xFF204060);
    ASSERT_TRUE(image->BuildSurface());
    image->PurgePixels();
    ASSERT_EQ(image->PixelData(), nullptr);
    RecreateDisplay();  // the old display is deleted
    EXPECT_EQ(image->display, nullptr);
    EXPECT_FALSE(image->surface);
    ASSERT_NE(image->PixelData(), nullptr);
    // The surface held the only copy, so the pixels must have been fetched while the old display
    // still existed.
    EXPECT_EQ(image->PixelData()[3], 0xFF204060u);
    image.reset();  // no longer reaches the deleted display
}

TEST_F(DDImageFixture, WithoutADisplayDrawingGoesToTheMemoryPixels)
{
    DDImage image(nullptr);
    std::vector<uint32_t> black(4, 0xFF000000);
    image.SetPixels(black.data(), 2, 2, true);
    // The fill takes column 0, indices 0 and 2, and the line takes column 1, indices 1 and 3, so
    // the checks below look at one pixel of each.
    image.FillRect(Rect(0, 0, 1, 2), Color(255, 255, 255), 0);
    image.DrawLine(1.0, 0.0, 1.0, 1.0, Color(0, 0, 255), 0);
    EXPECT_FALSE(image.surface);
    ASSERT_NE(image.PixelData(), nullptr);
    EXPECT_EQ(image.PixelData()[2], 0xFFFFFFFFu);
    EXPECT_EQ(image.PixelData()[3], 0xFF0000FFu);
}
