// Every way of starting the game in a test (the play-through harness, the scene tests' and
// the game tests' fixtures) has, at its first frame, the hooks, providers, callbacks and
// texts the program's own entry has on the same data: only the surroundings a run replaces
// and its probes may differ. A hook that only a harness installs (or one it leaves out)
// makes its tests prove something the program does not do.
#include "game/GameMain.h"
#include "game/GameHooks.h"
#include "game/GameStart.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/HintManager.h"
#include "game/GameServices.h"
#include "game/SceneCatalogue.h"
#include "game/ui/InGameMenu.h"
#include "platform/CodePage.h"
#include "platform/dsound/DirectSound.h"
#include "platform/Log.h"
#include "scenes/Scenes.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"
#include "studio/hxWidgetResources.h"
#include "tests/game/GameFixture.h"
#include "tests/playthrough/Playthrough.h"
#include "tests/scenes/SceneTest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What an earlier start left in the process goes, so that each start shows what it
// installs itself.
void ForgetEarlierStart()
{
    WantGameHooksAtFirstFrame();
    SetSceneCatalogue({});
    InstallStoryFlagReader(nullptr);
    SetMapLayoutPathProvider(nullptr);
}

// The lines every start must share: all but the surroundings and the probes.
std::vector<std::string> SharedHooks(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind("probe: ", 0) != 0 && line.rfind("surroundings: ", 0) != 0)
            kept.push_back(line);
    return kept;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the line that begins "what: " names ("" when there is none).
std::string Named(const std::vector<std::string>& lines, const std::string& what)
{
    for (const std::string& line : lines)
        if (line.rfind(what + ": ", 0) == 0)
            return line.substr(what.size() + 2);
    return "";
}

// The lines only the program has ("- ") and those only the other start has ("+ ").
std::string Difference(const std::vector<std::string>& program, const std::vector<std::string>& other)
{
    std::string text;
    for (const std::string& line : program)
        if (!Holds(other, line))
            text += "- " + line + "\n";
    for (const std::string& line : other)
        if (!Holds(program, line))
            text += "+ " + line + "\n";
    return text;
}

// The start files of the game tests' fixture (GameFixture::PutStartFiles) in a folder.
void PutFixtureStartFiles(const std::filesystem::path& folder)
{
    for (const char* f : {"Logo/kestova", "Logo/brenquist", "screen/Intro1", "screen/Intro2", "Logo/Publisher"}) {
        gvtest::WriteFile(folder / f / "layout.xml", gvtest::LayoutXml());
        gvtest::WriteFile(folder / f / "animation.xml", gvtest::AnimationXml(3000));
    }
    gvtest::WriteFile(folder / "screen/mainmenu/layout.xml", gvtest::LayoutXml());
    gvtest::WriteFile(folder / "screen/fadeinfadeout/fadeout_animation.xml", gvtest::AnimationXml(10));
}

// The program's entry, in this process, drawing one frame on the data folder.
std::vector<std::string> ProgramHooksAtFirstFrame(const std::string& dataFolder)
{
    ForgetEarlierStart();
    gvtest::TempDir shots;
    std::vector<std::string> args = {"gravenmoor", "--data", dataFolder, "--frames", "1",
                                     "--screenshot", (shots.Path() / "first.png").string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    EXPECT_EQ(GameMain(int(argv.size()), argv.data(), &InstallGameScenes), 0);
    return GameHooksAtFirstFrame();
}

class SceneTestStart : public gvtest::SceneTest {
public:
    void Start() { SetUp(); }
    void End() { TearDown(); }
    void TestBody() override {}
};

class GameFixtureStart : public gvtest::GameFixture {
public:
    void Start()
    {
        SetUp();
        PutFixtureStartFiles(data.Path());
        InstallScenes();
        StartApp();
    }
    void End() { TearDown(); }
    void TestBody() override {}
};

TEST(PlaythroughHarness, EveryStartOfATestHasTheHooksOfTheProgramsStartAtItsFirstFrame)
{
    const std::vector<std::string> program = ProgramHooksAtFirstFrame(GV_DATA_DIR);
    // What the shared start installs and a harness once installed alone, or left out, each
    // named by what it is: a harness's own provider in its place must show.
    EXPECT_TRUE(Holds(program, "studio: folder watch"));
    EXPECT_TRUE(Holds(program, "game: scene 11: NewScreen_01()"));
    EXPECT_TRUE(Holds(program, "platform: code page 1252"));
    EXPECT_TRUE(Named(program, "sound").ends_with(", from the surroundings")) << Named(program, "sound");
    EXPECT_TRUE(std::any_of(program.begin(), program.end(), [](const std::string& line) {
        return line.starts_with("files: file index on the data folder");
    }));
    for (const char* what : {"studio: hook on clearing the widgets", "studio: widget resources",
                             "game: difficulty provider", "game: story flag reader", "game: map layout provider",
                             "callback: INTRO_SKIP_#1", "callback: INTRO_SKIP_#2", "callback: OnGameMenuGetHint"}) {
        const std::string named = Named(program, what);
        EXPECT_FALSE(named.empty()) << what;
        EXPECT_EQ(named.find("unnamed"), std::string::npos) << what << ": " << named;
    }
    // Handlers by the function they call: a member function by its own name, two callbacks
    // whose names differ in a number each on its line with its own handler.
    EXPECT_EQ(Named(program, "callback: OnGameMenuGetHint"), "THintManager::OnHintButtonClick(hxCallbackArgs*)");
    EXPECT_NE(Named(program, "callback: INTRO_SKIP_#1"), Named(program, "callback: INTRO_SKIP_#2"));
    for (const std::string& line : program)
        EXPECT_NE(line.rfind("probe: ", 0), 0u) << "the program installs no probe: " << line;

    ForgetEarlierStart();
    const playthrough::Result played = playthrough::RunScript(GV_DATA_DIR, "wait 0.1\n", "first-frame");
    ASSERT_TRUE(played.passed) << played.failure;
    const std::vector<std::string> harness = GameHooksAtFirstFrame();
    EXPECT_EQ(SharedHooks(harness), SharedHooks(program))
        << "the play-through harness (- the program's only, + the harness's only):\n"
        << Difference(SharedHooks(program), SharedHooks(harness));
    for (const char* probe : {"probe: widget look-ups that miss", "probe: label texts"})
        EXPECT_FALSE(Named(harness, probe).empty()) << probe;

    ForgetEarlierStart();
    {
        SceneTestStart scenes;
        scenes.Start();
        EXPECT_EQ(SharedHooks(GameHooksAtFirstFrame()), SharedHooks(program))
            << "the scene tests' fixture (- the program's only, + the fixture's only):\n"
            << Difference(SharedHooks(program), SharedHooks(GameHooksAtFirstFrame()));
        scenes.End();
    }

    // The game tests' fixture on its own small data, against the program on the same.
    gvtest::TempDir small;
    PutFixtureStartFiles(small.Path());
    const std::vector<std::string> programOnSmall = SharedHooks(ProgramHooksAtFirstFrame(small.Path().string()));
    ForgetEarlierStart();
    GameFixtureStart game;
    game.Start();
    EXPECT_EQ(SharedHooks(GameHooksAtFirstFrame()), programOnSmall)
        << "the game tests' fixture (- the program's only, + the fixture's only):\n"
        << Difference(programOnSmall, SharedHooks(GameHooksAtFirstFrame()));
    game.End();
}

TStoryFlags NoFlags() { return {}; }
void ClearNothing() {}

class NoResources : public hxWidgetResources {
public:
    Fw::Image* GetImage(const std::string&, int, const hxChromaKeyParams*) override { return nullptr; }
    HitMask* GetHitMask(const std::string&) override { return nullptr; }
    Fw::Font* GetFont(const std::string&) override { return nullptr; }
    unsigned GetVideoStepCount() override { return 0; }
};

// The check above holds a harness to the program only as far as the description tells one
// thing installed from another: each replacement a harness could make after its start, of
// the same kind as the program's, changes a line the starts must share.
TEST(PlaythroughHarness, TheHooksDescriptionTellsAReplacementFromTheProgramsOwn)
{
    ForgetEarlierStart();
    GameFixtureStart game;
    game.Start();
    NoResources noResources;
    namespace ds = platform::dsound;
    const bool soundForced = ds::AudioBackendForced();
    const ds::AudioBackend sound = ds::GetAudioBackend();
    std::function<int()> difficulty;
    hxClearWidgetsHook clearing = nullptr;
    TStoryFlagReader flags = nullptr;
    const platform::CodePage codePage = platform::GetAnsiCodePage();
    // Callbacks re-wired: the hint button to the reset button's handler of the same class, and
    // the two intro skips (names that differ only in a number) to each other's handlers.
    hxRegisterCallback::Map& callbacks = hxRegisterCallback::GetCallbackMap();
    for (const char* name : {"OnGameMenuGetHint", "INTRO_SKIP_1", "INTRO_SKIP_2"})
        ASSERT_TRUE(callbacks.count(name) && callbacks[name]) << name << " is not registered at the start";
    ThxFunctor<THintManager> resetHandler(nullptr, &THintManager::OnResetButtonClick);
    ThxFunctorBase* hintHandler = nullptr;
    const auto rewire = [&](const char* name, ThxFunctorBase* functor) {
        hxRegisterCallback::UnregisterCallback(name);
        hxRegisterCallback::RegisterCallback(name, functor);
    };
    const auto swapIntroSkips = [&] {
        ThxFunctorBase* first = callbacks["INTRO_SKIP_1"];
        ThxFunctorBase* second = callbacks["INTRO_SKIP_2"];
        rewire("INTRO_SKIP_1", second);
        rewire("INTRO_SKIP_2", first);
    };
    struct Replacement {
        const char* name;
        std::function<void()> plant, revert;
        const char* named; // the line the replacement shows as
    };
    const Replacement replacements[] = {
        {"another difficulty provider",
         [&] { difficulty = std::exchange(THiddenObjectGame::difficultyProvider, [] { return 0; }); },
         [&] { THiddenObjectGame::difficultyProvider = difficulty; }, "game: difficulty provider: "},
        {"another hook on clearing the widgets",
         [&] { clearing = std::exchange(hxManager::Get()->clearWidgetsHook, &ClearNothing); },
         [&] { hxManager::Get()->clearWidgetsHook = clearing; }, "studio: hook on clearing the widgets: (anonymous namespace)::ClearNothing()"},
        {"another story flag reader",
         [&] { flags = InstalledStoryFlagReader(), InstallStoryFlagReader(&NoFlags); },
         [&] { InstallStoryFlagReader(flags); }, "game: story flag reader: "},
        {"another code page",
         [&] { platform::SetAnsiCodePage(codePage == platform::CodePage::Cp1251 ? platform::CodePage::Cp1252
                                                                                : platform::CodePage::Cp1251); },
         [&] { platform::SetAnsiCodePage(codePage); }, "platform: code page "},
        {"a forced sound back end", [&] { ds::SetAudioBackend(ds::AudioBackend::WavFile); },
         [&] { soundForced ? ds::SetAudioBackend(sound) : ds::ClearAudioBackendOverride(); }, "sound: back end "},
        {"the sound device advanced by hand", [&] { ds::SetManualAdvance(true); }, [&] { ds::SetManualAdvance(false); },
         "sound: the device advanced by its caller"},
        {"an armed sound failure", [&] { ds::FailNext(ds::FailOp::Lock, 2); }, [&] { ds::ClearFailures(); },
         "sound: failures armed: lock 2"},
        {"other widget resources", [&] { hxSetWidgetResources(&noResources); }, [&] { hxSetWidgetResources(nullptr); },
         "studio: widget resources: "},
        {"the hint button wired to another THintManager handler",
         [&] { hintHandler = callbacks["OnGameMenuGetHint"], rewire("OnGameMenuGetHint", &resetHandler); },
         [&] { rewire("OnGameMenuGetHint", hintHandler); },
         "callback: OnGameMenuGetHint: THintManager::OnResetButtonClick(hxCallbackArgs*)"},
        {"the intro skips' handlers swapped", swapIntroSkips, swapIntroSkips, "callback: INTRO_SKIP_#1: "},
    };
    const std::vector<std::string> own = SharedHooks(DescribeGameHooks());
    for (const Replacement& r : replacements) {
        r.plant();
        const std::vector<std::string> replaced = SharedHooks(DescribeGameHooks());
        r.revert();
        // As the one-start check would say it: the line that differs, by what it names.
        const std::string difference = Difference(own, replaced);
        EXPECT_NE(difference.find(std::string("+ ") + r.named), std::string::npos)
            << r.name << " is not named as a difference:\n" << difference;
        EXPECT_EQ(SharedHooks(DescribeGameHooks()), own) << r.name << " was not put back";
    }
    // The trace is a surrounding a run may change, but it is described.
    const bool trace = platform::TraceOutput();
    platform::SetTraceOutput(!trace);
    EXPECT_TRUE(Holds(DescribeGameHooks(), std::string("surroundings: trace ") + (trace ? "off" : "on")));
    platform::SetTraceOutput(trace);
    game.End();
}

} // namespace
