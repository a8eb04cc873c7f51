// The fast fillers against the plain transcription in tests/swtri/NaiveRasteriser, over
// seeded random input: every table entry directly, and whole strips through the front end.
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"
#include "tests/swtri/NaiveRasteriser.h"
#include "tests/swtri/SwtriRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using swtritest::Rng;

constexpr int kWidth = 40;
constexpr int kHeight = 32;

// Texels are packed with alpha in the top byte. A cut-out texel of alpha 0 keeps its random
// colour, so a path that stores it where the other skips it shows up.
std::vector<uint32_t> MakeTexture(Rng& rng, int w, int h, int kind)
{
    std::vector<uint32_t> t(size_t(w) * h);
    for (auto& texel : t) {
        const uint32_t rgb = uint32_t(rng.Int(0, 0xFFFFFF));
        switch (kind) {
        case 0: texel = 0xFF000000u | rgb; break;                                          // opaque
        case 1: texel = (rng.Chance(30) ? 0u : 0xFF000000u) | rgb; break;                  // cut-out
        default: texel = (rng.Alpha() << 24) | rgb; break;                                 // partial alpha
        }
    }
    return t;
}

// The argument is a format block, index >> 5, or equally a position in the formats arrays below,
// which follow block order. Blocks 0 and 1 take 4 bytes a pixel, 2 and 3 take 2.
int PixelSize(int block)
{
    return block <= 1 ? 4 : 2;
}

std::vector<unsigned char> RandomBuffer(Rng& rng, size_t bytes)
{
    std::vector<unsigned char> b(bytes);
    for (auto& c : b)
        c = (unsigned char)rng.Int(0, 255);
    // Some runs of fully opaque and fully transparent pixels too.
    if (rng.Chance(30))
        std::memset(b.data(), rng.Chance(50) ? 0xFF : 0x00, bytes / 2);
    return b;
}

// One texture as the rasteriser and the plain transcription take it.
struct BothTextures {
    // Both members are given the address of the caller's texels, so that vector must outlive this
    // object and keep its storage.
    Fw::SwTextureSource source;
    naive::Texture plain;
    BothTextures(const std::vector<uint32_t>& texels, int w, int h, bool transparent, bool partialAlpha)
        : plain{texels.data(), w, h, transparent, partialAlpha}
    {
        source.pixels = texels.data();
        source.width = w;
        source.height = h;
        source.hasTransparent = transparent;
        source.hasPartialAlpha = partialAlpha;
    }
};

// Alpha comes first, then the colour channels. The wild values are tried only when the white tint
// was not chosen, so they make up 10 percent of the remaining 80, or 8 percent.
Fw::FillerTint RandomTint(Rng& rng)
{
    if (rng.Chance(20))
        return Fw::FillerTint{255, 255, 255, 255};
    if (rng.Chance(10)) // out of range: both sides must wrap alike
        return Fw::FillerTint{rng.Int(-300, 700), rng.Int(-300, 700), rng.Int(-300, 700), rng.Int(-300, 700)};
    return Fw::FillerTint{int32_t(rng.Alpha()), rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255)};
}

// For each of the 128 entries, 60 random triangles are drawn over two copies of one random buffer,
// by the table entry and by naive::FillTriangle, and the whole buffers are compared. That catches
// pixels written outside the triangle, the clip or the row as well as wrong colours.
TEST(SwtriDifferential, EveryTableEntryMatchesThePlainTranscription)
{
    Fw::InitTriangleFillers();
    Rng rng(20240611);
    for (int index = 0; index < 128; ++index) {
        const int block = index >> 5;
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << "entry " << index << " round " << round);
            const int tw = rng.Int(1, 9), th = rng.Int(1, 9);
            const std::vector<uint32_t> texels = MakeTexture(rng, tw, th, rng.Int(0, 2));
            const Fw::FillerTexture texture{texels.data(), tw, tw * th};
            const Fw::FillerTint tint = RandomTint(rng);
            // Up to three bytes of padding give pitches such as 163, so rows of 32-bit pixels can
            // start at unaligned addresses and the fillers must step by bytes. The padding is
            // compared too.
            const int32_t pitch = kWidth * PixelSize(block) + rng.Int(0, 3);
            // The far bounds are last pixel indices, not sizes: the largest x1 is 39, the last
            // column of the buffer, so vertices beyond the clip can lie outside the buffer as
            // well.
            const Fw::FillerClip clip{rng.Int(0, 4), rng.Int(0, 4), kWidth - 1 - rng.Int(0, 4),
                                      kHeight - 1 - rng.Int(0, 4)};
            Fw::FillerVertex v[3];
            for (auto& x : v) {
                // Mostly within the clip; sometimes a little beyond it, which the clamp must stop.
                const int margin = rng.Chance(20) ? 6 : 0;
                x.x = rng.Int((clip.x0 - margin) << 16, (clip.x1 + margin) << 16);
                x.y = rng.Int((clip.y0 - margin) << 16, (clip.y1 + margin) << 16);
                // Clearing the low 16 bits rounds a 16.16 position down to a whole pixel, for
                // example 0x2C000 (2.75) to 0x20000 (2.0).
                if (rng.Chance(15))
                    x.x &= ~0xFFFF; // on the lattice
                if (rng.Chance(15))
                    x.y &= ~0xFFFF;
                const uint32_t c = rng.Colour();
                x.a = int32_t((c >> 24) << 16);
                x.r = int32_t(((c >> 16) & 0xFF) << 16);
                x.g = int32_t(((c >> 8) & 0xFF) << 16);
                x.b = int32_t((c & 0xFF) << 16);
                x.u = rng.Int(-3 << 16, (tw + 3) << 16);
                x.v = rng.Int(-3 << 16, (th + 3) << 16);
            }
            if (rng.Chance(10))
                v[1].y = v[0].y; // flat top or bottom

            std::vector<unsigned char> fast = RandomBuffer(rng, size_t(pitch) * kHeight);
            std::vector<unsigned char> slow = fast;
            // The table entry works on its own copy of the vertices, so the plain transcription
            // below receives them as generated, whatever the entry does to its array.
            Fw::FillerVertex copy[3] = {v[0], v[1], v[2]};
            Fw::TriangleFillerTable[index](copy, fast.data(), pitch, &texture, &tint, &clip);
            naive::FillTriangle(index, v, slow.data(), pitch, texture, tint, clip);
            ASSERT_EQ(fast, slow);
        }
    }
}

// These calls take float positions, texture coordinates from 0 to 1 and a format code, so the
// setup and clipping ahead of the fillers are compared along with the fillers themselves.
TEST(SwtriDifferential, RandomStripsMatchThePlainTranscriptionInEveryFormat)
{
    Fw::InitTriangleFillers();
    Rng rng(777);
    const int32_t formats[4] = {Fw::kFormatARGB8888, Fw::kFormatRGB888, Fw::kFormatRGB565, Fw::kFormatRGB555};
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int fi = round % 4;
        const int32_t format = formats[fi];
        const int32_t pitch = kWidth * PixelSize(fi) + rng.Int(0, 3);
        // Here the clip is a position and a size. Its largest extent, 6 + 34 = 40 across and 6 +
        // 26 = 32 down, still fits the buffer.
        const Fw::Rect clip(rng.Int(0, 6), rng.Int(0, 6), rng.Int(1, kWidth - 6), rng.Int(1, kHeight - 6));
        Fw::Color colour(255, 255, 255, 255);
        if (rng.Chance(60))
            colour = Fw::Color(rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255), int(rng.Alpha()));

        const bool textured = rng.Chance(75);
        const int tw = rng.Int(1, 17), th = rng.Int(1, 17);
        const int kind = rng.Int(0, 2);
        const std::vector<uint32_t> texels = MakeTexture(rng, tw, th, kind);
        // A partial-alpha texture is marked transparent only half the time, so hasPartialAlpha is
        // also tried without hasTransparent. Both sides receive the same flags, so the comparison
        // holds even where the texels disagree with them.
        const bool transparent = kind == 1 || (kind == 2 && rng.Chance(50));
        const BothTextures both(texels, tw, th, transparent, kind == 2);
        const Fw::SwTextureSource& source = both.source;
        const naive::Texture& plain = both.plain;

        const bool bilinear = rng.Chance(50);
        const bool vertexColours = rng.Chance(50);
        // Counts of 0 to 2 form no triangle, and 8 vertices form 6. The vector keeps at least one
        // element so that strip.data() points at something when the count is 0.
        const int count = rng.Int(0, 8);
        std::vector<Fw::TexturedVertex> strip(size_t(std::max(count, 1)));
        for (auto& x : strip) {
            x.x = rng.Real(-15.0f, kWidth + 15.0f);
            x.y = rng.Real(-15.0f, kHeight + 15.0f);
            if (rng.Chance(10))
                x.x = std::floor(x.x);
            x.u = rng.Real(-0.3f, 1.3f);
            x.v = rng.Real(-0.3f, 1.3f);
            x.color = rng.Colour();
        }

        std::vector<unsigned char> fast = RandomBuffer(rng, size_t(pitch) * kHeight);
        std::vector<unsigned char> slow = fast;
        Fw::RasteriseTriangleStrip(clip, colour, strip.data(), count, textured ? &source : nullptr, fast.data(), pitch,
                                   format, bilinear, vertexColours);
        naive::DrawStrip(clip, colour, strip.data(), count, textured ? &plain : nullptr, slow.data(), pitch, format,
                         bilinear, vertexColours);
        ASSERT_EQ(fast, slow);
    }
}

} // namespace

// Quads along the axes, as the widgets draw their images: one to one, scaled, mirrored, at
// whole and half pixels and in between, wholly inside the clip or cut by it, on textures
// large enough for long spans with alphas on every threshold.
TEST(SwtriDifferential, AxisAlignedQuadsMatchThePlainTranscription)
{
    Fw::InitTriangleFillers();
    Rng rng(4242);
    constexpr int kW = 300, kH = 120;
    const int32_t formats[4] = {Fw::kFormatARGB8888, Fw::kFormatRGB888, Fw::kFormatRGB565, Fw::kFormatRGB555};
    const float scales[] = {1.0f, 1.0f, 1.0f, 0.5f, 2.0f, 1.37f, 0.999f, 1.001f, 3.0f, -1.0f};
    for (int round = 0; round < 800; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int fi = round % 4;
        const int32_t format = formats[fi];
        const int32_t pitch = kW * PixelSize(fi) + 4 * rng.Int(0, 2);
        const int tw = rng.Int(1, 260), th = rng.Int(1, 90);
        const int kind = rng.Int(0, 2);
        const std::vector<uint32_t> texels = MakeTexture(rng, tw, th, kind);
        const BothTextures both(texels, tw, th, kind >= 1, kind == 2);
        const Fw::SwTextureSource& source = both.source;
        const naive::Texture& plain = both.plain;

        Fw::Color colour(255, 255, 255, 255);
        if (rng.Chance(40))
            colour = Fw::Color(rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255), int(rng.Alpha()));
        Fw::Rect clip(0, 0, kW, kH);
        if (rng.Chance(50)) {
            clip.x = rng.Int(0, 60);
            clip.y = rng.Int(0, 30);
            clip.width = rng.Int(1, kW - clip.x);
            clip.height = rng.Int(1, kH - clip.y);
        }
        const float sx = scales[rng.Int(0, int(std::size(scales)) - 1)];
        // Mostly the same size of scale as across. Otherwise the index stops at size - 2, short of
        // the final -1, so sy is positive either way and mirroring is only left to right.
        const float sy = rng.Chance(70) ? std::abs(sx) : scales[rng.Int(0, int(std::size(scales)) - 2)];
        // Corners as the matrix draw places them: the centre, half a pixel up and to the left.
        float cx = float(rng.Int(-40, kW + 40)), cy = float(rng.Int(-30, kH + 30));
        const int offsets = rng.Int(0, 2);
        if (offsets == 1) {
            cx += 0.5f;
            cy += 0.5f;
        } else if (offsets == 2) {
            cx += rng.Real(0.0f, 1.0f);
            cy += rng.Real(0.0f, 1.0f);
        }
        // A negative scale makes hw negative: 10 texels at -1 give hw = -5, so the corners listed
        // as left land on the right while their texture coordinates stay, which mirrors the
        // picture.
        const float hw = float(tw) * 0.5f * sx, hh = float(th) * 0.5f * sy;
        Fw::TexturedVertex strip[4];
        // Strip order: top left, top right, bottom left, bottom right, giving two triangles that
        // share the diagonal between the middle two. The rows of uv must keep the same order.
        const float corner[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            // With tw = 10, scale 1 and cx = 20 the left edge is 20 - 5 - 0.5 = 14.5, between
            // pixels; cx = 20.5 puts it at exactly 15.0.
            strip[i].x = cx + corner[i][0] - 0.5f;
            strip[i].y = cy + corner[i][1] - 0.5f;
            strip[i].u = uv[i][0];
            strip[i].v = uv[i][1];
            strip[i].color = 0xFFFFFFFFu;
        }

        std::vector<unsigned char> fast = RandomBuffer(rng, size_t(pitch) * kH);
        std::vector<unsigned char> slow = fast;
        Fw::RasteriseTriangleStrip(clip, colour, strip, 4, &source, fast.data(), pitch, format, false, false);
        naive::DrawStrip(clip, colour, strip, 4, &plain, slow.data(), pitch, format, false, false);
        // Finding the first differing byte gives a short message in place of two dumped buffers.
        // At a pitch of 1200, offset 2405 reads as row 2, byte 5, inside the second 32-bit pixel.
        const auto diff = std::mismatch(fast.begin(), fast.end(), slow.begin());
        ASSERT_TRUE(diff.first == fast.end())
            << "format " << std::hex << format << std::dec << ", first difference at row "
            << (diff.first - fast.begin()) / pitch << " byte " << (diff.first - fast.begin()) % pitch << ": "
            << int(*diff.first) << " drawn, " << int(*diff.second) << " expected; texture " << tw << " x " << th
            << ", scale " << sx << " x " << sy << ", centre " << cx << ", " << cy;
    }
}

// Layers drawn over a picture that is already opaque (a screen, a memory image with its
// background), where the 32-bit blends go eight and four pixels at a time: mostly opaque
// destinations with a few pixels that are not, long runs of texels, tinted and plain, through
// the widgets' quad path and the strip path alike.
TEST(SwtriDifferential, QuadsOverOpaquePicturesMatchThePlainTranscription)
{
    Fw::InitTriangleFillers();
    Rng rng(9191);
    constexpr int kW = 260, kH = 40;
    const int32_t formats[4] = {Fw::kFormatARGB8888, Fw::kFormatRGB888, Fw::kFormatRGB565, Fw::kFormatRGB555};
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int fi = round % 4;
        const int32_t format = formats[fi];
        // There is no padding here because the loop that sets the alpha bytes steps through the
        // buffer four bytes at a time without regard to rows, which needs a pitch of whole pixels.
        const int32_t pitch = kW * PixelSize(fi);
        const int tw = rng.Int(8, 250), th = rng.Int(1, 36);
        const int kind = rng.Int(0, 2);
        const std::vector<uint32_t> texels = MakeTexture(rng, tw, th, kind);
        const BothTextures both(texels, tw, th, kind >= 1, kind == 2);
        Fw::Color colour(255, 255, 255, 255);
        const int tint = rng.Int(0, 3);
        if (tint == 1)
            colour = Fw::Color(255, 255, 255, rng.Int(0, 255)); // a fade
        else if (tint == 2)
            colour = Fw::Color(rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255), int(rng.Alpha()));
        const float cx = float(rng.Int(0, kW)) + (rng.Chance(50) ? 0.5f : 0.0f), cy = float(rng.Int(0, kH));
        const float hw = float(tw) * 0.5f, hh = float(th) * 0.5f;
        Fw::TexturedVertex strip[4];
        const float corner[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            strip[i].x = cx + corner[i][0] - 0.5f;
            strip[i].y = cy + corner[i][1] - 0.5f;
            strip[i].u = uv[i][0];
            strip[i].v = uv[i][1];
            strip[i].color = 0xFFFFFFFFu;
        }
        std::vector<unsigned char> slow = RandomBuffer(rng, size_t(pitch) * kH);
        // Only the ARGB format has destination alpha, at byte 3 of each little-endian pixel.
        // Rounds 0, 4, 8 and so on come here: 4 and 12 become wholly opaque, while 0 and 8 may
        // keep a few random alphas.
        if (fi == 0) {
            // Opaque but for one pixel in a hundred (none at all every other round).
            for (size_t i = 3; i < slow.size(); i += 4)
                if (round % 8 != 0 || !rng.Chance(1))
                    slow[i] = 0xFF;
        }
        // The copies must be taken before any draw; slow then becomes the reference for both
        // paths.
        std::vector<unsigned char> quad = slow, fast = slow;
        const Fw::Rect clip(0, 0, kW, kH);
        // The quad path must return true for each of these quads; otherwise the comparison below
        // would say nothing about that path.
        ASSERT_TRUE(Fw::RasteriseAxisAlignedQuad(clip, colour, strip, both.source, quad.data(), pitch, format, false));
        Fw::RasteriseTriangleStrip(clip, colour, strip, 4, &both.source, fast.data(), pitch, format, false, false);
        naive::DrawStrip(clip, colour, strip, 4, &both.plain, slow.data(), pitch, format, false, false);
        ASSERT_TRUE(quad == slow) << "quad path, format " << std::hex << format;
        ASSERT_TRUE(fast == slow) << "strip path, format " << std::hex << format;
    }
}
