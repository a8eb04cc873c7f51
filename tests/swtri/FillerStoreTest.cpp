// Worked numbers of the per-pixel stages: packing, blending, texel fetch and the stores of
// each destination format, driven through the table entries that use them.
#include "graphics/swtri/FillerPixelOps.h"
#include "graphics/swtri/TriangleFillers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace Fw;
using namespace Fw::swtri;

// Each channel loses its low bits by plain truncation: 0x80 becomes 128 >> 3 = 16 in five bits and
// 128 >> 2 = 32 in six. The top byte varies between the cases because it must not reach the
// result.
TEST(SwtriPixelOps, PackingKeepsTheTopBitsOfEachChannel)
{
    struct Case {
        uint32_t colour, p565, p555;
    } cases[] = {
        {0x00FFFFFF, 0xFFFF, 0x7FFF},
        {0xAB808080, (16u << 11) | (32u << 5) | 16u, (16u << 10) | (16u << 5) | 16u},
        {0x12FF8040, (31u << 11) | (32u << 5) | 8u, 0x7E08},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pack565(c.colour), c.p565) << std::hex << c.colour;
        EXPECT_EQ(Pack555(c.colour), c.p555) << std::hex << c.colour;
    }
}

TEST(SwtriPixelOps, SixteenBitBlendsScaleTheDestinationFieldsInPlace)
{
    // With a source of 0 only the destination's share is left. Weight 0 still takes a step off
    // each field, 31 to 30 and the 565 green 63 to 62, so a blend of no weight darkens slightly.
    EXPECT_EQ(Blend555(0xFFFF, 0, 0), 0x7BDE); // 30 per field, bit 15 cleared
    EXPECT_EQ(Blend565(0xFFFF, 0, 0), 0xF7BE);
    // The share of a white field: 1 for weights 232..239, and 0 at 240.
    EXPECT_EQ(Blend555(0x7FFF, 0, 232), (1u << 10) | (1u << 5) | 1u);
    EXPECT_EQ(Blend555(0x7FFF, 0, 240), 0);
}

TEST(SwtriPixelOps, Blend8888CompositesOverTheDestinationAlpha)
{
    // s is one channel of the source already multiplied by the weight: 255 * 128 >> 8 = 127. The
    // result is not premultiplied, so over a fully transparent pixel the colour is scaled back by
    // the new alpha and comes out as 254, with alpha 127.
    struct Case {
        uint32_t dest, weight, s, expected;
    } cases[] = {
        {0xFFFFFFFF, 128, 127, 0xFFFEFEFE}, // white at A = 128 over opaque white
        {0xFF000000, 128, 127, 0xFF7F7F7F}, // over opaque black: the source term alone
        {0x00000000, 128, 127, 0x7FFEFEFE}, // over a fully transparent pixel: alpha A - 1
        {0xFF808080, 0, 0, 0xFE7F7F7F},     // A = 0 still writes: alpha Da - 1
        {0xFE404040, 0, 0, 0xFD3F3F3F},
        {0x00123456, 0, 0, 0x00123456}, // A = 0 over alpha 0: no divisor, pixel kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blend8888(c.dest, c.weight, c.s * 0x010101u), c.expected) << std::hex << c.dest << " " << c.weight;
}

// A plain weighted sum of floors: a blended pixel never reaches full white, and a weight of 0
// still darkens.
TEST(SwtriPixelOps, Blend888IsAPlainWeightedSum)
{
    // channel is the value expected in all three colour bytes. White over white at 128 is 255 *
    // 128 >> 8 = 127 plus 255 * 127 >> 8 = 126, so 253. The destination's factor is 255 less the
    // weight, which is why weight 0 turns 128 into 127.
    struct Case {
        uint32_t dest, source, weight, channel;
    } cases[] = {
        {0x00FFFFFF, 0xFFFFFF, 128, 253}, {0x00000000, 0xFFFFFF, 128, 127}, {0x00FFFFFF, 0x000000, 128, 126},
        {0x12FFFFFF, 0x000000, 239, 15},  {0x00000000, 0xFFFFFF, 9, 8},     {0x00808080, 0xFFFFFF, 0, 127},
        {0x00FFFFFF, 0xFFFFFF, 200, 253}, {0x00FFFFFF, 0xFFFFFF, 239, 253},
    };
    for (const Case& c : cases) {
        const uint32_t s = ModulateRgb(c.source, c.weight, c.weight, c.weight);
        EXPECT_EQ(Blend888(c.dest, s, c.weight), 0xFF000000u | c.channel * 0x010101u)
            << std::hex << c.dest << " " << c.source << " " << std::dec << c.weight;
    }
}

#if defined(__SSE2__)
// The four-at-a-time blends give the scalar ones' bytes for every weight they take, over
// colours and pixels whose channels differ (a channel carried into its neighbour shows).
TEST(SwtriPixelOps, FourAtATimeBlendsMatchTheScalarOnes)
{
    std::mt19937 rng(106);
    // The blended texel stores below treat alpha 240 as opaque, so 239 is the largest weight that
    // a texel's own alpha brings to a blend.
    for (uint32_t A = 0; A <= 239; ++A) {
        for (int round = 0; round < 64; ++round) {
            alignas(16) uint32_t colour[4], d[4], rgb[4], argb[4];
            for (int k = 0; k < 4; ++k) {
                colour[k] = rng() & 0xFFFFFFu;
                d[k] = rng();
            }
            // The first round pins two lanes to the largest and smallest sums, white over white
            // and black over zero, rather than leaving them to chance.
            if (round == 0) {
                colour[0] = 0xFFFFFF, d[0] = 0xFFFFFFFF, colour[1] = 0, d[1] = 0;
            }
            const __m128i c4 = _mm_load_si128(reinterpret_cast<const __m128i*>(colour));
            const __m128i d4 = _mm_load_si128(reinterpret_cast<const __m128i*>(d));
            // BlendOntoOpaqueArgb4 is tested on opaque destinations only, so alpha is forced to
            // 255 here and again in the scalar comparison; both sides must see the same pixel.
            const __m128i opaque4 = _mm_or_si128(d4, _mm_set1_epi32(int(0xFF000000u)));
            _mm_store_si128(reinterpret_cast<__m128i*>(rgb), BlendOntoRgb4(c4, _mm_set1_epi32(int(A)), d4));
            _mm_store_si128(reinterpret_cast<__m128i*>(argb),
                            BlendOntoOpaqueArgb4(c4, _mm_set1_epi32(int(A)), opaque4));
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(rgb[k], Blend888(d[k], Premultiply(colour[k], A), A))
                    << std::hex << colour[k] << " over " << d[k] << std::dec << " at " << A;
                // Weight 0 is compared for the RGB blend alone: the scalar ARGB blend lowers an
                // opaque destination's alpha to 254 there, as 0xFF808080 giving 0xFE7F7F7F shows
                // above.
                if (A > 0) {
                    ASSERT_EQ(argb[k], Blend8888(d[k] | 0xFF000000u, A, ModulateRgb(colour[k], A, A, A)))
                        << std::hex << colour[k] << " over " << d[k] << std::dec << " at " << A;
                }
            }
        }
    }
}
#endif

TEST(SwtriPixelOps, FixedPointSlopesRoundDown)
{
    // This is 1.0 divided by 3.0 in 16.16: 65536 / 3 = 21845.33, so 0x5555, while -21845.33 goes
    // down to -21846, or -0x5556. C++ integer division alone would truncate towards zero and give
    // -0x5555.
    EXPECT_EQ(Slope(0x10000, 0x30000), 0x5555);
    EXPECT_EQ(Slope(-0x10000, 0x30000), -0x5556);
    EXPECT_EQ(ModulateRgb(0xFFFFFFFF, 255, 255, 255), 0x00FEFEFEu);
}

TEST(SwtriTexelFetch, PointSamplingUsesOneUnboundedLinearIndex)
{
    // Each texel holds its own index plus a set bit 24, so a fetched value names its texel, and
    // texel 0 cannot be taken for the 0 returned outside the texture.
    std::vector<uint32_t> t(256 * 256);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = uint32_t(i) | 0x01000000u;
    const uint32_t* p = t.data();
    EXPECT_EQ(FetchTexelPoint(p, 4, 16, 0, 0), t[0]);
    EXPECT_EQ(FetchTexelPoint(p, 4, 16, 0x1FFFF, 0x2FFFF), t[2 * 4 + 1]);
    EXPECT_EQ(FetchTexelPoint(p, 4, 16, 4u << 16, 1u << 16), t[8]); // past the row: next row's first texel
    EXPECT_EQ(FetchTexelPoint(p, 4, 16, 4u << 16, 3u << 16), 0u);    // past the last texel
    // Coordinates are read as unsigned, so -1 becomes column 0xFFFF. Only the total count bounds
    // the index: 65535 is inside a texture of 0x10000 texels but outside the 256 texels of the
    // next case.
    EXPECT_EQ(FetchTexelPoint(p, 256, 0x10000, uint32_t(-1), 0), t[0xFFFF]);
    EXPECT_EQ(FetchTexelPoint(p, 16, 256, uint32_t(-1), 0), 0u);
    EXPECT_EQ(FetchTexelPoint(p, 16, 256, 0, uint32_t(-1)), 0u);
    EXPECT_EQ(FetchTexelPoint(p, 4, 0, 0, 0), 0u); // empty texture
}

TEST(SwtriTexelFetch, BilinearWeightsCarryTheTexelAlphas)
{
    // With white texels the alpha shows the total weight. Midway it is 4 * 63 = 252 (0xFC),
    // against 254 at a centre; the colour is one step lower again, 255 * 252 >> 8 = 251 (0xFB).
    const std::vector<uint32_t> white(16, 0xFFFFFFFF);
    // At a texel centre only that texel weighs; midway all four weigh 63.
    EXPECT_EQ(FetchTexelBilinear(white.data(), 4, 16, 0x18000, 0x18000), 0xFEFDFDFDu);
    EXPECT_EQ(FetchTexelBilinear(white.data(), 4, 16, 0x8000, 0x8000), 0xFEFDFDFDu);
    EXPECT_EQ(FetchTexelBilinear(white.data(), 4, 16, 0x20000, 0x20000), 0xFCFBFBFBu);
    // Red, green, blue and a transparent white: the transparent texel adds nothing.
    const uint32_t mixed[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF};
    // Three opaque texels of weight 63 give alpha 189 (0xBD), and each colour channel comes from
    // one texel alone: 255 * 63 >> 8 = 62 (0x3E).
    EXPECT_EQ(FetchTexelBilinear(mixed, 2, 4, 0x10000, 0x10000), 0xBD3E3E3Eu);
    // Along the bottom border the lower texels read 0, so alpha falls.
    EXPECT_LT(FetchTexelBilinear(white.data(), 4, 16, 0x18000, 0x3F000) >> 24, 0xFEu);
}

TEST(SwtriTexelFetch, PortableAndVectorBilinearFetchesAgree)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        // Sizes go down to 1 x 1, where a texel has no neighbours inside the texture, so the
        // border handling is compared along with the interior.
        const uint32_t w = rng() % 9 + 1, h = rng() % 9 + 1;
        std::vector<uint32_t> t(w * h);
        for (auto& texel : t)
            texel = (rng() % 3 == 0 ? (rng() % 2) * 0xFF000000u : rng() & 0xFF000000u) | (rng() & 0xFFFFFF);
        for (int k = 0; k < 20; ++k) {
            // The coordinate runs from two texels before the texture to just under two past it.
            // Negative values wrap when cast to unsigned, the form in which the fetches take them.
            const uint32_t u = uint32_t(int32_t(rng() % ((w + 4) << 16)) - (2 << 16));
            const uint32_t v = uint32_t(int32_t(rng() % ((h + 4) << 16)) - (2 << 16));
            ASSERT_EQ(FetchTexelBilinearShifted(t.data(), w, w * h, u, v),
                      FetchTexelBilinearShiftedScalar(t.data(), w, w * h, u, v))
                << w << "x" << h << " at " << std::hex << u << "," << v;
        }
    }
}

// Fills a triangle over the 8 x 8 destination whose every vertex carries the same texture
// coordinates and colour, so each covered pixel sees exactly those values, and returns the
// pixel at (1, 1).
struct Fill {
    int index;
    std::vector<uint32_t> texels = std::vector<uint32_t>(16, 0xFFFFFFFF); // 4 x 4
    int32_t u = 0x18000, v = 0x18000;                                      // centre of texel (1, 1)
    uint32_t vertexColour = 0xFFFFFFFF;
    FillerTint tint{255, 255, 255, 255};

    // Both buffers are made and only the one that suits the entry is drawn on; for a 16-bit entry
    // the low half of destination is the starting pixel. InitTriangleFillers runs each time, so a
    // Fill needs no setup by the test.
    uint32_t Over(uint32_t destination) const
    {
        InitTriangleFillers();
        const bool wide = (index >> 5) <= 1;
        std::vector<uint32_t> d32(64, destination);
        std::vector<uint16_t> d16(64, uint16_t(destination));
        FillerVertex vtx[3];
        const int32_t pos[3][2] = {{0, 0}, {8, 0}, {0, 8}};
        for (int i = 0; i < 3; ++i) {
            vtx[i].x = pos[i][0] << 16;
            vtx[i].y = pos[i][1] << 16;
            vtx[i].u = u;
            vtx[i].v = v;
            vtx[i].a = int32_t((vertexColour >> 24) << 16);
            vtx[i].r = int32_t(((vertexColour >> 16) & 0xFF) << 16);
            vtx[i].g = int32_t(((vertexColour >> 8) & 0xFF) << 16);
            vtx[i].b = int32_t((vertexColour & 0xFF) << 16);
        }
        const FillerTexture texture{texels.data(), 4, 16};
        const FillerClip clip{0, 0, 7, 7};
        void* dest = wide ? static_cast<void*>(d32.data()) : static_cast<void*>(d16.data());
        TriangleFillerTable[index](vtx, dest, wide ? 32 : 16, &texture, &tint, &clip);
        // Element 9 is row 1, column 1 of an 8-wide buffer: 1 * 8 + 1.
        return wide ? d32[9] : d16[9];
    }
};

// All 16 texels get the same colour, so a bilinear entry mixes equal neighbours and differs from a
// point one only by its rounding. Vertex colour and tint stay white.
Fill Textured(int index, uint32_t texel)
{
    Fill f{index};
    f.texels.assign(16, texel);
    return f;
}

Fill Tinted(int index, uint32_t texel, FillerTint tint)
{
    Fill f = Textured(index, texel);
    f.tint = tint;
    return f;
}

// 2.0 is the shared corner of texels 1 and 2 on both axes, so a bilinear entry weighs four texels
// by 63 each in place of one by 254.
Fill Midway(Fill f)
{
    f.u = f.v = 0x20000; // between four texels
    return f;
}

// The default white texels stay in place, so an entry that does sample them sees white, and the
// vertex colour alone varies between cases.
Fill Untextured(int index, uint32_t colour)
{
    Fill f{index};
    f.vertexColour = colour;
    return f;
}

struct StoreCase {
    const char* what;
    Fill fill;
    uint32_t destination;
    uint32_t expected;
};

TEST(SwtriStores, WorkedNumbersOfEachDestinationFormat)
{
    // The indices used here share a pattern: 32 to a format, then 1 for bilinear (24 and 25), 2
    // for the tint (16 and 18) and 8 for obeying texel alpha (16 and 24). Each multiplication
    // rounds down, so their number shows: white under a tint of 128 gives 255 * 128 >> 8 = 127
    // (0x7F), and a white vertex colour as well takes it to 127 * 255 >> 8 = 126 (0x7E).
    const StoreCase cases[] = {
        // 32-bit ARGB.
        {"argb untextured opaque white", Untextured(4, 0xFFFFFFFF), 0x00000000, 0xFFFFFFFF},
        {"argb untextured alpha 8 untouched", Untextured(4, 0x08FFFFFF), 0x12345678, 0x12345678},
        {"argb blended texel alpha 8 untouched", Textured(24, 0x08FFFFFF), 0x12345678, 0x12345678},
        {"argb blended texel alpha 240 opaque", Textured(24, 0xF0123456), 0x00000000, 0xFF123456},
        {"argb blended white alpha 128 over white", Textured(24, 0x80FFFFFF), 0xFFFFFFFF, 0xFFFEFEFE},
        {"argb blended white alpha 128 over nothing", Textured(24, 0x80FFFFFF), 0x00000000, 0x7FFEFEFE},
        {"argb texel alpha ignored by entry 16", Textured(16, 0x00123456), 0x00000000, 0xFF123456},
        {"argb tint alpha 241 opaque", Tinted(26, 0xFF808080, {241, 255, 255, 255}), 0, 0xFF7F7F7F},
        {"argb tint alpha 240 composites", Tinted(18, 0xFF000000, {240, 255, 255, 255}), 0xFF000000, 0xFF000000},
        {"argb tint alpha 0 over alpha 0 keeps the pixel", Tinted(18, 0xFFFFFFFF, {0, 255, 255, 255}), 0x00ABCDEF,
         0x00ABCDEF},
        {"argb tint alpha 0 darkens", Tinted(18, 0xFFFFFFFF, {0, 255, 255, 255}), 0xFF808080, 0xFE7F7F7F},
        {"argb bilinear white at a texel centre", Textured(25, 0xFFFFFFFF), 0, 0xFFFDFDFD},
        {"argb bilinear unblended white", Textured(17, 0xFFFFFFFF), 0, 0xFFFDFDFD},
        {"argb bilinear white between texels", Midway(Textured(25, 0xFFFFFFFF)), 0, 0xFFFBFBFB},
        // 32-bit RGB.
        {"rgb blended alpha 9 white over black", Textured(56, 0x09FFFFFF), 0x00000000, 0xFF080808},
        {"rgb blended alpha 128 white over white", Textured(56, 0x80FFFFFF), 0x00FFFFFF, 0xFFFDFDFD},
        {"rgb blended alpha 128 white over black", Textured(56, 0x80FFFFFF), 0x00000000, 0xFF7F7F7F},
        {"rgb blended alpha 128 black over white", Textured(56, 0x80000000), 0x00FFFFFF, 0xFF7E7E7E},
        {"rgb blended alpha 239 black over white", Textured(56, 0xEF000000), 0x00FFFFFF, 0xFF0F0F0F},
        {"rgb blended alpha 128 red over blue", Textured(56, 0x80FF0000), 0x000000FF, 0xFF7F007E},
        {"rgb opaque texel keeps colour", Textured(56, 0xF0FFFFFF), 0x00000000, 0xFFFFFFFF},
        {"rgb untouched keeps top byte", Textured(56, 0x08FFFFFF), 0x12345678, 0x12345678},
        {"rgb tint alpha 20 on texel alpha 9 darkens", Tinted(58, 0x09FFFFFF, {20, 255, 255, 255}), 0x00808080,
         0xFF7F7F7F},
        {"rgb tint alpha only scales colour", Tinted(50, 0xFFFF8000, {254, 255, 255, 255}), 0, 0xFFFE7F00},
        {"rgb bilinear tint takes one more step", Tinted(51, 0xFFCA0000, {255, 255, 255, 0}), 0, 0xFFC60000},
        {"rgb point tint", Tinted(50, 0xFFC80000, {255, 255, 255, 0}), 0, 0xFFC70000},
        {"rgb vertex colour times tint", Tinted(54, 0xFFFFFFFF, {255, 128, 128, 128}), 0, 0xFF7E7E7E},
        {"rgb tint alone", Tinted(50, 0xFFFFFFFF, {255, 128, 128, 128}), 0, 0xFF7F7F7F},
        {"rgb bilinear blended white stays below 254", Textured(57, 0xFFFFFFFF), 0, 0xFFFDFDFD},
        {"rgb shared opaque copy", Textured(48, 0x00FFFFFF), 0x00000000, 0xFFFFFFFF},
        // 16-bit 565.
        {"565 alpha 128 red over blue", Textured(88, 0x80FF0000), 0x001F, 0x780E},
        {"565 white alpha 200 over white", Textured(88, 0xC8FFFFFF), 0xFFFF, (29u << 11) | (60u << 5) | 29u},
        {"565 transparent white through entry 80", Textured(80, 0x00FFFFFF), 0x1234, 0xFFFF},
        {"565 transparent white through entry 88", Textured(88, 0x00FFFFFF), 0x1234, 0x1234},
        {"565 untextured half white over black", Untextured(68, 0x80FFFFFF), 0x0000, 0x7BEF},
        {"565 vertex alpha 0 darkens", Untextured(84, 0x00FFFFFF), 0xFFFF, 0xF7BE},
        {"565 bilinear opaque white between texels", Midway(Textured(81, 0xFFFFFFFF)), 0, (31u << 11) | (62u << 5) | 31u},
        {"565 bilinear transparent leaves", Textured(89, 0x00FFFFFF), 0x1234, 0x1234},
        {"565 bilinear transparent writes black", Textured(81, 0x00FFFFFF), 0x1234, 0x0000},
        // 16-bit 555.
        {"555 alpha 128 red over blue", Textured(120, 0x80FF0000), 0x001F, (15u << 10) | 14u},
        {"555 white alpha 200 over white", Textured(120, 0xC8FFFFFF), 0x7FFF, 0x77BD},
        {"555 untextured opaque white", Untextured(100, 0xFFFFFFFF), 0x0000, 0x7FFF},
        {"555 untextured half white", Untextured(100, 0x80FFFFFF), 0x0000, 0x3DEF},
        {"555 bilinear opaque white", Textured(113, 0xFFFFFFFF), 0x0000, 0x7FFF},
        {"555 tint alpha 0 darkens", Tinted(114, 0xFFFFFFFF, {0, 255, 255, 255}), 0x7FFF, 0x7BDE},
        {"555 vertex alpha 0 darkens", Untextured(116, 0x00FFFFFF), 0x7FFF, 0x7BDE},
        {"555 transparent red through 112", Textured(112, 0x00FF0000), 0x0000, 0x7C00},
        {"555 transparent red through 120", Textured(120, 0x00FF0000), 0x0000, 0x0000},
        {"555 point tint to 8", Tinted(114, 0xFFFFFFFF, {255, 9, 255, 255}), 0, (1u << 10) | 0x3FF},
        {"555 bilinear tint to 8", Tinted(115, 0xFFFFFFFF, {255, 9, 255, 255}), 0, (0u << 10) | 0x3FF},
    };
    for (const StoreCase& c : cases)
        EXPECT_EQ(c.fill.Over(c.destination), c.expected) << c.what;
}

// Threshold table of the untextured stores on an interpolated alpha.
TEST(SwtriStores, UntexturedAlphaThresholds)
{
    // The thresholds test the whole fixed-point value, not its integer part: 0x80000 is exactly
    // 8.0 and leaves the pixel, while 0x80001 blends with A = 8, giving 255 * 8 >> 8 = 7 over
    // black. At 240.0 the source term is 255 * 240 >> 8 = 239, which packs to 239 >> 3 = 29 in
    // 555.
    struct Case {
        int index;
        uint32_t alpha; // 8.16
        uint32_t destination;
        uint32_t expected;
    } cases[] = {
        {4, 0x80000, 0xFF000000, 0xFF000000},      // 8.0: untouched
        {4, 0x80001, 0xFF000000, 0xFF070707},      // just above: composite with A = 8
        {4, 0xF00000, 0xFF000000, 0xFFEFEFEF},     // 240.0: composite with A = 240
        {4, 0xF00001, 0x00000000, 0xFFFFFFFF},     // just above: opaque
        {36, 0xF00000, 0x00000000, 0xFFEFEFEF},    // 24-bit: A = 240 blends
        {100, 0xF00000, 0x7FFF, (29u << 10) | (29u << 5) | 29u}, // ik = 1: destination drops out
        {100, 0x80001, 0x0000, 0x0000},
        {100, 0x80000, 0x1234, 0x1234},
        {68, 0xF00001, 0x0000, 0xFFFF},
    };
    // These cases call the table directly, not through Fill::Over, so the table must be set up
    // here first.
    InitTriangleFillers();
    for (const Case& c : cases) {
        // A flat-shaded triangle with every vertex at exactly this alpha.
        FillerVertex v[3];
        const int32_t pos[3][2] = {{0, 0}, {8, 0}, {0, 8}};
        for (int i = 0; i < 3; ++i) {
            v[i].x = pos[i][0] << 16;
            v[i].y = pos[i][1] << 16;
            v[i].a = int32_t(c.alpha);
            v[i].r = v[i].g = v[i].b = 0xFF0000;
        }
        const FillerClip clip{0, 0, 7, 7};
        // The cases use only the untextured entries 4, 36, 68 and 100, so a default-constructed
        // texture and tint are enough.
        const FillerTexture texture;
        const FillerTint tint;
        std::vector<uint32_t> d32(64, c.destination);
        std::vector<uint16_t> d16(64, uint16_t(c.destination));
        const bool wide = c.index < 64;
        TriangleFillerTable[c.index](v, wide ? static_cast<void*>(d32.data()) : d16.data(), wide ? 32 : 16, &texture,
                                     &tint, &clip);
        EXPECT_EQ(wide ? d32[9] : d16[9], c.expected) << "entry " << c.index << " alpha " << std::hex << c.alpha;
    }
}

} // namespace
