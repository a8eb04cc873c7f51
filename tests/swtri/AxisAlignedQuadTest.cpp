// The row-by-row path for axis-aligned matrix quads against the triangle rasteriser, which
// stays the reference: every quad the path takes must come out byte for byte as the
// rasteriser draws it, also when it is drawn again from the runs its first draw kept.
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"
#include "tests/swtri/SwtriRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using swtritest::Rng;

constexpr int kW = 420;
constexpr int kH = 140;
constexpr int32_t kFormats[4] = {Fw::kFormatARGB8888, Fw::kFormatRGB888, Fw::kFormatRGB565, Fw::kFormatRGB555};

enum class Offset { Whole, Half, NearHalf, Any };

// How a quad lies: its scale along each axis (negative mirrors), where its corners fall
// between pixel centres, and whether the clip cuts it.
struct Placement {
    const char* what;
    float sx, sy;
    Offset offset;
    bool clipped;
};

const Placement kPlacements[] = {
    {"one to one at whole pixels", 1.0f, 1.0f, Offset::Whole, false},
    {"one to one at half pixels", 1.0f, 1.0f, Offset::Half, false},
    {"one to one just off half pixels", 1.0f, 1.0f, Offset::NearHalf, false},
    {"one to one anywhere, clipped", 1.0f, 1.0f, Offset::Any, true},
    {"a hair larger, clipped", 1.0003f, 1.0f, Offset::NearHalf, true},
    {"a hair smaller", 0.9997f, 0.9991f, Offset::Any, false},
    {"scaled up", 2.0f, 1.5f, Offset::Any, false},
    {"scaled up unevenly, clipped", 1.37f, 3.0f, Offset::Half, true},
    {"zoomed as the scene under a close-up, clipped", 1.2f, 1.2f, Offset::Any, true},
    {"scaled down", 0.5f, 0.75f, Offset::Whole, false},
    {"scaled down to two thirds", 0.65f, 0.65f, Offset::Any, false},
    {"scaled down, clipped", 0.31f, 0.5f, Offset::Any, true},
    {"mirrored", -1.0f, 1.0f, Offset::Whole, false},
    {"mirrored both ways, scaled, clipped", -1.25f, -0.8f, Offset::Any, true},
    {"upside down", 1.0f, -1.0f, Offset::NearHalf, false},
};

// Large textures, so their texels come from a cheap generator: the alphas are drawn from the
// threshold list half of the time.
std::vector<uint32_t> Texture(Rng& rng, int w, int h, int kind)
{
    static const uint32_t special[16] = {0, 1, 7, 8, 9, 10, 128, 238, 239, 240, 241, 242, 254, 255, 0, 255};
    std::vector<uint32_t> t(size_t(w) * size_t(h));
    uint32_t state = uint32_t(rng.gen());
    for (size_t i = 0, n = t.size(); i < n; ++i) {
        uint32_t& texel = t.data()[i];
        state = state * 1664525u + 1013904223u;
        const uint32_t rgb = state >> 8;
        const uint32_t pick = state & 0xFFu;
        if (kind == 0)
            texel = 0xFF000000u | rgb; // opaque
        else if (kind == 1)
            texel = (pick < 77 ? 0u : 0xFF000000u) | rgb; // cut-out
        else
            texel = ((pick < 128 ? special[pick & 15u] : (state * 2654435761u) >> 24) << 24) | rgb; // partial alpha
    }
    return t;
}

Fw::Color Tint(Rng& rng)
{
    switch (rng.Int(0, 3)) {
    case 0: return Fw::Color(255, 255, 255, 255);
    case 1: return Fw::Color(255, 255, 255, int(rng.Alpha())); // a fade
    case 2: return Fw::Color(rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255), 255);
    default: return Fw::Color(rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255), int(rng.Alpha()));
    }
}

float Fraction(Rng& rng, Offset offset)
{
    switch (offset) {
    case Offset::Whole: return 0.0f;
    case Offset::Half: return 0.5f;
    case Offset::NearHalf: return 0.5f + (rng.Chance(50) ? 1.0f : -1.0f) * float(rng.Int(1, 40)) / 65536.0f;
    default: return rng.Real(0.0f, 1.0f);
    }
}

// The corners of a matrix draw of source rectangle (sx0, sy0, sw, sh) of a tw x th texture
// centred at (cx, cy), as the image classes build them.
void Corners(Fw::TexturedVertex* v, float cx, float cy, float hw, float hh, float u0, float u1, float v0, float v1)
{
    const float corner[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = corner[i][0] + (cx - 0.5f);
        v[i].y = corner[i][1] + (cy - 0.5f);
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
        v[i].color = 0xFFFFFFFFu;
    }
}

TEST(AxisAlignedQuad, EveryPlacementFormatTintAndAlphaDrawsTheRasterisersBytes)
{
    Fw::InitTriangleFillers();
    Rng rng(60601);
    for (const Placement& place : kPlacements) {
        for (int round = 0; round < 120; ++round) {
            const int fi = round % 4;
            const int32_t format = kFormats[fi];
            const int pixel = fi <= 1 ? 4 : 2;
            const int32_t pitch = kW * pixel + pixel * rng.Int(0, 3);
            // Power-of-two widths step exactly a texel per pixel at scale 1, others a unit short.
            const int tw = rng.Chance(25) ? 1 << rng.Int(0, 8) : rng.Int(1, 400);
            const int th = rng.Int(1, 100);
            const int kind = rng.Int(0, 2);
            const std::vector<uint32_t> texels = Texture(rng, tw, th, kind);
            Fw::SwTextureSource source;
            source.pixels = texels.data();
            source.width = tw;
            source.height = th;
            source.hasTransparent = kind >= 1;
            source.hasPartialAlpha = kind == 2;
            const Fw::Color colour = Tint(rng);

            // A source rectangle inside the texture, now and then one reaching past its edges.
            int sx0 = 0, sy0 = 0, sw = tw, sh = th;
            if (rng.Chance(30)) {
                sx0 = rng.Int(-3, tw / 2);
                sy0 = rng.Int(-3, th / 2);
                sw = rng.Int(1, tw + 3);
                sh = rng.Int(1, th + 3);
            }
            const float hw = float(sw) * 0.5f * place.sx, hh = float(sh) * 0.5f * place.sy;
            float cx, cy;
            Fw::Rect clip(0, 0, kW, kH);
            if (place.clipped) {
                cx = float(rng.Int(-60, kW + 60));
                cy = float(rng.Int(-40, kH + 40));
                clip = Fw::Rect(rng.Int(0, 80), rng.Int(0, 30), 0, 0);
                clip.width = rng.Int(1, kW - clip.x);
                clip.height = rng.Int(1, kH - clip.y);
            } else {
                cx = float(int(std::ceil(std::abs(hw)))) + 1 + float(rng.Int(0, std::max(0, kW - 3 - 2 * int(std::abs(hw)))));
                cy = float(int(std::ceil(std::abs(hh)))) + 1 + float(rng.Int(0, std::max(0, kH - 3 - 2 * int(std::abs(hh)))));
            }
            cx += Fraction(rng, place.offset);
            cy += Fraction(rng, place.offset);
            Fw::TexturedVertex corners[4];
            Corners(corners, cx, cy, hw, hh, float(sx0) / float(tw), float(sx0 + sw) / float(tw), float(sy0) / float(th),
                    float(sy0 + sh) / float(th));

            // The quad drawn twice: the second draw, of another texture of the same size in
            // another colour, takes the runs the first one worked out.
            for (int draw = 0; draw < 2; ++draw) {
                std::vector<unsigned char> quad(size_t(pitch) * kH);
                uint32_t noise = uint32_t(rng.gen());
                for (size_t i = 0, n = quad.size(); i < n; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    quad.data()[i] = (unsigned char)(noise >> 24);
                }
                std::vector<unsigned char> strip = quad;
                const std::vector<uint32_t> again = draw == 0 ? texels : Texture(rng, tw, th, kind);
                source.pixels = again.data();
                const Fw::Color tint = draw == 0 ? colour : Tint(rng);
                const std::vector<unsigned char> before = quad;
                std::vector<unsigned char> partly = quad;
                const bool taken =
                    Fw::RasteriseAxisAlignedQuad(clip, tint, corners, source, quad.data(), pitch, format, false);
                Fw::RasteriseTriangleStrip(clip, tint, corners, 4, &source, strip.data(), pitch, format, false, false);
                ASSERT_TRUE(taken) << place.what;
                // The same draw leaving a rectangle alone (as under a later opaque picture):
                // the rectangle keeps its bytes, every other pixel gets the whole draw's.
                const int leftAlone = 0; // the image the rectangle belongs to: any address
                Fw::Rect except(rng.Int(-20, kW), rng.Int(-20, kH), 0, 0);
                except.width = rng.Int(0, kW + 20 - except.x);
                except.height = rng.Int(0, kH + 20 - except.y);
                {
                    const Fw::AxisQuadExcept under(&leftAlone, except);
                    const Fw::AxisQuadExcept::Binding bound(&leftAlone, partly.data());
                    Fw::RasteriseAxisAlignedQuad(clip, tint, corners, source, partly.data(), pitch, format, false);
                }
                const int ex0 = std::clamp(except.x, 0, kW), ex1 = std::clamp(except.x + except.width, 0, kW);
                for (int y = 0; y < kH; ++y) {
                    const bool through = y >= except.y && y < except.y + except.height;
                    const int a = through ? ex0 : kW, b = through ? ex1 : kW;
                    const size_t row = size_t(y) * size_t(pitch), px = size_t(pixel);
                    const bool beside = std::memcmp(partly.data() + row, strip.data() + row, size_t(a) * px) == 0 &&
                                        std::memcmp(partly.data() + row + size_t(b) * px, strip.data() + row + size_t(b) * px,
                                                    size_t(kW - b) * px) == 0;
                    const bool kept = std::memcmp(partly.data() + row + size_t(a) * px, before.data() + row + size_t(a) * px,
                                                  size_t(b - a) * px) == 0;
                    ASSERT_TRUE(beside && kept) << place.what << ", round " << round << ", draw " << draw << ": row " << y
                                                << (kept ? " beside the rectangle left alone" : " under it");
                }
                if (std::memcmp(quad.data(), strip.data(), quad.size()) == 0)
                    continue;
                const auto diff = std::mismatch(quad.begin(), quad.end(), strip.begin());
                ASSERT_TRUE(diff.first == quad.end())
                    << place.what << ", round " << round << ", draw " << draw << ", format " << std::hex << format
                    << std::dec << ": first difference at row " << (diff.first - quad.begin()) / pitch << " byte "
                    << (diff.first - quad.begin()) % pitch << " (" << int(*diff.first) << " drawn, "
                    << int(*diff.second) << " by the rasteriser); texture " << tw << " x " << th << " kind " << kind
                    << ", centre " << cx << ", " << cy << ", tint " << tint.red << " " << tint.green << " "
                    << tint.blue << " " << tint.alpha;
            }
        }
    }
}

// Source rectangles reaching past the texture's last texel, on the texture's last row: the
// texels there read as 0, never as the words that follow the texture in memory.
TEST(AxisAlignedQuad, ReadsNothingPastTheTexturesLastTexel)
{
    Fw::InitTriangleFillers();
    constexpr int tw = 8, th = 3;
    constexpr uint32_t kBeyond = 0x80FF00FFu;
    std::vector<uint32_t> memory(tw * th + 64, kBeyond);
    for (int i = 0; i < tw * th; ++i)
        memory[size_t(i)] = 0xFF000000u | uint32_t(0x10203 * (i + 1));
    // The same texels once more at the end of a page whose next page cannot be read: a load
    // past the last texel, even of lanes it then leaves unused, ends the test.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    auto* guarded = reinterpret_cast<uint32_t*>(static_cast<char*>(pages) + page) - tw * th;
    std::copy(memory.begin(), memory.begin() + tw * th, guarded);
    const Fw::Rect clip(0, 0, 64, 48);
    // Onto both 32-bit layouts, each drawn twice: walked, then from its kept stores.
    auto drawsTheRasterisersBytes = [&](const Fw::TexturedVertex* corners, const Fw::SwTextureSource& source) {
        for (const int32_t format : {Fw::kFormatARGB8888, Fw::kFormatRGB888}) {
            std::vector<uint32_t> strip(64 * 48, 0xFF102030u);
            Fw::RasteriseTriangleStrip(clip, Fw::Color::White, corners, 4, &source, strip.data(), 64 * 4, format,
                                       false, false);
            for (int draw = 0; draw < 2; ++draw) {
                std::vector<uint32_t> quad(64 * 48, 0xFF102030u);
                if (!Fw::RasteriseAxisAlignedQuad(clip, Fw::Color::White, corners, source, quad.data(), 64 * 4, format,
                                                  false) ||
                    quad != strip)
                    return ::testing::AssertionFailure() << "format " << std::hex << format << ", draw " << draw;
                for (const uint32_t p : quad)
                    if ((p | 0xFF000000u) == (kBeyond | 0xFF000000u))
                        return ::testing::AssertionFailure() << "a word past the texture drawn";
            }
        }
        return ::testing::AssertionSuccess();
    };
    struct Source {
        int x, y, w, h;
    } const sources[] = {{0, th - 1, 2 * tw, 1}, {0, 0, 2 * tw, th}, {-tw, th - 1, 3 * tw, 1}, {3, th - 1, tw, 1}};
    const uint32_t* const texelsAt[] = {memory.data(), guarded};
    for (const uint32_t* texels : texelsAt) {
        for (const bool partial : {false, true}) {
            Fw::SwTextureSource source;
            source.pixels = texels;
            source.width = tw;
            source.height = th;
            source.hasPartialAlpha = partial;
            for (const Source& r : sources) {
                for (int height = 1; height <= 24; ++height) {
                    // Magnified too: eight pixels then take their texels from one load.
                    for (const float scale : {1.0f, 1.2f, 2.0f}) {
                        for (const float fraction : {0.0f, 0.5f}) {
                            const float hw = float(r.w) * 0.5f * scale, hh = float(height) * 0.5f;
                            Fw::TexturedVertex corners[4];
                            Corners(corners, 30.0f + fraction, 20.0f + fraction, hw, hh, float(r.x) / tw,
                                    float(r.x + r.w) / tw, float(r.y) / th, float(r.y + r.h) / th);
                            ASSERT_TRUE(drawsTheRasterisersBytes(corners, source))
                                << "source " << r.x << ", " << r.y << " " << r.w << " x " << r.h << ", height "
                                << height << ", scale " << scale << ", at +" << fraction;
                        }
                    }
                }
            }
        }
    }
    munmap(pages, 2 * page);
}

// A cut-out texture's description over `texels`.
Fw::SwTextureSource CutOut(const std::vector<uint32_t>& texels, int w, int h)
{
    Fw::SwTextureSource source;
    source.pixels = texels.data();
    source.width = w;
    source.height = h;
    source.hasTransparent = source.hasPartialAlpha = true;
    return source;
}

// A picture of n opaque pixels of random colours.
std::vector<uint32_t> OpaqueNoise(Rng& rng, size_t n)
{
    std::vector<uint32_t> picture(n);
    for (uint32_t& p : picture)
        p = 0xFF000000u | uint32_t(rng.gen());
    return picture;
}

// A quad drawn by the row path and by the rasteriser (which keeps nothing) onto copies of
// one picture; true when the bytes agree.
bool DrawsTheRasterisersBytes(const Fw::Rect& clip, const Fw::Color& tint, const Fw::TexturedVertex* corners,
                              const Fw::SwTextureSource& source, const std::vector<uint32_t>& picture, int32_t pitch,
                              int32_t format)
{
    std::vector<uint32_t> quad = picture, strip = picture;
    return Fw::RasteriseAxisAlignedQuad(clip, tint, corners, source, quad.data(), pitch, format, false) &&
           (Fw::RasteriseTriangleStrip(clip, tint, corners, 4, &source, strip.data(), pitch, format, false, false),
            quad == strip);
}

// More quads than the kept stores hold, by count (entries) and by size (the budget of stores),
// then the first ones again with other texels: every draw writes the rasteriser's bytes, the
// stores kept never pass the budget, and the oldest were let go rather than the newest.
TEST(AxisAlignedQuad, KeptStoresStayWithinTheirBudgetAndReplayTheRasterisersBytes)
{
    Fw::InitTriangleFillers();
    Rng rng(90);
    struct Round {
        const char* what;
        int quads, w, h; // tall quads take a store per row (drawn upside down, their rows are
                         // not kept as one series)
    } const rounds[] = {
        {"more quads than entries", 700, 6, 3},
        {"more stores than the budget", 48, 4, 7000},
    };
    for (const Round& r : rounds) {
        // One cut-out texture per quad size, drawn half faded so that every store blends.
        const int W = 64, H = r.h + 2;
        const std::vector<uint32_t> first = Texture(rng, r.w, r.h, 2), second = Texture(rng, r.w, r.h, 2);
        const std::vector<uint32_t> picture = OpaqueNoise(rng, size_t(W) * size_t(H));
        Fw::SwTextureSource source;
        source.width = r.w;
        source.height = r.h;
        source.hasTransparent = source.hasPartialAlpha = true;
        const Fw::Color tint(255, 200, 255, 180);
        const Fw::Rect clip(0, 0, W, H);
        // Distinct quads: each at its own place, in sixteenths of a pixel.
        auto cornersOf = [&](int k, Fw::TexturedVertex* v) {
            Corners(v, 8.0f + float(k % 768) / 16.0f, 1.0f + float(r.h) * 0.5f + float(k / 768) / 16.0f,
                    float(r.w) * 0.5f, float(r.h) * 0.5f, 0.0f, 1.0f, 1.0f, 0.0f);
        };
        const Fw::AxisAlignedQuadPlans before = Fw::AxisAlignedQuadPlanCounts();
        size_t recorded = 0;
        for (int pass = 0; pass < 2; ++pass) {
            source.pixels = (pass == 0 ? first : second).data();
            // The second pass draws the first quarter again, the first of them first.
            for (int k = 0; k < (pass == 0 ? r.quads : r.quads / 4); ++k) {
                Fw::TexturedVertex corners[4];
                cornersOf(k, corners);
                ASSERT_TRUE(DrawsTheRasterisersBytes(clip, tint, corners, source, picture, W * 4, Fw::kFormatRGB888))
                    << r.what << ", pass " << pass << ", quad " << k;
                const Fw::AxisAlignedQuadPlans now = Fw::AxisAlignedQuadPlanCounts();
                ASSERT_LE(now.keptStores, now.budget) << r.what << ", pass " << pass << ", quad " << k;
                if (pass == 0)
                    recorded = std::max(recorded, now.keptStores);
            }
        }
        const Fw::AxisAlignedQuadPlans after = Fw::AxisAlignedQuadPlanCounts();
        // The first ones had gone: all walked again, none drawn from what was kept.
        EXPECT_EQ(after.walks - before.walks, uint64_t(r.quads + r.quads / 4)) << r.what;
        EXPECT_EQ(after.replays, before.replays) << r.what;
        EXPECT_GT(recorded, 0u) << r.what;
        // Where the quads' stores pass the budget, it was filled until no other quad fitted.
        if (size_t(r.quads) * size_t(r.h) > after.budget) {
            EXPECT_GT(recorded + size_t(r.h), after.budget) << r.what;
        }
        // The newest are kept: the last eighth of the first pass, drawn again, all replay.
        for (int k = r.quads - r.quads / 8; k < r.quads; ++k) {
            Fw::TexturedVertex corners[4];
            cornersOf(k, corners);
            ASSERT_TRUE(DrawsTheRasterisersBytes(clip, tint, corners, source, picture, W * 4, Fw::kFormatRGB888));
        }
        EXPECT_EQ(Fw::AxisAlignedQuadPlanCounts().replays, before.replays + uint64_t(r.quads / 8)) << r.what;
    }
}

// Two quads whose keys differ only in the destination format are kept apart and both
// replayed, each in its own format.
TEST(AxisAlignedQuad, KeysThatDifferOnlyInTheFormatAreKeptApart)
{
    Fw::InitTriangleFillers();
    Rng rng(91);
    const std::vector<uint32_t> texels = Texture(rng, 20, 10, 2);
    const Fw::SwTextureSource source = CutOut(texels, 20, 10);
    Fw::TexturedVertex corners[4];
    Corners(corners, 17.5f, 9.0f, 10.0f, 5.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    const std::vector<uint32_t> picture = OpaqueNoise(rng, 40 * 20);
    const Fw::Color tint(255, 255, 255, 200);
    const Fw::AxisAlignedQuadPlans before = Fw::AxisAlignedQuadPlanCounts();
    for (int round = 0; round < 3; ++round)
        for (const int32_t format : {Fw::kFormatRGB888, Fw::kFormatARGB8888, Fw::kFormatRGB565, Fw::kFormatRGB555})
            ASSERT_TRUE(DrawsTheRasterisersBytes(Fw::Rect(0, 0, 40, 20), tint, corners, source, picture, 160, format))
                << "round " << round << ", format " << std::hex << format;
    const Fw::AxisAlignedQuadPlans after = Fw::AxisAlignedQuadPlanCounts();
    EXPECT_EQ(after.walks - before.walks, 4u);
    EXPECT_EQ(after.replays - before.replays, 8u);
}

// A picture drawn one to one on whole pixels keeps its rows as one store, inside the clip
// or clipped to its own box, and its replay draws the rasteriser's bytes, as one placed
// otherwise or clipped elsewhere does (where a row's pieces may not continue each other on
// the texture and are kept apart).
TEST(AxisAlignedQuad, APictureDrawnOneToOneKeepsOneStoreForAllItsRows)
{
    Fw::InitTriangleFillers();
    Rng rng(92);
    const std::vector<uint32_t> texels = Texture(rng, 32, 50, 2);
    const Fw::SwTextureSource source = CutOut(texels, 32, 50);
    const std::vector<uint32_t> picture = OpaqueNoise(rng, 64 * 64);
    const struct {
        const char* what;
        float cx, cy;
        Fw::Rect clip;
        size_t stores; // 0: not counted
    } cases[] = {
        {"on whole pixels", 30.0f, 30.0f, Fw::Rect(0, 0, 64, 64), 1},
        {"half a pixel across", 30.5f, 30.0f, Fw::Rect(0, 0, 64, 64), 0},
        {"half a pixel down", 30.0f, 30.5f, Fw::Rect(0, 0, 64, 64), 0},
        {"clipped on every side", 30.5f, 30.0f, Fw::Rect(15, 9, 30, 40), 0},
        // As a widget's own clip cuts it: the fan's pieces of a row, handed out of order,
        // join into one run again.
        {"clipped to its own box", 30.0f, 30.0f, Fw::Rect(14, 5, 32, 50), 1},
    };
    for (const auto& c : cases) {
        Fw::TexturedVertex corners[4];
        Corners(corners, c.cx, c.cy, 16.0f, 25.0f, 0.0f, 1.0f, 0.0f, 1.0f);
        // Drawn on a thread of its own, whose kept stores start empty: on this one, what the
        // tests before left kept is let go as these are kept, and the count falls.
        size_t kept = 0;
        std::thread([&] {
            for (int draw = 0; draw < 2; ++draw)
                ASSERT_TRUE(DrawsTheRasterisersBytes(c.clip, Fw::Color(255, 220, 255, 230), corners, source, picture,
                                                     64 * 4, Fw::kFormatRGB888))
                    << c.what << ", draw " << draw;
            kept = Fw::AxisAlignedQuadPlanCounts().keptStores;
        }).join();
        if (c.stores != 0) {
            EXPECT_EQ(kept, c.stores) << c.what;
        }
    }
}

// What is not an axis-aligned point-sampled quad is left to the rasteriser untouched.
TEST(AxisAlignedQuad, LeavesOtherQuadsAndTheFilterToTheRasteriser)
{
    Fw::InitTriangleFillers();
    const std::vector<uint32_t> texels(16 * 16, 0xFF336699u);
    Fw::SwTextureSource source;
    source.pixels = texels.data();
    source.width = 16;
    source.height = 16;
    Fw::TexturedVertex square[4];
    Corners(square, 20.0f, 20.0f, 8.0f, 8.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    Fw::TexturedVertex turned[4];
    const float a = 0.3f;
    for (int i = 0; i < 4; ++i) {
        turned[i] = square[i];
        const float x = square[i].x - 19.5f, y = square[i].y - 19.5f;
        turned[i].x = 19.5f + x * std::cos(a) - y * std::sin(a);
        turned[i].y = 19.5f + x * std::sin(a) + y * std::cos(a);
    }
    Fw::TexturedVertex sheared[4] = {square[0], square[1], square[2], square[3]};
    sheared[2].x += 3.0f;
    sheared[3].x += 3.0f;
    Fw::TexturedVertex skewedTexture[4] = {square[0], square[1], square[2], square[3]};
    skewedTexture[3].u = 0.5f;

    struct Case {
        const char* what;
        const Fw::TexturedVertex* corners;
        bool bilinear;
    } const cases[] = {
        {"rotated", turned, false},
        {"sheared", sheared, false},
        {"texture not along the axes", skewedTexture, false},
        {"filtered", square, true},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dest(48 * 48, 0x12345678u);
        EXPECT_FALSE(Fw::RasteriseAxisAlignedQuad(Fw::Rect(0, 0, 48, 48), Fw::Color::White, c.corners, source,
                                                  dest.data(), 48 * 4, Fw::kFormatRGB888, c.bilinear))
            << c.what;
        EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](uint32_t p) { return p == 0x12345678u; })) << c.what;
    }
}

} // namespace
