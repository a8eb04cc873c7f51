// Studio widgets per frame: a 1000-character wrapped text label (rows measured as they
// grow, beside re-measuring the whole row after every character), twenty particle sources
// of about 200 particles on a 1360 x 768 frame, and a distortion quad of 5000 triangles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/GraphicsServices.h"
#include "graphics/SharedImageHandle.h"
#include "files/FileIndex.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "platform/Log.h"
#include "studio/hxDistortionQuad.h"
#include "studio/hxGameClock.h"
#include "studio/hxParticleSource.h"
#include "studio/hxTextLabel.h"
#include "studio/hxTextLayout.h"
#include "studio/hxWidgetResources.h"

namespace {

namespace fs = std::filesystem;

// The caller owns the returned image: World keeps its two in unique_ptr, and the glyph strip
// passes to the font's image handle.
Fw::DDImage* MakeImage(int w, int h, uint32_t argb)
{
    auto* img = new Fw::DDImage(nullptr);
    img->Allocate(w, h);
    uint32_t* p = img->GetPixels();
    for (int i = 0; i < w * h; ++i)
        p[i] = argb;
    // The pixels were written straight into the buffer, so the image has to be told that they
    // changed.
    img->OnPixelsChanged();
    return img;
}

// A font of the 26 lower-case letters, space and hyphen, 6 to 9 pixels wide.
std::string FontDescriptor()
{
    std::string glyphs, widths;
    for (char c = 'a'; c <= 'z'; ++c) {
        glyphs += std::string(" '") + c + "'";
        // Widths run 6, 7, 8, 9 and start again, so 'd' is 9 and 'e' is 6. The letters take 193
        // pixels, and with 4 for the space and 5 for the hyphen the row is 202 wide, inside the
        // 400-pixel strip.
        widths += " " + std::to_string(6 + (c - 'a') % 4);
    }
    // Glyphs and widths pair up by position, so both lists must grow in the same order.
    glyphs += " ' ' '-'";
    widths += " 4 5";
    return "SetDefaultPointSize 20;\n"
           "Define Glyphs (" + glyphs + ");\n"
           "CreateHorzSpanRectList Rects (0 0 400 12) (" + widths + ");\n"
           "CreateLayer Main;\nLayerSetImage Main 'strip.png';\nLayerSetImageMap Main Glyphs Rects;\n"
           "LayerSetCharWidths Main Glyphs (" + widths + ");\nLayerSetAscent Main 10;\nLayerSetSpacing Main 1;\n";
}

// Answers any name with the same image or font, so widgets can be given names that no resource
// file backs. It owns neither pointer; World sets them and keeps the objects alive.
class BenchResources : public hxWidgetResources {
public:
    Fw::Font* font = nullptr;
    Fw::Image* image = nullptr;
    Fw::Image* GetImage(const std::string&, int, const hxChromaKeyParams*) override { return image; }
    HitMask* GetHitMask(const std::string&) override { return nullptr; }
    Fw::Font* GetFont(const std::string&) override { return font; }
    unsigned GetVideoStepCount() override { return 0; }
};

// Everything the benchmarks share. The font is declared before fontImages, so plain member
// destruction would end the graphics services first; the destructor therefore releases the font by
// hand.
struct World {
    fs::path folder;
    BenchResources res;
    std::unique_ptr<Fw::ImageFont> font;
    std::unique_ptr<Fw::DDImage> sprite;
    std::unique_ptr<Fw::DDImage> frame;
    // The font's glyph picture is made here instead of read from a file.
    struct FontImages : Fw::GraphicsServices {
        void LoadFontImage(Fw::AppBase*, const std::string&, Fw::SharedImageHandle& h) override
        {
            // MakeImage's result has no other owner, so the handle is marked as owning it.
            h.ownsUnshared = true;
            h.SetUnsharedImage(MakeImage(400, 12, 0xffffffff));
        }
    } fontImages;
    Fw::GraphicsServices* previousServices = nullptr;

    // The order matters: the descriptor must be on disk before the index lists the folder, and the
    // index and the graphics services must both be in place before the font is made, since it
    // finds font.txt through one and its picture through the other.
    World()
    {
        platform::SetLogSink([](std::string_view) {});
        hxGameClock::Start();
        // The process id keeps two runs at the same time apart; with a shared folder, the first to
        // finish would delete the other's font.
        folder = fs::temp_directory_path() / ("gv_bench_widgets_" + std::to_string(getpid()));
        fs::create_directories(folder);
        // The stream is a temporary, closed at the end of this statement, so the index sees the
        // file at its full size.
        std::ofstream(folder / "font.txt") << FontDescriptor();
        BuildFileIndex(folder.string());
        previousServices = Fw::SetGraphicsServices(&fontImages);
        font = std::make_unique<Fw::ImageFont>("font.txt", nullptr);
        sprite.reset(MakeImage(16, 16, 0x80ffc080));
        frame.reset(MakeImage(1360, 768, 0xff000000));
        res.font = font.get();
        res.image = sprite.get();
        hxSetWidgetResources(&res);
    }
    // Undoes the constructor roughly backwards: widgets lose the resources first, then the font
    // goes while fontImages is still installed, and the folder is removed last.
    ~World()
    {
        hxSetWidgetResources(nullptr);
        font.reset();
        Fw::SetGraphicsServices(previousServices);
        FreeFileIndex();
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Built by the first benchmark that asks, before its timed loop, and then shared by the later ones
// until the process exits.
World& TheWorld()
{
    static World w;
    return w;
}

std::string LongText(size_t n)
{
    // Only characters the bench font has. The hyphen in clock-tower adds a place to break a row
    // besides the spaces.
    static const char* words[] = {"lantern", "moor", "clock-tower", "a", "raven", "whispering", "gate", "of"};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i)
        s += std::string(words[i % 8]) + " ";
    // The loop adds whole words and may overshoot. The eight words with their spaces make 52
    // characters, so for 1000 there are 19 rounds (988), then "lantern " and "moor " reach 1001,
    // and the cut drops the last space.
    s.resize(n);
    return s;
}

hxCreateInfo Info(const char* name)
{
    hxCreateInfo info;
    info.name = name;
    info.className = "bench";
    return info;
}

void BM_WrappedLabel1000(benchmark::State& state)
{
    World& w = TheWorld();
    hxTextLabel label(Info("label"));
    label.SetPropertyText(6, "font.txt", 1);
    label.SetPropertyText(16, "1", 1); // Wrapping
    label.SetPropertyText(2, "400", 1);
    label.SetPropertyText(3, "700", 1);
    label.SetPropertyText(9, LongText(1000), 1);
    Fw::Graphics g(w.frame.get());
    g.clipRect = Fw::Rect(0, 0, 1360, 768);
    for (auto _ : state) {
        // A fresh copy for each pass, so state the drawing changes in its context does not carry
        // over into the next one.
        Fw::Graphics frame(g);
        label.DrawContent(frame);
    }
}
BENCHMARK(BM_WrappedLabel1000)->Unit(benchmark::kMicrosecond);

// Row breaking alone, as the label measures it and by re-measuring the whole row.
void BM_WrapRows1000(benchmark::State& state)
{
    World& w = TheWorld();
    const std::string text = LongText(1000);
    for (auto _ : state) {
        int rows = 0;
        // The callback only counts, and answers true for each row.
        hxText::WrapLine(w.font.get(), text, 400, [&](const std::string&, int) { return ++rows > 0; });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_WrapRows1000)->Unit(benchmark::kMicrosecond);

// The slow way to compare with: the whole row is measured again after every character, so the cost
// of a row grows with the square of its length.
void BM_WrapRows1000Remeasured(benchmark::State& state)
{
    World& w = TheWorld();
    const std::string text = LongText(1000);
    for (auto _ : state) {
        int rows = 0;
        std::string row;
        for (char c : text) {
            row += c;
            if (w.font->MeasureText(row) >= 400) {
                const size_t at = row.find_last_of(" -");
                // What follows the last space or hyphen starts the next row: "a raven" leaves
                // "raven". A row with no such place keeps just its newest character, and one
                // ending in a space leaves an empty row.
                row = at == std::string::npos ? row.substr(row.size() - 1) : row.substr(at + 1);
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_WrapRows1000Remeasured)->Unit(benchmark::kMicrosecond);

void BM_TwentyParticleSources(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<std::unique_ptr<hxParticleSource>> sources;
    for (int i = 0; i < 20; ++i) {
        auto s = std::make_unique<hxParticleSource>(Info("spark"));
        s->SetPropertyText(5, "spark", 1);
        // Spreads the sources from 100 to 1240 in steps of 60.
        s->SetPropertyText(29, std::to_string(60 * i + 100), 1); // SourceX
        s->SetPropertyText(30, "384", 1);
        s->SetPropertyText(33, "200", 1); // 200 born per second ...
        s->SetPropertyText(25, "1", 1);   // ... living one second
        s->SetPropertyText(16, "120", 1);
        s->SetPropertyText(19, "8", 1);
        s->SetPropertyText(21, "24", 1);
        // Only the odd-numbered sources spin, ten of the twenty, and only when the first argument
        // is on.
        s->SetPropertyText(28, i % 2 && state.range(0) != 0 ? "0.5" : "0", 1); // half of them spin
        // Comes after the birth rate and life are set, and before any timing; about 200 particles
        // a source should make the counter read near 4000.
        s->sim.Prewarm(GetGameTime());
        sources.push_back(std::move(s));
    }
    Fw::Graphics g(w.frame.get());
    g.clipRect = Fw::Rect(0, 0, 1360, 768);
    g.translateX = -168;
    g.fastStretch = state.range(1) != 0; // the context's choice of stretch quality
    size_t alive = 0;
    for (auto _ : state) {
        // Started again in each pass, so the counter reports the particles of the last pass and
        // not a sum over all of them.
        alive = 0;
        for (auto& s : sources) {
            Fw::Graphics frame(g);
            s->DrawContent(frame);
            alive += s->sim.particles.size();
        }
    }
    state.counters["particles"] = double(alive);
}
// Args: spinning sources on, fast stretch on.
BENCHMARK(BM_TwentyParticleSources)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMicrosecond);

void BM_DistortionQuad5000(benchmark::State& state)
{
    World& w = TheWorld();
    std::array<float, 8> d{};
    d[0] = 0.05f;
    d[5] = 0.05f;
    // Edges of 3200 pixels and more give the full grid of 50 x 50 cells.
    const hxDistortion::Quad q = hxDistortion::Compute(d, 3400, 3400, 0, 1.0f);
    Fw::Graphics g(w.frame.get());
    g.clipRect = Fw::Rect(0, 0, 1360, 768);
    std::vector<Fw::TexturedVertex> tris;
    // Built once, untimed, only to count the triangles. The clip reaches far beyond the 3400-pixel
    // quad, so the count is that of the whole grid: 50 x 50 cells of two triangles, 5000.
    hxDistortion::BuildTriangles(q, Fw::Rect(-10000, -10000, 20000, 20000), Fw::Rect(0, 0, 16, 16), 16, 16, &tris);
    state.counters["triangles"] = double(tris.size() / 3);
    for (auto _ : state)
        hxDistortion::Draw(g, Fw::Rect(-10000, -10000, 20000, 20000), q, Fw::Rect(0, 0, 16, 16), w.sprite.get());
}
BENCHMARK(BM_DistortionQuad5000)->Unit(benchmark::kMicrosecond);

// The grid alone: corner interpolation, clipping of vertices and dropping of triangles.
void BM_DistortionGrid5000(benchmark::State& state)
{
    std::array<float, 8> d{};
    d[0] = 0.05f;
    d[5] = 0.05f;
    const hxDistortion::Quad q = hxDistortion::Compute(d, 3400, 3400, 0, 1.0f);
    std::vector<Fw::TexturedVertex> tris;
    for (auto _ : state) {
        // Here the clip is the frame itself, which a 3400-pixel quad overruns, so clipping and
        // dropping have work to do.
        hxDistortion::BuildTriangles(q, Fw::Rect(0, 0, 1360, 768), Fw::Rect(0, 0, 16, 16), 16, 16, &tris);
        benchmark::DoNotOptimize(tris.data());
    }
}
BENCHMARK(BM_DistortionGrid5000)->Unit(benchmark::kMicrosecond);

} // namespace

// Stands outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
