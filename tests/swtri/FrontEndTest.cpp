// The front end: strip order, clipping, fixed-point conversion, fans, filler selection, and
// the guarantees that hold for any input.
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace Fw;

// One filler call as the front end made it. Vertices and texture are held by value, so a test can
// read them after the draw has returned.
struct Recorded {
    FillerVertex v[3];
    FillerTexture texture;
};
// Emptied only when a RecordingTable is built. Two draws under one table therefore add up, and a
// test that counts calls has to allow for that.
std::vector<Recorded> gCalls;

// Has the signature of a filler but writes no pixel, so the destination, pitch, tint and clip it
// receives play no part in what is recorded.
void Recorder(FillerVertex* v, void*, int32_t, const FillerTexture* texture, const FillerTint*, const FillerClip*)
{
    gCalls.push_back(Recorded{{v[0], v[1], v[2]}, *texture});
}

// Replaces every table entry by the recorder for the life of the object.
struct RecordingTable {
    RecordingTable()
    {
        gCalls.clear();
        for (auto& entry : TriangleFillerTable)
            entry = &Recorder;
    }
    // The table is global. Filling it again here gives the real fillers back to later tests, even
    // when an ASSERT leaves the test body early.
    ~RecordingTable() { InitTriangleFillers(); }
};

// The defaults give an untextured, opaque white vertex, so a test about positions needs to pass
// only x and y.
TexturedVertex V(float x, float y, float u = 0, float v = 0, uint32_t colour = 0xFFFFFFFF)
{
    TexturedVertex t;
    t.x = x;
    t.y = y;
    t.u = u;
    t.v = v;
    t.color = colour;
    return t;
}

// Converts pixels to 16.16, dropping what lies below 1/65536: 1.5 becomes 98304. The value must
// lie below 32768 in size, or the conversion to int32_t overflows.
int32_t Fx(float pixels)
{
    return int32_t(pixels * 65536.0f);
}

// The sink holds a single row of 16 bytes, far less than the default 100 x 100 clip. This works
// only while a RecordingTable is alive, because the recorder never writes to the destination.
void Draw(const std::vector<TexturedVertex>& strip, int count, const Rect& clip = Rect(0, 0, 100, 100),
          const SwTextureSource* texture = nullptr, bool vertexColours = true, int32_t format = kFormatARGB8888)
{
    static uint32_t sink[4];
    RasteriseTriangleStrip(clip, Color::White, strip.data(), count, texture, sink, 16, format, false, vertexColours);
}

TEST(SwtriFrontEnd, StripTrianglesKeepOneWinding)
{
    RecordingTable table;
    const std::vector<TexturedVertex> strip = {V(10, 10), V(20, 10), V(10, 20), V(20, 20), V(30, 30)};
    // Fewer than three vertices, a negative count included, form no triangle and must not reach a
    // filler.
    for (int count : {-1, 0, 1, 2})
        Draw(strip, count);
    EXPECT_TRUE(gCalls.empty());

    Draw(strip, 5);
    ASSERT_EQ(gCalls.size(), 3u);
    // Five vertices give 5 - 2 = 3 triangles. The odd one swaps its last two vertices, since
    // taking 1, 2, 3 in strip order would turn it the other way round from its neighbours.
    const int expected[3][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}};
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(gCalls[t].v[i].x, Fx(strip[size_t(expected[t][i])].x)) << t << " " << i;
            EXPECT_EQ(gCalls[t].v[i].y, Fx(strip[size_t(expected[t][i])].y)) << t << " " << i;
        }
}

// The swap must follow the position in the strip, not the number of triangles drawn so far,
// otherwise one dropped triangle would flip all those after it.
TEST(SwtriFrontEnd, AClippedAwayTriangleKeepsTheAlternation)
{
    RecordingTable table;
    // T(0) lies wholly left of the clip and is dropped; T(1) must still be (v1, v3, v2), whose
    // clipped polygon starts where the edge v1-v3 crosses x = 0 (y = 10/7), not where v2-v3 does.
    const std::vector<TexturedVertex> strip = {V(-30, 0), V(-20, 0), V(-25, 10), V(50, 5)};
    Draw(strip, 4, Rect(0, -10, 100, 100));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].v[0].x, 0);
    // In the order (v1, v2, v3) the polygon would start on the edge v2-v3 at y = 10 - 5/3, about
    // 8.33. The tolerance covers float rounding and the cut to 1/65536.
    EXPECT_NEAR(gCalls[0].v[0].y / 65536.0, 10.0 / 7.0, 1e-4);
    EXPECT_EQ(gCalls[0].v[1].x, 50 << 16);
}

TEST(SwtriFrontEnd, VerticesOnTheClipEdgesKeepTheirValues)
{
    RecordingTable table;
    // A triangle wholly inside, two of its vertices exactly on xmin and xmax.
    const std::vector<TexturedVertex> strip = {V(5, 5), V(54, 7), V(5, 30)};
    // The clip's last column is 5 + 50 - 1 = 54, so the second vertex lies on the edge and counts
    // as inside. The triangle must pass through as one call without computed crossings.
    Draw(strip, 3, Rect(5, 0, 50, 40));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].v[0].x, 5 << 16);
    EXPECT_EQ(gCalls[0].v[1].x, 54 << 16);
    EXPECT_EQ(gCalls[0].v[2].y, 30 << 16);
}

TEST(SwtriFrontEnd, TriangleCrossingAllFourEdgesBecomesAFanFromItsFirstVertex)
{
    RecordingTable table;
    const std::vector<TexturedVertex> strip = {V(-10, 20, 0, 0, 0x00000000), V(60, -30, 0, 0, 0xFFFFFFFF),
                                               V(45, 90, 0, 0, 0xFFFFFFFF)};
    Draw(strip, 3, Rect(0, 0, 50, 50));
    // Each of the four edges can add at most one vertex to a convex polygon, so three vertices
    // become at most seven, and a fan over seven has five triangles.
    ASSERT_GE(gCalls.size(), 3u);
    ASSERT_LE(gCalls.size(), 5u);
    for (const Recorded& call : gCalls) {
        EXPECT_EQ(call.v[0].x, gCalls[0].v[0].x);
        EXPECT_EQ(call.v[0].y, gCalls[0].v[0].y);
        for (const FillerVertex& v : call.v) {
            // The limits are inclusive: a 50 pixel clip starting at 0 ends at 49, and a crossing
            // may lie exactly on it.
            EXPECT_GE(v.x, 0);
            EXPECT_LE(v.x, 49 << 16);
            EXPECT_GE(v.y, 0);
            EXPECT_LE(v.y, 49 << 16);
        }
    }
}

TEST(SwtriFrontEnd, CrossingColoursTruncate)
{
    RecordingTable table;
    // The edge from alpha 0 at x = -10 to alpha 255 at x = 10 crosses x = 0 halfway.
    const std::vector<TexturedVertex> strip = {V(-10, 10, 0, 0, 0x00000000), V(10, 0, 0, 0, 0xFF000000),
                                               V(10, 20, 0, 0, 0xFF000000)};
    Draw(strip, 3, Rect(0, 0, 50, 50));
    ASSERT_FALSE(gCalls.empty());
    bool found = false;
    for (const Recorded& call : gCalls)
        for (const FillerVertex& v : call.v)
            if (v.x == 0 && v.y == 5 << 16) {
                // Halfway between 0 and 255 is 127.5, which must be cut to 127 before it is
                // shifted to 16.16; rounding would give 128.
                EXPECT_EQ(v.a, 127 << 16);
                found = true;
            }
    // Without this check the test would pass if the crossing at (0, 5) were never produced, as the
    // colour is compared only where that point is found.
    EXPECT_TRUE(found);
}

TEST(SwtriFrontEnd, TextureCoordinatesScaleByTheTextureSize)
{
    RecordingTable table;
    std::vector<uint32_t> texels(256 * 4, 0xFFFFFFFF);
    SwTextureSource source;
    source.pixels = texels.data();
    // Width and height differ so that scaling by the wrong one shows: u = 1.0 gives 256 texels and
    // v = 0.5 gives 2, where swapped sizes would give 4 and 128.
    source.width = 256;
    source.height = 4;
    const std::vector<TexturedVertex> strip = {V(0, 0, 1.0f, 0.5f), V(10, 0, 0, 0), V(0, 10, 0, 1)};
    Draw(strip, 3, Rect(0, 0, 50, 50), &source);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].v[0].u, 0x1000000);
    EXPECT_EQ(gCalls[0].v[0].v, 2 << 16);
    EXPECT_EQ(gCalls[0].texture.width, 256);
    EXPECT_EQ(gCalls[0].texture.texelCount, 1024);
}

TEST(SwtriSelection, FlagsAndFormatPickTheEntry)
{
    // The flags weigh 16, 8, 4, 2 and 1 in the order listed, and the format adds 0, 32, 64 or 96.
    // The second case is 8 + 4 + 1 + 64 = 77. Formats 0 and 1 add nothing here, so the index alone
    // doesn't reveal an unknown format.
    struct Case {
        bool textured, blended, vertexColours, tinted, bilinear;
        int32_t format;
        int index;
    } cases[] = {
        {true, true, true, true, true, kFormatRGB555, 127},
        {false, true, true, false, true, kFormatRGB565, 77},
        {true, false, false, false, false, kFormatRGB888, 48},
        {true, false, false, false, false, kFormatARGB8888, 16},
        {true, false, false, false, false, 0, 16},
        {true, false, false, false, false, 1, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TriangleFillerIndex(c.textured, c.blended, c.vertexColours, c.tinted, c.bilinear, c.format), c.index);
}

TEST(SwtriSelection, TableHolds70FillersAndTheNullFillerInTheirPlaces)
{
    InitTriangleFillers();
    std::vector<TriangleFiller> distinct;
    for (int i = 0; i < 128; ++i) {
        const int low = i & 31;
        // Neither textured (16) nor vertex coloured (4) leaves no colour source, so these eight
        // entries in each block of 32 hold the null filler.
        if ((low & 16) == 0 && (low & 4) == 0)
            EXPECT_EQ(TriangleFillerTable[i], &NullTriangleFiller) << i;
        else if (std::find(distinct.begin(), distinct.end(), TriangleFillerTable[i]) == distinct.end())
            distinct.push_back(TriangleFillerTable[i]);
    }
    // Untextured entries ignore the blended and bilinear bits, leaving 2 per block, or 8. Textured
    // ones give 16 per block, or 64. Two of those are shared between the first two blocks: 8 + 64
    // - 2 = 70.
    EXPECT_EQ(distinct.size(), 70u);
    EXPECT_EQ(TriangleFillerTable[48], TriangleFillerTable[16]);
    EXPECT_EQ(TriangleFillerTable[49], TriangleFillerTable[17]);
    EXPECT_EQ(TriangleFillerTable[77], TriangleFillerTable[68]);
    EXPECT_EQ(TriangleFillerTable[15], TriangleFillerTable[6]);
    // The tint bit ends the sharing between the two 32-bit blocks: 48 and 16 are one filler, 50
    // and 18 are not.
    EXPECT_NE(TriangleFillerTable[50], TriangleFillerTable[18]);
}

// Which entry a draw selects, by the texture's alpha facts, bilinear and the draw colour.
TEST(SwtriSelection, DrawFlagsFollowTextureTintAndFilter)
{
    std::vector<uint32_t> texels(4, 0xFFFFFFFF);
    // Bilinear alone already sets the blended bit, hence 16 + 8 + 1 = 25 for an opaque texture. A
    // single colour component of 254 is enough to set the tint bit.
    struct Case {
        bool transparent, partial, bilinear;
        Color colour;
        int index;
    } cases[] = {
        {false, false, false, Color(255, 255, 255, 255), 16},
        {false, false, true, Color(255, 255, 255, 255), 25},
        {true, false, false, Color(255, 255, 255, 255), 24},
        {false, true, false, Color(255, 255, 255, 254), 26},
        {false, false, false, Color(254, 255, 255, 255), 18},
    };
    for (const Case& c : cases) {
        RecordingTable table;
        int hit = -1;
        for (int i = 0; i < 128; ++i)
            TriangleFillerTable[i] = nullptr;
        // Only the expected entry can record. A draw that picks another index meets a null entry,
        // which the front end skips, so an empty gCalls means a wrong choice.
        TriangleFillerTable[c.index] = &Recorder;
        SwTextureSource source;
        source.pixels = texels.data();
        source.width = source.height = 2;
        source.hasTransparent = c.transparent;
        source.hasPartialAlpha = c.partial;
        const std::vector<TexturedVertex> strip = {V(1, 1), V(9, 1), V(1, 9)};
        uint32_t sink[4];
        RasteriseTriangleStrip(Rect(0, 0, 20, 20), c.colour, strip.data(), 3, &source, sink, 16, kFormatARGB8888,
                               c.bilinear, false);
        if (!gCalls.empty())
            hit = c.index;
        EXPECT_EQ(hit, c.index);
    }
}

TEST(SwtriFrontEnd, ADrawBeforeTheTableIsFilledLeavesTheDestination)
{
    for (auto& entry : TriangleFillerTable)
        entry = nullptr;
    std::vector<uint32_t> d(64, 0x12345678);
    const std::vector<TexturedVertex> strip = {V(0, 0), V(8, 0), V(0, 8)};
    RasteriseTriangleStrip(Rect(0, 0, 8, 8), Color::White, strip.data(), 3, nullptr, d.data(), 32, kFormatARGB8888,
                           false, true);
    EXPECT_EQ(d, std::vector<uint32_t>(64, 0x12345678));
    // Later tests share the table, so it has to be filled again. The check above is an EXPECT,
    // which doesn't return on failure, so this line is reached either way.
    InitTriangleFillers();
}

// Draws a quad over the whole clip through the real fillers; returns the 16 x 16 ARGB buffer.
std::vector<uint32_t> DrawQuad(const std::vector<TexturedVertex>& quad, const Rect& clip, int32_t format,
                               const SwTextureSource* texture = nullptr, bool vertexColours = true)
{
    InitTriangleFillers();
    // The buffer starts at zero, so any non-zero word is a drawn pixel. The pitch of 64 bytes is
    // 16 pixels of 4 bytes.
    std::vector<uint32_t> d(256, 0);
    RasteriseTriangleStrip(clip, Color::White, quad.data(), int32_t(quad.size()), texture, d.data(), 64, format, false,
                           vertexColours);
    return d;
}

TEST(SwtriFrontEnd, TheClipsLastRowAndColumnStayUnfilled)
{
    const std::vector<TexturedVertex> quad = {V(-5, -5), V(30, -5), V(-5, 30), V(30, 30)};
    const std::vector<uint32_t> d = DrawQuad(quad, Rect(2, 3, 10, 8), kFormatARGB8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The clip covers columns 2 to 11 and rows 3 to 10. Polygons are cut at 11 and 10, and
            // a span leaves out the pixel at its right or bottom end, so filling stops at 10 and
            // 9.
            const bool filled = x >= 2 && x < 11 && y >= 3 && y < 10;
            EXPECT_EQ(d[size_t(y) * 16 + x] != 0, filled) << x << "," << y;
        }
}

TEST(SwtriFrontEnd, UntexturedWithoutVertexColoursAndUnknownFormatsDrawNothing)
{
    const std::vector<TexturedVertex> quad = {V(0, 0), V(16, 0), V(0, 16), V(16, 16)};
    EXPECT_EQ(DrawQuad(quad, Rect(0, 0, 16, 16), kFormatARGB8888, nullptr, false), std::vector<uint32_t>(256, 0));
    // An unknown format maps to the ARGB8888 block in the index, so the draw has to turn it away
    // itself. The last two values contain a known code but differ as a whole.
    for (int32_t format : {0, 1, 0x8880, 0x1555})
        EXPECT_EQ(DrawQuad(quad, Rect(0, 0, 16, 16), format), std::vector<uint32_t>(256, 0)) << format;
}

// No input may write outside the clip rectangle or crash: non-finite and huge coordinates,
// slivers whose slopes do not fit 16.16, huge texture coordinates, odd clips.
TEST(SwtriFrontEnd, HostileInputNeverWritesOutsideTheClip)
{
    InitTriangleFillers();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The strips with four vertices also exercise the swapped triangle. A texture coordinate of
    // 3e38 becomes infinite once it is multiplied by the texture size of 8.
    std::vector<std::vector<TexturedVertex>> strips = {
        {V(nan, 5), V(10, 5), V(5, 10)},
        {V(5, nan), V(10, 5), V(5, 10), V(nan, nan)},
        {V(-inf, 5), V(inf, 6), V(5, inf)},
        {V(-1e30f, 5), V(1e30f, 6), V(5, 1e30f), V(-1e30f, -1e30f)},
        {V(-3e9f, 2), V(4e9f, 3), V(2, 5e9f)},
        {V(2, 2), V(400, 2.01f), V(2, 2.02f)},               // slope far beyond 16.16
        {V(2, 2), V(12, 2.000001f), V(7, 2.0000005f)},       // middle vertex a hair off the long edge
        {V(2, 2, 1e9f, -1e9f), V(12, 3, -1e9f, 1e9f), V(3, 12, 3e38f, -3e38f)},
        {V(0, 0, nan, nan), V(12, 1, inf, -inf), V(1, 12, 0, 0)},
        {V(8, -1e6f), V(8.5f, 1e6f), V(9, 3)},
        {V(4.5f, 5.9999f), V(11.5f, 6.0f), V(4.6f, 6.0001f)},
    };
    // Slivers inside the clip whose edges move thousands of pixels per pixel of height.
    std::mt19937 rng(5);
    auto coord = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 200; ++i) {
        const float y = float(std::uniform_int_distribution<int>(4, 11)(rng));
        // In 16.16 units this is about 0.65 to 65, so some slivers collapse to no height and
        // others keep a few units, where the slopes are steepest.
        const float e = coord(0.00001f, 0.001f);
        // The first vertex lies on or above row y and the last on or below it, so the sliver tends
        // to straddle a whole row, where a span can be drawn.
        strips.push_back({V(coord(4, 12), y - e * coord(0, 1)), V(coord(4, 12), y + e * coord(-1, 1), 3, -2),
                          V(coord(4, 12), y + e * coord(0, 1), -1, 7)});
    }
    std::vector<uint32_t> texels(64, 0x80FFFFFF);
    SwTextureSource source;
    source.pixels = texels.data();
    source.width = source.height = 8;
    source.hasPartialAlpha = true;
    const Rect clip(4, 4, 8, 8);
    for (size_t s = 0; s < strips.size(); ++s)
        for (int32_t format : {kFormatARGB8888, kFormatRGB888, kFormatRGB565, kFormatRGB555})
            for (int flags = 0; flags < 8; ++flags) {
                // The image starts 200 words in, leaving 800 guard bytes before it and 2000 bytes
                // from its start to the end of the buffer. The loop below checks that whole range.
                std::vector<uint32_t> d(700, 0xA5A5A5A5u);
                RasteriseTriangleStrip(clip, (flags & 4) ? Color(10, 20, 30, 40) : Color::White, strips[s].data(),
                                       int32_t(strips[s].size()), (flags & 1) ? &source : nullptr, d.data() + 200,
                                       20 * 4, format, (flags & 2) != 0, true);
                const int px = format == kFormatRGB565 || format == kFormatRGB555 ? 2 : 4;
                const auto* bytes = reinterpret_cast<const unsigned char*>(d.data() + 200);
                for (int i = -800; i < 2000; ++i) {
                    // Floor is needed for the bytes in front of the image: byte -1 belongs to row
                    // -1, column 19 at 4 bytes per pixel, while integer division would put it in
                    // row 0.
                    const int row = int(std::floor(i / 80.0));
                    const int col = (i - row * 80) / px;
                    const bool inside = row >= 4 && row < 12 && col >= 4 && col < 12;
                    if (!inside) {
                        ASSERT_EQ(bytes[i], 0xA5) << "strip " << s << " format " << format << " flags " << flags
                                                  << " byte " << i;
                    }
                }
            }
}

TEST(SwtriFrontEnd, HugeClipRectanglesAreCutToTheFixedPointRange)
{
    InitTriangleFillers();
    std::vector<uint32_t> d(64, 0);
    const std::vector<TexturedVertex> strip = {V(0, 0), V(8, 0), V(0, 8)};
    RasteriseTriangleStrip(Rect(0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
                           Color::White, strip.data(), 3, nullptr, d.data(), 32, kFormatARGB8888, false, true);
    // These are the triangle's three corner pixels: row 0 runs from column 0 to 7, and row 7 has
    // column 0 alone. A clip edge that overflowed in 16.16 would lose them.
    EXPECT_EQ(d[0], 0xFFFFFFFFu);
    EXPECT_EQ(d[7], 0xFFFFFFFFu);
    EXPECT_EQ(d[8 * 7], 0xFFFFFFFFu);
}

} // namespace

namespace {

// A clipped, tinted, vertex-coloured triangle becomes several fan triangles that share P(0);
// each must see the vertex colours tinted once, so a flat colour stays flat across the fan.
TEST(SwtriFrontEnd, EveryFanTriangleSeesTheTintOnce)
{
    InitTriangleFillers();
    for (int32_t format : {kFormatARGB8888, kFormatRGB888}) {
        const std::vector<TexturedVertex> strip = {V(-10, 6, 0, 0, 0xFFC8C8C8), V(40, -20, 0, 0, 0xFFC8C8C8),
                                                   V(30, 40, 0, 0, 0xFFC8C8C8)};
        std::vector<uint32_t> d(256, 0);
        RasteriseTriangleStrip(Rect(0, 0, 16, 16), Color(128, 128, 128, 255), strip.data(), 3, nullptr, d.data(), 64,
                               format, false, true);
        int drawn = 0;
        for (uint32_t px : d) {
            if (px == 0)
                continue;
            ++drawn;
            EXPECT_EQ(px, 0xFF646464u) << format; // 200 * 128 / 256 = 100; folded twice it would be 50
        }
        // At most 15 x 15 = 225 pixels can be filled, as the clip's last row and column stay
        // empty. The bound keeps the colour check from passing on a nearly empty buffer.
        EXPECT_GT(drawn, 150) << format;
    }
}

} // namespace

namespace {

TEST(SwtriFrontEnd, AClipEndingAtTheLastExpressibleColumnReachesIt)
{
    // 32700 + 68 - 1 = 32767, the largest position 16.16 holds: the clip stops there.
    RecordingTable table;
    // The clip square lies wholly inside the triangle: its far corner sums to 65534, below the
    // 65600 of the slanted edge. The vertex at 33000 doesn't fit 16.16, so clipping has to come
    // before conversion.
    Draw({V(32600, 32600), V(33000, 32600), V(32600, 33000)}, 3, Rect(32700, 32700, 68, 68));
    ASSERT_FALSE(gCalls.empty());
    int32_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
    for (const Recorded& r : gCalls)
        for (const FillerVertex& v : r.v) {
            maxX = std::max(maxX, v.x);
            maxY = std::max(maxY, v.y);
        }
    EXPECT_EQ(maxX, Fx(32767));
    EXPECT_EQ(maxY, Fx(32767));
}

} // namespace
