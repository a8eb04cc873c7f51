// The one-step build of a picture's plain transform gives the same transform, bit for bit,
// as the steps it stands for, so what is drawn with it keeps its bytes.
#include "graphics/Transform2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

Fw::Transform2D BySteps(float sx, float sy, float tx, float ty)
{
    Fw::Transform2D t;
    t.Scale(sx, sy);
    t.RotateDegrees(0);
    t.Translate(tx, ty);
    return t;
}

void ExpectSameBits(const Fw::Transform2D& a, const Fw::Transform2D& b)
{
    EXPECT_EQ(std::memcmp(a.matrix.m, b.matrix.m, sizeof a.matrix.m), 0);
    EXPECT_EQ(a.dirty, b.dirty);
    EXPECT_EQ(a.complex, b.complex);
    EXPECT_EQ(a.hasRotation, b.hasRotation);
    EXPECT_EQ(a.hasScale, b.hasScale);
    for (auto [x, y] : {std::pair{a.beforeX, b.beforeX}, {a.beforeY, b.beforeY}, {a.afterX, b.afterX},
                        {a.afterY, b.afterY}, {a.scaleX, b.scaleX}, {a.scaleY, b.scaleY}, {a.rotation, b.rotation}})
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x << " " << y;
}

TEST(Transform2DTest, ScaleTurnedThenTranslateMatchesTheSteps)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float sx, sy, tx, ty;
    };
    // Widget sizes over image sizes and half the widget size, as a bitmap widget asks, and
    // values outside the one-step build's range, which take the steps.
    const Case cases[] = {{1, 1, 15.5f, 15.5f},           {200.0f / 31.0f, 128.0f / 7.0f, 100, 64},
                          {1.0f / 3.0f, 3.0f, 0.5f, 0},   {1e-30f, 1e30f, 1e30f, 0},
                          {0.0f, 1, 0, 0.5f},            {-1, 1, 4, 4},
                          {-0.5f, -2, 3, 3},             {1, 1, -2, 0},
                          {2, 2, -0.0f, 0},              {inf, 1, 0, 0},
                          {nan, 1, 0, 0},                {1, 1, 0, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.tx << " " << c.ty);
        Fw::Transform2D fast;
        fast.ScaleTurnedThenTranslate(c.sx, c.sy, c.tx, c.ty);
        ExpectSameBits(fast, BySteps(c.sx, c.sy, c.tx, c.ty));
    }
}

TEST(Transform2DTest, ScaleTurnedThenTranslateOnAUsedTransformTakesTheSteps)
{
    Fw::Transform2D fast, steps;
    for (Fw::Transform2D* t : {&fast, &steps})
        t->Translate(3, -2);
    fast.ScaleTurnedThenTranslate(2, 3, 4, 5);
    steps.Scale(2, 3);
    steps.RotateDegrees(0);
    steps.Translate(4, 5);
    ExpectSameBits(fast, steps);
}

} // namespace
