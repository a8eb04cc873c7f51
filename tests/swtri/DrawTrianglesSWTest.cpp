// The image classes' entry: alpha analysis, lazy pixel fetch and the texture's alpha facts.
#include "graphics/MemoryImage.h"
#include "graphics/DrawTrianglesSW.h"
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Fw;

TexturedVertex V(float x, float y, float u, float v)
{
    TexturedVertex t;
    t.x = x;
    t.y = y;
    t.u = u;
    t.v = v;
    t.color = 0xFFFFFFFF;
    return t;
}

// A quad covering the 8 x 8 destination with the whole texture.
const std::vector<TexturedVertex> kQuad = {V(0, 0, 0, 0), V(8, 0, 1, 0), V(0, 8, 0, 1), V(8, 8, 1, 1)};

TEST(SwtriDrawTrianglesSW, AnalysesAlphaEvenWhenNothingIsDrawn)
{
    InitTriangleFillers();
    const uint32_t texels[4] = {0xFF0000FF, 0x00000000, 0x80FFFFFF, 0xFF00FF00};
    MemoryImage image;
    image.SetPixels(texels, 2, 2, false);
    ASSERT_TRUE(image.alphaAnalysisDue);
    std::vector<uint32_t> d(64, 0x12345678);
    DrawTrianglesSW(Rect(0, 0, 8, 8), Color::White, kQuad.data(), 2, &image, d.data(), 32, kFormatARGB8888, false,
                    false);
    EXPECT_FALSE(image.alphaAnalysisDue);
    EXPECT_TRUE(image.hasTransparency);
    EXPECT_TRUE(image.hasPartialAlpha);
    EXPECT_EQ(d, std::vector<uint32_t>(64, 0x12345678));
}

TEST(SwtriDrawTrianglesSW, FetchesPixelsOnlyForATriangleThatSurvivesTheClip)
{
    InitTriangleFillers();
    std::vector<uint32_t> texels(16, 0xFF336699);
    texels[5] = 0xFF996633;
    MemoryImage image;
    image.SetPixels(texels.data(), 4, 4, true);
    ASSERT_TRUE(image.ConvertToPalette());
    ASSERT_TRUE(image.IsPalettised());

    std::vector<uint32_t> d(64, 0);
    const std::vector<TexturedVertex> outside = {V(20, 20, 0, 0), V(30, 20, 1, 0), V(20, 30, 0, 1)};
    DrawTrianglesSW(Rect(0, 0, 8, 8), Color::White, outside.data(), 3, &image, d.data(), 32, kFormatARGB8888, false,
                    false);
    EXPECT_TRUE(image.IsPalettised());

    DrawTrianglesSW(Rect(0, 0, 8, 8), Color::White, kQuad.data(), 4, &image, d.data(), 32, kFormatARGB8888, false,
                    false);
    EXPECT_FALSE(image.IsPalettised());

    // The same draw straight from the pixels gives the same destination.
    std::vector<uint32_t> expected(64, 0);
    SwTextureSource source;
    source.pixels = texels.data();
    source.width = source.height = 4;
    RasteriseTriangleStrip(Rect(0, 0, 8, 8), Color::White, kQuad.data(), 4, &source, expected.data(), 32,
                           kFormatARGB8888, false, false);
    EXPECT_EQ(d, expected);
    EXPECT_EQ(d[0], 0xFF336699u);
}

TEST(SwtriDrawTrianglesSW, TransparentTexelsMakeTheDrawBlended)
{
    InitTriangleFillers();
    const uint32_t texels[4] = {0x00FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    struct Case {
        bool fixFlags;
        uint32_t topLeft; // destination pixel (0, 0) after the draw, from the transparent texel
    } cases[] = {
        {false, 0x12345678}, // analysed: the texel of alpha 0 is skipped
        {true, 0xFFFF0000},  // flags fixed as opaque: the texel is stored, its alpha ignored
    };
    for (const Case& c : cases) {
        MemoryImage image;
        image.SetPixels(texels, 2, 2, false);
        if (c.fixFlags)
            image.SetAlphaFlags(false, false);
        std::vector<uint32_t> d(64, 0x12345678);
        DrawTrianglesSW(Rect(0, 0, 8, 8), Color::White, kQuad.data(), 4, &image, d.data(), 32, kFormatARGB8888, false,
                        false);
        EXPECT_EQ(d[0], c.topLeft) << c.fixFlags;
        EXPECT_EQ(d[6], 0xFF00FF00u) << c.fixFlags; // column 7 is the clip's last, never filled
    }
}

} // namespace
