// Coverage of the edge walker: which pixels a triangle fills, and the row addressing.
#include "graphics/swtri/TriangleFillers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Fw;

constexpr int kEntryOpaqueColour = 4; // untextured, vertex colours, 32-bit ARGB

// Draws an opaque white triangle (positions in 16.16) and returns the covered pixels as rows of
// '#' and '.'.
std::vector<std::string> Coverage(const int32_t (&pos)[3][2], int w = 6, int h = 6)
{
    InitTriangleFillers();
    FillerVertex v[3];
    for (int i = 0; i < 3; ++i) {
        v[i].x = pos[i][0];
        v[i].y = pos[i][1];
        v[i].a = v[i].r = v[i].g = v[i].b = 0xFF0000;
    }
    std::vector<uint32_t> d(size_t(w) * h, 0);
    const FillerClip clip{0, 0, w - 1, h - 1};
    const FillerTexture texture;
    const FillerTint tint;
    TriangleFillerTable[kEntryOpaqueColour](v, d.data(), w * 4, &texture, &tint, &clip);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += d[size_t(y) * w + x] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

constexpr int32_t P(double pixels)
{
    return int32_t(pixels * 65536.0);
}

TEST(SwtriWalker, TwoHalvesOfASquareFillEachPixelOnce)
{
    const int32_t upper[3][2] = {{P(0), P(0)}, {P(4), P(0)}, {P(0), P(4)}};
    const int32_t lower[3][2] = {{P(4), P(0)}, {P(4), P(4)}, {P(0), P(4)}};
    const std::vector<std::string> a = Coverage(upper);
    const std::vector<std::string> b = Coverage(lower);
    EXPECT_EQ(a, (std::vector<std::string>{"####..", "###...", "##....", "#.....", "......", "......"}));
    EXPECT_EQ(b, (std::vector<std::string>{"......", "...#..", "..##..", ".###..", "......", "......"}));
}

TEST(SwtriWalker, VertexOrderDoesNotChangeCoverage)
{
    const int32_t base[3][2] = {{P(0.3), P(0.7)}, {P(5.2), P(2.1)}, {P(1.9), P(5.6)}};
    const std::vector<std::string> expected = Coverage(base);
    int order[3] = {0, 1, 2};
    do {
        const int32_t p[3][2] = {{base[order[0]][0], base[order[0]][1]},
                                 {base[order[1]][0], base[order[1]][1]},
                                 {base[order[2]][0], base[order[2]][1]}};
        EXPECT_EQ(Coverage(p), expected);
    } while (std::next_permutation(order, order + 3));
}

TEST(SwtriWalker, TrianglesWithoutASamplePointDrawNothing)
{
    const std::vector<std::string> empty(6, "......");
    const int32_t thin[3][2] = {{P(0), P(1.2)}, {P(5), P(1.5)}, {P(2), P(1.9)}};
    const int32_t flat[3][2] = {{P(0), P(2)}, {P(5), P(2)}, {P(3), P(2)}};
    const int32_t collinear[3][2] = {{P(0), P(0)}, {P(1), P(1)}, {P(2), P(2)}};
    EXPECT_EQ(Coverage(thin), empty);
    EXPECT_EQ(Coverage(flat), empty);
    EXPECT_EQ(Coverage(collinear), empty);
}

TEST(SwtriWalker, LeftAndTopEdgesAreInsideRightAndBottomOutside)
{
    // A span from 0.5 to 1.5 and one from 1.0 to 2.0 both draw column 1 only.
    const int32_t half[3][2] = {{P(0.5), P(1)}, {P(1.5), P(1)}, {P(0.5), P(2)}};
    const int32_t whole[3][2] = {{P(1), P(1)}, {P(2), P(1)}, {P(1), P(2)}};
    EXPECT_EQ(Coverage(half)[1], ".#....");
    EXPECT_EQ(Coverage(whole)[1], ".#....");
    EXPECT_EQ(Coverage(whole)[2], "......");
}

TEST(SwtriWalker, RowsStepByThePitchRoundedDownToWholePixels)
{
    InitTriangleFillers();
    struct Case {
        int index;
        int32_t pitch;
        int32_t rowBytes;
    } cases[] = {{4, 1283, 1280}, {36, 1601, 1600}, {68, 1283, 1282}, {100, 641, 640}};
    for (const Case& c : cases) {
        FillerVertex v[3];
        const int32_t pos[3][2] = {{0, 0}, {P(2), 0}, {0, P(3)}};
        for (int i = 0; i < 3; ++i) {
            v[i].x = pos[i][0];
            v[i].y = pos[i][1];
            v[i].a = v[i].r = v[i].g = v[i].b = 0xFF0000;
        }
        std::vector<unsigned char> d(size_t(c.pitch) * 4, 0);
        const FillerClip clip{0, 0, 1, 2};
        const FillerTexture texture;
        const FillerTint tint;
        TriangleFillerTable[c.index](v, d.data(), c.pitch, &texture, &tint, &clip);
        // Row 1 holds one pixel at column 0: its first byte lies one row step in.
        EXPECT_NE(d[size_t(c.rowBytes)], 0) << "entry " << c.index;
        EXPECT_EQ(d[size_t(c.rowBytes) - 1], 0) << "entry " << c.index;
    }
}

TEST(SwtriWalker, NegativeInterpolatedAlphaNextToATransparentVertexDrawsNothing)
{
    // Alpha falls to 0 at two vertices; the truncated gradients step it just below zero at
    // a pixel next to them, which must count as transparent, not as opaque.
    InitTriangleFillers();
    for (int index : {4, 36, 68, 100}) {
        FillerVertex v[3];
        const int32_t pos[3][2] = {{207459, 329098}, {204372, 230659}, {505829, 52987}};
        const int32_t alpha[3] = {0x690000, 0, 0};
        for (int i = 0; i < 3; ++i) {
            v[i].x = pos[i][0];
            v[i].y = pos[i][1];
            v[i].a = alpha[i];
            v[i].r = v[i].g = v[i].b = 0;
        }
        std::vector<uint32_t> d(64, 0xFFFFFFFFu);
        const FillerClip clip{0, 0, 7, 7};
        const FillerTexture texture;
        const FillerTint tint;
        TriangleFillerTable[index](v, d.data(), index < 64 ? 32 : 16, &texture, &tint, &clip);
        // No vertex is more than half opaque, so no pixel may come out black.
        const size_t pixels = index < 64 ? 64 : 128;
        for (size_t i = 0; i < pixels; ++i) {
            const uint32_t word = index < 64 ? d[i] : reinterpret_cast<const uint16_t*>(d.data())[i];
            EXPECT_NE(word & 0x7FFF, 0u) << "entry " << index << " pixel " << i;
        }
    }
}

} // namespace
