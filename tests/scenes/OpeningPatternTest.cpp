// The chapter's scene base on a real scene: the save record and the services the
// chapter installs.
#include "game/GameServices.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

using OpeningPattern = SceneTest;

TEST_F(OpeningPattern, LeavingASceneWritesItsRecordUnderItsOwnNames)
{
    NewGame();
    SwitchTo(STATE_SCREEN_01);
    Scene<TScreen_01>(STATE_SCREEN_01).m_bTutorialStarted = true;
    SwitchTo(STATE_SCREEN_02);
    EXPECT_EQ(Saved("Screen_01State", "Screen_01State", "version"), "1");
    EXPECT_EQ(Saved("Screen_01State", "Screen_01State", "m_bTutorialStarted"), "1");
    TiXmlElement* outer = app->GetSaveRootElement()->FirstChildElement("Screen_01State");
    ASSERT_NE(outer, nullptr);
    for (const char* shared : {"HiddenObjectsList", "HiddenObjectsListPic", "EffectsManager", "InGameMenu", "HintWindow"})
        EXPECT_NE(outer->FirstChildElement(shared), nullptr) << shared;
    EXPECT_NE(SavedRecord("Screen_01State", "Screen_01State")->FirstChildElement("HiddenObjectGame"), nullptr);
}

TEST_F(OpeningPattern, StoryFlagsAreReadFromTheSceneMembers)
{
    NewGame();
    EXPECT_FALSE(ReadStoryFlags().trailer3Shown06);
    Scene<TScreen_06>(STATE_SCREEN_06).m_bTrailer3Shown = true;
    Scene<TScreen_02>(STATE_SCREEN_02).m_bTrailer2Shown = true;
    Scene<TScreen_13>(STATE_SCREEN_13).m_bTrainGoPlayed = true;
    const TStoryFlags f = ReadStoryFlags();
    EXPECT_TRUE(f.trailer3Shown06);
    EXPECT_TRUE(f.trailer2Shown02);
    EXPECT_TRUE(f.trainGoPlayed13);
    EXPECT_FALSE(f.trailer2Shown06);
}

} // namespace
} // namespace gvtest
