#pragma once
// The one start of the game, from the data folder to the first frame: the game clock, the
// file index, the group tools, the texts and their tools, the start files, the scene
// catalogue, the application object, the studio and every hook the game installs. The
// program's entry, the play-through harness, the tests that run a game, the benchmarks and
// the fuzz targets all start the game here. What a run replaces of the program's
// surroundings (clock, window system, exit handler, log sink, frames stepped by the caller)
// and the probes it watches the game with are parameters; nothing else may differ, and
// the hooks description (game/GameHooks.h) lets a test hold every run to that.
#include "app/AppBase.h"
#include "platform/Log.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameApp;

namespace platform {
class Clock;
class WindowSystem;
} // namespace platform

struct TGameStartParams {
    // The data folder, absolute, ending in '/'.
    std::string dataFolder;
    // Where the data folder came from when the command did not name it, said when it holds
    // no game data ("the program's folder, as no --data was given").
    std::string dataFolderOrigin;
    // The game's switches as the program was given them ("-editor", "-screen5", a tool).
    std::string commandLine;
    // Installs the scene catalogue before the application object is made; the program's is
    // InstallGameScenes (scenes/Scenes.h). Empty: the catalogue the caller set stays.
    std::function<void()> installScenes;
    // Makes the application object: GameApp, or a subclass with the run's own frame.
    std::function<std::unique_ptr<GameApp>()> makeApp;
    // The error lines of the content tools (default: stderr, each after "gravenmoor: ").
    std::function<void(const std::string&)> toolErrors;
    bool verbose = false; // the trace on stderr (so does GV_TRACE=1)

    // ---- the surroundings a run replaces; null or empty: the process's own ----
    platform::Clock* clock = nullptr;
    platform::WindowSystem* windows = nullptr;
    Fw::ExitHandler exitHandler = nullptr;
    platform::LogSink logSink;
    // The caller steps the frames on its own clock instead of the application's main loop,
    // and starts games one after another in one process: no loading thread (the game loads
    // nothing on it) and no end for a second instance.
    bool steppedFrames = false;

    // ---- probes (diagnostics; the program sets none) ----
    std::function<void(int state)> stateProbe;
    std::function<void(const char* step)> frameProbe;
    std::function<void(const std::string& name)> lookupMissProbe;
    std::function<void(const std::string& text, const std::string& section)> labelTextProbe;
};

// A started game; its end (studio, application, file index, the surroundings put back as
// they were) is the destructor, so a run that throws out of its loop ends it too.
class TGameRun {
public:
    explicit TGameRun(TGameStartParams params);
    ~TGameRun();
    TGameRun(const TGameRun&) = delete;
    TGameRun& operator=(const TGameRun&) = delete;

    // Set when the start ended before the first frame: the code of a content tool that
    // ran, or 1 when the game cannot start (named on stderr and in a message box).
    std::optional<int> exitCode;
    // The application object; null when exitCode is set.
    GameApp* App() const { return m_app.get(); }
    // The application's own main loop, to its end (the program's run).
    void RunMainLoop();

private:
    struct Surroundings;
    struct StudioStop {
        GameApp* app = nullptr;
        ~StudioStop();
    };
    struct FileIndexFree {
        bool built = false;
        ~FileIndexFree();
    };
    std::unique_ptr<Surroundings> m_surroundings;
    FileIndexFree m_fileIndex;
    std::unique_ptr<GameApp> m_app;
    StudioStop m_studio;
};

// Said on stderr, and in a message box, or in screen-saver mode (which shows none) in
// "ScrError.txt" in the per-user data folder.
void ReportStartProblem(const std::string& text, const std::string& commandLine);

// Starts the studio layer for the application (widget manager, resource cache with the
// folder watch on watchFolder unless it is empty, the game's widget hooks), and ends it.
void StartStudio(GameApp& app, bool editor, const std::filesystem::path& watchFolder);
void StopStudio();
