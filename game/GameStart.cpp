#include "game/GameStart.h"

#include "app/Screenshot.h"
#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameServices.h"
#include "localisation/LocTools.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

namespace {

bool SwitchGiven(const std::string& line, const char* sw)
{
    return line.find(sw) != std::string::npos;
}

// The image cache's budget: two neighbouring scenes' pictures with the HUD's fit (a scene of
// ours is 20 to 30 MB by the cache's estimate, the route map nearly 60), so that going back
// and forth reloads nothing, while the story's whole run stays well within its resident
// bound; the cache's own default kept some five scenes.
constexpr int kImageCacheBudgetMegabytes = 64;

void PrintToolProblems(const char* tool, const std::string& lines)
{
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        std::fprintf(stderr, "gravenmoor: %s: %s\n", tool, line.c_str());
}

// The group tools write into the folder the command ran in; they name every file they
// could not pack and end with a non-zero code.
int RunGroupTool(TEntryTool tool)
{
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "gravenmoor: %s: the folder the command ran in cannot be found (%s)\n",
                     tool == TEntryTool::MakeGroup ? "-makegroup" : "-packscr", ec.message().c_str());
        return 1;
    }
    GrpPackProblems problems;
    if (tool == TEntryTool::MakeGroup) {
        const bool made = MakeGroupArchive(here, &problems);
        PrintToolProblems("-makegroup", problems.lines);
        if (made)
            return 0;
        std::fprintf(stderr, "gravenmoor: -makegroup failed: newgrp.grp was not written\n");
        return 1;
    }
    std::printf("Packing...\n");
    const bool packed = PackScreens(here, &problems);
    PrintToolProblems("-packscr", problems.lines);
    if (packed)
        return 0;
    std::fprintf(stderr, "gravenmoor: -packscr failed: some files were not packed\n");
    return 1;
}

} // namespace

// What the run replaced, put back when the game has ended.
struct TGameRun::Surroundings {
    explicit Surroundings(TGameStartParams& p)
    {
        if (p.clock) {
            clock = &platform::GetClock();
            platform::SetClock(p.clock);
        }
        if (p.windows)
            windows = platform::WindowSystem::Install(p.windows), windowsSet = true;
        if (p.exitHandler)
            exitHandler = Fw::SetExitHandler(p.exitHandler), exitSet = true;
        if (p.logSink)
            sink = platform::SetLogSink(std::move(p.logSink)), sinkSet = true;
    }
    ~Surroundings()
    {
        platform::SetAnsiCodePage(codePage);
        platform::SetTraceOutput(trace);
        if (sinkSet)
            platform::SetLogSink(std::move(sink));
        if (exitSet)
            Fw::SetExitHandler(exitHandler);
        if (windowsSet)
            platform::WindowSystem::Install(windows);
        if (clock)
            platform::SetClock(clock);
    }
    platform::Clock* clock = nullptr;
    platform::WindowSystem* windows = nullptr;
    bool windowsSet = false;
    Fw::ExitHandler exitHandler = nullptr;
    bool exitSet = false;
    platform::LogSink sink;
    bool sinkSet = false;
    bool trace = platform::TraceOutput();
    // The language's, from the start on (LocUseLanguageCodePage).
    platform::CodePage codePage = platform::GetAnsiCodePage();
};

TGameRun::StudioStop::~StudioStop()
{
    if (!app)
        return;
    app->JoinLoadingWorker();
    StopStudio();
}

TGameRun::FileIndexFree::~FileIndexFree()
{
    if (built)
        FreeFileIndex();
}

TGameRun::TGameRun(TGameStartParams params) : m_surroundings(std::make_unique<Surroundings>(params))
{
    const std::string& base = params.dataFolder;
    const std::string& commandLine = params.commandLine;
    hxGameClock::Start();
    BuildFileIndex(base);
    m_fileIndex.built = true;
    if (const TEntryTool tool = FindEntryTool(commandLine); tool != TEntryTool::None) {
        exitCode = RunGroupTool(tool);
        return;
    }

    // A folder without any of the start files holds no game data: one line saying where the
    // game looked, before the texts would complain of their own absence.
    if (!LocToolAsked(commandLine) && NoStartFileThere()) {
        ReportStartProblem("There is no game data in \"" + base + "\"" +
                               (params.dataFolderOrigin.empty() ? "" : " (" + params.dataFolderOrigin + ")") +
                               ": none of its start files, such as \"" + ShownDataPath(FindMissingStartFile()) +
                               "\", is there. --data DIR names the game's data folder.",
                           commandLine);
        exitCode = 1;
        return;
    }

    // A player's terminal shows warnings and errors; the trace is asked for.
    const char* trace = std::getenv("GV_TRACE");
    platform::SetTraceOutput(params.verbose || (trace && *trace && std::string(trace) != "0"));

    TLocStartupOptions loc;
    loc.programFolder = base;
    loc.errors = params.toolErrors ? params.toolErrors
                                   : [](const std::string& line) { std::fprintf(stderr, "gravenmoor: %s", line.c_str()); };
    if (std::optional<int> code = LocStartUp(commandLine, loc)) {
        exitCode = *code;
        return;
    }
    // What the player types, the window's titles, the profile names and the save games'
    // texts are in the code page the language's texts and fonts are in.
    LocUseLanguageCodePage();
    // The content tools above need no window; the game does. A run that brings its own
    // window system has one.
    if (std::string why; !params.windows && !platform::WindowBackendReady(why)) {
        std::fprintf(stderr, "gravenmoor: %s\n", why.c_str());
        exitCode = 1;
        return;
    }
    if (const std::string missing = ShownDataPath(FindMissingStartFile()); !missing.empty()) {
        ReportStartProblem("The game data file \"" + missing + "\" is missing from \"" + base +
                               "\". The game cannot start without it.",
                           commandLine);
        exitCode = 1;
        return;
    }
    // A file that is there but does not parse would leave a black screen with only the cursor.
    std::string reason;
    if (const std::string unreadable = ShownDataPath(FindUnreadableStartFile(reason)); !unreadable.empty()) {
        ReportStartProblem("The game data file \"" + unreadable + "\" in \"" + base + "\" cannot be read (" + reason +
                               "). The game cannot start without it.",
                           commandLine);
        exitCode = 1;
        return;
    }

    const bool editor = SwitchGiven(commandLine, "-editor");
    const int startScreen = ParseStartScreen(commandLine);
    Fw::SetProcessCommandLine(commandLine.empty() ? std::string("gravenmoor") : "gravenmoor " + commandLine);
    if (params.installScenes)
        params.installScenes();
    m_app = params.makeApp ? params.makeApp() : std::make_unique<GameApp>();
    GameApp& app = *m_app;
    if (params.steppedFrames) {
        app.useLoadingThread = false;
        app.singleInstance = false;
    }
    app.stateProbe = std::move(params.stateProbe);
    app.frameProbe = std::move(params.frameProbe);
    app.startFolder = base;
    app.InitGame(editor, startScreen);
    StartStudio(app, editor, std::filesystem::path(base).parent_path());
    m_studio.app = &app;
    if (hxManager* m = hxManager::Get()) {
        m->lookupMissProbe = std::move(params.lookupMissProbe);
        m->labelTextProbe = std::move(params.labelTextProbe);
    }
    // The loading thread has nothing to load; without it the first update starts the game.
    if (params.steppedFrames)
        app.loadingDone = true;
}

TGameRun::~TGameRun() = default;

void TGameRun::RunMainLoop()
{
    if (m_app)
        m_app->Start();
}

void ReportStartProblem(const std::string& text, const std::string& commandLine)
{
    Fw::ReportStartProblem(text, SwitchGiven(commandLine, "-screensaver"),
                           (platform::UserDataFolder() / GameApp::kProductName).string());
}

void StartStudio(GameApp& app, bool editor, const std::filesystem::path& watchFolder)
{
    hxInit(&app, editor, watchFolder);
    app.HookWidgetClearing();
    if (gResourceCache)
        gResourceCache->SetBudgetMegabytes(kImageCacheBudgetMegabytes);
}

void StopStudio()
{
    hxShutdown();
}
