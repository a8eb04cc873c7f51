// bench_scene's hold of our drawing on the widget tree: what a probe draw of a picture wrote,
// read from a small screen, against the pixels its widget's rectangle covers. A picture left
// out, moved or resized must fail; the draws' own rounding of a fractional place must not.
#include "bench/LayerPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace gvtest {
namespace {

using benchscene::PixelBox;
using benchscene::PlaceBox;
using benchscene::PlacementProblem;
using benchscene::WidgetPlace;
using benchscene::WrittenBox;

constexpr int kW = 40, kH = 30;
const PixelBox kScreen{0, 0, kW, kH};

// A probe's screen: cleared to black (its x byte set, as a locked screen may hold it), with
// self-naming texels written over the box.
std::vector<uint32_t> ProbeScreen(const PixelBox& drawn)
{
    std::vector<uint32_t> screen(size_t(kW) * kH, 0xFF000000u);
    uint32_t texel = 1;
    for (int y = drawn.y0; y < drawn.y1; ++y)
        for (int x = drawn.x0; x < drawn.x1; ++x)
            screen[size_t(y) * kW + size_t(x)] = 0xFF000000u | texel++;
    return screen;
}

// What the bench says of a picture drawn over `drawn` whose widget places it at `place`.
std::string Check(const PixelBox& drawn, const WidgetPlace& place)
{
    const std::vector<uint32_t> screen = ProbeScreen(drawn);
    return PlacementProblem(WrittenBox(screen.data(), kW, kH, kW), PlaceBox(place, kScreen));
}

// A widget's 8 x 6 rectangle at 10,12.
const WidgetPlace kWidget{14, 15, 8, 6, 0};

TEST(BenchLayerPlacement, APictureLeftOutMovedOrResizedFailsWhereTheDrawsRoundingPasses)
{
    struct Case {
        const char* what;
        PixelBox drawn;
        std::string want;
    } cases[] = {
        {"where its widget places it", {10, 12, 18, 18}, ""},
        {"a pixel off, as a fractional place rounds", {11, 11, 19, 17}, ""},
        {"left out", {}, "not drawn, its widget places it 8x6 at 10,12"},
        {"9 pixels to the right", {19, 12, 27, 18}, "drawn 8x6 at 19,12, its widget places it 8x6 at 10,12"},
        {"9 pixels up", {10, 3, 18, 9}, "drawn 8x6 at 10,3, its widget places it 8x6 at 10,12"},
        {"twice as wide", {10, 12, 26, 18}, "drawn 16x6 at 10,12, its widget places it 8x6 at 10,12"},
        {"two pixels short", {10, 12, 16, 18}, "drawn 6x6 at 10,12, its widget places it 8x6 at 10,12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.drawn, kWidget), c.want) << c.what;
}

TEST(BenchLayerPlacement, ADistortedPictureMayFallShortOfItsQuadsBoundsButNotLeaveThem)
{
    const PixelBox bounds{10, 12, 18, 18};
    EXPECT_EQ(PlacementProblem({13, 12, 18, 17}, bounds, true), "");
    EXPECT_EQ(PlacementProblem({13, 12, 18, 17}, bounds), "drawn 5x5 at 13,12, its widget places it 8x6 at 10,12");
    EXPECT_EQ(PlacementProblem({19, 12, 27, 18}, bounds, true), "drawn 8x6 at 19,12, its widget places it 8x6 at 10,12");
    EXPECT_EQ(PlacementProblem({}, bounds, true), "not drawn, its widget places it 8x6 at 10,12");
}

TEST(BenchLayerPlacement, APictureOffTheScreenIsRightOnlyWhenNothingIsDrawn)
{
    const WidgetPlace outside{-20, 15, 8, 6, 0};
    EXPECT_EQ(Check({}, outside), "");
    EXPECT_EQ(Check({0, 12, 4, 18}, outside), "drawn 4x6 at 0,12, its widget has no pixel on the screen");
}

TEST(BenchLayerPlacement, TheWidgetsPixelsAreThoseWhoseCentresItsRectangleHolds)
{
    struct Case {
        const char* what;
        WidgetPlace place;
        PixelBox clip, want;
    } cases[] = {
        {"whole pixels", {14, 15, 8, 6, 0}, kScreen, {10, 12, 18, 18}},
        {"a place 0.4 to the right", {14.4, 15, 8, 6, 0}, kScreen, {10, 12, 18, 18}},
        {"a place 0.6 to the right", {14.6, 15, 8, 6, 0}, kScreen, {11, 12, 19, 18}},
        {"scaled twice about its centre", {14, 15, 16, 12, 0}, kScreen, {6, 9, 22, 21}},
        {"turned a quarter", {14, 15, 8, 6, 90}, kScreen, {11, 11, 17, 19}},
        {"turned an eighth: its bounds", {20, 15, 10, 10, 45}, kScreen, {13, 8, 27, 22}},
        {"over the screen's left edge", {2, 15, 8, 6, 0}, kScreen, {0, 12, 6, 18}},
        {"within its layer's clip", {14, 15, 8, 6, 0}, {0, 0, 12, 14}, {10, 12, 12, 14}},
        {"wholly outside its clip", {14, 15, 8, 6, 0}, {20, 0, 40, 30}, {}},
    };
    for (const Case& c : cases) {
        const PixelBox got = PlaceBox(c.place, c.clip);
        EXPECT_EQ(got.Text(), c.want.Text()) << c.what;
    }
}

} // namespace
} // namespace gvtest
