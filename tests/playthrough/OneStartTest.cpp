// Every way of starting the game in a test (the play-through harness, the scene tests' and
// the game tests' fixtures) has, at its first frame, the hooks, providers, callbacks and
// texts the program's own entry has on the same data: only the surroundings a run replaces
// and its probes may differ. A hook that only a harness installs (or one it leaves out)
// makes its tests prove something the program does not do.
#include "game/GameMain.h"
#include "game/GameServices.h"
#include "game/SceneCatalogue.h"
#include "game/ui/InGameMenu.h"
#include "scenes/Scenes.h"
#include "tests/game/GameFixture.h"
#include "tests/playthrough/Playthrough.h"
#include "tests/scenes/SceneTest.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What an earlier start left in the process goes, so that each start shows what it
// installs itself.
void ForgetEarlierStart()
{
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
    // What the shared start installs and a harness once installed alone, or left out.
    for (const char* line : {"studio: hook on clearing the widgets", "studio: folder watch", "game: scene catalogue",
                             "game: story flag reader", "game: map layout provider", "callback: INTRO_SKIP_#"})
        EXPECT_TRUE(Holds(program, line)) << line;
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
        EXPECT_TRUE(Holds(harness, probe)) << probe;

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

} // namespace
