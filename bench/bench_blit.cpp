// Hot blits of the memory image (and the translucent full-screen fill of fades) onto a
// 1360 x 768 32-bit layer, measured beside pixman's equivalent composite in the same run.
// The same workloads drawn onto 32-bit and 16-bit (5-6-5) display surfaces by the display
// image's software loops are measured beside pixman and, where it can express the case,
// SDL2's software blitter. Rates count destination-area pixels (the glyph line, an image
// font's line of text, counts its glyph cells' pixels), so the ratio of two rates is the
// inverse ratio of their times. Each case repeats (5 times unless --benchmark_repetitions
// says otherwise, in random order) and the ratios printed at the end come from the medians
// of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/AppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/window/FrameScaler.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <functional>

#if defined(GV_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int kW = 1360;
constexpr int kH = 768;
constexpr double kAngle = 0.3;

// Mixes the bits of a pixel index with shifts and wrapping 32-bit multiplications. The result
// depends on the index alone, so every library is given the same noise and runs can be compared.
// Index 0 stays 0, which makes the first pixel black.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

enum class Alpha { Opaque, Partial, Sprite };

// Builds a row-major picture of 0xAARRGGBB pixels with straight, not premultiplied, colour. Noise
// in the colour channels leaves no flat runs, while the alpha pattern picks how much real blending
// a case has to do.
std::vector<uint32_t> MakePixels(int w, int h, Alpha kind)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = Hash(uint32_t(y * w + x)) & 0xFFFFFF;
            uint32_t a = 255;
            if (kind == Alpha::Partial) {
                // Runs from 1 to 254 and so hits neither 0 nor 255: x + y = 253 gives 254, and 254
                // wraps round to 1. No pixel can be skipped or simply copied, so each one needs
                // the full blend.
                a = 1 + uint32_t((x + y) % 254);
            } else if (kind == Alpha::Sprite) {
                // Wide transparent and opaque areas with soft edges, as in game art.
                const int band = (x / 64 + y / 48) % 3;
                // Band 0 is clear and band 1 solid. In band 2 the first 8 columns of each 64 ramp
                // from 0 to 224 in steps of 32 and the rest are 255: x = 130, y = 0 is band 2,
                // column 2, so alpha 64.
                a = band == 0 ? 0 : band == 1 ? 255 : ((x % 64) < 8 ? uint32_t(x % 64) * 32 : 255);
            }
            px[size_t(y * w + x)] = (a << 24) | rgb;
        }
    return px;
}

// Makes a picture on the first request for a key and hands out the same one afterwards. The size
// and kind are ignored once the key exists, so a key must stand for one combination. The benchmark
// library calls a case several times, and this keeps the pixel generation out of the later calls.
Fw::MemoryImage& Image(const std::string& key, int w, int h, Alpha kind)
{
    static std::map<std::string, std::unique_ptr<Fw::MemoryImage>> cache;
    auto& slot = cache[key];
    if (!slot) {
        slot = std::make_unique<Fw::MemoryImage>();
        const auto px = MakePixels(w, h, kind);
        slot->SetPixels(px.data(), w, h, true);
    }
    return *slot;
}

// Shared by the memory-image cases and not reset between them, so each case starts on whatever the
// previous one left there. Code that needs known contents must restore them itself.
Fw::MemoryImage& Destination()
{
    return Image("dest", kW, kH, Alpha::Opaque);
}

// An iteration covers 1360 * 768 = 1,044,480 pixels, or 1.04448 MP. kIsRate makes the library
// divide the total by the measured time, so 100 iterations in 0.1 s give about 1044 MP/s.
void SetRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

// A line of text as an image font draws it: one blit per character from a strip of
// anti-aliased glyph cells. Its rate counts the glyph cells' pixels.
constexpr int kGlyphW = 14, kGlyphH = 22, kGlyphCells = 32, kLineGlyphs = 48;
// The pen advances 11 pixels per character, so the last of the 48 cells starts at 40 + 47 * 11 =
// 557 and ends before 571. The line lies wholly inside the layer and nothing is clipped.
constexpr int kLineX = 40, kLineY = 300;

// Draws 32 cells side by side into a strip of 448 x 22 pixels. The colour is the same in every
// pixel, clear ones included, and the shape lives in the straight alpha alone.
std::vector<uint32_t> GlyphStrip()
{
    const int w = kGlyphW * kGlyphCells;
    std::vector<uint32_t> px(size_t(w) * kGlyphH);
    for (int y = 0; y < kGlyphH; ++y)
        for (int x = 0; x < w; ++x) {
            // A ring per cell whose radius follows the cell: coverage falls off over 1.5 pixels.
            const int cell = x / kGlyphW;
            const double dx = x % kGlyphW - 6.5, dy = y - 11.0 - (cell % 3);
            // Distance from the ring's centre line, whose radius is 3.5 to 5 pixels depending on
            // cell % 4. The centre also moves down by cell % 3, so neighbouring cells differ in
            // shape and position.
            const double d = std::abs(std::sqrt(dx * dx + dy * dy) - 3.5 - (cell % 4) * 0.5);
            // Coverage is full up to half a pixel from the ring line and gone at 1.5: a distance
            // of 1.0 leaves 0.5 * 255, cut to 127.
            const uint32_t a = uint32_t(std::clamp(1.5 - d, 0.0, 1.0) * 255);
            px[size_t(y) * w + size_t(x)] = a << 24 | 0xF0E8D0u;
        }
    return px;
}

// Steps through the strip in jumps of 11, which shares no factor with 32, so any 32 successive
// characters use each cell once. Character 3 takes 33 % 32 = cell 1; the 48-character line then
// repeats its first 16 cells.
int GlyphCellOf(int i)
{
    return (i * 11) % kGlyphCells;
}

// Counts 48 * 14 * 22 = 14,784 pixels per line. Neighbouring cells overlap by 3 columns and those
// pixels count for both cells, since both blits process them.
void SetGlyphRate(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kLineGlyphs * kGlyphW * kGlyphH / 1e6,
                                                benchmark::Counter::kIsRate);
}

// The font's per-character call: a region of the strip at the pen position.
void DrawGlyphLine(Fw::Image& dst, Fw::Image& strip)
{
    // One Graphics object serves the whole line, so its construction is part of the measured time
    // but is spread over 48 characters.
    Fw::Graphics g(&dst);
    for (int i = 0; i < kLineGlyphs; ++i)
        g.DrawImageRegionAt(&strip, kLineX + i * (kGlyphW - 3), kLineY,
                            Fw::Rect(GlyphCellOf(i) * kGlyphW, 0, kGlyphW, kGlyphH));
}

const Fw::Rect kFull(0, 0, kW, kH);
// The channels differ, so a blit has to scale each one by its own factor; the alpha below 255 also
// fades the whole source.
const Fw::Color kTint(200, 150, 100, 200);
// Equal channels let one factor serve all three colours, which is why this tint is measured apart
// from kTint.
const Fw::Color kGrey(160, 160, 160, 220);

// The text after "Ours_" is the key to the final table: main looks for "Pixman_" plus the same
// text. Renaming one half of a pair makes its ratio vanish from the report without an error.
void Ours_OpaqueCopy(benchmark::State& state)
{
    auto& src = Image("opaque", kW, kH, Alpha::Opaque);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, Fw::Color::White, 0);
    SetRate(state);
}

void Ours_AlphaBlend(benchmark::State& state)
{
    auto& src = Image("partial", kW, kH, Alpha::Partial);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, Fw::Color::White, 0);
    SetRate(state);
}

// Same blit call as the partial-alpha case, but the source has large clear and solid areas, so the
// difference between the two rates shows how much the blitter gains from them.
void Ours_SpriteBlend(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, Fw::Color::White, 0);
    SetRate(state);
}

void Ours_Tinted(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, kTint, 0);
    SetRate(state);
}

// The last argument is the draw mode: 1 adds the source to the destination, 0 in the other cases
// blends normally.
void Ours_Additive(benchmark::State& state)
{
    auto& src = Image("opaque", kW, kH, Alpha::Opaque);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, Fw::Color::White, 1);
    SetRate(state);
}

// Glows: additive sources whose soft edges carry partial alpha, plain and tinted.
void Ours_AdditivePartial(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, Fw::Color::White, 1);
    SetRate(state);
}

void Ours_AdditiveTinted(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, kTint, 1);
    SetRate(state);
}

void Ours_TintedGrey(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, kGrey, 0);
    SetRate(state);
}

// Turns the full picture by kAngle radians about the layer's centre, (680, 384). Corners that turn
// out of the layer are clipped, yet the rate still counts the whole layer, as it does for the
// pixman twin.
void Ours_RotatedBilinear(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImageRotated(src, 0, 0, kFull, kFull, Fw::Color::White, 0, kAngle, kW / 2.0f, kH / 2.0f);
    SetRate(state);
}

// Doubles a 680 x 384 picture to fill the layer. The final flag is false here and true in
// Ours_StretchedFast; that flag is the sole difference between the two cases.
void Ours_StretchedSmooth(benchmark::State& state)
{
    auto& src = Image("half", kW / 2, kH / 2, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImageStretched(src, kFull, Fw::Rect(0, 0, kW / 2, kH / 2), kFull, Fw::Color::White, 0, false);
    SetRate(state);
}

void Ours_StretchedFast(benchmark::State& state)
{
    auto& src = Image("half", kW / 2, kH / 2, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImageStretched(src, kFull, Fw::Rect(0, 0, kW / 2, kH / 2), kFull, Fw::Color::White, 0, true);
    SetRate(state);
}

void Ours_GlyphLine(benchmark::State& state)
{
    static Fw::MemoryImage strip;
    // A width of zero marks the strip as not yet filled. The library runs the function repeatedly,
    // and the static image lets later calls go straight to drawing.
    if (strip.width == 0) {
        const auto px = GlyphStrip();
        strip.SetPixels(px.data(), kGlyphW * kGlyphCells, kGlyphH, true);
    }
    auto& dst = Destination();
    for (auto _ : state)
        DrawGlyphLine(dst, strip);
    SetGlyphRate(state);
}

// Has no source picture, so this is a plain fade step towards black. The iterations pile up on the
// shared destination, which grows darker as the case runs.
void Ours_TranslucentFill(benchmark::State& state)
{
    auto& dst = Destination();
    for (auto _ : state)
        dst.FillRect(kFull, Fw::Color(0, 0, 0, 100), 0);
    SetRate(state);
}

BENCHMARK(Ours_OpaqueCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TranslucentFill)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_AlphaBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_SpriteBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Tinted)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Additive)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_AdditivePartial)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_AdditiveTinted)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TintedGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_RotatedBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StretchedSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StretchedFast)->Unit(benchmark::kMillisecond);
// The line covers about a seventieth of the pixels of a full layer, so its time is shown in
// microseconds. The unit changes the printed time and has no effect on MP/s.
BENCHMARK(Ours_GlyphLine)->Unit(benchmark::kMicrosecond);

#if defined(GV_HAVE_PIXMAN)

// pixman works on premultiplied colour.
struct PixmanImage {
    // pixman reads and writes this memory directly and makes no copy, so the vector must not be
    // resized and has to live as long as the image does.
    std::vector<uint32_t> bits;
    pixman_image_t* image = nullptr;
    PixmanImage(int w, int h, Alpha kind)
    {
        bits = MakePixels(w, h, kind);
        // Scales each channel by its alpha, rounding down: 200 at alpha 128 becomes 200 * 128 /
        // 255 = 100. The picture is otherwise the one the memory image gets, so both sides blend
        // the same content.
        for (uint32_t& p : bits) {
            const uint32_t a = p >> 24;
            const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
    }
    // The destructor body runs before the members go, so the image is released while its pixels
    // still exist.
    ~PixmanImage() { pixman_image_unref(image); }
};

// Works like Image, with a cache of its own because these pixels are premultiplied. The pixman
// image also carries a transform and a filter, which every user of the same key shares, so a case
// that changes them must put back what others rely on.
PixmanImage& PImage(const std::string& key, int w, int h, Alpha kind)
{
    static std::map<std::string, std::unique_ptr<PixmanImage>> cache;
    auto& slot = cache[key];
    if (!slot)
        slot = std::make_unique<PixmanImage>(w, h, kind);
    return *slot;
}

PixmanImage& PDestination()
{
    return PImage("dest", kW, kH, Alpha::Opaque);
}

// Covers the whole layer: the six zeros are the source, mask and destination offsets. A null mask
// means the source is used as it is.
void Composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask)
{
    pixman_image_composite32(op, src, mask, PDestination().image, 0, 0, 0, 0, 0, 0, kW, kH);
}

void Pixman_OpaqueCopy(benchmark::State& state)
{
    auto& src = PImage("opaque", kW, kH, Alpha::Opaque);
    // SRC replaces the destination without blending, which matches an opaque copy.
    for (auto _ : state)
        Composite(PIXMAN_OP_SRC, src.image, nullptr);
    SetRate(state);
}

void Pixman_AlphaBlend(benchmark::State& state)
{
    auto& src = PImage("partial", kW, kH, Alpha::Partial);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, nullptr);
    SetRate(state);
}

void Pixman_SpriteBlend(benchmark::State& state)
{
    auto& src = PImage("sprite", kW, kH, Alpha::Sprite);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, nullptr);
    SetRate(state);
}

void Pixman_Tinted(benchmark::State& state)
{
    auto& src = PImage("sprite", kW, kH, Alpha::Sprite);
    // Per-channel tint: a solid component-alpha mask.
    const pixman_color_t c = {uint16_t(kTint.red * kTint.alpha / 255 * 257),
                              uint16_t(kTint.green * kTint.alpha / 255 * 257),
                              uint16_t(kTint.blue * kTint.alpha / 255 * 257), uint16_t(kTint.alpha * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    // With component alpha each mask channel scales its own source channel. Without it pixman
    // would use the mask's alpha alone, and the picture would fade but not change colour.
    pixman_image_set_component_alpha(mask, 1);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, mask);
    pixman_image_unref(mask);
    SetRate(state);
}

void Pixman_Additive(benchmark::State& state)
{
    auto& src = PImage("opaque", kW, kH, Alpha::Opaque);
    for (auto _ : state)
        Composite(PIXMAN_OP_ADD, src.image, nullptr);
    SetRate(state);
}

// A solid component-alpha mask of a colour scaled by its alpha: the tint.
pixman_image_t* TintMask(const Fw::Color& t)
{
    // Same arithmetic as in Pixman_Tinted. For kGrey a channel is 160 * 220 / 255 = 138, times 257
    // = 35466. The caller owns the returned image and must unref it.
    const pixman_color_t c = {uint16_t(t.red * t.alpha / 255 * 257), uint16_t(t.green * t.alpha / 255 * 257),
                              uint16_t(t.blue * t.alpha / 255 * 257), uint16_t(t.alpha * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&c);
    pixman_image_set_component_alpha(mask, 1);
    return mask;
}

// The memory image keeps straight colour, so its additive blit weighs each pixel's colour by
// its alpha before adding; pixman does the same work adding the straight colour through the
// picture's own alpha as a mask (a premultiplied source would leave it only the adds).
void Pixman_AdditivePartial(benchmark::State& state)
{
    // Straight colour, unlike the pictures from PImage. It is static so that repeated calls do not
    // generate it again.
    static std::vector<uint32_t> bits = MakePixels(kW, kH, Alpha::Sprite);
    // Both images look at the same memory. The x8 format ignores the top byte and yields the
    // colour as opaque, while the a8 view on the next line supplies that byte as the mask's alpha.
    pixman_image_t* colour = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, bits.data(), kW * 4);
    pixman_image_t* alpha = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, bits.data(), kW * 4);
    for (auto _ : state)
        Composite(PIXMAN_OP_ADD, colour, alpha);
    pixman_image_unref(alpha);
    pixman_image_unref(colour);
    SetRate(state);
}

void Pixman_AdditiveTinted(benchmark::State& state)
{
    // This source is premultiplied, so its colour already carries its own alpha and the mask has
    // to bring in just the tint.
    auto& src = PImage("sprite", kW, kH, Alpha::Sprite);
    pixman_image_t* mask = TintMask(kTint);
    for (auto _ : state)
        Composite(PIXMAN_OP_ADD, src.image, mask);
    pixman_image_unref(mask);
    SetRate(state);
}

void Pixman_TintedGrey(benchmark::State& state)
{
    auto& src = PImage("sprite", kW, kH, Alpha::Sprite);
    pixman_image_t* mask = TintMask(kGrey);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, mask);
    pixman_image_unref(mask);
    SetRate(state);
}

void Pixman_RotatedBilinear(benchmark::State& state)
{
    auto& src = PImage("sprite", kW, kH, Alpha::Sprite);
    const double c = std::cos(kAngle), s = std::sin(kAngle), cx = kW / 2.0, cy = kH / 2.0;
    pixman_f_transform_t f;
    // Fills in the bottom row 0, 0, 1 as well, so that just the two upper rows need setting for a
    // rotation with a shift.
    pixman_f_transform_init_identity(&f);
    f.m[0][0] = c;
    f.m[0][1] = -s;
    // A pixman transform maps destination points to source points. This shift keeps the centre
    // fixed: with (680, 384) it is about 143.85 here and -183.80 in the second row, so the centre
    // maps back to itself.
    f.m[0][2] = cx - (c * cx - s * cy);
    f.m[1][0] = s;
    f.m[1][1] = c;
    f.m[1][2] = cy - (s * cx + c * cy);
    pixman_transform_t t;
    // pixman composites with 16.16 fixed-point matrices, so the floating-point one is converted
    // once, ahead of the timed loop.
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, nullptr);
    // The "sprite" image is shared with the blend and tint cases. If the rotation stayed on it,
    // they would draw rotated and filtered pixels and report the wrong rate.
    pixman_image_set_transform(src.image, nullptr);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    SetRate(state);
}

// Common body of the two stretch cases, which differ in the filter alone.
void PixmanStretch(benchmark::State& state, pixman_filter_t filter)
{
    auto& src = PImage("half", kW / 2, kH / 2, Alpha::Sprite);
    pixman_transform_t t;
    // The factor is source pixels per destination pixel, so doubling the size needs 0.5:
    // destination column 1000 reads around source column 500.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, filter, nullptr, 0);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, nullptr);
    // The transform is put back, while the filter may stay, because each user of the "half" image
    // sets its own before drawing.
    pixman_image_set_transform(src.image, nullptr);
    SetRate(state);
}

void Pixman_StretchedSmooth(benchmark::State& state)
{
    PixmanStretch(state, PIXMAN_FILTER_BILINEAR);
}

void Pixman_StretchedFast(benchmark::State& state)
{
    PixmanStretch(state, PIXMAN_FILTER_NEAREST);
}

// The glyph strip premultiplied, one composite per character.
struct PixmanGlyphs {
    // Initialised before the constructor body runs, so the strip is complete when it gets
    // premultiplied. pixman then keeps pointing into this vector.
    std::vector<uint32_t> bits = GlyphStrip();
    pixman_image_t* image = nullptr;
    PixmanGlyphs()
    {
        for (uint32_t& p : bits) {
            const uint32_t a = p >> 24;
            // Shifts bind tighter than the bitwise or, so each channel is scaled, then moved into
            // place, then merged. With alpha 127 the red 240 becomes 240 * 127 / 255 = 119.
            p = a << 24 | (((p >> 16) & 0xFF) * a / 255) << 16 | (((p >> 8) & 0xFF) * a / 255) << 8 | (p & 0xFF) * a / 255;
        }
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, kGlyphW * kGlyphCells, kGlyphH, bits.data(),
                                         kGlyphW * kGlyphCells * 4);
    }
    ~PixmanGlyphs() { pixman_image_unref(image); }
    // Uses the same cell order and pen positions as DrawGlyphLine, so both sides draw the same
    // line. The source x offset selects the cell and the composite size limits it to that one.
    void Line(pixman_image_t* dst) const
    {
        for (int i = 0; i < kLineGlyphs; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, dst, GlyphCellOf(i) * kGlyphW, 0, 0, 0,
                                     kLineX + i * (kGlyphW - 3), kLineY, kGlyphW, kGlyphH);
    }
};

void Pixman_GlyphLine(benchmark::State& state)
{
    // Built on the first call and kept until the program ends, so the strip is not prepared again
    // for each run.
    static const PixmanGlyphs glyphs;
    for (auto _ : state)
        glyphs.Line(PDestination().image);
    SetGlyphRate(state);
}

void Pixman_TranslucentFill(benchmark::State& state)
{
    // Black with alpha 100 widened to 16 bits, 25700. Black is the same premultiplied or straight,
    // so the colour channels need no scaling; each pass leaves 155/255 of the destination.
    const pixman_color_t c = {0, 0, 0, uint16_t(100 * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, solid, nullptr);
    pixman_image_unref(solid);
    SetRate(state);
}

// These are compiled in when pixman is available. Without it the "Ours_" rates are still measured
// and main prints dashes in the pixman columns.
BENCHMARK(Pixman_OpaqueCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_TranslucentFill)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_AlphaBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_SpriteBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Tinted)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Additive)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_AdditivePartial)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_AdditiveTinted)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_TintedGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_RotatedBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_StretchedSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_StretchedFast)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_GlyphLine)->Unit(benchmark::kMicrosecond);

#endif

// ---- the present: the 1360 x 768 frame scaled to fill a 1920 x 1080 window's picture ----
// (1912 x 1080 with its shape kept), filtered on both axes; the rate counts output pixels.
constexpr int kPresentW = 1912, kPresentH = 1080;

// Counts 1912 * 1080 = 2,064,960 pixels per frame. The width comes from keeping the shape: 1360 *
// 1080 / 768 = 1912.5, cut to 1912.
void SetPresentRate(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kPresentW * kPresentH / 1e6,
                                                benchmark::Counter::kIsRate);
}

void Ours_PresentScale(benchmark::State& state)
{
    const std::vector<uint32_t> frame = MakePixels(kW, kH, Alpha::Opaque);
    std::vector<uint32_t> out(size_t(kPresentW) * kPresentH);
    // The view points into the frame, which must outlive it. The row pitch is in bytes, 1360 * 4 =
    // 5440.
    const platform::FrameView view{frame.data(), kW, kH, kW * 4, platform::FrameView::Format::Xrgb8888};
    // Created outside the loop, so one scaler serves all frames and its construction is not timed.
    platform::FrameScaler scaler;
    for (auto _ : state) {
        scaler.Scale(view, out.data(), kPresentW * 4, kPresentW, kPresentH);
        // Makes the compiler treat the output as used, so the scaling cannot be dropped as work
        // without effect.
        benchmark::DoNotOptimize(out.data());
    }
    SetPresentRate(state);
}
BENCHMARK(Ours_PresentScale)->Unit(benchmark::kMillisecond);

// SDL's software renderer stretches with SDL_BlitScaled (nearest neighbour): what the present
// cost without a GPU before it scaled the frame itself.
void Sdl_PresentScale(benchmark::State& state)
{
    // The surfaces below wrap these vectors without owning them: freeing a surface leaves the
    // pixels alone, and the vectors must live until both surfaces are gone.
    std::vector<uint32_t> frame = MakePixels(kW, kH, Alpha::Opaque);
    std::vector<uint32_t> out(size_t(kPresentW) * kPresentH);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* dst =
        SDL_CreateRGBSurfaceWithFormatFrom(out.data(), kPresentW, kPresentH, 32, kPresentW * 4, SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    for (auto _ : state) {
        // SDL_BlitScaled writes the clipped rectangle back through the pointer, so each iteration
        // starts from a fresh one.
        SDL_Rect to{0, 0, kPresentW, kPresentH};
        SDL_BlitScaled(src, nullptr, dst, &to);
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    SetPresentRate(state);
}
BENCHMARK(Sdl_PresentScale)->Unit(benchmark::kMillisecond);

#if defined(GV_HAVE_PIXMAN)
void Pixman_PresentScale(benchmark::State& state)
{
    std::vector<uint32_t> frame = MakePixels(kW, kH, Alpha::Opaque);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, frame.data(), kW * 4);
    // With null bits pixman allocates the output itself and frees it with the last unref.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kPresentW, kPresentH, nullptr, 0);
    pixman_transform_t t;
    // Source pixels per output pixel: 1360 / 1912 is about 0.7113 across and 768 / 1080 about
    // 0.7111 down.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / kPresentW),
                                pixman_double_to_fixed(double(kH) / kPresentH));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kPresentW, kPresentH);
    pixman_image_unref(dst);
    pixman_image_unref(src);
    SetPresentRate(state);
}
BENCHMARK(Pixman_PresentScale)->Unit(benchmark::kMillisecond);
#endif

// ---- the same workloads onto display surfaces ----

enum class Work {
    OpaqueCopy,
    AlphaBlend,
    SpriteBlend,
    Tinted,
    TintedGrey,
    Additive,
    AdditivePartial,
    AdditiveTinted,
    RotatedBilinear,
    StretchedSmooth,
    StretchedFast,
    GlyphLine
};
// The names become the suffixes of the surface benchmarks and the row labels of the second table.
// A new kind of work needs an entry here as well as a case in Surface and in PixmanSurface.
const std::vector<std::pair<Work, const char*>> kWorks = {
    {Work::OpaqueCopy, "OpaqueCopy"},       {Work::AlphaBlend, "AlphaBlend"},
    {Work::SpriteBlend, "SpriteBlend"},     {Work::Tinted, "Tinted"},
    {Work::TintedGrey, "TintedGrey"},       {Work::Additive, "Additive"},
    {Work::AdditivePartial, "AdditivePartial"}, {Work::AdditiveTinted, "AdditiveTinted"},
    {Work::RotatedBilinear, "RotatedBilinear"},
    {Work::StretchedSmooth, "StretchedSmooth"}, {Work::StretchedFast, "StretchedFast"},
    {Work::GlyphLine, "GlyphLine"}};

class BenchApp : public Fw::AppBase {
public:
    BenchApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    // The frame callback has nothing to do, since the benchmarks draw straight onto the display
    // image.
    void OnFrame() override {}
};

// A windowed display on the simulated adapter with the given desktop depth, and an opaque
// display image of the layer's size with its surface built.
struct SurfaceRig {
    // Members are destroyed in reverse order, so the adapter is in place before the application
    // and display are made and goes after them.
    platform::ScopedDDAdapter adapter;
    BenchApp app;
    Fw::DDInterface* display = nullptr;
    std::unique_ptr<Fw::DDImage> dest;
    explicit SurfaceRig(int bits)
    {
        // Has to be set before the display is initialised further down, as the depth under test
        // comes from here. Any value other than 16 means 32 bits.
        adapter.Config().desktopFormat = bits == 16 ? platform::PixelFormat565() : platform::PixelFormat32();
        display = new Fw::DDInterface(&app);
        app.display = display;
        app.width = app.clientWidth = kW;
        app.height = app.clientHeight = kH;
        // The window handle is a plain number cast to a pointer, with no object behind it, so
        // nothing may dereference it.
        display->Init(reinterpret_cast<void*>(uintptr_t(0xB1A7)), true);
        dest = std::make_unique<Fw::DDImage>(display);
        const auto px = MakePixels(kW, kH, Alpha::Opaque);
        dest->SetPixels(px.data(), kW, kH, true);
        // The pixels have to be set first, as the surface is built from them. Surface checks that
        // it exists before timing anything.
        dest->CreateSurfaceFromPixels();
    }
    // Teardown goes from the dependent to the owner: the image was made on the display, so it goes
    // first. The application's pointer is then cleared, so that its own destructor, which runs
    // later, does not meet a deleted display.
    ~SurfaceRig()
    {
        dest.reset();
        app.display = nullptr;
        delete display;
    }
};

// Runs one kind of work on a display image of the given depth. The rig and the sources are built
// anew on each call and are not timed.
void Surface(benchmark::State& state, int bits, Work work)
{
    SurfaceRig rig(bits);
    // A run that ends here is marked as failed, and RatioReporter leaves failed runs out of the
    // medians.
    if (!rig.dest->surface) {
        state.SkipWithError("no display surface");
        return;
    }
    // Images made while the application lives join its image set, so the sources are made
    // here and go before it; their display-format caches then also match this depth.
    auto make = [](int w, int h, Alpha kind) {
        auto image = std::make_unique<Fw::MemoryImage>();
        const auto px = MakePixels(w, h, kind);
        image->SetPixels(px.data(), w, h, true);
        return image;
    };
    auto strip = std::make_unique<Fw::MemoryImage>();
    {
        const auto px = GlyphStrip();
        strip->SetPixels(px.data(), kGlyphW * kGlyphCells, kGlyphH, true);
    }
    // All four pictures are made whichever work is chosen. Being declared after the rig, they are
    // destroyed before it.
    auto opaquePtr = make(kW, kH, Alpha::Opaque), partialPtr = make(kW, kH, Alpha::Partial);
    auto spritePtr = make(kW, kH, Alpha::Sprite), halfPtr = make(kW / 2, kH / 2, Alpha::Sprite);
    Fw::MemoryImage &opaque = *opaquePtr, &partial = *partialPtr, &sprite = *spritePtr, &half = *halfPtr;
    Fw::DDImage& dst = *rig.dest;
    const Fw::Rect halfRect(0, 0, kW / 2, kH / 2);
    for (auto _ : state) {
        // The choice is made again in each iteration, but it is a single branch beside thousands
        // of pixels or more, so it does not disturb the rate.
        switch (work) {
        case Work::OpaqueCopy: dst.BlitImage(opaque, 0, 0, kFull, Fw::Color::White, 0); break;
        case Work::AlphaBlend: dst.BlitImage(partial, 0, 0, kFull, Fw::Color::White, 0); break;
        case Work::SpriteBlend: dst.BlitImage(sprite, 0, 0, kFull, Fw::Color::White, 0); break;
        case Work::Tinted: dst.BlitImage(sprite, 0, 0, kFull, kTint, 0); break;
        case Work::TintedGrey: dst.BlitImage(sprite, 0, 0, kFull, kGrey, 0); break;
        case Work::Additive: dst.BlitImage(opaque, 0, 0, kFull, Fw::Color::White, 1); break;
        case Work::AdditivePartial: dst.BlitImage(sprite, 0, 0, kFull, Fw::Color::White, 1); break;
        case Work::AdditiveTinted: dst.BlitImage(sprite, 0, 0, kFull, kTint, 1); break;
        case Work::RotatedBilinear:
            dst.BlitImageRotated(sprite, 0, 0, kFull, kFull, Fw::Color::White, 0, kAngle, kW / 2.0f, kH / 2.0f);
            break;
        case Work::StretchedSmooth:
            dst.BlitImageStretched(half, kFull, halfRect, kFull, Fw::Color::White, 0, false);
            break;
        case Work::StretchedFast:
            dst.BlitImageStretched(half, kFull, halfRect, kFull, Fw::Color::White, 0, true);
            break;
        case Work::GlyphLine: DrawGlyphLine(dst, *strip); break;
        }
    }
    // The glyph line touches 14,784 pixels instead of the full layer, so it needs its own count;
    // the wrong one would inflate its rate about 70 times.
    if (work == Work::GlyphLine)
        SetGlyphRate(state);
    else
        SetRate(state);
}

// SDL2's software blitter on straight-alpha ARGB sources; it has no rotation and no
// filtered stretch.
void SdlSurface(benchmark::State& state, int bits, Work work)
{
    // The registration further down leaves these three out too; this check covers a direct call.
    if (work == Work::RotatedBilinear || work == Work::StretchedSmooth || work == Work::GlyphLine) {
        state.SkipWithError("not expressible");
        return;
    }
    const bool small = work == Work::StretchedFast;
    // Works not named here, such as the tints, the partial additive and the fast stretch, fall
    // through to the sprite picture, as they do in Surface.
    const Alpha kind = work == Work::OpaqueCopy || work == Work::Additive ? Alpha::Opaque
                       : work == Work::AlphaBlend                         ? Alpha::Partial
                                                                          : Alpha::Sprite;
    const int sw = small ? kW / 2 : kW, sh = small ? kH / 2 : kH;
    std::vector<uint32_t> spx = MakePixels(sw, sh, kind);
    std::vector<uint32_t> dpx = MakePixels(kW, kH, Alpha::Opaque);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(spx.data(), sw, sh, 32, sw * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst32 = SDL_CreateRGBSurfaceWithFormatFrom(dpx.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_RGB888);
    // At 16 bits the conversion creates a second surface with pixels of its own; at 32 bits both
    // names mean the same surface. The clean-up compares them so that it is not freed twice.
    SDL_Surface* dst = bits == 16 ? SDL_ConvertSurfaceFormat(dst32, SDL_PIXELFORMAT_RGB565, 0) : dst32;
    if (!src || !dst) {
        state.SkipWithError("SDL surface creation failed");
        return;
    }
    const bool add = work == Work::Additive || work == Work::AdditivePartial || work == Work::AdditiveTinted;
    // SDL's ADD mode weighs the source colour by its alpha before adding, so straight-alpha
    // sources suit it without premultiplying.
    SDL_SetSurfaceBlendMode(src, work == Work::OpaqueCopy ? SDL_BLENDMODE_NONE
                                 : add                    ? SDL_BLENDMODE_ADD
                                                          : SDL_BLENDMODE_BLEND);
    // SDL keeps the tint as state of the source surface, so it is set once before the loop and
    // goes away with the surface.
    if (work == Work::Tinted || work == Work::TintedGrey || work == Work::AdditiveTinted) {
        const Fw::Color& t = work == Work::TintedGrey ? kGrey : kTint;
        SDL_SetSurfaceColorMod(src, Uint8(t.red), Uint8(t.green), Uint8(t.blue));
        SDL_SetSurfaceAlphaMod(src, Uint8(t.alpha));
    }
    SDL_Rect full{0, 0, kW, kH};
    for (auto _ : state) {
        // The blit may overwrite the rectangle with the clipped one, so each iteration uses a copy
        // of the full rectangle.
        SDL_Rect to = full;
        if (small)
            SDL_BlitScaled(src, nullptr, dst, &to);
        else
            SDL_BlitSurface(src, nullptr, dst, &to);
    }
    if (dst != dst32)
        SDL_FreeSurface(dst);
    SDL_FreeSurface(dst32);
    SDL_FreeSurface(src);
    SetRate(state);
}

#if defined(GV_HAVE_PIXMAN)
// pixman composites onto an x8r8g8b8 or r5g6b5 layer.
void PixmanSurface(benchmark::State& state, int bits, Work work)
{
    std::vector<uint32_t> dpx = MakePixels(kW, kH, Alpha::Opaque);
    // The 16-bit layer is allocated and owned by pixman; the 32-bit one uses dpx, which must
    // outlive it.
    pixman_image_t* dst = bits == 16 ? pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, nullptr, 0)
                                     : pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, dpx.data(), kW * 4);
    auto& opaque = PImage("opaque", kW, kH, Alpha::Opaque);
    auto& partial = PImage("partial", kW, kH, Alpha::Partial);
    auto& sprite = PImage("sprite", kW, kH, Alpha::Sprite);
    auto& half = PImage("half", kW / 2, kH / 2, Alpha::Sprite);
    // These three defaults describe the sprite blend. The switch below changes what differs for
    // each work, which is why SpriteBlend has an empty case.
    pixman_image_t* src = sprite.image;
    pixman_image_t* mask = nullptr;
    pixman_op_t op = PIXMAN_OP_OVER;
    // Handled ahead of the switch because it issues 48 small composites per iteration instead of a
    // full-layer one. It returns early, so it has to release the destination and set the glyph
    // rate itself.
    if (work == Work::GlyphLine) {
        static const PixmanGlyphs glyphs;
        for (auto _ : state)
            glyphs.Line(dst);
        pixman_image_unref(dst);
        SetGlyphRate(state);
        return;
    }
    switch (work) {
    case Work::OpaqueCopy: src = opaque.image; op = PIXMAN_OP_SRC; break;
    case Work::AlphaBlend: src = partial.image; break;
    case Work::SpriteBlend: break;
    case Work::Tinted: mask = TintMask(kTint); break;
    case Work::TintedGrey: mask = TintMask(kGrey); break;
    case Work::Additive: src = opaque.image; op = PIXMAN_OP_ADD; break;
    case Work::AdditivePartial: op = PIXMAN_OP_ADD; break;
    case Work::AdditiveTinted: op = PIXMAN_OP_ADD; mask = TintMask(kTint); break;
    case Work::RotatedBilinear: {
        // The same matrix as in Pixman_RotatedBilinear: it maps destination to source and keeps
        // the layer's centre fixed.
        const double c = std::cos(kAngle), s = std::sin(kAngle), cx = kW / 2.0, cy = kH / 2.0;
        pixman_f_transform_t f;
        pixman_f_transform_init_identity(&f);
        f.m[0][0] = c;
        f.m[0][1] = -s;
        f.m[0][2] = cx - (c * cx - s * cy);
        f.m[1][0] = s;
        f.m[1][1] = c;
        f.m[1][2] = cy - (s * cx + c * cy);
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        break;
    }
    // Cannot be reached, as this work returned above; it keeps every enumerator listed in the
    // switch.
    case Work::GlyphLine: break;
    // Both stretches share the half-size source and the 0.5 scale; the filter alone tells them
    // apart.
    case Work::StretchedSmooth:
    case Work::StretchedFast: {
        src = half.image;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, work == Work::StretchedFast ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                nullptr, 0);
        break;
    }
    }
    for (auto _ : state)
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    // The source comes from the shared cache, so its transform and filter go back to the defaults
    // for the next user. For works that set neither this changes nothing.
    pixman_image_set_transform(src, nullptr);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(dst);
    SetRate(state);
}
#endif

// The initialiser runs before main and registers the benchmarks as a side effect; the stored 0 has
// no use of its own. It must stay below kWorks, since objects in one file are initialised in order
// of definition and the loop reads that list.
const int kSurfaceBenchmarks = [] {
    for (int bits : {32, 16})
        for (const auto& [work, name] : kWorks) {
            // Gives names such as "Surf32_OpaqueCopy" and "PixSurf16_Tinted". main pairs the rates
            // by cutting the prefix, so the rest must be the same for all libraries.
            const std::string suffix = std::to_string(bits) + "_" + name;
            // A structured binding cannot be captured by a lambda in C++17, so the value is copied
            // into an ordinary variable first. The lambdas capture by value because they run long
            // after this loop has ended.
            const Work w = work;
            benchmark::RegisterBenchmark(("Surf" + suffix).c_str(),
                                         [bits, w](benchmark::State& s) { Surface(s, bits, w); })
                ->Unit(benchmark::kMillisecond);
#if defined(GV_HAVE_PIXMAN)
            benchmark::RegisterBenchmark(("PixSurf" + suffix).c_str(),
                                         [bits, w](benchmark::State& s) { PixmanSurface(s, bits, w); })
                ->Unit(benchmark::kMillisecond);
#endif
            if (w != Work::RotatedBilinear && w != Work::StretchedSmooth && w != Work::GlyphLine)
                benchmark::RegisterBenchmark(("SdlSurf" + suffix).c_str(),
                                             [bits, w](benchmark::State& s) { SdlSurface(s, bits, w); })
                    ->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

// Prints the usual table, then our rate over pixman's for each case, from the medians of the
// repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Rates of the single repetitions, keyed by benchmark name; Finalize reduces each list to one
    // median in rates, which main reads afterwards.
    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("MP/s");
            // The library also reports aggregates such as mean and deviation as runs. Taking
            // iteration runs alone keeps those out of the median, and failed runs are skipped. The
            // counter's value is already per second at this point.
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration && !r.error_occurred)
                samples[r.run_name.function_name].push_back(it->second.value);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (auto& [name, v] : samples) {
            // Sorting puts the median in the middle: 5 samples give v[2], and 10, 20, 30, 40 give
            // (20 + 30) / 2 = 25. A list is created by its first sample, so it is not empty here.
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            rates[name] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The display runs on the simulated adapter, without a window system.
    setenv("GV_BACKEND", "headless", 0);
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    // The 23 characters compared are the flag's name without its value, so any given count is
    // recognised.
    for (int i = 1; i < argc; ++i)
        repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    // Initialize takes an array of char*, so the added flags are writable arrays, and being static
    // they last as long as the program.
    static char reps[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Interleaving goes with the default repetitions: with both, slow drift of the machine spreads
    // over all cases instead of hitting one. A caller who sets the repetitions gets neither
    // addition.
    if (!repetitionsGiven) {
        args.push_back(reps);
        args.push_back(interleave);
    }
    // Initialize removes the flags it knows and lowers the count, so whatever is left beside the
    // program name is an unknown argument and ends the run.
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    // Returns after all benchmarks have finished and Finalize has run, so the medians are ready
    // for the tables below.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-20s %12s %12s %8s\n", "blit", "ours MP/s", "pixman MP/s", "ratio");
    for (const auto& [name, rate] : reporter.rates) {
        // rfind with position 0 tests for a prefix. The map also holds the pixman, SDL and surface
        // rates, which are looked up as partners or printed in the second table.
        if (name.rfind("Ours_", 0) != 0)
            continue;
        const std::string what = name.substr(5);
        auto peer = reporter.rates.find("Pixman_" + what);
        auto sdlPeer = reporter.rates.find("Sdl_" + what);
        // Present scaling is the one case with an "Sdl_" partner. It gets an extra row here and
        // then its normal pixman row as well.
        if (sdlPeer != reporter.rates.end())
            std::printf("%-20s %12.1f %12s %8s   (SDL_BlitScaled %.1f MP/s, %.2fx)\n", (what + " vs SDL").c_str(), rate,
                        "-", "-", sdlPeer->second, rate / sdlPeer->second);
        // A partner is missing when pixman was not compiled in or a filter on the command line
        // left it out; the rate is then printed without a ratio.
        if (peer == reporter.rates.end()) {
            std::printf("%-20s %12.1f %12s %8s\n", what.c_str(), rate, "-", "-");
            continue;
        }
        // The ratio is our rate over pixman's, so 2.00 means the same work done in half the time.
        std::printf("%-20s %12.1f %12.1f %8.2f\n", what.c_str(), rate, peer->second, rate / peer->second);
    }
    std::printf("\n%-24s %10s %12s %8s %10s %8s\n", "surface blit", "ours MP/s", "pixman MP/s", "ratio",
                "SDL MP/s", "ratio");
    for (const auto& [name, rate] : reporter.rates) {
        // The partners start with "PixSurf" and "SdlSurf", so this prefix test passes our own rows
        // alone. Cutting 4 characters leaves a label such as "32_Tinted".
        if (name.rfind("Surf", 0) != 0)
            continue;
        const std::string what = name.substr(4);
        auto pix = reporter.rates.find("PixSurf" + what);
        auto sdl = reporter.rates.find("SdlSurf" + what);
        std::printf("%-24s %10.1f", what.c_str(), rate);
        if (pix != reporter.rates.end())
            std::printf(" %12.1f %8.2f", pix->second, rate / pix->second);
        else
            std::printf(" %12s %8s", "-", "-");
        // Rotation, the smooth stretch and the glyph line have no SDL rate, so those rows end in
        // dashes.
        if (sdl != reporter.rates.end())
            std::printf(" %10.1f %8.2f\n", sdl->second, rate / sdl->second);
        else
            std::printf(" %10s %8s\n", "-", "-");
    }
    benchmark::Shutdown();
    return 0;
}
