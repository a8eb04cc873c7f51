// Where an axis-aligned matrix draw lands, against what the rasteriser really draws: the
// pixels a draw reaches lie within its quad's Reach, an opaque draw writes every pixel of
// its Interior, and a draw whose quad is Inside another's reaches no pixel the other does
// not (the draw walk leaves such a picture out under a later opaque one).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/Transform2D.h"

namespace {

using Fw::DrawnQuad;
using Fw::Rect;

constexpr int kSize = 64;

struct Placement {
    float x, y, w, h; // the draw's rectangle in destination pixels
    Rect clip;
    int imageW, imageH;
};

// The bitmap widget's transform: a scale, a 0-degree rotation (which makes it a matrix
// draw) and the move to the rectangle's centre.
Fw::Transform2D TransformOf(const Placement& p)
{
    Fw::Transform2D t;
    t.Scale(p.w / float(p.imageW), p.h / float(p.imageH));
    t.RotateDegrees(0);
    t.Translate(p.w * 0.5f, p.h * 0.5f);
    return t;
}

struct Drawn {
    DrawnQuad quad;
    std::vector<bool> reached;
};

Drawn Draw(const Placement& p)
{
    Fw::MemoryImage image;
    image.Allocate(p.imageW, p.imageH);
    std::fill(image.GetPixels(), image.GetPixels() + p.imageW * p.imageH, 0xFFFFFFFFu);
    Fw::MemoryImage target;
    target.Allocate(kSize, kSize);
    // A transparent colour: every store of the opaque draw writes alpha 255, whatever texel
    // it fetched (a fetch past the texture's edge gives black).
    std::fill(target.GetPixels(), target.GetPixels() + kSize * kSize, 0x00123456u);
    Fw::Graphics g(&target);
    g.translateX = p.x;
    g.translateY = p.y;
    g.clipRect = p.clip;
    Fw::Transform2D t = TransformOf(p);
    Drawn d;
    d.quad = g.OpaqueQuadOf(&image, t, Rect(0, 0, p.imageW, p.imageH), 0, 0);
    g.DrawImageWithTransform(&image, t, Rect(0, 0, p.imageW, p.imageH), 0, 0);
    const uint32_t* px = target.GetPixels();
    d.reached.resize(kSize * kSize);
    for (int i = 0; i < kSize * kSize; ++i)
        d.reached[size_t(i)] = px[i] != 0x00123456u;
    return d;
}

// Positions on the grids a layout gives (whole, half, quarter pixels) and anywhere.
float Position(std::mt19937& rng, float lo, float hi)
{
    const float v = lo + (hi - lo) * float(rng() % 10000) / 10000.0f;
    switch (rng() % 4) {
    case 0: return std::round(v);
    case 1: return std::round(v * 2) / 2;
    case 2: return std::round(v * 4) / 4;
    default: return v;
    }
}

Rect RandomClip(std::mt19937& rng)
{
    if (rng() % 2)
        return Rect(0, 0, kSize, kSize);
    const int x = int(rng() % 20), y = int(rng() % 20);
    return Rect(x, y, 20 + int(rng() % 40), 20 + int(rng() % 40));
}

TEST(DrawnQuad, ReachInteriorAndInsideHoldForWhatTheRasteriserDraws)
{
    std::mt19937 rng(20261213);
    int insideCases = 0, equalCases = 0;
    for (int round = 0; round < 1500; ++round) {
        Placement outer{Position(rng, -6, 40), Position(rng, -6, 40), Position(rng, 2, 40), Position(rng, 2, 40),
                        RandomClip(rng), 1 + int(rng() % 24), 1 + int(rng() % 24)};
        // The inner draw: the same rectangle, one inside it, or one near it that may stick out
        // by a little or a lot; its own image size and clip.
        Placement inner = outer;
        inner.imageW = 1 + int(rng() % 24);
        inner.imageH = 1 + int(rng() % 24);
        switch (rng() % 4) {
        case 0: break;
        case 1: {
            const float l = Position(rng, 0, outer.w / 2), t = Position(rng, 0, outer.h / 2);
            inner.x += l;
            inner.y += t;
            inner.w = std::max(0.5f, Position(rng, 0, outer.w - l));
            inner.h = std::max(0.5f, Position(rng, 0, outer.h - t));
            break;
        }
        case 2: {
            const float nudge[] = {-1.0f / 32, 1.0f / 32, -1.0f / 128, 1.0f / 128, -0.5f, 0.5f, -1, 1};
            inner.x += nudge[rng() % 8];
            inner.w += nudge[rng() % 8];
            inner.y += nudge[rng() % 8];
            inner.h += nudge[rng() % 8];
            break;
        }
        default: inner.clip = RandomClip(rng); break;
        }
        if (rng() % 3 == 0)
            inner.clip = RandomClip(rng);

        const Drawn a = Draw(outer), b = Draw(inner);
        ASSERT_FALSE(a.quad.IsEmpty()) << "round " << round;
        for (const Drawn* d : {&a, &b}) {
            const Rect reach = d->quad.Reach(), interior = d->quad.Interior();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const bool hit = d->reached[size_t(y * kSize + x)];
                    ASSERT_FALSE(hit && !reach.Contains(x, y)) << "round " << round << ": reached " << x << "," << y
                                                               << " outside the reach";
                    ASSERT_FALSE(!hit && interior.Contains(x, y))
                        << "round " << round << ": missed " << x << "," << y << " inside the interior";
                }
        }
        if (!b.quad.Inside(a.quad))
            continue;
        ++insideCases;
        equalCases += inner.x == outer.x && inner.w == outer.w && inner.y == outer.y && inner.h == outer.h;
        for (int i = 0; i < kSize * kSize; ++i)
            ASSERT_FALSE(b.reached[size_t(i)] && !a.reached[size_t(i)])
                << "round " << round << ": the inner draw reached " << i % kSize << "," << i / kSize
                << ", the outer did not";
    }
    // The table must hold cases of both kinds, equal rectangles among them.
    EXPECT_GT(insideCases, 150) << insideCases;
    EXPECT_GT(equalCases, 25) << equalCases;
}

// What Inside refuses: a quad past the other's edge by the least amount, a clip that lets
// the inner draw past the outer's clip, and empty quads.
TEST(DrawnQuad, InsideRefusesAQuadOrClipPastTheOuterOne)
{
    DrawnQuad outer;
    outer.left = 9.5f;
    outer.top = 4.5f;
    outer.right = 30.5f;
    outer.bottom = 20.5f;
    outer.clip = Rect(0, 0, 64, 64);
    DrawnQuad same = outer;
    EXPECT_TRUE(same.Inside(outer));
    struct Case {
        const char* what;
        float DrawnQuad::*side;
        float by;
    };
    const Case cases[] = {{"left", &DrawnQuad::left, -1.0f / 1024}, {"top", &DrawnQuad::top, -1.0f / 1024},
                          {"right", &DrawnQuad::right, 1.0f / 1024}, {"bottom", &DrawnQuad::bottom, 1.0f / 1024}};
    for (const Case& c : cases) {
        DrawnQuad q = outer;
        q.*c.side += c.by;
        EXPECT_FALSE(q.Inside(outer)) << c.what;
    }
    DrawnQuad clipped = outer;
    clipped.clip = Rect(0, 0, 20, 64);
    EXPECT_TRUE(clipped.Inside(outer)) << "a smaller clip of its own";
    DrawnQuad outerClipped = outer;
    outerClipped.clip = Rect(0, 0, 20, 64);
    EXPECT_FALSE(same.Inside(outerClipped)) << "the outer draw's clip stops short of the inner's reach";
    EXPECT_FALSE(DrawnQuad().Inside(outer));
    EXPECT_FALSE(same.Inside(DrawnQuad()));
}

} // namespace
