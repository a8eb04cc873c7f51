// Any bytes as a profile's save file, loaded by the running game with its real scenes on the
// generated placeholder data: GameApp::LoadGame reads every scene's record, enters the saved
// state, the scene runs some seconds of game time, draws, takes clicks on its hot spots and
// elsewhere, and what the game then saves loads again. Every saved field of every scene lies
// in the range its scene lists it with once a file has loaded.
//
// With GV_FUZZ_SCENES_SEEDS=<folder> set, the first input instead writes one save per scene
// into the folder (each scene entered afresh and saved) and the program ends: the seeds of
// fuzz/corpus/fuzz_scenes are made so.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "files/FileIndex.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "game/GameScreen.h"
#include "game/GameStates.h"
#include "game/SceneCatalogue.h"
#include "game/ui/Menu.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "scenes/Scenes.h"
#include "scenes/common/ChapterScene.h"
#include "studio/hxGameClock.h"
#include "harness/MouseMoves.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The running game, made once: the placeholder data, user folders in a scratch folder, the
// fake clock and the headless window system.
struct Game {
    fs::path root;
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    std::unique_ptr<TGameRun> run;
    GameApp* app = nullptr;
    std::string save, copy;

    Game()
    {
        char pattern[] = "/tmp/gv-fuzz-scenes-XXXXXX";
        root = ::mkdtemp(pattern);
        static const fs::path scratch = root;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch, ec);
        });
        for (const char* var : {"GV_USER_DATA_DIR", "GV_DOCUMENTS_DIR", "GV_CONFIG_DIR"})
            ::setenv(var, (root / var).c_str(), 1);
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
        // The program's start, on the fake clock and the headless window system.
        TGameStartParams start;
        start.dataFolder = std::string(GV_DATA_DIR) + "/";
        start.installScenes = &InstallGameScenes;
        start.clock = &clock;
        start.windows = &*ws;
        // Quiet: every input's refusals would flood the fuzzer's own output.
        start.logSink = [](std::string_view) {};
        start.steppedFrames = true;
        // The game moves into its data folder; the fuzzer's own paths may be relative.
        const fs::path cwd = fs::current_path();
        run = std::make_unique<TGameRun>(std::move(start));
        std::error_code ec;
        fs::current_path(cwd, ec);
        if (run->exitCode) {
            std::fprintf(stderr, "fuzz_scenes: the game did not start (code %d)\n", *run->exitCode);
            std::abort();
        }
        app = run->App();
        app->Menu()->m_login.SetPlayerName("Fuzz");
        // The program's first frame begins its start (the publisher's logo): taken now, or the
        // first input's scene would give way to it.
        Play(1, 17);
        NewGame();
        save = app->Menu()->GetSaveFilePath();
        copy = save + ".again.xml";
    }

    void NewGame()
    {
        app->SwitchState(STATE_NONE, true);
        GameAnim::StopAll();
        app->ResetSaveDocument();
        app->CreateScenes();
    }

    // Game time in long steps: the animations run by the clock.
    void Play(int steps, uint32_t stepMs)
    {
        for (int i = 0; i < steps; ++i) {
            clock.Advance(stepMs);
            app->PumpWindowMessages();
            while (app->ProcessDeferredMessage()) {
            }
            app->Update();
            app->UpdateFrac(1.0f);
        }
    }

    void Draw()
    {
        app->widgetManager->InvalidateAll();
        app->forceRedraw = true;
        app->nextDrawTick = 0;
        app->DrawFrame();
    }

    void ClickAt(int wx, int wy)
    {
        auto* win = static_cast<platform::Window*>(app->hwnd);
        const platform::Point p = gvtest::ClientPointOf(*app, wx, wy);
        ws->OnMouseMove(win, p);
        Play(1, 17);
        ws->OnMouseButton(win, platform::MouseButton::Left, true, p);
        Play(1, 17);
        ws->OnMouseButton(win, platform::MouseButton::Left, false, p);
        Play(1, 17);
    }

    // A click on the hot spot the number picks among the current scene's, if it has any.
    void ClickSpot(unsigned pick)
    {
        THiddenObjectGame* game = app->CurrentScreen() ? app->CurrentScreen()->GetGame() : nullptr;
        if (!game || game->Targets().empty())
            return;
        const std::string name = game->Targets()[pick % game->Targets().size()].widgetName;
        int x = 0, y = 0;
        if (gvtest::WidgetCentre(*app, name, x, y))
            ClickAt(x, y);
    }

    // Once a file has loaded, each scene's saved fields are in their ranges.
    void CheckFields() const
    {
        for (const TSceneEntry& e : GetSceneCatalogue()) {
            auto* scene = dynamic_cast<TChapterScene*>(app->GetScene(e.state));
            if (!scene)
                continue;
            for (const TChapterScene::TSavedField& f : scene->SavedFields())
                if (!f.InRange(f.Value())) {
                    std::fprintf(stderr, "%s: %s = %g out of range\n", scene->Info().outerElement, f.name.c_str(),
                                 f.Value());
                    std::abort();
                }
        }
    }

    void WriteSeeds(const fs::path& folder)
    {
        fs::create_directories(folder);
        for (const TSceneEntry& e : GetSceneCatalogue()) {
            NewGame();
            app->SwitchState(e.state, true);
            Play(8, 250);
            const fs::path file = folder / ("state_" + std::to_string(e.state) + ".xml");
            if (!app->SaveGame(file.string()))
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
        }
        NewGame();
    }
};

Game* s_game = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Game* game = [] {
        s_game = new Game; // lives for the whole run
        // Ended before the static objects go: the sound engine releases its channels while
        // its tables still exist.
        std::atexit([] {
            s_game->app = nullptr;
            s_game->run.reset();
        });
        return s_game;
    }();
    if (const char* seeds = std::getenv("GV_FUZZ_SCENES_SEEDS")) {
        game->WriteSeeds(seeds);
        std::exit(0);
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Where the clicks go comes from the input too, so that the fuzzer can steer them.
    unsigned pick = 2166136261u;
    for (size_t i = size > 16 ? size - 16 : 0; i < size; ++i)
        pick = (pick ^ data[i]) * 16777619u;

    GameApp& app = *game->app;
    Put(game->save, bytes);
    std::error_code ec;
    fs::remove(game->save + ".bad", ec);
    game->NewGame();
    if (app.LoadGame(game->save)) {
        game->CheckFields();
        // Few frames: the time goes to the loads, where the input's bytes are read.
        game->Play(2, 250);
        game->ClickSpot(pick);
        game->ClickAt(int(pick % 1024), int((pick >> 10) % 768));
        game->Play(2, 250);
        if (pick % 4 == 0) // a drawn frame costs as much as the rest of the input
            game->Draw();
        if (!app.SaveGame(game->copy) || !app.LoadGame(game->copy))
            std::abort(); // what the game wrote it must read back
        game->CheckFields();
        game->Play(1, 250);
    }
    app.SwitchState(STATE_NONE, true);
    return 0;
}
