#include "studio/hxDistortionQuad.h"
#include "studio/hxTileFrames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TileFrames, FrameListsExpandRangesBothWays)
{
    struct Case {
        const char* text;
        std::vector<int> frames;
    } cases[] = {
        {"0-3,5,7-5", {0, 1, 2, 3, 5, 7, 6, 5}},
        {"2-5,9", {2, 3, 4, 5, 9}},
        {"5-2", {5, 4, 3, 2}},
        {"", {}},
        {"4", {4}},
        {"-3", {0, 1, 2, 3}}, // a minus is always a separator
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxTile::ParseFrameList(c.text), c.frames) << c.text;
    const std::vector<int> capped = hxTile::ParseFrameList("0-300");
    ASSERT_EQ(capped.size(), 200u);
    EXPECT_EQ(capped.back(), 199);
}

TEST(TileFrames, CellsOfStripsAndGrids)
{
    EXPECT_EQ(hxTile::Cell(4, 6, 3, 300, 200), Fw::Rect(100, 100, 100, 100));
    EXPECT_EQ(hxTile::Cell(2, 4, 0, 400, 50), Fw::Rect(200, 0, 100, 50));
    EXPECT_EQ(hxTile::Cell(0, -4, 0, 400, 50), Fw::Rect(0, 0, 100, 50));
    EXPECT_EQ(hxTile::Cell(0, 0, 0, 400, 50), Fw::Rect(0, 0, 400, 50));
}

TEST(TileFrames, FrameIndexPicksFramesAndFraction)
{
    hxTile::FramePick p = hxTile::PickFrames(5.25f, 4, {});
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(p.next, 2);
    EXPECT_FLOAT_EQ(p.fraction, 0.25f);
    // Mode 1 fades frame 1 out to 75 % while frame 2 comes in at 25 %.
    const float e = hxTile::Ease(1, p.fraction);
    EXPECT_EQ(int((1 - e) * 255), 191);
    EXPECT_EQ(int(255 * e), 63);

    const std::vector<int> list = hxTile::ParseFrameList("0-3,5,7-5");
    EXPECT_EQ(hxTile::PickFrames(9, 8, list).current, 1);
    EXPECT_EQ(hxTile::PickFrames(5, 8, list).current, 7);
    // Entries past the frame count are clamped; negative indices count as 0.
    EXPECT_EQ(hxTile::PickFrames(5, 4, list).current, 3);
    EXPECT_EQ(hxTile::PickFrames(-3, 4, {}).current, 0);
}

TEST(TileFrames, EasingCurvesRunFromZeroToOne)
{
    for (int mode = 1; mode <= 8; ++mode) {
        EXPECT_NEAR(hxTile::Ease(mode, 0), 0, 1e-6) << mode;
        EXPECT_NEAR(hxTile::Ease(mode, 1), 1, 1e-6) << mode;
    }
    EXPECT_NEAR(hxTile::Ease(5, 0.5f), 0.5f, 1e-6);
}

TEST(TileFrames, ColourMultiplyAndTexts)
{
    const Fw::Color half = hxTile::ParseColor("0x80ffffff");
    EXPECT_EQ(hxTile::Multiply(half, half).alpha, 64);
    EXPECT_EQ(hxTile::ColorText(hxTile::ParseColor("0x80FF0000")), "0x80ff0000");
    EXPECT_EQ(hxTile::ParseInt("0x20"), 32);
    EXPECT_EQ(hxTile::ParseInt("010"), 8);
    EXPECT_EQ(hxTile::ParseInt("abc"), 0);
    EXPECT_FLOAT_EQ(hxTile::ParseFloat("2.5x"), 2.5f);
}

std::array<float, 8> Distortion(int index, float value)
{
    std::array<float, 8> d{};
    d[size_t(index)] = value;
    return d;
}

TEST(DistortionQuad, CornersFromFractions)
{
    const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.25f), 200, 100, 0, 1);
    EXPECT_FLOAT_EQ(q[0].x, 50);
    EXPECT_FLOAT_EQ(q[0].y, 0);
    EXPECT_FLOAT_EQ(q[2].x, 200);
    EXPECT_FLOAT_EQ(q[2].y, 100);
    EXPECT_FALSE(hxDistortion::IsDistorted({}));
    EXPECT_TRUE(hxDistortion::IsDistorted(Distortion(5, 0.1f)));
    // Half scale pulls the corners to the centre's half-way.
    const hxDistortion::Quad s = hxDistortion::Compute({}, 200, 100, 0, 0.5f);
    EXPECT_FLOAT_EQ(s[0].x, 50);
    EXPECT_FLOAT_EQ(s[0].y, 25);
}

TEST(DistortionQuad, GridFollowsEdgeLengths)
{
    struct Case {
        float w, h;
        int columns, rows;
    } cases[] = {{64, 64, 2, 2}, {127, 127, 2, 2}, {63, 10, 1, 1}, {3200, 100, 50, 2}, {5000, 5000, 50, 50}};
    for (const Case& c : cases) {
        const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.0000001f), c.w, c.h, 0, 1);
        int columns = 0, rows = 0;
        hxDistortion::GridSize(q, &columns, &rows);
        EXPECT_EQ(columns, c.columns) << c.w;
        EXPECT_EQ(rows, c.rows) << c.h;
    }
}

TEST(DistortionQuad, TrianglesAreClippedOrDropped)
{
    const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.1f), 100, 100, 0, 1);
    std::vector<Fw::TexturedVertex> all, clipped, none;
    hxDistortion::BuildTriangles(q, Fw::Rect(-1000, -1000, 3000, 3000), Fw::Rect(0, 0, 64, 64), 64, 64, &all);
    EXPECT_EQ(all.size(), 2u * 2 * 2 * 3); // 2 x 2 cells, two triangles each
    hxDistortion::BuildTriangles(q, Fw::Rect(0, 0, 50, 50), Fw::Rect(0, 0, 64, 64), 64, 64, &clipped);
    EXPECT_LT(clipped.size(), all.size());
    for (const Fw::TexturedVertex& v : clipped) {
        EXPECT_GE(v.x, 0);
        EXPECT_LE(v.x, 50);
        EXPECT_LE(v.y, 50);
    }
    hxDistortion::BuildTriangles(q, Fw::Rect(500, 500, 10, 10), Fw::Rect(0, 0, 64, 64), 64, 64, &none);
    EXPECT_TRUE(none.empty());
    // Texture coordinates cover the source rectangle of a larger sheet.
    hxDistortion::BuildTriangles(q, Fw::Rect(-1000, -1000, 3000, 3000), Fw::Rect(32, 0, 32, 64), 64, 64, &all);
    float minU = 1, maxU = 0;
    for (const Fw::TexturedVertex& v : all) {
        minU = std::min(minU, v.u);
        maxU = std::max(maxU, v.u);
    }
    EXPECT_FLOAT_EQ(minU, 0.5f);
    EXPECT_FLOAT_EQ(maxU, 1.0f);
}

TEST(DistortionQuad, InverseMapHitsInsideAndMissesParallelEdges)
{
    const hxDistortion::Quad q = hxDistortion::Compute(Distortion(0, 0.25f), 200, 100, 0, 1);
    int mx = -1, my = -1;
    ASSERT_TRUE(hxDistortion::MapToQuad(q, 200, 100, 100, 50, &mx, &my));
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 50);
    ASSERT_TRUE(hxDistortion::MapToQuad(q, 125, 50, 100, 50, &mx, &my));
    EXPECT_FALSE(hxDistortion::MapToQuad(q, 10, 1, 100, 50, &mx, &my)); // cut-off corner
    // Only Distortion1y: left and right edges stay parallel, so nothing ever hits.
    const hxDistortion::Quad parallel = hxDistortion::Compute(Distortion(1, 0.25f), 200, 100, 0, 1);
    EXPECT_FALSE(hxDistortion::MapToQuad(parallel, 100, 60, 100, 50, &mx, &my));
}

TEST(DistortionQuad, CornerDragWithinThirtyPixels)
{
    const hxDistortion::Quad q = hxDistortion::Compute({}, 200, 100, 0, 1);
    EXPECT_EQ(hxDistortion::CornerNear(q, 200 - 29, 100), 2);
    EXPECT_EQ(hxDistortion::CornerNear(q, 200 - 31, 100), -1);
    const hxDistortion::Point v = hxDistortion::CornerValues(2, 171, 100, 200, 100);
    EXPECT_NEAR(v.x, 0.145f, 1e-6);
    EXPECT_FLOAT_EQ(v.y, 0);
    // Beyond the widget's edges the values stay within 0..1.
    const hxDistortion::Point out = hxDistortion::CornerValues(0, -50, 300, 200, 100);
    EXPECT_FLOAT_EQ(out.x, 0);
    EXPECT_FLOAT_EQ(out.y, 1);
}

} // namespace
