// The first compartment: the opening cut-scene, the lens and the tutorial question, the
// dog, the bag and the newspaper cut-scene, the tutorial steps, and the door to the
// corridor.
#include "game/ui/Trailer.h"
#include "localisation/LocTable.h"
#include "scenes/opening/Screen_01.h"
#include "tests/scenes/SceneTest.h"

#include "studio/hxCallbacks.h"

#include <algorithm>
#include <functional>

namespace gvtest {
namespace {

// Plays the opening compartment in the running game with clicks, carried items and passing frames,
// then checks the scene's flags and target lists, the widgets, the inventory, the hint line and
// the saved record. Many tests begin with StartAfterOpening, because the lens and the dog spot
// come only when the opening cut-scene ends. UseLensOnDog, OpenBag and ReadLetter then build on
// each other in that order: the lens makes the bag a target, and the letter can be clicked only in
// the open bag. Other tests skip that path and write the scene's flags directly to reach a later
// point of the story. The hint and pending-work tests do this to check what the scene answers for
// a given set of flags.
class FirstCompartment : public SceneTest {
protected:
    TScreen_01& S() { return Scene<TScreen_01>(STATE_SCREEN_01); }

    // A new game at the difficulty, entered, with the opening cut-scene run to its end.
    void StartAfterOpening(int difficulty)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_01);
        FinishOpening();
    }
    void FinishOpening()
    {
        // Steps one frame at a time, so the test resumes on the frame where the flag turns true,
        // with no extra time spent. The limit of 600 frames makes a cut-scene that never ends fail
        // at the assertion below instead of hanging the run.
        for (int i = 0; i < 600 && !S().m_bTrailer1Shown; ++i)
            Frames(1);
        // A fatal assertion inside a helper returns from the helper only. The calling test goes
        // on, so its later failures may merely follow from this one.
        ASSERT_TRUE(S().m_bTrailer1Shown) << "the opening cut-scene did not end";
    }

    bool Offered(const std::string& pickable)
    {
        // Asks the scene's own list of things to pick up, which is not the same question as
        // whether the widget is visible.
        const auto& p = S().Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == pickable; });
    }
    // Empties the cursor without a click, so the scene gets no mouse event and has to notice the
    // empty cursor by itself.
    void Drop() { app->GameCursor().AttachWidget(nullptr, 0, false); }
    std::string Line() const { return app->HintWindow().Text(); }
    // The widget is looked up before it is dereferenced, so a dialog that is not in the layout at
    // all counts as not shown.
    bool DialogShown() { return Widget("YN_Back1") && Widget("YN_Back1")->GetFwWidget()->visible; }

    // The lens on the dog, then until its animation has ended.
    void UseLensOnDog()
    {
        // The lens has to be on the cursor before the click: with an empty cursor the same spot
        // only gives a prompt and m_bSSUsed stays false.
        Carry(TChapterScene::kLensWidget);
        ASSERT_TRUE(Click("Target_SS1"));
        Seconds(1.5);
    }
    void OpenBag()
    {
        // Works only after UseLensOnDog, which is what turns the bag into a target.
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(1);
    }
    // In the open bag: the letter clicked, the newspaper cut-scene and the letter's animation run.
    void ReadLetter()
    {
        // This click starts the cut-scene but does not count as having read the letter. That takes
        // a later click on z2_letter_lay, and until then the bag stays open even if the key is
        // taken.
        ASSERT_TRUE(Click("z2_Target_click_lens_letter"));
        for (int i = 0; i < 600 && !S().m_bTrailer3Shown; ++i)
            Frames(1);
        ASSERT_TRUE(S().m_bTrailer3Shown);
        // The flag turns true at the end of the cut-scene, while the letter's own animation still
        // has to run. The key in the bag is expected only after this wait.
        Seconds(1.5);
    }

    bool HasTarget(const std::string& name, int kind)
    {
        // Name and cursor kind must both match. A false answer therefore means that this pair is
        // absent, not that the widget has no target of another kind.
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(),
                           [&](const auto& o) { return o.widgetName == name && o.cursorKind == kind; });
    }
};

TEST_F(FirstCompartment, OpeningCutSceneEndGivesTheLensAndShowsTheDogSpot)
{
    NewGame(1);
    SwitchTo(STATE_SCREEN_01);
    EXPECT_FALSE(app->HasLens());
    EXPECT_TRUE(Visible("Target_Blocker"));
    // The lens is checked before the fade-in and again while the cut-scene runs, which pins its
    // arrival to the end of the cut-scene and not to entering the scene.
    Seconds(0.8); // the fade-in
    EXPECT_TRUE(S().m_pTrailer1->IsRunning());
    EXPECT_FALSE(app->HasLens());
    FinishOpening();
    EXPECT_TRUE(app->HasLens());
    EXPECT_TRUE(Visible("Target_SS1"));
    EXPECT_TRUE(Visible("Particle_SS1"));
    EXPECT_TRUE(HasTarget("Target_SS1", 1));
}


TEST_F(FirstCompartment, TheTutorialQuestionIsAskedOnlyAtDifficultyOne)
{
    // Each pass starts a new game, so an answer given at difficulty 1 cannot leak into the passes
    // for 2 and 3.
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        StartAfterOpening(difficulty);
        // At difficulty 2 and 3 the first journal task comes with the end of the cut-scene. At 1
        // it is held back until the question is answered, so here both sides are false, and the
        // check after the branches finds the task present.
        EXPECT_TRUE(app->HasJournalTask("task_loc_01_start") == (difficulty > 1));
        if (difficulty == 1) {
            ASSERT_TRUE(DialogShown());
            // While the question is open the scene stays in state 0 with the blocker up. The
            // answer moves it to state 3, where the other difficulties already are.
            EXPECT_EQ(S().m_iCurState, 0);
            EXPECT_TRUE(Visible("Target_Blocker"));
            Seconds(1);
            ASSERT_TRUE(Click("YN_Yes"));
            EXPECT_TRUE(S().m_bTutorialStarted);
            EXPECT_EQ(S().m_iCurrentMessage, 0);
            EXPECT_TRUE(app->TutorialWindow().IsEnabled());
            EXPECT_EQ(app->TutorialWindow().Target(), "GAMEMENU_L_SS_button");
        } else {
            EXPECT_FALSE(DialogShown());
            EXPECT_FALSE(S().m_bTutorialStarted);
            // A message number of -1 stands for no tutorial step; the steps themselves count from
            // 0.
            EXPECT_EQ(S().m_iCurrentMessage, -1);
            EXPECT_FALSE(app->TutorialWindow().IsEnabled());
        }
        EXPECT_EQ(S().m_iCurState, 3);
        EXPECT_FALSE(Visible("Target_Blocker"));
        EXPECT_TRUE(app->HasJournalTask("task_loc_01_start"));
    }
}

TEST_F(FirstCompartment, DecliningTheTutorialShowsNoStepButTheStoryGoesOn)
{
    StartAfterOpening(1);
    Seconds(1);
    ASSERT_TRUE(Click("YN_No"));
    // No leads to the same state 3 as Yes. The two answers differ in the tutorial only, so the
    // story must not depend on a step being active.
    EXPECT_EQ(S().m_iCurState, 3);
    EXPECT_FALSE(app->TutorialWindow().IsEnabled());
    UseLensOnDog();
    EXPECT_EQ(S().m_iCurrentMessage, -1);
    EXPECT_TRUE(HasTarget("Target_zoom_2", 13));
}

TEST_F(FirstCompartment, TheLensOnTheDogRevealsItAndOpensTheWayToTheBag)
{
    StartAfterOpening(2);
    ASSERT_TRUE(Click("Target_SS1")); // nothing carried: a prompt, the spot stays
    EXPECT_FALSE(S().m_bSSUsed);
    EXPECT_FALSE(Line().empty());
    // A wrong item must neither use up the spot nor set the flag, or the lens could no longer
    // reveal the dog.
    Carry("inventory_wallet", "Wallet");
    ASSERT_TRUE(Click("Target_SS1")); // another item: nothing
    EXPECT_FALSE(S().m_bSSUsed);
    Drop();
    // Second sight counts as available while the dog spot is unused. After the lens has done its
    // work the same call answers false.
    EXPECT_TRUE(S().IsSecondSightAvailable());

    UseLensOnDog();
    EXPECT_TRUE(S().m_bSSUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(Visible("Target_SS1"));
    EXPECT_FALSE(Visible("Particle_SS1"));
    EXPECT_FALSE(Visible("dog_idle_ani"));
    EXPECT_FALSE(S().IsSecondSightAvailable());
    EXPECT_EQ(Line(), "A sweet doggy turned to be a ghost? What's happening?!");
    EXPECT_TRUE(HasTarget("Target_zoom_2", 13));
    EXPECT_TRUE(Visible("Target_zoom_2"));
}

TEST_F(FirstCompartment, LeavingDuringTheNewspaperCutSceneShowsItAgainOnReturn)
{
    StartAfterOpening(2);
    UseLensOnDog();
    ASSERT_TRUE(Click("Target_zoom_2"));
    Seconds(1);
    ASSERT_TRUE(Click("z2_Target_click_lens_letter"));
    // Long enough for the cut-scene to start and short enough that it is still running when the
    // scene is left.
    Seconds(0.2);
    ASSERT_TRUE(S().m_pTrailer3->IsRunning());
    // The zoom cannot be closed while the cut-scene's letter is shown.
    SwitchTo(STATE_SCREEN_02);
    // The flag is set at the end of the cut-scene, not at its start. An interrupted showing
    // therefore does not count, and the next entry plays it again from the saved state.
    EXPECT_FALSE(S().m_bTrailer3Shown);
    SwitchTo(STATE_SCREEN_01);
    Seconds(1);
    EXPECT_TRUE(S().m_pTrailer3->IsRunning());
    for (int i = 0; i < 600 && !S().m_bTrailer3Shown; ++i)
        Frames(1);
    EXPECT_TRUE(S().m_bTrailer3Shown);
    EXPECT_TRUE(app->HasJournalTask("task_loc_01_trailer_newspaper"));
    // The key is offered only after the letter's animation that follows the cut-scene, so the wait
    // is needed here as it is in ReadLetter.
    Seconds(1.5);
    EXPECT_TRUE(Offered("z2_compartment_key"));
}

TEST_F(FirstCompartment, TheBagClosesForGoodOnceTheKeyIsTakenAndTheLetterRead)
{
    // The bag closes at whichever of the two acts comes second. With letterFirst the letter leaves
    // it open and the key closes it; otherwise the key leaves it open and the letter closes it.
    for (bool letterFirst : {true, false}) {
        SCOPED_TRACE(letterFirst);
        StartAfterOpening(2);
        UseLensOnDog();
        OpenBag();
        ReadLetter();
        if (letterFirst) {
            ASSERT_TRUE(Click("z2_letter_lay"));
            EXPECT_TRUE(S().m_bZoom2);
        }
        ASSERT_TRUE(Click("z2_compartment_key"));
        Seconds(1);
        EXPECT_TRUE(S().m_bCompartmentKeyTaken);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_compartment_key"));
        if (!letterFirst) {
            EXPECT_TRUE(S().m_bZoom2); // the letter is still to be read
            ASSERT_TRUE(Click("z2_letter_lay"));
        }
        Seconds(2);
        EXPECT_FALSE(S().m_bZoom2);
        EXPECT_FALSE(HasTarget("Target_zoom_2", 13));
        // Searches by name alone, so the letter must be gone from the target list whatever its
        // cursor kind.
        EXPECT_EQ(S().Targets().end(), std::find_if(S().Targets().begin(), S().Targets().end(),
                                                   [](const auto& t) { return t.widgetName == "z2_letter_lay"; }));
    }
}

TEST_F(FirstCompartment, TheKeyOpensTheDoorToTheCorridorWhoseExitLeadsThereAfterTheFade)
{
    StartAfterOpening(2);
    // Empty-handed and with the wrong item the door gives different lines, and in both cases it
    // stays locked.
    const struct {
        const char* carried;
        const char* line;
    } wrong[] = {
        {"", "The door is locked. I know there was a key around here somewhere..."},
        {"inventory_conductor_key", "I've seen a conductor use a knob like this one to open a window"},
    };
    for (const auto& w : wrong) {
        // An empty string marks the row without an item: its first character is the terminator, so
        // Carry is skipped.
        if (*w.carried)
            Carry(w.carried, "Window knob");
        ASSERT_TRUE(Click("Target_use_compartment_key"));
        EXPECT_EQ(Line(), w.line);
        EXPECT_FALSE(S().m_bCompartmentKeyUsed);
        Drop();
    }
    EXPECT_FALSE(Visible("Target_Screen_02"));
    Carry("inventory_compartment_key", "Compartment Key");
    ASSERT_TRUE(Click("Target_use_compartment_key"));
    // One click does all of this: it uses up the key in the inventory and on the cursor, hides the
    // lock's target and shows the exit in its place.
    EXPECT_TRUE(S().m_bCompartmentKeyUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_compartment_key"));
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(app->GameCursor().GetKind(), 9);
    EXPECT_TRUE(Visible("Target_Screen_02"));
    EXPECT_FALSE(Visible("Target_use_compartment_key"));
    Seconds(1);

    ASSERT_TRUE(Click("Target_Screen_02"));
    // The click only starts the fade. The state changes when the fade is over, so code that runs
    // right after the click still sees the compartment.
    EXPECT_EQ(app->State(), STATE_SCREEN_01); // the fade-out first
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
    // Leaving the scene writes its flags to the saved record, where a true flag reads as the text
    // 1.
    EXPECT_EQ(Saved("Screen_01State", "Screen_01State", "m_bCompartmentKeyUsed"), "1");
}

TEST_F(FirstCompartment, TheCupboardNeedsOilBeforeItGivesTheWallet)
{
    StartAfterOpening(2);
    ASSERT_TRUE(Click("Target_zoom_3"));
    Seconds(1);
    // The door and its hinge are separate hot spots with their own lines. The door opens only
    // after the oiler has been used on the hinge.
    ASSERT_TRUE(Click("z3_Target_click_door"));
    EXPECT_EQ(Line(), "Door is jammed because of rust on the hinge.");
    ASSERT_TRUE(Click("z3_Target_use_oiler"));
    EXPECT_EQ(Line(), "Either my grip is a bit rusty, or this cabinet door is.");
    Carry("inventory_oiler", "Oiler");
    ASSERT_TRUE(Click("z3_Target_use_oiler"));
    EXPECT_TRUE(S().m_bOilerUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_oiler"));
    Seconds(1);
    ASSERT_TRUE(Click("z3_Target_click_door"));
    EXPECT_TRUE(S().m_bZ3OpenDoorClicked);
    EXPECT_TRUE(Visible("surface_open"));
    Seconds(1);
    ASSERT_TRUE(Click("z3_wallet"));
    Seconds(2);
    EXPECT_TRUE(S().m_bWalletTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_wallet"));
    // Taking the wallet finishes this zoom: it closes by itself and its target is removed, so the
    // cupboard cannot be opened again.
    EXPECT_FALSE(S().m_bZoom3);
    EXPECT_FALSE(HasTarget("Target_zoom_3", 13));
}

TEST_F(FirstCompartment, TutorialStepsFollowThePlayerWithTheLensAndKeyReturnsAndTheDiaryJump)
{
    // The second pass opens the journal before its lesson. Steps 8 and 9 are then skipped, and
    // closing the bag leads from 7 straight to 10.
    for (bool diaryEarly : {false, true}) {
        SCOPED_TRACE(diaryEarly);
        StartAfterOpening(1);
        Seconds(1);
        ASSERT_TRUE(Click("YN_Yes"));
        EXPECT_EQ(S().m_iCurrentMessage, 0);
        Carry(TChapterScene::kLensWidget);
        // The scene learns what is carried from the cursor while frames run, not from an event.
        // Without these frames the step would still be the old one; the same holds after each
        // Carry and Drop below.
        Frames(2);
        EXPECT_EQ(S().m_iCurrentMessage, 1);
        Drop(); // the lens back into the HUD: take it again
        Frames(2);
        EXPECT_EQ(S().m_iCurrentMessage, 0);
        EXPECT_EQ(app->TutorialWindow().Target(), "GAMEMENU_L_SS_button");
        if (diaryEarly)
            S().GetClueKey(); // the journal opened before its lesson
        UseLensOnDog();
        EXPECT_EQ(S().m_iCurrentMessage, 3); // 1 used, 2 the animation's end
        OpenBag();
        EXPECT_EQ(S().m_iCurrentMessage, 4);
        ReadLetter();
        EXPECT_EQ(S().m_iCurrentMessage, 6); // 5 the letter, 6 its animation's end
        ASSERT_TRUE(Click("z2_compartment_key"));
        Seconds(1);
        EXPECT_EQ(S().m_iCurrentMessage, 7);
        hxCallbackArgs args;
        // The letter has not been clicked on z2_letter_lay, so the bag does not close by itself
        // when the key is taken. The registered callback closes it instead.
        hxRegisterCallback::Run("S01_ZOOM2_CLOSE", &args);
        Seconds(1);
        EXPECT_FALSE(S().m_bZoom2);
        if (!diaryEarly) {
            EXPECT_EQ(S().m_iCurrentMessage, 8);
            // Step 8 waits for the journal to be opened and step 9 for it to be closed, so the two
            // calls must come in this order to reach 10.
            S().GetClueKey();
            EXPECT_EQ(S().m_iCurrentMessage, 9);
            S().OnJournalClosed();
        }
        EXPECT_EQ(S().m_iCurrentMessage, 10);
        Carry("inventory_compartment_key");
        Frames(2);
        EXPECT_EQ(S().m_iCurrentMessage, 11);
        Drop(); // the key back into the bar: take it again
        Frames(2);
        EXPECT_EQ(S().m_iCurrentMessage, 10);
        Carry("inventory_compartment_key");
        Frames(2);
        ASSERT_TRUE(Click("Target_use_compartment_key"));
        EXPECT_EQ(S().m_iCurrentMessage, 12);
        EXPECT_EQ(app->TutorialWindow().Target(), "Target_Screen_02");
        Seconds(1);
        ClickAtClient(500, 100); // any mouse-down in the scene
        EXPECT_EQ(S().m_iCurrentMessage, 13);
    }
}

TEST_F(FirstCompartment, AtTheDiaryStepTheLensButtonIgnoresClicks)
{
    StartAfterOpening(1);
    Seconds(1);
    ASSERT_TRUE(Click("YN_Yes"));
    // The step is set by hand, without the events that lead to it. One frame is enough for the
    // button to follow, in both directions, so its property depends on the current step.
    S().m_iCurrentMessage = 8;
    Frames(1);
    EXPECT_EQ(Prop("GAMEMENU_L_SS_button", "IgnoreMouseClicks"), "1");
    S().m_iCurrentMessage = 9;
    Frames(1);
    EXPECT_EQ(Prop("GAMEMENU_L_SS_button", "IgnoreMouseClicks"), "0");
}

TEST_F(FirstCompartment, TheTesterProfileGetsTheSceneItemsOnEntry)
{
    NewGame(2, "Ann");
    SwitchTo(STATE_SCREEN_01);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_oiler"));
    app->SetDeveloperNames({"Ann"}, {});
    // The items are given on entry, so changing the names while the scene is open is not enough:
    // it has to be left and entered again.
    SwitchTo(STATE_SCREEN_02);
    SwitchTo(STATE_SCREEN_01);
    for (const char* item : {"inventory_compartment_key", "inventory_oiler", "inventory_tasty_chiken"})
        EXPECT_TRUE(app->Inventory().HasItem(item)) << item;
}

TEST_F(FirstCompartment, HintsFollowTheOpenZoomThenTheStoryOrder)
{
    // A row prepares the scene with item and set, then states MakeHint's answer and what the
    // recorder must hold: one or two widgets, or a point. A coordinate of -1 means that no point
    // was given.
    struct Row {
        const char* what;
        const char* item; // an item in the inventory, "" for none
        std::function<void(TScreen_01&)> set;
        bool answer;
        const char* first;
        const char* second;
        int x, y;
    };
    auto none = [](TScreen_01&) {};
    const std::vector<Row> rows = {
        {"the dog first", "", none, true, "Target_SS1", "GAMEMENU_L_SS_glow_ani", -1, -1},
        {"the key before the dog", "inventory_compartment_key", none, true,
         "Target_use_compartment_key", "", -1, -1},
        {"the newspaper", "", [](TScreen_01& s) { s.m_bSSUsed = true; }, true, "Target_zoom_1", "", -1,
         -1},
        {"inside zoom 1", "",
         [](TScreen_01& s) {
             s.m_bSSUsed = true;
             s.ShowZoom(1, true, false);
         },
         true, "z1_Target_click_newspaper", "", -1, -1},
        {"zoom 1 waits for the knob to be taken", "",
         [](TScreen_01& s) {
             // Inside an open zoom the hint does not fall back to the room. With the newspaper
             // clicked and the knob not yet taken, MakeHint answers false and points at nothing.
             s.m_bSSUsed = s.m_bNewspaperClicked = true;
             s.ShowZoom(1, true, false);
         },
         false, "", "", -1, -1},
        {"zoom 1 done: its close control", "",
         [](TScreen_01& s) {
             // Here MakeHint answers false and still gives a point, so the answer alone does not
             // tell whether something was shown.
             s.m_bSSUsed = s.m_bNewspaperClicked = s.m_bConductorKeyTaken = true;
             s.ShowZoom(1, true, false);
         },
         false, "", "", 112, 273},
        {"the oiler in zoom 3", "inventory_oiler",
         [](TScreen_01& s) {
             s.m_bSSUsed = true;
             s.ShowZoom(3, true, false);
         },
         true, "z3_Target_use_oiler", "", -1, -1},
        {"the bag after the newspaper", "",
         [](TScreen_01& s) { s.m_bSSUsed = s.m_bNewspaperClicked = s.m_bConductorKeyTaken = true; },
         true, "Target_zoom_2", "", -1, -1},
        {"all done but the locked door: no hint", "",
         [](TScreen_01& s) {
             // The key counts as taken but is not in the inventory, so the door gives no hint.
             // With the key in the inventory the door is hinted even before the dog, as the second
             // row shows.
             s.m_bSSUsed = s.m_bNewspaperClicked = s.m_bConductorKeyTaken = true;
             s.m_bLensLetterClicked = s.m_bCompartmentKeyTaken = true;
         },
         false, "", "", -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        StartAfterOpening(2);
        HintRecorder hints;
        S().SetHintManager(&hints);
        if (*r.item)
            GiveItem(r.item, r.item);
        r.set(S());
        EXPECT_EQ(S().MakeHint(), r.answer);
        EXPECT_EQ(hints.first, r.first);
        EXPECT_EQ(hints.second, r.second);
        EXPECT_EQ(hints.x, r.x);
        EXPECT_EQ(hints.y, r.y);
    }
}

TEST_F(FirstCompartment, PendingWorkStaysInTheCompartmentUntilTheDoorIsOpen)
{
    StartAfterOpening(2);
    TScreen_01& s = S();
    s.m_bSSUsed = s.m_bNewspaperClicked = s.m_bConductorKeyTaken = true;
    s.m_bLensLetterClicked = s.m_bCompartmentKeyTaken = true;
    std::vector<int> visited;
    EXPECT_FALSE(s.HasPendingActions(visited));
    EXPECT_EQ(visited, std::vector<int>{101}); // the corridor is not asked behind a locked door
    std::vector<int> reachable;
    s.CollectScreens(reachable);
    EXPECT_EQ(reachable, std::vector<int>{101});

    GiveItem("inventory_compartment_key", "Compartment Key");
    // The list collects the screens already asked, so it is emptied to make the second question
    // start afresh.
    visited.clear();
    EXPECT_TRUE(s.HasPendingActions(visited));

    s.m_bCompartmentKeyUsed = true;
    reachable.clear();
    s.CollectScreens(reachable);
    // The scene puts its own number first and then adds the corridor's, which appears only once
    // the door is unlocked.
    EXPECT_EQ(reachable.front(), 101);
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), 102), reachable.end());
}

TEST_F(FirstCompartment, EveryTutorialStepHasItsTextInTheTable)
{
    NewGame();
    const auto& steps = S().m_tutorial;
    ASSERT_EQ(steps.size(), size_t(TScreen_01::kTutorialSteps));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].widget.empty(), steps[i].text.empty()); // a pause has neither
        if (!steps[i].text.empty()) {
            // The lookup returns an index into the table; an index equal to the number of entries
            // or above it means that the text was not found.
            EXPECT_LT(LocFindEntryNode(steps[i].text, ""), gLocTable.entries.size());
        }
    }
    // The text is kept in a single-byte code page. If the source were saved as UTF-8, the dash
    // would become three other bytes and this check would fail.
    EXPECT_NE(steps[4].text.find('\x96'), std::string::npos); // the en dash of the code page
}

TEST_F(FirstCompartment, ATutorialStepOutsideTheTableFromAFileOnlyClosesTheWindow)
{
    for (const char* step : {"99999", "-7", "13"}) {
        SCOPED_TRACE(step);
        StartAfterOpening(1);
        Seconds(1);
        ASSERT_TRUE(Click("YN_Yes"));
        SwitchTo(STATE_SCREEN_02);
        // The record is changed after the scene has been left, because leaving writes the scene's
        // own step there. The next entry then reads the changed value.
        SavedRecord("Screen_01State", "Screen_01State")->SetAttribute("m_iCurrentMessage", step);
        SwitchTo(STATE_SCREEN_01);
        // Both calls use the step taken from the record, so neither may index the table with it
        // unchecked. Afterwards the window must be hidden.
        S().ShowTutorialStep();
        S().NextTutorialStep();
        Seconds(1);
        EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
    }
}

} // namespace
} // namespace gvtest
