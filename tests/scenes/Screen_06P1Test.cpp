// The route map on its real layout: flags, riddles, skip and return, the name label, and
// what a save keeps.
#include "game/GameAnim.h"
#include "game/GameCursor.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_06P1.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "harness/MouseMoves.h"
#include "tests/scenes/SceneTest.h"

namespace gvtest {
namespace {

// Plays the route map from flag to flag: a test enters the map, puts pieces on the flag spot to
// start a country's riddles, then answers by carrying pictures to the map or runs the skip
// callback. Progress is held in m_iCurState, where even values wait for flags and odd ones run
// riddles, and in the board's stage and picture numbers. Several tests set these directly to reach
// a later country without playing the earlier ones. The others check when the map may be left,
// what the record restores and where hints point.
class RouteMap : public SceneTest {
protected:
    TScreen_06P1& Map() { return Scene<TScreen_06P1>(STATE_SCREEN_06P1); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_06P1);
        Seconds(1); // the fade-in
    }

    // Moves the mouse onto a widget's centre (no press).
    void Hover(const std::string& name)
    {
        ASSERT_TRUE(MoveToWidget(*app, *ws, name)) << name;
        // Gives the map frames in which to notice the mouse before the label is read.
        Frames(2);
    }

    // Gives -1 when the manager does not have the animation, so that a speed comparison fails and
    // no null pointer is followed.
    float Speed(const std::string& shortFile)
    {
        hxAnimation* a = hxAnimationManager::Get()->GetAnimation("screen\\screen_06_p1\\" + shortFile);
        return a ? a->GetSpeed() : -1.0f;
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_06_p1\\" + shortFile); }

    // Needs exactly six picture numbers, one per column. Only the first row, the p_1_ widgets, is
    // fixed; the other two stay as they were dealt.
    void SetRowOne(std::initializer_list<int> pictures)
    {
        int row[6];
        std::copy(pictures.begin(), pictures.end(), row);
        Map().m_board.SetRow(0, row);
        Map().UpdateParticles();
    }

    // Puts the second Paris piece on the flag spot: the France riddles start.
    void PlaceParisFlag()
    {
        Carry("inventory_Paris_puzzle_part2", "Paris Puzzle");
        Click("Target_use_puzzle_part");
    }

    std::string Line() const { return app->HintWindow().Text(); }
};

TEST_F(RouteMap, ANewGameWaitsForTheSecondFrenchFlag)
{
    Enter();
    EXPECT_EQ(Map().m_iCurState, 0);
    EXPECT_TRUE(Map().m_bParisPuzzle1Used);
    // A new game counts the first Paris piece as already placed, so France needs just one more.
    EXPECT_TRUE(Map().IsOneFlagPlaced());
    EXPECT_FALSE(Map().AreBothFlagsPlaced());
    ASSERT_TRUE(Click("Target_use_puzzle_part"));
    EXPECT_EQ(Line(), "We are in France but to what city we're heading? I'd better put a second flag.");
    EXPECT_EQ(Prop("city_TEXT_name", "Text"), "PARIS");
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
}

TEST_F(RouteMap, OneParisPieceStartsTheFrenchRiddles)
{
    Enter();
    PlaceParisFlag();
    EXPECT_TRUE(Map().m_bParisPuzzle2Used);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_Paris_puzzle_part2"));
    EXPECT_EQ(Carried(), "");
    // The second piece plays part 2, whose end starts the riddles.
    Seconds(1.0);
    // Placing the last flag moves the state from an even to an odd number, here 0 to 1.
    EXPECT_EQ(Map().m_iCurState, 1);
    EXPECT_EQ(Map().m_board.m_iCurStage, 0);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(Speed("start_level_1_1.xml"), 2.0f);
    EXPECT_NE(app->InGameMenu().GetFinalAction().find("associated with France."), std::string::npos);
    // True only while the first piece is in and the second is not, so with both placed it is false
    // again.
    EXPECT_FALSE(Map().IsOneFlagPlaced());

    ASSERT_TRUE(Click("Target_puzzle"));
    EXPECT_EQ(Line(), "Most famous building in Paris, it raises high into the clouds.");
}

TEST_F(RouteMap, PiecesPlayPartOneFirstAndPartTwoSecond)
{
    Enter();
    // Set by hand to skip France.
    Map().m_iCurState = 2; // Italy's flags awaited
    Carry("inventory_Rome_puzzle_part2", "Rome Puzzle");
    Click("Target_use_puzzle_part");
    // The animation goes by the order of placing and not by the piece's own number: piece 2 comes
    // first and plays part 1, then piece 1 plays part 2.
    EXPECT_TRUE(Playing("use_puzzle_part1_2.xml"));
    EXPECT_FALSE(Map().IsOneFlagPlaced()); // only the second piece is in
    EXPECT_EQ(Map().m_iCurState, 2);
    Seconds(1);
    Carry("inventory_Rome_puzzle_part1", "Rome Puzzle");
    Click("Target_use_puzzle_part");
    // The second placing completes the pair, and when this animation has ended the state goes from
    // 2 to 3.
    EXPECT_TRUE(Playing("use_puzzle_part2_2.xml"));
    Seconds(1);
    EXPECT_EQ(Map().m_iCurState, 3);
}

TEST_F(RouteMap, ThePictureNumberDecidesTheAnswer)
{
    Enter();
    PlaceParisFlag();
    Seconds(1);
    // Picture 1 is the right answer. In this order p_1_1 shows picture 3, a wrong one, and p_1_2
    // shows picture 1.
    SetRowOne({3, 1, 6, 2, 5, 4});

    ASSERT_TRUE(Click("p_1_1"));
    EXPECT_EQ(Carried(), "p_1_1");
    ASSERT_TRUE(Click("Target_puzzle"));
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(Map().m_board.m_iCurStage, 0);
    EXPECT_EQ(Line(), "Hmm... I don't think that it is associated with France.");
    EXPECT_TRUE(Playing("restart_A_level_1.xml"));

    // Set again so that the next answer does not depend on how the row stands after the restart.
    SetRowOne({3, 1, 6, 2, 5, 4});
    ASSERT_TRUE(Click("p_1_2"));
    ASSERT_TRUE(Click("Target_puzzle"));
    EXPECT_EQ(Map().m_board.m_iCurStage, 1);
    EXPECT_TRUE(Playing("start_level_2_1.xml"));
    EXPECT_EQ(Speed("start_level_2_1.xml"), 2.0f);
    // The solved row shows in number order and small.
    EXPECT_EQ(Prop("p_1_3", "Image"), "Screen\\screen_06_p1\\p_1_3");
    EXPECT_FLOAT_EQ(Widget("p_1_3")->GetPropertyFloatByName("Scale"), 0.65f);
}

TEST_F(RouteMap, ThreeRightPicturesFinishTheCountryAndReturnToTheHub)
{
    Enter();
    PlaceParisFlag();
    Seconds(1);
    for (int row = 1; row <= 3; ++row) {
        int found = 0;
        // Looks for picture 1 in a row dealt at random. PictureAt counts rows and columns from 1,
        // like the widget names. If it were not found, the name would end in 0 and the click would
        // fail.
        for (int c = 1; c <= 6; ++c)
            if (Map().m_board.PictureAt(row, c) == 1)
                found = c;
        ASSERT_TRUE(Click("p_" + std::to_string(row) + "_" + std::to_string(found)));
        ASSERT_TRUE(Click("Target_puzzle"));
        // The next row is answered only once the train's animation has ended.
        Seconds(1); // the start animation at double speed
    }
    EXPECT_EQ(Map().m_board.m_iCurStage, 3);
    // The state moves on with the third right answer, while the city's name and the screen change
    // follow later.
    EXPECT_EQ(Map().m_iCurState, 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(Prop("city_TEXT_name", "Text"), "PARIS"); // until the return
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
}

TEST_F(RouteMap, ASkipFinishesTheCountryAndReturnsTwoSecondsLater)
{
    Enter();
    PlaceParisFlag();
    Seconds(1);
    ASSERT_EQ(Map().m_iCurState, 1);
    // Runs the callback by its registered name, in place of waiting for the skip button to become
    // ready.
    hxRegisterCallback::Run(TScreen_06P1::kSkipCallback, nullptr);
    EXPECT_EQ(Map().m_iCurState, 2);
    // A skip moves the country on but solves no row, so the stage stays where it was.
    EXPECT_EQ(Map().m_board.m_iCurStage, 0);
    EXPECT_TRUE(Playing("start_level_s_1.xml"));
    EXPECT_EQ(Speed("start_level_s_1.xml"), 2.0f);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    const double skippedAt = GetGameTime();
    // A point in game time and not a duration: the moment of the skip plus two seconds.
    EXPECT_NEAR(Map().m_fReturnTime, skippedAt + 2.0, 0.05);

    // Stops just short of the two seconds, when no fade may have begun; the 0.2 below carries the
    // clock past them.
    Seconds(1.9);
    EXPECT_EQ(app->State(), STATE_SCREEN_06P1);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\fadeinfadeout\\fadeout_animation.xml"));
    Seconds(0.2);
    // Zero means that no return is waiting. It is cleared as the fade-out starts, while the map is
    // still the current screen.
    EXPECT_EQ(Map().m_fReturnTime, 0.0f); // the return has started
    EXPECT_EQ(app->State(), STATE_SCREEN_06P1);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);

    // Next visit: Rome, with the lid closed until a Rome flag is placed.
    SwitchTo(STATE_SCREEN_06P1);
    EXPECT_EQ(Prop("city_TEXT_name", "Text"), "ROME");
    EXPECT_EQ(Widget("city_krishk")->GetPropertyFloatByName("Top"), 0.0f);
}

TEST_F(RouteMap, LeavingBeforeTheReturnDoesNotBounceTheNextVisit)
{
    Enter();
    PlaceParisFlag();
    Seconds(1);
    hxRegisterCallback::Run(TScreen_06P1::kSkipCallback, nullptr);
    Seconds(0.5); // the skip animation
    // Half a second into the two-second delay the player leaves on their own, with the return
    // still waiting.
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_06);
    SwitchTo(STATE_SCREEN_06P1);
    // Longer than the second and a half the delay had left, so a return kept over from the last
    // visit would show here.
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_06P1);
}

TEST_F(RouteMap, TheMapIsNotLeftWhileTheTrainSetsOff)
{
    Enter();
    PlaceParisFlag();
    Seconds(0.4); // part 2 has ended, "start_level_1_1.xml" runs
    ASSERT_TRUE(Map().IsStartAnimationPlaying());
    ASSERT_TRUE(Click("Target_Back"));
    // Called directly as well, so the refusal is shown to hold for GoBack itself and not only for
    // the press.
    Map().GoBack();
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06P1);
    ASSERT_FALSE(Map().IsStartAnimationPlaying());
    // The same call leaves the map once the start animation has ended.
    Map().GoBack();
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
}

TEST_F(RouteMap, TheTesterProfileGetsThePiecesAndStaysAfterACountry)
{
    // The tester is named in the developer setting, not in the code.
    app->SetDeveloperNames({"Tess"}, {});
    // The names are set before the game starts, so the profile is already known as a tester on the
    // first entry.
    NewGame(1, "Tess");
    SwitchTo(STATE_SCREEN_06P1);
    Seconds(1);
    for (const char* item : {"inventory_Paris_puzzle_part2", "inventory_Rome_puzzle_part1", "inventory_toothpick",
                             "inventory_Transylvania_postage-stamp"})
        EXPECT_TRUE(app->Inventory().HasItem(item)) << item;
    PlaceParisFlag();
    Seconds(1);
    hxRegisterCallback::Run(TScreen_06P1::kSkipCallback, nullptr);
    EXPECT_EQ(Map().m_iCurState, 2);
    // No return is scheduled for a tester; the three seconds that follow outlast the usual
    // two-second delay.
    EXPECT_EQ(Map().m_fReturnTime, 0.0f);
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_06P1);

    // Any other player gets nothing.
    NewGame(1, "Ann");
    SwitchTo(STATE_SCREEN_06P1);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_toothpick"));
}

TEST_F(RouteMap, TheTransylvanianFlagNeedsAToothpickThenTheStamp)
{
    Enter();
    Map().m_iCurState = 8;
    // Tried out of order: with no flag on the spot the toothpick is refused and stays on the
    // cursor.
    Carry("inventory_toothpick", "Toothpick");
    Click("Target_use_puzzle_part");
    EXPECT_EQ(Line(), "Maybe it would be usefull later, but now I'd better put a puzzle here.");
    EXPECT_EQ(Carried(), "inventory_toothpick");
    Frames(6); // the drop check would have returned it by now
    EXPECT_EQ(Carried(), "inventory_toothpick");
    // The refused item is still carried, so the cursor is emptied before the next one is tried.
    app->GameCursor().AttachWidget(nullptr, 0, true);

    Carry("inventory_Transylvania_postage-stamp", "Transylvania Postage Stamp");
    Click("Target_use_puzzle_part");
    EXPECT_NE(Line().find("pin something down first"), std::string::npos);
    EXPECT_FALSE(Map().m_bTransylvaniaPostageStampUsed);
    app->GameCursor().AttachWidget(nullptr, 0, true);

    // The one order that works: the flag, the toothpick that pins it, then the stamp. This country
    // needs three items, and the last one moves the state from 8 to 9.
    for (const char* item : {"inventory_Transylvania_puzzle_part1", "inventory_toothpick",
                             "inventory_Transylvania_postage-stamp"}) {
        Carry(item);
        Click("Target_use_puzzle_part");
        Seconds(1);
    }
    EXPECT_TRUE(Map().m_bToothpickUsed);
    EXPECT_EQ(Map().m_iCurState, 9);
    EXPECT_EQ(Prop("city_TEXT_name", "Text"), "TRANSYLVANIA");
}

TEST_F(RouteMap, HoveringAPictureShowsItsNameBesideTheMouse)
{
    Enter();
    // The array counts from 0 and the widgets from 1, so [2][3] is p_3_4.
    Map().m_board.m_iMapID[2][3] = 4;
    Hover("p_3_4");
    EXPECT_EQ(Prop("CURSOR_over_text", "Text"), "Golem");
    hxWidget* picture = Widget("p_3_4");
    const int cx = int(picture->GetPropertyFloatByName("Left")) + picture->GetPropertyIntByName("Width") / 2;
    const int cy = int(picture->GetPropertyFloatByName("Top")) + picture->GetPropertyIntByName("Height") / 2;
    // Halving the size in whole numbers can put the centre a pixel off, hence the tolerance.
    EXPECT_NEAR(GetCursorX(), cx, 1);
    EXPECT_NEAR(GetCursorY(), cy, 1);
    // The label sits 40 to the right of the mouse and 40 below it: with the mouse at 300, 200 it
    // would be at 340, 240.
    EXPECT_EQ(Widget("CURSOR_over_text")->GetPropertyFloatByName("Left"), float(GetCursorX() + 40));
    EXPECT_EQ(Widget("CURSOR_over_text")->GetPropertyFloatByName("Top"), float(GetCursorY() + 40));
    // Moving onto something that is not a picture empties the label.
    Hover("Target_puzzle");
    EXPECT_EQ(Prop("CURSOR_over_text", "Text"), "");
}

TEST_F(RouteMap, ShadowsAndDamagedSavesStayInsideTheBoard)
{
    Enter();
    PlaceParisFlag();
    Seconds(1);
    // A shadow carried onto the map is no picture: ignored, the board unchanged.
    app->GameCursor().AttachWidget(Widget("p_1_sh"), 2, false);
    Click("Target_puzzle");
    EXPECT_EQ(Map().m_board.m_iCurStage, 0);
    app->GameCursor().AttachWidget(nullptr, 0, true);

    SwitchTo(STATE_SCREEN_06);
    // Fetched after the map has been left, so the values written below are what the next entry
    // reads.
    TiXmlElement* record = SavedRecord("SCREEN_06P1_State", "Screen_06P1");
    ASSERT_NE(record, nullptr);
    record->SetAttribute("m_iCurStage", "77");
    // The two digits are row and column from 0: this is the fourth picture of the first row, given
    // a number above 6; the next line puts one below 1 into the second row.
    record->SetAttribute("m_iMapID03", "9");
    record->SetAttribute("m_iMapID12", "-5");
    record->FirstChildElement("HiddenObjectGame")->SetAttribute("m_iCurState", "1000");
    SwitchTo(STATE_SCREEN_06P1);
    Frames(3);
    // Values beyond the range come back as its upper end: 1000 becomes state 10 and stage 77
    // becomes 3.
    EXPECT_EQ(Map().m_iCurState, 10);
    EXPECT_EQ(Map().m_board.m_iCurStage, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) {
            EXPECT_GE(Map().m_board.m_iMapID[r][c], 1);
            EXPECT_LE(Map().m_board.m_iMapID[r][c], 6);
        }
    // State 10 lies past the last country's riddles at 9, yet the country number stays at 5, the
    // last one.
    EXPECT_EQ(Map().GetCountry(), 5);
    Click("Target_puzzle"); // no riddle at stage 3, nothing out of range
}

TEST_F(RouteMap, TheRecordKeepsTheBoardAndWholeSecondsOfSkip)
{
    Enter();
    PlaceParisFlag();
    Seconds(1);
    // The deal is random, so a number is noted here to compare with the record and with the board
    // after the load.
    const int row0 = Map().m_board.m_iMapID[0][0];
    SwitchTo(STATE_SCREEN_06);
    // Set after leaving and then saved explicitly, so that the record holds this value and not the
    // one from the visit.
    Map().m_fSkipPassedTime = 12.7f;
    Map().SaveState();
    EXPECT_EQ(Saved("SCREEN_06P1_State", "Screen_06P1", "m_fSkipPassedTime"), "12");
    EXPECT_EQ(Saved("SCREEN_06P1_State", "Screen_06P1", "m_bParisPuzzle2Used"), "1");
    EXPECT_EQ(Saved("SCREEN_06P1_State", "Screen_06P1", "m_iMapID00"), std::to_string(row0));
    EXPECT_EQ(Saved("SCREEN_06P1_State", "Screen_06P1", "m_iCurrentMessage"), "-1");
    TiXmlElement* record = SavedRecord("SCREEN_06P1_State", "Screen_06P1");
    ASSERT_NE(record, nullptr);
    // Besides its attributes the record has child elements named after the map's animations.
    EXPECT_NE(record->FirstChildElement("start_level_s_5"), nullptr);
    EXPECT_NE(record->FirstChildElement("use_toothpick"), nullptr);

    ASSERT_TRUE(Reload());
    EXPECT_EQ(Map().m_iCurState, 1);
    // The fraction is lost on saving: 12.7 is written as 12 and comes back as 12.0.
    EXPECT_EQ(Map().m_fSkipPassedTime, 12.0f);
    EXPECT_EQ(Map().m_board.m_iMapID[0][0], row0);
    SwitchTo(STATE_SCREEN_06P1);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    // The skip clock is started in the past, twelve seconds before now, so the time already waited
    // still counts.
    EXPECT_NEAR(GetGameTime() - app->HintManager().SkipStartTime(), 12.0, 0.2);
}

TEST_F(RouteMap, TheTutorialStepShowsOnceWithTheFirstRiddles)
{
    Enter();
    // Has to be set before the flag is placed, since the step comes up as the riddles begin.
    Scene<TScreen_01>(STATE_SCREEN_01).m_bTutorialStarted = true;
    PlaceParisFlag();
    Seconds(1);
    // The message number goes from -1, nothing shown yet, to 0 while the step is up and to 1 once
    // it is dismissed.
    EXPECT_EQ(Map().m_iCurrentMessage, 0);
    EXPECT_TRUE(app->TutorialWindow().m_bTutorialVisible);
    Click("Target_puzzle"); // any press moves on
    EXPECT_EQ(Map().m_iCurrentMessage, 1);
    EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
}

TEST_F(RouteMap, HintsPointAtTheFlagSpotOnlyForPiecesHeld)
{
    Enter();
    HintRecorder hints;
    Map().SetHintManager(&hints);
    std::vector<int> keys;
    EXPECT_FALSE(Map().HasPendingActions(keys));
    EXPECT_EQ(keys, std::vector<int>{1061});
    EXPECT_FALSE(Map().MakeHint()); // the first French flag is in, no piece held

    struct Case {
        int state;
        // Pointers to the map's own flag members, so that each case can name the flags it needs
        // set.
        std::vector<bool TScreen_06P1::*> placed; // flags set beforehand
        const char* held;
        bool hint;
        // The flag spot has two places: 235 for the first piece and 785 for the second, where the
        // toothpick and the stamp go too. -1 means that nothing was recorded.
        int x;
    } cases[] = {
        {0, {}, "inventory_Paris_puzzle_part2", true, 785},
        {2, {}, "inventory_Rome_puzzle_part1", true, 235},
        {2, {&TScreen_06P1::m_bRomePuzzle1Used}, "inventory_Rome_puzzle_part1", false, -1},
        {6, {&TScreen_06P1::m_bPraguePuzzle1Used}, "inventory_Prague_puzzle_part2", true, 785},
        {8, {}, "inventory_Transylvania_puzzle_part1", true, 235},
        {8, {}, "inventory_toothpick", false, -1},
        {8, {&TScreen_06P1::m_bTransylvaniaPuzzle1Used}, "inventory_toothpick", true, 785},
        {8, {&TScreen_06P1::m_bTransylvaniaPuzzle1Used, &TScreen_06P1::m_bToothpickUsed}, "inventory_Transylvania_postage-stamp", true, 785},
        {3, {}, "inventory_Paris_puzzle_part2", false, -1}, // the riddles themselves get no hint
    };
    for (const Case& c : cases) {
        Map().m_iCurState = c.state;
        // Every flag that a case can set is cleared first, so no case inherits from the one
        // before. The first Paris flag is not touched and stays placed from the new game.
        Map().m_bRomePuzzle1Used = Map().m_bPraguePuzzle1Used = false;
        Map().m_bTransylvaniaPuzzle1Used = Map().m_bToothpickUsed = false;
        for (bool TScreen_06P1::*flag : c.placed)
            Map().*flag = true;
        GiveItem(c.held, c.held);
        hints.Clear();
        EXPECT_EQ(Map().MakeHint(), c.hint) << c.state << " " << c.held;
        EXPECT_EQ(hints.x, c.x) << c.state << " " << c.held;
        if (c.hint) {
            EXPECT_EQ(hints.y, 139);
        }
        keys.clear();
        // Riddles in progress, an odd state, count as pending work even though they give no hint.
        // State 3 with a Paris piece held is such a case.
        EXPECT_EQ(Map().HasPendingActions(keys), c.hint || c.state % 2 == 1) << c.state << " " << c.held;
        // Leaves the inventory without this piece, so that the next case is judged by its own item
        // alone.
        app->Inventory().RemoveItem(c.held);
    }
}

} // namespace
} // namespace gvtest
