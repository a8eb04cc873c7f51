// Any bytes as a profile's save file, loaded by the running game (headless, on a data
// folder of minimal start files): GameApp::LoadGame reads the journal, the interface, the
// cursor, the inventory and every scene's base lists and enters the saved state. What loads
// is a fixed point of the game's own writer and reader: saved, it loads again to the same
// state (a Latin-1 name the code adds comes back as UTF-8), and saved again it gives the same
// bytes; after a frame of play a save loads again.
// Every element is also given to a scene's base loader in both modes; what loads stays
// within the list limits and writes back into a document that loads to the same lists.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/FileIndex.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "game/GameScreen.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Menu.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxGameClock.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

namespace {

namespace fs = std::filesystem;

void Check(THiddenObjectGame& g)
{
    // Every usable object also makes the widget it is used on a target.
    if (g.HiddenObjects().size() > 1000 || g.Targets().size() > 2000 || g.Pickables().size() > 1000)
        std::abort();
    for (const THiddenObjectGame::THiddenObject& e : g.HiddenObjects())
        if (e.count < 0 || e.count > THiddenObjectGame::kMaxSubObjects || size_t(e.count) != e.sub.size())
            std::abort();
}

void RoundTrip(TiXmlElement* e)
{
    THiddenObjectGame fields;
    fields.Load(e, true);
    THiddenObjectGame g;
    g.Load(e, false);
    Check(g);
    TiXmlElement holder("S");
    g.Save(&holder);
    THiddenObjectGame back;
    back.Load(&holder, false);
    Check(back);
    if (back.HiddenObjects().size() != g.HiddenObjects().size() || back.Tasks().size() != g.Tasks().size() ||
        back.m_iCurState != g.m_iCurState)
        std::abort();
}

// Every element holding a scene's base element, in document order, without recursion.
void VisitScenes(TiXmlNode* root, int budget)
{
    TiXmlNode* n = root ? root->FirstChild() : nullptr;
    while (n && budget > 0) {
        if (TiXmlElement* e = n->ToElement(); e && e->FirstChildElement("HiddenObjectGame")) {
            RoundTrip(e);
            --budget;
        }
        if (n->FirstChild()) {
            n = n->FirstChild();
            continue;
        }
        while (n && n != root && !n->NextSibling())
            n = n->Parent();
        n = (n && n != root) ? n->NextSibling() : nullptr;
    }
}

// A scene that keeps its base state under "Screen_<nn>State" (in one more element of the
// same name, as the real ones do).
class TFuzzScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    TFuzzScene(int state, const char* name) : m_state(state), m_name(name) {}
    void Init() override {}
    void Enter() override { LoadState(false); }
    void Update() override {}
    void FlushState() override { SaveState(); }
    void SaveState() override
    {
        TiXmlElement* root = GetGameApp()->GetSaveRootElement();
        RemoveXmlChildElement(m_name.c_str(), root);
        TiXmlElement* outer = root->LinkEndChild(new TiXmlElement(m_name))->ToElement();
        Save(outer->LinkEndChild(new TiXmlElement(m_name))->ToElement());
    }
    void LoadState(bool fieldsOnly) override
    {
        TiXmlElement* root = GetGameApp()->GetSaveRootElement();
        TiXmlElement* outer = root ? root->FirstChildElement(m_name) : nullptr;
        if (TiXmlElement* inner = outer ? outer->FirstChildElement(m_name) : nullptr)
            Load(inner, fieldsOnly);
    }
    THiddenObjectGame* GetGame() override { return this; }
    int GetStateId() override { return m_state; }
    void OnExitToMenu() override {}

private:
    int m_state;
    std::string m_name;
};

template <int State, int Number>
THiddenObjectGame* Make()
{
    static const std::string name = (Number < 10 ? "Screen_0" : "Screen_") + std::to_string(Number) + "State";
    return new TFuzzScene(State, name.c_str());
}

void Put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Get(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's state as the player meets it: the scene, the journal, the inventory, the
// cursor and every scene's progress and object lists (without the flights' frames).
std::string State(GameApp& app)
{
    std::string out = "state " + std::to_string(app.State()) + "\ncursor " + std::to_string(app.GameCursor().GetKind());
    for (const std::string& task : app.JournalTasks())
        out += "\ntask " + task;
    for (const auto& item : app.Inventory().Items())
        out += "\nitem " + item.inventoryWidgetName + " " + item.displayName;
    for (int state : {STATE_SCREEN_01, STATE_SCREEN_06, STATE_SCREEN_07, STATE_SCREEN_40}) {
        THiddenObjectGame* scene = app.GetScene(state);
        if (!scene)
            continue;
        TiXmlElement holder("S");
        scene->Save(&holder);
        for (TiXmlNode* n = holder.FirstChildElement(); n; n = n->NextSiblingElement())
            for (TiXmlNode* h = n->FirstChildElement(); h; h = h->NextSiblingElement())
                for (TiXmlNode* sub = h->FirstChildElement(); sub; sub = sub->NextSiblingElement())
                    for (const char* flight : {"Animation", "PAnimation"})
                        while (TiXmlElement* a = sub->FirstChildElement(flight))
                            sub->RemoveChild(a);
        TiXmlPrinter printer;
        holder.Accept(&printer);
        out += "\nscene " + std::to_string(state) + " " + printer.Str();
    }
    return out;
}

[[noreturn]] void Differs(const char* what, const std::string& first, const std::string& second)
{
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    const size_t from = at > 40 ? at - 40 : 0;
    std::fprintf(stderr, "fuzz_savegame: %s differs at byte %zu:\n  first:  %s\n  second: %s\n", what, at,
                 first.substr(from, 120).c_str(), second.substr(from, 120).c_str());
    std::abort();
}

// The check's own test (ctest fuzz_savegame_check_is_made): with GV_FUZZ_SAVEGAME_PLANT=1
// the game's save is changed on disk before it is read back, as a writer and a reader that
// disagree would change it, and the fixed point must fail naming the state. Never set in a
// fuzz run.
void PlantedDifference(const std::string& save)
{
    static const bool planted = [] {
        const char* v = std::getenv("GV_FUZZ_SAVEGAME_PLANT");
        return v && std::string(v) == "1";
    }();
    if (!planted)
        return;
    std::string bytes = Get(save);
    const size_t at = bytes.find("<task name=\"");
    if (at != std::string::npos) {
        bytes.insert(at + 12, "x");
        Put(save, bytes);
    }
}

// The process that removes the scratch folder, and the end of its pipe this process holds.
pid_t g_remover = -1;
int g_removerPipe = -1;

// Removes the scratch folder when the fuzzer ends in any way, an abort or a sanitizer's exit
// too (neither runs the exit handlers): a process of its own waits for this one's end, seen
// as the end of a pipe only this one writes, and then removes the folder. On an ordinary exit
// the exit handler ends it first and waits for it (EndRemover): nothing outlives the fuzzer.
void RemoveWhenThisProcessEnds(const fs::path& folder)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    // Made before the fork: the child only waits and replaces itself.
    const std::string path = folder.string();
    char* const argv[] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--"),
                          const_cast<char*>(path.c_str()), nullptr};
    char* const envp[] = {nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[1]);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0)
            for (int fd = 0; fd <= 2; ++fd)
                ::dup2(null, fd);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != ends[0])
                ::close(fd);
        char byte;
        while (::read(ends[0], &byte, 1) != 0) {
        }
        ::execve("/bin/rm", argv, envp);
        ::_exit(0);
    }
    ::close(ends[0]);
    if (pid < 0) {
        ::close(ends[1]);
        return;
    }
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC); // held by this process alone
    g_remover = pid;
    g_removerPipe = ends[1];
}

void EndRemover()
{
    if (g_remover <= 0)
        return;
    ::close(g_removerPipe);
    while (::waitpid(g_remover, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_remover = -1;
}

// The running game, made once: a scratch data folder with the start files, user folders
// beside it, the fake clock and the headless window system.
struct Game {
    fs::path root;
    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    std::unique_ptr<TGameRun> run;
    GameApp* app = nullptr;
    std::string save, copy, copy2;

    Game()
    {
        char pattern[] = "/tmp/gv-fuzz-save-XXXXXX";
        root = ::mkdtemp(pattern);
        RemoveWhenThisProcessEnds(root);
        static const fs::path scratch = root;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch, ec);
            EndRemover();
        });
        for (const char* var : {"GV_USER_DATA_DIR", "GV_DOCUMENTS_DIR", "GV_CONFIG_DIR"})
            ::setenv(var, (root / var).c_str(), 1);
        const std::string layout = "<?xml version=\"1.0\" ?><WidgetLayout version=\"1\"><Widget class=\"Screen\" "
                                   "name=\"Screen\" /></WidgetLayout>";
        const std::string animation = "<?xml version=\"1.0\" ?><AnimationContainer version=\"1\"><WorkingRange "
                                      "start=\"0\" end=\"3\" /><TotalRange start=\"0\" end=\"3\" /></AnimationContainer>";
        for (const char* folder : {"Logo/kestova", "Logo/brenquist", "screen/Intro1", "screen/Intro2"}) {
            Put(root / "data" / folder / "layout.xml", layout);
            Put(root / "data" / folder / "animation.xml", animation);
        }
        Put(root / "data" / "screen" / "mainmenu" / "layout.xml", layout);
        static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend())
            .SetDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
        // The program's start with a catalogue of its own, on the fake clock and the
        // headless window system.
        TGameStartParams start;
        start.dataFolder = (root / "data").string() + "/";
        start.installScenes = [] {
            SetSceneCatalogue({{STATE_SCREEN_01, &Make<STATE_SCREEN_01, 1>},
                               {STATE_SCREEN_06, &Make<STATE_SCREEN_06, 6>},
                               {STATE_SCREEN_07, &Make<STATE_SCREEN_07, 7>},
                               {STATE_SCREEN_40, &Make<STATE_SCREEN_40, 40>}});
        };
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
            std::fprintf(stderr, "fuzz_savegame: the game did not start (code %d)\n", *run->exitCode);
            std::abort();
        }
        app = run->App();
        app->Menu()->m_login.SetPlayerName("Fuzz");
        app->CreateScenes();
        save = app->Menu()->GetSaveFilePath();
        copy = save + ".again.xml";
        copy2 = save + ".once-more.xml";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Game* game = new Game; // lives for the whole run
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TiXmlDocument doc;
    if (ParseXmlText(doc, bytes))
        VisitScenes(&doc, 200);

    GameApp& app = *game->app;
    Put(game->save, bytes);
    std::error_code ec;
    fs::remove(game->save + ".bad", ec);
    if (app.LoadGame(game->save)) {
        // A name of the game's own code in its 8-bit code page, as a scene may give one: it goes
        // out as UTF-8 and comes back so.
        app.AddJournalTask("task_fuzz_caf\xe9");
        // What the game wrote it reads back as it was, and writes again the same. Both states
        // in one form: what the game keeps in its code page (an item's shown name) is that on
        // both sides, and it is the UTF-8 the file holds that must come back the same.
        const auto state = [&app] { return platform::MendUtf8(State(app), platform::GetAnsiCodePage()); };
        const std::string loaded = state();
        if (!app.SaveGame(game->copy))
            std::abort();
        PlantedDifference(game->copy);
        if (!app.LoadGame(game->copy))
            std::abort();
        const std::string written = Get(game->copy);
        if (const std::string again = state(); again != loaded)
            Differs("the state loaded from the game's own save", loaded, again);
        if (!app.SaveGame(game->copy2))
            std::abort();
        if (const std::string rewritten = Get(game->copy2); rewritten != written)
            Differs("the save written again", written, rewritten);
        // And after a frame of play.
        game->clock.Advance(34);
        app.Update();
        if (!app.SaveGame(game->copy) || !app.LoadGame(game->copy))
            std::abort();
    }
    app.SwitchState(STATE_NONE, true);
    return 0;
}
