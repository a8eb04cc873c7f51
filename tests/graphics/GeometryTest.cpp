/*
 * Checks small rectangle, colour, matrix, transform and vertex types against results worked out by
 * hand. The matrix and transform tests go through ExpectMaps, which maps one point and compares
 * where it lands, so the order of operations is tested by its effect. A simple Transform2D keeps
 * its steps in separate fields until UpdateMatrix fills the matrix; once it is complex, the tests
 * read the matrix directly.
 */
#include "graphics/Color.h"
#include "graphics/Matrix3x3.h"
#include "graphics/Rect.h"
#include "graphics/RectDouble.h"
#include "graphics/TexturedVertex.h"
#include "graphics/Transform2D.h"

#include <gtest/gtest.h>

using namespace Fw;

TEST(Rect, Intersection)
{
    struct Case { Rect a, b, expected; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},   // touching edges keep a zero width
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},    // apart: all zeros
        {{0, 0, 10, 10}, {2, 3, 4, 4}, {2, 3, 4, 4}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {5, 12, 3, 3}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Both argument orders must agree. (-5, -5, 10, 10) ends at 5, so it shares only 0 to 5
        // with a rectangle that starts at 0.
        EXPECT_EQ(Rect::Intersection(c.a, c.b), c.expected);
        EXPECT_EQ(Rect::Intersection(c.b, c.a), c.expected);
    }
    EXPECT_EQ(RectDouble::Intersection({0, 0, 1.5, 1.5}, {1, 1, 2, 2}), RectDouble(1, 1, 0.5, 0.5));
    EXPECT_EQ(RectDouble::Intersection({0, 0, 1, 1}, {2, 0, 1, 1}), RectDouble());
}

TEST(Color, PacksAsARGB)
{
    // The constructor takes red, green, blue, alpha, but alpha goes into the top byte when packed.
    EXPECT_EQ(Color(0x12, 0x34, 0x56, 0x78).ToARGB(), 0x78123456u);
    EXPECT_EQ(Color::FromARGB(0x80FF0001u), Color(255, 0, 1, 128));
    EXPECT_EQ(Color::White, Color(255, 255, 255, 255));
    EXPECT_NE(Color::White, Color(255, 255, 255, 254));
}

static void ExpectMaps(const Matrix3x3& m, float x, float y, float ex, float ey)
{
    float ox, oy;
    m.Apply(x, y, ox, oy);
    // The rotation angles are rounded floats, so exact equality would fail.
    EXPECT_NEAR(ox, ex, 1e-5f);
    EXPECT_NEAR(oy, ey, 1e-5f);
}

TEST(Matrix3x3, ElementaryOperationsApplyAfterExisting)
{
    Matrix3x3 m;
    m.Rotate(1.5707963f);
    ExpectMaps(m, 1, 0, 0, -1);

    Matrix3x3 t;
    t.Translate(1, 0);
    t.Scale(2, 3);  // the scale applies after the translation
    ExpectMaps(t, 0, 0, 2, 0);
    // (1, 1) moves to (2, 1), then scales to (4, 3); scaling first would give (3, 3).
    ExpectMaps(t, 1, 1, 4, 3);

    Matrix3x3 a, b, out;
    a.Scale(2, 2);
    b.Translate(5, 7);
    Matrix3x3::Multiply(out, a, b);  // a x b: b first, then a
    ExpectMaps(out, 0, 0, 10, 14);
}

TEST(Transform2D, SimpleFormsStaySimple)
{
    Transform2D t;
    t.Reset();
    t.Translate(5, 0);
    t.RotateDegrees(90);
    t.Translate(0, 3);
    EXPECT_FALSE(t.complex);
    EXPECT_EQ(t.beforeX, 5);
    EXPECT_EQ(t.afterY, 3);
    EXPECT_NEAR(t.rotation, 1.5708f, 1e-4f);
    t.UpdateMatrix();
    // (1, 0) moves to (6, 0), turns to (0, -6), then moves by 3 to (0, -3).
    ExpectMaps(t.matrix, 1, 0, 0, -3);

    // A second rotation adds to the angle even after an after-translation.
    t.RotateDegrees(90);
    EXPECT_FALSE(t.complex);
    EXPECT_NEAR(t.rotation, 3.14159f, 1e-4f);
}

TEST(Transform2D, NegativeScalesAndComplexForms)
{
    // scaleX is compared only for simple results, so the 0 in the complex rows is a filler.
    struct Case { float first, second; bool useSecond; bool complex; float scaleX; };
    const Case cases[] = {
        {-1, 0, false, false, -1},   // a left-right mirror stays simple
        {-1, -1, true, true, 0},     // the product is 1, not -1
        {-2, 0, false, true, 0},
        {0.5f, -2, true, false, -1},
    };
    for (const Case& c : cases) {
        Transform2D t;
        t.Scale(c.first, 1);
        if (c.useSecond)
            t.Scale(c.second, 1);
        EXPECT_EQ(t.complex, c.complex) << c.first << " " << c.second;
        if (!c.complex) {
            EXPECT_EQ(t.scaleX, c.scaleX);
        }
    }

    Transform2D t;
    t.Translate(1, 0);
    t.Scale(2, 2);
    ASSERT_TRUE(t.complex);
    ExpectMaps(t.matrix, 0, 0, 2, 0);

    Transform2D r;
    r.Scale(2, 2);
    r.RotateDegrees(90);
    ASSERT_TRUE(r.complex);
    r.Translate(10, 0);  // goes into the matrix now
    // (1, 0) scales to (2, 0), turns to (0, -2), then moves to (10, -2).
    ExpectMaps(r.matrix, 1, 0, 10, -2);
}

TEST(TexturedVertex, IsAPackedTwentyByteRecord)
{
    EXPECT_EQ(sizeof(TexturedVertex), 20u);
}
