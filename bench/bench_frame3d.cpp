// One full-screen frame (a 1024x768 background, 60 translucent 64x64 sprites, 20 rotated
// ones) drawn through the 3D path (renderer on the software 3D device) and through the
// 2D path (memory image software blits), with the ratio printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace {

// Draws the same picture through two renderers and compares their time per frame. Both benchmarks
// take their images from MakeArt and compute positions with the same formulas, so a change to one
// drawing loop must be repeated in the other for the ratio to keep its meaning. RatioReporter
// stores each result under its benchmark name as it arrives and prints the ratio once all have
// run.
constexpr int kW = 1024, kH = 768;

// Both images hold straight-alpha ARGB pixels. The background is opaque, with red and green ramps
// that start again every 256 pixels.
void MakeArt(Fw::MemoryImage& background, Fw::MemoryImage& sprite)
{
    std::vector<uint32_t> bg(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            bg[size_t(y) * kW + size_t(x)] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40;
    background.SetPixels(bg.data(), kW, kH, true);
    std::vector<uint32_t> sp(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Alpha falls with the squared distance from (32, 32), which needs no square root. It
            // is 255 at the centre, 128 at d = 450 and 0 from d = 900, a radius of 30.
            const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
            const uint32_t a = d < 900 ? uint32_t(255 - d * 255 / 900) : 0;
            sp[size_t(y) * 64 + size_t(x)] = a << 24 | 0x00FFC080u;
        }
    sprite.SetPixels(sp.data(), 64, 64, true);
}

std::map<std::string, double> gMs;

void Frame3D(benchmark::State& state)
{
    platform::ScopedDDAdapter adapter;
    platform::ScopedD3DSystem d3d;
    std::shared_ptr<platform::DirectDraw> dd;
    platform::DirectDrawCreateEx(nullptr, dd);
    platform::DDSURFACEDESC2 d;
    // The flags name the fields of the description that are filled in.
    d.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    d.width = kW;
    d.height = kH;
    // The 3D capability is what lets the renderer use this surface as its target.
    d.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_3DDEVICE;
    std::shared_ptr<platform::DirectDrawSurface> target;
    dd->CreateSurface(d, target);
    Fw::MemoryImage background, sprite;
    MakeArt(background, sprite);
    {
        // The renderer lives in an inner block and is cleaned up there, while the images, the
        // target and the DirectDraw object it used still exist.
        Fw::D3DInterface r;
        r.Init(dd, nullptr, target, nullptr);
        for (auto _ : state) {
            r.Blit(background, 0, 0, Fw::Rect(0, 0, kW, kH), Fw::Color::White, 0, false);
            // The remainders keep each sprite wholly on the target: sprite 10 lands at 970 % 960 =
            // 10 across and 530 down.
            for (int i = 0; i < 60; ++i)
                r.Blit(sprite, float((i * 97) % (kW - 64)), float((i * 53) % (kH - 64)), Fw::Rect(0, 0, 64, 64),
                       Fw::Color::White, 0, false);
            // Angles run from 0 to 5.7 radians, just under a full turn, about the sprite's centre.
            for (int i = 0; i < 20; ++i)
                r.BlitRotated(sprite, float((i * 131) % (kW - 64)), float((i * 71) % (kH - 64)), Fw::Rect(0, 0, 64, 64),
                              Fw::Rect(0, 0, kW, kH), Fw::Color::White, 0, 0.3 * i, 32, 32);
            // Ending the scene inside the loop makes each iteration a complete frame, with the
            // cost of finishing it included.
            r.EndScene();
        }
        r.Cleanup();
    }
    gMs["3D"] = 0;
}

void Frame2D(benchmark::State& state)
{
    Fw::MemoryImage screen, background, sprite;
    MakeArt(background, sprite);
    // This only gives the screen its size and opaque pixels; the background covers the black in
    // every frame.
    std::vector<uint32_t> black(size_t(kW) * kH, 0xFF000000u);
    screen.SetPixels(black.data(), kW, kH, true);
    for (auto _ : state) {
        screen.BlitImage(background, 0, 0, Fw::Rect(0, 0, kW, kH), Fw::Color::White, 0);
        for (int i = 0; i < 60; ++i)
            screen.BlitImage(sprite, (i * 97) % (kW - 64), (i * 53) % (kH - 64), Fw::Rect(0, 0, 64, 64),
                             Fw::Color::White, 0);
        for (int i = 0; i < 20; ++i)
            screen.BlitImageRotated(sprite, float((i * 131) % (kW - 64)), float((i * 71) % (kH - 64)),
                                    Fw::Rect(0, 0, 64, 64), Fw::Rect(0, 0, kW, kH), Fw::Color::White, 0, 0.3 * i, 32,
                                    32);
    }
}

BENCHMARK(Frame3D)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame2D)->Unit(benchmark::kMillisecond);

// Prints the 3D/2D time ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The time is per iteration in the benchmark's own unit, milliseconds for both. A later
        // result with the same name replaces the earlier one.
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A filter may leave out either benchmark. Testing with count first avoids operator[]
        // adding a zero entry, and the last test prevents a division by zero. Times of 30 ms and
        // 20 ms print 1.50.
        if (times.count("Frame3D") && times.count("Frame2D") && times["Frame2D"] > 0)
            std::printf("\nframe time 3D path / 2D path: %.2f\n", times["Frame3D"] / times["Frame2D"]);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
