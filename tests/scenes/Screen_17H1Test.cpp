// The cellar's hidden objects: the pending rule, the first list's twelve entries, the mended
// entries that wait for their pieces, the second list built after the tile puzzle and kept
// through a save, and the two rewards with their returns to the cellar.
#include "scenes/lodge/Screen_17.h"
#include "scenes/lodge/Screen_17H1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <set>

namespace gvtest {
namespace {

class CellarObjects : public SceneTest {
protected:
    TScreen_17H1& S() { return Scene<TScreen_17H1>(STATE_SCREEN_17H1); }

    void Enter()
    {
        SwitchTo(STATE_SCREEN_17H1);
        Seconds(0.8);
    }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> names;
        for (const auto& h : S().HiddenObjects())
            names.push_back(h.displayName);
        return names;
    }
    const THiddenObjectGame::THiddenObject* Entry(const std::string& name)
    {
        for (const auto& h : S().HiddenObjects())
            if (h.displayName == name)
                return &h;
        return nullptr;
    }
    bool Found(const std::string& name)
    {
        const THiddenObjectGame::THiddenObject* e = Entry(name);
        return e && std::all_of(e->sub.begin(), e->sub.end(), [](const auto& s) { return s.bFound; });
    }
    bool Pending()
    {
        std::vector<int> visited;
        return S().HasPendingActions(visited);
    }
    void FindAll()
    {
        std::vector<std::string> widgets;
        for (const auto& h : S().HiddenObjects())
            for (const auto& s : h.sub)
                if (!s.bFound)
                    widgets.push_back(s.widgetName);
        for (const std::string& w : widgets) {
            ASSERT_TRUE(Click(w));
            Seconds(3);
        }
    }
    void Mend(const std::string& piece)
    {
        ASSERT_TRUE(Click("u_" + piece));
        ASSERT_TRUE(Click("Target_use_" + piece));
        Seconds(0.6);
    }
};

TEST_F(CellarObjects, TheFirstListIsPendingOnlyOnceTheCellarsScissorsWereUsed)
{
    NewGame();
    EXPECT_FALSE(Pending());
    Scene<TScreen_17>(STATE_SCREEN_17).m_bScissorsUsed = true;
    EXPECT_TRUE(Pending());
    S().m_iCurState = TScreen_17H1::kBetweenLists;
    EXPECT_FALSE(Pending()); // the tile puzzle is not solved
    app->GetScene(STATE_SCREEN_17P1)->m_iCurState = 2;
    EXPECT_TRUE(Pending());
}

TEST_F(CellarObjects, TheFirstListAlwaysHoldsTheSameTwelveAndMendedOnesWaitForTheirPieces)
{
    for (int visit = 0; visit < 2; ++visit) {
        NewGame();
        Enter();
        const std::vector<std::string> expected = {"Bracelet", "Bust",       "Button",        "Canine",
                                                   "Coin",     "Dice",       "Scraper",       "Stone Doll",
                                                   "Shaving Brush", "Seal",  "Fresco",        "Magnifier"};
        std::vector<std::string> names = Entries();
        std::vector<std::string> sortedNames = names, sortedExpected = expected;
        std::sort(sortedNames.begin(), sortedNames.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedNames, sortedExpected);
    }
    EXPECT_EQ(Entry("Dice")->sub.size(), 2u);
    ASSERT_TRUE(Click("i_dice_1"));
    Seconds(3); // the object's flight to the list
    EXPECT_FALSE(Found("Dice"));
    ASSERT_TRUE(Click("i_seal")); // not mended yet: nothing happens
    Seconds(3); // the object's flight to the list
    EXPECT_FALSE(Found("Seal"));
    ASSERT_TRUE(Click("Target_use_seal"));
    EXPECT_EQ(app->HintWindow().Text(), "I'd better return a head to this seal.");
    Mend("seal");
    EXPECT_TRUE(Entry("Seal")->sub[0].bAccesible);
    EXPECT_FALSE(Entry("Seal")->sub[0].bHasDependency);
    ASSERT_TRUE(Click("i_seal"));
    Seconds(3); // the object's flight to the list
    EXPECT_TRUE(Found("Seal"));
    ASSERT_TRUE(Click("i_dice_2"));
    Seconds(3); // the object's flight to the list
    EXPECT_TRUE(Found("Dice"));
}

TEST_F(CellarObjects, BothStagesGiveTheirRewardAndReturnToTheCellarAfterTheFoundWindow)
{
    NewGame();
    Enter();
    for (const char* piece : {"stone_doll", "shaving-brush", "seal", "fresco", "magnifier"})
        Mend(piece);
    FindAll();
    EXPECT_EQ(S().m_iCurState, TScreen_17H1::kBetweenLists);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_scraper"));
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_17H1); // the window waits for its OK
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_17H1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_17);

    // Back in state 1 before the puzzle is solved: nothing to find.
    Enter();
    EXPECT_TRUE(Entries().empty());
    app->GetScene(STATE_SCREEN_17P1)->m_iCurState = 2;
    SwitchTo(STATE_SCREEN_17);
    Enter();
    ASSERT_EQ(S().m_iCurState, TScreen_17H1::kSecondList);
    const std::vector<std::string> drawn = Entries();
    ASSERT_EQ(drawn.size(), 12u);
    const std::set<std::string> pool = {"Coliseum", "Comb", "Copper Mirror", "Crown of Thorns", "Feather", "Gladiators",
                                        "Jug", "Laurel Wreath", "Mask", "Ring", "Wheel"};
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [&](const std::string& n) { return pool.count(n) > 0; }), 7);
    ASSERT_TRUE(Reload());
    Seconds(1);
    EXPECT_EQ(Entries(), drawn);
    for (const char* piece : {"rabbit", "roma", "scissors", "5"})
        Mend(piece);
    FindAll();
    EXPECT_EQ(S().m_iCurState, TScreen_17H1::kListsDone);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_lodge_amulet"));
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(3.5); // the delay and the fade-out
    EXPECT_EQ(app->State(), STATE_SCREEN_17);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
