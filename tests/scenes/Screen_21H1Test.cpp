// The music shop: the first list kept whole without a random draw, the objects freed by their
// spots, the tambourine's two jingles, the second search on the entry after the boot, the
// rewards, and the door of the Piper's street following the shop's work.
#include "platform/Random.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/clocktower/Screen_21H1.h"
#include "scenes/clocktower/Screen_23.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Covers both searches of the shop. The scene's state picks the stage: 0 the first list, 1 the
// time between, 2 the second list, 3 done.
class MusicShop : public SceneTest {
protected:
    TScreen_21H1& S() { return Scene<TScreen_21H1>(STATE_SCREEN_21H1); }
    TScreen_21& House() { return Scene<TScreen_21>(STATE_SCREEN_21); }

    void Enter(int state = 0)
    {
        NewGame(1);
        // Written before the switch, because the list is chosen on entry.
        S().m_iCurState = state;
        SwitchTo(STATE_SCREEN_21H1);
        Seconds(1);
    }
    const THiddenObjectGame::SubObject* Entry(const std::string& widget) { return ListEntry(S(), widget); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const auto& e : S().HiddenObjects())
            out.push_back(e.displayName);
        return out;
    }
    std::string Line() const { return app->HintWindow().Text(); }
    void FindAll()
    {
        // Loops over a copy: marking the last object ends the search, which can change the scene's
        // own list during the loop. Each part is marked by its index, since one entry may stand
        // for several widgets.
        for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(S().HiddenObjects()))
            for (size_t i = 0; i < e.sub.size(); ++i)
                S().SetHiddenObjectFound(e.displayName, int(i));
    }
};

TEST_F(MusicShop, EightEntriesKeptByEightDrawNoRandomNumber)
{
    Enter();
    // Empties the list that the entry has already filled, so AddFindList starts from nothing.
    S().ClearObjects(false, false, false, true);
    platform::SRand(4242);
    S().AddFindList(*S().FindList(0));
    platform::Rand15 expected(4242);
    // The twin generator has the same seed. Had AddFindList drawn even one number, Rand would now
    // return the second of the sequence and differ from the twin's first.
    EXPECT_EQ(platform::Rand(), expected.Next());
    const std::vector<std::string> names = {"Didgeridoo", "Bell",   "Metronome Coin", "Piano",    "Camerton",
                                            "Castanets",  "Drumsticks", "Harp",       "Monkey",   "String",
                                            "Trombone",   "Tambourine"};
    EXPECT_EQ(Names(), names);
    ASSERT_NE(Entry("i_monkey2"), nullptr);
    // Index 8 is "Monkey" in the list above.
    EXPECT_EQ(S().HiddenObjects()[8].sub.size(), 2u) << "the two monkeys are one entry";
}

TEST_F(MusicShop, TheTromboneAndTheTambourineAreFoundOnlyOnceTheirSpotsAreDone)
{
    for (int difficulty : {1, 3}) {
        SCOPED_TRACE(difficulty);
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_21H1);
        Seconds(1);
        EXPECT_FALSE(Entry("i_trombone")->bAccesible);
        // At difficulty 1 the entry is also marked as depending on something; at 3 it is not,
        // though the object is just as unreachable.
        EXPECT_EQ(Entry("i_tambourine")->bHasDependency, difficulty == 1);
        ASSERT_TRUE(Click("u_trombone"));
        ASSERT_TRUE(Click("Target_use_trombone"));
        Seconds(1);
        EXPECT_TRUE(S().m_bTromboneUsed);
        EXPECT_TRUE(Entry("i_trombone")->bAccesible);
        // Finishing the spot makes the object reachable and clears the mark in one go.
        EXPECT_FALSE(Entry("i_trombone")->bHasDependency);

        ASSERT_TRUE(Click("u_tambourine2"));
        EXPECT_EQ(Carried(), "u_tambourine2");
        ASSERT_TRUE(Click("Target_use_tambourine"));
        // The flag counts uses, not widgets: u_tambourine2 is put on first here, and still it is
        // m_bTambourineUsed1 that is set.
        EXPECT_TRUE(S().m_bTambourineUsed1);
        EXPECT_FALSE(Visible("u_tambourine2"));
        Seconds(1);
        EXPECT_FALSE(Entry("i_tambourine")->bAccesible) << "one jingle is not enough";
        ASSERT_TRUE(Click("u_tambourine1"));
        ASSERT_TRUE(Click("Target_use_tambourine"));
        Seconds(1);
        EXPECT_TRUE(Entry("i_tambourine")->bAccesible);
    }
}

TEST_F(MusicShop, TheSpotsTalkToPlainClicks)
{
    Enter();
    ASSERT_TRUE(Click("Target_use_trombone"));
    EXPECT_EQ(Line(), "The trombone is missing its sli-i-i-de.");
    ASSERT_TRUE(Click("Target_use_tambourine"));
    EXPECT_EQ(Line(), "This tambourine needs more jingle.");
    ASSERT_TRUE(Click("Target_click_poster"));
    EXPECT_EQ(Line(), "A scheme of assembling a pipe, like Piper's one. May be useful to remember.");
    // In the first search the handle's spot must let clicks through.
    EXPECT_EQ(Prop("Target_use_handle", "IgnoreMouseClicks"), "1");
}

TEST_F(MusicShop, TheFirstListGivesTheFishingLineThenTheShopIsLeft)
{
    Enter();
    FindAll();
    // The state moves on and the reward is there as soon as the last object is marked; only
    // leaving the shop takes the button and some seconds.
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_fishing-line"));
    EXPECT_TRUE(app->HasJournalTask(TScreen_21H1::kPlakatTask));
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_21);
}

TEST_F(MusicShop, EnteredAfterTheBootTheSecondSearchStarts)
{
    Enter(THiddenObjectScene::kBetweenLists);
    EXPECT_EQ(S().m_iCurState, 1) << "not before the boot";
    // The boot's flag is set while the player is outside, because the shop looks at it on entry.
    SwitchTo(STATE_SCREEN_21);
    House().m_bOldBootUsed = true;
    SwitchTo(STATE_SCREEN_21H1);
    EXPECT_EQ(S().m_iCurState, 2);
    // "Klaxon" heads the second list, which shows that the lists were exchanged and not joined.
    EXPECT_EQ(Names().front(), "Klaxon");
    EXPECT_FALSE(Entry("i_flute_tip")->bAccesible);
    Seconds(1);
    ASSERT_TRUE(Click("u_feather"));
    ASSERT_TRUE(Click("Target_use_feather"));
    EXPECT_EQ(Line(), "Could not draw without using ink.");
    // The feather is refused without ink and leaves no flag behind, so the key can be tried right
    // after.
    EXPECT_FALSE(S().m_bFeatherUsed);
    Seconds(1);
    ASSERT_TRUE(Click("u_key"));
    ASSERT_TRUE(Click("Target_use_key"));
    Seconds(1);
    EXPECT_TRUE(Entry("i_flute_tip")->bAccesible);
    FindAll();
    // The second list goes from 2 to 3 and gives the flute tip, one of the two parts that Piper's
    // house needs.
    EXPECT_EQ(S().m_iCurState, 3);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_flute_tip"));
}

TEST_F(MusicShop, TheStreetsDoorFollowsTheShopsWork)
{
    // The door shows only while the shop has work: in state 0 once the knife is taken, in state 1
    // once the boot is used, in state 2 during the search, and no longer in state 3.
    struct Case {
        int state;
        bool knife, boot;
        bool shown;
    };
    const Case cases[] = {{0, false, false, false}, {0, true, false, true}, {1, true, false, false},
                          {1, true, true, true},    {2, true, true, true},  {3, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.knife << c.boot);
        NewGame();
        S().m_iCurState = c.state;
        Scene<TScreen_23>(STATE_SCREEN_23).m_bBluntKnifeTaken = c.knife;
        House().m_bOldBootUsed = c.boot;
        // Past the arrival, so the entry does not play the Piper's run.
        House().m_iCurState = TScreen_21::kPiperRan;
        SwitchTo(STATE_SCREEN_21);
        EXPECT_EQ(Visible("Target_Screen_21_h1"), c.shown);
    }
}

TEST_F(MusicShop, AJingleSavedMidAnimationStillCompletesTheTambourine)
{
    Enter();
    ASSERT_TRUE(Click("u_tambourine1"));
    ASSERT_TRUE(Click("Target_use_tambourine"));
    Seconds(1);
    ASSERT_TRUE(Click("u_tambourine2"));
    ASSERT_TRUE(Click("Target_use_tambourine"));
    // The reload follows the second use at once, in the middle of its animation. The object must
    // still become reachable, or the list could never be finished.
    ASSERT_TRUE(Reload());
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_21H1);
    EXPECT_TRUE(Entry("i_tambourine")->bAccesible);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
