#include "game/GameStart.h"

#include "app/AppGraphicsServices.h"
#include "app/Screenshot.h"
#include "files/FileIndex.h"
#include "files/GrpArchive.h"
#include "files/PakInterface.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameMain.h"
#include "game/GameServices.h"
#include "game/HiddenObjectGame.h"
#include "game/SaveGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/InGameMenu.h"
#include "graphics/GraphicsServices.h"
#include "localisation/LocTable.h"
#include "localisation/LocTools.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/dsound/DirectSound.h"
#include "platform/Folders.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"
#include "studio/hxWidgetResources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <typeinfo>
#include <unistd.h>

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

// Names as the source writes them ("TMenu::TMenu(GameApp*)::{lambda()#3}"): the same in
// every program built from this source, unlike addresses.
std::string Demangled(const char* symbol)
{
    int status = 0;
    char* text = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : symbol;
    std::free(text);
    return name;
}

std::string NameOfType(const std::type_info& type)
{
    return Demangled(type.name());
}

struct CodeSymbol {
    uintptr_t start = 0;
    uintptr_t size = 0;
    std::string name;
};

// The function symbols of a loaded file from its symbol table (its dynamic one when it was
// stripped), sorted by address; none when it cannot be read.
std::vector<CodeSymbol> ReadFunctionSymbols(const std::string& file)
{
    std::vector<CodeSymbol> symbols;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return symbols;
    struct stat st {};
    const auto readAt = [&](void* to, uint64_t size, uint64_t at) {
        return at <= uint64_t(st.st_size) && size <= uint64_t(st.st_size) - at &&
               ::pread(fd, to, size, off_t(at)) == ssize_t(size);
    };
    Elf64_Ehdr header{};
    std::vector<Elf64_Shdr> sections;
    if (::fstat(fd, &st) == 0 && readAt(&header, sizeof header, 0) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
        header.e_shentsize == sizeof(Elf64_Shdr)) {
        sections.resize(header.e_shnum);
        if (!readAt(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
            sections.clear();
    }
    for (const uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
        for (const Elf64_Shdr& table : sections) {
            if (table.sh_type != wanted || table.sh_link >= sections.size() || table.sh_entsize != sizeof(Elf64_Sym))
                continue;
            const Elf64_Shdr& strings = sections[table.sh_link];
            std::vector<Elf64_Sym> entries(table.sh_size / sizeof(Elf64_Sym));
            std::string names(strings.sh_size, '\0');
            if (!readAt(entries.data(), entries.size() * sizeof(Elf64_Sym), table.sh_offset) ||
                !readAt(names.data(), names.size(), strings.sh_offset))
                continue;
            for (const Elf64_Sym& e : entries)
                if (ELF64_ST_TYPE(e.st_info) == STT_FUNC && e.st_value && e.st_name < names.size())
                    symbols.push_back({uintptr_t(e.st_value), uintptr_t(e.st_size), names.c_str() + e.st_name});
        }
        if (!symbols.empty())
            break;
    }
    ::close(fd);
    std::sort(symbols.begin(), symbols.end(),
              [](const CodeSymbol& a, const CodeSymbol& b) { return a.start < b.start; });
    return symbols;
}

// The name of the function at an address, from the symbol table of the file it was loaded
// from: hooks that are plain function pointers have no type that tells them apart.
std::string NameOfCode(const void* address)
{
    struct Found {
        uintptr_t address;
        std::string file;
        uintptr_t bias = 0;
        bool found = false;
    } where{reinterpret_cast<uintptr_t>(address), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& w = *static_cast<Found*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const uintptr_t from = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && w.address >= from && w.address < from + segment.p_memsz) {
                    w.file = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
                    w.bias = info->dlpi_addr;
                    w.found = true;
                    return 1;
                }
            }
            return 0;
        },
        &where);
    if (!where.found)
        return "a function outside every loaded file";
    static std::mutex mutex;
    static std::map<std::string, std::vector<CodeSymbol>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto table = tables.find(where.file);
    if (table == tables.end())
        table = tables.emplace(where.file, ReadFunctionSymbols(where.file)).first;
    const uintptr_t offset = where.address - where.bias;
    const std::vector<CodeSymbol>& symbols = table->second;
    // The nearest symbol at or before the address that covers it; symbols of no size (labels)
    // are passed over.
    auto at = std::upper_bound(symbols.begin(), symbols.end(), offset,
                               [](uintptr_t where, const CodeSymbol& s) { return where < s.start; });
    while (at != symbols.begin()) {
        --at;
        if (offset < at->start + std::max<uintptr_t>(at->size, 1))
            return Demangled(at->name.c_str());
        if (at->size != 0)
            break;
    }
    return "an unnamed function";
}

// What a function object calls: the function a pointer in it names, else its type.
template <class R, class... Args>
std::string NameOfFunction(const std::function<R(Args...)>& function)
{
    if (const auto* pointer = function.template target<R (*)(Args...)>())
        return NameOfCode(reinterpret_cast<const void*>(*pointer));
    return NameOfType(function.target_type());
}

std::vector<std::string>& HooksAtFirstFrame()
{
    static std::vector<std::string> lines;
    return lines;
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
    std::fprintf(stderr, "gravenmoor: %s\n", text.c_str());
    if (SwitchGiven(commandLine, "-screensaver")) {
        Fw::AppendScreenSaverError((platform::UserDataFolder() / GameApp::kProductName).string(), text);
        return;
    }
    platform::WindowSystem::Current().MessageBox(nullptr, text, "Gravenmoor: Velmorath",
                                                 platform::MB_OK | platform::MB_ICONERROR);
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

std::vector<std::string> DescribeGameHooks()
{
    std::vector<std::string> lines;
    const auto add = [&lines](bool installed, std::string line) {
        if (installed)
            lines.push_back(std::move(line));
    };
    hxManager* m = hxManager::Get();
    add(m, "studio: widget manager");
    if (m) {
        add(m->clearWidgetsHook, "studio: hook on clearing the widgets: " +
                                     NameOfCode(reinterpret_cast<const void*>(m->clearWidgetsHook)));
        add(m->editorCallback,
            "studio: editor callback: " + NameOfCode(reinterpret_cast<const void*>(m->editorCallback)));
    }
    add(gResourceCache, "studio: resource cache, " +
                            std::to_string(gResourceCache ? gResourceCache->GetBudgetMegabytes() : 0) + " MB");
    add(gResourceCache && gResourceCache->Watch().IsRunning(), "studio: folder watch");
    add(true, "studio: widget resources: " + NameOfType(typeid(hxGetWidgetResources())));
    add(true, "graphics: services: " + NameOfType(typeid(Fw::GetGraphicsServices())) +
                  (&Fw::GetGraphicsServices() == &Fw::ApplicationGraphicsServices() ? ", the application's" : ""));
    const GameApp* app = GetGameApp();
    // Where the game's files come from: the index and the file-access interface.
    add(IsFileIndexBuilt(), std::string("files: file index on ") +
                                (app && GetFileIndexBaseFolder() == app->startFolder ? "the data folder"
                                                                                     : GetFileIndexBaseFolder()) +
                                ", " + std::to_string(GetGroupArchivePaths().size()) + " group archives");
    const PakInterface* pak = GetPakInterface();
    add(true, pak ? "files: file access: " + NameOfType(typeid(*pak)) + ", " + std::to_string(pak->PakEntryCount()) +
                        " files of pak files"
                  : std::string("files: file access: none"));
    add(true, "platform: code page " + std::to_string(int(platform::GetAnsiCodePage())));
    {
        namespace ds = platform::dsound;
        const ds::AudioBackend sound = ds::GetAudioBackend();
        add(true, std::string("sound: back end ") +
                      (sound == ds::AudioBackend::Sdl ? "sdl" : sound == ds::AudioBackend::Null ? "null" : "wav file") +
                      (ds::AudioBackendForced() ? ", forced" : ", from the surroundings"));
    }
    for (const TSceneEntry& scene : GetSceneCatalogue())
        lines.push_back("game: scene " + std::to_string(scene.state) + ": " +
                        NameOfCode(reinterpret_cast<const void*>(scene.create)));
    add(bool(THiddenObjectGame::difficultyProvider),
        "game: difficulty provider: " + NameOfFunction(THiddenObjectGame::difficultyProvider));
    add(InstalledStoryFlagReader(),
        "game: story flag reader: " + NameOfCode(reinterpret_cast<const void*>(InstalledStoryFlagReader())));
    add(bool(InstalledMapLayoutPathProvider()),
        "game: map layout provider: " + NameOfFunction(InstalledMapLayoutPathProvider()));
    lines.push_back("texts: language " + std::to_string(gLocTable.language) +
                    (gLocTable.editorMode ? ", editor mode" : "") + ", " + std::to_string(gLocTable.entries.size()) +
                    " rows");
    // Callbacks of objects made many times carry the object's number in the process
    // ("3_screen\\ZoomFrame3\\...", "...Callback386"): each run of digits stands for any.
    std::set<std::string> callbacks;
    for (const auto& [name, functor] : hxRegisterCallback::GetCallbackMap()) {
        if (!functor)
            continue;
        std::string general;
        for (size_t i = 0; i < name.size(); ++i) {
            const bool digit = name[i] >= '0' && name[i] <= '9';
            if (!digit)
                general += name[i];
            else if (i == 0 || !(name[i - 1] >= '0' && name[i - 1] <= '9'))
                general += '#';
        }
        const auto* gameFunctor = dynamic_cast<const TGameFunctor*>(functor);
        callbacks.insert("callback: " + general + ": " +
                         NameOfType(gameFunctor ? gameFunctor->TargetType() : typeid(*functor)));
    }
    lines.insert(lines.end(), callbacks.begin(), callbacks.end());

    if (app) {
        add(bool(app->stateProbe), "probe: states: " + NameOfFunction(app->stateProbe));
        add(bool(app->frameProbe), "probe: frame steps: " + NameOfFunction(app->frameProbe));
    }
    if (m) {
        add(bool(m->lookupMissProbe), "probe: widget look-ups that miss: " + NameOfFunction(m->lookupMissProbe));
        add(bool(m->labelTextProbe), "probe: label texts: " + NameOfFunction(m->labelTextProbe));
    }
    add(bool(gSaveWriteProbe), "probe: save writes: " + NameOfFunction(gSaveWriteProbe));
    add(true, std::string("surroundings: clock ") +
                  (dynamic_cast<platform::FakeClock*>(&platform::GetClock()) ? "fake" : "the system's"));
    add(true, std::string("surroundings: window back end ") +
                  (dynamic_cast<platform::HeadlessWindowBackend*>(&platform::WindowSystem::Current().GetBackend())
                       ? "headless"
                       : "sdl"));
    const Fw::ExitHandler exitHandler = Fw::SetExitHandler(nullptr);
    Fw::SetExitHandler(exitHandler);
    add(exitHandler != nullptr, "surroundings: exit handler");
    std::sort(lines.begin(), lines.end());
    return lines;
}

const std::vector<std::string>& GameHooksAtFirstFrame()
{
    return HooksAtFirstFrame();
}

void NoteGameHooksAtFirstFrame()
{
    HooksAtFirstFrame() = DescribeGameHooks();
    const char* file = std::getenv("GV_HOOKS_AT_FIRST_FRAME");
    if (!file || !*file)
        return;
    std::string text;
    for (const std::string& line : HooksAtFirstFrame())
        text += line + "\n";
    if (!platform::WriteFileAtomically(file, text))
        platform::LogWarning(std::string("Cannot write ") + file + ": " + platform::LastWriteError(errno) + "\n");
}
