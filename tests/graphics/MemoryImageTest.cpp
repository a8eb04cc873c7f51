/*
 * Pins the exact pixels and the bookkeeping of MemoryImage: its storage forms, the conversion from
 * YUV and the software drawing operations. A typical test loads known pixels, runs one operation
 * and compares the whole picture, either with literal values or with the same formula written out
 * plainly. An image can hold its picture as 32-bit pixels, as palette indices or in display
 * format, and asking for the pixels brings the 32-bit form back. Checks on the current form
 * therefore come before the pixels are read. Randomised tests use fixed seeds, and a guard word
 * behind the last pixel reveals writes past the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "graphics/DrawTrianglesSW.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsServices.h"
#include "graphics/Transform2D.h"
#include "graphics/MemoryImage.h"

namespace {

using Fw::Color;
using Fw::MemoryImage;
using Fw::Rect;

// Reading goes through GetPixels, which restores the 32-bit form of a purged or palettised image
// and so changes the image's state. Checks on PixelData() or IsPalettised() belong before this
// call.
std::vector<uint32_t> PixelsOf(MemoryImage& img)
{
    const uint32_t* p = img.GetPixels();
    return std::vector<uint32_t>(p, p + size_t(img.width) * size_t(img.height));
}

// A failed ASSERT leaves only the function it stands in, which also has to return void. On a size
// mismatch the image therefore stays unloaded while the calling test carries on.
void Load(MemoryImage& img, int w, int h, const std::vector<uint32_t>& pixels)
{
    ASSERT_EQ(pixels.size(), size_t(w) * size_t(h));
    img.SetPixels(pixels.data(), w, h, true);
}

// The same picture as 32-bit pixels and palettised (at most 256 colours).
void LoadBothForms(MemoryImage& plain, MemoryImage& palettised, int w, int h, const std::vector<uint32_t>& pixels)
{
    Load(plain, w, h, pixels);
    Load(palettised, w, h, pixels);
    // The sources have to keep to 256 colours. With more, the conversion reports false and the
    // second image stays in its 32-bit form.
    ASSERT_TRUE(palettised.ConvertToPalette());
}

TEST(MemoryImageStorage, AlphaClasses)
{
    struct Case {
        std::vector<uint32_t> pixels;
        bool transparency;
        bool partial;
    };
    // Transparency means that some pixel has alpha 0, partial alpha that some pixel lies from 1 to
    // 254. The two are independent: 0x01000000 next to 0x00000000 sets both, and a lone 0xFE000000
    // sets only the second.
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
    // The flags are fixed before loading. The alphas 0x00 and 0x80 loaded next would otherwise
    // turn on both of them, in Load or in the explicit analysis.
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
    // 3 x 2 pixels occupy the indices 0 to 5, so index 6 is the word just behind the picture. The
    // guard has to move when Allocate changes the size, hence index 5 for the 5 x 1 picture.
    EXPECT_EQ(img.GetPixels()[6], MemoryImage::kGuardWord);
    img.Allocate(5, 1);
    EXPECT_EQ(img.GetPixels()[5], MemoryImage::kGuardWord);
    EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(5, 0));
}

TEST(MemoryImageStorage, ChangeCounterAndCachesFollowPixelChanges)
{
    MemoryImage img;
    Load(img, 2, 1, {0xFF000000, 0xFF000000});
    // Taken before the caches are built: the count must be exactly one higher after Clear, so
    // building run lengths and display pixels does not count as a change.
    const int before = img.changeCount;
    img.GetAlphaRunLengths();
    img.GetDisplayFormatPixels(Fw::DisplayChannels::Default());
    ASSERT_NE(img.DisplayFormatData(), nullptr);
    img.Clear();
    EXPECT_EQ(img.changeCount, before + 1);
    // The display copy shows the old pixels and has to go with them. The alpha analysis is only
    // marked as due here and not repeated at once.
    EXPECT_EQ(img.DisplayFormatData(), nullptr);
    EXPECT_TRUE(img.alphaAnalysisDue);
}

TEST(MemoryImageStorage, AlphaRunLengths)
{
    MemoryImage img;
    Load(img, 6, 2,
         {0x00000000, 0x00FFFFFF, 0xFF000000, 0xFF123456, 0xFFFFFFFF, 0x07000000, //
          0x80000000, 0x81000000, 0x82000000, 0x00000000, 0xFF000000, 0x00000000});
    // Each byte tells how many pixels from here to the end of the row share the alpha class, which
    // is 0, 255 or in between. The first row has two clear, three opaque and one partial pixel: 2
    // 1, 3 2 1, 1. The alphas 0x80, 0x81 and 0x82 form a single run because their exact value does
    // not matter.
    const uint8_t* runs = img.GetAlphaRunLengths();
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 12), (std::vector<uint8_t>{2, 1, 3, 2, 1, 1, 3, 2, 1, 1, 1, 1}));

    MemoryImage wide;
    wide.SetPixels(std::vector<uint32_t>(300, 0xFF000000).data(), 300, 1, true);
    const uint8_t* w = wide.GetAlphaRunLengths();
    // A run is capped at the 255 a byte can hold. At column 45 there are 300 - 45 = 255 pixels
    // left, so the columns 0 to 45 hold the cap and column 46 is the first with a smaller count,
    // 254.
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
    // These runs split on whether the premultiplied colour is black and ignore alpha. Pixels 0 and
    // 1 form one black run despite alphas 255 and 0, and so do pixels 3 and 4 with alphas 0 and
    // 0x80; only pixel 2 has colour.
    const uint8_t* runs = img.GetAdditiveRunLengths(Fw::DisplayChannels::Default());
    // 0x00000001 premultiplied by alpha 0 becomes black.
    EXPECT_EQ(std::vector<uint8_t>(runs, runs + 5), (std::vector<uint8_t>{2, 1, 1, 2, 1}));
}

TEST(MemoryImageStorage, DisplayFormatPremultiplies)
{
    MemoryImage img;
    Load(img, 3, 1, {0x80FF0000, 0xFF123456, 0x00FFFFFF});
    const uint32_t* q = img.GetDisplayFormatPixels(Fw::DisplayChannels::Default());
    // Red 255 at alpha 128 becomes 255 x 128 / 255 = 128. The blits further down work with a
    // division by 256 instead, where the same product gives 127.
    EXPECT_EQ(q[0], 0x80800000u);
    EXPECT_EQ(q[1], 0xFF123456u);
    EXPECT_EQ(q[2], 0x00000000u);

    Fw::DisplayChannels rgb565;
    rgb565.SetFormat(16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(rgb565.redShift, 11);
    EXPECT_EQ(rgb565.greenBits, 6);
    // Two 5-bit values add up to 62 at most, so the table needs the indices 0 to 62, which makes
    // 63 entries. The last green entry is the largest 6-bit value, 63.
    EXPECT_EQ(rgb565.redSaturation.size(), 63u);
    EXPECT_EQ(rgb565.greenSaturation.back(), 63);
    MemoryImage img16;
    Load(img16, 1, 1, {0xFF8743C5});
    // The channels lose their low bits: 0x87 >> 3 = 16, 0x43 >> 2 = 16 and 0xC5 >> 3 = 24. Alpha
    // stays in the top byte, above the 16 bits of colour.
    EXPECT_EQ(img16.GetDisplayFormatPixels(rgb565)[0], 0xFF000000u | (16u << 11) | (16u << 5) | 24u);
}

TEST(MemoryImageStorage, PurgeKeepsPictureAtDisplayPrecision)
{
    // Member functions of a local struct cannot use the automatic variables of the enclosing
    // function, so what Services returns has to be static. The fake application only lends its
    // address as an identity.
    static Fw::DisplayChannels rgb565;
    rgb565.SetFormat(16, 0xF800, 0x07E0, 0x001F);
    static int fakeApp;
    struct Services : Fw::GraphicsServices {
        Fw::AppBase* GlobalApplication() override { return reinterpret_cast<Fw::AppBase*>(&fakeApp); }
        const Fw::DisplayChannels* Channels(Fw::AppBase*) override { return &rgb565; }
    } services;
    // Declared before the image, so the services are in place when the image is built and stay
    // until it has been destroyed.
    Fw::ScopedGraphicsServices scoped(&services);

    MemoryImage img;
    Load(img, 2, 1, {0xFF8743C5, 0xFFFFFFFF});
    img.PurgePixels();
    EXPECT_TRUE(img.purgeWanted);
    // This has to be checked before PixelsOf, which recreates the pixels from the display copy.
    EXPECT_EQ(img.PixelData(), nullptr);
    // The lost low bits come back as zeros: 16 << 3 = 0x80, 16 << 2 = 0x40 and 24 << 3 = 0xC0.
    // White returns as 0xF8, 0xFC, 0xF8 for the same reason.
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
    // The copy was read first, and that brought back only its own pixels. This line makes the
    // original restore itself separately.
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFF8743C5, 0x00000000}));
}

TEST(MemoryImageStorage, PaletteConversionIsExactUpTo256Colours)
{
    for (int colours : {1, 200, 256, 257}) {
        std::vector<uint32_t> px;
        // 7 has no factor in common with 200, 256 or 257, so the 600 pixels run through the full
        // set of colours each time. 257 is one more than a byte index can address and has to be
        // refused.
        for (int i = 0; i < 600; ++i)
            px.push_back(0x80000000u + uint32_t((i * 7) % colours) * 0x010203u);
        MemoryImage img;
        Load(img, 30, 20, px);
        img.palettiseWanted = true;
        const bool ok = img.ConvertToPalette();
        EXPECT_EQ(ok, colours <= 256) << colours;
        // A refused conversion also withdraws the wish, so that the image is not left asking for a
        // palette it cannot have.
        EXPECT_EQ(img.palettiseWanted, ok) << colours;
        EXPECT_EQ(img.IsPalettised(), ok) << colours;
        EXPECT_EQ(img.PixelData() == nullptr, ok) << colours;
        if (ok) {
            // table in order of first appearance
            EXPECT_EQ(img.ColorTable()[0], px[0]);
            // Pixel 1 has colour number 7, but it is the second new colour met and gets index 1.
            // With a single colour it shares index 0.
            EXPECT_EQ(img.PaletteIndices()[1], colours > 1 ? 1 : 0);
            const uint8_t* runs = img.GetAlphaRunLengths();
            // The alphas are all partial, so the first run spans the full row of 30. It is read
            // from the palettised form, before PixelsOf below turns the image back.
            EXPECT_EQ(runs[0], 30);
        }
        EXPECT_EQ(PixelsOf(img), px) << colours;
        // Only holds because PixelsOf has just run: reading the 32-bit pixels drops the palettised
        // form.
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
    // The new pixels are all zero, which an analysis would report as transparent without partial
    // alpha. Allocate sets both flags without looking at the pixels.
    EXPECT_TRUE(img.hasTransparency);
    EXPECT_TRUE(img.hasPartialAlpha);
    EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(63, 0));
}

TEST(MemoryImageStorage, RegistersWithTheApplicationWhileAlive)
{
    // Static because the local struct's methods append to it. As it outlives a single run of the
    // test, it is cleared first, so that a repeated run does not see old entries.
    static std::vector<std::pair<bool, MemoryImage*>> calls;
    static int appA;
    calls.clear();
    struct Services : Fw::GraphicsServices {
        Fw::AppBase* GlobalApplication() override { return reinterpret_cast<Fw::AppBase*>(&appA); }
        void RegisterImage(Fw::AppBase* a, MemoryImage* i) override
        {
            EXPECT_EQ(a, reinterpret_cast<Fw::AppBase*>(&appA));
            calls.push_back({true, i});
        }
        void UnregisterImage(Fw::AppBase*, MemoryImage* i) override { calls.push_back({false, i}); }
    } services;
    Fw::ScopedGraphicsServices scoped(&services);
    MemoryImage* first = nullptr;
    MemoryImage* second = nullptr;
    {
        // Locals are destroyed in reverse order, so b leaves before a and the last two calls name
        // second, then first. The copy has to register on its own account. Both pointers are only
        // compared after the block, as their images are gone by then.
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
    // Both chroma planes have half the width and height, rounded up: a 3 x 2 frame gets 2 x 1
    // samples. The size of v is taken from u, so u has to stay declared before v, since members
    // are initialised in declaration order.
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
    // 128 is neutral chroma, and luma then passes unscaled: 77 gives 0x4D. In the fourth case 183
    // x 127 / 256 takes about 90.8 from green and leaves 164 = 0xA4. In the last one u lies 128
    // below neutral: green rises to 44 = 0x2C while blue clamps at 0.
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
    // The 2 x 4 frame has one chroma sample per two rows. Rows 0 and 1 use the neutral 128, rows 2
    // and 3 use 200, so the colour may change only between pixel 2 and pixel 4.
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
    // Pixels are written in pairs of columns. The third column has a luma and a chroma sample but
    // no partner, so it keeps the value 0, alpha included.
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFFC8C8C8, 0xFFC8C8C8, 0, 0xFFC8C8C8, 0xFFC8C8C8, 0}));
}

TEST(MemoryImageYUV, AlphaFromTheRightHalf)
{
    const uint8_t samples[] = {39, 40, 199, 200};
    const uint32_t alphas[] = {0, 51, 254, 255};
    std::vector<uint8_t> y(8, 128);
    // A luma row is 8 bytes long for a 4 pixel picture: the first half holds brightness, the
    // second half the alpha samples. A sample of 39 counts as 0 and one of 200 as 255. In between
    // the value is scaled: 40 x 255 / 200 = 51, and 199 comes to 253.7, which rounds to 254.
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
    // The planes are 2 x 2 samples, so the left sample of each row colours the columns 0 and 1 and
    // the right one the columns 2 and 3.
    f.u = {40, 128, 40, 128};
    f.v = {40, 128, 40, 128};
    MemoryImage img;
    img.SetPixelsFromYUVKeyed(4, 4, f.y.data(), 4, f.u.data(), 2, f.v.data(), 2, key);
    EXPECT_TRUE(img.hasTransparency);
    // The call also fills in kb and kr of the key it is given. A pure green key has both chroma
    // values below neutral, hence the negative signs.
    EXPECT_LT(key.kb, 0);
    EXPECT_LT(key.kr, 0);
    const auto px = PixelsOf(img);
    EXPECT_EQ(px[0], 0u);                  // keyed
    EXPECT_EQ(px[3], 0xFF969696u);         // grey stays (edge column, not smoothed)
    EXPECT_EQ(img.GetPixels()[16], MemoryImage::kGuardWord);

    // With an odd width, the pair columns vanish because they match the key and the last column
    // because it has no partner, so the whole picture has to be 0.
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
    // Only the height differs between the two rounds. At height 2 the edge stays hard; at height 4
    // the alpha is averaged over three neighbours in the row.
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


// --- drawing ----------------------------------------------------------------------------

MemoryImage Solid(int w, int h, uint32_t pixel)
{
    MemoryImage img;
    img.SetPixels(std::vector<uint32_t>(size_t(w) * size_t(h), pixel).data(), w, h, true);
    return img;
}

TEST(MemoryImageDraw, FillRectValues)
{
    struct Case {
        uint32_t dest;
        Color color;
        int mode;
        uint32_t expected;
    };
    // Traced for the last case: A = 128 + 127 x 128 / 255 = 191 = 0xBF and w = 128 x 255 / 191 =
    // 170. Red keeps 255 x (256 - 170) / 256 = 85 = 0x55, and blue gets 255 x 170 / 256 = 169 =
    // 0xA9. An opaque fill skips this calculation and stores the colour exactly, which is why the
    // first case shows no rounding loss.
    const Case cases[] = {
        {0x00000000, Color(10, 20, 30, 255), 0, 0xFF0A141E},   // opaque fill over transparent
        {0x00000000, Color(255, 255, 255, 128), 0, 0x80FEFEFE}, // w = 255: colour x 255 / 256
        {0x00000000, Color(255, 255, 255, 128), 1, 0x80FEFEFE}, // additive mode fills the same way
        {0xFF000000, Color(255, 255, 255, 128), 0, 0xFF7F7F7F},
        {0xFF102030, Color(255, 0, 0, 0), 0, 0xFF102030},       // alpha 0 leaves the pixel
        {0x80FF0000, Color(0, 0, 255, 128), 0, 0xBF5500A9},     // A = 191, w = 170
    };
    for (const Case& c : cases) {
        MemoryImage img = Solid(3, 2, c.dest);
        // The rectangle leaves out column 0, so the first pixel of both rows proves that
        // neighbours stay untouched.
        img.FillRect(Rect(1, 0, 2, 2), c.color, c.mode);
        EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{c.dest, c.expected, c.expected, c.dest, c.expected,
                                                        c.expected}))
            << std::hex << c.dest << " " << c.color.ToARGB();
    }
}

TEST(MemoryImageDraw, FillRectAndClearStayInsideTheImage)
{
    MemoryImage img = Solid(2, 2, 0xFF000000);
    // The rows run from -5 to 0, so after clipping only the top row remains. The clear that
    // follows is cut down to the last pixel and zeroes its alpha as well.
    img.FillRect(Rect(-5, -5, 100, 6), Color(1, 2, 3), 0);
    img.ClearRect(Rect(1, 1, 50, 50));
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFF010203, 0xFF010203, 0xFF000000, 0}));
    EXPECT_EQ(img.GetPixels()[4], MemoryImage::kGuardWord);
}

TEST(MemoryImageDraw, AxisParallelLinesBecomeFills)
{
    MemoryImage img = Solid(8, 3, 0xFF000000);
    // The ends may come in either order. They are truncated to whole pixels and both are included:
    // 5.7 to 2.2 covers the columns 2 to 5. The vertical line from 0.4 to 2.9 covers the rows 0 to
    // 2 in the same way.
    img.DrawLine(5.7, 1.0, 2.2, 1.0, Color(255, 0, 0), 0);
    img.DrawLine(7.0, 0.4, 7.0, 2.9, Color(0, 255, 0), 0);
    const auto px = PixelsOf(img);
    for (int x = 0; x < 8; ++x) {
        const uint32_t expected = x == 7 ? 0xFF00FF00 : (x >= 2 && x <= 5 ? 0xFFFF0000 : 0xFF000000);
        EXPECT_EQ(px[size_t(8 + x)], expected) << x;
    }
    EXPECT_EQ(px[7], 0xFF00FF00u);
    EXPECT_EQ(px[23], 0xFF00FF00u);
}

TEST(MemoryImageDraw, DiagonalLineValues)
{
    // Opaque white rounds to 254; the line walks one pixel per row on a 45 degree slope.
    MemoryImage img = Solid(4, 4, 0x00000000);
    img.DrawLine(0.0, 0.0, 3.0, 3.0, Color(255, 255, 255, 255), 0);
    auto px = PixelsOf(img);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(px[size_t(i * 5)], 0xFFFEFEFEu) << i;
    EXPECT_EQ(px[1], 0u);

    // Translucent: (((c a + 128) >> 8) 255 + 127) >> 8 plus (d (256 - a) + 127) >> 8.
    MemoryImage half = Solid(4, 4, 0xFF6432C8);
    half.DrawLine(0.0, 0.0, 3.0, 3.0, Color(200, 100, 0, 128), 0);
    const uint32_t r = ((((200 * 128 + 128) >> 8) * 255 + 127) >> 8) + ((100 * 128 + 127) >> 8);
    const uint32_t g = ((((100 * 128 + 128) >> 8) * 255 + 127) >> 8) + ((50 * 128 + 127) >> 8);
    const uint32_t b = ((200 * 128 + 127) >> 8);
    EXPECT_EQ(PixelsOf(half)[5], 0xFF000000u | r << 16 | g << 8 | b);

    // Additive: sat(d + c a / 255), alpha 255.
    MemoryImage add = Solid(4, 4, 0x10F00010);
    add.DrawLine(0.0, 0.0, 3.0, 3.0, Color(255, 255, 0, 255), 1);
    EXPECT_EQ(PixelsOf(add)[10], 0xFFFFFF10u);

    // Other modes draw nothing for diagonal lines.
    MemoryImage other = Solid(4, 4, 0x10F00010);
    other.DrawLine(0.0, 0.0, 3.0, 3.0, Color(255, 255, 0, 255), 2);
    EXPECT_EQ(PixelsOf(other), std::vector<uint32_t>(16, 0x10F00010));
}

TEST(MemoryImageDraw, ShallowLineStepsOnceAcrossItsLength)
{
    MemoryImage img = Solid(8, 2, 0xFF000000);
    img.DrawLine(0.0, 0.0, 7.0, 1.0, Color(255, 255, 255), 0);
    const auto px = PixelsOf(img);
    // Where the line steps down is left open. The test only demands one pixel per column, the two
    // end points and some pixels in both rows.
    int onTop = 0, onBottom = 0;
    for (int x = 0; x < 8; ++x) {
        const bool top = px[size_t(x)] != 0xFF000000;
        const bool bottom = px[size_t(8 + x)] != 0xFF000000;
        EXPECT_NE(top, bottom) << x; // exactly one pixel per column
        onTop += top;
        onBottom += bottom;
    }
    EXPECT_TRUE(px[0] != 0xFF000000 && px[15] != 0xFF000000);
    EXPECT_GT(onTop, 0);
    EXPECT_GT(onBottom, 0);
}

TEST(MemoryImageDraw, SmoothLine)
{
    MemoryImage add = Solid(6, 6, 0xFF000000);
    add.DrawLineSmooth(0.0, 0.0, 5.0, 4.0, Color(255, 255, 255), 1);
    EXPECT_EQ(PixelsOf(add), std::vector<uint32_t>(36, 0xFF000000)); // additive diagonal: nothing

    // A 45 degree line from whole pixels: full coverage on the walk, none beside it.
    MemoryImage img = Solid(5, 5, 0xFF000000);
    img.DrawLineSmooth(0.0, 0.0, 4.0, 4.0, Color(255, 255, 255), 0);
    const auto px = PixelsOf(img);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(px[size_t(i * 6)], 0xFFFEFEFEu) << i; // coverage 255 composites with w = 255
    EXPECT_EQ(px[1], 0xFF000000u);

    // Half-way slope: the walk and its neighbour share the coverage.
    MemoryImage shallow = Solid(5, 3, 0xFF000000);
    shallow.DrawLineSmooth(0.0, 0.0, 4.0, 2.0, Color(255, 255, 255), 0);
    // The weight of white over opaque black is the coverage itself: 255 x 127 >> 8 = 126 = 0x7E on
    // the walk and 255 x 128 >> 8 = 127 = 0x7F below it. The two coverages add up to 255.
    const auto s = PixelsOf(shallow);
    EXPECT_EQ(s[0], 0xFFFEFEFEu);
    EXPECT_EQ(s[1], 0xFF7E7E7Eu); // f = 128: coverage 127 on the walk
    EXPECT_EQ(s[6], 0xFF7F7F7Fu); // and 128 below it
}

TEST(MemoryImageDraw, BlitOntoOpaqueSkipsBlendsAndCopies)
{
    MemoryImage src;
    Load(src, 3, 1, {0x00FFFFFF, 0x80FFFFFF, 0xFF102030});
    MemoryImage dst = Solid(3, 1, 0xFF000000);
    dst.BlitImage(src, 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    // Onto opaque pixels, alpha 0 is skipped and alpha 255 copied exactly. Alpha 128 over black
    // gives 255 x 128 >> 8 = 127 = 0x7F.
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{0xFF000000, 0xFF7F7F7F, 0xFF102030}));
    EXPECT_TRUE(src.usedAsSource);
    dst.AnalyseAlpha();
    EXPECT_FALSE(dst.hasTransparency || dst.hasPartialAlpha);

    // Onto a transparent destination the same pixels are composited.
    MemoryImage clear = Solid(3, 1, 0x00000000);
    clear.BlitImage(src, 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    // The composite weights even an opaque pixel with 255 / 256, so each channel of 0x102030 ends
    // one lower. The exact copy seen above belongs to opaque destinations.
    EXPECT_EQ(PixelsOf(clear), (std::vector<uint32_t>{0x00000000, 0x80FEFEFE, 0xFF0F1F2F}));

    // Any other mode draws nothing.
    MemoryImage other = Solid(3, 1, 0xFF000000);
    other.BlitImage(src, 0, 0, Rect(0, 0, 3, 1), Color::White, 5);
    EXPECT_EQ(PixelsOf(other), std::vector<uint32_t>(3, 0xFF000000));
}

TEST(MemoryImageDraw, TintedBlit)
{
    MemoryImage src;
    Load(src, 2, 1, {0xFFFFFFFF, 0x80FF8000});
    MemoryImage dst = Solid(2, 1, 0xFF000000);
    dst.BlitImage(src, 0, 0, Rect(0, 0, 2, 1), Color(128, 64, 255, 255), 0);
    // s' = s x colour / 256, then composited: opaque pixel with w = 255.
    const uint32_t r0 = ((255 * 128) >> 8) * 255 >> 8, g0 = ((255 * 64) >> 8) * 255 >> 8, b0 = ((255 * 255) >> 8) * 255 >> 8;
    // The second pixel has alpha 128: red is 255 x 128 >> 8 = 127, then 127 x 128 >> 8 = 63, and
    // green is 32, then 16. Its blue is 0 and so missing from the expected value.
    const uint32_t r1 = ((255 * 128) >> 8) * 128 >> 8, g1 = ((128 * 64) >> 8) * 128 >> 8;
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{0xFF000000 | r0 << 16 | g0 << 8 | b0, 0xFF000000 | r1 << 16 | g1 << 8}));

    MemoryImage none = Solid(2, 1, 0xFF000000);
    // The colour's alpha scales the source alpha, so a tint with alpha 0 draws nothing, even from
    // an opaque source pixel.
    none.BlitImage(src, 0, 0, Rect(0, 0, 2, 1), Color(255, 255, 255, 0), 0);
    EXPECT_EQ(PixelsOf(none), std::vector<uint32_t>(2, 0xFF000000));
}

TEST(MemoryImageDraw, AdditiveBlit)
{
    MemoryImage black = Solid(2, 2, 0x00000000);
    // Adding black must not alter a destination in any way, alpha included, whether it is clear,
    // translucent or already at full white.
    for (uint32_t dest : {0x00000000u, 0x80102030u, 0xFFFFFFFFu}) {
        MemoryImage dst = Solid(2, 2, dest);
        dst.BlitImage(black, 0, 0, Rect(0, 0, 2, 2), Color::White, 1);
        EXPECT_EQ(PixelsOf(dst), std::vector<uint32_t>(4, dest)) << std::hex << dest;
    }

    MemoryImage src;
    // Without partial alpha in the image, even the pixel with alpha 0 adds its colour: 0xA0 + 0x40
    // = 0xE0. 0xA0 + 0x80 exceeds a byte and stops at 0xFF. The destination's alpha of 0x40 stays.
    Load(src, 2, 1, {0xFF808080, 0x00404040}); // no partial alpha: colour added as it is
    MemoryImage dst = Solid(2, 1, 0x40A0A0A0);
    dst.BlitImage(src, 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{0x40FFFFFF, 0x40E0E0E0}));

    MemoryImage partial;
    Load(partial, 1, 1, {0x80808080});
    MemoryImage d2 = Solid(1, 1, 0xFF000000);
    d2.BlitImage(partial, 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_EQ(PixelsOf(d2)[0], 0xFF404040u); // s a / 256
    MemoryImage d3 = Solid(1, 1, 0xFF000000);
    d3.BlitImage(partial, 0, 0, Rect(0, 0, 1, 1), Color(255, 0, 128, 255), 1);
    // The tint enters as a third factor and the shift comes last: 128 x 255 x 128 >> 16 = 63 for
    // red and 128 x 128 x 128 >> 16 = 32 for blue.
    EXPECT_EQ(PixelsOf(d3)[0], 0xFF000000u | ((128u * 255 * 128) >> 16) << 16 | ((128u * 128 * 128) >> 16));
}

// The fast paths must match the plain formulas pixel for pixel.
TEST(MemoryImageDraw, BlitPathsMatchThePlainFormulas)
{
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failure can be repeated. Its lowest
    // bits have very short periods and are shifted out, which leaves 24 usable bits.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Purely random alphas would hardly ever be 0 or 255. Giving each of these a quarter of the
    // picks makes the skip, copy and blend runs alternate within a row.
    auto randomPixel = [&] {
        const uint32_t alphaPick = next() % 4;
        const uint32_t a = alphaPick == 0 ? 0 : alphaPick == 1 ? 255 : next() & 0xFF;
        return (a << 24) | (next() & 0xFFFFFF);
    };
    const int w = 37, h = 5;
    std::vector<uint32_t> s(size_t(w * h)), d(size_t(w * h));
    for (auto& p : s)
        p = randomPixel();
    for (auto& p : d)
        p = 0xFF000000 | (next() & 0xFFFFFF);
    MemoryImage src;
    Load(src, w, h, s);
    MemoryImage palettised;
    Load(palettised, 16, 1, std::vector<uint32_t>(s.begin(), s.begin() + 16));
    ASSERT_TRUE(palettised.ConvertToPalette());

    // Opaque destination, white: short runs, and runs longer than the 255 a run byte holds.
    std::vector<uint32_t> wide(700 * 2);
    // Each row has 300 opaque, 300 transparent and 100 partly transparent pixels. The first two
    // runs exceed a run byte's limit of 255, so the blit has to chain several bytes without losing
    // a pixel. The last stretch has alphas from 101 to 200.
    for (size_t i = 0; i < wide.size(); ++i) {
        const size_t x = i % 700;
        const uint32_t a = x < 300 ? 255 : x < 600 ? 0 : uint32_t(1 + x % 250);
        wide[i] = (a << 24) | (next() & 0xFFFFFF);
    }
    std::vector<uint32_t> allOpaque(s);
    for (auto& p : allOpaque)
        p |= 0xFF000000;
    // The three sources are mixed short runs, overlong runs and a picture without any
    // transparency, in that order.
    for (const auto& [pixels, pw, ph] :
         {std::tuple{s, w, h}, std::tuple{wide, 700, 2}, std::tuple{allOpaque, w, h}}) {
        std::vector<uint32_t> under(pixels.size());
        for (auto& p : under)
            p = 0xFF000000 | (next() & 0xFFFFFF);
        MemoryImage from, dst;
        Load(from, pw, ph, pixels);
        Load(dst, pw, ph, under);
        dst.BlitImage(from, 0, 0, Rect(0, 0, pw, ph), Color::White, 0);
        const auto out = PixelsOf(dst);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t a = pixels[i] >> 24;
            uint32_t e = under[i];
            if (a == 255) {
                e = pixels[i];
            } else if (a != 0) {
                e = 0xFF000000;
                // Both products are added before the one division, for blue too. This differs from
                // Composite further down, which truncates the two blue products separately.
                for (int sh : {16, 8, 0})
                    e |= ((((under[i] >> sh) & 0xFF) * (256 - a) + ((pixels[i] >> sh) & 0xFF) * a) / 256) << sh;
            }
            ASSERT_EQ(out[i], e) << i;
        }
    }
    std::vector<uint32_t> got;

    // Additive onto a translucent destination (saturating, alpha kept).
    std::vector<uint32_t> opaqueSrc(s);
    for (auto& p : opaqueSrc)
        p |= 0xFF000000;
    MemoryImage addSrc;
    Load(addSrc, w, h, opaqueSrc);
    MemoryImage add;
    std::vector<uint32_t> dt(d);
    for (auto& p : dt)
        p = (p & 0xFFFFFF) | 0x7F000000;
    Load(add, w, h, dt);
    add.BlitImage(addSrc, 0, 0, Rect(0, 0, w, h), Color::White, 1);
    got = PixelsOf(add);
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t e = 0x7F000000;
        for (int sh : {16, 8, 0})
            e |= std::min(255u, ((dt[i] >> sh) & 0xFF) + ((s[i] >> sh) & 0xFF)) << sh;
        ASSERT_EQ(got[i], e) << i;
    }

    // A palettised source draws like its 32-bit form.
    MemoryImage same32;
    // The same 16 pixels as the palettised image. 16 pixels cannot exceed 256 colours, so the
    // conversion above does not fail for their number.
    Load(same32, 16, 1, std::vector<uint32_t>(s.begin(), s.begin() + 16));
    for (int mode : {0, 1}) {
        for (Color c : {Color::White, Color(100, 200, 50, 180)}) {
            MemoryImage a, b;
            Load(a, 16, 1, std::vector<uint32_t>(d.begin(), d.begin() + 16));
            Load(b, 16, 1, std::vector<uint32_t>(d.begin(), d.begin() + 16));
            a.BlitImage(palettised, 0, 0, Rect(0, 0, 16, 1), c, mode);
            b.BlitImage(same32, 0, 0, Rect(0, 0, 16, 1), c, mode);
            EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << mode;
        }
    }
}

// The composite of the drawing code, written out plainly: out alpha, colour weight, then
// red and green truncated once and blue once per product.
uint32_t Composite(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Besides saving work, this keeps A from being 0: with d's alpha and a both 0, the division
    // below would be by zero. From a = 1 on, A is at least 1.
    if (a == 0)
        return d;
    const uint32_t dA = d >> 24;
    // On an opaque destination A is 255 and w equals a. On a clear one A equals a and w is 255, so
    // even then the source counts only 255 / 256.
    const uint32_t A = dA + (255 - dA) * a / 255;
    const uint32_t w = a * 255 / A;
    const uint32_t R = (((d >> 16) & 0xFF) * (256 - w) + r * w) / 256;
    const uint32_t G = (((d >> 8) & 0xFF) * (256 - w) + g * w) / 256;
    // The separate truncation shows when half of 255 is laid over 255: blue gives 127 + 127 = 254,
    // while red and green give (32640 + 32640) / 256 = 255.
    const uint32_t B = ((d & 0xFF) * (256 - w)) / 256 + (b * w) / 256;
    return A << 24 | R << 16 | G << 8 | B;
}

TEST(MemoryImageDraw, TintedAndStretchedPathsMatchTheComposite)
{
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int w = 41;
    std::vector<uint32_t> s(size_t(w) * 3), opaqueDest(s.size()), mixedDest(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = (uint32_t(i * 13 % 256) << 24) | (next() & 0xFFFFFF); // every alpha value turns up
        opaqueDest[i] = 0xFF000000 | (next() & 0xFFFFFF);
        // next() returns 24 bits, so the top byte is 0 and these pixels are clear but coloured.
        // Together with opaqueDest this covers both ends of the alpha formula.
        mixedDest[i] = next();
    }
    MemoryImage src;
    Load(src, w, 3, s);
    for (const auto* dest : {&opaqueDest, &mixedDest}) {
        // With a tint alpha of 3, source alphas below 85 come to 0 after 3 x alpha / 255, so this
        // tint also checks that such pixels leave the destination alone.
        for (Color c : {Color(200, 150, 100, 200), Color(77, 77, 77, 255), Color(255, 255, 255, 3)}) {
            MemoryImage dst;
            Load(dst, w, 3, *dest);
            dst.BlitImage(src, 0, 0, Rect(0, 0, w, 3), c, 0);
            const auto got = PixelsOf(dst);
            for (size_t i = 0; i < s.size(); ++i) {
                const uint32_t p = s[i];
                const uint32_t a = uint32_t(c.alpha) * (p >> 24) / 255;
                // The colours are scaled by tint / 256 but the alpha by tint / 255. A tint channel
                // of 255 therefore turns 255 into 254, while a tint alpha of 255 changes nothing.
                const uint32_t e = Composite((*dest)[i], ((p >> 16) & 0xFF) * uint32_t(c.red) / 256,
                                             ((p >> 8) & 0xFF) * uint32_t(c.green) / 256,
                                             (p & 0xFF) * uint32_t(c.blue) / 256, a);
                ASSERT_EQ(got[i], e) << i << " tint " << std::hex << c.ToARGB();
            }
        }
        // Fast stretch at scale 1 is a composite of each pixel.
        MemoryImage dst;
        Load(dst, w, 3, *dest);
        // Destination and source rectangles are equal, so each pixel samples itself and no
        // filtering or repetition can hide a wrong composite.
        dst.BlitImageStretched(src, Rect(0, 0, w, 3), Rect(0, 0, w, 3), Rect(0, 0, w, 3), Color::White, 0, true);
        const auto got = PixelsOf(dst);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_EQ(got[i], Composite((*dest)[i], (s[i] >> 16) & 0xFF, (s[i] >> 8) & 0xFF, s[i] & 0xFF, s[i] >> 24))
                << i;
    }
}

// Opaque layers take shortcuts; an image whose flags are fixed takes the general path.
// Both must give the same pixels.
TEST(MemoryImageDraw, OpaqueShortcutsMatchTheGeneralPath)
{
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int sw = 23, sh = 9, dw = 61, dh = 27;
    std::vector<uint32_t> s(size_t(sw * sh)), d(size_t(dw * dh));
    for (size_t i = 0; i < s.size(); ++i) {
        const uint32_t pick = next() % 3;
        s[i] = ((pick == 0 ? 0 : pick == 1 ? 255 : next() & 0xFF) << 24) | (next() & 0xFFFFFF);
    }
    for (auto& p : d)
        p = 0xFF000000 | (next() & 0xFFFFFF);
    MemoryImage src32, pal;
    // 23 x 9 = 207 pixels, so the colours fit a palette whatever the generator yields.
    LoadBothForms(src32, pal, sw, sh, s);
    for (MemoryImage* from : {&src32, &pal}) {
        MemoryImage& src = *from;
        struct Op {
            const char* name;
            std::function<void(MemoryImage&)> draw;
        };
        // The enlarging stretches reach beyond this area on all four sides, so their source steps
        // have to start part of the way in.
        const Rect clip(3, 2, 50, 20);
        const std::vector<Op> ops = {
            {"fill", [&](MemoryImage& m) { m.FillRect(Rect(2, 1, 45, 20), Color(250, 128, 3, 77), 0); }},
            {"tinted", [&](MemoryImage& m) { m.BlitImage(src, 5, 4, Rect(1, 1, 21, 7), Color(90, 180, 255, 240), 0); }},
            {"fast enlarge", [&](MemoryImage& m) { m.BlitImageStretched(src, Rect(-4, 0, 70, 31), Rect(0, 0, sw, sh), clip, Color::White, 0, true); }},
            {"smooth enlarge", [&](MemoryImage& m) { m.BlitImageStretched(src, Rect(-4, 0, 70, 31), Rect(0, 0, sw, sh), clip, Color::White, 0, false); }},
            {"smooth shrink", [&](MemoryImage& m) { m.BlitImageStretched(src, Rect(7, 3, 13, 5), Rect(0, 0, sw, sh), clip, Color::White, 0, false); }},
        };
        for (const Op& op : ops) {
            MemoryImage shortcut, general;
            Load(shortcut, dw, dh, d);
            Load(general, dw, dh, d);
            // Both pictures hold the same opaque pixels; only the fixed flags differ and switch
            // the shortcut off. They are set after loading and before the drawing.
            general.SetAlphaFlags(false, false);
            op.draw(shortcut);
            op.draw(general);
            EXPECT_EQ(PixelsOf(shortcut), PixelsOf(general)) << op.name;
            // Guards against a trivial match: two operations that both drew nothing would pass the
            // comparison above.
            EXPECT_NE(PixelsOf(shortcut), d) << op.name;
        }
    }
}

TEST(MemoryImageDraw, BlitFSamplesBilinearly)
{
    // 4 x 3 source whose columns 1 and 2 are 0x40 and 0xC0 grey, opaque.
    MemoryImage src;
    Load(src, 4, 3,
         {0xFF000000, 0xFF404040, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF000000, 0xFF404040, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF000000,
          0xFF404040, 0xFFC0C0C0, 0xFFFFFFFF});
    MemoryImage dst = Solid(8, 4, 0xFF000000);
    // The picture lies at x = 2.5, so column 4 reads the source at 4 - 2.5 = 1.5, midway between
    // the columns 1 and 2.
    dst.BlitImageF(src, 2.5f, 0.0f, Rect(0, 0, 4, 3), Rect(0, 0, 8, 4), Color::White, 0);
    const auto px = PixelsOf(dst);
    // Column 4 samples the source at x = 1.5: half of 0x40 and half of 0xC0.
    // Weights (65536 - fx) and fx with fx = 0x8001, times alpha 255, >> 16: 127 each.
    EXPECT_EQ(px[4] & 0xFF, (127u * 0x40 + 127u * 0xC0) >> 8);
    EXPECT_EQ(px[4] >> 24, 0xFFu);
    // Column 3 would sample x = 0.5, which lies outside the footprint limits.
    EXPECT_EQ(px[3], 0xFF000000u);
    EXPECT_TRUE(src.usedAsSource);

    // Whole-pixel placement: one neighbour of weight 254 (the forced low fraction bit).
    MemoryImage exact = Solid(8, 4, 0xFF000000);
    // Column 3 now falls on source column 1. The weight is 65535 x 255 >> 16 = 254, which gives
    // 0x40 x 254 >> 8 = 63 = 0x3F, and column 4 gives 0xC0 x 254 >> 8 = 190 = 0xBE. Even whole
    // positions lose a little brightness here.
    exact.BlitImageF(src, 2.0f, 0.0f, Rect(0, 0, 4, 3), Rect(0, 0, 8, 4), Color::White, 0);
    const auto e = PixelsOf(exact);
    EXPECT_EQ(e[3], 0xFF3F3F3Fu);
    EXPECT_EQ(e[4], 0xFFBEBEBEu);
    EXPECT_EQ(e[2], 0xFF000000u); // the first column lies below 1.0
}

TEST(MemoryImageDraw, RotatedBlitOfQuarterTurn)
{
    // A vertical bar rotated a quarter turn lies horizontally.
    std::vector<uint32_t> px(100, 0x00000000);
    for (int y = 0; y < 10; ++y)
        px[size_t(y * 10 + 4)] = px[size_t(y * 10 + 5)] = 0xFFFFFFFF;
    MemoryImage src;
    Load(src, 10, 10, px);
    MemoryImage dst = Solid(20, 20, 0xFF000000);
    // The 10 x 10 picture covers 5 to 15 on both axes and turns about its own (5, 5), which lies
    // at (10, 10) in the destination. The bar, upright before, must light (13, 10) and leave (10,
    // 5) dark.
    dst.BlitImageRotated(src, 5.0f, 5.0f, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color::White, 0,
                         3.14159265358979 / 2, 5.0f, 5.0f);
    const auto out = PixelsOf(dst);
    EXPECT_GT(out[size_t(10 * 20 + 10)] & 0xFF, 0x80u); // centre stays lit
    EXPECT_EQ(out[size_t(5 * 20 + 10)], 0xFF000000u);   // above the centre: dark
    EXPECT_GT(out[size_t(10 * 20 + 13)] & 0xFF, 0x80u); // along the horizontal bar

    Fw::RectDouble box;
    // The pivot is the top left corner at (50, 50). A positive angle turns the width of 10
    // upwards, so the box spans y from 40 to 50, and the height of 4 points to the right, giving x
    // from 50 to 54.
    ASSERT_TRUE(MemoryImage::RotatedBounds(Rect(0, 0, 10, 4), Rect(0, 0, 100, 100), 3.14159265358979 / 2, 50.0f,
                                           50.0f, 0.0f, 0.0f, box));
    EXPECT_NEAR(box.x, 50.0, 1e-4);
    EXPECT_NEAR(box.y, 40.0, 1e-4);
    EXPECT_NEAR(box.width, 4.0, 1e-4);
    EXPECT_NEAR(box.height, 10.0, 1e-4);
}

TEST(MemoryImageDraw, StretchMappingClipsTheSource)
{
    Rect c;
    Fw::RectDouble a;
    // The source is enlarged twofold. The clip takes 15 - 10 = 5 destination columns off the left,
    // which are 5 / 2 = 2.5 source columns, so 7.5 of the 10 remain. The height is not clipped.
    ASSERT_TRUE(MemoryImage::StretchMapping(Rect(10, 10, 20, 20), Rect(0, 0, 10, 10), Rect(15, 0, 100, 100), c, a));
    EXPECT_EQ(c, Rect(15, 10, 15, 20));
    EXPECT_DOUBLE_EQ(a.x, 2.5);
    EXPECT_DOUBLE_EQ(a.width, 7.5);
    ASSERT_TRUE(
        MemoryImage::StretchMappingMirrored(Rect(10, 10, 20, 20), Rect(0, 0, 10, 10), Rect(15, 0, 100, 100), c, a));
    EXPECT_DOUBLE_EQ(a.x, 0.0); // clipping the left removes the right of the source
    // A negative destination width is refused, and so is a clip area that starts at 50, beyond the
    // right edge at 30.
    EXPECT_FALSE(MemoryImage::StretchMapping(Rect(10, 10, -20, 20), Rect(0, 0, 10, 10), Rect(0, 0, 99, 99), c, a));
    EXPECT_FALSE(MemoryImage::StretchMapping(Rect(10, 10, 20, 20), Rect(0, 0, 10, 10), Rect(50, 0, 9, 99), c, a));
}

TEST(MemoryImageDraw, FastStretch)
{
    MemoryImage src;
    Load(src, 2, 1, {0xFFFF0000, 0x0000FF00});
    MemoryImage tinted = Solid(4, 2, 0xFF000000);
    tinted.BlitImageStretched(src, Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Color(255, 255, 255, 254), 0,
                              true);
    EXPECT_EQ(PixelsOf(tinted), std::vector<uint32_t>(8, 0xFF000000)); // a tinted fast stretch draws nothing

    MemoryImage dst = Solid(4, 2, 0xFF000000);
    // Two destination columns fall on each source column. The left two show the red pixel with 255
    // x 255 >> 8 = 254, the right two keep the background because the green pixel has alpha 0.
    dst.BlitImageStretched(src, Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Color::White, 0, true);
    const uint32_t red = 0xFFFE0000; // composited with w = 255
    EXPECT_EQ(PixelsOf(dst), (std::vector<uint32_t>{red, red, 0xFF000000, 0xFF000000, red, red, 0xFF000000, 0xFF000000}));
}

TEST(MemoryImageDraw, SmoothStretchIgnoresTintAndKeepsFlatColour)
{
    MemoryImage src = Solid(5, 3, 0xFFFFFFFF);
    // One enlarging, one shrinking and one equal size. A filter whose weights did not add up fully
    // would darken the flat white, most likely at the edges. The black tint would show at once if
    // it were applied.
    for (Rect dest : {Rect(0, 0, 12, 7), Rect(1, 1, 3, 2), Rect(0, 0, 5, 3)}) {
        MemoryImage dst = Solid(12, 7, 0x00000000);
        dst.BlitImageStretched(src, dest, Rect(0, 0, 5, 3), Rect(0, 0, 12, 7), Color(0, 0, 0, 255), 0, false);
        const auto px = PixelsOf(dst);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = dest.Contains(x, y);
                // filtered alpha 255 over transparent black: 255 x 255 >> 8 per channel
                ASSERT_EQ(px[size_t(y * 12 + x)], inside ? 0xFFFEFEFEu : 0u) << x << "," << y << " " << dest.width;
            }
    }
}

TEST(MemoryImageDraw, SmoothStretchInterpolatesWhenEnlarging)
{
    MemoryImage src;
    Load(src, 2, 1, {0xFF000000, 0xFFFFFFFF});
    MemoryImage dst = Solid(5, 1, 0xFF000000);
    // Five cells spread over two pixels give steps of a quarter. In 257ths that is 64.25, 128.5
    // and 192.75, which round to the weights 64, 129 and 193.
    dst.BlitImageStretched(src, Rect(0, 0, 5, 1), Rect(0, 0, 2, 1), Rect(0, 0, 5, 1), Color::White, 0, false);
    // Cell i samples x = i / 4 with weights in 257ths (0, 64, 129, 193, then the last pixel
    // again); the result is taken from the upper bits and written over opaque black.
    const uint32_t grey[5] = {0, 62, 127, 191, 254};
    const auto px = PixelsOf(dst);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(px[size_t(x)], 0xFF000000u | grey[x] * 0x010101u) << x;
}

// The filtered stretch's pixels pinned as checksums (FNV-1a over each result) for every
// combination of the axes' two filters (interpolated when enlarging, averaged when
// shrinking), clipped to fractional source areas, onto opaque and transparent pictures,
// from plain and palettised sources: its row loops may be rewritten, its bytes may not.
TEST(MemoryImageDraw, SmoothStretchKeepsItsBytes)
{
    // The generator fills the source and then the destination. Changing the seed, the sizes or the
    // order of these loops changes the pictures and with them the pinned checksums.
    uint32_t seed = 5;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int sw = 19, sh = 13, dw = 83, dh = 47; // 247 pixels: the palette holds them
    std::vector<uint32_t> s(size_t(sw * sh)), d(size_t(dw * dh));
    for (uint32_t& p : s) {
        const uint32_t pick = next() % 4;
        // The picks give alpha 0, 255, any value from 1 to 254, or 254 exactly. The last stands
        // just below opaque, where a shortcut for full alpha must not yet apply.
        p = ((pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? 1 + next() % 254 : 254) << 24) | (next() & 0xFFFFFF);
    }
    for (uint32_t& p : d)
        p = 0xFF000000 | (next() & 0xFFFFFF);
    MemoryImage src32, pal;
    LoadBothForms(src32, pal, sw, sh, s);
    struct Case {
        const char* name;
        Rect dest, from, clip;
        uint32_t opaque, transparent;
    };
    // The last two numbers of a row are the checksums for the opaque and the transparent
    // background. The names give the direction per axis: in the third row 16 source columns shrink
    // to 11 while 9 rows grow to 45.
    const Case cases[] = {
        {"enlarge both", Rect(-5, 2, 80, 41), Rect(1, 0, sw - 2, sh), Rect(0, 0, dw, dh), 0x601a7bd4u, 0xa692baa3u},
        {"enlarge x, shrink y", Rect(3, 4, 77, 9), Rect(0, 1, sw, sh - 1), Rect(0, 0, dw, dh), 0xfd1c969bu, 0x0ad276e2u},
        {"shrink x, enlarge y", Rect(6, -3, 11, 45), Rect(2, 2, sw - 3, sh - 4), Rect(0, 0, dw, dh), 0x0c401c9fu, 0x8d32a2f8u},
        {"shrink both", Rect(1, 1, 11, 7), Rect(0, 0, sw, sh), Rect(0, 0, dw, dh), 0x73d458f6u, 0x5eeafce5u},
        {"clipped enlarge", Rect(-9, -4, 95, 60), Rect(3, 1, 14, 11), Rect(7, 5, 61, 33), 0x7ea253beu, 0x52c2a9f2u},
        {"clipped shrink", Rect(2, 3, 15, 10), Rect(0, 0, sw, sh), Rect(5, 4, 13, 5), 0x220c3642u, 0x4a637732u},
        {"one cell", Rect(40, 20, 1, 1), Rect(4, 4, 3, 2), Rect(0, 0, dw, dh), 0x32d324deu, 0xa121e244u},
    };
    // The bytes are taken from the pixel value by shifts, blue first and alpha last, so the sum
    // does not depend on the byte order of the machine.
    auto fnv = [](MemoryImage& img) {
        uint32_t h = 2166136261u;
        for (uint32_t p : PixelsOf(img))
            for (int k = 0; k < 4; ++k)
                h = (h ^ ((p >> (8 * k)) & 0xFF)) * 16777619u;
        return h;
    };
    for (const Case& c : cases) {
        uint32_t got[2] = {};
        for (int transparent = 0; transparent < 2; ++transparent) {
            // Only the alpha is removed for the second round; the hidden colours stay, so a
            // stretch that let them shine through would change the checksum.
            std::vector<uint32_t> under = d;
            if (transparent)
                for (uint32_t& p : under)
                    p &= 0x00FFFFFF;
            uint32_t sums[2] = {};
            for (int k = 0; k < 2; ++k) {
                MemoryImage dst;
                Load(dst, dw, dh, under);
                dst.BlitImageStretched(k ? pal : src32, c.dest, c.from, c.clip, Color::White, 0, false);
                sums[k] = fnv(dst);
            }
            // The two source forms are compared with each other before the pinned value, so a
            // failure shows whether the palette path or the filter itself has changed.
            EXPECT_EQ(sums[0], sums[1]) << c.name << ": the palettised source draws otherwise";
            got[transparent] = sums[0];
        }
        EXPECT_EQ(got[0], c.opaque) << c.name << " onto opaque";
        EXPECT_EQ(got[1], c.transparent) << c.name << " onto transparent";
    }
}

TEST(MemoryImageDraw, CoverageSpans)
{
    MemoryImage img = Solid(4, 1, 0xFF000000);
    const uint8_t mask[4] = {0, 255, 127, 0};
    const Fw::Span span{0, 0, 4};
    // The fill's alpha becomes alpha x (coverage + 1) >> 8. Coverage 127 gives 255 x 128 >> 8 =
    // 127, and white over black then gives 255 x 127 >> 8 = 126 = 0x7E.
    img.FillSpansCoverage(&span, 1, Color(255, 255, 255, 255), 0, mask, 0, 0, 4);
    // Coverage 0 gives (255 x 1) >> 8 = 0: untouched; 255 gives the full colour alpha.
    EXPECT_EQ(PixelsOf(img), (std::vector<uint32_t>{0xFF000000, 0xFFFEFEFE, 0xFF7E7E7E, 0xFF000000}));

    MemoryImage offset = Solid(4, 2, 0xFF000000);
    const uint8_t big[6] = {9, 9, 9, 9, 255, 255};
    const Fw::Span s2{1, 2, 2};
    // The mask has its origin at (1, 0) and rows of 3 bytes. Pixel (2, 1) reads index 1 x 3 + (2 -
    // 1) = 4 and pixel (3, 1) index 5, both 255. The filler bytes of 9 belong to pixels outside
    // the span.
    offset.FillSpansCoverage(&s2, 1, Color(255, 0, 0, 255), 0, big, 1, 0, 3);
    const auto px = PixelsOf(offset);
    EXPECT_EQ(px[6], 0xFFFE0000u);
    EXPECT_EQ(px[7], 0xFFFE0000u);
    EXPECT_EQ(px[5], 0xFF000000u);
}

// Over opaque black a blend leaves exactly the weighted source colour: an additive matrix or
// triangle draw adds that per channel, saturating, and keeps the destination's alpha.
TEST(MemoryImageDraw, AdditiveMatrixAndTriangleBlitsAddTheSource)
{
    std::vector<uint32_t> partial(64);
    // The alpha climbs from 0 to 252 in steps of 4 over one constant colour, so differences in the
    // result come from the alpha weighting alone.
    for (size_t i = 0; i < partial.size(); ++i)
        partial[i] = (uint32_t(i * 4) << 24) | 0x00C08040u;
    MemoryImage soft = Solid(8, 8, 0);
    soft.SetPixels(partial.data(), 8, 8, true);
    MemoryImage bright = Solid(8, 8, 0xFFF0E0D0);
    Fw::Matrix3x3 turn;
    turn.Rotate(0.7f);
    struct Case {
        const char* name;
        MemoryImage* source;
        Color color;
        bool bilinear;
        uint32_t dest;
    };
    const Case cases[] = {
        {"opaque saturates", &bright, Color::White, false, 0xFF60A0E0},
        {"partial alpha", &soft, Color::White, false, 0xFF60A0E0},
        {"tinted, bilinear", &soft, Color(255, 128, 0, 200), true, 0xFF204060},
        {"translucent destination keeps its alpha", &soft, Color::White, false, 0x80204060},
    };
    for (const Case& c : cases) {
        // The draw onto black measures what the source contributes per pixel. The same draw in
        // additive mode onto c.dest must then equal that contribution plus the background.
        MemoryImage black = Solid(16, 16, 0xFF000000), sum = Solid(16, 16, c.dest);
        black.BlitImageMatrix(*c.source, 8.0f, 8.0f, turn, Rect(0, 0, 16, 16), c.color, 0, Rect(0, 0, 8, 8),
                              c.bilinear);
        sum.BlitImageMatrix(*c.source, 8.0f, 8.0f, turn, Rect(0, 0, 16, 16), c.color, 1, Rect(0, 0, 8, 8),
                            c.bilinear);
        MemoryImage triBlack = Solid(16, 16, 0xFF000000), triSum = Solid(16, 16, c.dest);
        Fw::TexturedVertex v[3];
        v[0] = {0.5f, 1.0f, 0, 0, 0};
        v[1] = {15.0f, 2.5f, 1, 0, 0};
        v[2] = {2.0f, 14.0f, 0, 1, 0};
        triBlack.BlitTriangles(*c.source, v, 1, Rect(0, 0, 16, 16), c.color, 0, 0.0f, 0.0f, c.bilinear);
        triSum.BlitTriangles(*c.source, v, 1, Rect(0, 0, 16, 16), c.color, 1, 0.0f, 0.0f, c.bilinear);
        for (auto [n, got] : {std::pair{PixelsOf(black), PixelsOf(sum)}, std::pair{PixelsOf(triBlack), PixelsOf(triSum)}}) {
            int covered = 0;
            for (size_t i = 0; i < n.size(); ++i) {
                // The expected pixel starts with the destination's own alpha, which additive
                // drawing must keep, as the case with 0x80 checks. The sums are capped at 255 per
                // channel.
                uint32_t want = c.dest & 0xFF000000u;
                for (int shift : {0, 8, 16})
                    want |= std::min(((c.dest >> shift) & 0xFFu) + ((n[i] >> shift) & 0xFFu), 255u) << shift;
                covered += (n[i] & 0xFFFFFFu) != 0;
                ASSERT_EQ(got[i], want) << c.name << " at " << i;
            }
            // If nothing were drawn, both pictures would keep their backgrounds and match.
            // Requiring more than 50 coloured pixels rules that out.
            EXPECT_GT(covered, 50) << c.name;
        }
    }
}

TEST(MemoryImageDraw, AdditiveShapesFarOffOrHugeAddWhereTheNormalDrawPaints)
{
    // Bounds beyond the int range once overflowed in the additive path's scratch picture.
    MemoryImage bright = Solid(8, 8, 0xFFF0E0D0);
    const struct {
        const char* name;
        Fw::TexturedVertex v[3];
    } cases[] = {
        {"far to the right and below", {{1e30f, 1e30f, 0, 0, 0}, {2e30f, 1e30f, 1, 0, 0}, {1e30f, 2e30f, 0, 1, 0}}},
        {"far to the left and above", {{-2e30f, -2e30f, 0, 0, 0}, {-1e30f, -2e30f, 1, 0, 0}, {-2e30f, -1e30f, 0, 1, 0}}},
        {"around the whole picture", {{-1e30f, -1e30f, 0, 0, 0}, {1e30f, -1e30f, 1, 0, 0}, {-1e30f, 1e30f, 0, 1, 0}}},
        {"one corner far off", {{4.0f, 4.0f, 0, 0, 0}, {100.0f, 6.0f, 1, 0, 0}, {6.0f, 100.0f, 0, 1, 0}}},
    };
    for (const auto& c : cases) {
        MemoryImage normal = Solid(16, 16, 0xFF000000), added = Solid(16, 16, 0xFF000000);
        // Each draw gets its own copy of the vertices, so neither result can depend on what the
        // other call leaves in the array.
        Fw::TexturedVertex v[3] = {c.v[0], c.v[1], c.v[2]}, w[3] = {c.v[0], c.v[1], c.v[2]};
        normal.BlitTriangles(bright, v, 1, Rect(0, 0, 16, 16), Color::White, 0, 0.0f, 0.0f, false);
        added.BlitTriangles(bright, w, 1, Rect(0, 0, 16, 16), Color::White, 1, 0.0f, 0.0f, false);
        // The source is opaque and the background black, so adding and painting have to give
        // identical pixels. For shapes wholly off the picture this means that both stay black.
        EXPECT_EQ(PixelsOf(added), PixelsOf(normal)) << c.name;
    }
}

TEST(MemoryImageDraw, MatrixAndTriangleBlitsReachTheRasteriser)
{
    MemoryImage src = Solid(4, 4, 0xFF00FF00);
    MemoryImage dst = Solid(16, 16, 0xFF000000);
    Fw::Matrix3x3 m; // identity: the quad is centred on (x, y)
    // The 4 x 4 quad covers 6 to 10 on both axes, so pixel (7, 7) lies inside and pixel 0 far
    // outside.
    dst.BlitImageMatrix(src, 8.0f, 8.0f, m, Rect(0, 0, 16, 16), Color::White, 0, Rect(0, 0, 4, 4), false);
    const auto px = PixelsOf(dst);
    EXPECT_EQ(px[size_t(7 * 16 + 7)], 0xFF00FF00u);
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_TRUE(src.usedAsSource);

    MemoryImage tri = Solid(16, 16, 0xFF000000);
    Fw::TexturedVertex v[3];
    v[0] = {0, 0, 0, 0, 0};
    v[1] = {12, 0, 1, 0, 0};
    v[2] = {0, 12, 0, 1, 0};
    // The last two offsets move the corners to (2, 2), (14, 2) and (2, 14). Pixel (4, 4) is well
    // inside, pixel (15, 15) beyond the slanted side.
    tri.BlitTriangles(src, v, 1, Rect(0, 0, 16, 16), Color::White, 0, 2.0f, 2.0f, false);
    const auto t = PixelsOf(tri);
    EXPECT_EQ(t[size_t(4 * 16 + 4)], 0xFF00FF00u);
    EXPECT_EQ(t[size_t(15 * 16 + 15)], 0xFF000000u);
}

// A bitmap widget's transform (its scale, a turn of 0 degrees, then its centre) draws through
// the matrix path; whether the quad takes the row-by-row path or not, the pixels are those the
// rasteriser gives the quad's corners.
TEST(MemoryImageDraw, WidgetTransformsDrawWhatTheRasteriserDrawsForTheirCorners)
{
    constexpr int iw = 37, ih = 23, W = 80, H = 60;
    std::vector<uint32_t> texels(size_t(iw) * ih), back(size_t(W) * H);
    uint32_t state = 60;
    // One generator runs on through both lists, and the full 32 bits are used, so the alphas of
    // texels and background vary too.
    for (auto* list : {&texels, &back})
        for (uint32_t& p : *list) {
            state = state * 1664525u + 1013904223u;
            p = state;
        }
    struct Case {
        float sx, sy, x, y;
        // The cases mix whole and fractional positions, unequal scales, a quad partly off the left
        // edge and, with a scale of -1, a mirrored one.
        Color colour;
    } const cases[] = {
        {1.0f, 1.0f, 10.0f, 7.0f, Color::White},
        {1.0f, 1.0f, 10.5f, 7.25f, Color(255, 255, 255, 86)},
        {1.5f, 0.75f, 3.3f, 2.9f, Color(200, 120, 40, 230)},
        {2.0f, 2.0f, -8.6f, 40.2f, Color::White},
        {-1.0f, 1.0f, 50.0f, 30.0f, Color(255, 255, 255, 250)},
    };
    for (const Case& c : cases) {
        MemoryImage src, drawn, expected;
        src.SetPixels(texels.data(), iw, ih, true);
        drawn.SetPixels(back.data(), W, H, true);
        expected.SetPixels(back.data(), W, H, true);
        Fw::Transform2D t;
        t.Scale(c.sx, c.sy);
        t.RotateDegrees(0);
        t.Translate(float(iw) * 0.5f, float(ih) * 0.5f);
        Fw::Graphics g(&drawn);
        g.translateX = c.x;
        g.translateY = c.y;
        g.color = c.colour;
        // Without this switch the colour set above is meant for shapes, not pictures; the expected
        // side passes the same colour straight to the rasteriser.
        g.colorizeImages = true;
        g.DrawImageWithTransform(&src, t, Rect(0, 0, iw, ih), 0, 0);

        // The steps above are only collected, so the matrix has to be brought up to date before it
        // is applied to the corners by hand.
        t.UpdateMatrix();
        const float corner[4][2] = {{-iw * 0.5f, -ih * 0.5f}, {iw * 0.5f, -ih * 0.5f}, {-iw * 0.5f, ih * 0.5f},
                                    {iw * 0.5f, ih * 0.5f}};
        Fw::TexturedVertex v[4];
        for (int i = 0; i < 4; ++i) {
            float tx, ty;
            t.matrix.Apply(corner[i][0], corner[i][1], tx, ty);
            // Positions move by half a pixel. At scale 1 and x = 10 the first corner lies at -18.5
            // + 18.5 + 9.5 = 9.5. The index bits give the texture corner, u from the low bit and v
            // from the high one, which matches the order of the corner table. The vertex colour is
            // plain white.
            v[i] = {tx + (c.x - 0.5f), ty + (c.y - 0.5f), float(i & 1), float(i >> 1), 0xFFFFFFFFu};
        }
        Fw::DrawTrianglesSW(Rect(0, 0, W, H), c.colour, v, 4, &src, expected.GetPixels(), W * 4, 0x8888, false,
                            false);
        EXPECT_EQ(PixelsOf(drawn), PixelsOf(expected)) << "scale " << c.sx << " x " << c.sy << " at " << c.x << ", "
                                                       << c.y;
    }
}

} // namespace

namespace {

// Callers are meant to clip; drawing with arguments that reach past the images must still
// leave every write inside the destination (the guard word after the last pixel survives).
TEST(MemoryImageDraw, WildArgumentsStayInsideTheImages)
{
    uint32_t seed = 4242;
    // Returns values from lo to hi with both ends included; the + 1 in the modulus makes hi
    // reachable.
    auto next = [&](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + int((seed >> 8) % uint32_t(hi - lo + 1));
    };
    MemoryImage src;
    std::vector<uint32_t> s(7 * 5);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint32_t(i) * 0x07050301u;
    Load(src, 7, 5, s);
    MemoryImage pal;
    Load(pal, 7, 5, s);
    ASSERT_TRUE(pal.ConvertToPalette());
    for (int round = 0; round < 400; ++round) {
        // The background alternates by round, and there are 9 operations, an odd number, so each
        // of them meets both the opaque and the translucent picture over the 400 rounds.
        MemoryImage dst = Solid(9, 6, round % 2 ? 0xFF000000 : 0x40102030);
        MemoryImage& from = round % 3 ? src : pal;
        // Sizes start at -3 and positions at -12, so the rectangles may be empty, inverted,
        // outside the picture or larger than it.
        const Rect r(next(-12, 12), next(-12, 12), next(-3, 25), next(-3, 25));
        const Rect clip(next(-12, 12), next(-12, 12), next(-3, 25), next(-3, 25));
        const Color c(next(0, 255), next(0, 255), next(0, 255), next(0, 255));
        const int mode = next(0, 2);
        switch (round % 9) {
        case 0: dst.FillRect(r, c, mode); break;
        case 1: dst.ClearRect(r); break;
        case 2: dst.DrawLine(next(-20, 20), next(-20, 20), next(-20, 20), next(-20, 20), c, mode); break;
        case 3: dst.DrawLineSmooth(next(-20, 20) + 0.3, next(-20, 20) + 0.6, next(-20, 20), next(-20, 20), c, mode); break;
        case 4: dst.BlitImage(from, next(-10, 10), next(-10, 10), r, c, mode); break;
        case 5:
            dst.BlitImageRotated(from, float(next(-10, 10)), float(next(-10, 10)), r, clip, c, mode, next(0, 628) / 100.0,
                                 float(next(-5, 5)), float(next(-5, 5)));
            break;
        case 6: dst.BlitImageStretched(from, Rect(next(-10, 10), next(-10, 10), next(-2, 30), next(-2, 30)), r, clip, c, mode, false); break;
        case 7: dst.BlitImageStretched(from, Rect(next(-10, 10), next(-10, 10), next(-2, 30), next(-2, 30)), r, clip, Color::White, mode, true); break;
        case 8: {
            const uint8_t mask[64 * 64] = {};
            const Fw::Span spans[2] = {{next(-3, 8), next(-12, 12), next(-3, 25)}, {next(-3, 8), next(-12, 12), next(-3, 25)}};
            // The mask pointer is set to the middle of the 64 x 64 array. Rows from -3 to 8 and
            // columns from -12 to 12 + 25 - 1 = 36 then index inside the array even if nothing is
            // clipped.
            dst.FillSpansCoverage(spans, 2, c, mode, mask + 32 * 64 + 32, 0, 0, 64);
            break;
        }
        }
        // 9 x 6 = 54 is the index just behind the picture. Only this word is checked, as the
        // pixels themselves depend on the random arguments.
        ASSERT_EQ(dst.GetPixels()[9 * 6], MemoryImage::kGuardWord) << round;
    }
}

} // namespace

namespace {

// One source pixel sampled at a whole position (weight 254 after the forced low fraction
// bit) through the rotated blit's blend, additive and tint formulas.
TEST(MemoryImageDraw, RotatedBlitPixelFormulas)
{
    struct Case {
        const char* what;
        uint32_t source;
        uint32_t dest;
        Color color;
        int mode;
        uint32_t expected;
    };
    // For the opaque case 128 x 254 >> 8 = 127 = 0x7F. The tint comes on top: 127 x 255 >> 8 = 126
    // = 0x7E and 127 x 128 >> 8 = 63 = 0x3F. A source alpha of 128 drops to 127 through the
    // sampling weight, so white over black ends at 126. The additive case gives 0x10 + 0x7F = 0x8F
    // and keeps alpha 0x40.
    const Case cases[] = {
        {"opaque", 0xFF808080, 0xFF000000, Color::White, 0, 0xFF7F7F7F},
        {"partial onto opaque", 0x80FFFFFF, 0xFF000000, Color::White, 0, 0xFF7E7E7E},
        {"partial onto clear", 0x80FFFFFF, 0x00000000, Color::White, 0, 0x7EFFFFFF},
        {"tinted", 0xFF808080, 0xFF000000, Color(255, 128, 0, 255), 0, 0xFF7E3F00},
        {"additive", 0xFF808080, 0x40101010, Color::White, 1, 0x408F8F8F},
        {"additive tinted", 0xFF808080, 0xFF000000, Color(255, 0, 128, 255), 1, 0xFF7E003F},
        {"other mode", 0xFF808080, 0xFF000000, Color::White, 2, 0xFF000000},
    };
    for (const Case& c : cases) {
        MemoryImage src = Solid(3, 3, c.source);
        MemoryImage dst = Solid(6, 3, c.dest);
        // Placed at x = 2, the source has its column 1 under destination column 3, the pixel
        // compared below. The source is one flat colour, so the neighbours cannot disturb the
        // value.
        dst.BlitImageF(src, 2.0f, 0.0f, Rect(0, 0, 3, 3), Rect(0, 0, 6, 3), c.color, c.mode);
        EXPECT_EQ(PixelsOf(dst)[3], c.expected) << c.what;
    }
}

} // namespace

namespace {

TEST(MemoryImageStorage, CommitAppliesPaletteAndPurgeWishes)
{
    const std::vector<uint32_t> px = {0xFF0000FF, 0x80FF0000, 0xFF0000FF, 0x00000000};
    MemoryImage img;
    Load(img, 2, 2, px);
    img.palettiseWanted = true;
    img.purgeWanted = true;
    // With both wishes set the image ends up palettised, and its pixels are released as well. The
    // display copy then holds converted table entries instead of pixels: entry 1 is 0x80FF0000
    // premultiplied to 0x80800000.
    img.CommitPixels();
    EXPECT_TRUE(img.IsPalettised());
    EXPECT_EQ(img.PixelData(), nullptr);
    ASSERT_NE(img.DisplayFormatData(), nullptr); // one word per table entry
    EXPECT_EQ(img.DisplayFormatData()[1], 0x80800000u);
    // The colours come back exactly, the translucent one too, because they are read from the table
    // and not from the premultiplied copy.
    EXPECT_EQ(PixelsOf(img), px);

    MemoryImage purged;
    Load(purged, 2, 2, px);
    purged.PurgePixels();
    ASSERT_EQ(purged.PixelData(), nullptr);
    // After the purge the display copy is the sole form of the picture, so the pixels have to be
    // rebuilt from it before it is dropped.
    purged.DropSoftwareCaches(); // the picture survives the loss of its only copy
    EXPECT_EQ(purged.DisplayFormatData(), nullptr);
    ASSERT_NE(purged.PixelData(), nullptr);
    EXPECT_EQ(purged.PixelData()[0], 0xFF0000FFu);
    // Only the alpha of the translucent pixel is checked, as its colour went through
    // premultiplying and back.
    EXPECT_EQ(purged.PixelData()[1] >> 24, 0x80u);
}

TEST(MemoryImageDraw, AxisParallelLinesDrawInEveryMode)
{
    // Horizontal lines turn into fills before the mode matters, so even mode 7 draws, unlike a
    // diagonal line in a mode other than 0 and 1. The fill also stores white exactly, without the
    // 0xFE that blended lines show.
    for (int mode : {0, 1, 7}) {
        MemoryImage img = Solid(4, 1, 0xFF000000);
        img.DrawLineSmooth(0.0, 0.0, 3.0, 0.0, Color(255, 255, 255, 255), mode);
        EXPECT_EQ(PixelsOf(img), std::vector<uint32_t>(4, 0xFFFFFFFF)) << mode;
    }
}

} // namespace
