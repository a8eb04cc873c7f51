// The painter's workshop and its sketch: the grid's geometry and patterns, the stroke that
// restarts on leaving the grid, a load during a level, the skip, the illusions and their sounds
// by the sketch's stage, the sketch's frame and the end of the bonus chapter in the main menu.
#include "game/GameAnim.h"
#include "game/ui/Menu.h"
#include "game/ui/Trailer.h"
#include "scenes/bonus/Screen_45.h"
#include "scenes/bonus/Screen_45P1.h"
#include "sound/SoundEffects.h"
#include "sound/TrackManager.h"
#include "harness/MouseMoves.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gvtest {
namespace {

class Sketch : public SceneTest {
protected:
    TScreen_45P1& P() { return Scene<TScreen_45P1>(STATE_SCREEN_45P1); }

    void EnterWithPencil()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_45P1);
        Seconds(0.8);
        Carry("inventory_CE_pencil", "Pencil");
        ASSERT_TRUE(Click("Target_use_pencil"));
        ASSERT_EQ(P().m_iCurState, 1);
    }
    static int Free(int level)
    {
        int n = 0;
        for (const char* row : TScreen_45P1::kPatterns[level])
            n += int(std::count(row, row + 12, '0'));
        return n;
    }
    // The middle of a cell in layout coordinates.
    static int X(int c) { return 151 + 60 * c + 30; }
    static int Y(int r) { return 42 + 60 * r + 30; }
    void Press(int c, int r)
    {
        MoveToLayoutPoint(*app, *ws, X(c), Y(r));
        Frames(1);
        P().OnMouseDown(X(c), Y(r), 0, 1);
    }
    void MoveTo(int lx, int ly)
    {
        MoveToLayoutPoint(*app, *ws, lx, ly);
        Frames(1);
    }
};

TEST_F(Sketch, TheGridsGeometryAndItsThreePatterns)
{
    EXPECT_EQ(Free(0), 76);
    EXPECT_EQ(Free(1), 89);
    EXPECT_EQ(Free(2), 79);
    const struct {
        int x, column;
    } columns[] = {{151, -1}, {152, 0}, {211, 1}, {870, 11}, {871, -1}, {-5, -1}};
    for (const auto& c : columns)
        EXPECT_EQ(TScreen_45P1::ColumnFromX(c.x), c.column) << c.x;
    const struct {
        int y, row;
    } rows[] = {{42, -1}, {43, 0}, {102, 1}, {581, 8}, {582, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(TScreen_45P1::RowFromY(r.y), r.row) << r.y;
}

TEST_F(Sketch, TheStrokeDrawsFreeCellsAndLeavingTheGridRestartsTheLevel)
{
    EnterWithPencil();
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(app->HasJournalTask("task_loc_45_CE_Painting_corresponding"));
    // Level 1's top row is free: a press at its left end and a move to the right draw two cells.
    Press(0, 0);
    EXPECT_EQ(P().m_strField[0][0], 'X');
    MoveTo(X(1), Y(0));
    EXPECT_EQ(P().m_strField[0].substr(0, 3), "XX0");
    EXPECT_EQ(Prop("2", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("3", "Color"), "0x00000000");
    MoveTo(X(1), 20); // above the grid
    EXPECT_EQ(P().m_strField[0], TScreen_45P1::kPatterns[0][0]);
    EXPECT_EQ(P().m_iCurCol, -1);
    // A drawn cell entered restarts as well.
    Press(0, 0);
    MoveTo(X(0), Y(1));
    EXPECT_EQ(P().m_strField[0][0], 'X');
    MoveTo(X(1), Y(1)); // a cell of the pattern
    EXPECT_EQ(P().m_strField[0][0], '0');
    EXPECT_EQ(P().m_iCurCol, -1);
}

TEST_F(Sketch, AFinishedLevelShowsTheNextPatternAndALoadRestartsTheLevelUndrawn)
{
    EnterWithPencil();
    // All but one cell drawn: the last one entered finishes the level in the same frame.
    for (std::string& row : P().m_strField)
        std::fill(row.begin(), row.end(), 'X');
    P().m_strField[0][1] = '0';
    P().m_iCurCol = 0;
    P().m_iCurRow = 0;
    MoveTo(X(1), Y(0));
    EXPECT_EQ(P().m_iCurState, 2);
    EXPECT_EQ(P().m_iCurCol, -1);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(P().m_strField[r], TScreen_45P1::kPatterns[1][r]) << r;
    Press(0, 0);
    MoveTo(X(1), Y(0));
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(app->State(), STATE_SCREEN_45P1);
    EXPECT_EQ(P().m_iCurState, 2);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(P().m_strField[r], TScreen_45P1::kPatterns[1][r]) << r;
    EXPECT_EQ(Prop("1", "Color"), "0x00000000");
    EXPECT_TRUE(app->HintManager().IsSkipMode());
}

TEST_F(Sketch, ABadSavedRowFallsBackToTheLevelsPattern)
{
    const char* rows[] = {"XXXXXXXXXXX", "XXXXXXXXXXXXX", "XXXXXXXXXXXY", ""};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        EnterWithPencil();
        SwitchTo(STATE_SCREEN_45);
        SavedRecord("SCREEN_45P1_State", "Screen_45P1")->SetAttribute("m_bInitField4", row);
        ASSERT_TRUE(Reload());
        SwitchTo(STATE_SCREEN_45P1);
        Seconds(0.8);
        EXPECT_EQ(P().m_strField[4], TScreen_45P1::kPatterns[0][4]);
        Press(0, 0); // the board plays on
        EXPECT_EQ(P().m_strField[0][0], 'X');
    }
}

TEST_F(Sketch, TheSkipFromLevelOneEndsTheThirdLevelAndReturnsTwoSecondsAfterItsWin)
{
    EnterWithPencil();
    P().OnSkip();
    EXPECT_EQ(P().m_iCurState, TScreen_45P1::kLastLevelWon);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_45_p1\\win_level_3.xml"));
    Seconds(0.8); // the win animation's end
    EXPECT_EQ(P().m_iCurState, TScreen_45P1::kSolved);
    EXPECT_EQ(app->State(), STATE_SCREEN_45P1);
    Seconds(4);
    EXPECT_EQ(app->State(), STATE_SCREEN_45);
}

// ---- the workshop ----

class PainterWorkshop : public SceneTest {
protected:
    TScreen_45& S() { return Scene<TScreen_45>(STATE_SCREEN_45); }
    TScreen_45P1& P() { return Scene<TScreen_45P1>(STATE_SCREEN_45P1); }
    bool Looping(const std::string& key)
    {
        TSoundEffect* e = app->SoundEffects() ? app->SoundEffects()->Find(key) : nullptr;
        return e && e->looped && !e->IsIdle();
    }
    void Enter(int stage, int difficulty = 1)
    {
        NewGame(difficulty);
        P().m_iCurState = stage;
        S().m_bTrailer1Played = true;
        S().m_bShowKatherinePlayed = stage >= TScreen_45P1::kSolved;
        SwitchTo(STATE_SCREEN_45);
        Seconds(0.8);
    }
};

TEST_F(PainterWorkshop, TheIllusionsAndTheirSoundsFollowTheSketchsStage)
{
    struct Case {
        int stage;
        bool crab, saw, breakShown;
        int frame;
    };
    const Case cases[] = {
        {0, true, true, true, 0}, {2, true, true, false, 2}, {3, false, true, false, 3},
        {4, false, false, false, 4}, {5, false, false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        Enter(c.stage);
        EXPECT_EQ(MissingData(), "");
        EXPECT_EQ(Looping("SE_s45_crab"), c.crab);
        EXPECT_EQ(Looping("SE_s45_saw"), c.saw);
        EXPECT_EQ(Visible("crab"), c.crab);
        EXPECT_EQ(Visible("Target_chainsaw"), c.saw);
        EXPECT_EQ(Visible("break"), c.breakShown);
        EXPECT_EQ(Visible("Target_magnet"), c.stage >= 5);
        hxWidget* mg = Widget("mg");
        ASSERT_NE(mg, nullptr);
        EXPECT_EQ(mg->GetPropertyIntByName("TileAnimFrameIndex"), c.frame);
    }
}

TEST_F(PainterWorkshop, ClickingTheCrabStopsItsLoopAndItsEndStartsBoth)
{
    Enter(0);
    ASSERT_TRUE(Click("Target_crab"));
    EXPECT_FALSE(Looping("SE_s45_crab"));
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_45\\loop_back_illusions_crab.xml"));
    EXPECT_EQ(app->HintWindow().Text(), "Ouch! What a monster, it is very dangerous.");
    Seconds(1);
    EXPECT_TRUE(Looping("SE_s45_crab"));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_45\\loop_back_illusions_crab.xml"));
}

TEST_F(PainterWorkshop, TheMagnetsEndAndTheWayOnStartTheFinalCutSceneOnce)
{
    Enter(5);
    Carry("inventory_CE_gas-jet", "Gas Jet");
    ASSERT_TRUE(Click("Target_magnet"));
    EXPECT_TRUE(S().m_bGasJetUsed);
    Seconds(1);
    ASSERT_TRUE(Click("Target_magnet"));
    EXPECT_TRUE(S().m_bMagnetClicked);
    EXPECT_TRUE(Visible("Target_Screen_53"));
    ASSERT_TRUE(Click("Target_Screen_53"));
    EXPECT_TRUE(S().m_bTrailer3Playing);
    const TTrailer* final = S().FinalTrailer();
    ASSERT_NE(final, nullptr);
    Frames(1);
    // The magnet's end does not start it a second time over the one that plays.
    S().OnMagnetEnd();
    EXPECT_NE(Widget("Trailer_53_1_back"), nullptr);
    EXPECT_EQ(app->State(), STATE_SCREEN_45);
}

TEST_F(PainterWorkshop, TheEndSavesTheChapterAndTheMenuCongratulatesOnceThenShowsTheCredits)
{
    NewGame();
    app->Menu()->m_login.SetBonusChapter(true);
    P().m_iCurState = 5;
    S().m_bTrailer1Played = true;
    S().m_bShowKatherinePlayed = true;
    S().m_bGasJetUsed = true;
    SwitchTo(STATE_SCREEN_45);
    Seconds(0.8);
    ASSERT_TRUE(Click("Target_magnet"));
    Seconds(6); // the magnet, the final cut-scene, the menu's fade-in
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    EXPECT_TRUE(S().m_bTrailer3Played);
    const std::string path = SavePath();
    ASSERT_GE(path.size(), 7u);
    EXPECT_EQ(path.substr(path.size() - 7), "_ce.xml");
    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    EXPECT_STREQ(doc.RootElement()->Attribute("state"), "78");
    const TiXmlElement* rec = doc.RootElement()->FirstChildElement("Screen_45State");
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->FirstChildElement("Screen_45State")->Attribute("m_bTrailer3Played"), "1");
    EXPECT_FALSE(app->Menu()->m_bBonusChapterCompleted) << "the notice is taken by the menu";
    EXPECT_NE(Widget("OK_button"), nullptr);
    ASSERT_TRUE(Click("OK_button"));
    Seconds(1);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\credits\\loop.xml"));
    ASSERT_TRUE(Click("CREDITS_back"));
    Seconds(0.5);
    // Choosing the bonus chapter again resumes in the workshop with every flag set.
    app->SetMainStoryFinished(true);
    ASSERT_TRUE(Click("MENU_play"));
    Seconds(0.6);
    ASSERT_TRUE(Click("SECE_Target_BONUS"));
    Seconds(3);
    ASSERT_EQ(app->State(), STATE_SCREEN_45);
    EXPECT_TRUE(S().m_bTrailer3Played);
    EXPECT_EQ(Widget("Trailer_53_1_back"), nullptr);
    EXPECT_TRUE(Visible("Target_Screen_53"));
    // A second entry of the menu shows no message.
    SwitchTo(STATE_MAIN_MENU);
    Seconds(2);
    EXPECT_FALSE(Visible("OK_button"));
}

// Each resume of an ended chapter offers both ways to end it again, and shows only spots that
// answer: the way on and the magnet each take their spot away when used, and the ending they
// start is saved that way.
TEST_F(PainterWorkshop, EveryResumeOfTheEndedChapterShowsTheWayOnAndTheMagnetAndBothAnswer)
{
    NewGame();
    app->Menu()->m_login.SetBonusChapter(true);
    P().m_iCurState = TScreen_45P1::kSolved;
    S().m_bTrailer1Played = true;
    S().m_bShowKatherinePlayed = true;
    S().m_bGasJetUsed = true;
    SwitchTo(STATE_SCREEN_45);
    Seconds(0.8);
    ASSERT_TRUE(Click("Target_magnet"));
    EXPECT_FALSE(Visible("Target_magnet")) << "its spot is gone with the click";
    Seconds(1.2);
    ASSERT_TRUE(S().FinalTrailer()->IsRunning());
    S().FinalTrailer()->OnSkipClick(nullptr);
    Seconds(1);
    ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    for (const char* way : {"Target_Screen_53", "Target_magnet", "Target_Screen_53"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(LoadGame());
        Seconds(0.8);
        ASSERT_EQ(app->State(), STATE_SCREEN_45);
        EXPECT_TRUE(Visible("Target_Screen_53"));
        EXPECT_TRUE(Visible("Target_magnet"));
        ASSERT_TRUE(Click(way));
        EXPECT_FALSE(Visible(way));
        if (std::string(way) == "Target_magnet") {
            EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_45\\MAGNET.xml"));
            Seconds(1.2);
        }
        ASSERT_TRUE(S().FinalTrailer()->IsRunning());
        S().FinalTrailer()->OnSkipClick(nullptr);
        Seconds(1);
        ASSERT_EQ(app->State(), STATE_MAIN_MENU);
    }
}

// The workshop's entry, the standard one of the later chapters, chooses the ambience before
// the music: the ambience's channel is the one opened first.
TEST_F(PainterWorkshop, TheEntryChoosesTheAmbienceBeforeTheMusic)
{
    NewGame();
    app->musicTracks->SelectMusicTrack(3);
    app->ambienceTracks->SelectAmbientTrack(1);
    Seconds(2.5);
    ASSERT_EQ(app->musicTracks->IncomingChannel(), 0);
    ASSERT_EQ(app->ambienceTracks->IncomingChannel(), 0);
    SwitchTo(STATE_SCREEN_45);
    const int ambience = app->ambienceTracks->IncomingChannel(), music = app->musicTracks->IncomingChannel();
    ASSERT_NE(ambience, 0);
    ASSERT_NE(music, 0);
    // Channel numbers are handed out in turn, 1 to 127 and round again.
    const int later = (music - ambience + 127) % 127;
    EXPECT_TRUE(later >= 1 && later <= 3) << "ambience channel " << ambience << ", music channel " << music;
}

} // namespace
} // namespace gvtest
