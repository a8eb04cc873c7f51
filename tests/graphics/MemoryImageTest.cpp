#include <gtest/gtest.h>

#include <vector>

#include "graphics/MemoryImage.h"

namespace {

using Fw::Color;
using Fw::MemoryImage;
using Fw::Rect;

std::vector<uint32_t> PixelsOf(MemoryImage& img)
{
    const uint32_t* p = img.GetPixels();
    return std::vector<uint32_t>(p, p + size_t(img.width) * size_t(img.height));
}

void Load(MemoryImage& img, int w, int h, const std::vector<uint32_t>& pixels)
{
    ASSERT_EQ(pixels.size(), size_t(w) * size_t(h));
    img.SetPixels(pixels.data(), w, h, true);
}

// Installs hooks for one test and removes them afterwards.
struct ScopedHooks {
    explicit ScopedHooks(const Fw::MemoryImageHooks& h) { Fw::SetMemoryImageHooks(h); }
    ~ScopedHooks() { Fw::SetMemoryImageHooks({}); }
};

TEST(MemoryImageStorage, AlphaClasses)
{
    struct Case {
        std::vector<uint32_t> pixels;
        bool transparency;
        bool partial;
    };
    const Case cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0x00000000, 0xFF102030, 0xFF000000}, true, false},
        {{0xFF000000, 0x80FFFFFF}, false, true},
        {{0x00000000, 0x01000000}, true, true},
        {{0xFE000000}, false, true},
    };
    for (const Case& c : cases) {
        MemoryImage img;
        Load(img, int(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(img.hasTransparency, c.transparency);
        EXPECT_EQ(img.hasPartialAlpha, c.partial);
    }

    MemoryImage empty; // no picture counts as transparent
    empty.AnalyseAlpha();
    EXPECT_TRUE(empty.hasTransparency);
    EXPECT_FALSE(empty.hasPartialAlpha);
}

TEST(MemoryImageStorage, FixedAlphaFlagsSurviveChanges)
{
    MemoryImage img;
    img.SetAlphaFlags(false, false);
    Load(img, 2, 1, {0x00000000, 0x80000000});
    img.AnalyseAlpha();
    EXPECT_FALSE(img.hasTransparency);
    EXPECT_FALSE(img.hasPartialAlpha);
}

TEST(MemoryImageStorage, GuardWordFollowsThePixels)
{
    MemoryImage img;
    Load(img, 3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(img.GetPixels()[6], MemoryImage::kGuardWord);
    img.Allocate(5, 1);
    EXPECT_EQ(img.GetPixels()[5], MemoryImage::kGuardWord);
    EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(5, 0));
}

TEST(MemoryImageStorage, ChangeCounterAndCachesFollowPixelChanges)
{
    MemoryImage img;
    Load(img, 2, 1, {0xFF000000, 0xFF000000});
    const int before = img.changeCount;
    img.GetAlphaRunLengths();
    img.GetDisplayFormatPixels(Fw::DisplayChannels::Default());
    ASSERT_NE(img.DisplayFormatData(), nullptr);
    img.Clear();
    EXPECT_EQ(img.changeCount, before + 1);
    EXPECT_EQ(img.DisplayFormatData(), nullptr);
    EXPECT_TRUE(img.alphaAnalysisDue);
}

TEST(MemoryImageStorage, AlphaRunLengths)
{
    MemoryImage img;
    Load(img, 6, 2,
         {0x00000000, 0x00FFFFFF, 0xFF000000, 0xFF123456, 0xFFFFFFFF, 0x07000000, //
          0x80000000, 0x81000000, 0x82000000, 0x00000000, 0xFF000000, 0x00000000});
    const uint8_t* runs = img.GetAlphaRunLengths();
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 12), (std::vector<uint8_t>{2, 1, 3, 2, 1, 1, 3, 2, 1, 1, 1, 1}));

    MemoryImage wide;
    wide.SetPixels(std::vector<uint32_t>(300, 0xFF000000).data(), 300, 1, true);
    const uint8_t* w = wide.GetAlphaRunLengths();
    for (int i = 0; i < 46; ++i)
        ASSERT_EQ(w[i], 255) << i;
    for (int i = 46; i < 300; ++i)
        ASSERT_EQ(w[i], 300 - i) << i;

    MemoryImage column; // one pixel wide: every run ends at once
    Load(column, 1, 3, {0xFF000000, 0xFF000000, 0x00000000});
    const uint8_t* c = column.GetAlphaRunLengths();
    EXPECT_EQ(std::vector<uint8_t>(c, c + 3), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(MemoryImageStorage, AdditiveRunLengthsSplitBlackFromColour)
{
    MemoryImage img;
    Load(img, 5, 1, {0xFF000000, 0x00000000, 0xFF010000, 0x00000001, 0x80000000});
    const uint8_t* runs = img.GetAdditiveRunLengths(Fw::DisplayChannels::Default());
    // 0x00000001 premultiplied by alpha 0 becomes black.
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 5), (std::vector<uint8_t>{2, 1, 1, 2, 1}));
}

TEST(MemoryImageStorage, DisplayFormatPremultiplies)
{
    MemoryImage img;
    Load(img, 3, 1, {0x80FF0000, 0xFF123456, 0x00FFFFFF});
    const uint32_t* q = img.GetDisplayFormatPixels(Fw::DisplayChannels::Default());
    EXPECT_EQ(q[0], 0x80800000u);
    EXPECT_EQ(q[1], 0xFF123456u);
    EXPECT_EQ(q[2], 0x00000000u);

    Fw::DisplayChannels rgb565;
    rgb565.SetFormat(16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(rgb565.redShift, 11);
    EXPECT_EQ(rgb565.greenBits, 6);
    EXPECT_EQ(rgb565.redSaturation.size(), 63u);
    EXPECT_EQ(rgb565.greenSaturation.back(), 63);
    MemoryImage img16;
    Load(img16, 1, 1, {0xFF8743C5});
    EXPECT_EQ(img16.GetDisplayFormatPixels(rgb565)[0], 0xFF000000u | (16u << 11) | (16u << 5) | 24u);
}

TEST(MemoryImageStorage, PurgeKeepsPictureAtDisplayPrecision)
{
    static Fw::DisplayChannels rgb565;
    rgb565.SetFormat(16, 0xF800, 0x07E0, 0x001F);
    Fw::MemoryImageHooks hooks;
    static int fakeApp;
    hooks.globalApp = [] { return reinterpret_cast<Fw::AppBase*>(&fakeApp); };
    hooks.displayChannels = [](Fw::AppBase*) { return static_cast<const Fw::DisplayChannels*>(&rgb565); };
    ScopedHooks scoped(hooks);

    MemoryImage img;
    Load(img, 2, 1, {0xFF8743C5, 0xFFFFFFFF});
    img.PurgePixels();
    EXPECT_TRUE(img.purgeWanted);
    EXPECT_EQ(img.PixelData(), nullptr);
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFF8040C0, 0xFFF8FCF8}));
}

TEST(MemoryImageStorage, PurgeOnDefaultDisplayRestoresOpaquePixelsExactly)
{
    MemoryImage img;
    Load(img, 2, 1, {0xFF8743C5, 0x00000000});
    img.PurgePixels();
    MemoryImage copy(img); // copying a purged image leaves it purged
    EXPECT_EQ(img.PixelData(), nullptr);
    EXPECT_EQ(PixelsOf(copy), (std::vector<uint32_t>{0xFF8743C5, 0x00000000}));
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFF8743C5, 0x00000000}));
}

TEST(MemoryImageStorage, PaletteConversionIsExactUpTo256Colours)
{
    for (int colours : {1, 200, 256, 257}) {
        std::vector<uint32_t> px;
        for (int i = 0; i < 600; ++i)
            px.push_back(0x80000000u + uint32_t((i * 7) % colours) * 0x010203u);
        MemoryImage img;
        Load(img, 30, 20, px);
        img.palettiseWanted = true;
        const bool ok = img.ConvertToPalette();
        EXPECT_EQ(ok, colours <= 256) << colours;
        EXPECT_EQ(img.palettiseWanted, ok) << colours;
        EXPECT_EQ(img.IsPalettised(), ok) << colours;
        EXPECT_EQ(img.PixelData() == nullptr, ok) << colours;
        if (ok) {
            // table in order of first appearance
            EXPECT_EQ(img.ColorTable()[0], px[0]);
            EXPECT_EQ(img.PaletteIndices()[1], colours > 1 ? 1 : 0);
            const uint8_t* runs = img.GetAlphaRunLengths();
            EXPECT_EQ(runs[0], 30);
        }
        EXPECT_EQ(PixelsOf(img), px) << colours;
        EXPECT_FALSE(img.IsPalettised());
    }
}

TEST(MemoryImageStorage, AllocateDropsThePalettisedForm)
{
    MemoryImage img;
    Load(img, 2, 2, {1, 2, 3, 4});
    ASSERT_TRUE(img.ConvertToPalette());
    img.Allocate(7, 9);
    EXPECT_FALSE(img.IsPalettised());
    EXPECT_TRUE(img.hasTransparency);
    EXPECT_TRUE(img.hasPartialAlpha);
    EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(63, 0));
}

TEST(MemoryImageStorage, RegistersWithTheApplicationWhileAlive)
{
    static std::vector<std::pair<bool, MemoryImage*>> calls;
    static int appA;
    calls.clear();
    Fw::MemoryImageHooks hooks;
    hooks.globalApp = [] { return reinterpret_cast<Fw::AppBase*>(&appA); };
    hooks.registerImage = [](Fw::AppBase* a, MemoryImage* i) {
        EXPECT_EQ(a, reinterpret_cast<Fw::AppBase*>(&appA));
        calls.push_back({true, i});
    };
    hooks.unregisterImage = [](Fw::AppBase*, MemoryImage* i) { calls.push_back({false, i}); };
    ScopedHooks scoped(hooks);
    MemoryImage* first = nullptr;
    MemoryImage* second = nullptr;
    {
        MemoryImage a;
        MemoryImage b(a);
        first = &a;
        second = &b;
        EXPECT_EQ(b.app, reinterpret_cast<Fw::AppBase*>(&appA));
    }
    using Call = std::pair<bool, MemoryImage*>;
    EXPECT_EQ(calls, (std::vector<Call>{{true, first}, {true, second}, {false, second}, {false, first}}));
}

// --- YUV --------------------------------------------------------------------------------

struct Frame {
    int w, h;
    std::vector<uint8_t> y, u, v;
    Frame(int w_, int h_, int lumaWidth, uint8_t yv, uint8_t uv, uint8_t vv)
        : w(w_), h(h_), y(size_t(lumaWidth) * size_t(h_), yv), u(size_t((w_ + 1) / 2) * size_t((h_ + 1) / 2), uv),
          v(u.size(), vv)
    {
    }
};

TEST(MemoryImageYUV, GreyAndClamping)
{
    struct Case {
        uint8_t y, u, v;
        uint32_t pixel;
    };
    const Case cases[] = {
        {0, 128, 128, 0xFF000000},
        {77, 128, 128, 0xFF4D4D4D},
        {255, 128, 128, 0xFFFFFFFF},
        {255, 128, 255, 0xFFFFA4FF}, // red clamps, green 255 - 183 * 127 / 256
        {0, 0, 128, 0xFF002C00},
    };
    for (const Case& c : cases) {
        Frame f(4, 2, 4, c.y, c.u, c.v);
        MemoryImage img;
        img.SetPixelsFromYUV(f.w, f.h, f.y.data(), 4, f.u.data(), 2, f.v.data(), 2);
        EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(8, c.pixel)) << int(c.y) << " " << int(c.v);
    }
}

TEST(MemoryImageYUV, ChromaRowsAreSharedByPairsOfRows)
{
    Frame f(2, 4, 2, 100, 128, 128);
    f.v = {128, 200};
    MemoryImage img;
    img.SetPixelsFromYUV(2, 4, f.y.data(), 2, f.u.data(), 1, f.v.data(), 1);
    const auto px = PixelsOf(img);
    EXPECT_EQ(px[0], px[2]);
    EXPECT_EQ(px[4], px[6]);
    EXPECT_NE(px[0], px[4]);
}

TEST(MemoryImageYUV, OddWidthLeavesLastColumnClear)
{
    Frame f(3, 2, 3, 200, 128, 128);
    MemoryImage img;
    img.SetPixelsFromYUV(3, 2, f.y.data(), 3, f.u.data(), 2, f.v.data(), 2);
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFFC8C8C8, 0xFFC8C8C8, 0, 0xFFC8C8C8, 0xFFC8C8C8, 0}));
}

TEST(MemoryImageYUV, AlphaFromTheRightHalf)
{
    const uint8_t samples[] = {39, 40, 199, 200};
    const uint32_t alphas[] = {0, 51, 254, 255};
    std::vector<uint8_t> y(8, 128);
    for (int i = 0; i < 4; ++i)
        y[size_t(4 + i)] = samples[i];
    const uint8_t uv[2] = {128, 128};
    MemoryImage img;
    img.SetPixelsFromYUVWithAlpha(4, 1, y.data(), 8, uv, 2, uv, 2);
    const auto px = PixelsOf(img);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(px[size_t(i)], (alphas[i] << 24) | 0x808080u) << i;
}

TEST(MemoryImageYUV, ChromaKeyRemovesTheKeyColour)
{
    Fw::ChromaKey key;
    key.green = 255; // pure green key
    key.tolerance = 0.5f;
    key.gain = 2.0f; // strong enough to clear the key colour fully
    // A green chroma (u, v well below 128) next to a grey one.
    Frame f(4, 4, 4, 150, 128, 128);
    f.u = {40, 128, 40, 128};
    f.v = {40, 128, 40, 128};
    MemoryImage img;
    img.SetPixelsFromYUVKeyed(4, 4, f.y.data(), 4, f.u.data(), 2, f.v.data(), 2, key);
    EXPECT_TRUE(img.hasTransparency);
    EXPECT_LT(key.kb, 0);
    EXPECT_LT(key.kr, 0);
    const auto px = PixelsOf(img);
    EXPECT_EQ(px[0], 0u);                  // keyed
    EXPECT_EQ(px[3], 0xFF969696u);         // grey stays (edge column, not smoothed)
    EXPECT_EQ(img.GetPixels()[16], MemoryImage::kGuardWord);

    Frame odd(3, 2, 3, 150, 40, 40);
    img.SetPixelsFromYUVKeyed(3, 2, odd.y.data(), 3, odd.u.data(), 2, odd.v.data(), 2, key);
    EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(6, 0));
}

TEST(MemoryImageYUV, ChromaKeySmoothsOnlyEvenFramesOfAtLeastFour)
{
    Fw::ChromaKey key;
    key.green = 255;
    key.tolerance = 0.5f;
    key.gain = 2.0f; // strong enough to clear the key colour fully
    for (int h : {2, 4}) {
        Frame f(4, h, 4, 150, 128, 128);
        f.u[0] = 40; // left pair of the first rows keyed, the rest grey
        f.v[0] = 40;
        MemoryImage img;
        img.SetPixelsFromYUVKeyed(4, h, f.y.data(), 4, f.u.data(), 2, f.v.data(), 2, key);
        const auto px = PixelsOf(img);
        // the first grey pixel sits next to transparent ones
        const uint32_t a = px[2] >> 24;
        if (h == 2)
            EXPECT_EQ(a, 255u);
        else
            EXPECT_EQ(a, ((0u + 255 + 255) * 85) >> 8);
    }
}

} // namespace
