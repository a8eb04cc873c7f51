// The real game on the generated placeholder data, started headless on the fake clock at
// 1024 x 768. By default it walks through every scene of the catalogue in one game, each
// entered as a player enters it and measured at rest (its fade-in played out, an entry
// cut-scene clicked through, an entry question answered, a found window taken; nothing open
// but the scene's own layouts and the HUD: harness/SceneAtRest.h), then the first scene once
// more, and prints per scene the layers drawn, the share of the frame in its most common
// colour, the drawing thread's CPU time per frame for the update, the draw, the present and
// the background layer, and the equal-work ratio against pixman. Equal work: each layout
// root's fill where the walk fills (its rectangle but an opaque cover's inside) and the visible
// bitmap widgets the walk draws (those under a later opaque picture are left out on both
// sides), by the widgets' own drawing onto the screen image under the walk's held lock, beside
// pixman composing the same onto x8r8g8b8: the fills, then each layer from a source baked once by the walk's per-texel
// rules (tint, the kept and the opaque texels, premultiplied) at the pixels and with the texels
// the walk takes (read back from a probe draw of texels that name themselves: a translation,
// a scale as a transform, a turned layer's two triangles each with its own map). The two sides
// round their blends differently (the walk floors, pixman rounds to nearest), and neither is
// changed to suit the other: equal work is shown by the pixels each side writes (the same on
// both) and by the channels of one frame from the same picture that lie further apart than the
// two rounding rules allow (none); each picture is also compared with the steps composed by its
// own side's rules, which tells which side drew otherwise. "written" counts the pixels the
// pictures write, without the roots' fills. Since pixman's placement comes from our drawing,
// each picture our walk draws is first held to its widget: the pixels its probe draw wrote
// must be the widget's rectangle (scaled and turned as the widget says, within its own clip,
// whose last column and row the rasteriser leaves out as in the walk, and its layer's), each
// edge within a pixel (bench/LayerPlacement.h), and the same draw made additive must leave the
// same picture (a pixel drawn twice holds the sum). After each scene each of its close-ups is
// opened and its frame measured the same way, with its CPU over its scene's and the median and
// the count under 1 ms beside the scenes' at the end; a close-up's frame must equal, byte for
// byte, the frame drawn with every widget (nothing left out under the close-up), or its row
// fails the run. Times are medians of several rounds;
// ratios come from the same run. A scene that does not come to rest, whose frame is 95 % or
// more one colour, with a picture not drawn, drawn twice or drawn elsewhere than its widget
// places it, whose picture is not its steps composed by the walk's rules, or whose equal work
// differs, fails the run (exit 1, the scene named). Options (--help lists them; a wrong one ends 2 before the
// game starts): --scenes=01,02H1 measures only the named scenes, --rounds=N sets the rounds,
// --png=FOLDER writes each measured frame (a close-up's as <scene>_z<k>.png), --window adds the frame presented into a 1920 x 1080
// window's picture as the SDL back end does without a GPU renderer (only the picture rows that
// show changed rows scaled again; and every row), --desktop=WxH the desktop the window sits on.
// With --paced=SECONDS it instead hands the first scene to the application's own main loop in
// real time and prints the share of a core the paced game takes. Any --benchmark_* argument
// runs the Google Benchmark cases (the first scene's frame, its layers, the luggage's glyphs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/Screenshot.h"
#include "app/Widget.h"
#include "bench/LayerPlacement.h"
#include "base/Options.h"
#include "app/WidgetManager.h"
#include "harness/GameFrame.h"
#include "harness/SceneAtRest.h"
#include "files/FileIndex.h"
#include "files/ImageLib.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameStates.h"
#include "game/SceneCatalogue.h"
#include "game/ui/Menu.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/window/FrameScaler.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/Letterbox.h"
#include "platform/window/WindowSystem.h"
#include "scenes/common/ChapterScene.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxGameClock.h"
#include "studio/hxResourceCache.h"
#include "studio/hxScreen.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidgetResources.h"

#if defined(GV_HAVE_PIXMAN)
#include <pixman.h>
#endif

void InstallGameScenes(); // scenes/Scenes.h

namespace {

namespace fs = std::filesystem;

constexpr int kW = 1024;
constexpr int kH = 768;
constexpr int kWindowW = 1920, kWindowH = 1080;
constexpr uint32_t kFrameMs = 17;
// The desktop the game's window sits on: larger than the game, so that its 1024 x 768 client
// area shows the frame one to one (--desktop=WxH sets another; at 1024 x 768 the framed
// window's client area is smaller and every present shrinks the frame).
int gDesktopW = 1280, gDesktopH = 960;

// The scene table's name of a catalogue state: "STATE_SCREEN_02H1" is "02H1".
std::string SceneName(int state)
{
    std::string name = GetStateName(state);
    return name.rfind("STATE_SCREEN_", 0) == 0 ? name.substr(13) : name;
}

// A whole number from `lo` to `hi`, all of `text`.
bool WholeNumber(const std::string& text, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && errno == 0 && *end == 0 && out >= lo && out <= hi;
}

struct Folders {
    fs::path root;
    Folders()
    {
        platform::SetLogSink([](std::string_view) {});
        root = fs::temp_directory_path() / ("gv_bench_scene_" + std::to_string(getpid()));
        for (const char* sub : {"user", "docs", "config"})
            fs::create_directories(root / sub);
        setenv("GV_USER_DATA_DIR", (root / "user").c_str(), 1);
        setenv("GV_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
        setenv("GV_CONFIG_DIR", (root / "config").c_str(), 1);
    }
    ~Folders()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The game whose own main loop can be run for a while in real time (--paced).
class SceneApp : public GameApp {
public:
    std::chrono::steady_clock::time_point until{};
    bool paced = false;
    void OnFrame() override
    {
        GameApp::OnFrame();
        if (paced && std::chrono::steady_clock::now() >= until) {
            paced = false;
            Shutdown();
        }
    }
};

// Real time that goes on from where the fake clock stood, so that the game's timers keep
// running forward when the application's own loop takes over.
class ContinuingClock final : public platform::Clock {
public:
    explicit ContinuingClock(platform::FakeClock& from)
        : m_offsetUs(from.PerformanceCounter() - m_real.PerformanceCounter())
    {
    }
    uint32_t TickCount() override { return uint32_t(PerformanceCounter() / 1000); }
    int64_t PerformanceCounter() override { return m_real.PerformanceCounter() + m_offsetUs; }
    int64_t PerformanceFrequency() override { return 1000000; }
    void Sleep(uint32_t ms) override { m_real.Sleep(ms); }
    uint64_t TimeStampCounter() override { return m_real.TimeStampCounter(); }

private:
    platform::SystemClock m_real;
    int64_t m_offsetUs;
};

// The game in its first scene, as the scene tests start it.
struct FirstScene {
    Folders folders;
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    std::unique_ptr<TGameRun> run;
    SceneApp* app = nullptr;
    std::string entryPending; // what kept the first scene from rest, "" when it came to rest

    FirstScene()
    {
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, gDesktopW, gDesktopH}, {0, 0, gDesktopW, gDesktopH});
        // The program's start, on the fake clock and the headless window system.
        TGameStartParams start;
        start.dataFolder = std::string(GV_DATA_DIR) + "/";
        start.installScenes = &InstallGameScenes;
        start.makeApp = [] { return std::make_unique<SceneApp>(); };
        start.clock = &clock;
        start.windows = &*ws;
        start.steppedFrames = true;
        run = std::make_unique<TGameRun>(std::move(start));
        if (run->exitCode) {
            std::fprintf(stderr, "bench_scene: the game did not start (code %d)\n", *run->exitCode);
            std::exit(1);
        }
        app = static_cast<SceneApp*>(run->App());
        // The frame one to one in a window on the desktop.
        app->ChangeScreenMode(true, false, true);
        Frame();
        app->Menu()->m_login.SetPlayerName("Bench");
        app->Menu()->m_difficulty.m_iLevel = 1;
        // The start chain (logos, intro) stops, or its animations would switch states later.
        app->SwitchState(STATE_NONE, true);
        GameAnim::StopAll();
        app->ResetSaveDocument();
        app->CreateScenes();
        // Past the fade-in, the opening cut-scene and the tutorial question, with the pointer
        // over the scene so the cursor is drawn.
        entryPending = benchgame::EnterAtRest(*app, clock, *ws, STATE_SCREEN_01, kFrameMs, kW, kH);
        Draw();
    }
    ~FirstScene()
    {
        app = nullptr;
        run.reset();
    }
    void Frame() { benchgame::Step(*app, clock, kFrameMs); }
    bool Draw() { return benchgame::Draw(*app); }
};

FirstScene& Scene()
{
    static FirstScene scene;
    return scene;
}

// Single-frame times of the last run of each case, for the percentiles.
std::vector<double> gOursMs, gPixmanMs;
// The game's drawing size (a 1024 x 768 layout is widened to the desktop's shape).
std::pair<int, int> gFrameSize{kW, kH};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - (p > 0 ? 1 : 0));
    return v[i];
}

void BM_FirstSceneFrame(benchmark::State& state)
{
    FirstScene& s = Scene();
    if (!s.entryPending.empty()) {
        state.SkipWithError(("the first scene did not come to rest: " + s.entryPending).c_str());
        return;
    }
    gOursMs.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.Frame();
        benchmark::DoNotOptimize(s.Draw());
        gOursMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["width"] = s.app->width;
    state.counters["height"] = s.app->height;
    gFrameSize = {s.app->width, s.app->height};
}
BENCHMARK(BM_FirstSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One bitmap layer as the scene drew it: the widget, its place and size on the screen, its
// draw colour, and the layout root it lies on with the root's place.
struct Layer {
    hxBitmapWidget* widget = nullptr;
    Fw::MemoryImage* image = nullptr;
    float fx = 0, fy = 0;
    int x = 0, y = 0, dw = 0, dh = 0;
    Fw::Color colour;
    hxScreen* root = nullptr;
    float rootX = 0, rootY = 0;
    double angle = 0; // the widget's rotation, radians
};

// The layers under `parent`, whose origin lies at (ox, oy) on the screen. Each widget's origin
// is where the widget manager's walk puts it: a top widget at its place, a child at its draw
// transform's (its offsets and its layer's zoom taken in).
void CollectLayers(Fw::WidgetContainer& parent, float ox, float oy, std::vector<Layer>& out)
{
    auto* root = dynamic_cast<hxScreen*>(&parent);
    const bool top = dynamic_cast<Fw::WidgetManager*>(&parent) != nullptr;
    for (Fw::Widget* w : parent.children) {
        if (!w->visible)
            continue;
        float tx = w->x, ty = w->y, unusedScale = 1;
        if (!top)
            w->GetDrawTransform(&tx, &ty, &unusedScale);
        const float x = ox + tx, y = oy + ty;
        if (auto* b = dynamic_cast<hxBitmapWidget*>(w)) {
            Fw::Image* img = hxGetWidgetResources().GetImage(b->GetImageName(), int(b->tileIndex), nullptr);
            auto* m = dynamic_cast<Fw::MemoryImage*>(img);
            if (m && m->width > 0 && m->height > 0 && b->width > 0 && b->height > 0 && b->colour.alpha > 0) {
                Layer l;
                l.widget = b;
                l.image = m;
                l.fx = x;
                l.fy = y;
                l.x = int(std::lround(x));
                l.y = int(std::lround(y));
                l.dw = b->width;
                l.dh = b->height;
                l.colour = hxTile::Multiply(b->colour, b->animColor);
                l.angle = double(b->rotate) * 3.14159265358979 / 180.0;
                if (root) {
                    l.root = root;
                    l.rootX = ox;
                    l.rootY = oy;
                } else if (!out.empty()) {
                    l.root = out.back().root;
                }
                out.push_back(l);
            }
        }
        CollectLayers(*w, x, y, out);
    }
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A layer drawn as the widget manager's walk draws it: at its place, clipped to its own
// rectangle (which the rasteriser leaves its last column and row of), then its own drawing.
void DrawLayer(const Layer& l, Fw::Image* screen)
{
    Fw::Graphics g(screen);
    g.translateX = l.fx;
    g.translateY = l.fy;
    l.widget->ClipToOwnRect(g, l.widget->flagsMod.Apply(Fw::kWidgetFlagsDefault));
    l.widget->DrawContent(g);
}

std::vector<double> gOursLayersMs;
int gCoveredLayers = 0, gLayerCount = 0;

// The same layers as pixman's below, on our side: each layout root's own colour fill (which
// leaves out what a child paints over opaquely), then each of the bitmap layers drawn by its
// widget's own drawing onto the screen image, but for those the root's walk leaves out under
// a later opaque picture (no update, text, cursor or present).
class OursLayers {
public:
    explicit OursLayers(FirstScene& s) : screen(s.app->display ? s.app->display->screenImage : nullptr)
    {
        CollectLayers(*s.app->widgetManager, 0, 0, layers);
        // The background: the first layer, when it is opaque and covers the whole screen.
        if (!layers.empty()) {
            const Layer& l = layers.front();
            l.image->AnalyseAlpha();
            if (!l.image->hasTransparency && !l.image->hasPartialAlpha && l.angle == 0 && l.colour.alpha == 255 &&
                l.fx <= 0 && l.fy <= 0 && l.fx + float(l.dw) >= float(s.app->width) &&
                l.fy + float(l.dh) >= float(s.app->height))
                background = 0;
        }
    }
    bool Ready() const { return screen && !layers.empty(); }
    // One frame of the layers; returns how many the walk left out, and marks in `drawn`
    // (when given) which layers it drew.
    int Frame(std::vector<bool>* drawn = nullptr)
    {
        if (drawn)
            drawn->assign(layers.size(), true);
        size_t k = 0;
        hxScreen* filled = nullptr;
        Fw::Graphics rg(screen);
        Fw::DrawnQuad cover;
        Fw::Widget* covering = nullptr;
        int skipped = 0;
        // Held over the whole walk, as the widget manager's walk holds it.
        const bool locked = screen->LockSurface();
        for (const Layer& l : layers) {
            const size_t index = k++;
            if (l.root && l.root != filled) {
                filled = l.root;
                rg.translateX = l.rootX;
                rg.translateY = l.rootY;
                // One search for the fill and the covering child, as in the widget manager's walk.
                std::chrono::steady_clock::time_point f0;
                if (!layerMs.empty())
                    f0 = std::chrono::steady_clock::now();
                covering = fills ? l.root->DrawFindingCover(rg, cover)
                                 : l.root->CoveringChild(rg, Fw::kWidgetFlagsDefault, cover);
                if (!layerMs.empty())
                    fillMs += MsSince(f0);
            }
            if (covering == l.widget) {
                covering = l.root->NextCoveringChild(rg, Fw::kWidgetFlagsDefault, l.widget, cover);
            } else if (covering && l.widget->parent == l.root &&
                       l.widget->DrawsOnlyWithin(rg, Fw::kWidgetFlagsDefault, cover)) {
                ++skipped;
                if (drawn)
                    (*drawn)[index] = false;
                continue;
            }
            const bool timed = !layerMs.empty();
            std::chrono::steady_clock::time_point t0;
            if (timed)
                t0 = std::chrono::steady_clock::now();
            DrawLayer(l, screen);
            if (timed)
                layerMs[index] += MsSince(t0);
        }
        if (locked)
            screen->UnlockSurface();
        return skipped;
    }

    // The background layer drawn alone under its own lock, in ms (-1 without one).
    double TimeBackground()
    {
        if (background < 0)
            return -1;
        const Layer& l = layers[size_t(background)];
        const auto t0 = std::chrono::steady_clock::now();
        const bool locked = screen->LockSurface();
        DrawLayer(l, screen);
        if (locked)
            screen->UnlockSurface();
        return MsSince(t0);
    }

    Fw::DDImage* screen;
    std::vector<Layer> layers;
    std::vector<double> layerMs; // summed per layer while not empty (GV_BENCH_LAYERS)
    double fillMs = 0;           // the roots' fills and cover searches, summed with layerMs
    int background = -1;         // the full-screen opaque first layer, -1 when there is none
    bool fills = true;           // false: the roots' fills left out (the pixels the pictures write)
};


void BM_OursSameLayers(benchmark::State& state)
{
    OursLayers ours(Scene());
    if (!ours.Ready()) {
        state.SkipWithError("no screen image or no layers");
        return;
    }
    gOursLayersMs.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gCoveredLayers = ours.Frame();
        gOursLayersMs.push_back(MsSince(t0));
    }
    state.counters["layers"] = double(ours.layers.size());
    gLayerCount = int(ours.layers.size());
}
BENCHMARK(BM_OursSameLayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The screen image's pixels (32-bit), locked while this lives.
struct ScreenPixels {
    Fw::DDImage* image;
    uint8_t* bits = nullptr;
    int pitch = 0, width = 0, height = 0;
    explicit ScreenPixels(Fw::DDImage* screen) : image(screen)
    {
        if (!image || !image->LockSurface())
            return;
        const platform::DDSURFACEDESC2& d = image->lockDesc;
        if (d.surface && d.pixelFormat.rgbBitCount == 32) {
            bits = static_cast<uint8_t*>(d.surface);
            pitch = d.pitch;
            width = int(d.width);
            height = int(d.height);
        }
    }
    ~ScreenPixels()
    {
        if (image)
            image->UnlockSurface();
    }
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(pitch)); }
};

// Which texel our walk takes for each pixel of a layer: the layer drawn once, as the walk
// draws it, from texels that name themselves (opaque, their index plus one) with its colour
// white, onto a cleared screen. Each pixel of the box x0..x1, y0..y1 holds its texel's index,
// or -1. The same draw once more, additive, onto a cleared screen must leave the same picture:
// a pixel its draw writes twice holds the sum there (`twice` counts them), which an opaque
// picture drawn twice over itself shows nowhere else.
struct Sampling {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<int32_t> texel;
    std::string problem; // why the layer's texels could not be read back
    long twice = 0;      // pixels the draw wrote more than once
    int32_t At(int x, int y) const { return texel[size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)]; }
};

Sampling ProbeSampling(const Layer& l, ScreenPixels& screen)
{
    Sampling out;
    Fw::MemoryImage& img = *l.image;
    const int w = img.width, h = img.height;
    const size_t count = size_t(w) * size_t(h);
    if (count >= 0xFFFFFFu) {
        out.problem = "too many texels to name";
        return out;
    }
    // The image keeps its alpha flags, so the draw takes the path it takes with its own texels.
    const std::vector<uint32_t> pixels(img.GetPixels(), img.GetPixels() + count);
    const bool fixed = img.alphaFlagsFixed, transparent = img.hasTransparency, partial = img.hasPartialAlpha,
               due = img.alphaAnalysisDue;
    std::vector<uint32_t> named(count);
    for (size_t i = 0; i < count; ++i)
        named[i] = 0xFF000000u | uint32_t(i + 1);
    img.SetPixels(named.data(), w, h, false);
    img.alphaFlagsFixed = true;
    img.hasTransparency = transparent;
    img.hasPartialAlpha = partial;
    hxBitmapWidget& b = *l.widget;
    const Fw::Color colour = b.colour, animColor = b.animColor;
    const bool additive = b.additive;
    b.colour = Fw::Color::White;
    b.animColor = Fw::Color::White;
    auto drawn = [&](bool add) {
        b.additive = add;
        for (int y = 0; y < screen.height; ++y)
            std::memset(screen.Row(y), 0, size_t(screen.width) * 4);
        DrawLayer(l, screen.image);
        std::vector<uint32_t> picture(size_t(screen.width) * size_t(screen.height));
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                picture[size_t(y) * size_t(screen.width) + size_t(x)] = screen.Row(y)[x] & 0xFFFFFFu;
        return picture;
    };
    const std::vector<uint32_t> added = drawn(true), once = drawn(false);
    b.colour = colour;
    b.animColor = animColor;
    b.additive = additive;
    img.SetPixels(pixels.data(), w, h, false);
    img.alphaFlagsFixed = fixed;
    img.hasTransparency = transparent;
    img.hasPartialAlpha = partial;
    img.alphaAnalysisDue = due;
    for (size_t i = 0; i < once.size(); ++i)
        out.twice += once[i] != added[i];

    const benchscene::PixelBox box =
        benchscene::WrittenBox(screen.Row(0), screen.width, screen.height, size_t(screen.pitch) / 4);
    if (box.Empty())
        return out;
    out.x0 = box.x0;
    out.y0 = box.y0;
    out.x1 = box.x1;
    out.y1 = box.y1;
    out.texel.reserve(size_t(out.x1 - out.x0) * size_t(out.y1 - out.y0));
    for (int y = out.y0; y < out.y1; ++y)
        for (int x = out.x0; x < out.x1; ++x) {
            const uint32_t v = once[size_t(y) * size_t(screen.width) + size_t(x)];
            if (v > count && out.problem.empty())
                out.problem = "the draw did not read the image's own texels (another image shown, or a tint)";
            out.texel.push_back(v == 0 || v > count ? -1 : int32_t(v - 1));
        }
    return out;
}

// The layers the walk draws (`drawn`), each probed as above (hidden ones left empty), with
// the screen's picture as it was afterwards.
std::vector<Sampling> ProbeLayers(const OursLayers& ours, const std::vector<bool>& drawn)
{
    std::vector<Sampling> out(ours.layers.size());
    ScreenPixels screen(ours.screen);
    if (!screen.bits)
        return out;
    std::vector<uint32_t> saved(size_t(screen.width) * size_t(screen.height));
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(&saved[size_t(y) * size_t(screen.width)], screen.Row(y), size_t(screen.width) * 4);
    for (size_t k = 0; k < ours.layers.size(); ++k)
        if (k < drawn.size() && drawn[k])
            out[k] = ProbeSampling(ours.layers[k], screen);
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(screen.Row(y), &saved[size_t(y) * size_t(screen.width)], size_t(screen.width) * 4);
    return out;
}

// The screen pixels a layer's widget gives its picture drawn at its place: its rectangle, or
// one scaled, zoomed and turned about its pivot, within the screen and its layer's clip.
benchscene::PixelBox WidgetBox(const Layer& l, Fw::DDImage* screen)
{
    hxBitmapWidget& b = *l.widget;
    float dx0 = 0, dy0 = 0, zoom = 1;
    b.GetDrawTransform(&dx0, &dy0, &zoom);
    const double k = double(b.scale) * double(b.animScale) * double(zoom), w = b.width, h = b.height;
    const double theta = double(b.rotate) * 3.14159265358979323846 / 180.0 + 3.14159265358979323846;
    const double pdx = b.rotateX * std::cos(theta) + b.rotateY * std::sin(theta);
    const double pdy = b.rotateX * std::sin(theta) - b.rotateY * std::cos(theta);
    benchscene::WidgetPlace place{l.fx + 0.5 * w + b.rotateX + pdx, l.fy + 0.5 * h + b.rotateY - pdy, k * w, k * h,
                                  double(b.rotate)};
    Fw::Graphics g(screen);
    g.translateX = l.fx;
    g.translateY = l.fy;
    const Fw::Rect whole(0, 0, screen->width, screen->height);
    b.ClipToOwnRect(g, b.flagsMod.Apply(Fw::kWidgetFlagsDefault));
    if (b.noClipping)
        g.clipRect = whole;
    b.ClipToLayer(g);
    // Within the screen, and the rasteriser draws no pixel of the clip's last column and row.
    const Fw::Rect c = Fw::Rect::Intersection(g.clipRect, whole);
    benchscene::PixelBox clip{c.x, c.y, c.x + c.width - 1, c.y + c.height - 1};
    if (b.IsDistorted()) {
        // Stretched over its distortion quad (turned and scaled already), within its own
        // rectangle unless it draws unclipped.
        const hxDistortion::Quad q = b.ComputeDistortionQuad();
        auto [left, right] = std::minmax({q[0].x, q[1].x, q[2].x, q[3].x});
        auto [top, bottom] = std::minmax({q[0].y, q[1].y, q[2].y, q[3].y});
        place = {l.fx + 0.5 * (left + right), l.fy + 0.5 * (top + bottom), double(right - left), double(bottom - top),
                 0};
        if (!b.noClipping) {
            const int x0 = int(std::lround(l.fx)), y0 = int(std::lround(l.fy));
            clip = clip.Within({x0, y0, x0 + b.width, y0 + b.height});
        }
    }
    return benchscene::PlaceBox(place, clip);
}

// Each drawn layer whose probe did not draw it where its widget places it, one line each.
std::vector<std::string> Misplaced(const OursLayers& ours, const std::vector<bool>& drawn,
                                   const std::vector<Sampling>& probes)
{
    std::vector<std::string> out;
    for (size_t k = 0; k < ours.layers.size() && k < probes.size(); ++k) {
        if (k >= drawn.size() || !drawn[k])
            continue;
        const Layer& l = ours.layers[k];
        const Sampling& p = probes[k];
        const benchscene::PixelBox box{p.x0, p.y0, p.x1, p.y1}, place = WidgetBox(l, ours.screen);
        std::string why = p.problem.empty() ? benchscene::PlacementProblem(box, place, l.widget->IsDistorted())
                                            : "its place not read back: " + p.problem;
        // A clipped turned quad's two triangles may both take a pixel where the clip cuts
        // their shared edge; a picture drawn twice writes far more.
        const long written = long(std::count_if(p.texel.begin(), p.texel.end(), [](int32_t t) { return t >= 0; }));
        if (why.empty() && p.twice > std::max(8L, written / 100))
            why = "drawn twice: its draw writes " + std::to_string(p.twice) + " pixels more than once";
        if (!why.empty())
            out.push_back("layer " + std::to_string(k) + " " + l.widget->GetName() + ": " + why);
    }
    return out;
}

#if defined(GV_HAVE_PIXMAN)

// pixman's MUL_UN8: x * y / 255 rounded to nearest.
uint32_t MulUn8(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A step m and offset c (16.16) with ((m * i + c) >> 16) == t[i] for every i, the step
// nearest the mean; false when no such pair exists.
bool FitSteps(const std::vector<int>& t, int64_t& m, int64_t& c)
{
    const int64_t n = int64_t(t.size());
    if (n == 1) {
        m = 0x10000;
        c = int64_t(t[0]) << 16;
        return true;
    }
    const int64_t mean = ((int64_t(t.back()) - t.front()) << 16) / (n - 1);
    const int64_t reach = 0x10000 / (n - 1) + 2;
    for (int64_t k = 0; k <= reach; ++k)
        for (int64_t candidate : {mean - k, mean + k}) {
            int64_t lo = INT64_MIN, hi = INT64_MAX;
            for (int64_t i = 0; i < n && lo <= hi; ++i) {
                lo = std::max(lo, (int64_t(t[size_t(i)]) << 16) - candidate * i);
                hi = std::min(hi, (int64_t(t[size_t(i)]) << 16) + 0xFFFF - candidate * i);
            }
            if (lo <= hi) {
                m = candidate;
                c = lo;
                return true;
            }
        }
    return false;
}

// pixman's pictures start on a 64-byte line, as our images and screen do, so that neither
// side's loads or stores split over cache lines where the other's do not.
template <class T>
struct LineAllocator {
    using value_type = T;
    LineAllocator() = default;
    template <class U>
    LineAllocator(const LineAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    friend bool operator==(const LineAllocator&, const LineAllocator&) { return true; }
};
using LineWords = std::vector<uint32_t, LineAllocator<uint32_t>>;

// pixman composing what our walk draws, on its own x8r8g8b8 picture of the screen's size: each
// layout root's colour fill where the walk fills (the root's rectangle but the cover's inside),
// then each layer the walk draws from a source baked once from the layer's image and colour
// by the walk's per-texel rules (premultiplied, with the kept and the opaque texels as the
// walk keeps and stores them), at the pixels and with the texels the walk takes (its step
// and offset read back from a probe draw: a translation, or a scale as a pixman transform),
// OVER, or SRC where every pixel is opaque.
class PixmanLayers {
public:
    // `probes`: ProbeLayers' of the same layers.
    PixmanLayers(const OursLayers& ours, const std::vector<bool>& drawn, const std::vector<Sampling>& probes)
    {
        {
            ScreenPixels screen(ours.screen);
            if (screen.bits) {
                width = screen.width;
                height = screen.height;
            }
        }
        dstPixels.assign(size_t(std::max(width, 1)) * size_t(std::max(height, 1)), 0);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, std::max(width, 1), std::max(height, 1), dstPixels.data(),
                                       std::max(width, 1) * 4);
        if (width == 0)
            return;
        hxScreen* filled = nullptr;
        for (size_t k = 0; k < ours.layers.size(); ++k) {
            const Layer& l = ours.layers[k];
            if (l.root && l.root != filled) {
                filled = l.root;
                AddFill(*l.root, l.rootX, l.rootY, ours.screen);
            }
            if (k < drawn.size() && drawn[k] && k < probes.size())
                AddLayer(l, probes[k]);
        }
    }
    ~PixmanLayers()
    {
        pixman_image_unref(dst);
        for (Step& st : steps) {
            if (st.image)
                pixman_image_unref(st.image);
            if (st.clipped)
                pixman_region32_fini(&st.clip);
        }
    }
    PixmanLayers(const PixmanLayers&) = delete;
    PixmanLayers& operator=(const PixmanLayers&) = delete;

    // One frame of the steps: the one the pictures' check composes is the one timed, so a
    // turned layer is each of its triangles with its own map, clipped to its pixels.
    void Frame()
    {
        std::chrono::steady_clock::time_point t0;
        for (size_t k = 0; k < steps.size(); ++k) {
            Step& st = steps[k];
            if (!layerMs.empty())
                t0 = std::chrono::steady_clock::now();
            if (!st.image) {
                if (fills)
                    pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &st.fill, int(st.rects.size()), st.rects.data());
            } else if (!st.clipped)
                pixman_image_composite32(st.op, st.image, nullptr, dst, st.srcX, st.srcY, 0, 0, st.x, st.y, st.w, st.h);
            else {
                pixman_image_set_clip_region32(dst, &st.clip);
                pixman_image_composite32(st.op, st.image, nullptr, dst, st.srcX, st.srcY, 0, 0, st.x, st.y, st.w, st.h);
                pixman_image_set_clip_region32(dst, nullptr);
            }
            if (!layerMs.empty()) {
                const double ms = MsSince(t0);
                if (st.layer >= 0)
                    layerMs[size_t(st.layer)] += ms;
                else
                    fillMs += ms;
            }
        }
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
    }

    // pixman's picture as 32-bit rows of `width`.
    std::vector<uint32_t> Picture() const
    {
        std::vector<uint32_t> out(size_t(width) * size_t(height));
        const uint32_t* data = pixman_image_get_data(dst);
        const int stride = pixman_image_get_stride(dst) / 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(&out[size_t(y) * size_t(width)], data + size_t(y) * size_t(stride), size_t(width) * 4);
        return out;
    }

    // Puts a picture of its size (32-bit rows of `width`) into pixman's.
    void SetPicture(const std::vector<uint32_t>& picture)
    {
        if (picture.size() != size_t(width) * size_t(height))
            return;
        auto* data = pixman_image_get_data(dst);
        const int stride = pixman_image_get_stride(dst) / 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(data + size_t(y) * size_t(stride), &picture[size_t(y) * size_t(width)], size_t(width) * 4);
    }

    // The steps composed onto `start` (the screen's start, 32-bit rows of `width`), each layer
    // from the texels the probe read back, by the walk's per-texel rules (the tint's and the
    // weight's floor(c * t / 256), the blend's floor(d * (255 - A) / 256)) into `walkRules`,
    // and with pixman's rounding of the same OVER (MUL_UN8(c, A) + MUL_UN8(d, 255 - A)) into
    // `pixmanRules`. Where our screen and the first differ, the walk draws something else than
    // the steps say; where pixman's picture and the second differ, pixman does. `blends` counts
    // per pixel the blends since its last opaque store, which bounds how far apart the two
    // rounding rules can take it.
    struct Composed {
        std::vector<uint32_t> walkRules, pixmanRules;
        std::vector<uint16_t> blends;
    };
    Composed ComposeReference(const std::vector<uint32_t>& start) const
    {
        Composed out{start, start, std::vector<uint16_t>(start.size(), 0)};
        for (const Step& st : steps) {
            if (!st.image) {
                for (const pixman_rectangle16_t& r : st.rects)
                    for (int y = r.y; y < r.y + r.height; ++y)
                        for (int x = r.x; x < r.x + r.width; ++x) {
                            const size_t i = size_t(y) * size_t(width) + size_t(x);
                            out.walkRules[i] = out.pixmanRules[i] =
                                0xFF000000u | uint32_t(st.fill.red >> 8) << 16 |
                                uint32_t(st.fill.green >> 8) << 8 | uint32_t(st.fill.blue >> 8);
                            out.blends[i] = 0;
                        }
                continue;
            }
            if (!st.source)
                continue; // a layer's later part: its first composes the whole layer
            const Layer& l = *st.source;
            const bool blended = l.image->hasTransparency || l.image->hasPartialAlpha;
            const Fw::Color& t = l.colour;
            const bool tinted = !(t == Fw::Color::White);
            const uint32_t* px = l.image->GetPixels();
            const Sampling& sm = st.sampling;
            for (int y = sm.y0; y < sm.y1; ++y)
                for (int x = sm.x0; x < sm.x1; ++x) {
                    const int32_t texel = sm.At(x, y);
                    if (texel < 0)
                        continue;
                    const uint32_t sv = px[texel];
                    const uint32_t alpha = blended ? sv >> 24 : 255u;
                    if (blended && alpha <= 8)
                        continue;
                    uint32_t c[3] = {sv >> 16 & 255, sv >> 8 & 255, sv & 255}, A = alpha;
                    if (tinted) {
                        c[0] = c[0] * uint32_t(t.red) >> 8;
                        c[1] = c[1] * uint32_t(t.green) >> 8;
                        c[2] = c[2] * uint32_t(t.blue) >> 8;
                        A = alpha * uint32_t(t.alpha) >> 8;
                    }
                    const size_t i = size_t(y) * size_t(width) + size_t(x);
                    if (A >= 240) {
                        out.walkRules[i] = out.pixmanRules[i] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
                        out.blends[i] = 0;
                        continue;
                    }
                    uint32_t walk = 0xFF000000u, peer = 0xFF000000u;
                    for (int k = 0; k < 3; ++k) {
                        const int shift = 16 - 8 * k;
                        const uint32_t dw = out.walkRules[i] >> shift & 255, dp = out.pixmanRules[i] >> shift & 255;
                        walk |= ((c[k] * A >> 8) + (dw * (255 - A) >> 8)) << shift;
                        peer |= (MulUn8(c[k], A) + MulUn8(dp, 255 - A)) << shift;
                    }
                    out.walkRules[i] = walk;
                    out.pixmanRules[i] = peer;
                    out.blends[i] = uint16_t(std::min(out.blends[i] + 1, 0xFFFF));
                }
        }
        return out;
    }

    // The layers pixman draws, and what could not be made the same as ours (one line each).
    int layerCount = 0;
    int turnedMatched = 0, turnedUnmatched = 0; // turned layers whose texels are ours, are not
    std::vector<std::string> unmatched;
    std::vector<double> layerMs; // summed per drawn layer while not empty (GV_BENCH_LAYERS)
    double fillMs = 0;
    bool fills = true; // false: the fills left out, as OursLayers::fills
    LineWords dstPixels;
    pixman_image_t* dst = nullptr;
    int width = 0, height = 0;

private:
    struct Step {
        int layer = -1; // the drawn layer's number, -1 for a fill
        pixman_image_t* image = nullptr;
        LineWords pixels;
        pixman_op_t op = PIXMAN_OP_OVER;
        int srcX = 0, srcY = 0, x = 0, y = 0, w = 0, h = 0;
        pixman_color_t fill{};
        std::vector<pixman_rectangle16_t> rects;
        Sampling sampling;                  // the walk's texel of each pixel of the box
        const Layer* source = nullptr;      // the layer, for the reference composition
        bool transformed = false; // the image samples through `transform`
        pixman_transform_t transform{};

        // The pixels this part draws, as a clip of pixman's picture (in its coordinates): a
        // turned layer's triangle. Without it the part draws its whole box.
        bool clipped = false;
        pixman_region32_t clip;

        void Clip(const std::vector<uint8_t>& mine, int boxWidth)
        {
            std::vector<pixman_box32_t> boxes;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < boxWidth;) {
                    if (!mine[size_t(y) * size_t(boxWidth) + size_t(x)]) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < boxWidth && mine[size_t(y) * size_t(boxWidth) + size_t(end)])
                        ++end;
                    boxes.push_back({this->x + x, this->y + y, this->x + end, this->y + y + 1});
                    x = end;
                }
            pixman_region32_init_rects(&clip, boxes.data(), int(boxes.size()));
            clipped = true;
        }

        void Transform(const pixman_transform_t& t)
        {
            transformed = true;
            transform = t;
            pixman_image_set_transform(image, &t);
            pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
    };

    // The root's own fill as its DrawContent makes it (Graphics::FillRectExcept's pieces).
    void AddFill(hxScreen& root, float rootX, float rootY, Fw::DDImage* image)
    {
        Fw::Graphics g(image);
        g.translateX = rootX;
        g.translateY = rootY;
        Fw::DrawnQuad cover;
        root.CoveringChild(g, Fw::kWidgetFlagsDefault, cover);
        const Fw::Color c = root.screenColor;
        if (c.alpha == 0)
            return;
        if (c.alpha != 255) {
            unmatched.push_back(root.GetName() + ": a fill of alpha " + std::to_string(c.alpha) + " is not composed");
            return;
        }
        const Fw::Rect r = Fw::Rect::Intersection(
            Fw::Rect(int(0.0f + g.translateX), int(0.0f + g.translateY), root.width, root.height), g.clipRect);
        const Fw::Rect k = Fw::Rect::Intersection(r, cover.Interior());
        std::vector<Fw::Rect> pieces;
        if (k.IsEmpty()) {
            pieces.push_back(r);
        } else {
            const int right = r.x + r.width, bottom = r.y + r.height, kRight = k.x + k.width, kBottom = k.y + k.height;
            pieces = {Fw::Rect(r.x, r.y, r.width, k.y - r.y), Fw::Rect(r.x, kBottom, r.width, bottom - kBottom),
                      Fw::Rect(r.x, k.y, k.x - r.x, k.height), Fw::Rect(kRight, k.y, right - kRight, k.height)};
        }
        Step st;
        st.fill = {uint16_t(c.red * 257), uint16_t(c.green * 257), uint16_t(c.blue * 257), 0xFFFF};
        for (const Fw::Rect& p : pieces)
            if (!p.IsEmpty())
                st.rects.push_back({int16_t(p.x), int16_t(p.y), uint16_t(p.width), uint16_t(p.height)});
        if (!st.rects.empty())
            steps.push_back(std::move(st));
    }

    // The layer's texels as the walk composes them onto an opaque 32-bit pixel, premultiplied.
    static LineWords Bake(const Layer& l, bool& opaque)
    {
        Fw::MemoryImage& img = *l.image;
        img.AnalyseAlpha();
        const bool blended = img.hasTransparency || img.hasPartialAlpha;
        const Fw::Color& t = l.colour;
        const bool tinted = !(t == Fw::Color::White);
        const uint32_t* px = img.GetPixels();
        LineWords out(size_t(img.width) * size_t(img.height));
        opaque = true;
        for (size_t i = 0; i < out.size(); ++i) {
            const uint32_t s = px[i];
            const uint32_t alpha = blended ? s >> 24 : 255u;
            if (blended && alpha <= 8) {
                out[i] = 0; // kept
                opaque = false;
                continue;
            }
            uint32_t r = s >> 16 & 255, g = s >> 8 & 255, b = s & 255, A = alpha;
            if (tinted) {
                r = r * uint32_t(t.red) >> 8;
                g = g * uint32_t(t.green) >> 8;
                b = b * uint32_t(t.blue) >> 8;
                A = alpha * uint32_t(t.alpha) >> 8;
            }
            if (A >= 240) {
                out[i] = 0xFF000000u | r << 16 | g << 8 | b;
                continue;
            }
            opaque = false;
            out[i] = A << 24 | MulUn8(r, A) << 16 | MulUn8(g, A) << 8 | MulUn8(b, A);
        }
        return out;
    }

    void AddLayer(const Layer& l, const Sampling& sampling)
    {
        const int index = layerCount++;
        const std::string name = l.widget->GetName();
        if (l.widget->additive) {
            unmatched.push_back(name + ": drawn additively, not composed");
            return;
        }
        if (l.widget->generateTileFrames != 0) {
            unmatched.push_back(name + ": cross-faded tile frames, not composed");
            return;
        }
        if (!sampling.problem.empty()) {
            unmatched.push_back(name + ": " + sampling.problem);
            return;
        }
        if (sampling.x1 <= sampling.x0)
            return; // draws no pixel
        Step st;
        st.layer = index;
        bool opaque = true;
        st.pixels = Bake(l, opaque);
        const int w = l.image->width, h = l.image->height;
        st.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, st.pixels.data(), w * 4);
        st.x = sampling.x0;
        st.y = sampling.y0;
        st.w = sampling.x1 - sampling.x0;
        st.h = sampling.y1 - sampling.y0;
        // Along the axes every pixel of the box is drawn, each column from one texel column
        // and each row from one texel row.
        std::vector<int> tx(size_t(st.w)), ty(size_t(st.h));
        bool axisAligned = true;
        for (int x = 0; x < st.w; ++x)
            tx[size_t(x)] = sampling.At(st.x + x, st.y) % w;
        for (int y = 0; y < st.h; ++y)
            ty[size_t(y)] = sampling.At(st.x, st.y + y) / w;
        for (int y = 0; y < st.h && axisAligned; ++y)
            for (int x = 0; x < st.w && axisAligned; ++x)
                axisAligned = sampling.At(st.x + x, st.y + y) == ty[size_t(y)] * w + tx[size_t(x)];
        int64_t mx = 0, cx = 0, my = 0, cy = 0;
        const bool stepped = axisAligned && FitSteps(tx, mx, cx) && FitSteps(ty, my, cy);
        if (stepped) {
            if (mx == 0x10000 && my == 0x10000) {
                st.srcX = tx[0];
                st.srcY = ty[0];
            } else {
                // pixman samples a pixel at its centre, point (i + 0.5) of the box, through
                // the transform, and takes texel (v - 1) >> 16 of the 16.16 result v; the
                // offsets make that ((m * i + c) >> 16).
                pixman_transform_t tr;
                pixman_transform_init_identity(&tr);
                tr.matrix[0][0] = pixman_fixed_t(mx);
                tr.matrix[0][2] = pixman_fixed_t(cx + 1 - ((mx + 1) >> 1));
                tr.matrix[1][1] = pixman_fixed_t(my);
                tr.matrix[1][2] = pixman_fixed_t(cy + 1 - ((my + 1) >> 1));
                st.Transform(tr);
                st.srcX = 0;
                st.srcY = 0;
            }
            st.op = opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
        }
        std::vector<Step> parts;
        parts.push_back(std::move(st));
        if (!stepped)
            FitTurned(l, sampling, parts);
        // Resampled, the part holds the walk's texels pixel for pixel.
        const bool resampled = !stepped && SamplingMisses(parts, sampling, w, h) > 0;
        if (resampled)
            Resample(sampling, parts);
        if (const long misses = resampled ? 0 : SamplingMisses(parts, sampling, w, h); misses > 0) {
            char why[200];
            std::snprintf(why, sizeof why, "%s%g degrees: %ld of its %d box pixels take another texel than ours",
                          stepped ? "along the axes, " : "turned ", stepped ? 0.0 : double(l.widget->rotate), misses,
                          parts.front().w * parts.front().h);
            unmatched.push_back(name + ": " + why);
            if (!stepped)
                ++turnedUnmatched;
        } else if (!stepped) {
            ++turnedMatched;
        }
        // The reference composes the layer once, from its first part.
        parts.front().sampling = sampling;
        parts.front().source = &l;
        for (Step& part : parts)
            steps.push_back(std::move(part));
    }

    // A turned picture its own rectangle cuts: the walk draws the clipped quad as a fan of
    // more triangles, each with its own texel map, than two maps hold. pixman then composes the
    // texels the walk took, pixel for pixel, from the first part's baked source.
    static void Resample(const Sampling& sampling, std::vector<Step>& parts)
    {
        Step flat;
        const Step& first = parts.front();
        flat.layer = first.layer;
        flat.x = sampling.x0;
        flat.y = sampling.y0;
        flat.w = sampling.x1 - sampling.x0;
        flat.h = sampling.y1 - sampling.y0;
        flat.pixels.assign(size_t(flat.w) * size_t(flat.h), 0);
        for (int y = 0; y < flat.h; ++y)
            for (int x = 0; x < flat.w; ++x)
                if (const int32_t t = sampling.At(flat.x + x, flat.y + y); t >= 0)
                    flat.pixels[size_t(y) * size_t(flat.w) + size_t(x)] = first.pixels[size_t(t)];
        flat.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, flat.w, flat.h, flat.pixels.data(), flat.w * 4);
        flat.op = PIXMAN_OP_OVER;
        for (Step& st : parts) {
            if (st.image)
                pixman_image_unref(st.image);
            if (st.clipped)
                pixman_region32_fini(&st.clip);
        }
        parts.clear();
        parts.push_back(std::move(flat));
    }

    // One texel coordinate t of pixels (X, Y) as the walk takes it, and whether integers m, b,
    // c give t == (m X + b Y + c) >> 16 for every one (16.16, the map of one of the walk's
    // triangles); then m, b, c are such. Each row bounds m; for each m in the bounds (from the
    // middle out) each pair of rows bounds b, and any b within leaves c a range.
    static bool SolveAffine(const std::vector<std::array<int, 3>>& pixels, int64_t& m, int64_t& b, int64_t& c)
    {
        std::map<int, std::vector<std::pair<int64_t, int64_t>>> rows; // Y: (X, t)
        for (const auto& p : pixels)
            rows[p[1]].push_back({p[0], p[2]});
        if (rows.empty())
            return false;
        auto floorDiv = [](int64_t a, int64_t d) { return a / d - ((a % d != 0) && ((a < 0) != (d < 0))); };
        auto ceilDiv = [&](int64_t a, int64_t d) { return -floorDiv(-a, d); };
        int64_t mLo = -(int64_t(1) << 24), mHi = int64_t(1) << 24;
        for (const auto& [y, row] : rows)
            for (size_t i = 0; i < row.size(); ++i)
                for (size_t j = 0; j < row.size(); ++j) {
                    const int64_t dx = row[j].first - row[i].first;
                    if (dx <= 0)
                        continue;
                    const int64_t dt = (row[j].second - row[i].second) << 16;
                    mLo = std::max(mLo, ceilDiv(dt - 0xFFFF, dx));
                    mHi = std::min(mHi, floorDiv(dt + 0xFFFF, dx));
                }
        if (mLo > mHi)
            return false;
        std::vector<int> ys;
        for (const auto& [y, row] : rows)
            ys.push_back(y);
        std::vector<int64_t> lo(ys.size()), hi(ys.size());
        const int64_t middle = mLo + (mHi - mLo) / 2;
        for (int64_t k = 0; k <= (mHi - mLo) / 2 + 1 && k < 8192; ++k)
            for (const int64_t candidate : {middle - k, middle + k + 1}) {
                if (candidate < mLo || candidate > mHi)
                    continue;
                for (size_t r = 0; r < ys.size(); ++r) {
                    lo[r] = INT64_MIN;
                    hi[r] = INT64_MAX;
                    for (const auto& [x, t] : rows[ys[r]]) {
                        lo[r] = std::max(lo[r], (t << 16) - candidate * x);
                        hi[r] = std::min(hi[r], (t << 16) + 0xFFFF - candidate * x);
                    }
                }
                int64_t bLo = -(int64_t(1) << 24), bHi = int64_t(1) << 24;
                for (size_t r1 = 0; r1 < ys.size() && bLo <= bHi; ++r1)
                    for (size_t r2 = r1 + 1; r2 < ys.size(); ++r2) {
                        const int64_t dy = ys[r2] - ys[r1];
                        bHi = std::min(bHi, floorDiv(hi[r2] - lo[r1], dy));
                        bLo = std::max(bLo, ceilDiv(lo[r2] - hi[r1], dy));
                    }
                if (bLo > bHi)
                    continue;
                m = candidate;
                b = bLo + (bHi - bLo) / 2;
                int64_t cLo = INT64_MIN, cHi = INT64_MAX;
                for (size_t r = 0; r < ys.size(); ++r) {
                    cLo = std::max(cLo, lo[r] - b * ys[r]);
                    cHi = std::min(cHi, hi[r] - b * ys[r]);
                }
                if (cLo > cHi)
                    continue;
                c = cLo + (cHi - cLo) / 2;
                return true;
            }
        return false;
    }

    // pixman's transform whose nearest sample of box pixel (X, Y) is texel column
    // (mu X + bu Y + cu) >> 16 and row (mv X + bv Y + cv) >> 16: pixman transforms the pixel's
    // centre (X + 0.5, Y + 0.5), rounding the half steps once, and takes (result - 1) >> 16.
    static pixman_transform_t AffineTransform(int64_t mu, int64_t bu, int64_t cu, int64_t mv, int64_t bv, int64_t cv)
    {
        pixman_transform_t tr;
        pixman_transform_init_identity(&tr);
        tr.matrix[0][0] = pixman_fixed_t(mu);
        tr.matrix[0][1] = pixman_fixed_t(bu);
        tr.matrix[0][2] = pixman_fixed_t(cu + 1 - ((mu * 0x8000 + bu * 0x8000 + 0x8000) >> 16));
        tr.matrix[1][0] = pixman_fixed_t(mv);
        tr.matrix[1][1] = pixman_fixed_t(bv);
        tr.matrix[1][2] = pixman_fixed_t(cv + 1 - ((mv * 0x8000 + bv * 0x8000 + 0x8000) >> 16));
        return tr;
    }

    // A turned layer. Our walk draws it as two triangles split along the diagonal from the
    // texture's top-right corner to its bottom-left one, each with its own 16.16 texel set-up
    // (the two maps differ in their last bits), and leaves the pixels whose point lies outside
    // the quad. pixman composes each triangle with that triangle's map, exactly, clipped to
    // the triangle's pixels (row spans: per pixel the same work, a composite call per span).
    // A pixel goes to the triangle whose map gives its texel, by its side where both do.
    void FitTurned(const Layer& l, const Sampling& sampling, std::vector<Step>& parts)
    {
        const int w = l.image->width;
        const int bw = sampling.x1 - sampling.x0;
        int u0 = w, v0 = l.image->height, u1 = 0, v1 = 0;
        for (int32_t t : sampling.texel)
            if (t >= 0) {
                u0 = std::min(u0, t % w), u1 = std::max(u1, t % w + 1);
                v0 = std::min(v0, t / w), v1 = std::max(v1, t / w + 1);
            }
        // Solved first from the pixels well inside each triangle, then again from every pixel
        // each map claimed.
        const size_t count = sampling.texel.size();
        std::vector<uint8_t> owner(count, 0), side(count, 0); // 1, 2: the triangle; 0: not drawn
        for (size_t i = 0; i < count; ++i)
            if (const int32_t t = sampling.texel[i]; t >= 0) {
                const double s = (t % w + 0.5 - u0) / double(u1 - u0) + (t / w + 0.5 - v0) / double(v1 - v0);
                side[i] = s < 1 ? 1 : 2;
                owner[i] = s < 0.9 ? 1 : s > 1.1 ? 2 : 3; // 3: next to the diagonal, left out at first
            }
        int64_t map[2][6] = {};
        bool solved[2] = {false, false};
        auto solve = [&](int tri) {
            std::vector<std::array<int, 3>> us, vs;
            for (size_t i = 0; i < count; ++i)
                if (owner[i] == tri + 1) {
                    const int x = int(i % size_t(bw)), y = int(i / size_t(bw)), t = sampling.texel[i];
                    us.push_back({x, y, t % w});
                    vs.push_back({x, y, t / w});
                }
            int64_t k[6];
            // A map that fits more pixels replaces the last; else the last stays.
            if (!us.empty() && SolveAffine(us, k[0], k[1], k[2]) && SolveAffine(vs, k[3], k[4], k[5])) {
                std::copy(k, k + 6, map[tri]);
                solved[tri] = true;
            }
        };
        auto gives = [&](int tri, size_t i) {
            const int64_t x = int64_t(i % size_t(bw)), y = int64_t(i / size_t(bw));
            const int64_t* k = map[tri];
            const int64_t u = (k[0] * x + k[1] * y + k[2]) >> 16, v = (k[3] * x + k[4] * y + k[5]) >> 16;
            return solved[tri] && u >= 0 && u < w && v >= 0 && v < l.image->height &&
                   v * w + u == sampling.texel[i];
        };
        auto assign = [&]() {
            for (size_t i = 0; i < count; ++i)
                if (side[i] != 0) {
                    const bool a = gives(0, i), b = gives(1, i);
                    owner[i] = a == b ? side[i] : a ? 1 : 2;
                }
        };
        solve(0);
        solve(1);
        assign();
        solve(0);
        solve(1);
        assign();
        Step& first = parts.front();
        first.op = PIXMAN_OP_OVER;
        for (int tri = 0; tri < 2; ++tri) {
            if (!solved[tri])
                continue;
            Step part;
            Step& st = tri == 0 ? first : part;
            if (tri == 1) {
                part.layer = first.layer;
                part.pixels = first.pixels;
                part.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, l.image->height, part.pixels.data(), w * 4);
                part.op = PIXMAN_OP_OVER;
                part.x = first.x, part.y = first.y, part.w = first.w, part.h = first.h;
            }
            st.Transform(AffineTransform(map[tri][0], map[tri][1], map[tri][2], map[tri][3], map[tri][4], map[tri][5]));
            std::vector<uint8_t> mine(count, 0);
            for (size_t i = 0; i < count; ++i)
                mine[i] = owner[i] == tri + 1;
            st.Clip(mine, bw);
            if (tri == 1)
                parts.push_back(std::move(part));
        }
    }

    // The box's pixels where pixman, composing the probe's self-naming texels as the step
    // composes the layer's, takes another texel than our walk took (or draws where it did not,
    // or not where it did).
    static long SamplingMisses(const std::vector<Step>& parts, const Sampling& sampling, int w, int h)
    {
        std::vector<uint32_t> named(size_t(w) * size_t(h));
        for (size_t i = 0; i < named.size(); ++i)
            named[i] = 0xFF000000u | uint32_t(i + 1);
        const Step& box = parts.front();
        pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, box.w, box.h, nullptr, 0);
        for (const Step& st : parts) {
            pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, named.data(), w * 4);
            if (st.transformed) {
                pixman_image_set_transform(src, &st.transform);
                pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            }
            if (st.clipped) {
                pixman_region32_t local;
                pixman_region32_init(&local);
                pixman_region32_copy(&local, &st.clip);
                pixman_region32_translate(&local, -box.x, -box.y);
                pixman_image_set_clip_region32(out, &local);
                pixman_region32_fini(&local);
            }
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, out, st.srcX, st.srcY, 0, 0, 0, 0, st.w, st.h);
            pixman_image_set_clip_region32(out, nullptr);
            pixman_image_unref(src);
        }
        const uint32_t* got = pixman_image_get_data(out);
        const int stride = pixman_image_get_stride(out) / 4;
        long misses = 0;
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x) {
                const int32_t want = sampling.At(box.x + x, box.y + y);
                misses += (got[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFFu) != uint32_t(want + 1);
            }
        pixman_image_unref(out);
        return misses;
    }

    std::vector<Step> steps;
};

// The screen's picture as 32-bit rows of its width; empty when it cannot be read.
std::vector<uint32_t> ScreenPicture(Fw::DDImage* image)
{
    ScreenPixels screen(image);
    std::vector<uint32_t> out;
    if (!screen.bits)
        return out;
    out.resize(size_t(screen.width) * size_t(screen.height));
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(&out[size_t(y) * size_t(screen.width)], screen.Row(y), size_t(screen.width) * 4);
    return out;
}

// Puts a picture of the screen's size onto the screen.
void SetScreen(Fw::DDImage* image, const std::vector<uint32_t>& picture)
{
    ScreenPixels screen(image);
    if (!screen.bits || picture.size() != size_t(screen.width) * size_t(screen.height))
        return;
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(screen.Row(y), &picture[size_t(y) * size_t(screen.width)], size_t(screen.width) * 4);
}

// How far one OVER with pixman's rounding (MUL_UN8(c, A) + MUL_UN8(d, 255 - A)) can lie above
// the walk's blend of the same texel onto the same pixel (floor(c * A / 256) + floor(d * (255
// - A) / 256)), over every colour, pixel byte and weight the walk blends with (0 to 239); it
// never lies below. Where a pixel's two values stand e apart (pixman's the higher) before a
// blend, they stand from 0 to e + this apart after it: the kept parts differ by at most
// e * (255 - A) / 255 rounded up. An opaque store brings them together again, so after n
// blends since the last one the two rules leave them at most n times this apart.
int RoundingStep()
{
    static const int step = [] {
        int most = 0;
        for (uint32_t A = 0; A < 240; ++A)
            for (uint32_t c = 0; c < 256; ++c) {
                const int source = int(MulUn8(c, A)) - int(c * A >> 8);
                for (uint32_t d = 0; d < 256; ++d)
                    most = std::max(most, source + int(MulUn8(d, 255 - A)) - int(d * (255 - A) >> 8));
            }
        return most;
    }();
    return step;
}

// What one frame of each side shows of the equal work.
struct EqualWork {
    // The pixels each side writes, and those only one of them writes.
    long oursWritten = 0, pixmanWritten = 0, writtenApart = 0;
    // The channels further apart than the two rounding rules allow (-1: the screen could not
    // be read), and the first pixel with one.
    long beyond = 0;
    int firstX = -1, firstY = -1;
    uint32_t ours = 0, theirs = 0;
    // The pixels where our picture is not the steps composed by the walk's rules, and where
    // pixman's is not them composed with its rounding.
    long structural = 0, pixmanOff = 0;
    bool Same() const { return writtenApart == 0 && oursWritten == pixmanWritten && beyond == 0; }
};

// Both sides' frame from the screen's current picture. What each side's pictures write is
// told by two more frames of each without the roots' fills (which cover the whole screen
// wherever a picture leaves it), from an all-black and from an all-white picture: a pixel is
// written when it is not what it was after either. No run of blends by either rule leaves
// both black and white as they were (the walk's darkens white at any weight; pixman's lifts
// black or darkens white at any weight from 1), and a kept texel changes neither.
EqualWork CompareEqualWork(OursLayers& walk, PixmanLayers& pix)
{
    EqualWork r;
    const std::vector<uint32_t> start = ScreenPicture(walk.screen);
    const size_t count = size_t(pix.width) * size_t(pix.height);
    if (start.empty() || start.size() != count) {
        r.beyond = -1;
        return r;
    }
    std::vector<uint32_t> ours[2], peer[2];
    walk.fills = pix.fills = false;
    for (int k = 0; k < 2; ++k) {
        const std::vector<uint32_t> plain(count, k == 0 ? 0u : 0xFFFFFFu);
        SetScreen(walk.screen, plain);
        walk.Frame();
        ours[k] = ScreenPicture(walk.screen);
        pix.SetPicture(plain);
        pix.Frame();
        peer[k] = pix.Picture();
    }
    walk.fills = pix.fills = true;
    for (size_t i = 0; i < count; ++i) {
        const bool o = (ours[0][i] & 0xFFFFFFu) != 0 || (ours[1][i] & 0xFFFFFFu) != 0xFFFFFFu;
        const bool p = (peer[0][i] & 0xFFFFFFu) != 0 || (peer[1][i] & 0xFFFFFFu) != 0xFFFFFFu;
        r.oursWritten += o;
        r.pixmanWritten += p;
        r.writtenApart += o != p;
    }
    SetScreen(walk.screen, start);
    pix.SetPicture(start);
    walk.Frame();
    pix.Frame();
    const PixmanLayers::Composed composed = pix.ComposeReference(start);
    const std::vector<uint32_t> mine = ScreenPicture(walk.screen), theirs = pix.Picture();
    const int step = RoundingStep();
    for (size_t i = 0; i < count; ++i) {
        // The x byte of x8r8g8b8 is no part of the picture.
        r.structural += ((mine[i] ^ composed.walkRules[i]) & 0xFFFFFFu) != 0;
        r.pixmanOff += ((theirs[i] ^ composed.pixmanRules[i]) & 0xFFFFFFu) != 0;
        const int bound = step * composed.blends[i];
        for (int shift = 0; shift < 24; shift += 8) {
            const int apart = int(theirs[i] >> shift & 255) - int(mine[i] >> shift & 255);
            if (apart >= 0 && apart <= bound)
                continue;
            if (r.beyond++ == 0) {
                r.firstX = int(i % size_t(pix.width));
                r.firstY = int(i / size_t(pix.width));
                r.ours = mine[i] & 0xFFFFFFu;
                r.theirs = theirs[i] & 0xFFFFFFu;
            }
        }
    }
    return r;
}

// pixman given the layers our walk of the first scene draws; null (the case skipped) when
// there is nothing to draw.
std::unique_ptr<PixmanLayers> PeerOf(OursLayers& ours, benchmark::State& state)
{
    if (!ours.Ready()) {
        state.SkipWithError("no screen image or no layers");
        return nullptr;
    }
    std::vector<bool> drawn;
    ours.Frame(&drawn);
    return std::make_unique<PixmanLayers>(ours, drawn, ProbeLayers(ours, drawn));
}

void BM_PixmanSameLayers(benchmark::State& state)
{
    OursLayers ours(Scene());
    const std::unique_ptr<PixmanLayers> pixman = PeerOf(ours, state);
    if (!pixman)
        return;
    PixmanLayers& peer = *pixman;
    gPixmanMs.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        peer.Frame();
        gPixmanMs.push_back(MsSince(t0));
    }
    state.counters["layers"] = double(peer.layerCount);
}
BENCHMARK(BM_PixmanSameLayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both sides frame by frame in turn, so that a change in the machine's load falls on both:
// the ratio printed at the end comes from these medians.
std::vector<double> gOursTurnMs, gPixmanTurnMs;

void BM_SameLayersInTurn(benchmark::State& state)
{
    OursLayers ours(Scene());
    const std::unique_ptr<PixmanLayers> pixman = PeerOf(ours, state);
    if (!pixman)
        return;
    PixmanLayers& peer = *pixman;
    gOursTurnMs.clear();
    gPixmanTurnMs.clear();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ours.Frame();
        gOursTurnMs.push_back(MsSince(t0));
        t0 = std::chrono::steady_clock::now();
        peer.Frame();
        gPixmanTurnMs.push_back(MsSince(t0));
    }
}
BENCHMARK(BM_SameLayersInTurn)->Unit(benchmark::kMillisecond)->MinTime(3.0);

#endif

// The luggage's hidden-object scene, whose list labels share their fonts and each set their
// own scale: one update plus one drawn frame with the fonts keeping the glyphs of each scale
// (arg 0), and with every font forgetting them before each frame (arg 1), so that the first
// label of each scale builds them again. Runs last: it takes the first scene's game along
// to the luggage.
void BM_LuggageFrame(benchmark::State& state)
{
    FirstScene& s = Scene();
    const std::string pending = benchgame::EnterAtRest(*s.app, s.clock, *s.ws, STATE_SCREEN_02H1, kFrameMs, kW, kH);
    if (!pending.empty() || !gResourceCache) {
        state.SkipWithError(("the luggage did not come to rest: " + pending).c_str());
        return;
    }
    const bool rebuild = state.range(0) != 0;
    const long long built0 = Fw::ImageFont::GlyphBuildCount();
    for (auto _ : state) {
        if (rebuild)
            gResourceCache->DropBuiltFontLayers();
        s.Frame();
        benchmark::DoNotOptimize(s.Draw());
    }
    state.counters["glyph_builds_per_frame"] =
        double(Fw::ImageFont::GlyphBuildCount() - built0) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_LuggageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The application's own main loop in the first scene for `seconds` of real time, paced as
// the game paces itself; prints the processor time it took as a share of one core.
int RunPaced(double seconds)
{
    FirstScene& s = Scene();
    if (!s.entryPending.empty()) {
        std::fprintf(stderr, "the first scene did not come to rest: %s\n", s.entryPending.c_str());
        return 1;
    }
    ContinuingClock realTime(s.clock);
    platform::ScopedClock scoped(realTime);
    const int frames0 = s.app->drawCount, updates0 = s.app->updateCount;
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    s.app->paced = true;
    s.app->until = t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
    s.app->Start();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("first scene, paced by the game's own loop: %.1f s, %d frames drawn, %d updates, "
                "processor %.2f s = %.1f %% of a core (still in state %d)\n",
                wall, s.app->drawCount - frames0, s.app->updateCount - updates0, cpu, 100.0 * cpu / wall,
                s.app->State());
    return 0;
}


double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// The window's picture as the SDL back end's software present keeps it: the presented frame
// letterboxed into a 1920 x 1080 picture, only the rows showing changed rows scaled again
// (or, with `whole`, every row, as after the window was exposed or the frame moved).
struct BenchWindow {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWindowW) * kWindowH);
    platform::WindowPicture picture;
    bool whole = false;
    int rowsDrawn = 0;
    void Install()
    {
        platform::DDAdapter::Get().SetPresentHook([this](const platform::PresentSource& src) {
            if (src.format.rgbBitCount != 32 || !src.pixels)
                return;
            platform::FrameView view{src.pixels, src.width, src.height, src.pitch,
                                     platform::FrameView::Format::Xrgb8888};
            view.source = whole ? nullptr : src.source;
            view.changedTop = src.changedTop;
            view.changedBottom = src.changedBottom;
            rowsDrawn += picture.Present(view, pixels.data(), kWindowW * 4, kWindowW, kWindowH).Height();
        });
    }
    ~BenchWindow() { platform::DDAdapter::Get().SetPresentHook(nullptr); }
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One frame split as DrawFrame runs it, each part's CPU time of the drawing thread: the
// update step, the widget walk, the present.
struct FrameCpu {
    double update = 0, draw = 0, present = 0;
};

FrameCpu TimedFrame(FirstScene& s)
{
    FrameCpu f;
    double t0 = ThreadCpuMs();
    s.Frame();
    double t1 = ThreadCpuMs();
    f.update = t1 - t0;
    s.app->forceRedraw = true;
    s.app->widgetManager->DrawScreen();
    t0 = ThreadCpuMs();
    f.draw = t0 - t1;
    s.app->Redraw(nullptr);
    f.present = ThreadCpuMs() - t0;
    return f;
}

void WriteFramePng(const platform::PresentedFrame& shown, const std::string& file)
{
    if (shown.width <= 0 || size_t(shown.width) * size_t(shown.height) != shown.pixels.size())
        return;
    ImageLib::Image png(shown.width, shown.height);
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        png.bits[i] = shown.pixels[i] | 0xFF000000u;
    if (!ImageLib::WritePNGImage(file, &png))
        std::fprintf(stderr, "bench_scene: cannot write %s\n", file.c_str());
}

// The frame as drawn now over a screen poisoned in `poison`, read where the game drew it, so
// that a pixel nothing drew keeps the poison.
std::vector<uint32_t> PoisonedFrame(FirstScene& s, const Fw::Color& poison)
{
    Fw::Graphics g(s.app->widgetManager->screenImage);
    g.color = poison;
    g.FillRect(0, 0, s.app->widgetManager->screenImage->width, s.app->widgetManager->screenImage->height);
    s.app->widgetManager->InvalidateAll();
    s.Draw();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!Fw::ReadFramePixels(*s.app, pixels, w, h))
        pixels.clear();
    return pixels;
}

// The bytes of the frame as the walk draws it, leaving out what an opaque picture covers, that
// differ from the frame drawn with every widget (-1: no frame could be read).
long BytesUnlikeDrawingEverything(FirstScene& s)
{
    const std::vector<uint32_t> leftOut = PoisonedFrame(s, Fw::Color(255, 0, 255, 255));
    hxScreen::leaveOutCovered = false;
    const std::vector<uint32_t> everything = PoisonedFrame(s, Fw::Color(0, 255, 0, 255));
    hxScreen::leaveOutCovered = true;
    if (leftOut.empty() || leftOut.size() != everything.size())
        return -1;
    long bytes = 0;
    for (size_t i = 0; i < leftOut.size(); ++i)
        for (int shift : {0, 8, 16})
            bytes += ((leftOut[i] ^ everything[i]) >> shift & 0xFFu) != 0;
    return bytes;
}

// Each close-up of the scene at rest, opened as its opener opens it (the frame's appear
// animation played out), measured as the scene's frame is, then closed again: one row each,
// "02/z2", with the bitmap layers the walk draws of those shown, the frame's CPU over the
// scene's (`sceneCpu`, each from its quietest round) and whether the frame equals, byte for byte, the frame drawn with every
// widget (a row that differs goes into `unlike` and fails the run), and the frame written as
// <scene>_z<k>.png with `pngFolder`. The median CPU per frame goes into `frames`.
void MeasureCloseUps(FirstScene& s, const std::string& name, int rounds, int framesPerRound,
                     const std::string& pngFolder, double sceneCpu, std::vector<double>& frames,
                     std::vector<double>& ratios, std::vector<std::string>& unlike)
{
    TGameScreen* screen = s.app->CurrentScreen();
    auto* scene = screen ? dynamic_cast<TChapterScene*>(screen->GetGame()) : nullptr;
    if (!scene)
        return;
    auto settle = [&](int k) {
        for (int i = 0; i < 120 && scene->IsZoomFrameBusy(k); ++i)
            s.Frame();
        for (int i = 0; i < 10; ++i)
            s.Frame();
    };
    for (int k = 1; k <= scene->ZoomCount(); ++k) {
        const std::string row = name + "/z" + std::to_string(k);
        scene->ShowZoom(k, true, true);
        settle(k);
        if (!scene->IsZoomOpen(k) || scene->IsZoomFrameBusy(k)) {
            std::printf("%-9s close-up did not open\n", row.c_str());
            scene->ShowZoom(k, false, false);
            settle(k);
            continue;
        }
        s.Draw();
        const platform::PresentedFrame shown = platform::DDAdapter::Get().LastFrame();
        if (!pngFolder.empty())
            WriteFramePng(shown, pngFolder + "/" + name + "_z" + std::to_string(k) + ".png");
        std::vector<double> updateRounds, drawRounds, presentRounds, cpuRounds;
        for (int r = 0; r < rounds; ++r) {
            std::vector<double> u, d, p, c;
            for (int i = 0; i < framesPerRound; ++i) {
                const FrameCpu f = TimedFrame(s);
                u.push_back(f.update);
                d.push_back(f.draw);
                p.push_back(f.present);
                c.push_back(f.update + f.draw + f.present);
            }
            updateRounds.push_back(Median(u));
            drawRounds.push_back(Median(d));
            presentRounds.push_back(Median(p));
            cpuRounds.push_back(Median(c));
        }
        s.Draw();
        OursLayers walk(s);
        std::vector<bool> drawn;
        if (walk.Ready())
            walk.Frame(&drawn);
        const long unlikeBytes = BytesUnlikeDrawingEverything(s);
        s.Draw();
        const double cpu = Median(cpuRounds);
        frames.push_back(cpu);
        // The ratio from each side's quietest round: on a shared machine a busy round of either
        // side moves a ratio of medians far more than the frames differ.
        const double quietest = *std::min_element(cpuRounds.begin(), cpuRounds.end());
        if (sceneCpu > 0)
            ratios.push_back(quietest / sceneCpu);
        char same[64] = "same as all drawn";
        if (unlikeBytes != 0) {
            std::snprintf(same, sizeof same, "FAILED: %ld bytes unlike all drawn", unlikeBytes);
            unlike.push_back(row);
        }
        std::printf("%-9s close-up: layers %4zu drawn %4ld  update %.3f  draw %.3f  present %.3f  cpu %.3f ms  "
                    "%.2fx the scene  %s\n",
                    row.c_str(), walk.layers.size(), long(std::count(drawn.begin(), drawn.end(), true)),
                    Median(updateRounds), Median(drawRounds), Median(presentRounds), cpu,
                    sceneCpu > 0 ? quietest / sceneCpu : 0.0, same);
        std::fflush(stdout);
        // Closed at once: the next close-up zooms the scene again from where it stands.
        scene->ShowZoom(k, false, false);
        settle(k);
    }
}

// Per scene of the catalogue, in its order, in one game: the scene entered as a player enters
// it and at rest (EnterAtRest), then rounds of frames, each round's median kept; the printed
// figure is the median of the rounds. After every scene the first one is measured again, so
// that a cost that grows with the scenes a session visited shows. A scene that does not come
// to rest, whose frame is kOneColourLimit or more one colour, or whose equal work differs (the
// pixels each side writes, or a channel beyond the two rounding rules), fails the table.
// With `window` the frame is also presented into a 1920 x 1080 picture as the SDL back end
// does without a GPU renderer: the frame's changed rows, and every row.
int RunSceneTable(int rounds, int framesPerRound, bool window, const std::string& only, const std::string& pngFolder)
{
    FirstScene& s = Scene();
    std::printf("%-7s %7s %6s %6s %5s %8s %8s %8s %8s %8s %8s %8s %9s %6s %-20s", "scene", "size", "layers", "drawn",
                "top%", "update", "draw", "present", "bg ms", "cpu ms", "wall ms", "ours ms", "pixman ms", "ratio",
                "written beyond rules");
    if (window)
        std::printf(" %9s %9s %6s", "1920 ms", "whole ms", "rows");
    std::printf("\n");
    std::vector<std::pair<double, std::string>> ratios;
    std::vector<double> cpuFrames, closeUpFrames, closeUpRatios;
    std::vector<std::string> closeUpsUnlike;
    std::vector<std::string> failed, differing, misplaced, unlike;
    long matched = 0, structurallySame = 0, pixmanSame = 0;
    auto measure = [&](int state, const std::string& name) {
        const std::string pending = benchgame::EnterAtRest(*s.app, s.clock, *s.ws, state, kFrameMs, kW, kH);
        if (!pending.empty()) {
            std::printf("%-7s FAILED: not at rest: %s\n", name.c_str(), pending.c_str());
            failed.push_back(name);
            return;
        }
        s.Draw();
        const platform::PresentedFrame shown = platform::DDAdapter::Get().LastFrame();
        const double top = benchgame::MostCommonColourShare(shown.pixels);
        if (!pngFolder.empty())
            WriteFramePng(shown, pngFolder + "/" + name + ".png");
        if (top >= benchgame::kOneColourLimit) {
            std::printf("%-7s FAILED: its frame is %.1f %% one colour\n", name.c_str(), 100.0 * top);
            failed.push_back(name);
            return;
        }
        std::vector<double> updateRounds, drawRounds, presentRounds, cpuRounds, wallRounds, windowRounds, wholeRounds,
            rowRounds, oursRounds, pixRounds, backgroundRounds;
        for (int r = 0; r < rounds; ++r) {
            std::vector<double> u, d, p, c, w;
            for (int i = 0; i < framesPerRound; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                const FrameCpu f = TimedFrame(s);
                w.push_back(MsSince(t0));
                u.push_back(f.update);
                d.push_back(f.draw);
                p.push_back(f.present);
                c.push_back(f.update + f.draw + f.present);
            }
            updateRounds.push_back(Median(u));
            drawRounds.push_back(Median(d));
            presentRounds.push_back(Median(p));
            cpuRounds.push_back(Median(c));
            wallRounds.push_back(Median(w));
            if (!window)
                continue;
            auto timeFrames = [&](std::vector<double>& into) {
                std::vector<double> t;
                for (int i = 0; i < framesPerRound; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    s.Frame();
                    s.Draw();
                    t.push_back(MsSince(t0));
                }
                into.push_back(Median(t));
            };
            BenchWindow picture;
            picture.Install();
            s.Draw(); // the picture is whole before the rounds start
            picture.rowsDrawn = 0;
            timeFrames(windowRounds);
            rowRounds.push_back(double(picture.rowsDrawn) / framesPerRound);
            picture.whole = true;
            timeFrames(wholeRounds);
        }
        // The headless kept frame is whole again.
        s.Draw();
        int layerCount = 0, drawnCount = 0;
        std::string equalWork = "-";
        // Each picture the walk draws where its widget places it, before pixman is given the
        // same: pixman's steps are read back from our drawing.
        OursLayers walk(s);
        std::vector<bool> drawn;
        std::vector<Sampling> probes;
        if (walk.Ready()) {
            walk.Frame(&drawn);
            probes = ProbeLayers(walk, drawn);
            const std::vector<std::string> wrong = Misplaced(walk, drawn, probes);
            for (const std::string& why : wrong)
                std::printf("  %s: %s\n", name.c_str(), why.c_str());
            if (!wrong.empty())
                misplaced.push_back(name);
            layerCount = int(walk.layers.size());
            drawnCount = int(std::count(drawn.begin(), drawn.end(), true));
        }
#if defined(GV_HAVE_PIXMAN)
        if (walk.Ready()) {
            PixmanLayers pix(walk, drawn, probes);
            // Equal work without asking both sides for the same bytes: the same pixels written,
            // and no channel further apart than the two rounding rules allow.
            const EqualWork ew = CompareEqualWork(walk, pix);
            char counts[64];
            if (ew.oursWritten == ew.pixmanWritten && ew.writtenApart == 0)
                std::snprintf(counts, sizeof counts, "%ld %ld", ew.oursWritten, ew.beyond);
            else
                std::snprintf(counts, sizeof counts, "%ld/%ld(%ld) %ld", ew.oursWritten, ew.pixmanWritten,
                              ew.writtenApart, ew.beyond);
            equalWork = counts;
            if (ew.Same() && pix.unmatched.empty()) {
                ++matched;
            } else {
                differing.push_back(name);
            }
            // Our picture is the walk's steps composed by its own rules, or a picture was drawn
            // otherwise (twice, or with other texels) than its probe says.
            if (ew.structural != 0)
                unlike.push_back(name);
            equalWork += ew.structural == 0 ? " S" : " s" + std::to_string(ew.structural);
            equalWork += ew.pixmanOff == 0 ? " P" : " p" + std::to_string(ew.pixmanOff);
            structurallySame += ew.structural == 0;
            pixmanSame += ew.pixmanOff == 0;
            // With GV_BENCH_LAYERS set: each layer, whether the walk draws it, and its mean
            // drawing time over 50 frames, beside pixman's for the same layer.
            if (std::getenv("GV_BENCH_LAYERS")) {
                pix.Frame(); // its picture's pages are touched outside the sums
                walk.layerMs.assign(walk.layers.size(), 0.0);
                pix.layerMs.assign(size_t(pix.layerCount), 0.0);
                double walkFrames = 0, pixFrames = 0;
                for (int i = 0; i < 50; ++i) {
                    auto t0 = std::chrono::steady_clock::now();
                    walk.Frame();
                    walkFrames += MsSince(t0);
                    t0 = std::chrono::steady_clock::now();
                    pix.Frame();
                    pixFrames += MsSince(t0);
                }
                const double walkLayers = std::accumulate(walk.layerMs.begin(), walk.layerMs.end(), 0.0),
                             pixLayers = std::accumulate(pix.layerMs.begin(), pix.layerMs.end(), 0.0);
                std::printf("  fills %.1f us, pixman's %.1f us; layers %.1f us, pixman's %.1f us; frames %.1f us, "
                            "pixman's %.1f us\n",
                            walk.fillMs * 1000.0 / 50, pix.fillMs * 1000.0 / 50, walkLayers * 1000.0 / 50,
                            pixLayers * 1000.0 / 50, walkFrames * 1000.0 / 50, pixFrames * 1000.0 / 50);
                for (size_t k = 0, p = 0; k < walk.layers.size(); ++k) {
                    const Layer& l = walk.layers[k];
                    std::printf("  layer %2zu %-24s %s %4dx%-4d at %7.2f,%-7.2f shown %4dx%-4d colour %d,%d,%d,%d angle %.2f "
                                "alpha %d%d %.1f us",
                                k, l.widget->GetName().c_str(), drawn[k] ? "drawn " : "hidden", l.image->width,
                                l.image->height, double(l.fx), double(l.fy), l.dw, l.dh,
                                l.colour.red, l.colour.green, l.colour.blue, l.colour.alpha, l.angle,
                                int(l.image->hasTransparency), int(l.image->hasPartialAlpha),
                                walk.layerMs[k] * 1000.0 / 50);
                    if (drawn[k] && p < pix.layerMs.size())
                        std::printf(", pixman %.1f us", pix.layerMs[p++] * 1000.0 / 50);
                    std::printf("\n");
                }
            }
            walk.layerMs.clear();
            pix.layerMs.clear();
            for (int r = 0; r < rounds; ++r) {
                std::vector<double> o, p, bg;
                for (int i = 0; i < framesPerRound; ++i) {
                    auto t0 = std::chrono::steady_clock::now();
                    walk.Frame();
                    o.push_back(MsSince(t0));
                    t0 = std::chrono::steady_clock::now();
                    pix.Frame();
                    p.push_back(MsSince(t0));
                }
                oursRounds.push_back(Median(o));
                pixRounds.push_back(Median(p));
                if (walk.background >= 0) {
                    for (int i = 0; i < framesPerRound; ++i)
                        bg.push_back(walk.TimeBackground());
                    backgroundRounds.push_back(Median(bg));
                }
            }
            for (const std::string& why : pix.unmatched)
                std::printf("  %s: not the same as ours: %s\n", name.c_str(), why.c_str());
            if (ew.firstX >= 0)
                std::printf("  %s: %ld channels further apart than the rounding rules allow, the first at %d,%d: "
                            "ours %06X, pixman %06X\n",
                            name.c_str(), ew.beyond, ew.firstX, ew.firstY, ew.ours, ew.theirs);
            if (ew.writtenApart != 0 || ew.oursWritten != ew.pixmanWritten)
                std::printf("  %s: %ld pixels written by us, %ld by pixman, %ld by one side only\n", name.c_str(),
                            ew.oursWritten, ew.pixmanWritten, ew.writtenApart);
        }
#endif
        // The frame the walk left behind is the scene's again before the next scene.
        s.Draw();
        const double ours = Median(oursRounds), peer = Median(pixRounds);
        if (ours > 0 && peer > 0)
            ratios.emplace_back(peer / ours, name);
        cpuFrames.push_back(Median(cpuRounds));
        char bg[16] = "-";
        if (!backgroundRounds.empty())
            std::snprintf(bg, sizeof bg, "%.3f", Median(backgroundRounds));
        std::printf("%-7s %3dx%-3d %6d %6d %5.1f %8.3f %8.3f %8.3f %8s %8.3f %8.3f %8.3f %9.3f %5.2fx %-20s",
                    name.c_str(), s.app->width, s.app->height, layerCount, drawnCount, 100.0 * top,
                    Median(updateRounds), Median(drawRounds), Median(presentRounds), bg, Median(cpuRounds),
                    Median(wallRounds), ours, peer, ours > 0 ? peer / ours : 0.0, equalWork.c_str());
        if (window)
            std::printf(" %9.3f %9.3f %6.0f", Median(windowRounds), Median(wholeRounds), Median(rowRounds));
        std::printf("\n");
        std::fflush(stdout);
        if (name.find(' ') == std::string::npos)
            MeasureCloseUps(s, name, rounds, framesPerRound, pngFolder,
                            *std::min_element(cpuRounds.begin(), cpuRounds.end()), closeUpFrames,
                            closeUpRatios, closeUpsUnlike);
    };
    int first = -1, measured = 0;
    for (const TSceneEntry& entry : GetSceneCatalogue()) {
        const std::string name = SceneName(entry.state);
        if (!only.empty() && ("," + only + ",").find("," + name + ",") == std::string::npos)
            continue;
        if (first < 0)
            first = entry.state;
        measure(entry.state, name);
        ++measured;
    }
    // The first scene once more, after the others: the update must not have grown with them.
    if (measured > 1)
        measure(first, SceneName(first) + " again");
    if (!ratios.empty()) {
        std::vector<double> values;
        for (const auto& r : ratios)
            values.push_back(r.first);
        const auto lowest = std::min_element(ratios.begin(), ratios.end());
        std::printf("equal-work ratio (pixman time over ours, above 1 is faster): median %.2fx, lowest %.2fx (%s); "
                    "%ld of %zu at or above 1.0x, %ld under 0.85x\n",
                    Median(values), lowest->first, lowest->second.c_str(),
                    long(std::count_if(values.begin(), values.end(), [](double v) { return v >= 1.0; })),
                    values.size(),
                    long(std::count_if(values.begin(), values.end(), [](double v) { return v < 0.85; })));
    }
    if (!cpuFrames.empty())
        std::printf("drawing thread's CPU per frame (update + draw + present): median %.3f ms, highest %.3f ms\n",
                    Median(cpuFrames), *std::max_element(cpuFrames.begin(), cpuFrames.end()));
    auto underOneMs = [](const std::vector<double>& v) {
        return long(std::count_if(v.begin(), v.end(), [](double ms) { return ms < 1.0; }));
    };
    if (!closeUpFrames.empty())
        std::printf("the same with a close-up open: median %.3f ms, highest %.3f ms, %ld of %zu close-ups under 1 ms "
                    "(the scenes' own: %ld of %zu)\n",
                    Median(closeUpFrames), *std::max_element(closeUpFrames.begin(), closeUpFrames.end()),
                    underOneMs(closeUpFrames), closeUpFrames.size(), underOneMs(cpuFrames), cpuFrames.size());
    if (!closeUpRatios.empty())
        std::printf("a close-up's frame over its scene's (CPU of each one's quietest round, this run): median %.2fx, highest %.2fx; %zu of %zu "
                    "close-ups the same, byte for byte, as all drawn\n",
                    Median(closeUpRatios), *std::max_element(closeUpRatios.begin(), closeUpRatios.end()),
                    closeUpFrames.size() - closeUpsUnlike.size(), closeUpFrames.size());
    int roundingStep = 0;
#if defined(GV_HAVE_PIXMAN)
    roundingStep = RoundingStep();
#endif
    std::printf("equal work: %ld of %zu scenes with the same pixels written on both sides and no channel further "
                "apart than the two rounding rules allow; %ld with our picture equal to the steps composed by the "
                "walk's rules (S), %ld with pixman's equal to them composed with its rounding (P)\n",
                matched, size_t(measured + (measured > 1 ? 1 : 0)) - failed.size(), structurallySame, pixmanSame);
    std::printf("(layers = visible bitmap layers, drawn = those the walk draws, top%% = the frame's pixels in its "
                "most common colour; update, draw, present and cpu = the drawing thread's CPU time per frame, "
                "wall = the same frame's wall time; bg = our drawing of the full-screen opaque background layer alone, apart from the frames; "
                "ours and pixman = the drawn layers on equal work, in turn; written = the pixels each side's pictures "
                "write, the roots' fills left out (ours/pixman(apart) when they differ); beyond = the channels of one frame from the same "
                "start further apart than %d per blend since the pixel's last opaque store, the most the walk's "
                "floors and pixman's rounding can part one blend; then S when our picture equals the steps composed "
                "by the walk's rules (else s and the pixels that differ) and P when pixman's equals them composed "
                "with its rounding (else p and the pixels); medians of %d rounds of "
                "%d frames)\n",
                roundingStep, rounds, framesPerRound);
    int code = 0;
    auto fail = [&code](const std::vector<std::string>& scenes, const char* what) {
        if (scenes.empty())
            return;
        std::string names;
        for (const std::string& n : scenes)
            names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "bench_scene: %zu scene(s) %s: %s\n", scenes.size(), what, names.c_str());
        code = 1;
    };
    fail(failed, "not measured at rest");
    fail(misplaced, "with a picture drawn elsewhere than its widget places it, not drawn, or drawn twice");
    fail(differing, "whose equal work differs (pixels written, or channels beyond the rounding)");
    fail(unlike, "whose picture is not its drawn layers composed by the walk's rules (s)");
    fail(closeUpsUnlike, "(close-ups) whose frame differs from the frame drawn with every widget");
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("GV_BACKEND", "headless", 0);
    // Google Benchmark's own options go to it; every other one is read here, before the game
    // starts, so that a wrong one ends at once.
    std::vector<char*> benchmarkArgs{argv[0]};
    std::vector<const char*> ownArgs{argv[0]};
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0)
            benchmarkArgs.push_back(argv[i]);
        else
            ownArgs.push_back(argv[i]);
    InstallGameScenes();
    bool window = false;
    long rounds = 5;
    double pacedSeconds = 0;
    std::string only, pngFolder;
    Fw::TOptionTable table;
    table.program = "bench_scene";
    table.synopsis = "bench_scene [--scenes=NAME,...] [--rounds=N] [--png=FOLDER] [--window] [--desktop=WxH]\n"
                     "       bench_scene --paced=SECONDS\n"
                     "       bench_scene --benchmark_filter=... (Google Benchmark's cases)";
    table.about = "Walks the catalogue's scenes at rest and prints each frame's costs beside pixman's on equal work. "
                  "Exit 1 when a scene does not come to rest or its frame is 95 % or more one colour; when a picture "
                  "the walk draws is not drawn, or lies elsewhere or at another size than its widget's rectangle "
                  "(scaled and turned as the widget says, within its own and its layer's clip; each edge within a "
                  "pixel), or its draw writes a pixel twice; when our picture is not the drawn layers composed by "
                  "the walk's rules; when the two sides' pictures write other pixels; or when a channel lies further "
                  "apart than their two rounding rules allow; or when a close-up's frame differs by a byte from the "
                  "frame drawn with every widget. pixman's placement and texels are read back from our drawing, so of "
                  "our picture only each picture's place and size are held to the widget tree; which texels fill it "
                  "is not checked.";
    table.options = {
        {"--scenes", "NAME,...", "only these scenes of the catalogue (01,02H1,...)",
         [&only](const std::string& v) -> std::string {
             std::string rest = v;
             for (size_t at = 0; at <= v.size();) {
                 const size_t comma = std::min(v.find(',', at), v.size());
                 const std::string name = v.substr(at, comma - at);
                 const auto& scenes = GetSceneCatalogue();
                 if (std::none_of(scenes.begin(), scenes.end(),
                                  [&name](const TSceneEntry& e) { return SceneName(e.state) == name; }))
                     return "--scenes: no scene \"" + name + "\" in the catalogue";
                 at = comma + 1;
             }
             only = v;
             return {};
         }},
        {"--rounds", "N", "rounds of 40 frames per scene (default 5), from 1 to 1000",
         [&rounds](const std::string& v) -> std::string {
             if (!WholeNumber(v, 1, 1000, rounds))
                 return "--rounds takes a number from 1 to 1000, not \"" + v + "\"";
             return {};
         }},
        {"--png", "FOLDER", "write each scene's measured frame as FOLDER/<scene>.png",
         [&pngFolder](const std::string& v) -> std::string {
             if (v.empty())
                 return "--png needs a folder";
             pngFolder = v;
             return {};
         }},
        {"--window", nullptr, "also present each frame into a 1920 x 1080 window's picture",
         [&window](const std::string&) -> std::string {
             window = true;
             return {};
         }},
        {"--desktop", "WxH", "the desktop the game's window sits on (default 1280x960)",
         [](const std::string& v) -> std::string {
             long w = 0, h = 0;
             const size_t x = v.find('x');
             if (x == std::string::npos || !WholeNumber(v.substr(0, x), 1, 16384, w) ||
                 !WholeNumber(v.substr(x + 1), 1, 16384, h))
                 return "--desktop takes WIDTHxHEIGHT, each from 1 to 16384, not \"" + v + "\"";
             gDesktopW = int(w);
             gDesktopH = int(h);
             return {};
         }},
        {"--paced", "SECONDS", "run the first scene in the game's own loop for SECONDS of real time instead",
         [&pacedSeconds](const std::string& v) -> std::string {
             long s = 0;
             if (!WholeNumber(v, 1, 3600, s))
                 return "--paced takes seconds from 1 to 3600, not \"" + v + "\"";
             pacedSeconds = double(s);
             return {};
         }},
    };
    const Fw::TParsedArgs parsed = Fw::ParseOptions(table, int(ownArgs.size()), ownArgs.data());
    if (parsed.action != Fw::TParsedArgs::Action::Run)
        return Fw::PrintReply(Fw::OptionReply(table, parsed));
    if (!parsed.operands.empty())
        return Fw::PrintReply(Fw::UsageError(table, "unexpected argument \"" + parsed.operands.front() + "\""));
    if (pacedSeconds > 0)
        return RunPaced(pacedSeconds);
    if (!pngFolder.empty()) {
        std::error_code ec;
        fs::create_directories(pngFolder, ec);
        if (ec)
            return Fw::PrintReply(Fw::UsageError(table, "--png: cannot make " + pngFolder + ": " + ec.message()));
    }
    if (benchmarkArgs.size() == 1)
        return RunSceneTable(int(rounds), 40, window, only, pngFolder);
    argc = int(benchmarkArgs.size());
    argv = benchmarkArgs.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const double ours = Percentile(gOursMs, 0.5), peer = Percentile(gPixmanMs, 0.5);
    const double oursLayers = Percentile(gOursLayersMs, 0.5);
    if (ours > 0)
        std::printf("\nfirst scene, %d x %d: update + draw + present median %.3f ms, 99th percentile %.3f ms "
                    "(%zu frames)\n",
                    gFrameSize.first, gFrameSize.second, ours, Percentile(gOursMs, 0.99), gOursMs.size());
    if (oursLayers > 0)
        std::printf("its bitmap layers alone (fill and the widgets' drawing): median %.3f ms, 99th percentile "
                    "%.3f ms\n",
                    oursLayers, Percentile(gOursLayersMs, 0.99));
    if (oursLayers > 0)
        std::printf("of its %d layers %d lie under a later opaque picture and are drawn on neither side\n",
                    gLayerCount, gCoveredLayers);
    if (peer > 0 && oursLayers > 0)
        std::printf("pixman, the same layers: median %.3f ms, 99th percentile %.3f ms; our speed, each side on its "
                    "own, %.2fx\n",
                    peer, Percentile(gPixmanMs, 0.99), peer / oursLayers);
#if defined(GV_HAVE_PIXMAN)
    const double oursTurn = Percentile(gOursTurnMs, 0.5), peerTurn = Percentile(gPixmanTurnMs, 0.5);
    if (oursTurn > 0 && peerTurn > 0)
        std::printf("frame by frame in turn (%zu frames each, each evicting the other's pictures from the "
                    "caches): ours median %.3f ms, pixman %.3f ms; our speed %.2fx\n",
                    gOursTurnMs.size(), oursTurn, peerTurn, peerTurn / oursTurn);
#endif
    benchmark::Shutdown();
    return 0;
}
