// The vectorised blit paths against the plain per-pixel formulas on random input: the row
// forms of the surface loops against their records' per-pixel forms (and the generic mask
// forms), and the memory image's blits against scalar references written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/DDImageBlitPixels.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"

namespace {

using namespace Fw::blitpx;
using Fw::Color;
using Fw::MemoryImage;
using Fw::Rect;

// Random straight ARGB with every alpha class well represented.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n)
{
    std::vector<uint32_t> px(n);
    for (uint32_t& p : px) {
        const uint32_t rgb = rng() & 0xFFFFFF;
        // Half of the draws force alpha to 0 or 255, a quarter each, and the other half take any
        // value from 0 to 255. Drawn evenly, each of those two alphas would turn up about once in
        // 256 pixels, too rarely to exercise the copy and skip cases.
        const uint32_t pick = rng() % 4;
        const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256;
        p = a << 24 | rgb;
    }
    return px;
}

// Display-format words of a display, as the source caches hold them.
std::vector<uint32_t> DisplayWords(const std::vector<uint32_t>& argb,
                                   const Fw::DisplayChannels& channels = Fw::DisplayChannels::Default())
{
    // The pixels go in as a picture one row high, and the converted words are copied into a vector
    // before returning, so callers do not depend on the local image staying alive.
    MemoryImage img;
    img.SetPixels(argb.data(), int(argb.size()), 1, true);
    const uint32_t* q = img.GetDisplayFormatPixels(channels);
    return std::vector<uint32_t>(q, q + argb.size());
}

Fw::DisplayChannels Channels(uint32_t r, uint32_t g, uint32_t b)
{
    // The depth is fixed at 16 bits and the masks tell 5-6-5 from 5-5-5. Source words must be made
    // with the same channels as the row form under test, or the two sides would read different
    // layouts.
    Fw::DisplayChannels c;
    c.SetFormat(16, r, g, b);
    return c;
}

// 203 is 25 * 8 + 3, so a full row does not divide evenly into groups of 2, 4 or 8 pixels and
// leaves a tail.
constexpr int kLength = 203;

// Runs every row form over random lengths and offsets and checks each pixel against the
// per-pixel reference ref.Opaque / ref.Blend.
template <class Pix = uint32_t, class Op, class Ref>
void ExpectRowsMatch(const Op& op, const Ref& ref, uint32_t seed,
                     const Fw::DisplayChannels& channels = Fw::DisplayChannels::Default())
{
    // The generator is seeded by the caller, so a failing round comes out the same on every run.
    std::mt19937 rng(seed);
    const std::vector<uint32_t> q = DisplayWords(RandomPixels(rng, kLength), channels);
    for (int round = 0; round < 200; ++round) {
        // The start is 0 to 39 and the length 0 to kLength - at - 1, so the run ends inside the
        // buffer: at 39 the longest run is 163 pixels, ending before index 202. Empty runs can
        // occur and must change nothing.
        const int at = int(rng() % 40), n = int(rng() % uint32_t(kLength - at));
        std::vector<Pix> d(kLength);
        for (Pix& v : d)
            v = Pix(rng());
        for (bool opaque : {false, true}) {
            // Both copies start from the same random destination and are compared whole, so a row
            // form that writes before the start or past the end of its run fails as surely as one
            // that computes a wrong pixel.
            std::vector<Pix> got = d, want = d;
            if (opaque)
                op.OpaqueRow(got.data() + at, q.data() + at, n);
            else
                op.BlendRow(got.data() + at, q.data() + at, n);
            // The reference reads the untouched destination d, one pixel at a time, and its result
            // is cut to the pixel type before the comparison, as a store to the surface would be.
            for (int i = at; i < at + n; ++i)
                want[size_t(i)] = Pix(opaque ? ref.Opaque(d[size_t(i)], q[size_t(i)]) : ref.Blend(d[size_t(i)], q[size_t(i)]));
            ASSERT_EQ(got, want) << "round " << round << (opaque ? " opaque" : " blend") << " at " << at << " n " << n;
        }
    }
}

const Format& Format888()
{
    // The additive records keep a pointer to the format, so it has to outlive the temporaries
    // built from it; a function-local static is built on first use and stays for the whole run.
    static const Format fmt(Fw::DisplayChannels::Default(), 0xFF0000, 0xFF00, 0xFF);
    return fmt;
}

TEST(SurfaceRows, WhiteBlendAndCopyMatchThePixelForm)
{
    // The same record stands on both sides: its OpaqueRow and BlendRow are checked against its own
    // Opaque and Blend.
    ExpectRowsMatch(White32{}, White32{}, 1);
}

TEST(SurfaceRows, ColourFactorsMatchTheMaskForm)
{
    const Color colours[] = {Color(255, 255, 255, 128), Color(200, 150, 100, 200), Color(255, 0, 128, 255),
                             Color(1, 254, 77, 3), Color(90, 90, 90, 255)};
    uint32_t seed = 10;
    for (const Color& c : colours) {
        const Tint t(c);
        // The mask form gets the same tint values plus the three channel masks, so it can stand as
        // the reference for any layout; the 16-bit tests below use it with other masks.
        const ColourMask mask{{0xFF0000, 0xFF00, 0xFF}, {t.k[0], t.k[1], t.k[2]}, t.a};
        ExpectRowsMatch(Colour888{{t.k[0], t.k[1], t.k[2]}, t.a}, mask, seed++);
        // Grey32 is handed k[0] alone, so it can match the three-value mask form just where the
        // tint is grey. It is checked first against its own pixel form and then against the mask
        // form, which tells a row error from a formula error.
        if (t.Grey()) {
            ExpectRowsMatch(Grey32{t.k[0], t.a}, Grey32{t.k[0], t.a}, seed++);
            ExpectRowsMatch(Grey32{t.k[0], t.a}, mask, seed++);
        }
    }
}

TEST(SurfaceRows, AdditiveMatchesTheTableForm)
{
    // The reference goes through the format record, while the 8-8-8 row form takes no format at
    // all.
    ExpectRowsMatch(AddWhite888{}, AddWhite{&Format888()}, 20);
    const Color colours[] = {Color(255, 128, 0, 255), Color(200, 150, 100, 200), Color(255, 255, 255, 254)};
    uint32_t seed = 30;
    for (const Color& c : colours) {
        const Tint t(c);
        ExpectRowsMatch(AddColour888{{t.k[0], t.k[1], t.k[2]}}, AddColour{&Format888(), {t.k[0], t.k[1], t.k[2]}},
                        seed++);
    }
}

// Additive sprites on 8-8-8 go a whole row at a time: pixels the run loop skips (no colour)
// must come out untouched, alpha byte included.
TEST(SurfaceRows, WholeAdditiveRowsKeepWhatTheRunLoopSkips)
{
    std::mt19937 rng(24);
    const std::vector<uint32_t> q = DisplayWords(RandomPixels(rng, kLength));
    for (const Color& c : {Color::White, Color(200, 150, 100, 200), Color(255, 255, 255, 254)}) {
        const Tint t(c);
        const bool white = c == Color::White;
        // White is passed as 256 in all three places and its result is compared with AddWhite, so
        // 256 has to act as the factor that leaves a source channel unscaled. A factor of 255
        // would darken it slightly.
        const uint32_t k[3] = {white ? 256 : t.k[0], white ? 256 : t.k[1], white ? 256 : t.k[2]};
        const AddColour table{&Format888(), {k[0], k[1], k[2]}};
        // Every length from 0 to 195 is tried while the start cycles through 0 to 7. The furthest
        // run ends at 198, within the 203 pixels, so there is room behind it to catch an overrun.
        for (int n = 0; n <= kLength - 8; ++n) {
            const int at = n % 8;
            std::vector<uint32_t> d(kLength);
            for (uint32_t& v : d)
                v = rng();
            // The expected row starts as a copy of the destination, so pixels classed as Skip keep
            // all 32 random bits, the top byte included.
            std::vector<uint32_t> want = d;
            for (int i = at; i < at + n; ++i)
                if (table.Classify(q[size_t(i)]) != Skip)
                    want[size_t(i)] = white ? AddWhite{&Format888()}.Blend(d[size_t(i)], q[size_t(i)])
                                            : table.Blend(d[size_t(i)], q[size_t(i)]);
            Add888Rows(d.data() + at, q.data() + at, n, k[0], k[1], k[2], true);
            ASSERT_EQ(d, want) << n << " colour " << c.red;
        }
    }
}

TEST(SurfaceRows, SixteenBitWhiteBlendAndCopyMatchThePixelForm)
{
    const auto c565 = Channels(0xF800, 0x07E0, 0x1F), c555 = Channels(0x7C00, 0x03E0, 0x1F);
    ExpectRowsMatch<uint16_t>(WhitePacked<L565>{}, WhitePacked<L565>{}, 40, c565);
    // The 5-5-5 masks cover 0x7FFF, yet the random destination words may have bit 15 set. The row
    // form must treat that spare bit exactly as the pixel form does.
    ExpectRowsMatch<uint16_t>(WhitePacked<L555>{}, WhitePacked<L555>{}, 41, c555);
}

TEST(SurfaceRows, SixteenBitAdditiveMatchesTheTableForm)
{
    const auto c565 = Channels(0xF800, 0x07E0, 0x1F), c555 = Channels(0x7C00, 0x03E0, 0x1F);
    // Both formats are named locals because the AddWhite and AddColour records below hold their
    // addresses. Each is built from the channels that also make the source words.
    const Format f565(c565, 0xF800, 0x07E0, 0x1F), f555(c555, 0x7C00, 0x03E0, 0x1F);
    // Three factors of 256 must give the same result as the untinted AddWhite, so one packed
    // record serves both white and coloured sprites.
    ExpectRowsMatch<uint16_t>(AddPacked<L565>{{256, 256, 256}}, AddWhite{&f565}, 50, c565);
    ExpectRowsMatch<uint16_t>(AddPacked<L555>{{256, 256, 256}}, AddWhite{&f555}, 51, c555);
    uint32_t seed = 52;
    for (const Color& c : {Color(255, 128, 0, 255), Color(200, 150, 100, 200), Color(3, 255, 254, 77)}) {
        const Tint t(c);
        ExpectRowsMatch<uint16_t>(AddPacked<L565>{{t.k[0], t.k[1], t.k[2]}},
                                  AddColour{&f565, {t.k[0], t.k[1], t.k[2]}}, seed++, c565);
        ExpectRowsMatch<uint16_t>(AddPacked<L555>{{t.k[0], t.k[1], t.k[2]}},
                                  AddColour{&f555, {t.k[0], t.k[1], t.k[2]}}, seed++, c555);
    }
}

TEST(SurfaceRows, SixteenBitColourFactorsMatchTheMaskForm)
{
    const auto c565 = Channels(0xF800, 0x07E0, 0x1F), c555 = Channels(0x7C00, 0x03E0, 0x1F);
    // Colour alphas 255 (opaque runs), 1 and 254 (the fade's ends) and the largest factors.
    const Color colours[] = {Color(200, 150, 100, 200), Color(255, 0, 128, 255), Color(255, 255, 254, 255),
                             Color(1, 254, 77, 1), Color(90, 255, 3, 254)};
    uint32_t seed = 80;
    for (const Color& c : colours) {
        const Tint t(c);
        // Each colour runs through both layouts with its own seed, so a mistake confined to the
        // 6-bit green of 5-6-5 shows up apart from one shared with 5-5-5.
        ExpectRowsMatch<uint16_t>(ColourPacked<L565>(t.k[0], t.k[1], t.k[2], t.a),
                                  ColourMask{{0xF800, 0x07E0, 0x1F}, {t.k[0], t.k[1], t.k[2]}, t.a}, seed++, c565);
        ExpectRowsMatch<uint16_t>(ColourPacked<L555>(t.k[0], t.k[1], t.k[2], t.a),
                                  ColourMask{{0x7C00, 0x03E0, 0x1F}, {t.k[0], t.k[1], t.k[2]}, t.a}, seed++, c555);
    }
}

// The nearest stretch's row forms against the mask form's pixel, over every length up to
// kLength and every start modulo the vector width.
template <class Pix, class Row>
void ExpectNearestRowMatches(const Row& row, const NearestWhite& mask, uint32_t seed,
                             const Fw::DisplayChannels& channels = Fw::DisplayChannels::Default())
{
    std::mt19937 rng(seed);
    // The eight spare pixels make room for the shifted start: length 199 starts at 7 and ends at
    // 206, inside the 211 available.
    const std::vector<uint32_t> q = DisplayWords(RandomPixels(rng, kLength + 8), channels);
    for (int n = 0; n <= kLength; ++n) {
        const int at = n % 8;
        std::vector<Pix> d(size_t(kLength) + 8);
        for (Pix& v : d)
            v = Pix(rng());
        // Pixels outside the run stay as they were in the expected row, and the whole buffer is
        // compared, so stray writes on either side are caught.
        std::vector<Pix> want = d;
        for (int i = at; i < at + n; ++i)
            want[size_t(i)] = Pix(mask.Pixel(d[size_t(i)], q[size_t(i)]));
        row.Row(d.data() + at, q.data() + at, n);
        ASSERT_EQ(d, want) << n;
    }
}

TEST(SurfaceRows, NearestWhiteRowsMatchTheMaskFormAtEveryLengthAndStart)
{
    // The mask form is the common reference: the three calls differ in pixel type, masks and
    // source channels, which have to agree within each call.
    ExpectNearestRowMatches<uint32_t>(NearestWhite32{}, NearestWhite{{0xFF0000, 0xFF00, 0xFF}}, 71);
    ExpectNearestRowMatches<uint16_t>(NearestWhitePacked<L565>{}, NearestWhite{{0xF800, 0x07E0, 0x1F}}, 72,
                                      Channels(0xF800, 0x07E0, 0x1F));
    ExpectNearestRowMatches<uint16_t>(NearestWhitePacked<L555>{}, NearestWhite{{0x7C00, 0x03E0, 0x1F}}, 73,
                                      Channels(0x7C00, 0x03E0, 0x1F));
}

TEST(SurfaceRows, NearestWhiteRowMatchesTheMaskForm)
{
    std::mt19937 rng(70);
    const std::vector<uint32_t> q = DisplayWords(RandomPixels(rng, kLength));
    const NearestWhite mask{{0xFF0000, 0xFF00, 0xFF}};
    for (int round = 0; round < 100; ++round) {
        const int n = int(rng() % kLength);
        // The extra element keeps the buffer non-empty when n is 0 and acts as a guard: it is
        // compared too, so a write one pixel past the end fails.
        std::vector<uint32_t> d(size_t(n) + 1);
        for (uint32_t& v : d)
            v = rng();
        std::vector<uint32_t> want = d;
        for (int i = 0; i < n; ++i)
            want[size_t(i)] = mask.Pixel(d[size_t(i)], q[size_t(i)]);
        NearestWhite32{}.Row(d.data(), q.data(), n);
        ASSERT_EQ(d, want) << n;
    }
}

// Rotated blits skip the sums where all four samples are transparent; Empty must be what
// the full formula gives there.
TEST(SurfaceRows, RotatedTransparentFootprintMatchesTheFullFormula)
{
    std::mt19937 rng(60);
    for (int i = 0; i < 20000; ++i) {
        Samples s;
        for (int k = 0; k < 4; ++k) {
            // The top byte is cleared but the colour bits stay random, so colour left under a
            // transparent sample must not leak into the result.
            s.p[k] = rng() & 0x00FFFFFF;
            // The modulus gives 0 to 65536 with both ends included, and the four values are not
            // made to add up to anything, so the equality has to hold for any combination.
            s.b[k] = rng() % 65537;
        }
        // The 16-bit destination is held in a 32-bit word with the upper half clear, as a pixel
        // read from a 16-bit surface would be.
        const uint32_t d32 = rng(), d16 = rng() & 0xFFFF;
        ASSERT_EQ(RotWhite32{}.Empty(d32), RotWhite32{}.Pixel(d32, s));
        ASSERT_EQ(RotWhitePacked<L565>{}.Empty(d16), RotWhitePacked<L565>{}.Pixel(d16, s));
        ASSERT_EQ(RotWhitePacked<L555>{}.Empty(d16), RotWhitePacked<L555>{}.Pixel(d16, s));
    }
}

// ---- memory image ----

uint32_t Sat(uint32_t v) { return v > 255 ? 255 : v; }

// The additive blit, pixel by pixel.
uint32_t AdditiveReference(uint32_t q, uint32_t p, const Color& color, bool partial)
{
    const bool tinted = !(color == Color::White);
    // The tint is scaled by the colour's alpha once, up front, and rounded down: red 200 at alpha
    // 200 becomes 200 * 200 / 255 = 156.
    const uint32_t ca = uint32_t(color.alpha);
    const uint32_t t[3] = {uint32_t(color.red) * ca / 255, uint32_t(color.green) * ca / 255,
                           uint32_t(color.blue) * ca / 255};
    const uint32_t a = p >> 24;
    // The blend adds to the colour channels alone; the destination's alpha passes through
    // unchanged.
    uint32_t out = q & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const int sh = 16 - 8 * c;
        uint32_t v = (p >> sh) & 0xFF;
        // The partial flag describes the whole source, so in a picture with any translucent pixel
        // even an opaque 255 is scaled, to 255 * 255 >> 8 = 254. For source 100 at alpha 128,
        // white adds 50 and a tint of 156 adds 30. With neither tint nor partial alpha, the
        // channel is added as it is.
        if (!tinted && partial)
            v = (v * a) >> 8;
        else if (tinted && partial)
            v = (v * t[c] * a) >> 16;
        else if (tinted)
            v = (v * t[c]) >> 8;
        // Each channel is capped at 255 before it is shifted into place; otherwise an overflowing
        // sum would carry into the channel above.
        out |= Sat(((q >> sh) & 0xFF) + v) << sh;
    }
    return out;
}

TEST(MemoryImageFastPaths, AdditiveMatchesTheFormulaOnRandomPictures)
{
    std::mt19937 rng(99);
    const int w = 37, h = 9;
    const Color colours[] = {Color::White, Color(200, 150, 100, 200), Color(255, 0, 128, 255)};
    for (bool partial : {true, false}) {
        std::vector<uint32_t> src = RandomPixels(rng, size_t(w) * h);
        // In the second round every source alpha is raised to 255, which makes the picture fully
        // opaque and leads to the unscaled formulas.
        if (!partial)
            for (uint32_t& p : src)
                p |= 0xFF000000u;
        const std::vector<uint32_t> dst = RandomPixels(rng, size_t(w) * h);
        for (const Color& c : colours) {
            // The blit changes its target in place, so each colour starts from freshly set images.
            MemoryImage s, d;
            s.SetPixels(src.data(), w, h, true);
            d.SetPixels(dst.data(), w, h, true);
            // Offsets so that the rows start unaligned and end with a tail.
            d.BlitImage(s, 3, 1, Rect(1, 0, w - 1, h), c, 1);
            const uint32_t* got = d.GetPixels();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t want = dst[size_t(y * w + x)];
                    // The source rectangle starts at column 1 and lands at (3, 1), so target (3,
                    // 1) reads source (1, 0). The rectangle runs past the right and bottom edges
                    // and is clipped there; the column and row before the start must stay
                    // untouched.
                    if (x >= 3 && y >= 1)
                        want = AdditiveReference(want, src[size_t((y - 1) * w + x - 3 + 1)], c, partial);
                    ASSERT_EQ(got[y * w + x], want) << "x " << x << " y " << y << " partial " << partial;
                }
        }
    }
}

// A straight-alpha source over an opaque picture: copied where opaque, kept where
// transparent, else (d (256 - a) + s a) / 256 per channel.
uint32_t OverOpaqueReference(uint32_t d, uint32_t p)
{
    const uint32_t a = p >> 24;
    // The shortcut is not just for speed: with alpha 255 the formula would still give the
    // destination a weight of 1, and white over black would come out as 254 instead of 255.
    if (a == 255)
        return p;
    if (a == 0)
        return d;
    // The target is opaque and stays so. Per channel, destination 200 and source 100 at alpha 128
    // give (200 * 128 + 100 * 128) >> 8 = 150.
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8)
        out |= (((d >> sh & 0xFF) * (256 - a) + (p >> sh & 0xFF) * a) >> 8) << sh;
    return out;
}

TEST(MemoryImageFastPaths, SpriteBlendScannedAndTabledRunsMatchTheFormula)
{
    std::mt19937 rng(12);
    const int w = 600, h = 4;
    // Long runs of each alpha class so that both the scan and the 255-capped table are walked.
    std::vector<uint32_t> src(size_t(w) * h);
    for (size_t i = 0; i < src.size();) {
        // About a third of the runs are 300 pixels long, past what one table entry can hold, and
        // the rest 1 to 9. The minimum trims the last run to the remaining space, and since at
        // least one pixel is taken each time, the loop ends.
        const size_t n = std::min(src.size() - i, size_t(rng() % 3 == 0 ? 300 : 1 + rng() % 9));
        const uint32_t kind = rng() % 3;
        for (size_t k = 0; k < n; ++k, ++i)
            src[i] = (kind == 0 ? 0u : kind == 1 ? 255u : 1 + rng() % 254) << 24 | (rng() & 0xFFFFFF);
    }
    std::vector<uint32_t> dst(src.size());
    for (uint32_t& v : dst)
        v = 0xFF000000u | rng();
    // The source lives outside the pass loop because the run table is kept with it; a new source
    // per pass would make both draws scan.
    MemoryImage s;
    s.SetPixels(src.data(), w, h, true);
    for (int pass = 0; pass < 2; ++pass) { // the first draw scans, the second uses the table
        MemoryImage d;
        d.SetPixels(dst.data(), w, h, true);
        d.BlitImage(s, 2, 0, Rect(0, 0, w, h), Color::White, 0);
        const uint32_t* got = d.GetPixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                // The draw is shifted right by two, so the first two columns keep the destination,
                // and i - 2 stays within the same row for the others.
                const uint32_t want = x < 2 ? dst[i] : OverOpaqueReference(dst[i], src[i - 2]);
                ASSERT_EQ(got[i], want) << "pass " << pass << " x " << x << " y " << y;
            }
        // The first draw must leave no table and the second must have built one. A further draw of
        // s before this check would upset the expected count.
        EXPECT_EQ(s.HasAlphaRunLengths(), pass == 1);
    }
}

// Glyph-sized sources take whole rows instead of runs: every width up to past the switch,
// starts off the vector width, both ends clipped, alphas at the class edges.
TEST(MemoryImageFastPaths, NarrowSourcesMatchTheFormulaAtEveryWidthAndClip)
{
    std::mt19937 rng(16);
    const int sw = 64, sh = 3, w = 70, h = 4;
    std::vector<uint32_t> src(size_t(sw) * sh);
    const uint32_t edges[] = {0, 1, 254, 255};
    // Half of the alphas come from the edge list and half from the full range, so the shortcuts at
    // 0 and 255 meet their neighbours 1 and 254 within short rows.
    for (uint32_t& p : src)
        p = (rng() % 2 ? edges[rng() % 4] : rng() % 256) << 24 | (rng() & 0xFFFFFF);
    std::vector<uint32_t> dst(size_t(w) * h);
    for (uint32_t& v : dst)
        v = 0xFF000000u | rng();
    MemoryImage s;
    s.SetPixels(src.data(), sw, sh, true);
    for (int width = 1; width <= 56; ++width)
        for (int x : {-3, 0, 1, 2, 3, w - width + 2}) {
            // The source column varies from 0 to 4 to shift the source start too; the furthest
            // column needed is below 58, inside the 64 available.
            const int sx = width % 5;
            MemoryImage d;
            d.SetPixels(dst.data(), w, h, true);
            d.BlitImage(s, x, 1, Rect(sx, 0, width, sh), Color::White, 0);
            const uint32_t* got = d.GetPixels();
            for (int y = 0; y < h; ++y)
                for (int i = 0; i < w; ++i) {
                    const size_t at = size_t(y * w + i);
                    // A start of -3 cuts three columns on the left, and w - width + 2 puts two
                    // past the right edge: width 10 starts at 62 and loses its last two. The
                    // narrowest widths then fall wholly outside and must draw nothing.
                    const bool inside = y >= 1 && i >= x && i < x + width;
                    const uint32_t want =
                        inside ? OverOpaqueReference(dst[at], src[size_t((y - 1) * sw + sx + i - x)]) : dst[at];
                    ASSERT_EQ(got[at], want) << "width " << width << " x " << x << " at " << i << "," << y;
                }
        }
}

TEST(MemoryImageFastPaths, TintedBlendMatchesTheFormula)
{
    std::mt19937 rng(14);
    const int w = 53, h = 5;
    const std::vector<uint32_t> src = RandomPixels(rng, size_t(w) * h);
    std::vector<uint32_t> dst(src.size());
    for (uint32_t& v : dst)
        v = 0xFF000000u | rng();
    for (const Color& c : {Color(200, 150, 100, 200), Color(160, 160, 160, 220), Color(255, 0, 128, 255)}) {
        MemoryImage s, d;
        s.SetPixels(src.data(), w, h, true);
        d.SetPixels(dst.data(), w, h, true);
        d.BlitImage(s, 2, 0, Rect(0, 0, w, h), c, 0);
        const uint32_t ca = uint32_t(c.alpha), t[3] = {uint32_t(c.red), uint32_t(c.green), uint32_t(c.blue)};
        const uint32_t* got = d.GetPixels();
        for (int i = 0; i < w * h; ++i) {
            const uint32_t q = dst[size_t(i)];
            uint32_t want = q;
            if (i % w >= 2) {
                const uint32_t p = src[size_t(i - 2)];
                // The two alphas are multiplied and rounded down: 200 with 128 gives 25600 / 255 =
                // 100, leaving the destination a weight of 156.
                const uint32_t a = ca * (p >> 24) / 255, iw = 256 - a;
                want = 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    const int sh = 16 - 8 * k;
                    const uint32_t v = ((((p >> sh) & 0xFF) * t[k]) >> 8) * a, dc = (q >> sh) & 0xFF;
                    // Red and green are summed before the shift, but blue shifts both parts
                    // separately and can end one lower. With destination 200 at weight 156 and a
                    // source part of 5800, the first way gives 37000 >> 8 = 144, the second 121 +
                    // 22 = 143.
                    want |= (k < 2 ? (dc * iw + v) >> 8 : ((dc * iw) >> 8) + (v >> 8)) << sh;
                }
            }
            ASSERT_EQ(got[i], want) << i;
        }
    }
}

TEST(MemoryImageFastPaths, NearestStretchMatchesTheFormula)
{
    std::mt19937 rng(15);
    const int sw = 31, sh = 17, w = 70, h = 40;
    const std::vector<uint32_t> src = RandomPixels(rng, size_t(sw) * sh);
    std::vector<uint32_t> dst(size_t(w) * h);
    for (uint32_t& v : dst)
        v = 0xFF000000u | rng();
    MemoryImage s, d;
    s.SetPixels(src.data(), sw, sh, true);
    d.SetPixels(dst.data(), w, h, true);
    // The target rectangle starts left of the picture, so the mapping must also move the source
    // start to match the columns cut off.
    const Rect to(-3, 2, 66, 35), from(1, 1, sw - 2, sh - 3), clip(0, 0, w, h);
    d.BlitImageStretched(s, to, from, clip, Color::White, 0, true);
    Rect c;
    Fw::RectDouble area;
    // The clipped rectangle and its source area are taken from StretchMapping, so the comparison
    // covers the choice of sample and the blend on top of that mapping.
    ASSERT_TRUE(MemoryImage::StretchMapping(to, from, clip, c, area));
    const uint32_t* got = d.GetPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t q = dst[size_t(y * w + x)];
            uint32_t want = q;
            if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) {
                // The position is truncated, not rounded: an area starting at 2.5 and 10 wide,
                // spread over 20 pixels, gives 2.5 + 3 * 10 / 20 = 4 for the fourth pixel. The
                // clamp keeps the index inside the source.
                const int sx = std::clamp(int(area.x + (x - c.x) * area.width / c.width), 0, sw - 1);
                const int sy = std::clamp(int(area.y + (y - c.y) * area.height / c.height), 0, sh - 1);
                // There are no shortcuts for the end alphas here. Alpha 0 gives the destination
                // weight 256 and so returns it exactly, while opaque white over black gives 65025
                // >> 8 = 254.
                const uint32_t p = src[size_t(sy * sw + sx)], a = p >> 24, iw = 256 - a;
                want = 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    const int sh8 = 16 - 8 * k;
                    const uint32_t v = ((p >> sh8) & 0xFF) * a, dc = (q >> sh8) & 0xFF;
                    want |= (k < 2 ? (dc * iw + v) >> 8 : ((dc * iw) >> 8) + (v >> 8)) << sh8;
                }
            }
            ASSERT_EQ(got[y * w + x], want) << x << "," << y;
        }
}

TEST(MemoryImageFastPaths, TranslucentFillMatchesTheFormula)
{
    std::mt19937 rng(13);
    const int w = 45, h = 3;
    std::vector<uint32_t> dst(size_t(w) * h);
    for (uint32_t& v : dst)
        v = 0xFF000000u | rng();
    for (const Color& c : {Color(0, 0, 0, 100), Color(255, 128, 7, 1), Color(13, 250, 99, 254)}) {
        MemoryImage d;
        d.SetPixels(dst.data(), w, h, true);
        d.FillRect(Rect(1, 0, w - 2, h), c, 0);
        const uint32_t a = uint32_t(c.alpha), iw = 256 - a;
        const uint32_t* got = d.GetPixels();
        for (int i = 0; i < w * h; ++i) {
            const uint32_t q = dst[size_t(i)];
            uint32_t want = q;
            // The fill leaves the first and last columns alone. Inside, black at alpha 100 turns a
            // channel of 200 into 200 * 156 >> 8 = 121; blue is again shifted in two parts before
            // adding.
            if (i % w >= 1 && i % w < w - 1)
                want = 0xFF000000u | ((((q >> 16) & 0xFF) * iw + uint32_t(c.red) * a) >> 8) << 16 |
                       ((((q >> 8) & 0xFF) * iw + uint32_t(c.green) * a) >> 8) << 8 |
                       ((((q & 0xFF) * iw) >> 8) + ((uint32_t(c.blue) * a) >> 8));
            ASSERT_EQ(got[i], want) << i;
        }
    }
}

// The memory path of system-font text: one pixel from the text on white and on black.
uint32_t CombineReference(uint32_t onWhite, uint32_t onBlack)
{
    const uint32_t W = onWhite & 0xFFFFFF, K = onBlack & 0xFFFFFF;
    // A pixel that looks the same on both backgrounds hides them completely, so it is opaque with
    // that colour.
    if (W == K)
        return 0xFF000000u | W;
    // Each background showing through unchanged means there is no text here, and the result is
    // fully clear.
    if (W == 0xFFFFFF && K == 0)
        return 0;
    uint32_t pixel = 0;
    int alpha = 255;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int k = int((K >> shift) & 0xFF), w = int((W >> shift) & 0xFF);
        // Text of alpha a adds 255 - a more on white than on black, so a is k - w + 255. With 177
        // on white and 50 on black, a is 128 and the straight colour is 50 * 255 / 128 = 99. It
        // reaches 0 when w is 255 and k is 0, where the division must be skipped.
        const int a = k - w + 255;
        const int value = a > 0 ? std::min(255, k * 255 / a) : 0;
        pixel |= uint32_t(value) << shift;
        // One alpha has to serve three channels, so the lowest wins. Starting from 255 also caps
        // channels that are brighter on black than on white, where a exceeds 255.
        alpha = std::min(alpha, a);
    }
    return (uint32_t(std::max(alpha, 0)) << 24) | pixel;
}

TEST(SysFontFastPaths, CombineMatchesTheFormulaForEveryChannelPair)
{
    // Every (on white, on black) pair of one channel, the others fixed, then random pixels.
    for (uint32_t w = 0; w < 256; ++w)
        for (uint32_t k = 0; k < 256; ++k) {
            // Red and green are equal on both backgrounds and give alpha 255 each, so the blue
            // pair alone decides the pixel's alpha. Where w equals k, the opaque shortcut is
            // taken.
            const uint32_t W = 0x804000u | w, K = 0x804000u | k;
            ASSERT_EQ(Fw::SysFont::CombinePixel(W, K), CombineReference(W, K)) << w << " " << k;
        }
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
        // The random words carry a random top byte as well; the reference masks it off, so
        // CombinePixel must ignore it too.
        const uint32_t W = rng(), K = rng();
        ASSERT_EQ(Fw::SysFont::CombinePixel(W, K), CombineReference(W, K));
    }
}

} // namespace
