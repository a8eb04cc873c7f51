/*
 * Checks the timing that CelAnimation::Compute derives and the parts of Image that work without a
 * pixel store. The animation tests set the type, delays or frame map first and then call Compute,
 * which works out the remaining fields from them. The drawing tests use a subclass that overrides
 * FillRect, so the recorded rectangles show how the base operations are broken down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/CelAnimation.h"
#include "graphics/Image.h"

namespace {

using Fw::CelAnimation;
using Fw::Color;
using Fw::Image;
using Fw::Rect;

TEST(CelAnimation, PingPongMapsCelsForwardAndBack)
{
    struct Case {
        int cels;
        std::vector<int> map;
        int frames;
    };
    // The way back leaves out both end cels, so 4 cels give 4 + 2 = 6 frames and 2 cels just 2. A
    // single cel gets an empty map but still counts as one frame.
    const Case cases[] = {
        {4, {0, 1, 2, 3, 2, 1}, 6},
        {2, {0, 1}, 2},
        {1, {}, 1},
    };
    for (const Case& c : cases) {
        CelAnimation a;
        a.type = CelAnimation::PingPong;
        a.Compute(c.cels, 0, 0);
        EXPECT_EQ(a.frameMap, c.map) << c.cels;
        EXPECT_EQ(a.frameCount, c.frames) << c.cels;
        EXPECT_EQ(a.cycleTime, c.frames) << c.cels;
    }
}

TEST(CelAnimation, ComputeRaisesZeroDelayAndCount)
{
    CelAnimation a;
    a.frameDelay = 0;
    a.Compute(0, 0, 0);
    EXPECT_EQ(a.frameDelay, 1);
    EXPECT_EQ(a.frameCount, 1);
    EXPECT_EQ(a.cycleTime, 1);
}

TEST(CelAnimation, EndAndBeginDelaysFillPerFrameList)
{
    CelAnimation a;
    a.type = CelAnimation::Loop;
    a.frameDelay = 10;
    // The third argument replaces the delay of the last frame: 10 + 10 + 50 = 70.
    a.Compute(3, 0, 50);
    EXPECT_EQ(a.perFrameDelays, (std::vector<int>{10, 10, 50}));
    EXPECT_EQ(a.cycleTime, 70);

    CelAnimation b;
    b.frameDelay = 5;
    b.SetCelDelay(1, 0); // a zero entry takes the frame delay
    // The second argument replaces the delay of the first frame: 20 + 5 + 5 + 5 = 35.
    b.Compute(4, 20, 0);
    EXPECT_EQ(b.perFrameDelays, (std::vector<int>{20, 5, 5, 5}));
    EXPECT_EQ(b.cycleTime, 35);
}

TEST(CelAnimation, ReadFrameMapSetsFrameCount)
{
    CelAnimation a;
    a.frameMap = {3, 1, 2, 0, 1};
    a.frameDelay = 2;
    // A map set beforehand decides the frame count: 5 entries x delay 2 = 10, although there are 4
    // cels.
    a.Compute(4, 0, 0);
    EXPECT_EQ(a.frameCount, 5);
    EXPECT_EQ(a.cycleTime, 10);
    EXPECT_EQ(a.frameMap.size(), 5u);
}

TEST(Image, CopyKeepsGridAndAnimationButNotPathOrUsedFlag)
{
    Image a;
    a.width = 30;
    a.height = 20;
    a.celRows = 2;
    a.celCols = 3;
    a.filePath = "images\\x.png";
    a.usedAsSource = true;
    a.celAnimation = std::make_unique<CelAnimation>();
    a.celAnimation->type = CelAnimation::Once;
    a.celAnimation->frameMap = {0, 1};

    Image b(a);
    EXPECT_TRUE(b.filePath.empty());
    EXPECT_FALSE(b.usedAsSource);
    EXPECT_EQ(b.width, 30);
    EXPECT_EQ(b.height, 20);
    EXPECT_EQ(b.celRows, 2);
    EXPECT_EQ(b.celCols, 3);
    ASSERT_NE(b.celAnimation, nullptr);
    EXPECT_NE(b.celAnimation.get(), a.celAnimation.get());
    // Growing the source's map after the copy shows that the copy has a map of its own.
    a.celAnimation->frameMap.push_back(7);
    EXPECT_EQ(b.celAnimation->frameMap, (std::vector<int>{0, 1}));

    Image c;
    c.CopyCelAttributes(a);
    EXPECT_EQ(c.celRows, 2);
    EXPECT_EQ(c.celCols, 3);
    ASSERT_NE(c.celAnimation, nullptr);
    EXPECT_EQ(c.celAnimation->type, CelAnimation::Once);
}

// Records the fills the base operations make through the image's own FillRect.
class FillRecorder : public Image {
public:
    std::vector<Rect> fills;
    void FillRect(const Rect& r, const Color&, int) override { fills.push_back(r); }
};

TEST(Image, DrawRectAndFillSpansGoThroughOwnFillRect)
{
    FillRecorder img;
    img.DrawRect(Rect(2, 3, 10, 5), Color::White, 0);
    // The far edges lie on x + width and y + height, so a width of 10 covers 11 pixels. The sides
    // start one row down and are 4 high, which leaves the corners to the top and bottom fills.
    EXPECT_EQ(img.fills, (std::vector<Rect>{{2, 3, 11, 1}, {2, 8, 11, 1}, {2, 4, 1, 4}, {12, 4, 1, 4}}));

    img.fills.clear();
    img.DrawRect(Rect(4, 4, 0, 0), Color::White, 0);
    // Without a size the sides come out 0 - 1 = -1 high and are passed on like that, so a FillRect
    // override has to cope with negative sizes.
    EXPECT_EQ(img.fills, (std::vector<Rect>{{4, 4, 1, 1}, {4, 4, 1, 1}, {4, 5, 1, -1}, {4, 5, 1, -1}}));

    img.fills.clear();
    const Fw::Span spans[] = {{1, 2, 3}, {5, 0, 7}};
    // A span holds y, x and width in that order: {1, 2, 3} fills Rect(2, 1, 3, 1).
    img.FillSpans(spans, 2, Color::White, 0);
    EXPECT_EQ(img.fills, (std::vector<Rect>{{2, 1, 3, 1}, {0, 5, 7, 1}}));
}

TEST(Image, PlainImageSwallowsDrawing)
{
    Image img;
    img.width = 4;
    img.height = 4;
    const int pts[] = {0, 0, 3, 0, 3, 3};
    EXPECT_FALSE(img.FillPoly(pts, 3, nullptr, Color::White, 0, 0, 0));
    Image src;
    src.width = 2;
    src.height = 2;
    img.BlitImage(src, 0, 0, Rect(0, 0, 2, 2), Color::White, 0);
    EXPECT_FALSE(src.usedAsSource); // nothing drawn, nothing read
}

} // namespace
