// The poster stand: its list of twelve, the pin that frees the "6" and the skull, the
// completion with the pin and the return, and when the theatre square offers it.
#include "scenes/firstcity/Screen_08.h"
#include "scenes/firstcity/Screen_08H1.h"
#include "tests/scenes/SceneTest.h"

#include <set>

namespace gvtest {
namespace {

// Checks the hidden-object scene at the poster stand: which entries it lists, how finding the pin
// opens two others, and how the last find ends it. Tests read the list both from the scene's
// entries and from the HOList_Item widgets the player sees. Find() clicks through the ordinary
// input path, while the completion test marks entries directly. The last test does not enter the
// scene at all and asks it just whether it has something to offer.
class PosterStand : public SceneTest {
protected:
    TScreen_08H1& S() { return Scene<TScreen_08H1>(STATE_SCREEN_08H1); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_08H1);
        Seconds(1.2);
    }
    std::set<std::string> Listed() { return ListedWidgets(S()); }
    const THiddenObjectGame::SubObject* Entry(const std::string& widget) { return ListEntry(S(), widget); }
    // The colour of the find-list line of an entry ("" when the list lacks it).
    std::string ListColour(const std::string& text)
    {
        // The line's position is not known beforehand, so all twelve text widgets are searched and
        // the colour comes from the one whose text matches.
        for (int i = 1; i <= 12; ++i)
            if (Prop("HOList_Item" + std::to_string(i), "Text") == text)
                return Prop("HOList_Item" + std::to_string(i), "Color");
        return "";
    }
    // Waits out the find's animation and does not check that anything was found, so it also serves
    // for clicks that must have no effect.
    void Find(const std::string& widget)
    {
        ASSERT_TRUE(Click(widget));
        Seconds(3);
    }
};

TEST_F(PosterStand, EveryGameListsNineOfThePoolThePinTheSixAndTheSkullKeptAcrossASave)
{
    Enter();
    const std::set<std::string> listed = Listed();
    EXPECT_EQ(listed.size(), 12u);
    int pool = 0;
    // count() on a set is 0 or 1, so the sum is the number of pool entries listed: 9 of them and
    // the 3 fixed ones make 12.
    for (const auto& e : TScreen_08H1::List().pool)
        pool += int(listed.count(e.widget));
    EXPECT_EQ(pool, 9);
    for (const char* w : {"i_pin", "i_6", "i_skull"})
        EXPECT_TRUE(listed.count(w)) << w;
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_08H1);
    Seconds(1.2);
    // Sets are compared, so the same entries must return but their order on the list is left open.
    EXPECT_EQ(Listed(), listed);
}

TEST_F(PosterStand, TheSixAndTheSkullWaitForThePinAndAreMarkedOnlyAtTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        for (const char* w : {"i_6", "i_skull"}) {
            ASSERT_NE(Entry(w), nullptr);
            // The two flags do different work: bAccesible blocks the find at all three levels,
            // while bHasDependency is set at level 1 alone and goes with the marked colour.
            EXPECT_EQ(Entry(w)->bHasDependency, difficulty == 1) << w;
            EXPECT_FALSE(Entry(w)->bAccesible) << w;
        }
        // Both sides are true or both false: the skull has this colour at level 1 and another at
        // levels 2 and 3. The message prints the colour found.
        EXPECT_EQ(ListColour("Skull") == "0xffffff00", difficulty == 1) << ListColour("Skull");
        Find("i_6"); // before the pin: nothing is found
        EXPECT_FALSE(Entry("i_6")->bFound);
        Find(TScreen_08H1::kPin);
        EXPECT_TRUE(S().m_bPosterClicked);
        for (const char* w : {"i_6", "i_skull"}) {
            // Finding the pin clears the mark and opens both entries, whatever the level.
            EXPECT_FALSE(Entry(w)->bHasDependency) << w;
            EXPECT_TRUE(Entry(w)->bAccesible) << w;
        }
        Find("i_6");
        EXPECT_TRUE(Entry("i_6")->bFound);
    }
}

TEST_F(PosterStand, TheLastFindGivesThePinAndReturnsTwoSecondsAfterTheWindow)
{
    Enter();
    Find(TScreen_08H1::kPin);
    // The loop runs over a copy of the entries, so changes the scene makes to its own list while
    // they are marked cannot upset the iteration.
    for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(S().HiddenObjects()))
        S().SetHiddenObjectFound(e.displayName, 0);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_pin"));
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    ASSERT_TRUE(Click("sof_ok"));
    // Just short of two seconds the stand must still be showing; the next wait covers the rest and
    // the change of scene.
    Seconds(1.9);
    EXPECT_EQ(app->State(), STATE_SCREEN_08H1);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_08);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(PosterStand, OfferedOnlyWhileOpenAndOnceTheMannequinsCodeIsKnown)
{
    NewGame();
    std::vector<int> visited;
    EXPECT_FALSE(S().HasPendingActions(visited));
    // The scene adds its number to visited even when it answers no.
    EXPECT_EQ(visited, std::vector<int>{1081});
    app->AddJournalTask(TScreen_08H1::kCodeTask);
    visited.clear();
    EXPECT_TRUE(S().HasPendingActions(visited));
    EXPECT_FALSE(S().HasPendingActions(visited)); // listed already
    S().m_iCurState = 1;
    // Cleared again, since with 1081 still listed the answer would be no for that reason and would
    // say nothing about state 1.
    visited.clear();
    EXPECT_FALSE(S().HasPendingActions(visited));
}

} // namespace
} // namespace gvtest
