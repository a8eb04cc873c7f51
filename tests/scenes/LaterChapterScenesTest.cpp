// The least forms of the later chapters' scenes: their flags go into their own save
// elements under their own names and come back with the flags-only load of a save file,
// and the story questions read them through the reader the scenes install.

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "scenes/bonus/Screen_40.h"
#include "scenes/castle/Screen_35.h"
#include "scenes/castle/Screen_36.h"
#include "scenes/castle/Screen_37.h"
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/firstcity/Screen_07.h"
#include "scenes/salon/Screen_25.h"
#include "scenes/salon/Screen_30.h"
#include "tests/scenes/SceneTest.h"


namespace gvtest {
namespace {

template <class Scene>
Scene* As(GameApp& app, int state)
{
    return dynamic_cast<Scene*>(app.GetScene(state));
}

struct SceneFlags {
    int state;
    const char* element;
    int key;
    std::vector<const char*> names;
    std::vector<bool*> (*members)(GameApp&);
};

const std::vector<SceneFlags>& Table()
{
    static const std::vector<SceneFlags> table = {
        {STATE_SCREEN_35, "Screen_35State", 135, {"m_bZ1WinPlayed", "m_bTorchlightTaken", "m_bTrailer2Played"},
         [](GameApp& a) {
             TScreen_35* s = As<TScreen_35>(a, STATE_SCREEN_35);
             return std::vector<bool*>{&s->m_bZ1WinPlayed, &s->m_bTorchlightTaken, &s->m_bTrailer2Played};
         }},
        {STATE_SCREEN_36, "Screen_36State", 136, {"m_bTrailer1Played"},
         [](GameApp& a) { return std::vector<bool*>{&As<TScreen_36>(a, STATE_SCREEN_36)->m_bTrailer1Played}; }},
        {STATE_SCREEN_37, "Screen_37State", 137,
         {"m_bLaceClicked", "m_bLaceTaken", "m_bBlueBeardSilhoutteUsed", "m_bMorvayneSilhouetteUsed",
          "m_bPiperSilhouetteUsed", "m_bBlackWidowSilhouetteUsed", "m_bTrailer1Played"},
         [](GameApp& a) {
             TScreen_37* s = As<TScreen_37>(a, STATE_SCREEN_37);
             return std::vector<bool*>{&s->m_bLaceClicked,
                                       &s->m_bLaceTaken,
                                       &s->m_bBlueBeardSilhoutteUsed,
                                       &s->m_bMorvayneSilhouetteUsed,
                                       &s->m_bPiperSilhouetteUsed,
                                       &s->m_bBlackWidowSilhouetteUsed,
                                       &s->m_bTrailer1Played};
         }},
    };
    return table;
}

class LaterChapterScenesTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        NewGame();
    }

    // Leaves every later scene's element in the document, as leaving each would, saves the
    // file and loads it into fresh scene objects (the flags-only restore).
    void SaveAndLoadFresh()
    {
        for (const SceneFlags& s : Table())
            dynamic_cast<TChapterScene*>(app->GetScene(s.state))->SaveState();
        // The street is built: its coin is read by the story chooser all the same.
        As<TScreen_07>(*app, STATE_SCREEN_07)->SaveState();
        // So is the Piper's house, whose lure ends the town chapter.
        As<TScreen_21>(*app, STATE_SCREEN_21)->SaveState();
        // So is the bonus chapter's first scene: the hub and the chapter count read its counter.
        As<TScreen_40>(*app, STATE_SCREEN_40)->SaveState();
        // So are the dark car, whose grandma the train and the window view follow, and the
        // poisoner's salon, whose lure ends its chapter.
        As<TScreen_25>(*app, STATE_SCREEN_25)->SaveState();
        As<TScreen_30>(*app, STATE_SCREEN_30)->SaveState();
        ASSERT_TRUE(Reload());
    }
};

TEST_F(LaterChapterScenesTest, EachFlagTravelsUnderItsOwnNameThroughASaveFile)
{
    // Two patterns, one the other's inverse: a flag written or read under a neighbour's
    // name shows in one of them.
    for (int pattern = 0; pattern < 2; ++pattern) {
        SCOPED_TRACE(pattern);
        int n = 0;
        for (const SceneFlags& s : Table())
            for (bool* member : s.members(*app))
                *member = (n++ % 2) == pattern;
        SaveAndLoadFresh();

        TiXmlElement* root = app->GetSaveRootElement();
        n = 0;
        for (const SceneFlags& s : Table()) {
            SCOPED_TRACE(s.element);
            const std::vector<bool*> members = s.members(*app);
            ASSERT_EQ(members.size(), s.names.size());
            const TiXmlElement* outer = root->FirstChildElement(s.element);
            ASSERT_NE(outer, nullptr);
            const TiXmlElement* inner = outer->FirstChildElement(s.element);
            ASSERT_NE(inner, nullptr);
            // A scene saves more than what the train and the hub read of it: the flags are
            // looked up by name, "version" first.
            ASSERT_NE(inner->FirstAttribute(), nullptr);
            EXPECT_STREQ(inner->FirstAttribute()->Name(), "version");
            EXPECT_STREQ(inner->Attribute("version"), "1");
            EXPECT_NE(inner->FirstChildElement("HiddenObjectGame"), nullptr);
            for (size_t i = 0; i < members.size(); ++i) {
                const bool want = (n++ % 2) == pattern;
                EXPECT_EQ(*members[i], want) << s.names[i];
                EXPECT_STREQ(inner->Attribute(s.names[i]), want ? "1" : "0") << s.names[i];
            }
        }
    }
}

TEST_F(LaterChapterScenesTest, TheBonusChapterCounterComesBackWithTheBase)
{
    app->GetScene(STATE_SCREEN_40)->m_iCurState = 2;
    SaveAndLoadFresh();
    EXPECT_EQ(app->GetScene(STATE_SCREEN_40)->m_iCurState, 2);
}

TEST_F(LaterChapterScenesTest, StoryQuestionsFollowTheLoadedFlags)
{
    struct Case {
        const char* what;
        int routeMapStage;
        void (*set)(GameApp&);
        int chapter;
        const char* seFinished;
        const char* progress7;
    };
    const Case cases[] = {
        {"nothing set", 6, [](GameApp&) {}, 5, "0", "0"},
        {"luring pipe closes the piper's town", 6,
         [](GameApp& a) { As<TScreen_21>(a, STATE_SCREEN_21)->m_bLuringPipeUsed = true; }, 6, "0", "0"},
        {"salon cut-scene closes the salon", 8,
         [](GameApp& a) { As<TScreen_30>(a, STATE_SCREEN_30)->m_bTrailer1Played = true; }, 8, "0", "0"},
        {"salon still open without it", 8, [](GameApp&) {}, 7, "0", "0"},
        {"the main story's end", 0,
         [](GameApp& a) { As<TScreen_35>(a, STATE_SCREEN_35)->m_bTrailer2Played = true; }, 0, "1", "0"},
        {"the first city's coin", 0,
         [](GameApp& a) { As<TScreen_07>(a, STATE_SCREEN_07)->m_bCoinTaken = true; }, 0, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewGame();
        c.set(*app);
        SaveAndLoadFresh();
        // The route map is not this test's subject: its stage is set on the loaded game.
        app->GetScene(STATE_SCREEN_06P1)->m_iCurState = c.routeMapStage;
        EXPECT_EQ(app->ComputeCurrentChapter(), c.chapter);
        ASSERT_TRUE(SaveGame());
        TiXmlElement* root = app->GetSaveRootElement();
        EXPECT_STREQ(root->Attribute("SEFinished"), c.seFinished);
        EXPECT_STREQ(root->Attribute("ProgressScr7"), c.progress7);
    }
}

TEST_F(LaterChapterScenesTest, WindowViewAndTrainFollowTheDarkCarAndTheCastle)
{
    As<TScreen_25>(*app, STATE_SCREEN_25)->m_bTrailer1Played = true;
    SaveAndLoadFresh();
    EXPECT_EQ(app->GetCityBackgroundPath("screen_06"), "screen\\screen_06\\back_city4");
    As<TScreen_36>(*app, STATE_SCREEN_36)->m_bTrailer1Played = true;
    SaveAndLoadFresh();
    EXPECT_EQ(app->GetCityBackgroundPath("screen_06"), "screen\\screen_06\\back_city5");
}

} // namespace
} // namespace gvtest
