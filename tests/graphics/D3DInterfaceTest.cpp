/*
 * Draws through Fw::D3DInterface onto a 64x64 off-screen DirectDraw surface and checks pixels,
 * texture state and error text. The fixture builds the DirectDraw object and the target surface;
 * each test then fills its images, calls Init and draws. Device limits are changed in the shared
 * configuration before Init, because Init is where a renderer takes them up. Where pixels would
 * not show which path a call took, a draw is made to fail on purpose and the recorded text names
 * the path. Images are mostly declared before the renderer, so that they outlive it.
 */
#include "graphics/D3DInterface.h"
#include "graphics/D3DTextureFormat.h"
#include "graphics/ImageTextureSet.h"
#include "graphics/MemoryImage.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "platform/Registry.h"
#include "tests/app/TestApp.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;
using Fw::Color;
using Fw::Rect;

namespace {

class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("GV_REGISTRY_FILE", (m_dir / "registry.dat").c_str(), 1);
        // The reload comes after the variable is set, so the registry works on a file in the
        // test's own directory. TearDown reloads again once the variable is gone, which keeps
        // these values out of later tests.
        RegistryReload();
        m_app.registryKey = "Game";
        ASSERT_EQ(DirectDrawCreateEx(nullptr, m_dd), DD_OK);
        DDSURFACEDESC2 d;
        // The flags say which fields of the description count, so the caps, width and height set
        // below must each have their bit here.
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.width = 64;
        d.height = 64;
        // DDSCAPS_3DDEVICE is needed for a surface that a Direct3D device renders to.
        d.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ASSERT_EQ(m_dd->CreateSurface(d, m_draw), DD_OK);
    }
    void TearDown() override
    {
        ::unsetenv("GV_REGISTRY_FILE");
        RegistryReload();
    }

    bool Init(Fw::D3DInterface& r) { return r.Init(m_dd, nullptr, m_draw, nullptr); }

    static void Solid(Fw::MemoryImage& img, int w, int h, uint32_t argb)
    {
        // Both sides are widened before the multiplication, so the product is not computed in int.
        std::vector<uint32_t> px(size_t(w) * size_t(h), argb);
        img.SetPixels(px.data(), w, h, true);
    }

    // Which draw path a call takes: the next DrawPrimitive fails and records its text.
    template <class F>
    std::string RecordedDraw(F&& call)
    {
        D3DSystem::Get().FailNext(D3DOp::DrawPrimitive, DDERR_SURFACELOST);
        // The old text is cleared first, so an empty result means that the call reached no
        // DrawPrimitive at all.
        Fw::D3DLastErrorText().clear();
        call();
        return Fw::D3DLastErrorText();
    }

    // Members are destroyed in reverse order: the surface and the DirectDraw object go before the
    // scoped systems they came from, and the directory goes last.
    gvtest::TempDir m_dir;
    ScopedDDAdapter m_adapter;
    ScopedD3DSystem m_d3d;
    gvtest::TestApp m_app;
    std::shared_ptr<DirectDraw> m_dd;
    std::shared_ptr<DirectDrawSurface> m_draw;
};

} // namespace

TEST_F(Renderer, PlainBlitCoversItsPixelsAndRecordsFailures)
{
    Fw::MemoryImage img;
    Solid(img, 16, 16, 0xFFFF0000);
    Fw::D3DInterface r;
    ASSERT_TRUE(Init(r));
    r.Blit(img, 10, 20, Rect(0, 0, 16, 16), Color::White, 0, false);
    r.EndScene();
    // A 16 pixel square at (10, 20) covers columns 10 to 25 and rows 20 to 35. The checks take its
    // first and last pixel and one just outside each; the mask drops the alpha byte.
    EXPECT_EQ(m_draw->PixelARGB(10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(m_draw->PixelARGB(25, 35) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(m_draw->PixelARGB(9, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(m_draw->PixelARGB(26, 36) & 0xFFFFFF, 0u);
    EXPECT_EQ(r.texturedImages.count(&img), 1u);

    const std::string text =
        RecordedDraw([&] { r.Blit(img, 0, 0, Rect(0, 0, 16, 16), Color::White, 0, false); });
    EXPECT_EQ(text, "DrawPrimitive (Tri) 1: DDERR_SURFACELOST");
    HKEY k = nullptr;
    // The key path contains the application's registryKey, "Game", so the fixture has to set that
    // before a failure is recorded.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Game\\Test3D", 0, KEY_READ, &k), ERROR_SUCCESS);
    char buf[128] = {};
    uint32_t type = 0, len = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(k, "RuntimeError", &type, reinterpret_cast<uint8_t*>(buf), &len), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_STREQ(buf, "DrawPrimitive (Tri) 1: DDERR_SURFACELOST");

    // Ending the scene clears the text; without a scene it changes nothing.
    r.EndScene();
    EXPECT_EQ(Fw::D3DLastErrorText(), "");
    Fw::D3DLastErrorText() = "kept";
    r.EndScene();
    EXPECT_EQ(Fw::D3DLastErrorText(), "kept");

    // Removal has to undo both links, the image's texture and the renderer's entry for the image.
    // One left behind would point at something already released.
    r.RemoveImage(&img);
    EXPECT_EQ(img.texture, nullptr);
    EXPECT_EQ(r.texturedImages.count(&img), 0u);
}

TEST_F(Renderer, AnImageWithoutApplicationLeavesTheRendererWhenDestroyed)
{
    Fw::D3DInterface r;
    ASSERT_TRUE(Init(r));
    auto img = std::make_unique<Fw::MemoryImage>(nullptr); // made before any application
    Solid(*img, 8, 8, 0xFF00FF00);
    r.Blit(*img, 0, 0, Rect(0, 0, 8, 8), Color::White, 0, false);
    r.EndScene();
    // The address is kept only as a lookup key. After the reset it is compared with the set's
    // entries and never dereferenced.
    const Fw::MemoryImage* gone = img.get();
    ASSERT_EQ(r.texturedImages.count(const_cast<Fw::MemoryImage*>(gone)), 1u);
    img.reset();
    EXPECT_EQ(r.texturedImages.count(const_cast<Fw::MemoryImage*>(gone)), 0u);
    r.Cleanup(); // would touch the destroyed image had it stayed listed
}

TEST_F(Renderer, DeviceTextureLimits)
{
    {
        // A device that allows 2048 is still held to 1024.
        m_d3d.Config().caps.maxTextureWidth = 2048;
        m_d3d.Config().caps.maxTextureHeight = 2048;
        Fw::D3DInterface r;
        ASSERT_TRUE(Init(r));
        EXPECT_EQ(Fw::TextureSettings().maxWidth, 1024);
        EXPECT_EQ(Fw::TextureSettings().maxAspect, 65536);
        EXPECT_EQ(Fw::TextureSettings().formats, Fw::kTexA8R8G8B8 | Fw::kTexA4R4G4B4 | Fw::kTexR5G6B5 | Fw::kTexPalette8);
    }
    {
        // A reported width of 0 falls back to 64. With the minimum also 64 and the aspect limit 1,
        // textures are then square and of one size.
        m_d3d.Config().caps.maxTextureWidth = 0;
        // Without alpha palettes the palette format is dropped from the usable formats, so
        // palettised images have to be uploaded another way.
        m_d3d.Config().caps.triCaps.textureCaps &= ~D3DPTEXTURECAPS_ALPHAPALETTE;
        Fw::D3DInterface r;
        ASSERT_TRUE(Init(r));
        EXPECT_EQ(Fw::TextureSettings().maxWidth, 64);
        EXPECT_EQ(Fw::TextureSettings().minWidth, 64);
        EXPECT_EQ(Fw::TextureSettings().maxAspect, 1);
        EXPECT_EQ(Fw::TextureSettings().formats & Fw::kTexPalette8, 0);
    }
    // The failure is set up after the two renderers above have gone and hits the next
    // CreateDevice, the one inside this Init.
    D3DSystem::Get().FailNext(D3DOp::CreateDevice, DDERR_OUTOFVIDEOMEMORY);
    Fw::D3DInterface failing;
    EXPECT_FALSE(Init(failing));
    EXPECT_EQ(Fw::D3DLastErrorText(), "CreateDevice IID_IDirect3DHALDevice: DDERR_OUTOFVIDEOMEMORY");
}

TEST_F(Renderer, TransformedBlitIsClippedOnlyWhenACornerLeavesTheClip)
{
    Fw::MemoryImage img;  // outlives the renderer that textures it
    Solid(img, 8, 8, 0xFFFFFFFF);
    Fw::D3DInterface r;
    ASSERT_TRUE(Init(r));
    Fw::Matrix3x3 m;
    // Every corner lies inside this clip, so the quad takes the direct path, whose text carries
    // the number 3. The clipped path below reports 2.
    const Rect inside(0, 0, 20, 20);
    EXPECT_EQ(RecordedDraw([&] { r.BlitTransformed(img, &inside, Color::White, 0, Rect(0, 0, 8, 8), m, false, 5, 5, false); }),
              "DrawPrimitive (Tri) 3: DDERR_SURFACELOST");
    // Right corners land at X = 12.5: exactly the right edge of a clip 12.5 wide counts as outside.
    const Rect edge(0, 0, 12, 20);
    m.Translate(0.5f, 0);
    EXPECT_EQ(RecordedDraw([&] { r.BlitTransformed(img, &edge, Color::White, 0, Rect(0, 0, 8, 8), m, false, 5, 5, false); }),
              "DrawPrimitive (Tri) 2: DDERR_SURFACELOST");
    r.EndScene();

    // Zero is not a valid blend factor, so a state read that wrote nothing would fail the check.
    uint32_t dest = 0;
    r.BlitF(img, 1, 1, Rect(0, 0, 8, 8), Rect(0, 0, 64, 64), Color::White, 1);
    r.Device()->GetRenderState(D3DRENDERSTATE_DESTBLEND, dest);
    EXPECT_EQ(dest, D3DBLEND_ONE);  // any non-zero mode is additive
    r.EndScene();
}

TEST_F(Renderer, PolygonsAndClipInterpolation)
{
    Fw::D3DInterface r;
    ASSERT_TRUE(Init(r));
    // Points are x, y pairs, so four numbers make two points. That is too few for an area, and the
    // call ends before any draw.
    const int two[] = {0, 0, 10, 10};
    EXPECT_EQ(RecordedDraw([&] { r.FillPoly(Color::White, two, 2, nullptr, 0, 0, 0); }), "");
    const int tri[] = {0, 0, 10, 0, 0, 10};
    // The triangle lies within 0 to 10 and this clip starts at 40, so nothing is left to draw
    // after clipping.
    const Rect away(40, 40, 5, 5);
    EXPECT_EQ(RecordedDraw([&] { r.FillPoly(Color::White, tri, 3, &away, 0, 0, 0); }), "");
    EXPECT_EQ(RecordedDraw([&] { r.FillPoly(Color::White, tri, 3, nullptr, 0, 0, 0); }),
              "DrawPrimitive (FillPoly): DDERR_SURFACELOST");
    r.EndScene();

    Fw::VertexList in(2), out;
    in[0].x = 0;
    in[0].diffuse = 0xFF102030;
    in[1].x = 10;
    in[1].diffuse = 0x80102030;
    // Cuts at x = 5 and keeps the smaller side. The walk begins with the edge from the last point
    // back to the first, so the output is a crossing, the kept point at x = 0, then the second
    // crossing.
    Fw::D3DInterface::ClipPolygon(in, out, 0, 5.0f, false);
    ASSERT_EQ(out.size(), 3u);  // both edges of the two-point polygon cross the boundary
    EXPECT_EQ(out[0].diffuse, 0xBF102030u);  // alpha 128 -> 255 at t = 0.5 gives 191
    EXPECT_EQ(out[1].diffuse, 0xFF102030u);
    EXPECT_EQ(out[2].diffuse, 0xBF102030u);  // alpha 255 -> 128 at t = 0.5 gives 191
    EXPECT_FLOAT_EQ(out[2].x, 5.0f);
    Fw::VertexList single(1);
    // out still holds three vertices from the call above, so an empty result also shows that the
    // function clears its output.
    Fw::D3DInterface::ClipPolygon(single, out, 0, 0.0f, true);
    EXPECT_TRUE(out.empty());
}

TEST_F(Renderer, TextureUploadRepeatsEdgesAndReadsBack)
{
    Fw::MemoryImage img;
    Fw::D3DInterface r;
    ASSERT_TRUE(Init(r));
    std::vector<uint32_t> px(100 * 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            px[size_t(y) * 100 + size_t(x)] = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
    img.SetPixels(px.data(), 100, 100, true);
    ASSERT_TRUE(r.PrepareTexture(img));
    const Fw::ImageTextureSet& set = *img.texture;
    ASSERT_EQ(set.pieces.size(), 1u);
    // 100 is rounded up to the next power of two, 128, which leaves unused columns and rows beyond
    // the image.
    ASSERT_EQ(set.pieces[0].width, 128);
    const auto& tex = set.pieces[0].texture;
    // The first texel past the image repeats the last real one, so filtering at the border blends
    // equal colours rather than leftover content.
    EXPECT_EQ(tex->RawPixel(100, 5), tex->RawPixel(99, 5));
    EXPECT_EQ(tex->RawPixel(5, 100), tex->RawPixel(5, 99));

    std::vector<uint32_t> back(100 * 100, 0);
    EXPECT_TRUE(r.ReadTextureToPixels(img, back.data()));
    EXPECT_EQ(back, px);
    img.GetPixels()[0] = 0xFFFFFFFF;
    img.OnPixelsChanged();
    // The buffer is filled with 7 so that a refused read that still wrote something would be
    // noticed.
    std::fill(back.begin(), back.end(), 7u);
    EXPECT_FALSE(r.ReadTextureToPixels(img, back.data()));  // stale: nothing touched
    EXPECT_EQ(back[0], 7u);
}

TEST_F(Renderer, FourBitTexturesAndPalettes)
{
    // With this as the sole format on offer, the upload has to reduce each channel to four bits.
    m_d3d.Config().textureFormats = {Fw::TextureFormatRecord(Fw::kTexA4R4G4B4)};
    Fw::MemoryImage img;
    Fw::MemoryImage pal;
    Fw::D3DInterface r;
    ASSERT_TRUE(Init(r));
    const uint32_t word = 0x80F030C0u;  // alpha 8, red 15, green 3, blue 12 in the top nibbles
    Solid(img, 4, 4, word);
    ASSERT_TRUE(r.PrepareTexture(img));
    EXPECT_EQ(img.texture->format, Fw::kTexA4R4G4B4);
    std::vector<uint32_t> back(16);
    ASSERT_TRUE(r.ReadTextureToPixels(img, back.data()));
    // Each channel has a zero low half, so nothing is lost: alpha 0x80 is stored as 8 and comes
    // back as 8 << 4 = 0x80, not as 0x88.
    EXPECT_EQ(back[0], 0x80F030C0u);

    // A palettised image on a device without alpha palettes goes up as colours.
    m_d3d.Config().textureFormats = D3DConfig::DefaultTextureFormats();
    m_d3d.Config().caps.triCaps.textureCaps &= ~D3DPTEXTURECAPS_ALPHAPALETTE;
    Fw::D3DInterface r2;
    ASSERT_TRUE(Init(r2));
    std::vector<uint32_t> two(16, 0xFF112233u);
    // One half-transparent pixel gives the palette a second entry with alpha, the kind this device
    // cannot hold. Index 3 is column 3 of row 0, which is read back below.
    two[3] = 0x80445566u;
    pal.SetPixels(two.data(), 4, 4, true);
    ASSERT_TRUE(pal.ConvertToPalette());
    ASSERT_TRUE(r2.PrepareTexture(pal));
    EXPECT_EQ(pal.texture->format, Fw::kTexA8R8G8B8);
    EXPECT_EQ(pal.texture->pieces[0].texture->RawPixel(3, 0), 0x80445566u);
    // Cleanup also clears the texture pointer in the image, so the image is not left pointing at a
    // texture of a renderer that has shut down.
    r2.Cleanup();
    EXPECT_EQ(pal.texture, nullptr);
}
