// The real first scene on the generated placeholder data: the game is started headless on the
// fake clock, a new game enters the first compartment with the HUD and the cursor as the game
// loads them, and each iteration is one update plus one drawn frame at 1360 x 768 on the 2D
// path (1360 x 768, as "-16:9" widens the layouts). The same layers are measured on both sides:
// each layout root's colour fill and the visible bitmap widgets drawn in order by their own
// drawing onto the screen image, and pixman composing the same picture onto x8r8g8b8 (the fill,
// then each widget's image at its place and size, through its draw colour where that is not
// opaque white). As the game draws, our roots leave out of the fill what a child paints over
// opaquely, and their walks leave out a picture that a later opaque one covers; pixman fills
// the whole screen and composes every layer. The medians and 99th percentiles of single
// frames are printed at the end, with the ratio of the two sides each on its own and drawn
// frame by frame in turn.
// With --paced=SECONDS it instead hands the scene to the application's own main loop in real
// time and prints the share of a core the paced game takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "bench/GameFrame.h"
#include "files/FileIndex.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameStates.h"
#include "game/ui/Menu.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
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

constexpr int kW = 1360;
constexpr int kH = 768;
constexpr uint32_t kFrameMs = 17;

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

    FirstScene()
    {
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, kW, kH}, {0, 0, kW, kH});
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
        app->switch16x9 = true; // the 1360 x 768 screen, as "-16:9" gives it
        app->switch16x9 = true; // the 1360 x 768 screen, as "-16:9" gives it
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
        app->SwitchState(STATE_SCREEN_01, false);
        // Past the fade-in, with the pointer over the scene so the cursor is drawn.
        auto* win = static_cast<platform::Window*>(app->hwnd);
        ws->OnMouseMove(win, {kW / 2, kH / 2});
        for (int i = 0; i < 300; ++i)
            Frame();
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
    if (s.app->State() != STATE_SCREEN_01) {
        state.SkipWithError(("the first scene was not reached: state " + std::to_string(s.app->State())).c_str());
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
    // One frame of the layers; returns how many the walk left out.
    int Frame()
    {
        hxScreen* filled = nullptr;
        Fw::Graphics rg(screen);
        Fw::DrawnQuad cover;
        Fw::Widget* covering = nullptr;
        int skipped = 0;
        for (const Layer& l : layers) {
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
                continue;
            }
            Fw::Graphics lg(screen);
            lg.translateX = l.fx;
            lg.translateY = l.fy;
            l.widget->DrawContent(lg);
        }
        return skipped;
    }

    Fw::DDImage* screen;
    std::vector<Layer> layers;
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
// premultiplied form at its place and size, with the layer's draw colour as a solid mask
// where it is not opaque white (per channel where it is not white).
class PixmanLayers {
public:
    explicit PixmanLayers(FirstScene& s)
    {
        CollectLayers(*s.app->widgetManager, 0, 0, layers);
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
        pixman_image_composite32(PIXMAN_OP_SRC, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        for (size_t k = 0; k < layers.size(); ++k)
            pixman_image_composite32(images[k].opaque && !images[k].mask ? PIXMAN_OP_SRC : PIXMAN_OP_OVER,
                                     images[k].image, images[k].mask, dst, 0, 0, 0, 0, layers[k].x, layers[k].y,
                                     layers[k].dw, layers[k].dh);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
    }

    std::vector<Layer> layers;

private:
    struct Image {
        std::vector<uint32_t> pixels;
        bool opaque = true;
        pixman_image_t* image = nullptr;
        pixman_image_t* mask = nullptr;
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
        if (l.dw != w || l.dh != h) {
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
    if (s.app->State() != STATE_SCREEN_02H1) {
        s.app->SwitchState(STATE_SCREEN_02H1, false);
        for (int i = 0; i < 120; ++i)
            s.Frame();
    }
    if (s.app->State() != STATE_SCREEN_02H1 || !gResourceCache) {
        state.SkipWithError(("the luggage was not reached: state " + std::to_string(s.app->State())).c_str());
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
    if (s.app->State() != STATE_SCREEN_01) {
        std::fprintf(stderr, "the first scene was not reached: state %d\n", s.app->State());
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

} // namespace

int main(int argc, char** argv)
{
    setenv("GV_BACKEND", "headless", 0);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--paced=", 8) == 0) {
            const double seconds = std::atof(argv[i] + 8);
            return RunPaced(seconds > 0 ? seconds : 10.0);
        }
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
