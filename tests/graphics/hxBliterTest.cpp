/*
 * Checks the stretching of a drawn frame onto an output surface by way of a Direct3D texture. The
 * fixture opens DirectDraw on a scoped adapter and Direct3D system, whose capabilities and
 * failures a test sets before it calls SetUp. SetUp takes the output and the drawing surface,
 * picks the texture size and turns the bliter active. Render then scales the drawing surface into
 * a rectangle of the bliter's own output surface, and Release makes it inactive, after which SetUp
 * may be called again.
 */
#include "graphics/hxBliter.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Bliter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectDrawCreateEx(nullptr, m_dd), DD_OK); }

    std::shared_ptr<DirectDrawSurface> Surface(int w, int h)
    {
        // The flags name the fields that are filled in, so width and height count only because
        // their bits are set.
        DDSURFACEDESC2 d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.width = uint32_t(w);
        d.height = uint32_t(h);
        d.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        std::shared_ptr<DirectDrawSurface> s;
        EXPECT_EQ(m_dd->CreateSurface(d, s), DD_OK);
        return s;
    }

    // Members are destroyed in reverse order, so m_dd is let go while the adapter and the Direct3D
    // system are still in place.
    ScopedDDAdapter m_adapter;
    ScopedD3DSystem m_d3d;
    std::shared_ptr<DirectDraw> m_dd;
};

} // namespace

TEST_F(Bliter, TextureSizeFollowsThePowerOfTwoCapability)
{
    // The capability has to be changed before SetUp, which chooses the texture size by it.
    m_d3d.Config().caps.triCaps.textureCaps &= ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    Fw::hxBliter b;
    platform::ScopedLogCapture log;
    ASSERT_TRUE(b.SetUp(m_dd, Surface(1360, 768), Surface(1024, 768)));
    EXPECT_TRUE(b.active);
    // Without the capability each side is rounded up to a power of two: 1024 stays and 768 becomes
    // 1024. With it, 1000 x 700 is taken as it is.
    EXPECT_EQ(b.textureWidth, 1024);
    EXPECT_EQ(b.textureHeight, 1024);
    EXPECT_EQ(b.outputWidth, 1360);
    EXPECT_NE(log.Text().find("hxBliter: Texture is 1024 x 1024\n"), std::string::npos) << log.Text();

    m_d3d.Config().caps.triCaps.textureCaps |= D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    Fw::hxBliter exact;
    ASSERT_TRUE(exact.SetUp(m_dd, Surface(1360, 768), Surface(1000, 700)));
    EXPECT_EQ(exact.textureWidth, 1000);
    EXPECT_EQ(exact.textureHeight, 700);
}

TEST_F(Bliter, FailingTextureLeavesItInactive)
{
    Fw::hxBliter b;
    platform::ScopedLogCapture log;
    // Both surfaces are made before the failure is armed, so their own CreateSurface calls do not
    // use it up.
    auto out = Surface(64, 64);
    auto draw = Surface(32, 32);
    // The bliter creates its output surface first, the texture second.
    m_adapter.Adapter().FailNext(DDOp::CreateSurface, DDERR_OUTOFVIDEOMEMORY, 1, 1);
    EXPECT_FALSE(b.SetUp(m_dd, out, draw));
    EXPECT_FALSE(b.active);
    EXPECT_EQ(b.device, nullptr);
    EXPECT_NE(log.Text().find("hxBliter: Unable to create texture surface.\n"), std::string::npos) << log.Text();
}

TEST_F(Bliter, RenderStretchesTheWholeFrameSmoothly)
{
    auto out = Surface(8, 8);
    auto draw = Surface(2, 2);
    draw->SetRawPixel(0, 0, ARGBToPixel(0xFF000000, draw->Format()));
    draw->SetRawPixel(1, 0, ARGBToPixel(0xFFFFFFFF, draw->Format()));
    draw->SetRawPixel(0, 1, ARGBToPixel(0xFF000000, draw->Format()));
    draw->SetRawPixel(1, 1, ARGBToPixel(0xFFFFFFFF, draw->Format()));
    Fw::hxBliter b;
    ASSERT_TRUE(b.SetUp(m_dd, out, draw));
    b.Render(draw, 0, 0, 8, 8);
    // The display copies the bliter's own output surface to the screen.
    const auto& shown = b.outputSurface;
    // Left edge black, right edge white, a ramp between; every row alike.
    EXPECT_EQ(shown->PixelARGB(0, 3) & 0xFF, 0u);
    EXPECT_EQ(shown->PixelARGB(7, 3) & 0xFF, 255u);
    // Taking the nearest source pixel could only give 0 or 255, so a value strictly between them
    // shows that the stretch is filtered.
    const uint32_t mid = shown->PixelARGB(2, 3) & 0xFF;
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 255u);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(shown->PixelARGB(2, y), shown->PixelARGB(2, 0));
    // Into the middle half only (the frame's shape kept on an output of another shape): the
    // ramp spans those columns, the others keep the set-up's clear colour.
    b.Release();
    ASSERT_TRUE(b.SetUp(m_dd, out, draw));
    // Read after SetUp and before Render, while the surface still holds nothing but the clear
    // colour.
    const uint32_t cleared = b.outputSurface->PixelARGB(0, 0);
    // The rectangle is left, top, right, bottom with the right edge left out, so columns 2 to 5
    // are drawn.
    b.Render(draw, 2, 0, 6, 8);
    EXPECT_EQ(b.outputSurface->PixelARGB(0, 3), cleared);
    EXPECT_EQ(b.outputSurface->PixelARGB(7, 3), cleared);
    EXPECT_EQ(b.outputSurface->PixelARGB(2, 3) & 0xFF, 0u);
    EXPECT_EQ(b.outputSurface->PixelARGB(5, 3) & 0xFF, 255u);
    b.Release();
    EXPECT_FALSE(b.active);
}
