// The luggage hidden-object scene on its real layout: the drawn lists of both visits, the
// rewards and the way back, the actions that free the locked objects, the tutorial and the
// hints and pending-work answers.
#include "game/ui/TutorialWindow.h"
#include "platform/Random.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_02H1.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <map>
#include <set>

namespace gvtest {
namespace {

// Plays the hidden-object scene through its two visits, entering it from the corridor and finding
// objects by clicks or, to finish a list quickly, by calling the scene directly. The stage in
// m_iCurState decides what an entry does: draw or restore a list, start the second visit, or send
// the player back. The corridor's m_bTrailer2Shown has to be set before the second visit can
// begin, so many tests write it by hand. LuggageActions starts inside the first visit without the
// tutorial, and LuggageTutorial starts there with it. Locked objects are listed from the start but
// can be found only after an action on the picture has freed them.
class Luggage : public SceneTest {
protected:
    TScreen_02H1& Scene() { return SceneTest::Scene<TScreen_02H1>(STATE_SCREEN_02H1); }
    TScreen_02& Corridor() { return SceneTest::Scene<TScreen_02>(STATE_SCREEN_02); }

    // The widgets of the listed objects.
    std::set<std::string> Listed() { return ListedWidgets(Scene()); }
    // Null when the widget is not on the current list, so a caller that is not sure of it has to
    // check before reading the flags.
    const THiddenObjectGame::SubObject* Entry(const std::string& widget) { return ListEntry(Scene(), widget); }
    // The result is sorted by widget name, not in the order of the table. A loop that takes the
    // first match therefore gets the first by name.
    static std::set<std::string> Widgets(const std::vector<TScreen_02H1::TFindEntry>& list)
    {
        std::set<std::string> out;
        for (const auto& e : list)
            out.insert(e.widget);
        return out;
    }
    // Enters the luggage from the corridor.
    void EnterLuggage()
    {
        SwitchTo(STATE_SCREEN_02H1);
        Seconds(1.2); // the fade-in
    }
};

TEST_F(Luggage, FirstVisitListsFourOfTheSixPoolObjectsTheLockedOnesAndTheFlower)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
    const auto& first = TScreen_02H1::FirstVisitList();
    const std::set<std::string> listed = Listed();
    // Four drawn objects and the flower make five, which leaves seven of the twelve for the rest
    // of the list.
    EXPECT_EQ(listed.size(), 12u);
    std::set<std::string> drawn;
    for (const auto& w : Widgets(first.pool))
        if (listed.count(w))
            drawn.insert(w);
    EXPECT_EQ(drawn.size(), 4u);
    for (const auto& w : Widgets(first.locked)) {
        ASSERT_TRUE(listed.count(w)) << w;
        // A locked object is on the list from the start but cannot be found yet. Being listed and
        // being accessible are separate states.
        EXPECT_FALSE(Entry(w)->bAccesible) << w;
    }
    EXPECT_TRUE(listed.count("i_silver_flower"));
}


TEST_F(Luggage, TheDrawnListHoldsOnReentryAndAfterAReload)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    const std::set<std::string> before = Listed();
    std::string found;
    // Which four were drawn is not known beforehand, so the test takes the first pool object that
    // is on the list.
    for (const auto& w : Widgets(TScreen_02H1::FirstVisitList().pool))
        if (before.count(w)) {
            found = w;
            break;
        }
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(Click(found));
    // The object first flies to the list, and the entry is checked as found only after that time.
    Seconds(3);
    ASSERT_TRUE(Entry(found)->bFound);

    // Coming back must restore the list instead of drawing a new one, or objects already found
    // could return and the count would no longer fit.
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    EXPECT_EQ(Listed(), before);
    ASSERT_NE(Entry(found), nullptr);
    EXPECT_TRUE(Entry(found)->bFound);
    EXPECT_FALSE(Visible(found));

    // After the reload the list can come only from the saved game, since the running scene's own
    // state is gone. The found mark has to survive as well.
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    EXPECT_EQ(Listed(), before);
    EXPECT_TRUE(Entry(found)->bFound);
}

TEST_F(Luggage, AFoundObjectsTrailNeverTakesAClick)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    std::vector<std::string> drawn;
    const std::set<std::string> listed = Listed();
    for (const auto& w : Widgets(TScreen_02H1::FirstVisitList().pool))
        if (listed.count(w))
            drawn.push_back(w);
    ASSERT_GE(drawn.size(), 2u);
    ASSERT_TRUE(Click(drawn[0]));
    // Short enough that the first object is still in flight, so its trail exists while the picture
    // is probed.
    Seconds(0.3);

    // The trail's emitters, which span the whole strip, are alive while the object flies.
    std::vector<Fw::Widget*> trail;
    // Picks the trail by two signs: the name begins with the prefix, which rfind at position 0
    // tests, and the class is a particle source.
    for (const auto& [name, w] : hxManager::Get()->GetWidgets())
        if (name.rfind("PARTICLE_", 0) == 0 && std::string(w->GetClassName()) == "Particle Source")
            trail.push_back(w->GetFwWidget());
    ASSERT_FALSE(trail.empty());
    for (Fw::Widget* w : trail)
        EXPECT_FALSE(w->mouseVisible) << w->GetName();
    // Probes the whole window on a grid of 16 pixels. A point with no widget under it passes too,
    // as only a hit on an emitter fails.
    for (int y = 0; y < app->height; y += 16)
        for (int x = 0; x < app->width; x += 16) {
            Fw::Widget* hit = app->widgetManager->GetWidgetAt(x, y, nullptr, nullptr);
            ASSERT_EQ(std::find(trail.begin(), trail.end(), hit), trail.end()) << "the trail takes a click at " << x
                                                                              << "," << y;
        }
    // The next object is found as a player would find it, with the trail still flying.
    ASSERT_TRUE(Click(drawn[1]));
    Seconds(3);
    EXPECT_TRUE(Entry(drawn[1])->bFound);
}

TEST_F(Luggage, PoolObjectsNotDrawnStayInThePictureAndIgnoreClicks)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    const std::set<std::string> listed = Listed();
    int undrawn = 0;
    for (const auto& w : Widgets(TScreen_02H1::FirstVisitList().pool)) {
        if (listed.count(w))
            continue;
        // Six pool objects with four drawn leave two, which the count at the end confirms. Without
        // it the loop could pass by skipping everything.
        ++undrawn;
        EXPECT_TRUE(Visible(w)) << w;
        // An undrawn object has no click callback, so a click on it can neither remove it from the
        // picture nor change the list.
        EXPECT_EQ(Prop(w, "OnClickCallback"), "") << w;
        ASSERT_TRUE(Click(w));
        Seconds(2);
        EXPECT_TRUE(Visible(w)) << w;
        EXPECT_EQ(Listed(), listed);
    }
    EXPECT_EQ(undrawn, 2);
}

TEST_F(Luggage, LockedEntriesAreMarkedOnTheListOnlyAtTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_02);
        EnterLuggage();
        // The mark on the list depends on the difficulty: it is expected at 1 and absent at 2 and
        // 3.
        for (const auto& w : Widgets(TScreen_02H1::FirstVisitList().locked))
            EXPECT_EQ(Entry(w)->bHasDependency, difficulty == 1) << w << " at difficulty " << difficulty;
        EXPECT_FALSE(Entry("i_silver_flower")->bHasDependency);
    }
}

TEST_F(Luggage, CompletingTheFirstVisitGivesTheFlowerAndReturnsTwoSecondsAfterThePanel)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    // The last entry found completes the list, as the player finding it would.
    for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(Scene().HiddenObjects()))
        Scene().SetHiddenObjectFound(e.displayName, 0);
    // The last find completes the visit inside the call, and that empties the list. The loop above
    // therefore walks a copy, since the scene's own list changes under it.
    EXPECT_EQ(Scene().m_iCurState, TScreen_02H1::kBetweenVisits);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_silver_flower"));
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    EXPECT_TRUE(Scene().HiddenObjects().empty());
    Seconds(5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1) << "the return waits for the panel";

    ASSERT_TRUE(Click("sof_ok"));
    // The checks at 1.9 and 2.1 seconds enclose the two-second delay, which is counted from the
    // click on the panel. Only then does the fade-out start, and the state changes after it.
    Seconds(1.9);
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\fadeinfadeout\\fadeout_animation.xml"));
    Seconds(0.2);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\fadeinfadeout\\fadeout_animation.xml"));
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
    EXPECT_EQ(Saved("Screen_02H1State", "Screen_02H1State", "version"), "1");
}

// Each visit's reward is in the bar by the time its found window opens (the window's sound
// is its first step).
TEST_F(Luggage, EachRewardReachesTheBarBeforeItsFoundWindowOpens)
{
    NewGame();
    // Set before the first visit, so the corridor's condition is already met when the second pass
    // of the loop enters again.
    Corridor().m_bTrailer2Shown = true;
    SwitchTo(STATE_SCREEN_02);
    std::vector<std::string> inBarAtTheWindow;
    // Runs each time the sound plays. It notes which rewards are in the inventory at that moment
    // and then adds a bar, so each window's findings form a group of their own.
    WhenSoundPlays("SE_HOFound", [&] {
        for (const char* reward : {"inventory_silver_flower", "inventory_corkscrew"})
            if (app->Inventory().HasItem(reward))
                inBarAtTheWindow.push_back(reward);
        inBarAtTheWindow.push_back("|");
    });
    for (int visit = 0; visit < 2; ++visit) {
        EnterLuggage();
        ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
        for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(Scene().HiddenObjects()))
            Scene().SetHiddenObjectFound(e.displayName, 0);
        ASSERT_TRUE(app->FoundWindow().IsOpen());
        ASSERT_TRUE(Click("sof_ok"));
        // Covers the two-second delay after the panel and the fade-out that follows it.
        Seconds(4);
        ASSERT_EQ(app->State(), STATE_SCREEN_02);
    }
    // The watcher holds a reference to the local vector, so it is removed before that vector goes
    // out of scope.
    logWatch = nullptr;
    // The flower stays in the inventory, so it appears in both groups. A reward given after its
    // window opened would be missing from its group.
    const std::vector<std::string> expected = {"inventory_silver_flower", "|", "inventory_silver_flower",
                                               "inventory_corkscrew", "|"};
    EXPECT_EQ(inBarAtTheWindow, expected);
}

TEST_F(Luggage, BetweenTheVisitsTheSceneSendsBackUntilTheCorridorsSecondCutScene)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    // The stage is set by hand while the corridor's flag is still false, which is the one
    // condition that keeps the second visit shut.
    Scene().m_iCurState = TScreen_02H1::kBetweenVisits;
    SwitchTo(STATE_SCREEN_02H1);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);

    Corridor().m_bTrailer2Shown = true;
    EnterLuggage();
    ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
    // The stage moves on during entry, and the second list is drawn at the same time.
    EXPECT_EQ(Scene().m_iCurState, TScreen_02H1::kSecondVisit);
    const auto& second = TScreen_02H1::SecondVisitList();
    const std::set<std::string> listed = Listed();
    EXPECT_EQ(listed.size(), 12u);
    int drawn = 0;
    // The count in a set is 0 or 1, so the sum is the number of pool objects that were drawn.
    for (const auto& w : Widgets(second.pool))
        drawn += int(listed.count(w));
    EXPECT_EQ(drawn, 8);
    for (const auto& w : Widgets(second.locked))
        EXPECT_TRUE(listed.count(w)) << w;
    for (const auto& w : Widgets(TScreen_02H1::FirstVisitList().pool))
        EXPECT_FALSE(listed.count(w)) << w;

    // The second visit's list holds on re-entry too.
    SwitchTo(STATE_SCREEN_02);
    // The stage is now already the second visit, so this entry must keep the list it finds and not
    // draw again.
    EnterLuggage();
    EXPECT_EQ(Listed(), listed);
}

TEST_F(Luggage, TheSecondVisitGivesTheCorkscrewEvenWhenItWasNotListedAndThenTheSceneIsClosed)
{
    NewGame();
    Scene().m_iCurState = TScreen_02H1::kBetweenVisits;
    SwitchTo(STATE_SCREEN_02);
    Corridor().m_bTrailer2Shown = true;
    EnterLuggage();
    auto& list = Scene().HiddenObjects();
    // Takes the corkscrew off the list to show that the reward comes from finishing the visit and
    // not from finding that object. The test for an empty sub comes first because sub[0] is read
    // after it.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& e) { return !e.sub.empty() && e.sub[0].widgetName == "i_corkscrew"; }),
               list.end());
    for (const auto& e : std::vector<THiddenObjectGame::THiddenObject>(list))
        Scene().SetHiddenObjectFound(e.displayName, 0);
    EXPECT_EQ(Scene().m_iCurState, TScreen_02H1::kDone);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_corkscrew"));
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
    // The corridor's flag is still true here, so it is the finished stage alone that sends the
    // player back.
    SwitchTo(STATE_SCREEN_02H1);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
}

TEST_F(Luggage, TheDeveloperKeyEndsTheCurrentVisit)
{
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    EnterLuggage();
    // Ends only the visit in progress and gives only its reward. A second call between the visits
    // has nothing to complete and must leave the stage alone.
    Scene().CheatComplete();
    EXPECT_EQ(Scene().m_iCurState, TScreen_02H1::kBetweenVisits);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_silver_flower"));
    EXPECT_FALSE(app->Inventory().HasItem("inventory_corkscrew"));
    Scene().CheatComplete();
    EXPECT_EQ(Scene().m_iCurState, TScreen_02H1::kBetweenVisits) << "nothing more between the visits";
}

TEST_F(Luggage, PendingWorkFollowsTheVisitsAndTheCorridor)
{
    struct Case {
        int stage;
        bool trailer2;
        bool pending;
    };
    // Stages 0 and 2 have work even without the corridor's flag, and 3 has none with or without
    // it. Stage 1 depends on the flag: its answer turns from false to true when the corridor's
    // cut-scene has been shown.
    const Case cases[] = {{0, false, true}, {1, false, false}, {1, true, true},
                          {2, false, true}, {3, false, false}, {3, true, false}};
    NewGame();
    for (const Case& c : cases) {
        Scene().m_iCurState = c.stage;
        Corridor().m_bTrailer2Shown = c.trailer2;
        std::vector<int> keys;
        // The first question adds the scene's number, 1021, to the list. Asked again with the same
        // list it answers false, so scenes that ask one another stop at one already asked.
        EXPECT_EQ(Scene().HasPendingActions(keys), c.pending) << c.stage << " " << c.trailer2;
        EXPECT_EQ(keys, std::vector<int>{1021});
        EXPECT_FALSE(Scene().HasPendingActions(keys)) << "a visited scene answers no";
    }
}

TEST_F(Luggage, GemNumbersAreReadOnlyWhenTheyNameOneOfTheThreeGems)
{
    // Exactly one digit from 1 to 3 may follow the prefix. A name such as u_gem_12 gives 0, not 1
    // or 12, and 0 means that it is no gem.
    const std::pair<const char*, int> cases[] = {
        {"u_gem_1", 1}, {"u_gem_2", 2}, {"u_gem_3", 3}, {"u_gem_0", 0},  {"u_gem_4", 0},
        {"u_gem_", 0},  {"u_gem_12", 0}, {"u_gem_x", 0}, {"u_funnel", 0}, {"", 0}};
    for (const auto& [name, n] : cases)
        EXPECT_EQ(TScreen_02H1::GemNumber(name), n) << name;
}


// A piece of the picture on the cursor, as a click on it puts it there.
class LuggageActions : public Luggage {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before a game can be started. No tutorial is switched
        // on here, which changes when the scissors become usable.
        Luggage::SetUp();
        NewGame();
        SwitchTo(STATE_SCREEN_02);
        EnterLuggage();
    }
    std::string Line() const { return app->HintWindow().Text(); }
    // Also false when the object is not listed at all, so a false answer alone does not prove that
    // it is listed and locked.
    bool Free(const std::string& widget) { return Entry(widget) && Entry(widget)->bAccesible; }
};

TEST_F(LuggageActions, TheCasesFreeTheTweezersAndTheCork)
{
    EXPECT_FALSE(Free("i_tweezers"));
    ASSERT_TRUE(Click("beautician_closed"));
    EXPECT_TRUE(Scene().m_bBeauticianClosedClicked);
    EXPECT_TRUE(Free("i_tweezers"));
    // Freeing an object also clears its mark on the list, so the player no longer sees it as
    // waiting for an action.
    EXPECT_FALSE(Entry("i_tweezers")->bHasDependency);
    ASSERT_TRUE(Click("etui_closed"));
    EXPECT_TRUE(Scene().m_bEtuiClosedClicked);
    EXPECT_TRUE(Free("i_vial_cork"));
    // Opened once: the closed cases are no hot spots any more.
    EXPECT_EQ(Prop("beautician_closed", "OnClickCallback"), "");
    EXPECT_EQ(Prop("etui_closed", "OnClickCallback"), "");
}

TEST_F(LuggageActions, TheCorkClickedWithAPieceCarriedDoesNothingAtAll)
{
    ASSERT_TRUE(Click("etui_closed"));
    // The cork is free by now, so the piece on the cursor is the only thing that can stop the
    // find.
    ASSERT_TRUE(Click("u_funnel"));
    ASSERT_EQ(Carried(), "u_funnel");
    ASSERT_TRUE(Click("i_vial_cork"));
    Seconds(2);
    EXPECT_FALSE(Entry("i_vial_cork")->bFound);
    // Finding the cork is what gives the vial's neck its callback. If the ignored click had half
    // worked, the callback would already be there.
    EXPECT_EQ(Prop("Target_u_funnel", "OnClickCallback"), "");

    app->GameCursor().AttachWidget(nullptr, 0, true);
    ASSERT_TRUE(Click("i_vial_cork"));
    Seconds(5); // the flight to the list
    EXPECT_TRUE(Entry("i_vial_cork")->bFound);
    EXPECT_NE(Prop("Target_u_funnel", "OnClickCallback"), "") << "the vial's neck takes the funnel now";
}

TEST_F(LuggageActions, TheFunnelGoesInBeforeThePerfumeIsPoured)
{
    ASSERT_TRUE(Click("etui_closed"));
    ASSERT_TRUE(Click("i_vial_cork"));
    Seconds(2);
    // The bottle's place shows from the start but reacts only once the funnel is in.
    EXPECT_TRUE(Visible("Target_u_bottle"));
    EXPECT_EQ(Prop("Target_u_bottle", "OnClickCallback"), "");

    ASSERT_TRUE(Click("Target_u_funnel"));
    // The same target answers by what is carried: nothing, the perfume and the funnel each give a
    // different result, and only the funnel changes the scene.
    EXPECT_EQ(Line(), "This vial is empty, but we could fill it with perfume.");
    ASSERT_TRUE(Click("u_perfume_bottle"));
    ASSERT_TRUE(Click("Target_u_funnel"));
    EXPECT_EQ(Line(), "Too narrow neck, I'm afraid I'll spill all the precious perfume without a funnel.");
    EXPECT_FALSE(Scene().m_bFunnelUsed);
    // The perfume must be back in its place before another piece can be picked up.
    Seconds(2); // the perfume flies back

    ASSERT_TRUE(Click("u_funnel"));
    ASSERT_TRUE(Click("Target_u_funnel"));
    EXPECT_TRUE(Scene().m_bFunnelUsed);
    EXPECT_EQ(Carried(), "");
    // Using the funnel frees the coin, hides the piece together with its target and makes the
    // bottle's place react.
    EXPECT_TRUE(Free("i_coin"));
    EXPECT_FALSE(Visible("u_funnel"));
    EXPECT_FALSE(Visible("Target_u_funnel"));

    ASSERT_TRUE(Click("Target_u_bottle"));
    EXPECT_EQ(Line(), "We may pour perfume in this fine vial.");
    ASSERT_TRUE(Click("u_perfume_bottle"));
    ASSERT_TRUE(Click("Target_u_bottle"));
    EXPECT_TRUE(Scene().m_bBottleUsed);
    // One pour frees two listed objects, the filled vial and the emptied bottle.
    EXPECT_TRUE(Free("i_perfume_vial"));
    EXPECT_TRUE(Free("i_empty_bottle"));
    EXPECT_FALSE(Visible("u_perfume_bottle"));
    EXPECT_FALSE(Visible("Target_u_bottle"));
}

TEST_F(LuggageActions, WithoutTheTutorialTheCaseMakesTheScissorsUsableAndTheBowFollowsTheCut)
{
    ASSERT_TRUE(Click("Target_u_boot"));
    EXPECT_EQ(Line(), "This boot would be perfect with a bow.");
    ASSERT_TRUE(Click("beautician_closed"));
    // Without the tutorial the case itself makes the scissors usable. With it they stay locked
    // until the tweezers are found, as the tutorial test shows.
    ASSERT_NE(Prop("u_scissors", "OnClickCallback"), "");
    EXPECT_EQ(Prop("u_bow", "OnClickCallback"), "") << "the bow comes only after the cut";
    ASSERT_TRUE(Click("u_scissors"));
    ASSERT_EQ(Carried(), "u_scissors");
    ASSERT_TRUE(Click("Target_u_scissors"));
    EXPECT_TRUE(Scene().m_bScissorsUsed);
    EXPECT_TRUE(Free("i_short_ribbon"));
    EXPECT_EQ(Scene().m_iCurrentMessage, -1) << "no tutorial without the compartment's";
    // The cut gives the bow its callback. Until then the boot can only comment on the missing bow.
    ASSERT_NE(Prop("u_bow", "OnClickCallback"), "");
    ASSERT_TRUE(Click("u_bow"));
    ASSERT_TRUE(Click("Target_u_boot"));
    EXPECT_TRUE(Free("i_bowed_boot"));
}

TEST_F(LuggageActions, GemsGoInInAnyOrderAndThePendantFollowsTheThird)
{
    Scene().m_iCurState = TScreen_02H1::kBetweenVisits;
    // The stage is turned into the second visit on entry, so the scene is left and entered again
    // after the stage and the corridor's flag are set.
    SwitchTo(STATE_SCREEN_02);
    Corridor().m_bTrailer2Shown = true;
    EnterLuggage();
    ASSERT_EQ(Scene().m_iCurState, TScreen_02H1::kSecondVisit);
    const char* lines[] = {"There are three gems missing in this golden pendant.",
                           "There are two gems missing in this golden pendant.",
                           "There is one gem missing in this golden pendant."};
    int set = 0;
    // The gems go in as 3, 1, 2. The line depends on how many are in, not on which: before the
    // first click set is 0 and three are missing, and before the last it is 2 and one is missing.
    for (const char* gem : {"u_gem_3", "u_gem_1", "u_gem_2"}) {
        ASSERT_TRUE(Click("Target_u_gem"));
        EXPECT_EQ(Line(), lines[set]);
        // Checked before each gem, so neither the pendant nor its animation may appear while one
        // is still missing.
        EXPECT_FALSE(Free("i_gem_pendant"));
        EXPECT_FALSE(GameAnim::IsPlaying("screen\\Screen_02_h1\\gem_pendant.xml"));
        ASSERT_TRUE(Click(gem));
        ASSERT_EQ(Carried(), gem);
        ASSERT_TRUE(Click("Target_u_gem"));
        EXPECT_EQ(Carried(), "");
        EXPECT_FALSE(Visible(gem));
        ++set;
    }
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_02_h1\\gem_pendant.xml"));
    EXPECT_TRUE(Free("i_gem_pendant"));
    // Puts a known text in the window first. If the finished pendant said anything, this text
    // would be replaced.
    app->HintWindow().ShowText("(before)", "0xFFFFFFFF");
    ASSERT_TRUE(Click("Target_u_gem"));
    EXPECT_EQ(Line(), "(before)") << "nothing more to say";
}

TEST_F(LuggageActions, TheSecondVisitsPiecesFreeTheirObjects)
{
    Scene().m_iCurState = TScreen_02H1::kBetweenVisits;
    SwitchTo(STATE_SCREEN_02);
    Corridor().m_bTrailer2Shown = true;
    EnterLuggage();
    // The closed medallion is opened before the loop, but its object is still not free: that takes
    // the photo as well, which the loop checks.
    ASSERT_TRUE(Click("medallion_closed"));
    EXPECT_TRUE(Scene().m_bMedallionClosedClicked);
    // Each row holds the piece to carry, the place where it goes and the object that it frees.
    const std::pair<const char*, std::pair<const char*, const char*>> pieces[] = {
        {"u_looking_glass", {"Target_u_looking_glass", "i_letter"}},
        {"u_Olivias_photo", {"Target_u_Olivias_photo", "i_medallion"}},
        {"u_lace", {"Target_LaceGift", "i_gift"}}};
    for (const auto& [piece, rest] : pieces) {
        const auto& [target, freed] = rest;
        EXPECT_FALSE(Free(freed)) << freed;
        ASSERT_TRUE(Click(piece));
        ASSERT_TRUE(Click(target));
        EXPECT_TRUE(Free(freed)) << freed;
        EXPECT_EQ(Carried(), "");
    }
}

TEST_F(LuggageActions, TheBackControlIgnoresAClickWhileAPieceIsCarried)
{
    ASSERT_TRUE(Click("u_funnel"));
    // With a piece carried, the click lets go of the piece instead of leaving the scene. Once the
    // cursor is empty the same control works.
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1);
    Seconds(1);
    ASSERT_EQ(Carried(), "");
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
}

class LuggageTutorial : public Luggage {
protected:
    void SetUp() override
    {
        Luggage::SetUp();
        NewGame();
        // Both the compartment's flag and the window have to be set before the luggage is entered,
        // because the first step is shown on entry.
        SceneTest::Scene<TScreen_01>(STATE_SCREEN_01).m_bTutorialStarted = true;
        app->TutorialWindow().SetEnabled(true);
        SwitchTo(STATE_SCREEN_02);
        EnterLuggage();
    }
    int Step() { return Scene().m_iCurrentMessage; }
    // A click on the picture where nothing takes it.
    void ClickLayoutPoint(int x, int y)
    {
        // The picture may stand to the right of a margin, so the margin is added to x. Without a
        // manager it counts as 0, and y needs no shift.
        hxManager* m = hxManager::Get();
        ClickAtClient(x + (m ? m->GetScreenMarginX() : 0), y);
    }
};

TEST_F(LuggageTutorial, FiveStepsFromTheListToTheBowAndTheScissorsDroppedBringStepThreeBack)
{
    EXPECT_EQ(Step(), 0);
    EXPECT_TRUE(app->TutorialWindow().m_bTutorialVisible);
    EXPECT_EQ(app->TutorialWindow().Target(), "GAMEMENU_ListTarget");
    // This click frees nothing, as the boot only comments. It still ends step 0, after the short
    // delay that the two checks enclose at 0.1 and 0.3 seconds.
    ASSERT_TRUE(Click("Target_u_boot"));
    Seconds(0.1);
    EXPECT_EQ(Step(), 0) << "step 0 ends a fifth of a second after the first click";
    Seconds(0.2);
    EXPECT_EQ(Step(), 1);

    ASSERT_TRUE(Click("beautician_closed"));
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Prop("u_scissors", "OnClickCallback"), "") << "with the tutorial the tweezers bring the scissors";
    ASSERT_TRUE(Click("i_tweezers"));
    // Steps 2 and 3 change with the click itself, without waiting for the tweezers to fly to the
    // list.
    EXPECT_EQ(Step(), 3);
    EXPECT_NE(Prop("u_scissors", "OnClickCallback"), "");
    Seconds(2);

    ASSERT_TRUE(Click("u_scissors"));
    // The scene notices the carried scissors while a frame runs, so the step changes only after
    // one.
    Frames(1);
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(app->TutorialWindow().Target(), "Target_u_scissors");
    // Let go elsewhere: once they are home, step 3 again.
    ClickLayoutPoint(500, 585);
    // Gives the scissors time to return. The step goes back only when they are home, since the
    // player has to pick them up again.
    Seconds(2);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(Step(), 3);

    ASSERT_TRUE(Click("u_scissors"));
    Frames(1);
    EXPECT_EQ(Step(), 4);
    ASSERT_TRUE(Click("Target_u_scissors"));
    // The steps run from 0 to 4, so 5 means that the table is finished, and the window then goes
    // away.
    EXPECT_EQ(Step(), 5);
    EXPECT_TRUE(Scene().m_bScissorsUsed);
    Seconds(2);
    EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
}

TEST_F(LuggageTutorial, TheListStepPointsAtTheFindListOnTheHud)
{
    ASSERT_EQ(app->TutorialWindow().Target(), "GAMEMENU_ListTarget");
    ASSERT_NE(Widget("GAMEMENU_ListTarget"), nullptr);
    Frames(1);
    // Properties are read as text, so they are turned into numbers first. Comparing centres and
    // not edges lets the marked area be larger than the list; one pixel is allowed for rounding.
    auto centre = [&](const std::string& w, const char* pos, const char* size) {
        return std::stof(Prop(w, pos)) + std::stof(Prop(w, size)) / 2.0f;
    };
    EXPECT_NEAR(centre("tut_anticlick", "Left", "Width"), centre("GAMEMENU_ListTarget", "Left", "Width"), 1.0f);
    EXPECT_NEAR(centre("tut_anticlick", "Top", "Height"), centre("GAMEMENU_ListTarget", "Top", "Height"), 1.0f);

    // The area holds the list the step speaks of: the scene's names are on the HUD's entries.
    int named = 0;
    for (int i = 1; i <= 12; ++i)
        if (!Prop("HOList_Item" + std::to_string(i), "Text").empty())
            ++named;
    // The filled entries on the HUD must equal the number of entries that the list says it uses.
    // The check above zero keeps two empty counts from passing.
    EXPECT_EQ(named, app->ObjectsList().UsedCount());
    EXPECT_GT(named, 0);
}

TEST_F(LuggageTutorial, AStepShowingWhenTheSceneWasLeftShowsAgainAndSavedStepsOutsideTheTableShowNothing)
{
    ASSERT_TRUE(Click("Target_u_boot"));
    Seconds(0.5);
    ASSERT_EQ(Step(), 1);
    // The game left and loaded again in the middle of the step.
    ASSERT_TRUE(Reload());
    ASSERT_EQ(app->State(), STATE_SCREEN_02H1);
    Seconds(1.2);
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(app->TutorialWindow().Target(), "beautician_closed");

    // A damaged record: the step is no index into the table.
    for (const char* step : {"99", "-7", "5"}) {
        SwitchTo(STATE_SCREEN_02);
        TiXmlElement* record = SavedRecord("Screen_02H1State", "Screen_02H1State");
        ASSERT_NE(record, nullptr);
        // The record is written when the scene is left, so the damaged step is put in while the
        // player is in the corridor. The next entry must cope with it.
        record->SetAttribute("m_iCurrentMessage", step);
        EnterLuggage();
        EXPECT_EQ(app->State(), STATE_SCREEN_02H1);
        EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible && Step() >= TScreen_02H1::kTutorialSteps) << step;
    }
}

TEST_F(LuggageTutorial, SkippingLeavesTheScissorsUsable)
{
    // The tutorial keeps the scissors locked until its tweezers step. Once it is skipped that step
    // never comes, so the skip itself has to unlock them.
    ASSERT_EQ(Prop("u_scissors", "OnClickCallback"), "");
    Scene().OnTutorialSkip();
    EXPECT_NE(Prop("u_scissors", "OnClickCallback"), "");
}
TEST_F(Luggage, TheTesterNamedInTheSettingGetsTheTutorialAndGoesStraightOnToTheSecondVisit)
{
    app->SetDeveloperNames({"Tess"}, {});
    for (const char* player : {"Tess", "tester"}) {
        SCOPED_TRACE(player);
        // The match is made with the name in the setting, so a player who is called tester gets
        // the ordinary game.
        const bool tester = std::string(player) == "Tess";
        NewGame(1, player);
        SwitchTo(STATE_SCREEN_02);
        EnterLuggage();
        EXPECT_EQ(SceneTest::Scene<TScreen_01>(STATE_SCREEN_01).m_bTutorialStarted, tester);
        EXPECT_EQ(Scene().m_iCurrentMessage, tester ? 0 : -1);
        Scene().CheatComplete();
        ASSERT_TRUE(Click("sof_ok"));
        // For the tester the second visit starts with the click that closes the panel, without the
        // corridor's cut-scene. The other player stays between the visits and is returned.
        EXPECT_EQ(Scene().m_iCurState, tester ? TScreen_02H1::kSecondVisit : TScreen_02H1::kBetweenVisits);
        Seconds(4);
        EXPECT_EQ(app->State(), tester ? STATE_SCREEN_02H1 : STATE_SCREEN_02);
    }
}

TEST_F(Luggage, TheDrawIsUniformOverThePoolAndFollowsTheGameGenerator)
{
    // Each pool object is left out about as often as the others; one seed gives one draw.
    std::map<std::string, int> dropped;
    std::map<uint32_t, std::set<std::string>> bySeed;
    // Each draw leaves out two of six objects, so thirty seeds leave out sixty, or ten for each
    // object on average. The lower bound of 3 is wide enough for chance and still shows an object
    // that is rarely left out.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        NewGame();
        SwitchTo(STATE_SCREEN_02);
        // Seeded directly before the entry, so that random numbers used by the new game or the
        // corridor do not shift the draw.
        platform::SRand(seed);
        SwitchTo(STATE_SCREEN_02H1);
        const std::set<std::string> listed = Listed();
        ASSERT_EQ(listed.size(), 12u) << seed;
        for (const auto& w : Widgets(TScreen_02H1::FirstVisitList().pool))
            if (!listed.count(w))
                ++dropped[w];
        bySeed[seed] = listed;
    }
    ASSERT_EQ(dropped.size(), 6u) << "every pool object is left out now and then";
    for (const auto& [w, n] : dropped)
        EXPECT_GE(n, 3) << w;
    NewGame();
    SwitchTo(STATE_SCREEN_02);
    platform::SRand(7);
    SwitchTo(STATE_SCREEN_02H1);
    // Seed 7 was one of the thirty, so a new game with it must repeat the list noted in the loop.
    EXPECT_EQ(Listed(), bySeed[7]);
}

TEST_F(LuggageActions, HintsGoToFreeObjectsFirstThenToTheActionsInStoryOrder)
{
    HintRecorder hints;
    Scene().SetHintManager(&hints);
    EXPECT_TRUE(Scene().MakeHint()) << "a free object of the list";
    EXPECT_FALSE(hints.None());
    // Marks the free objects as found in the data only, which does not complete the visit. With
    // just the locked ones left, the hints have to turn to the actions.
    for (auto& e : Scene().HiddenObjects())
        for (auto& sub : e.sub)
            if (sub.bAccesible)
                sub.bFound = true;
    struct Step {
        // A pointer to the scene's flag for this action, so that the loop can set a different flag
        // in each pass.
        bool TScreen_02H1::*done;
        const char* first;
        const char* second;
    };
    // The rows are in the order in which the hints must come. A closed case is one widget; a piece
    // to be used is hinted together with its target.
    const Step steps[] = {{&TScreen_02H1::m_bEtuiClosedClicked, "etui_closed", ""},
                          {&TScreen_02H1::m_bBeauticianClosedClicked, "beautician_closed", ""},
                          {&TScreen_02H1::m_bFunnelUsed, "u_funnel", "Target_u_funnel"},
                          {&TScreen_02H1::m_bBottleUsed, "u_perfume_bottle", "Target_u_bottle"}};
    for (const Step& step : steps) {
        hints.Clear();
        EXPECT_TRUE(Scene().MakeHint()) << step.first;
        EXPECT_EQ(hints.first, step.first);
        EXPECT_EQ(hints.second, step.second);
        // Only the flag is set and the action itself is not played. That is enough for the next
        // hint to move on.
        Scene().*step.done = true;
    }
    hints.Clear();
    // The remaining objects are still locked but no action is left to hint at, so the scene says
    // so and answers false.
    EXPECT_FALSE(Scene().MakeHint());
    EXPECT_EQ(Line(), "Nothing to do here now...");
    Scene().m_iCurState = TScreen_02H1::kBetweenVisits;
    EXPECT_FALSE(Scene().MakeHint());
}

TEST_F(LuggageActions, SecondVisitHintsTakeTheMedallionBeforeTheFirstMissingGem)
{
    Scene().m_iCurState = TScreen_02H1::kBetweenVisits;
    SwitchTo(STATE_SCREEN_02);
    Corridor().m_bTrailer2Shown = true;
    EnterLuggage();
    HintRecorder hints;
    Scene().SetHintManager(&hints);
    for (auto& e : Scene().HiddenObjects())
        for (auto& sub : e.sub)
            if (sub.bAccesible)
                sub.bFound = true;
    EXPECT_TRUE(Scene().MakeHint());
    EXPECT_EQ(hints.first, "medallion_closed");
    Scene().m_bMedallionClosedClicked = true;
    // The usable pieces come next; without them the first gem not yet in.
    Scene().RemoveAllUsableObjects();
    // The flags count from 0 and the widgets from 1. With the flag at 0 set, u_gem_1 is in, so the
    // first missing gem is u_gem_2.
    Scene().m_bGemSet[0] = true;
    hints.Clear();
    EXPECT_TRUE(Scene().MakeHint());
    EXPECT_EQ(hints.first, "u_gem_2");
    EXPECT_EQ(hints.second, "Target_u_gem");
}

} // namespace
} // namespace gvtest
