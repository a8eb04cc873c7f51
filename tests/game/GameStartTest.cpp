// The start of the game: logos, loading stage, intros and the main menu.
#include "GameFixture.h"

#include "game/GameHooks.h"
#include "localisation/LocTable.h"

using namespace gvtest;

namespace {

class GameStartTest : public GameFixture {};

TEST_F(GameStartTest, LogosThenLoadingThenIntroOneThenMainMenuOnCompletions)
{
    PutStartFiles(true);
    StartApp();
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 7, 5, 4}));
    EXPECT_EQ(app->CurrentScreen(), static_cast<TGameScreen*>(app->Menu()));
    // Intro 1 ran in state 5 and ended on its own.
    EXPECT_FALSE(app->Intro1Skipped());
}

// The hooks description reads the program's symbol table: only a test or the variable asks
// for it, never a player's start.
TEST_F(GameStartTest, APlayersStartMakesNoHooksDescription)
{
    ASSERT_FALSE(GameHooksWantedAtFirstFrame());
    PutStartFiles(true);
    StartApp();
    Frames(3);
    EXPECT_TRUE(GameHooksAtFirstFrame().empty());
}

TEST_F(GameStartTest, WithoutPublisherAnimationTheStartGoesStraightToTheFirstStudioLogo)
{
    PutStartFiles(false);
    StartApp();
    // State 1 was asked for but never stored.
    EXPECT_EQ(app->State(), STATE_KESTOVA_LOGO);
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 7, 5, 4}));
}

TEST_F(GameStartTest, AClickSkipsEachLogoEvenWhenItsAnimationIsLong)
{
    PutStartFiles(true, 3000);
    StartApp();
    ASSERT_EQ(app->State(), STATE_INIT);
    for (int expected : {STATE_KESTOVA_LOGO, STATE_BRENQUIST_LOGO}) {
        Click(500, 400);
        Frames(1);
        EXPECT_EQ(app->State(), expected);
    }
    Click(500, 400);
    Frames(1);
    // Third logo: on to 7, which goes to 5 at once; intro 1 plays (3000 frames).
    EXPECT_EQ(app->State(), STATE_INTRO1);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Intro1\\animation.xml"));
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 7, 5}));
}

TEST_F(GameStartTest, IntroOneSkipFadesOutToTheMainMenuAndItsEndDoesNotSwitchAgain)
{
    PutStartFiles(true, 3000);
    StartApp();
    for (int i = 0; i < 3; ++i) {
        Click(500, 400);
        Frames(1);
    }
    ASSERT_EQ(app->State(), STATE_INTRO1);
    hxRegisterCallback::Run("INTRO_SKIP_1", nullptr);
    EXPECT_TRUE(app->Intro1Skipped());
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU, 30));
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Intro1\\animation.xml"));
}

TEST_F(GameStartTest, LoadingStageCountsUpWaitsForAClickThenStartsIntroOne)
{
    PutStartFiles(true, 3000);
    Put("screen\\loading\\layout.xml", LayoutXml({"LOADING_TEXT", "LOADING_progress", "LOADING_PRESSKEY"}));
    Put("screen\\loading\\effect.xml", AnimationXml(120));
    Put("screen\\loading\\press_loop.xml", AnimationXml(30));
    Put("newgrp.grp", "not read: only its presence counts");
    StartApp(false);
    GrpRegisterLooseFile("newgrp.grp");
    Frames(1);
    for (int i = 0; i < 3; ++i) {
        Click(500, 400);
        Frames(1);
    }
    ASSERT_EQ(app->State(), STATE_INTRO1);
    ASSERT_TRUE(app->IsLoadingStage());
    // screen\fadeinfadeout, Intro1, Intro2, loading, mainmenu
    ASSERT_EQ(app->LoadList().size(), 5u);
    app->JoinLoadingWorker();
    EXPECT_EQ(app->LoadedCount(), 5);
    EXPECT_TRUE(app->IsWaitingForKey());

    // The display follows the two counters; the percentage is cut, never rounded up.
    struct Case {
        int loaded;
        bool wait;
        const char* text;
        const char* visible;
    };
    for (const Case& c : {Case{0, false, "Loading: 0%", "0"}, Case{2, false, "Loading: 40%", "0"},
                          Case{4, false, "Loading: 80%", "0"}, Case{5, true, "Loading: 100%", "1"}}) {
        app->SetLoadedCount(c.loaded);
        app->SetWaitForKey(c.wait);
        Frames(1);
        EXPECT_EQ(WidgetText("LOADING_TEXT", "Text"), c.text);
        EXPECT_EQ(WidgetText("LOADING_PRESSKEY", "Visible"), c.visible);
        EXPECT_TRUE(app->IsLoadingStage());
    }
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\Intro1\\animation.xml"));

    Click(500, 400); // a mouse-down closes the waiting screen
    Frames(1);
    EXPECT_FALSE(app->IsWaitingForKey());
    EXPECT_FALSE(app->IsLoadingStage());
    EXPECT_EQ(hxManager::Get()->FindWidget("LOADING_TEXT"), nullptr);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Intro1\\animation.xml"));
    EXPECT_EQ(app->State(), STATE_INTRO1);
}

TEST_F(GameStartTest, WithoutTheGroupArchiveIntroOneStartsAtOnce)
{
    PutStartFiles(true, 3000);
    StartApp();
    for (int i = 0; i < 3; ++i) {
        Click(500, 400);
        Frames(1);
    }
    EXPECT_FALSE(app->IsLoadingStage());
    EXPECT_TRUE(app->LoadList().empty());
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Intro1\\animation.xml"));
}

// The game starts only with its start files, which lie in screen folders, so the list is
// never empty; read to its end, it waits for the player, and the frame that takes the key
// ends the stage.
TEST_F(GameStartTest, ALoadListReadToItsEndEndsTheStageAtTheFrameThatTakesTheKey)
{
    PutStartFiles(true, 3000);
    Put("newgrp.grp", "x");
    StartApp(false);
    GrpRegisterLooseFile("newgrp.grp");
    app->StartLoading();
    app->JoinLoadingWorker();
    ASSERT_FALSE(app->LoadList().empty());
    EXPECT_EQ(app->LoadedCount(), int(app->LoadList().size()));
    EXPECT_TRUE(app->IsWaitingForKey());
    EXPECT_TRUE(app->IsLoadingStage());
    Click(500, 400);
    Frames(1);
    EXPECT_FALSE(app->IsWaitingForKey());
    EXPECT_FALSE(app->IsLoadingStage());
}

TEST_F(GameStartTest, MainMenuPlayRunsIntroTwoThenTheFirstScene)
{
    PutStartFiles(true, 10);
    InstallScenes();
    StartApp();
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    // Play, the main story, then the difficulty of a new game: the menu fades out into
    // the intro.
    hxRegisterCallback::Run("MenuPlay", nullptr);
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    EXPECT_EQ(app->State(), STATE_MAIN_MENU);
    hxRegisterCallback::Run("DifficultyOnOK", nullptr);
    EXPECT_EQ(app->State(), STATE_INTRO2);
    ASSERT_TRUE(RunUntilState(STATE_SCREEN_01));
    ASSERT_NE(app->CurrentScreen(), nullptr);
    EXPECT_EQ(app->CurrentScreen()->GetStateId(), STATE_SCREEN_01);
    hxRegisterCallback::Run("MainMenuPlayClick", nullptr);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
}

TEST_F(GameStartTest, MenuExitEndsTheProgram)
{
    PutStartFiles(true, 10);
    StartApp();
    ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    hxRegisterCallback::Run("MenuExit", nullptr);
    EXPECT_EQ(app->State(), STATE_MAIN_MENU); // the question comes first
    hxRegisterCallback::Run("YN_Yes", nullptr);
    EXPECT_EQ(app->State(), STATE_EXIT);
    EXPECT_TRUE(app->shutdownRequested);
    EXPECT_EQ(app->CurrentScreen(), static_cast<TGameScreen*>(app->Menu()));
}

} // namespace
