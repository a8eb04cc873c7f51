// The closed shop, the shop front with the cat and the shop's hidden objects: the scissors free
// the sausage, the sausage frees the gloves, the way into the shop shows exactly while the shop
// has work, and the shop's two lists with their rewards.
#include "localisation/LocTable.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_42.h"
#include "scenes/bonus/Screen_42H1.h"
#include "scenes/bonus/Screen_46.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <set>

namespace gvtest {
namespace {

// Plays the shop's part of the story through three scenes that share one game: the street, the
// shop front and the shop itself. The tests click widgets by name and then read the result from
// scene flags, the inventory, the hint window and the target lists. Some play the chain step by
// step, while others write the scene's state fields directly and only then enter, because what is
// shown or listed is checked after the entry. NewGame comes first in each test and each repeated
// case, so that no progress carries over.
class ShopStreet : public SceneTest {
protected:
    TScreen_46& Street() { return Scene<TScreen_46>(STATE_SCREEN_46); }
    TScreen_42& Front() { return Scene<TScreen_42>(STATE_SCREEN_42); }
    TScreen_42H1& Shop() { return Scene<TScreen_42H1>(STATE_SCREEN_42H1); }

    void Go(int state)
    {
        SwitchTo(state);
        Seconds(0.8);
    }
    // Searches the scene's own target list rather than the screen, so it answers whether a spot is
    // still active and not whether its widget is drawn.
    bool HasTarget(THiddenObjectGame& scene, const std::string& name)
    {
        const auto& t = scene.Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    std::set<std::string> Listed() { return ListedWidgets(Shop()); }
    // How many of the list's pool made it into the list shown.
    int PoolKept(const THiddenObjectScene::TFindList& list)
    {
        // The set holds a name once, so each pool entry adds 0 or 1 to the count.
        const std::set<std::string> listed = Listed();
        int n = 0;
        for (const auto& e : list.pool)
            n += int(listed.count(e.widget));
        return n;
    }
};

TEST_F(ShopStreet, TheScissorsFreeTheSausageAndTheSausageFreesTheGloves)
{
    NewGame();
    Go(STATE_SCREEN_46);
    EXPECT_EQ(MissingData(), "");
    // The first click is made before the scissors are carried: it only brings the line, and the
    // spot must survive it for the second click to use.
    ASSERT_TRUE(Click("Target_use_scissors"));
    EXPECT_EQ(app->HintWindow().Text(), "How tightly packed. I'd better cut this ribbon with something.");
    Carry("inventory_CE_scissors", "Scissors");
    ASSERT_TRUE(Click("Target_use_scissors"));
    EXPECT_TRUE(Street().m_bScissorsUsed);
    EXPECT_FALSE(HasTarget(Street(), "Target_use_scissors"));
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_scissors"));
    Seconds(1);
    EXPECT_TRUE(Visible("Particle_sausage"));
    ASSERT_TRUE(Click("sausage"));
    Seconds(1.5);
    EXPECT_TRUE(Street().m_bSausageTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_sausage"));

    // Leaves by the street's own spot instead of Go, so the way to the shop front is tested as
    // well.
    ASSERT_TRUE(Click("Target_Screen_42"));
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_42);
    Seconds(0.8);
    EXPECT_EQ(MissingData(), "");
    Carry("inventory_CE_sausage", "Sausage");
    ASSERT_TRUE(Click("Target_use_sausage"));
    EXPECT_TRUE(Front().m_bSausageUsed);
    EXPECT_FALSE(HasTarget(Front(), "Target_use_sausage"));
    EXPECT_FALSE(Visible("Target_use_sausage") && HasTarget(Front(), "Target_use_sausage"));
    Seconds(1.2);
    ASSERT_TRUE(Click("rubber_gloves"));
    Seconds(1.5);
    EXPECT_TRUE(Front().m_bRubberGlovesTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_rubber_gloves"));
}

TEST_F(ShopStreet, TheCatsLineIsLookedUpWithItsCodePageNote)
{
    NewGame();
    Go(STATE_SCREEN_42);
    ASSERT_TRUE(Click("Target_use_sausage"));
    const std::string line = app->HintWindow().Text();
    EXPECT_EQ(line, TScreen_42::kCatLine);
    // The bytes are written as escapes so that the match does not depend on the encoding of this
    // source. The space after the last one also ends the escape, since the c of click would be
    // read as a hex digit.
    EXPECT_NE(line.find("?!     +\xE0\xED\xE8\xEC\xE0\xF6\xE8\xFF click_cat.xml"), std::string::npos);
    // The result is an index into the table, so a value below the table's size means an entry was
    // found.
    EXPECT_LT(LocFindEntryNode(TScreen_42::kCatLine, "screen_42_msg"), gLocTable.entries.size());
    // The portrait's line comes whatever is carried.
    Carry("inventory_CE_sausage", "Sausage");
    ASSERT_TRUE(Click("Target_info_painting"));
    // rfind with position 0 can match only at the start, which makes this a test of the line's
    // beginning.
    EXPECT_EQ(app->HintWindow().Text().rfind("It seems that somebody put a portrait", 0), 0u);
}

TEST_F(ShopStreet, TheWayIntoTheShopShowsExactlyWhileTheShopHasWork)
{
    struct Case {
        int shopState;
        bool sausageTaken;
        bool shown;
    };
    // Only in state 1 does the sausage decide: {1, false} hides the way and {1, true} shows it.
    // States 0 and 2 show it without the sausage, and 3 hides it even with the sausage taken.
    const Case cases[] = {
        {0, false, true}, {1, false, false}, {1, true, true}, {2, false, true}, {3, true, false},
    };
    for (int difficulty : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(difficulty) + " " + std::to_string(c.shopState) + " " +
                         std::to_string(c.sausageTaken));
            NewGame(difficulty);
            Shop().m_iCurState = c.shopState;
            Street().m_bSausageTaken = c.sausageTaken;
            Go(STATE_SCREEN_42);
            EXPECT_EQ(Visible("Target_Screen_42_h1"), c.shown);
            // The particle marks the way only at difficulty 1; at 2 the spot shows without it.
            EXPECT_EQ(Visible("Particle_Screen_42_h1"), c.shown && difficulty == 1);
            HintRecorder hints;
            Front().SetHintManager(&hints);
            // MakeHint returns false in both cases, so the recorder's first name is what tells a
            // hint towards the shop from no hint.
            EXPECT_FALSE(Front().MakeHint());
            EXPECT_EQ(hints.first, c.shown ? "Target_Screen_42_h1" : "");
        }
    }
}

TEST_F(ShopStreet, TheFirstListIsNineOfTwelveWithTheShipAndTheTwoTasks)
{
    NewGame();
    Go(STATE_SCREEN_42H1);
    const std::set<std::string> listed = Listed();
    EXPECT_EQ(listed.size(), 12u);
    // Nine kept from the pool and the three names checked below make up the 12 listed.
    EXPECT_EQ(PoolKept(TScreen_42H1::FirstList()), 9);
    for (const char* w : {"i_ship", "i_scissors", "i_photo"})
        EXPECT_TRUE(listed.count(w)) << w;
    // The photo's piece on the scissors' place is a plain click there: the place answers.
    ASSERT_TRUE(Click("u_photo"));
    ASSERT_TRUE(Click("Target_u_scissors"));
    EXPECT_EQ(app->HintWindow().Text(), "And where is the second half of the scissors?");
    // Empties the cursor of the photo's piece, so that the next click picks up u_scissors with
    // nothing in hand.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    Seconds(0.5);
    // The scissors' second half frees the scissors.
    ASSERT_TRUE(Click("u_scissors"));
    ASSERT_TRUE(Click("Target_u_scissors"));
    for (const auto& e : Shop().HiddenObjects())
        for (const auto& s : e.sub)
            if (s.widgetName == "i_scissors") {
                EXPECT_TRUE(s.bAccesible);
                EXPECT_FALSE(s.bHasDependency);
            }
    ASSERT_TRUE(Click("Target_u_photo"));
    EXPECT_EQ(app->HintWindow().Text(), "A picture is torn, maybe I could find a missing piece?");
}

TEST_F(ShopStreet, BetweenTheListsTheShopWaitsForTheSausageThenGivesTheOrnateHandleAlways)
{
    NewGame();
    Go(STATE_SCREEN_42H1);
    Shop().CheatComplete();
    EXPECT_EQ(Shop().m_iCurState, THiddenObjectScene::kBetweenLists);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_scissors"));
    Go(STATE_SCREEN_42);
    // Coming back without the sausage must not start the second list: the shop stays empty, gives
    // no hint and reports nothing pending.
    Go(STATE_SCREEN_42H1);
    EXPECT_TRUE(Shop().HiddenObjects().empty());
    HintRecorder hints;
    Shop().SetHintManager(&hints);
    EXPECT_FALSE(Shop().MakeHint());
    std::vector<int> visited;
    EXPECT_FALSE(Shop().HasPendingActions(visited));

    // The handle is the reward whether or not its entry survived the thinning.
    bool sawThinnedAway = false;
    // Which pool entries are kept varies from game to game, so new games are started, 40 at most,
    // until one leaves the handle off the list.
    for (int attempt = 0; attempt < 40 && !sawThinnedAway; ++attempt) {
        NewGame();
        Shop().m_iCurState = THiddenObjectScene::kBetweenLists;
        Street().m_bSausageTaken = true;
        Go(STATE_SCREEN_42H1);
        // With the sausage taken, the entry itself moves the shop from between the lists to the
        // second one.
        ASSERT_EQ(Shop().m_iCurState, THiddenObjectScene::kSecondList);
        const std::set<std::string> listed = Listed();
        ASSERT_EQ(listed.size(), 12u);
        EXPECT_EQ(PoolKept(TScreen_42H1::SecondList()), 10);
        EXPECT_TRUE(listed.count("i_4") && listed.count("i_bone"));
        EXPECT_TRUE(HasTarget(Shop(), "Target_u_rag"));
        EXPECT_FALSE(HasTarget(Shop(), "Target_u_scissors"));
        // A game that lists the handle cannot show that the reward is independent of the list, so
        // it is passed over.
        if (listed.count("i_ornate_handle"))
            continue;
        sawThinnedAway = true;
        Shop().CheatComplete();
        EXPECT_EQ(Shop().m_iCurState, THiddenObjectScene::kListsDone);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_ornate_handle"));
    }
    // Without this the test could pass with the reward never checked, if all 40 games had listed
    // the handle.
    EXPECT_TRUE(sawThinnedAway);
}

} // namespace
} // namespace gvtest
