// The well's hidden objects: the two lists of twelve, the task entries marked only at the
// easiest level, the mirror, the chalk and the basket, the rewards before the found window's
// OK and the return after it, the second list waiting for the hall's torch, and the
// developer key.
#include "scenes/castle/Screen_34H1.h"
#include "scenes/castle/Screen_35.h"
#include "tests/scenes/CastleTest.h"

#include <cstdlib>
#include <set>

namespace gvtest {
namespace {

// Plays the well's two hidden object lists, with state read from the list entries, the targets and
// the inventory. The first list must be finished before the second can come, and the second also
// needs the torch flag of TScreen_35, which TakeHallTorch sets directly. The list is chosen when
// the scene is entered, so tests that change the flag go out and come in again. CheatComplete
// finishes the current list where the single finds do not matter.
class WellObjects : public CastleTest {
protected:
    TScreen_34H1& S() { return Scene<TScreen_34H1>(STATE_SCREEN_34H1); }
    void Enter(int difficulty = 1) { EnterScene(STATE_SCREEN_34H1, difficulty); }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        // Each entry becomes its name and its number of objects, so one comparison covers names,
        // order and counts: Lily with four flowers reads "Lily/4".
        for (const auto& e : S().HiddenObjects())
            out.push_back(e.displayName + "/" + std::to_string(e.sub.size()));
        return out;
    }
    const THiddenObjectGame::SubObject* Entry(const std::string& widget) { return ListEntry(S(), widget); }
    // The first list done and its window closed: back in the well.
    void FinishFirstList()
    {
        S().CheatComplete();
        // The return to the well starts from this OK, not from the completed list. The wait after
        // it covers the two-second delay and the change of scene.
        ASSERT_TRUE(Click("sof_ok"));
        Seconds(3.5);
        ASSERT_EQ(app->State(), STATE_SCREEN_34);
    }
    void TakeHallTorch() { Scene<TScreen_35>(STATE_SCREEN_35).m_bTorchlightTaken = true; }
};

TEST_F(WellObjects, TheFirstListHoldsTheWholePoolAndItsThreeTasks)
{
    Enter();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Horse/1", "Saturn/1", "Faun/1", "Heart/1", "Horn/1", "Pearl/1",
                                                   "Pyramid/1", "Snail/1", "Star/1", "Lily/4", "Grappling Hook/1",
                                                   "Mouse/1"}));
    for (const char* flower : {"i_lily1", "i_lily2", "i_lily3"})
        EXPECT_TRUE(Entry(flower)->bAccesible) << flower;
    // These three need a task done first: the chalk for the fourth flower, the hook and the
    // basket. The other three flowers can be taken from the start.
    for (const char* locked : {"i_lily4", "i_grappling_hook", "i_mouse"})
        EXPECT_FALSE(Entry(locked)->bAccesible) << locked;
    EXPECT_EQ(MissingData(), "");
}

TEST_F(WellObjects, TaskEntriesAreMarkedOnlyAtTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        // The mark belongs to the whole Lily entry, so i_lily1 carries it although that flower
        // itself is free to take.
        for (const char* w : {"i_lily1", "i_lily4", "i_grappling_hook", "i_mouse"})
            EXPECT_EQ(Entry(w)->bHasDependency, difficulty == 1) << w;
        EXPECT_FALSE(Entry("i_horse")->bHasDependency);
    }
}

TEST_F(WellObjects, TheChalkWaitsForTheMirrorsLightAndThenFreesTheLastFlower)
{
    Enter();
    ASSERT_TRUE(Click("Target_use_chalk"));
    EXPECT_EQ(Line(), "Too dark... If only I could somehow reflect light here.");
    ASSERT_TRUE(Click("u_chalk"));
    ASSERT_TRUE(Click("Target_use_chalk"));
    EXPECT_EQ(Line(), "Too dark - I don't see what I am drawing.");
    // The try in the dark costs nothing: the chalk stays in hand and the target stays. Drop is
    // then needed so that the next click on the target is made with an empty hand.
    EXPECT_EQ(Carried(), "u_chalk");
    EXPECT_TRUE(HasTarget("Target_use_chalk"));
    EXPECT_FALSE(Entry("i_lily4")->bAccesible);
    Drop();
    ASSERT_TRUE(Click("Target_click_mirror"));
    EXPECT_TRUE(S().m_bMirrorClicked);
    ASSERT_TRUE(Click("Target_use_chalk"));
    EXPECT_EQ(Line(), "Half finished chalk drawing of lily...");
    ASSERT_TRUE(Click("u_chalk"));
    ASSERT_TRUE(Click("Target_use_chalk"));
    EXPECT_TRUE(Entry("i_lily4")->bAccesible);
    // Finishing the drawing clears the mark on the flowers that were free before as well as on the
    // last one.
    for (const char* flower : {"i_lily1", "i_lily4"})
        EXPECT_FALSE(Entry(flower)->bHasDependency) << flower;
    EXPECT_FALSE(HasTarget("Target_use_chalk"));

    ASSERT_TRUE(Click("Target_click_basket"));
    EXPECT_TRUE(Entry("i_mouse")->bAccesible);
    EXPECT_FALSE(Entry("i_mouse")->bHasDependency);
    ASSERT_TRUE(Click("u_grappling_hook"));
    ASSERT_TRUE(Click("Target_use_grappling_hook"));
    EXPECT_TRUE(Entry("i_grappling_hook")->bAccesible);
}

TEST_F(WellObjects, TheRewardComesBeforeTheOkAndTheReturnTwoSecondsAfterIt)
{
    Enter();
    // The loop runs over a copy, so changes that the finds make to the scene's list cannot disturb
    // it. Finds are counted per object: Lily takes four calls, with i from 0 to 3.
    for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(S().HiddenObjects()))
        for (int i = 0; i < int(e.sub.size()); ++i)
            S().SetHiddenObjectFound(e.displayName, i);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(Has("inventory_grappling_hook"));
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_34H1) << "the return waits for the OK";
    ASSERT_TRUE(Click("sof_ok"));
    // Just short of the two seconds, the scene must still be there. The next wait leaves room for
    // the change of scene.
    Seconds(1.9);
    EXPECT_EQ(app->State(), STATE_SCREEN_34H1);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_34);
}

TEST_F(WellObjects, BeforeTheHallsTorchTheWellHasNothingLeftThenTheSecondListOnce)
{
    Enter();
    FinishFirstList();
    std::vector<int> visited;
    EXPECT_FALSE(S().HasPendingActions(visited));
    SwitchTo(STATE_SCREEN_34H1);
    EXPECT_TRUE(S().HiddenObjects().empty());
    HintRecorder hints;
    EXPECT_FALSE(Hint(hints));

    TakeHallTorch();
    // The query adds to this vector, so it is emptied to let the second query start as the first
    // did.
    visited.clear();
    EXPECT_TRUE(S().HasPendingActions(visited));
    // A fixed seed for std::rand, set before the entry that draws the list, keeps the run
    // repeatable.
    std::srand(7);
    SwitchTo(STATE_SCREEN_34);
    SwitchTo(STATE_SCREEN_34H1);
    EXPECT_EQ(S().m_iCurState, THiddenObjectScene::kSecondList);
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 12u);
    int pool = 0;
    // Counts the listed entries that come from the pool. Eight drawn ones and the four fixed tasks
    // at the end make the twelve.
    for (const auto& e : TScreen_34H1::SecondList().pool)
        for (const std::string& listed : entries)
            pool += listed == std::string(e.displayName) + "/1";
    EXPECT_EQ(pool, 8);
    EXPECT_EQ(std::vector<std::string>(entries.end() - 4, entries.end()),
              (std::vector<std::string>{"Crowbar/1", "Cat/1", "Watch/1", "Boat/1"}));
    EXPECT_FALSE(HasTarget("Target_use_chalk"));
    EXPECT_TRUE(HasTarget("Target_use_cat"));
    SwitchTo(STATE_SCREEN_34);
    SwitchTo(STATE_SCREEN_34H1); // built once: the same draw comes back
    EXPECT_EQ(Entries(), entries);

    S().CheatComplete();
    EXPECT_EQ(S().m_iCurState, THiddenObjectScene::kListsDone);
    EXPECT_TRUE(Has("inventory_crowbar"));
}

TEST_F(WellObjects, TheDeveloperKeyInTheFirstListCompletesOnlyIt)
{
    NewGame();
    // Set before the scene is first entered, so a completion that ran on into the second list
    // would show up as a crowbar.
    TakeHallTorch(); // even with the second list's rule met
    SwitchTo(STATE_SCREEN_34H1);
    Seconds(1);
    S().CheatComplete();
    EXPECT_EQ(S().m_iCurState, THiddenObjectScene::kBetweenLists);
    EXPECT_TRUE(Has("inventory_grappling_hook"));
    EXPECT_FALSE(Has("inventory_crowbar"));
}

TEST_F(WellObjects, TheRecordHoldsTheTwoClicksAndTheTaskAnimations)
{
    Enter();
    SwitchTo(STATE_SCREEN_34);
    TiXmlElement* r = SavedRecord("Screen_34H1State", "Screen_34H1State");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(AttributeNames(r), (std::vector<std::string>{"version", "m_bBasketClicked", "m_bMirrorClicked"}));
    // The second list's animations, such as use_cat, have their place in the record even while the
    // first list is being played.
    EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"click_basket", "click_mirror", "use_grappling_hook",
                                                       "use_chalk", "use_cat", "use_watch", "use_sail",
                                                       "HiddenObjectGame"}));
}

} // namespace
} // namespace gvtest
