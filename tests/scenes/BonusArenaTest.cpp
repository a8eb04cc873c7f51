// The closed arena and the hideout: the strip and the lock in either order, the lock pick that
// stays in the bar, zoom 1 gone for good (also after a load during the lock's animation), the
// hint that uses its charge at a zoom opener, and the hideout's two lists with the things that
// are out of the picture until their piece is used.
#include "tests/scenes/ArenaSceneTest.h"

#include <algorithm>
#include <set>

namespace gvtest {
namespace {

class ArenaScenes : public ArenaSceneTest {
protected:
    void OpenZoom1()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.8);
        ASSERT_TRUE(Arena().m_bZoom1);
    }
    void PickTheLock()
    {
        OpenZoom1();
        Carry(TScreen_50::kLockPick, "Lock Pick");
        ASSERT_TRUE(Click("z1_Target_lock"));
    }
};

TEST_F(ArenaScenes, TheLockPickOpensTheDoorStaysInTheBarAndZoom1IsGoneForGood)
{
    NewGame();
    Go(STATE_SCREEN_50);
    EXPECT_EQ(MissingData(), "");
    EXPECT_TRUE(Visible("door_lodge_closed"));
    EXPECT_FALSE(Visible("Target_Screen_51"));
    PickTheLock();
    EXPECT_TRUE(Arena().m_bLockPickUsed);
    EXPECT_EQ(Carried(), "");
    // The player cannot close the close-up while the door opens.
    Arena().ShowZoom(1, false, true);
    EXPECT_TRUE(Arena().m_bZoom1);
    Seconds(1.5); // the lock's animation, then the particle tail
    Seconds(3);
    EXPECT_FALSE(Arena().m_bZoom1);
    EXPECT_TRUE(app->Inventory().HasItem(TScreen_50::kLockPick));
    EXPECT_EQ(app->HintWindow().Text().find("It doesn't work here"), std::string::npos);
    EXPECT_FALSE(HasTarget(Arena(), "Target_zoom_1"));
    EXPECT_FALSE(HasTarget(Arena(), "z1_Target_lock"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_FALSE(Visible("door_lodge_closed"));
    EXPECT_TRUE(Visible("Target_Screen_51"));
    ASSERT_TRUE(Click("Target_Screen_51"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_51);
}

TEST_F(ArenaScenes, AReloadDuringTheLockOrItsTailStillClosesZoom1ForGood)
{
    for (double wait : {0.3, 1.3}) {
        SCOPED_TRACE(wait);
        NewGame();
        Go(STATE_SCREEN_50);
        PickTheLock();
        Seconds(wait); // within the lock's animation, then within the particle tail
        ASSERT_TRUE(Reload());
        ASSERT_EQ(app->State(), STATE_SCREEN_50);
        Seconds(5);
        EXPECT_TRUE(Arena().m_bLockPickUsed);
        EXPECT_FALSE(Arena().m_bZoom1);
        EXPECT_FALSE(HasTarget(Arena(), "Target_zoom_1"));
        EXPECT_FALSE(Visible("Target_zoom_1"));
        EXPECT_TRUE(Visible("Target_Screen_51"));
    }
}

TEST_F(ArenaScenes, TheStripTheNoticeAndTheLockAnswerWhateverTheOrder)
{
    NewGame();
    Go(STATE_SCREEN_50);
    OpenZoom1();
    ASSERT_TRUE(Click("z1_Target_lock"));
    EXPECT_EQ(app->HintWindow().Text(), "Locked. I'd better find a way to pick a lock.");
    EXPECT_FALSE(Arena().m_bLockPickUsed);
    ASSERT_TRUE(Click("z1_Target_strip"));
    EXPECT_TRUE(Arena().m_bStripClicked);
    EXPECT_EQ(app->HintWindow().Text(), "Crime scene? No one there? But I am sure Katherine ran to Morvayne's hideout.");
    EXPECT_FALSE(HasTarget(Arena(), "z1_Target_strip"));
    // A wrong item on the lock does nothing of the scene's.
    Carry("inventory_CE_gas-jet", "Gas Jet");
    ASSERT_TRUE(Click("z1_Target_lock"));
    EXPECT_FALSE(Arena().m_bLockPickUsed);
    Seconds(0.5);
    app->GameCursor().AttachWidget(nullptr, 0, false);
    Arena().ShowZoom(1, false, true);
    Seconds(0.8);
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z2_Target_text"));
    EXPECT_EQ(app->HintWindow().Text().rfind("Coliseum is closed after my last visit.", 0), 0u);
    ASSERT_TRUE(Click("z2_brush"));
    Seconds(1.5);
    EXPECT_TRUE(Arena().m_bBrushTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_paintbrush"));
    // The notice stays worth a look: its sparkle shows at the easiest level whatever was taken.
    Arena().ShowZoom(2, false, true);
    Seconds(0.8);
    EXPECT_TRUE(Visible("Particle_zoom_2"));
    EXPECT_TRUE(HasTarget(Arena(), "Target_zoom_2"));

    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_50State", "Screen_50State")),
              (std::vector<std::string>{"version", "m_bZoom1", "m_bZoom2", "m_bBrushTaken", "m_bStripClicked",
                                        "m_bLockPickUsed"}));
    EXPECT_TRUE(Arena().m_bStripClicked && Arena().m_bBrushTaken);
    EXPECT_FALSE(Visible("z2_brush"));
}

TEST_F(ArenaScenes, TheHintUsesItsChargeAtAZoomOpenerAndNotAtAnExit)
{
    struct Case {
        bool strip, lockPickCarried, lockUsed, brush;
        int hideoutState;
        const char* widget;
        bool result;
    };
    const Case cases[] = {
        {false, false, false, false, 0, "Target_zoom_1", true},
        {true, true, false, false, 1, "Target_zoom_1", true},
        {true, false, false, false, 1, "Target_zoom_2", true},
        {true, false, false, true, 0, "Target_Screen_50_h1", false},
        {true, true, true, true, 1, "Target_Screen_50_h1", false}, // the hideout's second list
        {true, true, true, true, 3, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " " + std::to_string(c.hideoutState));
        NewGame();
        Arena().m_bStripClicked = c.strip;
        Arena().m_bLockPickUsed = c.lockUsed;
        Arena().m_bBrushTaken = c.brush;
        Hideout().m_iCurState = c.hideoutState;
        if (c.lockPickCarried)
            GiveItem(TScreen_50::kLockPick, "Lock Pick");
        Go(STATE_SCREEN_50);
        HintRecorder hints;
        Arena().SetHintManager(&hints);
        EXPECT_EQ(Arena().MakeHint(), c.result);
        EXPECT_EQ(hints.first, c.widget);
        EXPECT_EQ(Visible("Target_Screen_50_h1"), c.hideoutState != 3 && !(c.hideoutState == 1 && !c.lockUsed));
    }
    // Inside the door's close-up: the strip, then the lock, then the close control.
    NewGame();
    GiveItem(TScreen_50::kLockPick, "Lock Pick");
    Go(STATE_SCREEN_50);
    OpenZoom1();
    HintRecorder hints;
    Arena().SetHintManager(&hints);
    EXPECT_TRUE(Arena().MakeHint());
    EXPECT_EQ(hints.first, "z1_Target_strip");
    Arena().m_bStripClicked = true;
    hints.Clear();
    EXPECT_TRUE(Arena().MakeHint());
    EXPECT_EQ(hints.first, "z1_Target_lock");
}

TEST_F(ArenaScenes, TheExitsIgnoreClicksWhileAnItemIsCarried)
{
    NewGame();
    Arena().m_bLockPickUsed = true;
    Go(STATE_SCREEN_50);
    Carry("inventory_CE_paintbrush", "CE Paintbrush");
    ASSERT_TRUE(Click("Target_Screen_51"));
    ASSERT_TRUE(Click("Target_Screen_50_h1"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_50);
}

TEST_F(ArenaScenes, TheFirstListHoldsEveryPoolEntryThePicklockAndTheThreeTasks)
{
    NewGame();
    Go(STATE_SCREEN_50H1);
    EXPECT_EQ(MissingData(), "");
    const std::set<std::string> listed = ListedWidgets(Hideout());
    EXPECT_EQ(listed.size(), 12u);
    for (const auto& e : TScreen_50H1::FirstList().pool)
        EXPECT_TRUE(listed.count(e.widget)) << e.widget;
    for (const char* w : {"i_picklock", "i_dragon", "i_6", "i_elephant"})
        EXPECT_TRUE(listed.count(w)) << w;
    // The dragon shows but cannot be found before the rag; "6" and the elephant are not there.
    EXPECT_TRUE(Visible("i_dragon"));
    EXPECT_FALSE(ListEntry(Hideout(), "i_dragon")->bAccesible);
    for (const char* w : {"i_6", "i_elephant"}) {
        EXPECT_FALSE(Visible(w)) << w;
        EXPECT_FALSE(ListEntry(Hideout(), w)->bVisible) << w;
    }
    ASSERT_TRUE(Click("Target_u_6"));
    EXPECT_EQ(app->HintWindow().Text(), "Roman five is very similar to six, only I is missing.");
    ASSERT_TRUE(Click("u_6"));
    ASSERT_TRUE(Click("Target_u_6"));
    const auto* six = ListEntry(Hideout(), "i_6");
    EXPECT_TRUE(six->bAccesible && six->bVisible && !six->bHasDependency);
    EXPECT_TRUE(Visible("i_6"));
    EXPECT_FALSE(Visible("i_elephant"));
    // A reload keeps what the use showed and what it did not.
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_TRUE(Visible("i_6"));
    EXPECT_FALSE(Visible("i_elephant"));
    // Found, it flies to the list in sight like any other thing.
    ASSERT_TRUE(Click("i_6"));
    Seconds(0.2);
    Hideout().UpdateParticles(); // a refresh while it flies
    EXPECT_TRUE(ListEntry(Hideout(), "i_6")->bVisible);
    Seconds(3);
    EXPECT_TRUE(ListEntry(Hideout(), "i_6")->bFound);
}

TEST_F(ArenaScenes, TheHintPointsAtAPieceAndItsPlaceNeverAtAThingOutOfThePicture)
{
    NewGame();
    Go(STATE_SCREEN_50H1);
    // Everything in the picture found: what is left needs its piece first.
    for (auto& e : Hideout().HiddenObjects())
        for (auto& s : e.sub)
            if (s.bAccesible && s.bVisible)
                s.bFound = true;
    Hideout().RefreshObjectWidgets();
    HintRecorder hints;
    Hideout().SetHintManager(&hints);
    EXPECT_TRUE(Hideout().MakeHint());
    hxWidget* rag = Widget("u_rag");
    ASSERT_NE(rag, nullptr);
    EXPECT_GE(hints.x, int(rag->GetLeft()));
    EXPECT_LE(hints.x, int(rag->GetLeft()) + rag->GetWidth());
    EXPECT_GE(hints.y, int(rag->GetTop()));
    EXPECT_LE(hints.y, int(rag->GetTop()) + rag->GetHeight());
}

TEST_F(ArenaScenes, TheSecondListWaitsForTheLockAndGivesTheGasJet)
{
    NewGame();
    Go(STATE_SCREEN_50H1);
    Hideout().CheatComplete();
    EXPECT_EQ(Hideout().m_iCurState, THiddenObjectScene::kBetweenLists);
    EXPECT_TRUE(app->Inventory().HasItem(TScreen_50::kLockPick));
    Go(STATE_SCREEN_50);
    EXPECT_FALSE(Visible("Target_Screen_50_h1"));
    Go(STATE_SCREEN_50H1);
    EXPECT_TRUE(Hideout().HiddenObjects().empty());
    std::vector<int> visited;
    EXPECT_FALSE(Hideout().HasPendingActions(visited));

    // The arena's record was saved as it was left: the lock is picked there.
    TiXmlElement* arena = SavedRecord("Screen_50State", "Screen_50State");
    ASSERT_NE(arena, nullptr);
    arena->SetAttribute("m_bLockPickUsed", "1");
    Go(STATE_SCREEN_50);
    ASSERT_TRUE(Arena().m_bLockPickUsed);
    EXPECT_TRUE(Visible("Target_Screen_50_h1"));
    Go(STATE_SCREEN_50H1);
    ASSERT_EQ(Hideout().m_iCurState, THiddenObjectScene::kSecondList);
    const std::set<std::string> listed = ListedWidgets(Hideout());
    EXPECT_EQ(listed.size(), 12u);
    int kept = 0;
    for (const auto& e : TScreen_50H1::SecondList().pool)
        kept += int(listed.count(e.widget));
    EXPECT_EQ(kept, 9);
    for (const char* w : {"i_gas-jet", "i_tic-tac-toe", "i_picture-card"})
        EXPECT_TRUE(listed.count(w)) << w;
    EXPECT_FALSE(Visible("i_tic-tac-toe"));
    EXPECT_FALSE(Visible("i_picture-card"));
    EXPECT_TRUE(HasTarget(Hideout(), "Target_u_nail"));
    EXPECT_FALSE(HasTarget(Hideout(), "Target_u_rag"));
    ASSERT_TRUE(Click("u_nail"));
    ASSERT_TRUE(Click("Target_u_nail"));
    EXPECT_TRUE(Visible("i_tic-tac-toe"));
    Hideout().CheatComplete();
    EXPECT_EQ(Hideout().m_iCurState, THiddenObjectScene::kListsDone);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_gas-jet"));
    EXPECT_EQ(ChildNames(SavedRecord("Screen_50H1State", "Screen_50H1State")).back(), "HiddenObjectGame");
}

} // namespace
} // namespace gvtest
