// The yard's search: twelve entries a stage, the objects a use spot frees, the second stage
// after the boom in the bar, the prizes and when the yard offers the scene.
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_26H1.h"
#include "scenes/salon/Screen_29.h"
#include "tests/scenes/SceneTest.h"

#include <set>

namespace gvtest {
namespace {

// Each test starts a new game, enters the yard's search and drives it either by widget clicks,
// which obey the locks on the objects, or by marking entries found straight in the scene. The
// scene's state runs from the first list to its end and, once the bar scene's boom flag is set, to
// the second list and its end. That flag lives in another scene and is read when the yard is
// entered, so the tests set it before switching back in. Finishing a list leads out to the yard
// through the ok button.
class YardSearch : public SceneTest {
protected:
    TScreen_26H1& S() { return Scene<TScreen_26H1>(STATE_SCREEN_26H1); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_26H1);
        Seconds(1.2);
    }
    std::set<std::string> Listed() { return ListedWidgets(S()); }
    const THiddenObjectGame::SubObject* Entry(const std::string& widget) { return ListEntry(S(), widget); }
    // Finds the remaining entries by display name without any click, so entries still locked
    // behind a use spot are finished too. Tests that care about the locks must check them before
    // calling this.
    void FindAll()
    {
        // The loop walks a copy, so it stays valid whatever marking an entry does to the scene's
        // own list.
        for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(S().HiddenObjects()))
            S().SetHiddenObjectFound(e.displayName, 0);
    }
    bool Pending()
    {
        // The list of visited scenes starts empty for each question, so an earlier answer cannot
        // influence the next one.
        std::vector<int> visited;
        return S().HasPendingActions(visited);
    }
};

TEST_F(YardSearch, EachStageListsTwelveAndTheUseSpotObjectsWaitForTheirSpotAtEveryLevel)
{
    struct Stage {
        const char* usable;
        const char* target;
        const char* freed;
        const char* other;
    };
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        for (int stage = 0; stage < 2; ++stage) {
            SCOPED_TRACE(stage);
            // One object is freed by the tool used below. The other belongs to a different use
            // spot and serves as the control that must stay locked.
            const Stage s = stage == 0 ? Stage{"u_watering-can", "Target_watering-can", "i_watering-can", "i_perfume"}
                                       : Stage{"u_mirror", "Target_mirror", "i_mirror", "i_globe"};
            const auto& list = stage == 0 ? TScreen_26H1::FirstStage() : TScreen_26H1::SecondStage();
            const std::set<std::string> listed = Listed();
            EXPECT_EQ(listed.size(), 12u);
            for (const auto& e : list.pool)
                EXPECT_TRUE(listed.count(e.widget)) << e.widget;
            for (const char* w : {s.freed, s.other}) {
                ASSERT_NE(Entry(w), nullptr) << w;
                EXPECT_FALSE(Entry(w)->bAccesible) << w;
                // The lock itself holds at each difficulty, but the dependency flag is set at
                // difficulty 1 alone. A check of the flag in place of bAccesible would miss the
                // lock at 2 and 3.
                EXPECT_EQ(Entry(w)->bHasDependency, difficulty == 1) << w;
            }
            // The click does reach the widget, yet the entry must still be unfound half a second
            // later: being clickable is not the same as being accessible.
            ASSERT_TRUE(Click(s.freed));
            Seconds(0.5);
            EXPECT_FALSE(Entry(s.freed)->bFound);
            ASSERT_TRUE(Click(s.usable));
            ASSERT_TRUE(Click(s.target));
            EXPECT_TRUE(Entry(s.freed)->bAccesible);
            EXPECT_FALSE(Entry(s.freed)->bHasDependency);
            // Using one tool on its target must free its own object and leave the other spot's
            // object alone.
            EXPECT_FALSE(Entry(s.other)->bAccesible);
            ASSERT_TRUE(Click(s.freed));
            Seconds(3);
            EXPECT_TRUE(Entry(s.freed)->bFound);
            if (stage == 0) {
                FindAll();
                ASSERT_TRUE(Click("sof_ok"));
                Seconds(4);
                ASSERT_EQ(app->State(), STATE_SCREEN_26);
                // Set before the switch, because entering without the boom stays on the finished
                // first stage.
                Scene<TScreen_29>(STATE_SCREEN_29).m_bBoomAniPlayed = true;
                SwitchTo(STATE_SCREEN_26H1);
                Seconds(1.2);
                ASSERT_EQ(S().m_iCurState, THiddenObjectScene::kSecondList);
            }
        }
    }
}

TEST_F(YardSearch, TheCrystalThenAfterTheBoomTheLemonAndTheWorkTheYardIsOffered)
{
    Enter();
    EXPECT_TRUE(Pending());
    FindAll();
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_crystal_1"));
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_26);
    // With the crystal taken and no boom yet, the yard has nothing to offer, though a whole second
    // list is still to come.
    EXPECT_FALSE(Pending());

    // Before the boom an entry keeps the finished first stage.
    SwitchTo(STATE_SCREEN_26H1);
    Seconds(1.2);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(Listed().empty());

    // The finished first stage has to survive a save and load. The boom is set only afterwards, so
    // the pending work seen next comes from the flag and not from the reload.
    ASSERT_TRUE(Reload());
    Scene<TScreen_29>(STATE_SCREEN_29).m_bBoomAniPlayed = true;
    EXPECT_TRUE(Pending());
    SwitchTo(STATE_SCREEN_26H1);
    Seconds(1.2);
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_TRUE(Listed().count("i_lemon"));
    FindAll();
    EXPECT_EQ(S().m_iCurState, 3);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_lemon"));
    // State 3 is the end of the second list, and from here the yard is no longer offered even with
    // the boom played.
    EXPECT_FALSE(Pending());
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_26);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(YardSearch, TheUseSpotsAloneSayWhatIsMissingAndTheWayBackWaitsForAnEmptyCursor)
{
    Enter();
    ASSERT_TRUE(Click("Target_perfume_bulb"));
    EXPECT_EQ(app->HintWindow().Text(), "This vial of perfume is better used with a rubber bulb.");
    // The bulb now hangs on the cursor, so the click on the way back lands but must not change the
    // scene.
    ASSERT_TRUE(Click("u_perfume_bulb"));
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_26H1);
}

} // namespace
} // namespace gvtest
