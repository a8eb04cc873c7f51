// Software blits onto display surfaces: bit-exact results of each loop family on every
// destination layout, run-length walking, mirroring, rotation, stretching and coverage.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Matrix3x3.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "tests/graphics/DisplayTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using Fw::Color;
using Fw::DDImage;
using Fw::MemoryImage;
using Fw::Rect;

namespace {

// One display pixel format under a short name. The tests compare that name with the layout strings
// in their expectation tables, so a renamed layout would quietly match no row.
struct Layout {
    const char* name;
    DDPIXELFORMAT format;
};

// 5-6-5, 5-5-5, 8-8-8 and a 4-4-4 layout that only the mask forms handle.
std::vector<Layout> Layouts()
{
    // The last layout leaves the low four bits of its 16-bit word unused, which is why its
    // expected values end in 0: 0x102030 is stored as 0x1230.
    return {{"565", PixelFormat565()},
            {"555", PixelFormat555()},
            {"32", PixelFormat32()},
            {"444", PixelFormatRGB(16, 0xF000, 0x0F00, 0x00F0)}};
}

// Shared helpers for the blit tests. A test initialises the display with a pixel format, builds a
// source in memory and a destination with a surface, blits, and then compares raw surface words.
// Images are constructed from the current display or app, so a loop over layouts calls
// RecreateDisplay and InitWindowed before it makes any image.
class BlitFixture : public gvtest::DisplayFixture {
protected:
    // An image filled with one colour and its surface built. Callers pass alpha 255, because a
    // partly transparent image stays without a surface. On 32 bits the filled word has a zero
    // alpha byte: 0xFF4080C0 reads back as 0x4080C0, which lets a test tell untouched pixels from
    // copied ones.
    std::unique_ptr<DDImage> Dest(int w, int h, uint32_t argb)
    {
        auto image = std::make_unique<DDImage>(display);
        std::vector<uint32_t> px(size_t(w) * size_t(h), argb);
        image->SetPixels(px.data(), w, h, true);
        // EXPECT rather than ASSERT, since a fatal gtest assertion needs a function returning void
        // and this one returns the image.
        EXPECT_TRUE(image->CreateSurfaceFromPixels());
        return image;
    }
    // An opaque destination holding the given pixels, its surface built.
    std::unique_ptr<DDImage> DestOf(int w, int h, const std::vector<uint32_t>& px)
    {
        auto image = std::make_unique<DDImage>(display);
        image->SetPixels(px.data(), w, h, true);
        EXPECT_TRUE(image->CreateSurfaceFromPixels());
        return image;
    }
    // A picture held in plain memory, without a display surface, so that blitting it reads ARGB
    // pixels.
    std::unique_ptr<MemoryImage> Source(int w, int h, const std::vector<uint32_t>& px)
    {
        auto image = std::make_unique<MemoryImage>(app.get());
        image->SetPixels(px.data(), w, h, true);
        return image;
    }
    // Reads the first n words of row y in the surface's own format, not as ARGB. Expected values
    // therefore differ per layout, and on 32 bits the top byte takes part in the comparison.
    std::vector<uint32_t> Row(DDImage& image, int y, int n)
    {
        std::vector<uint32_t> out;
        for (int x = 0; x < n; x++)
            out.push_back(image.surface->RawPixel(x, y));
        return out;
    }
};

// Destination 0xFF4080C0; source pixels opaque 0xFF102030, transparent, and 0x80F0E0D0.
struct FormulaCase {
    // Has to equal one of the Layout names; rows whose name differs from the current layout are
    // skipped.
    const char* layout;
    Color color;
    // 0 is the normal blend, 1 the additive one.
    int mode;
    uint32_t dest;
    // One raw word per source pixel, left to right: opaque, transparent, half transparent.
    std::vector<uint32_t> want;
};

// Checks the forward and the mirrored loop against fixed words, for each colour class and mode on
// each layout. Any change in rounding or in the order of the shifts shows up here.
TEST_F(BlitFixture, RunLengthLoopsAreBitExactOnEveryLayout)
{
    // The three colours select different formulas: equal channels with reduced alpha, a green
    // factor of zero, and a blue factor of zero with green halved.
    const Color grey{255, 255, 255, 128}, tint{255, 0, 128, 255}, warm{255, 128, 0, 255};
    // The 32-bit rows show the arithmetic. White blend: half of 0xF0 is 0x78, plus half of 0x40 is
    // 0x20, gives 0x98. Grey: 0x10 / 2 + 0x40 / 2 = 0x28. Tint: (0x10 * 255) >> 8 = 0x0F and (0x30
    // * 128) >> 8 = 0x18. Additive warm: 0x40 + 0x0F = 0x4F and 0x80 + 0x10 = 0x90. The 5-6-5 copy
    // of 0x102030 is 2 << 11 | 8 << 5 | 6 = 0x1106.
    const std::vector<FormulaCase> cases = {
        // white: copy, skip, blend
        {"565", Color::White, 0, 0xFF4080C0, {0x1106, 0x4418, 0x9D99}},
        {"555", Color::White, 0, 0xFF4080C0, {0x0886, 0x2218, 0x4ED9}},
        {"32", Color::White, 0, 0xFF4080C0, {0xFF102030, 0x4080C0, 0x8098B0C8}},
        {"444", Color::White, 0, 0xFF4080C0, {0x1230, 0x48C0, 0x9BC0}},
        // grey colour (k = 128)
        {"565", grey, 0, 0xFF4080C0, {0x2A8F, 0x4418, 0x6CD8}},
        {"555", grey, 0, 0xFF4080C0, {0x154F, 0x2218, 0x3678}},
        {"32", grey, 0, 0xFF4080C0, {0x285078, 0x4080C0, 0x6C98C4}},
        {"444", grey, 0, 0xFF4080C0, {0x2570, 0x48C0, 0x69C0}},
        // other colour
        {"565", tint, 0, 0xFF4080C0, {0x0803, 0x4418, 0x9212}},
        {"555", tint, 0, 0xFF4080C0, {0x0403, 0x2218, 0x4912}},
        {"32", tint, 0, 0xFF4080C0, {0x0F0018, 0x4080C0, 0x974094}},
        {"444", tint, 0, 0xFF4080C0, {0x0010, 0x48C0, 0x8490}},
        // additive white saturates
        {"565", Color::White, 1, 0xFFF0F0F0, {0xFFFF, 0xF79E, 0xFFFF}},
        {"555", Color::White, 1, 0xFFF0F0F0, {0x7FFF, 0x7BDE, 0x7FFF}},
        {"32", Color::White, 1, 0xFFF0F0F0, {0xFFFFFF, 0xF0F0F0, 0xFFFFFF}},
        {"444", Color::White, 1, 0xFFF0F0F0, {0xFFF0, 0xFFF0, 0xFFF0}},
        // additive colourised
        {"565", warm, 1, 0xFF4080C0, {0x4C98, 0x4418, 0xB5D8}},
        {"555", warm, 1, 0xFF4080C0, {0x2658, 0x2218, 0x5AF8}},
        {"32", warm, 1, 0xFF4080C0, {0x4F90C0, 0x4080C0, 0xB7B8C0}},
        {"444", warm, 1, 0xFF4080C0, {0x49C0, 0x48C0, 0xABC0}},
    };
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0) << layout.name;
        // The transparent pixel is white underneath, so a loop that copied it in spite of its
        // alpha would visibly change the destination.
        auto src = Source(3, 1, {0xFF102030, 0x00FFFFFF, 0x80F0E0D0});
        for (const FormulaCase& c : cases) {
            if (std::string(c.layout) != layout.name)
                continue;
            // Blits accumulate on a surface, so each case, and each direction within it, starts
            // from a fresh destination.
            auto dest = Dest(3, 1, c.dest);
            dest->BlitImage(*src, 0, 0, Rect(0, 0, 3, 1), c.color, c.mode);
            // Green and alpha are enough to tell the colours apart in a failure message: grey is
            // 255/128, tint 0/255 and warm 128/255.
            EXPECT_EQ(Row(*dest, 0, 3), c.want) << c.layout << " mode " << c.mode << " colour " << int(c.color.green)
                                                << "/" << int(c.color.alpha);
            // The mirrored loop writes the same values right to left.
            auto mirrored = Dest(3, 1, c.dest);
            mirrored->BlitImageFlipped(*src, 0, 0, Rect(0, 0, 3, 1), c.color, c.mode);
            EXPECT_EQ(Row(*mirrored, 0, 3), (std::vector<uint32_t>{c.want[2], c.want[1], c.want[0]})) << c.layout;
        }
    }
}

// A draw colour with alpha 0 weighs every source pixel with nothing, so neither the normal nor the
// additive mode may change a single word, whatever the other three channels hold.
TEST_F(BlitFixture, ColourAlphaZeroLeavesTheDestination)
{
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        auto src = Source(3, 1, {0xFF102030, 0x00FFFFFF, 0x80F0E0D0});
        for (int mode : {0, 1}) {
            auto dest = Dest(3, 1, 0xFF4080C0);
            // Taken from the surface rather than written as a constant, because the stored word
            // depends on the layout.
            const std::vector<uint32_t> before = Row(*dest, 0, 3);
            dest->BlitImage(*src, 0, 0, Rect(0, 0, 3, 1), Color{200, 100, 50, 0}, mode);
            EXPECT_EQ(Row(*dest, 0, 3), before) << layout.name << " mode " << mode;
            // The same picture at its own size through the stretch code. The last argument true
            // selects the nearest-neighbour loop, false the filtered one. The destination is
            // reused, which works because the first draw must have left it unchanged.
            dest->BlitImageStretched(*src, Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 3, 1),
                                     Color{200, 100, 50, 0}, mode, true);
            EXPECT_EQ(Row(*dest, 0, 3), before) << layout.name << " stretched mode " << mode;
        }
    }
}

// The walk over runs has to step over pixels left of the source rectangle, and such a start may
// fall within a run, on its last pixel or on the first pixel of the next.
TEST_F(BlitFixture, LongRunsAndStartsInsideARun)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    // 600 opaque pixels (runs of 255, 255 and 90) followed by one partial pixel, so that the
    // run-length loop is taken.
    std::vector<uint32_t> px(601);
    // Each pixel carries its own index as its colour, so a walk that is off by one position gives
    // a wrong value at once. On 32 bits the index survives without rounding.
    for (int i = 0; i < 600; i++)
        px[size_t(i)] = 0xFF000000u | uint32_t(i);
    px[600] = 0x80FFFFFF;
    auto src = Source(601, 1, px);
    // The first run covers pixels 0 to 254 and the second 255 to 509. So 10 starts inside the
    // first run, 254 on its last pixel, 255 exactly on the second run and 300 inside that one, 45
    // pixels in.
    for (int start : {0, 10, 254, 255, 300}) {
        auto dest = Dest(601, 1, 0xFF000000);
        // The destination column and the source column both begin at start, so column x receives
        // source pixel x for each start.
        dest->BlitImage(*src, start, 0, Rect(start, 0, 601 - start, 1), Color::White, 0);
        for (int x = 0; x < 601; x++) {
            // Columns left of start keep the black fill, whose raw word is 0. Opaque pixels arrive
            // with their 0xFF alpha byte. The last pixel, half transparent white over black, gives
            // 0x80 in each colour channel and in the alpha byte.
            const uint32_t want = x < start ? 0 : x < 600 ? px[size_t(x)] : 0x80808080;
            ASSERT_EQ(dest->surface->RawPixel(x, 0), want) << "start " << start << " x " << x;
        }
    }
}

// Mirroring a strip one pixel wide changes nothing, so both directions must agree. The mirrored
// loop starts at the right-hand end of the rectangle, and an error of one there would pick the
// neighbouring column.
TEST_F(BlitFixture, OnePixelMirroredBlitEqualsThePlainBlit)
{
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        // The rectangle takes column 1 only: the partial 0x80F0E0D0 in the first row and the
        // opaque 0xFF808080 in the second. Their neighbours have other values, so reading the
        // wrong column shows.
        auto src = Source(3, 2, {0xFF102030, 0x80F0E0D0, 0xFF00FF00, 0x40FFFFFF, 0xFF808080, 0x00000000});
        for (int mode : {0, 1}) {
            auto plain = Dest(5, 3, 0xFF4080C0);
            auto mirrored = Dest(5, 3, 0xFF4080C0);
            plain->BlitImage(*src, 2, 1, Rect(1, 0, 1, 2), Color::White, mode);
            mirrored->BlitImageFlipped(*src, 2, 1, Rect(1, 0, 1, 2), Color::White, mode);
            for (int y = 0; y < 3; y++)
                EXPECT_EQ(Row(*mirrored, y, 5), Row(*plain, y, 5)) << layout.name << " mode " << mode;
        }
    }
}

// The mirrored loops go pixel by pixel through the plain formulas; the forward loops take
// whole runs (merged past the 255-pixel cap) through the row forms. Drawing a picture forward
// and its mirror image mirrored must give the same surface, on random pictures with long runs.
TEST_F(BlitFixture, RunLoopsMatchThePixelByPixelMirroredLoopOnRandomPictures)
{
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    const int w = 700, h = 3;
    std::vector<uint32_t> px(size_t(w) * h), flipped(px.size()), under(px.size());
    for (int y = 0; y < h; y++) {
        int x = 0;
        while (x < w) {
            // Runs of one alpha class, some longer than 255 pixels.
            const int n = std::min(w - x, int(rng() % 3 == 0 ? 260 + rng() % 200 : 1 + rng() % 40));
            // The alpha class is drawn once per run, while a partial run gets a new alpha for each
            // pixel. Neighbouring runs may draw the same class and so join into a longer one.
            const uint32_t kind = rng() % 3;
            for (int i = 0; i < n; i++, x++) {
                // Partial alpha stays within 1 to 254, since 0 and 255 belong to the other two
                // classes and would split the run.
                const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
                px[size_t(y * w + x)] = a << 24 | (rng() & 0xFFFFFF);
            }
        }
        // Each row is reversed by itself. Blitting this picture mirrored turns it round again, so
        // the result has to equal the forward blit of px.
        for (int i = 0; i < w; i++)
            flipped[size_t(y * w + i)] = px[size_t(y * w + w - 1 - i)];
    }
    // The pixels under the blit are opaque, as the destination needs for its surface, but of
    // random colour, so that the destination's share of each blend is tested too.
    for (uint32_t& u : under)
        u = 0xFF000000u | (rng() & 0xFFFFFF);
    // White, equal channels below full, white with reduced alpha, a general colour with reduced
    // alpha, and a colour with a zero channel: each may lead the forward loops to a different row
    // form.
    const Color colours[] = {Color::White, Color(128, 128, 128, 255), Color(255, 255, 255, 100),
                             Color(200, 150, 100, 200), Color(255, 128, 0, 255)};
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format, w, h), 0) << layout.name;
        auto src = Source(w, h, px);
        auto mirrorSrc = Source(w, h, flipped);
        for (const Color& c : colours)
            for (int mode : {0, 1}) {
                // Both destinations start from the same random pixels, so a difference can only
                // come from the two draws.
                auto forward = DestOf(w, h, under), mirrored = DestOf(w, h, under);
                forward->BlitImage(*src, 0, 0, Rect(0, 0, w, h), c, mode);
                mirrored->BlitImageFlipped(*mirrorSrc, 0, 0, Rect(0, 0, w, h), c, mode);
                for (int y = 0; y < h; y++)
                    ASSERT_EQ(Row(*forward, y, w), Row(*mirrored, y, w))
                        << layout.name << " mode " << mode << " colour " << c.red << "," << c.green << "," << c.blue
                        << "," << c.alpha << " row " << y;
            }
    }
}

// Narrow sources (glyphs) take whole-row forms; the pixel-by-pixel mirrored loop is the
// reference for every width up to past the limit, at odd places in the source.
TEST_F(BlitFixture, NarrowSourcesMatchThePixelByPixelMirroredLoop)
{
    std::mt19937 rng(11);
    const int w = 200, h = 4;
    std::vector<uint32_t> px(size_t(w) * h), flipped(px.size()), under(px.size());
    for (size_t i = 0; i < px.size(); i++) {
        // The class is chosen anew for each pixel, about a quarter transparent, a quarter opaque
        // and half partial, so a narrow strip mixes them closely instead of holding long runs.
        const uint32_t kind = rng() % 4;
        const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
        px[i] = a << 24 | (rng() & 0xFFFFFF);
    }
    for (int y = 0; y < h; y++)
        for (int i = 0; i < w; i++)
            flipped[size_t(y * w + i)] = px[size_t(y * w + w - 1 - i)];
    for (uint32_t& u : under)
        u = 0xFF000000u | (rng() & 0xFFFFFF);
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format, w, h), 0) << layout.name;
        auto src = Source(w, h, px);
        auto mirrorSrc = Source(w, h, flipped);
        // Each width gets its own pair of draws four rows high, and whole rows of the surface are
        // compared, so a form that writes past its width is caught as well.
        for (int width = 1; width <= 60; width++) {
            // The remainder keeps both starts below w - width, so the strip stays inside the
            // picture and the surface. For width 10, sx = 370 % 190 = 180 and dx = 530 % 190 =
            // 150.
            const int sx = (width * 37) % (w - width), dx = (width * 53) % (w - width);
            auto forward = DestOf(w, h, under), mirrored = DestOf(w, h, under);
            forward->BlitImage(*src, dx, 0, Rect(sx, 0, width, h), Color::White, 0);
            // In the reversed picture, columns sx to sx + width - 1 lie at w - sx - width. With sx
            // 180 and width 10 that is column 10, where columns 10 to 19 hold the original 189
            // down to 180; the mirrored draw puts 180 first again.
            mirrored->BlitImageFlipped(*mirrorSrc, dx, 0, Rect(w - sx - width, 0, width, h), Color::White, 0);
            for (int y = 0; y < h; y++)
                ASSERT_EQ(Row(*forward, y, w), Row(*mirrored, y, w)) << layout.name << " width " << width << " row " << y;
        }
    }
}

// The filtered stretch onto a surface streams its rows through the run loops; it must give
// what blitting the whole stretched picture (made on transparent black) gives.
TEST_F(BlitFixture, SmoothStretchMatchesBlittingTheStretchedPicture)
{
    std::mt19937 rng(8);
    // The sizes have no common factor, so the scale factors are uneven and the filter samples at
    // many different fractions.
    const int sw = 23, sh = 17, w = 61, h = 40;
    std::vector<uint32_t> px(size_t(sw) * sh), under(size_t(w) * h);
    for (uint32_t& p : px) {
        // A third of the pixels is transparent, a third opaque and the rest random, so the
        // stretched rows contain skipped, copied and blended stretches.
        const uint32_t pick = rng() % 3;
        p = (pick == 0 ? 0u : pick == 1 ? 255u : rng() % 256) << 24 | (rng() & 0xFFFFFF);
    }
    for (uint32_t& u : under)
        u = 0xFF000000u | (rng() & 0xFFFFFF);
    const Color colours[] = {Color::White, Color(200, 150, 100, 200), Color(128, 128, 128, 255)};
    // From a 19 by 15 source area, the first target enlarges and lies wholly inside the clip, the
    // second reaches past it on the left and right (columns -7 to 62 against 0 to 57), and the
    // third shrinks.
    const Rect dests[] = {Rect(3, 2, 50, 33), Rect(-7, 5, 70, 20), Rect(10, 10, 12, 9)};
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format, w, h), 0) << layout.name;
        auto src = Source(sw, sh, px);
        for (const Color& c : colours)
            for (int mode : {0, 1})
                for (const Rect& to : dests) {
                    // streamed takes the path under test; whole starts from the same pixels and
                    // receives the reference picture.
                    auto streamed = std::make_unique<DDImage>(display);
                    streamed->SetPixels(under.data(), w, h, true);
                    ASSERT_TRUE(streamed->CreateSurfaceFromPixels());
                    auto whole = std::make_unique<DDImage>(display);
                    whole->SetPixels(under.data(), w, h, true);
                    ASSERT_TRUE(whole->CreateSurfaceFromPixels());
                    // The source area leaves out a border of the picture, and the clip ends three
                    // columns before the surface does, so the clip and not the surface edge
                    // decides the right-hand cut.
                    const Rect from(2, 1, sw - 4, sh - 2), clip(0, 0, w - 3, h);
                    streamed->BlitImageStretched(*src, to, from, clip, c, mode, false);
                    Rect cut;
                    Fw::RectDouble area;
                    // The mapping gives the visible part of the target in cut and the fractional
                    // source area that fills it in area. The clip is first cut to the surface, as
                    // the reference picture is only as large as cut.
                    ASSERT_TRUE(MemoryImage::StretchMapping(to, from, Rect::Intersection(clip, Rect(0, 0, w, h)), cut,
                                                            area));
                    MemoryImage picture(app.get());
                    picture.Allocate(cut.width, cut.height);
                    picture.StretchSmoothArea(*src, area, Rect(0, 0, cut.width, cut.height));
                    // The colour and mode are applied here and not in the stretch, so the
                    // reference filters first and blends afterwards.
                    whole->BlitImage(picture, cut.x, cut.y, Rect(0, 0, cut.width, cut.height), c, mode);
                    for (int y = 0; y < h; y++)
                        ASSERT_EQ(Row(*streamed, y, w), Row(*whole, y, w))
                            << layout.name << " mode " << mode << " colour " << c.red << " row " << y;
                }
    }
}

// The rotated loop of a palettised source goes pixel by pixel; the plain source's loop may
// take eight pixels at once. The same picture in both forms must draw the same.
TEST_F(BlitFixture, RotatedWideLoopMatchesThePixelLoop)
{
    std::mt19937 rng(21);
    const int sw = 61, sh = 47, w = 90, h = 80;
    // At most 256 different colours may occur for the picture to fit a byte-indexed palette. With
    // 200 the conversion below can keep each colour exactly, and both sources hold the same
    // picture.
    std::vector<uint32_t> palette(200);
    for (uint32_t& c : palette) {
        const uint32_t pick = rng() % 3;
        c = (pick == 0 ? 0u : pick == 1 ? 255u : rng() % 256) << 24 | (rng() & 0xFFFFFF);
    }
    std::vector<uint32_t> px(size_t(sw) * sh), under(size_t(w) * h);
    for (uint32_t& p : px)
        p = palette[rng() % palette.size()];
    // Whole random words, including the top byte: they go straight into the surface below and not
    // through an ARGB image.
    for (uint32_t& u : under)
        u = rng();
    for (const Layout& layout : Layouts()) {
        if (std::string(layout.name) == "444")
            continue; // the mask form has no wide loop
        // Cuts the random word to the size of a surface pixel: 0x12345678 becomes 0x5678 on the
        // 16-bit layouts.
        const uint32_t wordMask = layout.format.rgbBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format, w, h), 0) << layout.name;
        auto plain = Source(sw, sh, px);
        auto indexed = Source(sw, sh, px);
        ASSERT_TRUE(indexed->ConvertToPalette());
        // Angles in radians: none, a small turn, one the other way, and nearly half a turn, so
        // that the source is walked in different directions along a destination row.
        for (double angle : {0.0, 0.37, -1.2, 2.9}) {
            auto a = Dest(w, h, 0xFF000000);
            auto b = Dest(w, h, 0xFF000000);
            // Writing raw words also fills bits that carry no colour, such as the top bit of 5-5-5
            // and the top byte on 32 bits. Row compares them too, so both loops must treat those
            // bits alike.
            for (auto* d : {a.get(), b.get()})
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++)
                        d->surface->SetRawPixel(x, y, under[size_t(y * w + x)] & wordMask);
            // The fractional position makes the samples fall between source pixels, and the source
            // rectangle is inset on three sides while its last row is the last row of the picture.
            a->BlitImageRotated(*plain, 12.25f, 9.5f, Rect(1, 2, sw - 3, sh - 2), Rect(0, 0, w, h), Color::White, 0,
                                angle, 30.0f, 20.0f);
            b->BlitImageRotated(*indexed, 12.25f, 9.5f, Rect(1, 2, sw - 3, sh - 2), Rect(0, 0, w, h), Color::White, 0,
                                angle, 30.0f, 20.0f);
            for (int y = 0; y < h; y++)
                ASSERT_EQ(Row(*a, y, w), Row(*b, y, w)) << layout.name << " angle " << angle << " row " << y;
        }
    }
}

TEST_F(BlitFixture, BlitsReachingPastTheSurfaceAreCut)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    // Four different colours make the order readable. The white pixel falls on column -1 and is
    // cut. The half-transparent red lands on black as 0x80 >> 3 = 16, and 16 << 11 = 0x8000.
    auto src = Source(4, 1, {0xFF0000FF, 0x80FF0000, 0xFF00FF00, 0xFFFFFFFF});
    auto dest = Dest(3, 1, 0xFF000000);
    // Columns -1 and 3 lie outside; only the middle three source pixels land.
    dest->BlitImageFlipped(*src, -1, 0, Rect(0, 0, 4, 1), Color::White, 0);
    // Mirrored: destination -1..2 receive source 3, 2, 1, 0.
    EXPECT_EQ(Row(*dest, 0, 3), (std::vector<uint32_t>{0x07E0, 0x8000, 0x001F}));
}

// With palette drawing switched on, an opaque pixel is no longer copied but blended with a weight
// just below one, so white arrives slightly darker than in a plain blit.
TEST_F(BlitFixture, PaletteDrawingBlendsStraightColour)
{
    struct Case {
        DDPIXELFORMAT format;
        uint32_t want;
    };
    // Alpha 255 white onto black: 5-6-5 stops 1/32 short (5-bit alpha 31).
    const std::vector<Case> cases = {{PixelFormat565(), 0xF7BE}, {PixelFormat555(), 0x7BDE}, {PixelFormat32(), 0xFEFEFE}};
    for (const Case& c : cases) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(c.format), 0);
        auto src = Source(2, 1, {0xFFFFFFFF, 0x00FFFFFF});
        // The switch belongs to the source image and has to be set before the blit that should use
        // it.
        src->SetPaletteDrawing(true);
        auto dest = Dest(2, 1, 0xFF000000);
        dest->BlitImage(*src, 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
        // On 5-6-5 a full channel of 31 weighted 31/32 gives 30 and the green 63 gives 61, so the
        // word is 30 << 11 | 61 << 5 | 30 = 0xF7BE. On 32 bits (255 * 255) >> 8 = 254, which is
        // 0xFE.
        EXPECT_EQ(dest->surface->RawPixel(0, 0), c.want);
        EXPECT_EQ(dest->surface->RawPixel(1, 0), 0u) << "alpha 0 leaves the pixel";
    }
}

// BlitImageF uses the rotated loop at angle 0. The box has uneven borders there, and its weights
// stop short of one; both are fixed results that other drawing may depend on.
TEST_F(BlitFixture, RotatedAtAngleZeroKeepsItsEdgesAndCeiling)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto src = Source(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    auto dest = Dest(6, 6, 0xFF000000);
    dest->BlitImageF(*src, 1.0f, 1.0f, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, 0);
    // Columns 2..3 and rows 1..3 of the box are drawn; an opaque 255 arrives as 253.
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            const bool drawn = x >= 2 && x <= 3 && y >= 1 && y <= 3;
            // The value follows from two roundings: the weight is (255 * 0xFFFE) >> 16 = 254, and
            // the channel (255 * 254) >> 8 = 253, or 0xFD. Outside the drawn part the word stays
            // 0.
            EXPECT_EQ(dest->surface->RawPixel(x, y), drawn ? 0xFDFDFDu : 0u) << x << "," << y;
        }
}

// The rotated loop samples between neighbouring pixels, and a source one pixel wide has no second
// column to pair with, so nothing is drawn at any of the angles or in either mode.
TEST_F(BlitFixture, RotatedOnePixelWideSourceDrawsNothing)
{
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        auto src = Source(1, 4, std::vector<uint32_t>(4, 0xFFFFFFFF));
        auto dest = Dest(8, 8, 0xFF000000);
        // The eight draws all go onto the same destination, and one check at the end covers them:
        // a single written pixel would remain visible on the black.
        for (double angle : {0.0, 0.5, 1.5707963267948966, 3.0})
            for (int mode : {0, 1})
                dest->BlitImageRotated(*src, 3.0f, 2.0f, Rect(0, 0, 1, 4), Rect(0, 0, 8, 8), Color::White, mode,
                                       angle, 0.5f, 2.0f);
        for (int y = 0; y < 8; y++)
            EXPECT_EQ(Row(*dest, y, 8), std::vector<uint32_t>(8, 0u)) << layout.name;
    }
}

// The colours 1 to 6 number the source pixels, so each expected row reads directly as a list of
// source columns.
TEST_F(BlitFixture, NearestStretchRepeatsAndSkipsPixels)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto src = Source(6, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    auto dest = Dest(6, 2, 0xFF000000);
    // Doubling: every pixel twice, every row twice.
    dest->BlitImageStretched(*src, Rect(0, 0, 6, 2), Rect(0, 0, 3, 1), Rect(0, 0, 6, 2), Color::White, 0, true);
    const std::vector<uint32_t> twice = {0xFF000001, 0xFF000001, 0xFF000002, 0xFF000002, 0xFF000003, 0xFF000003};
    EXPECT_EQ(Row(*dest, 0, 6), twice);
    EXPECT_EQ(Row(*dest, 1, 6), twice);
    // Shrinking by 3: every third pixel, starting with the first.
    auto small = Dest(2, 1, 0xFF000000);
    small->BlitImageStretched(*src, Rect(0, 0, 2, 1), Rect(0, 0, 6, 1), Rect(0, 0, 2, 1), Color::White, 0, true);
    EXPECT_EQ(Row(*small, 0, 2), (std::vector<uint32_t>{0xFF000001, 0xFF000004}));
    // Mirrored with the left half clipped away: the right-hand part of the source is dropped.
    auto mirrored = Dest(6, 1, 0xFF000000);
    mirrored->BlitImageStretchedFlipped(*src, Rect(0, 0, 6, 1), Rect(0, 0, 6, 1), Rect(3, 0, 3, 1), Color::White,
                                        0, true);
    // Without the clip, column x would show source pixel 5 - x. Columns 3 to 5 thus get pixels 2,
    // 1 and 0, whose colours are 3, 2 and 1, while the clipped columns keep the fill word 0.
    EXPECT_EQ(Row(*mirrored, 0, 6),
              (std::vector<uint32_t>{0, 0, 0, 0xFF000003, 0xFF000002, 0xFF000001}));
}

// Coverage scales the weight s of the fill colour, and the destination keeps 256 - s.
TEST_F(BlitFixture, CoverageWeights)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto dest = Dest(3, 1, 0xFF204060);
    const uint8_t mask[3] = {0, 255, 128};
    // The fields of a span are its row, its first column and its width, in that order.
    Fw::Span span{0, 0, 3};
    // The last argument is the length of a mask row: 3 for this single row, 40 for the 40 by 40
    // mask further down.
    dest->FillSpansCoverage(&span, 1, Color{255, 255, 255, 255}, 0, mask, 0, 0, 3);
    // Coverage 0: unchanged. 255 at alpha 255: s = 255, the destination keeps weight 1
    // (white in the display format is 0xFE per channel: (mask * 255) >> 8).
    EXPECT_EQ(dest->surface->RawPixel(0, 0), 0x204060u);
    // The channel is (0xFE * 255) >> 8 = 0xFD, and the destination's share (0x20 * 1) >> 8 rounds
    // down to nothing.
    EXPECT_EQ(dest->surface->RawPixel(1, 0), 0xFDFDFDu);
    // 128: s = 128, halfway between destination and 0xFE.
    EXPECT_EQ(dest->surface->RawPixel(2, 0), 0x8F9FAFu);
}

// Without a surface the mirrored draws work on the image's own memory. They are compared with an
// unmirrored memory blit of a source reversed by hand.
TEST_F(BlitFixture, MirroredBlitOntoAnImageWithoutSurfaceDraws)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    // Partial alpha keeps the destination without a surface.
    auto dest = std::make_unique<DDImage>(display);
    // Half-transparent black: it makes the destination stay in memory and still adds no colour of
    // its own to the result.
    std::vector<uint32_t> px(2, 0x80000000);
    dest->SetPixels(px.data(), 2, 1, true);
    auto src = Source(2, 1, {0xFFFF0000, 0xFF0000FF});
    dest->BlitImageFlipped(*src, 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
    // If the draw had built a surface, the comparison below would no longer test the memory path.
    ASSERT_FALSE(dest->surface);
    // The same as the memory blit of the mirrored picture.
    MemoryImage reference(app.get());
    reference.SetPixels(px.data(), 2, 1, true);
    auto mirrored = Source(2, 1, {0xFF0000FF, 0xFFFF0000});
    reference.BlitImage(*mirrored, 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
    const uint32_t* out = dest->GetPixels();
    EXPECT_EQ(out[0], reference.GetPixels()[0]);
    EXPECT_EQ(out[1], reference.GetPixels()[1]);
    // The mask covers red and green. Both are zero in the first pixel only when blue, the second
    // source pixel, has come first.
    EXPECT_EQ(out[0] & 0x00FFFF00u, 0u);

    // The mirrored stretch likewise: doubled, blue first.
    auto wide = std::make_unique<DDImage>(display);
    std::vector<uint32_t> four(4, 0x80000000);
    wide->SetPixels(four.data(), 4, 1, true);
    MemoryImage wideReference(app.get());
    wideReference.SetPixels(four.data(), 4, 1, true);
    // Two source pixels over four columns, mirrored: blue, blue, red, red. The last two checks
    // look at the outer columns, where the first has no red or green and the last no green or
    // blue.
    wide->BlitImageStretchedFlipped(*src, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, true);
    wideReference.BlitImageStretched(*mirrored, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0,
                                     true);
    ASSERT_FALSE(wide->surface);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(wide->GetPixels()[i], wideReference.GetPixels()[i]) << i;
    EXPECT_EQ(wide->GetPixels()[0] & 0x00FFFF00u, 0u);
    EXPECT_EQ(wide->GetPixels()[3] & 0x0000FFFFu, 0u);
}

} // namespace

namespace {

// Once the screen image is a 3D target, a blit onto it goes through the renderer and reaches the
// draw surface only with the next Redraw.
TEST_F(BlitFixture, OnTheThreeDDrawSurfaceTheRendererDraws)
{
    // Has to be in place before InitWindowed and to live until the end of the test, since the
    // display's renderer is created and used on top of it. is3D is likewise set before the
    // initialisation.
    platform::ScopedD3DSystem d3d;
    display->is3D = true;
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    ASSERT_NE(display->renderer, nullptr);
    DDImage& screen = *display->screenImage;
    ASSERT_TRUE(screen.Is3DTarget());
    auto src = Source(4, 4, std::vector<uint32_t>(16, 0xFF00FF00));
    screen.BlitImage(*src, 3, 2, Rect(0, 0, 4, 4), Color::White, 0);
    // Shows that the draw opened a scene in the renderer instead of writing to the surface by
    // software.
    EXPECT_TRUE(display->renderer->sceneBegun);
    EXPECT_TRUE(src->usedAsSource);
    EXPECT_TRUE(display->Redraw(nullptr));
    // The picture covers columns 3 to 6 and rows 2 to 5, so (4, 3) lies inside it and (0, 0)
    // outside. The top byte is masked off because only the colour matters here.
    EXPECT_EQ(display->drawSurface->PixelARGB(4, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(display->drawSurface->PixelARGB(0, 0) & 0xFFFFFF, 0u);
}

} // namespace

namespace {

// Results of the rotated loop (at angle 0, one sample with weight (alpha * 0xFFFE) >> 16)
// and of the nearest-neighbour loop (1:1) for the four colour/mode combinations: white,
// tint (255, 0, 128, 255), additive white, additive (255, 128, 0, 255).
struct LoopCase {
    const char* layout;
    // The outer index follows kCombos, the inner one the checked pixels: two for the rotated loop,
    // three for the nearest-neighbour loop.
    std::vector<std::vector<uint32_t>> want;  // per combination
};

const Color kTint{255, 0, 128, 255};
const Color kWarm{255, 128, 0, 255};
// The tables below list their results in this order, so a change here means rearranging both of
// them.
const std::pair<Color, int> kCombos[4] = {{Color::White, 0}, {kTint, 0}, {Color::White, 1}, {kWarm, 1}};

TEST_F(BlitFixture, RotatedLoopsAreBitExactOnEveryLayout)
{
    // Traced for white on 32 bits: the opaque pixel has weight 254, so red is (0x10 * 254) >> 8 =
    // 0x0F plus (0x40 * 2) >> 8 = 0. The pixel with alpha 0x80 has weight 127: (0xF0 * 127) >> 8 =
    // 0x77 plus (0x40 * 129) >> 8 = 0x20 gives 0x97.
    const std::vector<LoopCase> cases = {
        {"565", {{0x08E5, 0x9578}, {0x0802, 0x9212}, {0x44FD, 0xAF7F}, {0x4478, 0xADB8}}},
        {"555", {{0x0465, 0x4AB8}, {0x0402, 0x4912}, {0x227D, 0x57BF}, {0x2238, 0x56D8}}},
        {"32", {{0x0F2030, 0x97AFC7}, {0x0F0119, 0x964194}, {0x4E9FEF, 0xB6EEFF}, {0x4E8FC0, 0xB6B7C0}}},
        {"444", {{0x0120, 0x9AC0}, {0x0010, 0x9490}, {0x49E0, 0xAEF0}, {0x48C0, 0xABC0}}},
    };
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        // Column 1 carries the samples; the transparent neighbours weigh nothing.
        auto src = Source(3, 3, {0, 0xFF102030, 0, 0, 0x80F0E0D0, 0, 0, 0, 0});
        for (const LoopCase& c : cases) {
            if (std::string(c.layout) != layout.name)
                continue;
            for (int k = 0; k < 4; k++) {
                auto dest = Dest(3, 3, 0xFF4080C0);
                // The untouched word in this layout, the reference for the pixels that must not be
                // drawn.
                const uint32_t before = dest->surface->RawPixel(0, 0);
                dest->BlitImageF(*src, 0.0f, 0.0f, Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), kCombos[k].first,
                                 kCombos[k].second);
                EXPECT_EQ(dest->surface->RawPixel(1, 0), c.want[size_t(k)][0]) << c.layout << " combo " << k;
                EXPECT_EQ(dest->surface->RawPixel(1, 1), c.want[size_t(k)][1]) << c.layout << " combo " << k;
                // Edge columns and the last row are not drawn at angle 0.
                for (int y = 0; y < 3; y++) {
                    EXPECT_EQ(dest->surface->RawPixel(0, y), before);
                    EXPECT_EQ(dest->surface->RawPixel(2, y), before);
                }
                EXPECT_EQ(dest->surface->RawPixel(1, 2), before);
            }
        }
    }
}

TEST_F(BlitFixture, NearestStretchLoopsAreBitExactOnEveryLayout)
{
    // These values are close to those of the run-length loops but not interchangeable: the tinted
    // opaque pixel keeps red 0x10 here, where BlitImage gives 0x0F. Additive white on 32 bits
    // gives 0x40 + 0x78 = 0xB8 and 0x80 + 0x70 = 0xF0, while 0xC0 + 0x68 exceeds the range and
    // stops at 0xFF.
    const std::vector<LoopCase> cases = {
        {"565", {{0x1106, 0x4418, 0x9D99}, {0x1003, 0x4418, 0x9212}, {0x551E, 0x4418, 0xBF9F}, {0x4C98, 0x4418, 0xB5D8}}},
        {"555", {{0x0886, 0x2218, 0x4ED9}, {0x0803, 0x2218, 0x4912}, {0x2A9E, 0x2218, 0x5FDF}, {0x2658, 0x2218, 0x5AF8}}},
        {"32",
         {{0xFF102030, 0x4080C0, 0x8098B0C8},
          {0x100018, 0x4080C0, 0x974094},
          {0x50A0F0, 0x4080C0, 0xB8F0FF},
          {0x4F90C0, 0x4080C0, 0xB7B8C0}}},
        {"444", {{0x1230, 0x48C0, 0x9BC0}, {0x1010, 0x48C0, 0x8490}, {0x5AF0, 0x48C0, 0xBFF0}, {0x49C0, 0x48C0, 0xABC0}}},
    };
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        auto src = Source(3, 1, {0xFF102030, 0x00FFFFFF, 0x80F0E0D0});
        for (const LoopCase& c : cases) {
            if (std::string(c.layout) != layout.name)
                continue;
            for (int k = 0; k < 4; k++) {
                auto dest = Dest(3, 1, 0xFF4080C0);
                dest->BlitImageStretched(*src, Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), kCombos[k].first,
                                         kCombos[k].second, true);
                EXPECT_EQ(Row(*dest, 0, 3), c.want[size_t(k)]) << c.layout << " combo " << k;
                auto mirrored = Dest(3, 1, 0xFF4080C0);
                mirrored->BlitImageStretchedFlipped(*src, Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 3, 1),
                                                    kCombos[k].first, kCombos[k].second, true);
                const std::vector<uint32_t>& w = c.want[size_t(k)];
                // Reversing the forward result is enough, since at 1:1 mirroring changes the order
                // of the pixels but not their values.
                EXPECT_EQ(Row(*mirrored, 0, 3), (std::vector<uint32_t>{w[2], w[1], w[0]})) << c.layout;
            }
        }
    }
}

TEST_F(BlitFixture, PlainCopyKeepsTransparentPixelsAndPalettisedSourcesMatch)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    // Only opaque and fully transparent pixels, so there is nothing to blend: each pixel is either
    // copied or skipped.
    const std::vector<uint32_t> px = {0xFFFF0000, 0x00000000, 0xFF0000FF, 0xFF00FF00};
    auto src = Source(4, 1, px);
    auto palettised = Source(4, 1, px);
    ASSERT_TRUE(palettised->ConvertToPalette());
    for (MemoryImage* s : {src.get(), palettised.get()}) {
        // The destination is white, so the skipped second pixel shows as 0xFFFF; copying its black
        // would give 0.
        auto dest = Dest(4, 1, 0xFFFFFFFF);
        dest->BlitImage(*s, 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
        EXPECT_EQ(Row(*dest, 0, 4), (std::vector<uint32_t>{0xF800, 0xFFFF, 0x001F, 0x07E0}));
        // The memory copies are gone; the surface holds the picture.
        EXPECT_EQ(dest->PixelData(), nullptr);
    }
}

// The raw words tell which pixels were written: copied ones have 0xFF in the top byte, and
// untouched ones keep the zero byte of the fill.
TEST_F(BlitFixture, PlainCopyOnThirtyTwoBitsKeepsTheSourceAlphaByte)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto src = Source(3, 2, {0xFF123456, 0xFF654321, 0xFF0000FF, 0xFFABCDEF, 0xFF010203, 0xFF000000});
    auto dest = Dest(4, 3, 0xFF808080);
    // Takes columns 1 and 2 of both source rows and puts them at (1, 1), which leaves a border of
    // untouched pixels above and on both sides.
    dest->BlitImage(*src, 1, 1, Rect(1, 0, 2, 2), Color::White, 0);
    EXPECT_EQ(Row(*dest, 0, 4), (std::vector<uint32_t>(4, 0x808080)));
    EXPECT_EQ(Row(*dest, 1, 4), (std::vector<uint32_t>{0x808080, 0xFF654321, 0xFF0000FF, 0x808080}));
    EXPECT_EQ(Row(*dest, 2, 4), (std::vector<uint32_t>{0x808080, 0xFF010203, 0xFF000000, 0x808080}));
}

TEST_F(BlitFixture, MatrixAndTriangleBlitsDrawOnTheSurface)
{
    for (const Layout& layout : Layouts()) {
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        auto src = Source(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
        auto dest = Dest(8, 8, 0xFF000000);
        const uint32_t black = dest->surface->RawPixel(0, 0);
        // Identity matrix, quad centred on (4, 4), in additive mode (drawn as normal).
        dest->BlitImageMatrix(*src, 4.0f, 4.0f, Fw::Matrix3x3(), Rect(0, 0, 8, 8), Color::White, 1, Rect(0, 0, 4, 4),
                              false);
        const bool writer = std::string(layout.name) != "444";
        // The 4-4-4 layout has no rasteriser writer and is left alone.
        EXPECT_EQ(dest->surface->RawPixel(4, 4) != black, writer) << layout.name;
        EXPECT_EQ(dest->surface->RawPixel(0, 0), black) << layout.name;

        auto tri = Dest(8, 8, 0xFF000000);
        // A right triangle with its corner at the origin and sides of 7 pixels, showing the half
        // of the texture next to that corner. Pixel (2, 2) lies well inside, (7, 7) beyond the
        // slanted side.
        Fw::TexturedVertex v[3];
        v[0].x = 0.0f; v[0].y = 0.0f; v[0].u = 0.0f; v[0].v = 0.0f;
        v[1].x = 7.0f; v[1].y = 0.0f; v[1].u = 1.0f; v[1].v = 0.0f;
        v[2].x = 0.0f; v[2].y = 7.0f; v[2].u = 0.0f; v[2].v = 1.0f;
        tri->BlitTriangles(*src, v, 1, Rect(0, 0, 8, 8), Color::White, 1, 0.5f, 0.5f, false);
        EXPECT_EQ(tri->surface->RawPixel(2, 2) != black, writer) << layout.name;
        EXPECT_EQ(tri->surface->RawPixel(7, 7), black) << layout.name;
    }
}

// Over black, a blend leaves exactly the weighted source colour, so an additive draw of a
// shape must add per channel (saturating) what the normal draw of it leaves on black.
TEST_F(BlitFixture, AdditiveMatrixAndTriangleBlitsAddWhatTheNormalDrawLeavesOnBlack)
{
    std::vector<uint32_t> partial(64);
    // The alpha rises from 0 to 252 in steps of 4 over the 64 pixels, so the draw contains nearly
    // the whole range of weights.
    for (size_t i = 0; i < partial.size(); ++i)
        partial[i] = (uint32_t(i * 4) << 24) | 0x00C08040u;
    struct Case {
        const char* name;
        std::vector<uint32_t> source;
        Color color;
        bool bilinear;
    };
    const std::vector<Case> cases = {
        {"opaque", std::vector<uint32_t>(64, 0xFF90A0B0), Color::White, false},
        {"partial alpha", partial, Color::White, false},
        {"tinted", std::vector<uint32_t>(64, 0xFFF0F0F0), Color(255, 128, 0, 200), false},
        {"bilinear", partial, Color::White, true},
    };
    // Scaled unevenly and turned, so that the edges cross the pixel grid at a slant and many
    // border pixels depend on the exact coverage rule.
    Fw::Matrix3x3 turn;
    turn.Scale(1.5f, 1.25f);
    turn.Rotate(0.5f);
    for (const Layout& layout : Layouts()) {
        if (std::string(layout.name) == "444")
            continue; // no rasteriser writer
        for (const Case& c : cases) {
            RecreateDisplay();
            ASSERT_EQ(InitWindowed(layout.format), 0);
            auto src = Source(8, 8, c.source);
            auto onBlack = Dest(20, 20, 0xFF000000);
            auto added = Dest(20, 20, 0xFF60A0E0);
            auto addedTri = Dest(20, 20, 0xFF60A0E0);
            // The word of the additive destination before drawing, to which the blend left on
            // black is added.
            const uint32_t grey = added->surface->RawPixel(0, 0);
            onBlack->BlitImageMatrix(*src, 9.5f, 10.0f, turn, Rect(1, 1, 18, 17), c.color, 0, Rect(0, 0, 8, 8),
                                     c.bilinear);
            added->BlitImageMatrix(*src, 9.5f, 10.0f, turn, Rect(1, 1, 18, 17), c.color, 1, Rect(0, 0, 8, 8),
                                   c.bilinear);
            Fw::TexturedVertex v[3];
            // Corners at fractional positions, for the same reason as the turned matrix. The
            // normal and additive draws share these vertices and must cover the same pixels.
            v[0] = {1.0f, 2.0f, 0.0f, 0.0f, 0};
            v[1] = {17.5f, 4.0f, 1.0f, 0.0f, 0};
            v[2] = {3.0f, 18.25f, 0.0f, 1.0f, 0};
            auto triBlack = Dest(20, 20, 0xFF000000);
            triBlack->BlitTriangles(*src, v, 1, Rect(0, 0, 20, 20), c.color, 0, 0.0f, 0.0f, c.bilinear);
            addedTri->BlitTriangles(*src, v, 1, Rect(0, 0, 20, 20), c.color, 1, 0.0f, 0.0f, c.bilinear);
            const uint32_t masks[3] = {layout.format.rBitMask, layout.format.gBitMask, layout.format.bBitMask};
            int covered = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    const std::pair<DDImage*, DDImage*> pairs[2] = {{onBlack.get(), added.get()},
                                                                    {triBlack.get(), addedTri.get()}};
                    for (const auto& [black, sum] : pairs) {
                        const uint32_t n = black->surface->RawPixel(x, y);
                        uint32_t want = 0;
                        // The sum is formed in place, one channel at a time, so a carry cannot
                        // reach the next channel, and the smaller of sum and mask is the saturated
                        // value. For blue in 5-6-5 with 28 underneath, adding 10 gives 38 and
                        // stops at 31.
                        for (uint32_t m : masks)
                            want |= std::min((grey & m) + (n & m), m);
                        // Counts pixels where the normal draw left some colour; bits outside the
                        // channel masks are ignored.
                        covered += (n & (masks[0] | masks[1] | masks[2])) != 0;
                        ASSERT_EQ(sum->surface->RawPixel(x, y) & (masks[0] | masks[1] | masks[2]), want)
                            << layout.name << " " << c.name << " at " << x << "," << y;
                    }
                }
            // Two draws that both left the surface alone would pass the comparison above, so a
            // minimum number of coloured pixels is required.
            EXPECT_GT(covered, 100) << layout.name << " " << c.name;
        }
    }
}

// The widget walk holds the surface's lock over its whole draw, and a matrix draw under a held
// lock passes by quads wholly off the clip without rasterising them: swept across every edge
// of the clip (outside, grazing, straddling, inside), the bytes equal the draw without the lock.
TEST_F(BlitFixture, MatrixBlitsUnderAHeldLockDrawTheBytesOfTheUnlockedDraw)
{
    std::vector<uint32_t> partial(16);
    // Alpha runs from 40 to 235, so each source pixel is partly transparent and an additional or
    // missing blend changes the result.
    for (size_t i = 0; i < partial.size(); ++i)
        partial[i] = (uint32_t(40 + i * 13) << 24) | 0x00C08040u;
    Fw::Matrix3x3 turn;
    turn.Scale(1.5f, 0.75f);
    turn.Rotate(0.4f);
    const struct {
        const char* name;
        Fw::Matrix3x3 matrix;
    } matrices[] = {{"plain", Fw::Matrix3x3()}, {"turned", turn}};
    // Columns 6 to 15 and rows 5 to 13 of a 24 by 24 surface, which leaves room on each side for a
    // quad to lie wholly outside the clip.
    const Rect clip(6, 5, 10, 9);
    for (const Layout& layout : Layouts()) {
        if (std::string(layout.name) == "444")
            continue; // no rasteriser writer
        RecreateDisplay();
        ASSERT_EQ(InitWindowed(layout.format), 0);
        auto src = Source(4, 4, partial);
        int drawn = 0, untouched = 0;
        for (const auto& m : matrices)
            for (int mode = 0; mode < 2; ++mode)
                for (int axis = 0; axis < 2; ++axis)
                    for (float at = 0.0f; at <= 22.0f; at += 0.25f) {
                        // One coordinate sweeps from 0 to 22 while the other stays at the centre
                        // of the clip, (11, 9.5), so each pass crosses two opposite edges. The
                        // step 0.25 is exact in a float, so the sweep really ends on 22.
                        const float x = axis == 0 ? at : 11.0f, y = axis == 1 ? at : 9.5f;
                        auto free = Dest(24, 24, 0xFF305070);
                        auto held = Dest(24, 24, 0xFF305070);
                        const uint32_t before = free->surface->RawPixel(0, 0);
                        free->BlitImageMatrix(*src, x, y, m.matrix, clip, Color::White, mode, Rect(0, 0, 4, 4),
                                              false);
                        // The lock is taken before the draw and released before the comparison;
                        // the other image gets the same draw without one.
                        ASSERT_TRUE(held->LockSurface());
                        held->BlitImageMatrix(*src, x, y, m.matrix, clip, Color::White, mode, Rect(0, 0, 4, 4),
                                              false);
                        held->UnlockSurface();
                        bool changed = false;
                        for (int py = 0; py < 24; ++py)
                            for (int px = 0; px < 24; ++px) {
                                ASSERT_EQ(held->surface->RawPixel(px, py), free->surface->RawPixel(px, py))
                                    << layout.name << " " << m.name << " mode " << mode << " at " << x << "," << y
                                    << " pixel " << px << "," << py;
                                changed = changed || free->surface->RawPixel(px, py) != before;
                            }
                        // Sorts each position by whether the unlocked draw changed any pixel. The
                        // two counts are checked after the sweep, as it would prove little if the
                        // quads had been only inside or only outside.
                        ++(changed ? drawn : untouched);
                    }
        // The sweep reaches both sides of every edge.
        EXPECT_GT(drawn, 50) << layout.name;
        EXPECT_GT(untouched, 50) << layout.name;
    }
}

// On a 3D target the spans are filled into a temporary image, which is then drawn at their place.
// The caller's spans are changed to that image's coordinates, so they can't be used again as
// screen positions.
TEST_F(BlitFixture, CoverageOnTheThreeDSurfaceMovesTheSpans)
{
    platform::ScopedD3DSystem d3d;
    display->is3D = true;
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    DDImage& screen = *display->screenImage;
    ASSERT_TRUE(screen.Is3DTarget());
    std::vector<uint8_t> mask(40 * 40, 255);
    Fw::Span span{10, 20, 5};
    screen.FillSpansCoverage(&span, 1, Color{255, 0, 0, 255}, 0, mask.data(), 0, 0, 40);
    // The span was passed as row 10, column 20 and comes back relative to its own top left corner,
    // with only the width unchanged.
    EXPECT_EQ(span.y, 0);
    EXPECT_EQ(span.x, 0);
    EXPECT_EQ(span.width, 5);
    EXPECT_TRUE(display->Redraw(nullptr));
    // The 5x1 temporary image lands at (20, 10).
    EXPECT_NE(display->drawSurface->PixelARGB(20, 10) & 0xFF0000, 0u);
    EXPECT_NE(display->drawSurface->PixelARGB(24, 10) & 0xFF0000, 0u);
    // The columns directly beside the span, 19 and 25, stay black: five columns from 20 are 20 to
    // 24.
    EXPECT_EQ(display->drawSurface->PixelARGB(19, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(display->drawSurface->PixelARGB(25, 10) & 0xFFFFFF, 0u);
}

} // namespace

namespace {

// A palettised image lives in memory, so a picture that exists only on the surface must be read
// back before the surface is dropped.
TEST_F(BlitFixture, PaletteConversionGivesUpTheSurface)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto image = Dest(2, 2, 0xFF336699);
    ASSERT_TRUE(image->surface);
    // A blit leaves the surface as the only copy; the conversion reads it back first.
    auto src = Source(1, 1, {0xFF0000FF});
    image->BlitImage(*src, 1, 1, Rect(0, 0, 1, 1), Color::White, 0);
    ASSERT_EQ(image->PixelData(), nullptr);
    EXPECT_TRUE(image->ConvertToPalette());
    EXPECT_FALSE(image->surface);
    ASSERT_TRUE(image->IsPalettised());
    const uint32_t* px = image->GetPixels();
    // The fill is stored on the surface without an alpha byte, and reading it back gives full
    // alpha again. Pixel 3 is (1, 1) in the 2 by 2 image and shows that the blit made before the
    // conversion was kept.
    EXPECT_EQ(px[0], 0xFF336699u);
    EXPECT_EQ(px[3], 0xFF0000FFu);
}

} // namespace

namespace {

TEST_F(BlitFixture, SourceWhosePictureCannotBeReadDrawsNothing)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    // A display image holding its picture only in a surface that may not be locked.
    auto source = Dest(2, 1, 0xFF112233);
    auto dot = Source(1, 1, {0xFF445566});
    // This blit is only there to drop the memory copy, as the next check confirms. noLock is set
    // afterwards, because drawing the dot still needs the surface.
    source->BlitImage(*dot, 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    ASSERT_EQ(source->PixelData(), nullptr);
    source->noLock = true;
    auto dest = Dest(2, 1, 0xFF000000);
    const Color tint{10, 20, 30, 128};
    // The calls go through the tinted, additive, mirrored, stretched and rotated paths in turn.
    // Each needs the source's pixels and has to return without drawing when it can't get them.
    dest->BlitImage(*source, 0, 0, Rect(0, 0, 2, 1), tint, 0);
    dest->BlitImage(*source, 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
    dest->BlitImageFlipped(*source, 0, 0, Rect(0, 0, 2, 1), tint, 0);
    dest->BlitImageStretched(*source, Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), tint, 0, true);
    dest->BlitImageRotated(*source, 0, 0, Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), tint, 0, 0.1, 1, 0);
    // One comparison for the five calls, since none of them may have touched the black
    // destination.
    EXPECT_EQ(Row(*dest, 0, 2), (std::vector<uint32_t>{0, 0}));
}

} // namespace

namespace {

// The transparent pixel has to leave the destination alone by either route, surface to surface or
// through memory. The place of the source decides which of the two is taken.
TEST_F(BlitFixture, SurfaceToSurfaceCopiesHonourTheColourKey)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    for (bool sourceInVideoMemory : {false, true}) {
        auto source = std::make_unique<DDImage>(display);
        const std::vector<uint32_t> px = {0xFFFF0000, 0x00000000, 0xFF0000FF};
        source->SetPixels(px.data(), 3, 1, true);
        // Set before CreateSurfaceFromPixels, since that call decides where the surface is placed.
        source->SetVideoMemory(sourceInVideoMemory);
        ASSERT_TRUE(source->CreateSurfaceFromPixels());
        auto dest = Dest(4, 1, 0xFFFFFFFF);
        // A destination locked by its caller stays locked across the Blt.
        ASSERT_TRUE(dest->LockSurface());
        dest->BlitImage(*source, 1, 0, Rect(0, 0, 3, 1), Color::White, 0);
        // If the copy needs the surface unlocked for a while, it must restore the lock with the
        // same count, or the UnlockSurface below would be one too many.
        EXPECT_EQ(dest->lockCount, 1);
        EXPECT_TRUE(dest->surface->IsLocked());
        dest->UnlockSurface();
        // The Blt copies surface values; the plain copy (video-memory source onto a
        // system-memory surface) writes the display-format words with their alpha byte.
        std::vector<uint32_t> row = Row(*dest, 0, 4);
        // The alpha byte differs between the two routes, so it is removed here and checked
        // separately below. The transparent source pixel falls on column 2, which stays white.
        for (uint32_t& v : row)
            v &= 0xFFFFFF;
        EXPECT_EQ(row, (std::vector<uint32_t>{0xFFFFFF, 0xFF0000, 0xFFFFFF, 0x0000FF}))
            << "video memory source " << sourceInVideoMemory;
        EXPECT_EQ(dest->surface->RawPixel(1, 0) >> 24, sourceInVideoMemory ? 0xFFu : 0u);
    }
}

} // namespace

namespace {

TEST_F(BlitFixture, FractionalBoxCountsColumnsDownAndRowsUp)
{
    ASSERT_EQ(InitWindowed(PixelFormat32()), 0);
    auto src = Source(20, 20, std::vector<uint32_t>(400, 0xFFFFFFFF));
    auto dest = Dest(16, 16, 0xFF000000);
    // Box (0.5, 0.5, 10.5, 10.5) after the clip: 10 columns (0..9) and 11 rows (0..10) are
    // considered; column 0 and row 0 fall before the first source pixel pair.
    dest->BlitImageF(*src, 0.5f, 0.5f, Rect(0, 0, 20, 20), Rect(0, 0, 11, 11), Color::White, 0);
    struct Probe {
        int x, y;
        bool drawn;
    };
    // The probes come in pairs around the borders: column 9 is the last one drawn and 10 is not,
    // row 10 is the last one drawn and 11 is not. The final two check that column 0 and row 0 stay
    // empty.
    const Probe probes[] = {{1, 1, true}, {9, 5, true}, {10, 5, false}, {5, 10, true},
                            {5, 11, false}, {0, 5, false}, {5, 0, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(dest->surface->RawPixel(p.x, p.y) != 0, p.drawn) << p.x << "," << p.y;
}

} // namespace

namespace {

// Clipping has to give an empty result here, without a wrapped sum that looks like a visible
// position.
TEST_F(BlitFixture, FarOffPositionsDrawNothing)
{
    ASSERT_EQ(InitWindowed(PixelFormat565()), 0);
    auto src = Source(2, 1, {0x80FFFFFF, 0xFFFFFFFF});
    auto dest = Dest(2, 1, 0xFF000000);
    // In the first position, adding the width of 2 to INT32_MAX - 1 no longer fits in 32 bits. The
    // last two lie directly beside the surface: from -2 the picture ends just before column 0, and
    // from 2 it begins just after the last column.
    const int positions[][2] = {{INT32_MAX - 1, 0}, {0, INT32_MIN + 1}, {-2, 0}, {2, 0}};
    for (const auto& p : positions) {
        dest->BlitImage(*src, p[0], p[1], Rect(0, 0, 2, 1), Color::White, 0);
        dest->BlitImageFlipped(*src, p[0], p[1], Rect(0, 0, 2, 1), Color::White, 1);
    }
    // The same overflow on the source side: the rectangle starts far outside the picture, and its
    // right edge doesn't fit in an int.
    dest->BlitImage(*src, 0, 0, Rect(INT32_MAX - 1, 0, 2, 1), Color::White, 0);
    EXPECT_EQ(Row(*dest, 0, 2), (std::vector<uint32_t>{0, 0}));
}

} // namespace
