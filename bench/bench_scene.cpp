// The real first scene on the generated placeholder data: the game is started headless on the
// fake clock, a new game enters the first compartment with the HUD and the cursor as the game
// loads them, and each iteration is one update plus one drawn frame at 1360 x 768 on the 2D
// path. Beside it pixman composes the same bitmap layers in the same order onto x8r8g8b8 (a
// colour fill, then each visible bitmap widget's image at its place and size). The median and
// the 99th percentile of single frames, and the ratio of the medians, are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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
#include "graphics/MemoryImage.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxGameClock.h"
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

// The game in its first scene, as the scene tests start it.
struct FirstScene {
    Folders folders;
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    std::unique_ptr<GameApp> app;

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
        app = std::make_unique<GameApp>();
        app->commandLineParsed = true;
        app->useLoadingThread = false;
        app->singleInstance = false;
        app->startFolder = base;
        app->InitGame(false, 0);
        app->ChangeScreenMode(true, false, true);
        StartStudio(*app, false, {});
        app->loadingDone = true;
        Frame();
        app->m_pMenu->m_login.SetPlayerName("Bench");
        app->m_pMenu->m_difficulty.m_iLevel = 1;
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
    if (s.app->m_iState != STATE_SCREEN_01) {
        state.SkipWithError(("the first scene was not reached: state " + std::to_string(s.app->m_iState)).c_str());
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
}
BENCHMARK(BM_FirstSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#if defined(GV_HAVE_PIXMAN)

// One bitmap layer as the scene drew it: premultiplied pixels, the place and the size.
struct Layer {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    int x = 0, y = 0, dw = 0, dh = 0;
    bool opaque = false;
    pixman_image_t* image = nullptr;
};

void CollectLayers(Fw::WidgetContainer& parent, float ox, float oy, std::vector<Layer>& out)
{
    for (Fw::Widget* w : parent.children) {
        if (!w->visible)
            continue;
        const float x = ox + w->x, y = oy + w->y;
        if (auto* b = dynamic_cast<hxBitmapWidget*>(w)) {
            Fw::Image* img = hxGetWidgetResources().GetImage(b->GetImageName(), int(b->tileIndex), nullptr);
            auto* m = dynamic_cast<Fw::MemoryImage*>(img);
            if (m && m->width > 0 && m->height > 0 && b->width > 0 && b->height > 0 && b->colour.alpha > 0) {
                Layer l;
                l.w = m->width;
                l.h = m->height;
                const uint32_t* p = m->GetPixels();
                l.pixels.resize(size_t(l.w) * size_t(l.h));
                l.opaque = true;
                for (size_t i = 0; i < l.pixels.size(); ++i) {
                    const uint32_t c = p[i], a = c >> 24;
                    l.opaque = l.opaque && a == 255;
                    l.pixels[i] = a << 24 | ((c >> 16 & 255) * a / 255) << 16 | ((c >> 8 & 255) * a / 255) << 8 |
                                  (c & 255) * a / 255;
                }
                l.x = int(std::lround(x));
                l.y = int(std::lround(y));
                l.dw = b->width;
                l.dh = b->height;
                out.push_back(std::move(l));
            }
        }
        CollectLayers(*w, x, y, out);
    }
}

void BM_PixmanSameLayers(benchmark::State& state)
{
    FirstScene& s = Scene();
    std::vector<Layer> layers;
    CollectLayers(*s.app->widgetManager, 0, 0, layers);
    for (Layer& l : layers) {
        l.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, l.w, l.h, l.pixels.data(), l.w * 4);
        if (l.dw != l.w || l.dh != l.h) {
            pixman_transform_t t;
            pixman_transform_init_scale(&t, pixman_double_to_fixed(double(l.w) / l.dw),
                                        pixman_double_to_fixed(double(l.h) / l.dh));
            pixman_image_set_transform(l.image, &t);
            pixman_image_set_filter(l.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
    }
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, nullptr, 0);
    const pixman_color_t fill{0x2000, 0x3000, 0x4000, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&fill);
    gPixmanMs.clear();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pixman_image_composite32(PIXMAN_OP_SRC, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        for (const Layer& l : layers)
            pixman_image_composite32(l.opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, l.image, nullptr, dst, 0, 0, 0, 0,
                                     l.x, l.y, l.dw, l.dh);
        benchmark::DoNotOptimize(pixman_image_get_data(dst));
        gPixmanMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["layers"] = double(layers.size());
    pixman_image_unref(solid);
    pixman_image_unref(dst);
    for (Layer& l : layers)
        pixman_image_unref(l.image);
}
BENCHMARK(BM_PixmanSameLayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#endif

} // namespace

int main(int argc, char** argv)
{
    setenv("GV_BACKEND", "headless", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const double ours = Percentile(gOursMs, 0.5), peer = Percentile(gPixmanMs, 0.5);
    std::printf("\nfirst scene, %d x %d: update + draw median %.3f ms, 99th percentile %.3f ms (%zu frames)\n", kW,
                kH, ours, Percentile(gOursMs, 0.99), gOursMs.size());
    if (peer > 0 && ours > 0)
        std::printf("pixman, the same layers: median %.3f ms, 99th percentile %.3f ms; speed %.2fx\n", peer,
                    Percentile(gPixmanMs, 0.99), peer / ours);
    benchmark::Shutdown();
    return 0;
}
