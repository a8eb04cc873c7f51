// Hot blits of the memory image (and the translucent full-screen fill of fades) onto a
// 1360 x 768 32-bit layer, measured beside pixman's equivalent composite in the same run.
// Rates count destination-area pixels, so the ratio of two rates is the inverse ratio of
// their times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "graphics/MemoryImage.h"

#if defined(GV_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int kW = 1360;
constexpr int kH = 768;
constexpr double kAngle = 0.3;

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

std::vector<uint32_t> MakePixels(int w, int h, Alpha kind)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = Hash(uint32_t(y * w + x)) & 0xFFFFFF;
            uint32_t a = 255;
            if (kind == Alpha::Partial) {
                a = 1 + uint32_t((x + y) % 254);
            } else if (kind == Alpha::Sprite) {
                // Wide transparent and opaque areas with soft edges, as in game art.
                const int band = (x / 64 + y / 48) % 3;
                a = band == 0 ? 0 : band == 1 ? 255 : ((x % 64) < 8 ? uint32_t(x % 64) * 32 : 255);
            }
            px[size_t(y * w + x)] = (a << 24) | rgb;
        }
    return px;
}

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

Fw::MemoryImage& Destination()
{
    return Image("dest", kW, kH, Alpha::Opaque);
}

void SetRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

const Fw::Rect kFull(0, 0, kW, kH);
const Fw::Color kTint(200, 150, 100, 200);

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

void Ours_Additive(benchmark::State& state)
{
    auto& src = Image("opaque", kW, kH, Alpha::Opaque);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImage(src, 0, 0, kFull, Fw::Color::White, 1);
    SetRate(state);
}

void Ours_RotatedBilinear(benchmark::State& state)
{
    auto& src = Image("sprite", kW, kH, Alpha::Sprite);
    auto& dst = Destination();
    for (auto _ : state)
        dst.BlitImageRotated(src, 0, 0, kFull, kFull, Fw::Color::White, 0, kAngle, kW / 2.0f, kH / 2.0f);
    SetRate(state);
}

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
BENCHMARK(Ours_RotatedBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StretchedSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_StretchedFast)->Unit(benchmark::kMillisecond);

#if defined(GV_HAVE_PIXMAN)

// pixman works on premultiplied colour.
struct PixmanImage {
    std::vector<uint32_t> bits;
    pixman_image_t* image = nullptr;
    PixmanImage(int w, int h, Alpha kind)
    {
        bits = MakePixels(w, h, kind);
        for (uint32_t& p : bits) {
            const uint32_t a = p >> 24;
            const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
    }
    ~PixmanImage() { pixman_image_unref(image); }
};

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

void Composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask)
{
    pixman_image_composite32(op, src, mask, PDestination().image, 0, 0, 0, 0, 0, 0, kW, kH);
}

void Pixman_OpaqueCopy(benchmark::State& state)
{
    auto& src = PImage("opaque", kW, kH, Alpha::Opaque);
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

void Pixman_RotatedBilinear(benchmark::State& state)
{
    auto& src = PImage("sprite", kW, kH, Alpha::Sprite);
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
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, nullptr);
    pixman_image_set_transform(src.image, nullptr);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    SetRate(state);
}

void PixmanStretch(benchmark::State& state, pixman_filter_t filter)
{
    auto& src = PImage("half", kW / 2, kH / 2, Alpha::Sprite);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src.image, &t);
    pixman_image_set_filter(src.image, filter, nullptr, 0);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, src.image, nullptr);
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

void Pixman_TranslucentFill(benchmark::State& state)
{
    const pixman_color_t c = {0, 0, 0, uint16_t(100 * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    for (auto _ : state)
        Composite(PIXMAN_OP_OVER, solid, nullptr);
    pixman_image_unref(solid);
    SetRate(state);
}

BENCHMARK(Pixman_OpaqueCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_TranslucentFill)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_AlphaBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_SpriteBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Tinted)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Additive)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_RotatedBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_StretchedSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_StretchedFast)->Unit(benchmark::kMillisecond);

#endif

// Prints the usual table, then our rate over pixman's for each case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("MP/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                rates[r.benchmark_name()] = it->second.value;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-20s %12s %12s %8s\n", "blit", "ours MP/s", "pixman MP/s", "ratio");
    for (const auto& [name, rate] : reporter.rates) {
        if (name.rfind("Ours_", 0) != 0)
            continue;
        const std::string what = name.substr(5);
        auto peer = reporter.rates.find("Pixman_" + what);
        if (peer == reporter.rates.end()) {
            std::printf("%-20s %12.1f %12s %8s\n", what.c_str(), rate, "-", "-");
            continue;
        }
        std::printf("%-20s %12.1f %12.1f %8.2f\n", what.c_str(), rate, peer->second, rate / peer->second);
    }
    benchmark::Shutdown();
    return 0;
}
