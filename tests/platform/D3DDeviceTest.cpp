/*
 * These tests drive a Direct3D 7 device over DirectDraw surfaces and read the target's pixels back
 * to check the drawing. Most make a target, a texture and a device, open a scene, set blending,
 * draw pre-transformed vertices, close the scene and compare pixels with values that can be worked
 * out by hand. The others check result codes and the configurable limits. Failures, capabilities
 * and texture formats are set through the shared D3DSystem, so a setting has to be in place before
 * the call that is to see it.
 */
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class D3DDevice : public ::testing::Test {
protected:
    // The Direct3D interface is queried from the DirectDraw object, so the order is fixed. A
    // failed ASSERT here makes gtest skip the test body, which would otherwise use null pointers.
    void SetUp() override
    {
        ASSERT_EQ(DirectDrawCreateEx(nullptr, m_dd), DD_OK);
        ASSERT_EQ(QueryDirect3D7(*m_dd, m_d3d), D3D_OK);
    }

    // ASSERT needs a function returning void, so a helper that returns a surface can only use
    // EXPECT: a failed creation is reported and the test goes on.
    std::shared_ptr<DirectDrawSurface> Target(int w, int h, const DDPIXELFORMAT& f)
    {
        DDSURFACEDESC2 d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.width = uint32_t(w);
        d.height = uint32_t(h);
        d.pixelFormat = f;
        d.caps.caps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN;
        std::shared_ptr<DirectDrawSurface> s;
        EXPECT_EQ(m_dd->CreateSurface(d, s), DD_OK);
        return s;
    }

    std::shared_ptr<DirectDrawSurface> Texture(int w, int h, const DDPIXELFORMAT& f)
    {
        DDSURFACEDESC2 d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.width = uint32_t(w);
        d.height = uint32_t(h);
        d.pixelFormat = f;
        d.caps.caps = DDSCAPS_TEXTURE;
        d.caps.caps2 = DDSCAPS2_TEXTUREMANAGE;
        std::shared_ptr<DirectDrawSurface> s;
        EXPECT_EQ(m_dd->CreateSurface(d, s), DD_OK);
        return s;
    }

    std::shared_ptr<Direct3DDevice7> Device(std::shared_ptr<DirectDrawSurface> target)
    {
        std::shared_ptr<Direct3DDevice7> dev;
        EXPECT_EQ(m_d3d->CreateDevice(IID_IDirect3DHALDevice, target, dev), D3D_OK);
        return dev;
    }

    // SetRawPixel takes a value already packed for the surface, so the ARGB colour is converted to
    // the texture's own format first.
    static void Fill(DirectDrawSurface& tex, uint32_t argb)
    {
        for (int y = 0; y < tex.Height(); ++y)
            for (int x = 0; x < tex.Width(); ++x)
                tex.SetRawPixel(x, y, ARGBToPixel(argb, tex.Format()));
    }

    // A textured quad with its corners half a pixel up and left, as the framework draws.
    static void Quad(Direct3DDevice7& dev, float x, float y, float w, float h, uint32_t color)
    {
        D3DTLVERTEX v[4];
        // With x = 0 and w = 64 the edges lie at -0.5 and 63.5, so pixel centres 0 to 63 are
        // inside. Pixel 0 then samples u = 0.5/64, the middle of texel 0, which gives one texel
        // per pixel.
        const float xs[4] = {x - 0.5f, x - 0.5f, x + w - 0.5f, x + w - 0.5f};
        const float ys[4] = {y - 0.5f, y + h - 0.5f, y - 0.5f, y + h - 0.5f};
        const float us[4] = {0, 0, 1, 1};
        const float vs[4] = {0, 1, 0, 1};
        // The strip order is top left, bottom left, top right, bottom right, so the two triangles
        // share the diagonal.
        for (int i = 0; i < 4; ++i) {
            v[i].sx = xs[i];
            v[i].sy = ys[i];
            v[i].color = color;
            v[i].tu = us[i];
            v[i].tv = vs[i];
        }
        EXPECT_EQ(dev.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, D3DDP_WAIT), D3D_OK);
    }

    static void SetBlend(Direct3DDevice7& dev, uint32_t src, uint32_t dst)
    {
        dev.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        dev.SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
        dev.SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
        // The first triangle of Quad runs counter-clockwise on screen, which Direct3D's default
        // cull mode would drop.
        dev.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Clamping keeps linear filtering at the border from mixing in the texel of the opposite
        // edge.
        dev.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        dev.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    }

    // Members are built in this order and destroyed in reverse, so the adapter and the system
    // exist before the interfaces below and outlive the fixture's hold on them.
    ScopedDDAdapter m_adapter;
    ScopedD3DSystem m_system;
    std::shared_ptr<DirectDraw> m_dd;
    std::shared_ptr<Direct3D7> m_d3d;
};

const DDPIXELFORMAT kArgb = PixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
// No alpha mask is given here, so tests compare only the low 24 bits of a pixel read back.
const DDPIXELFORMAT kXrgb = PixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF);

} // namespace

// Each case draws two quads over black and checks the mix. For "alpha", red at 0x80 over blue
// gives red 255 * 128/255 = 128 and blue 127, close to 0x7F007F. For "alpha-add", 0x80 at half
// alpha adds 0x40 to the 0x40 already there.
TEST_F(D3DDevice, BlendScenesOfTheHardwareCheck)
{
    struct Case {
        const char* name;
        uint32_t src, dst;
        bool modulateAlpha;
        uint32_t image1, color1, image2, color2, expected;
    };
    const Case cases[] = {
        {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF, 0x7F007F},
        {"additive", D3DBLEND_ONE, D3DBLEND_ONE, false, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF, 0x808080},
        {"alpha-add", D3DBLEND_SRCALPHA, D3DBLEND_ONE, false, 0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, 0x808080},
        {"modulated", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF,
         0x7F007F},
    };
    // The 16-bit target keeps 5 or 6 bits a channel, so the same expected colours must also hold
    // after that rounding.
    for (const DDPIXELFORMAT& targetFormat : {kXrgb, PixelFormat565()}) {
        for (const Case& c : cases) {
            // Surfaces and device are made anew for each case, so the alpha operation set for
            // "modulated" can't carry over.
            auto target = Target(100, 100, targetFormat);
            auto tex = Texture(64, 64, kArgb);
            auto dev = Device(target);
            ASSERT_EQ(dev->BeginScene(), D3D_OK);
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            SetBlend(*dev, c.src, c.dst);
            // The second image is opaque and the half alpha comes from the vertex colour. Without
            // modulation the texture's alpha alone would count, and the result would be plain red.
            if (c.modulateAlpha)
                dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            dev->SetTexture(0, tex);
            Fill(*tex, c.image1);
            Quad(*dev, 0, 0, 64, 64, c.color1);
            // The bound texture is rewritten between the draws without being set again: the first
            // quad must keep the old contents and the second must show the new ones.
            Fill(*tex, c.image2);
            Quad(*dev, 0, 0, 64, 64, c.color2);
            ASSERT_EQ(dev->EndScene(), D3D_OK);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    const uint32_t p = target->PixelARGB(x, y);
                    const int dr = int((p >> 16) & 0xFF) - int((c.expected >> 16) & 0xFF);
                    const int dg = int((p >> 8) & 0xFF) - int((c.expected >> 8) & 0xFF);
                    const int db = int(p & 0xFF) - int(c.expected & 0xFF);
                    // The limit is a squared colour distance: 768 = 3 * 16 * 16, that is 16 off in
                    // every channel, or about 27 in a single one.
                    ASSERT_LE(dr * dr + dg * dg + db * db, 768) << c.name << " " << std::hex << p;
                    ASSERT_EQ(p, target->PixelARGB(0, 0)) << c.name;  // uniform
                }
            // The quad covers exactly pixels 0..63 (top-left rule, centres at integers).
            EXPECT_NE(target->PixelARGB(63, 63) & 0xFFFFFF, 0u) << c.name;
            // The right and bottom edges lie at 63.5, so pixel 64 is the first one outside and
            // keeps the black of the clear.
            EXPECT_EQ(target->PixelARGB(64, 10) & 0xFFFFFF, 0u) << c.name;
            EXPECT_EQ(target->PixelARGB(10, 64) & 0xFFFFFF, 0u) << c.name;
        }
    }
}

TEST_F(D3DDevice, ClippedStripedQuadKeepsItsColumns)
{
    auto target = Target(100, 100, kXrgb);
    auto tex = Texture(64, 64, kArgb);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            tex->SetRawPixel(x, y, (x % 2) ? 0xFFFFFFFFu : 0xFF000000u);
    auto dev = Device(target);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    SetBlend(*dev, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    dev->SetTexture(0, tex);
    // The quad spans pixels -2 to 61, so column x shows texel x + 2. The shift is even, so odd
    // columns stay white; clipping that moved the texture by one texel would swap the stripes.
    Quad(*dev, -2, -2, 64, 64, 0xFFFFFFFF);
    dev->EndScene();
    for (int y = 0; y < 62; ++y)
        for (int x = 0; x < 62; ++x)
            ASSERT_EQ(target->PixelARGB(x, y) & 0xFFFFFF, (x % 2) ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST_F(D3DDevice, BilinearFilteringBlendsNeighbours)
{
    auto target = Target(8, 4, kXrgb);
    auto tex = Texture(2, 1, kArgb);
    tex->SetRawPixel(0, 0, 0xFF000000);
    tex->SetRawPixel(1, 0, 0xFFFFFFFF);
    auto dev = Device(target);
    dev->BeginScene();
    // ONE and ZERO replace the target's pixels, so this test needs no clear.
    SetBlend(*dev, D3DBLEND_ONE, D3DBLEND_ZERO);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    Quad(*dev, 0, 0, 8, 4, 0xFFFFFFFF);
    dev->EndScene();
    // Clamped at the edges, a ramp in between.
    EXPECT_EQ(target->PixelARGB(0, 0) & 0xFF, 0u);
    EXPECT_EQ(target->PixelARGB(7, 0) & 0xFF, 255u);
    // Pixel x samples at (x + 0.5)/4 - 0.5 in texel steps: 0.375 for x = 3, about 96 of 255, and
    // 0.125 for x = 2, about 32. Pixels 0 and 7 fall outside 0 to 1 and clamp to black and white.
    const uint32_t mid = target->PixelARGB(3, 0) & 0xFF;
    EXPECT_GT(mid, 60u);
    EXPECT_LT(mid, 200u);
    EXPECT_LT(target->PixelARGB(2, 0) & 0xFF, mid);
}

TEST_F(D3DDevice, PalettisedTextureWithAlphaAndUntexturedDiffuse)
{
    auto target = Target(4, 4, kXrgb);
    DDPIXELFORMAT pal8;
    pal8.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    pal8.rgbBitCount = 8;
    auto tex = Texture(1, 1, pal8);
    PALETTEENTRY entries[256] = {};
    entries[3] = {255, 0, 0, 128};  // red at half alpha
    std::shared_ptr<DirectDrawPalette> palette;
    // DDPCAPS_ALPHA makes the fourth byte of each entry count as alpha, which the blend below
    // depends on.
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, palette), DD_OK);
    tex->SetPalette(palette);
    // The raw value is the palette index 3, not a colour.
    tex->SetRawPixel(0, 0, 3);
    auto dev = Device(target);
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    SetBlend(*dev, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    dev->SetTexture(0, tex);
    Quad(*dev, 0, 0, 2, 2, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    Quad(*dev, 2, 2, 2, 2, 0xFF00FF00);  // diffuse alone
    dev->EndScene();
    // Red at alpha 128 over the blue clear gives red 128 and blue 255 * 127/255 = 127.
    const uint32_t mixed = target->PixelARGB(0, 0);
    EXPECT_NEAR(double((mixed >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(double(mixed & 0xFF), 127, 2);
    EXPECT_EQ(target->PixelARGB(3, 3) & 0xFFFFFF, 0x00FF00u);
}

// Direct3D leaves out the last pixel of a line, so the run from (1,1) to (5,1) alone would end at
// column 4. The short tail to (5.5,1.5) lights column 5 without reaching row 2.
TEST_F(D3DDevice, LineStripWithHalfPixelTailCoversItsEnd)
{
    auto target = Target(10, 10, kXrgb);
    auto dev = Device(target);
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    D3DTLVERTEX v[3];
    const float pts[3][2] = {{1, 1}, {5, 1}, {5.5f, 1.5f}};
    for (int i = 0; i < 3; ++i) {
        v[i].sx = pts[i][0];
        v[i].sy = pts[i][1];
        v[i].color = 0xFFFFFFFF;
    }
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
    dev->EndScene();
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(target->PixelARGB(x, 1) & 0xFF, (x >= 1 && x <= 5) ? 255u : 0u) << x;
    EXPECT_EQ(target->PixelARGB(5, 2) & 0xFF, 0u);
}

TEST_F(D3DDevice, FailuresAndInvalidCalls)
{
    auto target = Target(16, 16, kXrgb);
    auto dev = Device(target);
    D3DTLVERTEX v[3];
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
    dev->BeginScene();
    EXPECT_EQ(dev->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // The injected failure is used up by one draw: the next call returns it, and the same call
    // after that succeeds.
    D3DSystem::Get().FailNext(D3DOp::DrawPrimitive, DDERR_SURFACELOST);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DDERR_SURFACELOST);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
    // Non-finite and huge coordinates draw nothing harmful.
    v[0].sx = std::numeric_limits<float>::infinity();
    v[1].sx = 1e30f;
    v[1].sy = -1e30f;
    v[2].sx = 3;
    v[2].sy = 1e20f;
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
    // With the infinity replaced, the same strip is tried with finite but huge coordinates.
    v[0].sx = -1e30f;
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0x40, v, 3, 0), D3DERR_INVALIDVERTEXTYPE);
    dev->EndScene();

    // Render targets must be 3D surfaces of 16, 24 or 32 bits.
    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.width = d.height = 4;
    d.caps.caps = DDSCAPS_OFFSCREENPLAIN;
    std::shared_ptr<DirectDrawSurface> plain;
    ASSERT_EQ(m_dd->CreateSurface(d, plain), DD_OK);
    std::shared_ptr<Direct3DDevice7> none;
    // Only the refusal matters here, so any error code passes.
    EXPECT_NE(m_d3d->CreateDevice(IID_IDirect3DHALDevice, plain, none), D3D_OK);
    DDPIXELFORMAT pal8;
    pal8.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    pal8.rgbBitCount = 8;
    // Target asks for the 3D device capability, so what is refused below is the 8-bit format and
    // not a missing capability.
    auto t8 = Target(4, 4, pal8);
    EXPECT_EQ(m_d3d->CreateDevice(IID_IDirect3DHALDevice, t8, none), DDERR_INVALIDPIXELFORMAT);

    // This comes last because the device creations above need Direct3D available; the fixture made
    // its own query in SetUp.
    D3DSystem::Get().Config().available = false;
    std::shared_ptr<Direct3D7> d3d;
    EXPECT_EQ(QueryDirect3D7(*m_dd, d3d), E_NOINTERFACE);
}

TEST_F(D3DDevice, CapsAndTextureFormatsAreConfigurable)
{
    // Both settings are changed before the device is created, and must show in what it reports.
    D3DSystem::Get().Config().caps.maxTextureWidth = 512;
    D3DSystem::Get().Config().textureFormats = {PixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000)};
    auto dev = Device(Target(4, 4, kXrgb));
    D3DDEVICEDESC7 caps;
    ASSERT_EQ(dev->GetCaps(caps), D3D_OK);
    EXPECT_EQ(caps.maxTextureWidth, 512u);
    int formats = 0;
    dev->EnumTextureFormats([&](const DDPIXELFORMAT& f) {
        ++formats;
        EXPECT_EQ(f.rgbAlphaBitMask, 0xF000u);
        // Returning true asks for the next format, so the count below proves that the list holds
        // just the configured one.
        return true;
    });
    EXPECT_EQ(formats, 1);
}
