// The real game on the generated placeholder data, started headless on the fake clock at
// 1024 x 768. By default it walks through every scene of the catalogue in one game, each
// entered as a player enters it and measured at rest (its fade-in played out, an entry
// cut-scene clicked through, an entry question answered: harness/SceneAtRest.h), and prints per
// scene the layers drawn, the share of the frame in its most common colour, the drawing
// thread's CPU time per frame for the update, the draw and the present, and the equal-work
// ratio against pixman: each layout root's colour fill and the visible bitmap widgets that the
// root's walk draws (those under a later opaque picture are left out on both sides), drawn by
// the widgets' own drawing onto the screen image, beside pixman composing exactly those layers
// onto x8r8g8b8 (the fill, then each widget's image at its place and size, through its draw
// colour where that is not opaque white), frame by frame in turn. Times are medians of several
// rounds; ratios come from the same run. A scene that does not come to rest, or whose frame is
// 90 % or more one colour, fails the run (exit 1, the scene named). --scenes=01,02H1 measures
// only the named scenes, --rounds=N sets the rounds, --png=FOLDER writes each measured frame,
// --window adds the frame presented into a 1920 x 1080 window's picture as the SDL back end
// does without a GPU renderer (only the picture rows that show changed rows scaled again; and
// every row).
// With --paced=SECONDS it instead hands the first scene to the application's own main loop in
// real time and prints the share of a core the paced game takes. Any --benchmark_* argument
// runs the Google Benchmark cases (the first scene's frame, its layers, the luggage's glyphs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/Widget.h"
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
        for (const char* sub : {"user", "docs", "config", "run"})
            fs::create_directories(root / sub);
        setenv("GV_USER_DATA_DIR", (root / "user").c_str(), 1);
        setenv("GV_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
        setenv("GV_CONFIG_DIR", (root / "config").c_str(), 1);
        setenv("GV_RUNTIME_DIR", (root / "run").c_str(), 1);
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
    std::unique_ptr<SceneApp> app;
    std::string entryPending; // what kept the first scene from rest, "" when it came to rest

    FirstScene()
    {
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, gDesktopW, gDesktopH}, {0, 0, gDesktopW, gDesktopH});
        hxGameClock::Start();
        const std::string base = std::string(GV_DATA_DIR) + "/";
        BuildFileIndex(base);
        TLocStartupOptions loc;
        loc.programFolder = base;
        LocStartUp("", loc);
        InstallGameScenes();
        app = std::make_unique<SceneApp>();
        app->commandLineParsed = true;
        app->useLoadingThread = false;
        app->singleInstance = false;
        app->startFolder = base;
        app->InitGame(false, 0);
        app->ChangeScreenMode(true, false, true);
        StartStudio(*app, false, {});
        app->loadingDone = true;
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
        StopStudio();
        app.reset();
        FreeFileIndex();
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

void CollectLayers(Fw::WidgetContainer& parent, float ox, float oy, std::vector<Layer>& out)
{
    auto* root = dynamic_cast<hxScreen*>(&parent);
    for (Fw::Widget* w : parent.children) {
        if (!w->visible)
            continue;
        const float x = ox + w->x, y = oy + w->y;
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
        for (const Layer& l : layers) {
            const size_t index = k++;
            if (l.root && l.root != filled) {
                filled = l.root;
                rg.translateX = l.rootX;
                rg.translateY = l.rootY;
                l.root->DrawContent(rg);
                covering = l.root->CoveringChild(rg, Fw::kWidgetFlagsDefault, cover);
            }
            if (covering == l.widget) {
                covering = nullptr;
            } else if (covering && l.widget->parent == l.root &&
                       l.widget->DrawsOnlyWithin(rg, Fw::kWidgetFlagsDefault, cover)) {
                ++skipped;
                if (drawn)
                    (*drawn)[index] = false;
                continue;
            }
            const auto t0 = std::chrono::steady_clock::now();
            Fw::Graphics lg(screen);
            lg.translateX = l.fx;
            lg.translateY = l.fy;
            l.widget->DrawContent(lg);
            if (!layerMs.empty())
                layerMs[index] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        return skipped;
    }

    Fw::DDImage* screen;
    std::vector<Layer> layers;
    std::vector<double> layerMs; // summed per layer while not empty (GV_BENCH_LAYERS)
};

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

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

#if defined(GV_HAVE_PIXMAN)

uint16_t Wide(int channel)
{
    return uint16_t(std::clamp(channel, 0, 255) * 257);
}

// pixman composing the same picture onto x8r8g8b8: the fill, then every layer's image in its
// premultiplied form at its place and size (a rotated one turned by its angle about its
// centre, point-sampled), with the layer's draw colour as a solid mask where it is not opaque
// white (per channel where it is not white).
class PixmanLayers {
public:
    // Every visible bitmap layer, or only those marked in `only` (the ones our walk draws).
    explicit PixmanLayers(FirstScene& s, const std::vector<bool>* only = nullptr)
    {
        CollectLayers(*s.app->widgetManager, 0, 0, layers);
        if (only && only->size() == layers.size()) {
            std::vector<Layer> kept;
            for (size_t k = 0; k < layers.size(); ++k)
                if ((*only)[k])
                    kept.push_back(layers[k]);
            layers.swap(kept);
        }
        images.resize(layers.size());
        for (size_t k = 0; k < layers.size(); ++k)
            Prepare(layers[k], images[k]);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, nullptr, 0);
        const Fw::Color back =
            !layers.empty() && layers.front().root ? layers.front().root->screenColor : Fw::Color(0, 0, 0);
        const pixman_color_t fill{Wide(back.red), Wide(back.green), Wide(back.blue), 0xFFFF};
        solid = pixman_image_create_solid_fill(&fill);
    }
    ~PixmanLayers()
    {
        pixman_image_unref(solid);
        pixman_image_unref(dst);
        for (Image& p : images) {
            pixman_image_unref(p.image);
            if (p.mask)
                pixman_image_unref(p.mask);
        }
    }
    PixmanLayers(const PixmanLayers&) = delete;
    PixmanLayers& operator=(const PixmanLayers&) = delete;

    void Frame()
    {
        std::chrono::steady_clock::time_point t0;
        if (!layerMs.empty())
            t0 = std::chrono::steady_clock::now();
        pixman_image_composite32(PIXMAN_OP_SRC, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        if (!layerMs.empty())
            fillMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        for (size_t k = 0; k < layers.size(); ++k) {
            if (!layerMs.empty())
                t0 = std::chrono::steady_clock::now();
            const Image& i = images[k];
            if (i.rotated)
                pixman_image_composite32(PIXMAN_OP_OVER, i.image, i.mask, dst, 0, 0, 0, 0, i.bx, i.by, i.bw, i.bh);
            else
                pixman_image_composite32(i.opaque && !i.mask ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, i.image, i.mask, dst, 0,
                                         0, 0, 0, layers[k].x, layers[k].y, layers[k].dw, layers[k].dh);
            if (!layerMs.empty())
                layerMs[k] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
    }

    std::vector<Layer> layers;
    std::vector<double> layerMs; // summed per layer while not empty (GV_BENCH_LAYERS)
    double fillMs = 0;

private:
    struct Image {
        std::vector<uint32_t> pixels;
        bool opaque = true;
        pixman_image_t* image = nullptr;
        pixman_image_t* mask = nullptr;
        // A rotated layer is composed over its bounding box, point-sampled as ours draws it.
        bool rotated = false;
        int bx = 0, by = 0, bw = 0, bh = 0;
    };

    static void Prepare(const Layer& l, Image& p)
    {
        const int w = l.image->width, h = l.image->height;
        const uint32_t* px = l.image->GetPixels();
        p.pixels.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < p.pixels.size(); ++i) {
            const uint32_t c = px[i], a = c >> 24;
            p.opaque = p.opaque && a == 255;
            p.pixels[i] = a << 24 | ((c >> 16 & 255) * a / 255) << 16 | ((c >> 8 & 255) * a / 255) << 8 |
                          (c & 255) * a / 255;
        }
        p.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p.pixels.data(), w * 4);
        if (l.angle != 0) {
            const double c = std::cos(l.angle), sn = std::sin(l.angle);
            const double bw = std::abs(l.dw * c) + std::abs(l.dh * sn), bh = std::abs(l.dw * sn) + std::abs(l.dh * c);
            p.rotated = true;
            p.bw = int(std::ceil(bw));
            p.bh = int(std::ceil(bh));
            p.bx = int(std::lround(l.fx + l.dw * 0.5 - p.bw * 0.5));
            p.by = int(std::lround(l.fy + l.dh * 0.5 - p.bh * 0.5));
            // Box coordinates to the picture's: about the box centre, unrotated, unscaled.
            const double kx = double(w) / l.dw, ky = double(h) / l.dh;
            pixman_f_transform_t f;
            pixman_f_transform_init_identity(&f);
            f.m[0][0] = c * kx;
            f.m[0][1] = sn * kx;
            f.m[0][2] = -(c * p.bw * 0.5 + sn * p.bh * 0.5) * kx + w * 0.5;
            f.m[1][0] = -sn * ky;
            f.m[1][1] = c * ky;
            f.m[1][2] = (sn * p.bw * 0.5 - c * p.bh * 0.5) * ky + h * 0.5;
            pixman_transform_t t;
            pixman_transform_from_pixman_f_transform(&t, &f);
            pixman_image_set_transform(p.image, &t);
            pixman_image_set_filter(p.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        } else if (l.dw != w || l.dh != h) {
            pixman_transform_t t;
            pixman_transform_init_scale(&t, pixman_double_to_fixed(double(w) / l.dw),
                                        pixman_double_to_fixed(double(h) / l.dh));
            pixman_image_set_transform(p.image, &t);
            pixman_image_set_filter(p.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
        const Fw::Color& c = l.colour;
        if (!(c == Fw::Color::White)) {
            // Our tint scales the colour by the tint's colour and the alpha by its alpha: in
            // premultiplied form each colour channel by both.
            const bool white = c.red == 255 && c.green == 255 && c.blue == 255;
            const pixman_color_t m{Wide(c.red * c.alpha / 255), Wide(c.green * c.alpha / 255),
                                   Wide(c.blue * c.alpha / 255), Wide(c.alpha)};
            p.mask = pixman_image_create_solid_fill(&m);
            if (!white)
                pixman_image_set_component_alpha(p.mask, 1);
        }
    }

    std::vector<Image> images;
    pixman_image_t* dst = nullptr;
    pixman_image_t* solid = nullptr;
};

void BM_PixmanSameLayers(benchmark::State& state)
{
    PixmanLayers peer(Scene());
    gPixmanMs.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        peer.Frame();
        gPixmanMs.push_back(MsSince(t0));
    }
    state.counters["layers"] = double(peer.layers.size());
}
BENCHMARK(BM_PixmanSameLayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both sides frame by frame in turn, so that a change in the machine's load falls on both:
// the ratio printed at the end comes from these medians.
std::vector<double> gOursTurnMs, gPixmanTurnMs;

void BM_SameLayersInTurn(benchmark::State& state)
{
    FirstScene& s = Scene();
    OursLayers ours(s);
    PixmanLayers peer(s);
    if (!ours.Ready()) {
        state.SkipWithError("no screen image or no layers");
        return;
    }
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

// Per scene of the catalogue, in its order, in one game: the scene entered as a player enters
// it and at rest (EnterAtRest), then rounds of frames, each round's median kept; the printed
// figure is the median of the rounds. A scene that does not come to rest, or whose frame is
// 90 % or more one colour (a cover layer, not the scene), fails the table. With `window` the
// frame is also presented into a 1920 x 1080 picture as the SDL back end does without a GPU
// renderer: the frame's changed rows, and every row.
int RunSceneTable(int rounds, int framesPerRound, bool window, const std::string& only, const std::string& pngFolder)
{
    FirstScene& s = Scene();
    std::printf("%-6s %7s %6s %6s %5s %8s %8s %8s %8s %8s %8s %9s %6s", "scene", "size", "layers", "drawn", "top%",
                "update", "draw", "present", "cpu ms", "wall ms", "ours ms", "pixman ms", "ratio");
    if (window)
        std::printf(" %9s %9s %6s", "1920 ms", "whole ms", "rows");
    std::printf("\n");
    std::vector<double> ratios, cpuFrames;
    std::vector<std::string> failed;
    for (const TSceneEntry& entry : GetSceneCatalogue()) {
        const std::string name = SceneName(entry.state);
        if (!only.empty() && ("," + only + ",").find("," + name + ",") == std::string::npos)
            continue;
        const std::string pending = benchgame::EnterAtRest(*s.app, s.clock, *s.ws, entry.state, kFrameMs, kW, kH);
        if (!pending.empty()) {
            std::printf("%-6s FAILED: its entry did not complete: %s\n", name.c_str(), pending.c_str());
            failed.push_back(name);
            continue;
        }
        s.Draw();
        const platform::PresentedFrame shown = platform::DDAdapter::Get().LastFrame();
        const double top = benchgame::MostCommonColourShare(shown.pixels);
        if (!pngFolder.empty() && shown.width > 0 && size_t(shown.width) * size_t(shown.height) == shown.pixels.size()) {
            ImageLib::Image png(shown.width, shown.height);
            for (size_t i = 0; i < shown.pixels.size(); ++i)
                png.bits[i] = shown.pixels[i] | 0xFF000000u;
            if (!ImageLib::WritePNGImage(pngFolder + "/" + name + ".png", &png))
                std::fprintf(stderr, "bench_scene: cannot write %s/%s.png\n", pngFolder.c_str(), name.c_str());
        }
        if (top >= benchgame::kOneColourLimit) {
            std::printf("%-6s FAILED: its frame is %.1f %% one colour\n", name.c_str(), 100.0 * top);
            failed.push_back(name);
            continue;
        }
        std::vector<double> updateRounds, drawRounds, presentRounds, cpuRounds, wallRounds, windowRounds, wholeRounds,
            rowRounds, oursRounds, pixRounds;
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
#if defined(GV_HAVE_PIXMAN)
        OursLayers walk(s);
        std::vector<bool> drawn;
        if (walk.Ready()) {
            walk.Frame(&drawn);
            PixmanLayers pix(s, &drawn);
            // With GV_BENCH_LAYERS set: each layer, whether the walk draws it, and its mean
            // drawing time over 50 frames, beside pixman's for the same layer.
            if (std::getenv("GV_BENCH_LAYERS")) {
                pix.Frame(); // its picture's pages are touched outside the sums
                walk.layerMs.assign(walk.layers.size(), 0.0);
                pix.layerMs.assign(pix.layers.size(), 0.0);
                for (int i = 0; i < 50; ++i) {
                    walk.Frame();
                    pix.Frame();
                }
                std::printf("  pixman's fill %.1f us\n", pix.fillMs * 1000.0 / 50);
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
            layerCount = int(walk.layers.size());
            drawnCount = int(pix.layers.size());
            for (int r = 0; r < rounds; ++r) {
                std::vector<double> o, p;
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
            }
        }
#endif
        // The frame the walk left behind is the scene's again before the next scene.
        s.Draw();
        const double ours = Median(oursRounds), peer = Median(pixRounds);
        if (ours > 0 && peer > 0)
            ratios.push_back(peer / ours);
        cpuFrames.push_back(Median(cpuRounds));
        std::printf("%-6s %3dx%-3d %6d %6d %5.1f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %9.3f %5.2fx", name.c_str(),
                    s.app->width, s.app->height, layerCount, drawnCount, 100.0 * top, Median(updateRounds),
                    Median(drawRounds), Median(presentRounds), Median(cpuRounds), Median(wallRounds), ours, peer,
                    ours > 0 ? peer / ours : 0.0);
        if (window)
            std::printf(" %9.3f %9.3f %6.0f", Median(windowRounds), Median(wholeRounds), Median(rowRounds));
        std::printf("\n");
        std::fflush(stdout);
    }
    if (!ratios.empty())
        std::printf("equal-work ratio (pixman time over ours, above 1 is faster): lowest %.2fx, median %.2fx over "
                    "%zu scenes\n",
                    *std::min_element(ratios.begin(), ratios.end()), Median(ratios), ratios.size());
    if (!cpuFrames.empty())
        std::printf("drawing thread's CPU per frame (update + draw + present): median %.3f ms, highest %.3f ms\n",
                    Median(cpuFrames), *std::max_element(cpuFrames.begin(), cpuFrames.end()));
    std::printf("(layers = visible bitmap layers, drawn = those the walk draws, top%% = the frame's pixels in its "
                "most common colour; update, draw, present and cpu = the drawing thread's CPU time per frame, "
                "wall = the same frame's wall time; ours and pixman = the drawn layers on equal work, in turn; "
                "medians of %d rounds of %d frames)\n",
                rounds, framesPerRound);
    if (!failed.empty()) {
        std::string names;
        for (const std::string& n : failed)
            names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "bench_scene: %zu scene(s) not measured at rest: %s\n", failed.size(), names.c_str());
        return 1;
    }
    return 0;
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
        (std::strncmp(argv[i], "--benchmark_", 12) == 0 ? benchmarkArgs.push_back(argv[i]) : ownArgs.push_back(argv[i]));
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
    table.about = "Walks the catalogue's scenes at rest and prints each frame's costs beside pixman's on equal work; "
                  "exit 1 when a scene is not at rest or the two pictures differ.";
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
             return WholeNumber(v, 1, 1000, rounds) ? std::string() : "--rounds takes a number from 1 to 1000, not \"" + v + "\"";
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
        return Fw::PrintReply(Fw::UsageError(table, "unexpected argument " + parsed.operands.front()));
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
        std::printf("of its %d layers %d lie under a later opaque picture and are not drawn (pixman composes every "
                    "layer)\n",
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
