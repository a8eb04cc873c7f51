// The fast fillers against the plain transcription in tests/swtri/NaiveRasteriser, over
// seeded random input: every table entry directly, and whole strips through the front end.
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"
#include "tests/swtri/NaiveRasteriser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 32;

struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    // Alpha values that sit on and around every threshold of the stores.
    uint32_t Alpha()
    {
        static const uint32_t special[] = {0, 1, 7, 8, 9, 10, 128, 238, 239, 240, 241, 242, 254, 255};
        if (Chance(60))
            return special[Int(0, int(std::size(special)) - 1)];
        return uint32_t(Int(0, 255));
    }
    uint32_t Colour() { return (Alpha() << 24) | uint32_t(Int(0, 0xFFFFFF)); }
};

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

Fw::FillerTint RandomTint(Rng& rng)
{
    if (rng.Chance(20))
        return Fw::FillerTint{255, 255, 255, 255};
    if (rng.Chance(10)) // out of range: both sides must wrap alike
        return Fw::FillerTint{rng.Int(-300, 700), rng.Int(-300, 700), rng.Int(-300, 700), rng.Int(-300, 700)};
    return Fw::FillerTint{int32_t(rng.Alpha()), rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255)};
}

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
            const int32_t pitch = kWidth * PixelSize(block) + rng.Int(0, 3);
            const Fw::FillerClip clip{rng.Int(0, 4), rng.Int(0, 4), kWidth - 1 - rng.Int(0, 4),
                                      kHeight - 1 - rng.Int(0, 4)};
            Fw::FillerVertex v[3];
            for (auto& x : v) {
                // Mostly within the clip; sometimes a little beyond it, which the clamp must stop.
                const int margin = rng.Chance(20) ? 6 : 0;
                x.x = rng.Int((clip.x0 - margin) << 16, (clip.x1 + margin) << 16);
                x.y = rng.Int((clip.y0 - margin) << 16, (clip.y1 + margin) << 16);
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
            Fw::FillerVertex copy[3] = {v[0], v[1], v[2]};
            Fw::TriangleFillerTable[index](copy, fast.data(), pitch, &texture, &tint, &clip);
            naive::FillTriangle(index, v, slow.data(), pitch, texture, tint, clip);
            ASSERT_EQ(fast, slow);
        }
    }
}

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
        const Fw::Rect clip(rng.Int(0, 6), rng.Int(0, 6), rng.Int(1, kWidth - 6), rng.Int(1, kHeight - 6));
        Fw::Color colour(255, 255, 255, 255);
        if (rng.Chance(60))
            colour = Fw::Color(rng.Int(0, 255), rng.Int(0, 255), rng.Int(0, 255), int(rng.Alpha()));

        const bool textured = rng.Chance(75);
        const int tw = rng.Int(1, 17), th = rng.Int(1, 17);
        const int kind = rng.Int(0, 2);
        const std::vector<uint32_t> texels = MakeTexture(rng, tw, th, kind);
        Fw::SwTextureSource source;
        source.pixels = texels.data();
        source.width = tw;
        source.height = th;
        source.hasTransparent = kind == 1 || (kind == 2 && rng.Chance(50));
        source.hasPartialAlpha = kind == 2;
        naive::Texture plain{texels.data(), tw, th, source.hasTransparent, source.hasPartialAlpha};

        const bool bilinear = rng.Chance(50);
        const bool vertexColours = rng.Chance(50);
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
