// The game application: start-up to the first drawn frame of the main menu, and one
// update plus draw of a scene frame, each on the 2D path and on the 3D path (the software
// Direct3D device); the load of the main story's last kept save (its reading alone, beside a
// single parse of its bytes, the whole of the reader before it made the game's own save a
// fixed point). Runs headless on the fake clock over small generated data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "harness/GameFrame.h"
#include "files/FileIndex.h"
#include "files/ImageLib.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "game/SaveGame.h"
#include "game/ui/Menu.h"
#include "studio/hxXml.h"
#include "game/SceneCatalogue.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

void InstallGameScenes(); // scenes/Scenes.h

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Layout(const std::string& bitmap)
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                      "  <Widget class=\"Screen\" name=\"Screen\"><Color value=\"0xff203040\" /></Widget>\n";
    if (!bitmap.empty())
        xml += "  <Widget class=\"Bitmap\" name=\"back\"><Image value=\"" + bitmap + "\" /></Widget>\n";
    return xml + "</WidgetLayout>\n";
}

std::string Animation(int frames)
{
    return "<?xml version=\"1.0\" ?>\n<AnimationContainer version=\"1\"><WorkingRange start=\"0\" end=\"" +
           std::to_string(frames) + "\" /><TotalRange start=\"0\" end=\"" + std::to_string(frames) +
           "\" /></AnimationContainer>\n";
}

// Scratch folders for the data and for everything the program writes.
struct Data {
    fs::path root;
    Data()
    {
        platform::SetLogSink([](std::string_view) {});
        root = fs::temp_directory_path() / ("gv_bench_game_" + std::to_string(getpid()));
        for (const char* sub : {"data", "user", "docs", "config"})
            fs::create_directories(root / sub);
        setenv("GV_USER_DATA_DIR", (root / "user").c_str(), 1);
        setenv("GV_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
        setenv("GV_CONFIG_DIR", (root / "config").c_str(), 1);
        const fs::path d = root / "data";
        ImageLib::Image back(1024, 768);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                back.bits[size_t(y) * 1024 + size_t(x)] = 0xff000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255);
        fs::create_directories(d / "screen" / "bench");
        ImageLib::WritePNGImage((d / "screen" / "bench" / "back.png").string(), &back);
        for (const char* f : {"Logo/Publisher", "Logo/kestova", "Logo/brenquist", "screen/Intro1", "screen/Intro2"}) {
            Put(d / f / "layout.xml", Layout("screen\\bench\\back.png"));
            Put(d / f / "animation.xml", Animation(30));
        }
        Put(d / "screen/mainmenu/layout.xml", Layout("screen\\bench\\back.png"));
    }
    ~Data()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Base() const { return (root / "data").string() + "/"; }
};

Data& SharedData()
{
    static Data data;
    return data;
}

// The game on the headless window system and the fake clock.
struct Game {
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    std::unique_ptr<TGameRun> run;
    GameApp* app = nullptr;

    explicit Game(bool allow3D)
    {
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, 1360, 768}, {0, 0, 1360, 768});
        // The program's start, on the fake clock and the headless window system.
        TGameStartParams start;
        start.dataFolder = SharedData().Base();
        start.installScenes = &InstallGameScenes;
        start.clock = &clock;
        start.windows = &*ws;
        start.steppedFrames = true;
        run = std::make_unique<TGameRun>(std::move(start));
        if (run->exitCode) {
            std::fprintf(stderr, "bench_game: the game did not start (code %d)\n", *run->exitCode);
            std::exit(1);
        }
        app = run->App();
        app->ChangeScreenMode(true, allow3D, true);
    }
    ~Game()
    {
        app = nullptr;
        run.reset();
    }
    void Frame(uint32_t ms) { benchgame::Step(*app, clock, ms); }
    bool Draw() { return benchgame::Draw(*app); }
};

// From making the application to the first drawn frame of the main menu (the logos and
// the intro pass in 0.1 s steps of the fake clock).
void BM_StartToMainMenu(benchmark::State& state)
{
    const bool allow3D = state.range(0) != 0;
    for (auto _ : state) {
        auto owned = std::make_unique<Game>(allow3D);
        Game& game = *owned;
        int frames = 0;
        while (game.app->State() != STATE_MAIN_MENU && frames++ < 1000)
            game.Frame(100);
        game.Frame(10);
        benchmark::DoNotOptimize(game.Draw());
        state.PauseTiming();
        if (game.app->State() != STATE_MAIN_MENU)
            state.SkipWithError("the main menu was not reached");
        owned.reset(); // tear-down is not start-up
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToMainMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One update and one draw of a scene with a full-screen background.
void BM_SceneFrame(benchmark::State& state)
{
    const bool allow3D = state.range(0) != 0;
    Game game(allow3D);
    game.app->SwitchState(STATE_SCREEN_06, true);
    hxManager::Get()->LoadLayout("screen\\mainmenu\\layout.xml", true);
    game.Frame(10);
    game.Draw();
    for (auto _ : state) {
        game.Frame(10);
        benchmark::DoNotOptimize(game.Draw());
    }
    state.counters["width"] = game.app->width;
    state.counters["height"] = game.app->height;
}
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two halves of a scene frame, on the 2D path.
void BM_SceneUpdateOnly(benchmark::State& state)
{
    Game game(false);
    game.app->SwitchState(STATE_SCREEN_06, true);
    hxManager::Get()->LoadLayout("screen\\mainmenu\\layout.xml", true);
    for (auto _ : state)
        game.Frame(10);
}
BENCHMARK(BM_SceneUpdateOnly)->Unit(benchmark::kMillisecond);

void BM_SceneDrawOnly(benchmark::State& state)
{
    Game game(false);
    game.app->SwitchState(STATE_SCREEN_06, true);
    hxManager::Get()->LoadLayout("screen\\mainmenu\\layout.xml", true);
    game.Frame(10);
    for (auto _ : state)
        benchmark::DoNotOptimize(game.Draw());
}
BENCHMARK(BM_SceneDrawOnly)->Unit(benchmark::kMillisecond);

// The main story's last kept save (the last chapter's start, 282 KB), as the game wrote it.
const char* const kStorySave = GV_SAVES_DIR "/story_chapter_9_start.xml";

std::string FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reading the save: what the game's reader does with a save it wrote itself.
void BM_ReadStorySave(benchmark::State& state)
{
    for (auto _ : state) {
        TiXmlDocument doc;
        if (!ReadSaveDocument(doc, kStorySave))
            state.SkipWithError("the kept save does not read");
        benchmark::DoNotOptimize(doc.FirstChild());
    }
}
BENCHMARK(BM_ReadStorySave)->Unit(benchmark::kMillisecond);

// One parse of the same bytes from the file: the reader before its fixed-point check, the
// measure the reader's cost is held to (at most 1.5 times this).
void BM_ParseStorySaveOnce(benchmark::State& state)
{
    for (auto _ : state) {
        TiXmlDocument doc;
        if (!ParseXmlText(doc, FileBytes(kStorySave)))
            state.SkipWithError("the kept save does not parse");
        benchmark::DoNotOptimize(doc.FirstChild());
    }
}
BENCHMARK(BM_ParseStorySaveOnce)->Unit(benchmark::kMillisecond);

// The whole load in a running game: the reading, every scene's progress, the scene entered.
void BM_LoadStorySave(benchmark::State& state)
{
    Game game(false);
    game.app->Menu()->m_login.SetPlayerName("Bench");
    game.app->CreateScenes();
    const std::string path = game.app->Menu()->GetSaveFilePath();
    fs::create_directories(fs::path(path).parent_path());
    Put(path, FileBytes(kStorySave));
    for (auto _ : state) {
        if (!game.app->LoadGame(path))
            state.SkipWithError("the kept save does not load");
    }
}
BENCHMARK(BM_LoadStorySave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
