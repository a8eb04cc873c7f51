// One game-like frame on 1360 x 768: a full-screen background, 40 alpha-blended 128 x 128
// sprites with soft edges, 10 additive glows whose source has partial alpha, one rotated
// sprite and a line of 40 anti-aliased glyph cells (what an image font draws per character).
// It is drawn onto a memory image, a 32-bit and a 5-6-5 display surface, and composed with
// pixman onto x8r8g8b8 and r5g6b5 in the same run. Each case repeats (5 times unless
// --benchmark_repetitions says otherwise) and the ratios printed at the end come from the
// medians. The background and sprites are also drawn as bitmap widgets draw them (the
// drawing context's transform, the matrix draw's axis-aligned quad path), beside pixman
// composing the same layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "graphics/Transform2D.h"
#include "platform/ddraw/DDAdapter.h"

#if defined(GV_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

// Each scene is drawn twice, once by the program's own blitters and once by pixman, from the same
// pixel art and the same position functions, so the two times compare like with like. A benchmark
// builds its art and target before its timing loop, and the loop then draws whole frames.
// MedianReporter gathers the time of each repetition while the library runs the cases, and main
// looks the medians up by function name to print the ratios. Changing a layer, its order or its
// position on one side therefore needs the same change on the other.
constexpr int kW = 1360;
constexpr int kH = 768;
constexpr int kSprite = 128;
constexpr int kSprites = 40;
constexpr int kGlows = 10;
constexpr int kGlyphW = 16, kGlyphH = 24, kGlyphs = 40, kGlyphCells = 26;
constexpr double kAngle = 0.4;

// Mixes the bits of a pixel index into noise that is the same on every run, so timings are not
// affected by changing art. An input of 0 gives 0.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

// Straight-alpha ARGB art.
struct Art {
    std::vector<uint32_t> background, sprite, glow, glyphs;
    Art()
    {
        // The low six bits of each channel are noise, with a gradient laid over red from left to
        // right and over blue from top to bottom. At x = 1359 red gets 1359 * 255 / 1360 = 254, so
        // the gradient never spills into the alpha byte.
        background.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                background[size_t(y) * kW + size_t(x)] = 0xFF000000u | (Hash(uint32_t(y * kW + x)) & 0x3F3F3F) |
                                                         uint32_t(x * 255 / kW) << 16 | uint32_t(y * 255 / kH);
        sprite.resize(size_t(kSprite) * kSprite);
        glow.resize(size_t(kSprite) * kSprite);
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                // 63.5 is the middle of the pixel range 0 to 127, which makes the disc symmetric.
                // On the rim, r = 56 gives (60 - 56) * 255 / 8 = 127.
                const double dx = x - 63.5, dy = y - 63.5, r = std::sqrt(dx * dx + dy * dy);
                // Opaque body, an 8-pixel soft rim, transparent corners.
                const uint32_t a = r < 52 ? 255 : r < 60 ? uint32_t((60 - r) * 255 / 8) : 0;
                // The sum cannot carry from one channel into the next: the largest noise gives
                // 0x204080 + 0x3F3F3F = 0x5F7FBF.
                const uint32_t rgb = 0x204080u + (Hash(uint32_t(y * kSprite + x)) & 0x3F3F3F);
                sprite[size_t(y) * kSprite + size_t(x)] = a << 24 | rgb;
                // A glow fades from the centre outwards all the way.
                const uint32_t ga = r < 64 ? uint32_t((64 - r) * 255 / 64) : 0;
                // The colour is constant and only alpha varies: 255 near the centre, 127 at r = 32
                // and 0 from r = 64 on.
                glow[size_t(y) * kSprite + size_t(x)] = ga << 24 | 0xFFC060u;
            }
        // One row of 26 cells side by side, 416 x 24 pixels in all, so a cell is picked by its x
        // offset alone.
        glyphs.resize(size_t(kGlyphW) * kGlyphCells * kGlyphH);
        const int stride = kGlyphW * kGlyphCells;
        for (int y = 0; y < kGlyphH; ++y)
            for (int x = 0; x < stride; ++x) {
                // Two anti-aliased strokes per cell.
                const int cx = x % kGlyphW, cell = x / kGlyphW;
                // The upright stroke starts at column 4 and leans by -0.3, 0 or 0.3 pixels per row
                // depending on the cell; the level one lies on row 12 to 16.
                const double s1 = std::abs(cx - 4 - 0.3 * y * ((cell % 3) - 1));
                const double s2 = std::abs(y - 12 - (cell % 5));
                // Coverage depends on the nearer stroke: full up to half a pixel away, none from
                // 1.5 pixels on. A distance of 1 gives 0.5, which becomes alpha 127.
                const double cover = std::max(0.0, 1.5 - std::min(s1, s2));
                const uint32_t a = uint32_t(std::min(1.0, cover) * 255);
                glyphs[size_t(y) * stride + size_t(x)] = a << 24 | 0xFFFFFFu;
            }
    }
};

// The art is built once, on the first call, and then shared read-only. The benchmarks make that
// first call during their setup, so its cost stays out of the timed loops.
const Art& TheArt()
{
    static const Art art;
    return art;
}

// Top-left corner of a layer on the target, in pixels.
struct Place {
    int x, y;
};
// The remainder keeps the whole sprite on the target, so no edge clipping enters the timing.
// Sprite 4 lands at 1324 % 1232 = 92 across and 548 down.
Place SpriteAt(int i) { return {(i * 331) % (kW - kSprite), (i * 137) % (kH - kSprite)}; }
// Works as SpriteAt does, with other steps and a start at (40, 30), so that the glows fall over
// different parts of the scene.
Place GlowAt(int i) { return {(i * 211 + 40) % (kW - kSprite), (i * 97 + 30) % (kH - kSprite)}; }
// 7 and 26 share no factor, so the first 26 characters use each cell once before the sequence
// repeats; character 4 takes cell 28 % 26 = 2.
int GlyphCell(int i) { return (i * 7) % kGlyphCells; }
// With a step of 14 pixels the 40 cells run from x = 100 to 662 and from y = 700 to 724, inside
// the target.
constexpr int kTextX = 100, kTextY = 700;
const Fw::Rect kFull(0, 0, kW, kH);

// Sources of the frame as memory images; made while the rig's application lives so that
// their display-format caches match its depth.
struct Sources {
    Fw::MemoryImage background, sprite, glow, glyphs;
    Sources()
    {
        const Art& a = TheArt();
        background.SetPixels(a.background.data(), kW, kH, true);
        sprite.SetPixels(a.sprite.data(), kSprite, kSprite, true);
        glow.SetPixels(a.glow.data(), kSprite, kSprite, true);
        glyphs.SetPixels(a.glyphs.data(), kGlyphW * kGlyphCells, kGlyphH, true);
    }
};

// Works on any target that has BlitImage and BlitImageRotated. The layers blend with what lies
// below them, so their order is part of the result and must stay the one PixmanFrame uses. The
// opaque background comes first and wipes the previous iteration's frame.
template <class Target>
void DrawFrame(Target& dst, Sources& s)
{
    dst.BlitImage(s.background, 0, 0, kFull, Fw::Color::White, 0);
    for (int i = 0; i < kSprites; ++i) {
        const Place p = SpriteAt(i);
        dst.BlitImage(s.sprite, p.x, p.y, Fw::Rect(0, 0, kSprite, kSprite), Fw::Color::White, 0);
    }
    for (int i = 0; i < kGlows; ++i) {
        const Place p = GlowAt(i);
        // The last argument selects the draw mode: 1 is the additive one, the counterpart of
        // PIXMAN_OP_ADD, while the other layers pass 0.
        dst.BlitImage(s.glow, p.x, p.y, Fw::Rect(0, 0, kSprite, kSprite), Fw::Color::White, 1);
    }
    // The pivot (64, 64) is the sprite's centre, so the rotated sprite stays centred on (664,
    // 364), the point PixmanFrame also uses.
    dst.BlitImageRotated(s.sprite, 600.0f, 300.0f, Fw::Rect(0, 0, kSprite, kSprite), kFull, Fw::Color::White, 0,
                         kAngle, 64.0f, 64.0f);
    // The step is two pixels less than the cell width, so neighbouring cells overlap by two
    // columns and those pixels are blended twice.
    for (int i = 0; i < kGlyphs; ++i)
        dst.BlitImage(s.glyphs, kTextX + i * (kGlyphW - 2), kTextY, Fw::Rect(GlyphCell(i) * kGlyphW, 0, kGlyphW, kGlyphH),
                      Fw::Color::White, 0);
}

// The background and the 40 sprites as bitmap widgets draw them: through the drawing
// context with the widget's plain transform (scale to its size, a rotation of 0 degrees,
// moved to its centre), which takes the matrix draw's axis-aligned quad path.
template <class Target>
void DrawWidgetFrame(Target& dst, Sources& s)
{
    Fw::Graphics g(&dst);
    g.clipRect = kFull;
    // A scale of 1 and a rotation of 0 leave only the move by half the image size, which is 64, 64
    // for a sprite. The calls are kept although they change nothing, because building the
    // transform is part of what a widget pays per draw.
    auto plain = [&](Fw::MemoryImage& img, int x, int y) {
        Fw::Transform2D t;
        t.Scale(1.0f, 1.0f);
        t.RotateDegrees(0);
        t.Translate(float(img.width) * 0.5f, float(img.height) * 0.5f);
        g.DrawImageWithTransform(&img, t, Fw::Rect(0, 0, img.width, img.height), float(x), float(y));
    };
    plain(s.background, 0, 0);
    for (int i = 0; i < kSprites; ++i) {
        const Place p = SpriteAt(i);
        plain(s.sprite, p.x, p.y);
    }
}

// Must be called after the timing loop, when iterations() holds the final count; the library then
// divides it by the elapsed time.
void SetFrameCounter(benchmark::State& state)
{
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Gives the display an application to belong to. Its OnFrame does nothing, so all drawing comes
// from the benchmark loops.
class BenchApp : public Fw::AppBase {
public:
    BenchApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
};

// A windowed display on the simulated adapter at the given desktop depth, with an opaque
// full-screen display image whose surface is built.
struct SurfaceRig {
    // Declared first so that it is destroyed last: the application and the display live on this
    // adapter.
    platform::ScopedDDAdapter adapter;
    BenchApp app;
    Fw::DDInterface* display = nullptr;
    std::unique_ptr<Fw::DDImage> dest;
    explicit SurfaceRig(int bits)
    {
        // The desktop format has to be set before the display is created and initialised below.
        // Any value of bits other than 16 means 32-bit.
        adapter.Config().desktopFormat = bits == 16 ? platform::PixelFormat565() : platform::PixelFormat32();
        display = new Fw::DDInterface(&app);
        app.display = display;
        app.width = app.clientWidth = kW;
        app.height = app.clientHeight = kH;
        // The pointer is a made-up number and not the address of an object, so nothing may read
        // through it.
        display->Init(reinterpret_cast<void*>(uintptr_t(0xB1A7)), true);
        dest = std::make_unique<Fw::DDImage>(display);
        // The surface is made from these pixels, so they must be set first. Callers test
        // dest->surface before they draw.
        dest->SetPixels(TheArt().background.data(), kW, kH, true);
        dest->CreateSurfaceFromPixels();
    }
    ~SurfaceRig()
    {
        // The image was made for this display and goes before it. The application is destroyed
        // only after this body has run, so its pointer is cleared before the display is deleted.
        dest.reset();
        app.display = nullptr;
        delete display;
    }
};

// A frame drawn into a memory image, or onto an opaque full-screen display image of a 32- or
// 16-bit desktop: `draw` is DrawFrame or DrawWidgetFrame.
template <class Draw>
void OnMemory(benchmark::State& state, Draw draw)
{
    // Sources and target are built outside the timed loop. Each frame starts by repainting the
    // opaque background, so every iteration does the same work however many ran before it.
    Sources s;
    Fw::MemoryImage dst;
    dst.SetPixels(TheArt().background.data(), kW, kH, true);
    for (auto _ : state)
        draw(dst, s);
    SetFrameCounter(state);
}

template <class Draw>
void OnSurface(benchmark::State& state, int bits, Draw draw)
{
    SurfaceRig rig(bits);
    if (!rig.dest->surface) {
        state.SkipWithError("no display surface");
        return;
    }
    {
        // The sources are created after the rig and destroyed before it, so what they cache for
        // the display format never outlives the application.
        Sources s;
        for (auto _ : state)
            draw(*rig.dest, s);
    }
    SetFrameCounter(state);
}

// A function template cannot be passed as an argument until its target type is chosen. These
// generic lambdas put that choice off until OnMemory or OnSurface calls them with a real target.
constexpr auto kScene = [](auto& dst, Sources& s) { DrawFrame(dst, s); };
constexpr auto kWidgets = [](auto& dst, Sources& s) { DrawWidgetFrame(dst, s); };
// These function names are also the keys by which main finds the medians; after a rename here
// without one there, the row silently drops out of the table.
void Frame_Memory(benchmark::State& state) { OnMemory(state, kScene); }
void Frame_Surface32(benchmark::State& state) { OnSurface(state, 32, kScene); }
void Frame_Surface565(benchmark::State& state) { OnSurface(state, 16, kScene); }
void WidgetFrame_Memory(benchmark::State& state) { OnMemory(state, kWidgets); }
void WidgetFrame_Surface32(benchmark::State& state) { OnSurface(state, 32, kWidgets); }
void WidgetFrame_Surface565(benchmark::State& state) { OnSurface(state, 16, kWidgets); }

BENCHMARK(Frame_Memory)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame_Surface32)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame_Surface565)->Unit(benchmark::kMillisecond);
BENCHMARK(WidgetFrame_Memory)->Unit(benchmark::kMillisecond);
BENCHMARK(WidgetFrame_Surface32)->Unit(benchmark::kMillisecond);
BENCHMARK(WidgetFrame_Surface565)->Unit(benchmark::kMillisecond);

// One 51-character line of system-font text (the stock buttons' and resources' font).
const char kLine[] = "The lantern flickers; a key glints under the stair.";
// sizeof counts the closing zero, hence the - 1. The check keeps the "51-character" heading
// printed by main true.
static_assert(sizeof(kLine) - 1 == 51);

// The background is not repainted between iterations, so the time is that of the text alone, drawn
// over the text of the pass before.
void SysText_Memory(benchmark::State& state)
{
    Fw::MemoryImage dst;
    dst.SetPixels(TheArt().background.data(), kW, kH, true);
    Fw::SysFont font("Arial", 12, false, false, false);
    Fw::Graphics g(&dst);
    for (auto _ : state)
        font.DrawText(g, 100, 400, 0.0f, kLine, Fw::Color(250, 240, 200), kFull);
}

void SysTextOnSurface(benchmark::State& state, int bits)
{
    // The rig is declared before the font and the drawing context, so it outlives both.
    SurfaceRig rig(bits);
    if (!rig.dest->surface) {
        state.SkipWithError("no display surface");
        return;
    }
    Fw::SysFont font("Arial", 12, false, false, false);
    Fw::Graphics g(rig.dest.get());
    for (auto _ : state)
        font.DrawText(g, 100, 400, 0.0f, kLine, Fw::Color(250, 240, 200), kFull);
}
void SysText_Surface32(benchmark::State& state) { SysTextOnSurface(state, 32); }
void SysText_Surface565(benchmark::State& state) { SysTextOnSurface(state, 16); }

BENCHMARK(SysText_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(SysText_Surface32)->Unit(benchmark::kMicrosecond);
BENCHMARK(SysText_Surface565)->Unit(benchmark::kMicrosecond);

#if defined(GV_HAVE_PIXMAN)

// pixman works on premultiplied colour.
struct PixmanArt {
    // The pixman images use these buffers directly instead of copying them, so the vectors must
    // not be resized or freed while the images exist.
    std::vector<uint32_t> bg, sprite, glow, glyphs;
    pixman_image_t *bgImage, *spriteImage, *glowImage, *glyphImage, *rotatedImage;
    // Scales each colour channel by alpha, rounding down, so no channel exceeds its alpha. The
    // glow colour FF C0 60 at alpha 127 becomes 127, 95, 47; opaque pixels stay as they are and
    // transparent ones become 0.
    static std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& in)
    {
        std::vector<uint32_t> out(in);
        for (uint32_t& p : out) {
            const uint32_t a = p >> 24;
            p = a << 24 | (((p >> 16) & 0xFF) * a / 255) << 16 | (((p >> 8) & 0xFF) * a / 255) << 8 |
                ((p & 0xFF) * a / 255);
        }
        return out;
    }
    PixmanArt()
    {
        const Art& a = TheArt();
        bg = Premultiplied(a.background);
        sprite = Premultiplied(a.sprite);
        glow = Premultiplied(a.glow);
        glyphs = Premultiplied(a.glyphs);
        // The last argument is the row length in bytes, four per pixel.
        bgImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, bg.data(), kW * 4);
        spriteImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, sprite.data(), kSprite * 4);
        glowImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, glow.data(), kSprite * 4);
        glyphImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kGlyphW * kGlyphCells, kGlyphH, glyphs.data(),
                                              kGlyphW * kGlyphCells * 4);
        // The rotated sprite: a second image over the same pixels with the inverse rotation
        // about its centre, filtered.
        rotatedImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, sprite.data(), kSprite * 4);
        // pixman's matrix maps target positions back to source positions. The third column is
        // chosen so that the centre maps to itself: with an angle of 0.4 it is about 29.97 and
        // -19.87, and (64, 64) gives (64, 64) again.
        const double c = std::cos(kAngle), s = std::sin(kAngle), cx = 64.0, cy = 64.0;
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
        // The transform and the filter belong to the image, not to a single draw. That is why the
        // rotated sprite has its own image: set on spriteImage, they would also apply to the 40
        // plain sprites.
        pixman_image_set_transform(rotatedImage, &t);
        pixman_image_set_filter(rotatedImage, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    ~PixmanArt()
    {
        // This runs before the vectors are destroyed, so the images are released while their
        // pixels still exist.
        for (pixman_image_t* i : {bgImage, spriteImage, glowImage, glyphImage, rotatedImage})
            pixman_image_unref(i);
    }
};

void PixmanFrame(benchmark::State& state, pixman_format_code_t format)
{
    PixmanArt art;
    // Without a buffer and a row length pixman allocates its own, which the unref after the loop
    // frees.
    pixman_image_t* dst = pixman_image_create_bits(format, kW, kH, nullptr, 0);
    for (auto _ : state) {
        // The background is opaque, so a plain copy gives the same result as blending it.
        pixman_image_composite32(PIXMAN_OP_SRC, art.bgImage, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int i = 0; i < kSprites; ++i) {
            const Place p = SpriteAt(i);
            pixman_image_composite32(PIXMAN_OP_OVER, art.spriteImage, nullptr, dst, 0, 0, 0, 0, p.x, p.y, kSprite,
                                     kSprite);
        }
        for (int i = 0; i < kGlows; ++i) {
            const Place p = GlowAt(i);
            pixman_image_composite32(PIXMAN_OP_ADD, art.glowImage, nullptr, dst, 0, 0, 0, 0, p.x, p.y, kSprite,
                                     kSprite);
        }
        // The rotated sprite's bounding box (its diagonal) centred where ours lands.
        const int box = 182;
        // The box exceeds the sprite by (182 - 128) / 2 = 27 pixels on each side. Starting the
        // source at -27 and the target at (573, 273) keeps the centre on (664, 364); samples
        // outside the sprite are transparent.
        pixman_image_composite32(PIXMAN_OP_OVER, art.rotatedImage, nullptr, dst, -(box - kSprite) / 2,
                                 -(box - kSprite) / 2, 0, 0, 600 - (box - kSprite) / 2, 300 - (box - kSprite) / 2, box,
                                 box);
        for (int i = 0; i < kGlyphs; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, art.glyphImage, nullptr, dst, GlyphCell(i) * kGlyphW, 0, 0, 0,
                                     kTextX + i * (kGlyphW - 2), kTextY, kGlyphW, kGlyphH);
    }
    pixman_image_unref(dst);
    SetFrameCounter(state);
}

// The widget frame's layers: the background and the 40 sprites.
void PixmanWidgetFrame(benchmark::State& state, pixman_format_code_t format)
{
    PixmanArt art;
    pixman_image_t* dst = pixman_image_create_bits(format, kW, kH, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, art.bgImage, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int i = 0; i < kSprites; ++i) {
            const Place p = SpriteAt(i);
            pixman_image_composite32(PIXMAN_OP_OVER, art.spriteImage, nullptr, dst, 0, 0, 0, 0, p.x, p.y, kSprite,
                                     kSprite);
        }
    }
    pixman_image_unref(dst);
    SetFrameCounter(state);
}

void PixmanWidget_x8r8g8b8(benchmark::State& state) { PixmanWidgetFrame(state, PIXMAN_x8r8g8b8); }
void PixmanWidget_r5g6b5(benchmark::State& state) { PixmanWidgetFrame(state, PIXMAN_r5g6b5); }
BENCHMARK(PixmanWidget_x8r8g8b8)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanWidget_r5g6b5)->Unit(benchmark::kMillisecond);

void Pixman_x8r8g8b8(benchmark::State& state) { PixmanFrame(state, PIXMAN_x8r8g8b8); }
void Pixman_r5g6b5(benchmark::State& state) { PixmanFrame(state, PIXMAN_r5g6b5); }

BENCHMARK(Pixman_x8r8g8b8)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_r5g6b5)->Unit(benchmark::kMillisecond);

#endif

// Collects every repetition's time per frame and prints medians and ratios at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Milliseconds per iteration, one value for each repetition, keyed by the benchmark's function
    // name.
    std::map<std::string, std::vector<double>> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the library also reports aggregates such as mean and deviation; only
        // real runs are kept, or they would distort the median. The accumulated time is in seconds
        // for all iterations: 0.5 s over 100 iterations is stored as 5 ms.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                ms[r.run_name.function_name].push_back(r.real_accumulated_time * 1e3 / double(r.iterations));
    }
    // Returns 0 for a benchmark that has no results, which main takes as "did not run". It sorts a
    // copy, so the stored order stays; an even count gives the mean of the two middle values.
    double Median(const std::string& name)
    {
        auto it = ms.find(name);
        if (it == ms.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The display runs on the simulated adapter, without a window system.
    setenv("GV_BACKEND", "headless", 0);
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    // The 23 characters compared are the flag's name without its value, so any value given by the
    // user counts.
    for (int i = 1; i < argc; ++i)
        repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    // The library takes arguments as writable char pointers, so these are arrays and not string
    // literals.
    static char reps[] = "--benchmark_repetitions=5";
    // Mixing the repetitions of different benchmarks spreads a slow phase of the machine over both
    // sides of a ratio instead of one.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven) {
        args.push_back(reps);
        args.push_back(interleave);
    }
    int count = int(args.size());
    // Initialize removes the flags it knows and lowers count to match; what remains is unknown and
    // ends the program with 1.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-24s %10s %22s %10s %8s\n", "frame", "ours ms", "pixman peer", "peer ms", "speed");
    const struct {
        const char* ours;
        const char* peer;
    } pairs[] = {{"Frame_Memory", "Pixman_x8r8g8b8"},
                 {"Frame_Surface32", "Pixman_x8r8g8b8"},
                 {"Frame_Surface565", "Pixman_r5g6b5"},
                 {"WidgetFrame_Memory", "PixmanWidget_x8r8g8b8"},
                 {"WidgetFrame_Surface32", "PixmanWidget_x8r8g8b8"},
                 {"WidgetFrame_Surface565", "PixmanWidget_r5g6b5"}};
    // A row needs our own median. If only the peer is absent, because of a filter or a build
    // without pixman, the time is printed with dashes. Medians of 4 ms for ours and 6 ms for the
    // peer print as 1.50x.
    for (const auto& p : pairs) {
        const double ours = reporter.Median(p.ours), peer = reporter.Median(p.peer);
        if (ours <= 0)
            continue;
        if (peer > 0)
            std::printf("%-24s %10.3f %22s %10.3f %7.2fx\n", p.ours, ours,
                        p.peer, peer, peer / ours);
        else
            std::printf("%-24s %10.3f %22s %10s %8s\n", p.ours, ours, "-", "-", "-");
    }
    std::printf("(speed: pixman's median time over ours; above 1 is faster than pixman)\n");
    std::printf("\n51-character system-font line, median ms:");
    // Adding 8 skips the "SysText_" prefix, so only the target's name is printed. A case that did
    // not run shows as 0.0000.
    for (const char* name : {"SysText_Memory", "SysText_Surface32", "SysText_Surface565"})
        std::printf("  %s %.4f", name + 8, reporter.Median(name));
    std::printf("\n");
    benchmark::Shutdown();
    return 0;
}
