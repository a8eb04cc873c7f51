// TScreen_20P1: the trolleybus's control panel. The clips are one drag: the blue one is always
// the red one mirrored through the board's centre, so the goal and the reset look at the red
// clip alone, and the obstacle test looks at both.
#include "scenes/clocktower/Screen_20P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/clocktower/ClockTowerScenes.h"
#include "sound/SoundEffects.h"
#include "studio/hxAnimation.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs the panel on one counter, m_iCurState: 0 while the wires are in place, 1 to 5 for the drag
// levels, 6 once the cables are connected, 7 when the motor runs. Clicks set saved flags and start
// animations; the end of the second cut calls NextLevel, which opens the board. After that a click
// picks up a clip, UpdateScene moves it with the mouse, and reaching the goal calls NextLevel
// again until Finish closes the board. The goal, the obstacles and the drawing all work from one
// stored position, m_vClipPos.
const TSceneInfo kInfo20P1 = {.number = "20P1",
                          .stateId = STATE_SCREEN_20P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_20_p1\\",
                          .outerElement = "SCREEN_20P1_State",
                          .innerElement = "Screen_20P1",
                          .sceneKey = 1201,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_20,
                          .afterWinState = STATE_SCREEN_20,
                          .skipCallback = "s_20P1_skip"};

constexpr const char* kNippers20P1 = "inventory_tongs2";
constexpr const char* kSparksLine =
    "Too dangerous \x96 I'd better turn off the electricity if I want to cut out the burnt wires.";
constexpr const char* kEmptyRow = "0000000000000000000";

struct TGridRow {
    int level, row;
    const char* cells;
};
// Rows left out are empty. A cell is 35 by 35 (665 / 19 and 455 / 13), so level 1's row 3 blocks x
// from 242 to 417 and y from 180 to 215. Levels 4 and 5 are not symmetric about the centre, so
// there the two clips meet different obstacles.
constexpr TGridRow kGridRows[] = {
    {1, 3, "XXXXX00000000000000"}, {1, 9, "00000000000000XXXXX"},

    {2, 3, "XXXXX00000000000000"}, {2, 6, "0000000XXXXX0000000"}, {2, 9, "00000000000000XXXXX"},

    {3, 1, "0000000XXXXX0000000"}, {3, 3, "XXXXX00000000000000"}, {3, 6, "0000000XXXXX0000000"},
    {3, 9, "00000000000000XXXXX"}, {3, 11, "0000000XXXXX0000000"},

    {4, 2, "00XXXXXXXXXXXXXXX00"}, {4, 6, "00XXXXX00000XXXXX00"}, {4, 8, "000000000X000000000"},
    {4, 9, "000000000X000000000"}, {4, 10, "000000000X00XXXXX00"}, {4, 11, "000000000X000000000"},
    {4, 12, "000000000X000000000"},

    {5, 1, "0000000000XXXXX0000"}, {5, 2, "XXXXX00000000000000"}, {5, 4, "000000000X00X00X000"},
    {5, 5, "000000000X00X00X000"}, {5, 6, "000000000X00X00X000"}, {5, 7, "000000000X00X00X000"},
    {5, 8, "000000000X00X00X000"}, {5, 10, "000000000000XXXXX00"},
};

// Turns a distance from the board's edge into a cell number: 44 of 665 with 19 cells gives about
// 1.26, so cell 1. The clamp puts positions off the board into the nearest edge cell, so Touches
// can index rows without a check.
int CellIndex(float offset, float span, int cells)
{
    const int i = int(std::floor(double(offset) / double(span) * cells));
    return std::clamp(i, 0, cells - 1);
}

} // namespace

TScreen_20P1::TScreen_20P1() : TPuzzleScene(kInfo20P1), m_sObstacleRows(LevelGrid(0))
{
    SaveBool("m_bCoverClicked", m_bCoverClicked);
    SaveBool("m_bLeverStopClicked", m_bLeverStopClicked);
    SaveBool("m_bCut1Played", m_bCut1Played);
    SaveBool("m_bCut2Played", m_bCut2Played);
    SaveBool("m_bCut2Playing", m_bCut2Playing);

    SaveAnimation("click_cover.xml", nullptr);
    SaveAnimation("lever_STOP.xml", nullptr);
    SaveAnimation("loop_after_start.xml", nullptr);
    // Progress waits for the end of both cuts: the first end sets m_bCut1Played, the second opens
    // level 1.
    SaveAnimation("cut1.xml", [this] { OnCut1End(); });
    SaveAnimation("cut2.xml", [this] { OnCut2End(); });
    for (const char* level : {"level_2.xml", "level_3.xml", "level_4.xml", "level_5.xml", "level_6.xml"})
        SaveAnimation(level, nullptr);

    DealsIn(kNippers20P1, "Tongs");
    DealsIn("inventory_mosaics", "Mosaics");
}

// ---- the board ----

TScreen_20P1::TGrid TScreen_20P1::LevelGrid(int level)
{
    // Filling first and overlaying afterwards gives a free board for a level with no rows in the
    // table, such as 0.
    TGrid grid;
    grid.fill(kEmptyRow);
    for (const TGridRow& r : kGridRows)
        if (r.level == level)
            grid[size_t(r.row)] = r.cells;
    return grid;
}

// Tests the square of cells under the clip, not just its centre. A clip at (300, 210) spans 38 to
// 78 across and 115 to 155 down from the board's corner, so columns 1 to 2 and rows 3 to 4; on
// level 1 it hits row 3.
bool TScreen_20P1::Touches(const TGrid& grid, float cx, float cy)
{
    const int c0 = CellIndex(cx - kClipHalf - kGridLeft, kGridWidth, kColumns);
    const int c1 = CellIndex(cx + kClipHalf - kGridLeft, kGridWidth, kColumns);
    const int r0 = CellIndex(cy - kClipHalf - kGridTop, kGridHeight, kRows);
    const int r1 = CellIndex(cy + kClipHalf - kGridTop, kGridHeight, kRows);
    for (int r = r0; r <= r1; ++r) {
        const std::string& row = grid[size_t(r)];
        for (int c = c0; c <= c1; ++c)
            if (size_t(c) < row.size() && row[size_t(c)] == 'X')
                return true;
    }
    return false;
}

// ---- entering and saving ----

void TScreen_20P1::RegisterObjects()
{
    for (const char* spot : {"cover", "lever_STOP", "lever_GO", "Target_use_tongs2"})
        AddTargetObject(spot, kCursorUse);
    StartPreRestoreLoops();
}

void TScreen_20P1::StartPreRestoreLoops()
{
    PlaySavedAnimation("loop_after_start", true);
}

void TScreen_20P1::LoadState(bool flagsOnly)
{
    // The base call comes first, because the grid below is chosen from the loaded m_iCurState.
    TPuzzleScene::LoadState(flagsOnly);
    // The grid is not saved: a game loaded mid-level collides as that level.
    m_sObstacleRows = LevelGrid(IsPlayable() ? m_iCurState : 0);
    m_iDraggedClip = 0;
}

std::string TScreen_20P1::TaskText() const
{
    return LOC_GET_STRING("Fix the power cables of trolleybus. Connect the BLUE clip to blue 'minus' cleat. And RED "
                          "clip to red  'plus' cleat. Simply drag them. Try to avoid and don't touch obstacles.");
}

// ---- the frame ----

bool TScreen_20P1::OnMouseUp(int, int, int, int)
{
    // Releasing any button ends the drag but leaves the clips where they are, so a level can be
    // crossed in several drags.
    m_iDraggedClip = 0;
    return false;
}

void TScreen_20P1::ResetClips()
{
    m_vClipPos[0] = kMinX;
    m_vClipPos[1] = kMinY;
}

void TScreen_20P1::UpdateScene()
{
    if (m_iDraggedClip == 0)
        return;
    const float mx = float(GetMouseX()), my = float(GetMouseY());
    // A drag of blue is turned into the red position it implies: blue at (800, 400) puts red at
    // (1149 - 800, 605 - 400) = (349, 205).
    float x = m_iDraggedClip == 1 ? mx : kMirrorX - mx;
    float y = m_iDraggedClip == 1 ? my : kMirrorY - my;
    // Through the mirror this keeps blue on the board as well, since 1149 - 266 = 883 and 605 - 99
    // = 506.
    x = std::clamp(x, kMinX, kMaxX);
    y = std::clamp(y, kMinY, kMaxY);
    m_vClipPos[0] = x;
    m_vClipPos[1] = y;
    UpdateParticles();
    const float dx = kMaxX - x, dy = kMaxY - y;
    // Red at (870, 495) is 13 and 11 short, and 169 + 121 = 290 is below 400, so the level is
    // done. The return is needed: NextLevel has changed the grid and moved the clips, so x and y
    // are stale for the obstacle test.
    if (dx * dx + dy * dy < kGoalRadius * kGoalRadius) {
        NextLevel();
        return;
    }
    // A touch by either clip sends both back to their corners but keeps the level. Dropping the
    // drag stops the clip from jumping back under the mouse on the next frame.
    if (Touches(m_sObstacleRows, x, y) || Touches(m_sObstacleRows, kMirrorX - x, kMirrorY - y)) {
        m_iDraggedClip = 0;
        ResetClips();
    }
    UpdateParticles();
}

void TScreen_20P1::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_use_tongs2", m_iCurState == 0);
    const float x = m_vClipPos[0], y = m_vClipPos[1];
    if (hxWidget* red = ui::Find("klemma_RED")) {
        red->SetPropertyFloatByName("Left", x - 24, 0);
        red->SetPropertyFloatByName("Top", y - 24, 0);
    }
    if (hxWidget* blue = ui::Find("klemma_BLUE")) {
        // The widget corner lies 24 left of and above the centre. 859 is blue's start, 883, less
        // 24, and 482 is 506 less 24, so both numbers must follow any change to the mirror or the
        // minimum constants.
        blue->SetPropertyFloatByName("Left", 859 - (x - kMinX), 0);
        blue->SetPropertyFloatByName("Top", 482 - (y - kMinY), 0);
    }
}

// ---- the levels ----

void TScreen_20P1::NextLevel()
{
    // The counter moves first and the code below reads the new value: 0 becomes the first level,
    // and 5 becomes 6, which takes the last branch into Finish.
    ++m_iCurState;
    m_iDraggedClip = 0;
    BeginPlay();
    ResetClips();
    AddTargetObject("klemma_RED", kCursorUse);
    AddTargetObject("klemma_BLUE", kCursorUse);
    GameApp* app = App();
    TSoundEffects* effects = app ? app->SoundEffects() : nullptr;
    if (m_iCurState == kFirstLevel) {
        m_sObstacleRows = LevelGrid(m_iCurState);
    } else if (m_iCurState <= kLastLevel) {
        if (effects)
            effects->PlayRandomSuccess();
        PlaySound("SE_s20p1_sparks");
        m_sObstacleRows = LevelGrid(m_iCurState);
        PlaySavedAnimation("level_" + std::to_string(m_iCurState));
    } else {
        if (effects)
            effects->PlayRandomSuccess();
        Finish();
    }
    UpdateParticles();
}

void TScreen_20P1::Finish()
{
    UpdateParticles();
    PlaySavedAnimation("level_6");
    // Set outright, because a skip can arrive from any of levels 1 to 5, and before FinishPuzzle,
    // so that IsPlayable is already false by then.
    m_iCurState = kConnected;
    m_iDraggedClip = 0;
    m_sObstacleRows = LevelGrid(0);
    FinishPuzzle(false);
    // If Hammer2Used20 is true, the motor starts by itself and the lever is retired. Otherwise the
    // state stays at kConnected and waits for a click on lever_GO.
    if (StoryState::Hammer2Used20()) {
        PlaySound("SE_s20p1_motoron");
        m_iCurState = kMotorStarted;
        StartReturn(STATE_SCREEN_20);
        RemoveTargetObject("lever_GO");
    }
}

void TScreen_20P1::OnSkip()
{
    if (!IsPlayable())
        return;
    Finish();
    UpdateParticles();
    OnSkipped();
}

void TScreen_20P1::OnCut2End()
{
    m_bCut2Played = true;
    // The test for 0 keeps a repeated end of this animation from pushing a running level forward.
    if (m_iCurState == 0)
        NextLevel();
}

// ---- clicks ----

void TScreen_20P1::UseNippers()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        if (m_bLeverStopClicked) {
            Say(Line(
                "It is better to remove this wires if I want to fix a trolleybus and move it off the street."));
        } else {
            Say(Line(kSparksLine));
            PlaySceneAnimation("sparks.xml", nullptr, false);
            PlaySound("SE_s20p1_sparks");
        }
        return;
    }
    if (carried != kNippers20P1)
        return;
    if (!m_bLeverStopClicked) {
        Say(Line(kSparksLine));
        PlaySceneAnimation("sparks.xml", nullptr, false);
        PlaySound("SE_s20p1_sparks");
    } else if (!m_bCut1Played) {
        // m_bCut1Played is set when the animation ends, so this test covers the time in between
        // and a quick second click cannot restart the cut.
        if (IsAnimationPlaying(SceneFile("cut1.xml")))
            return;
        PlaySound("SE_s20p1_cut1");
        PlaySavedAnimation("cut1");
        // The nippers stay on the cursor for the second cut.
        KeepCarriedItem();
    } else if (!m_bCut2Playing) {
        if (IsAnimationPlaying(SceneFile("cut2.xml")))
            return;
        // Set at the start of the cut and ahead of ReleaseAfterUse, because the rule for giving up
        // the nippers reads it.
        m_bCut2Playing = true;
        ReleaseAfterUse(kNippersUses);
        PlaySound("SE_s20p1_cut2");
        PlaySavedAnimation("cut2");
        RemoveTargetObject("Target_use_tongs2");
    }
}

void TScreen_20P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    if (name == "cover") {
        PlaySavedAnimation("click_cover");
        m_bCoverClicked = true;
        RemoveTargetObject(name);
        AddTargetObject("Target_use_tongs2", kCursorUse);
        PlaySound("SE_s20p1_cover");
    } else if (name == "lever_STOP") {
        PlaySavedAnimation("lever_STOP");
        m_bLeverStopClicked = true;
        if (hxAnimation* loop = ui::Animation(SceneFile("loop_after_start.xml")))
            loop->StopLooping();
        Say(Line("Electricity down. Now it is safe to touch the wires."));
        RemoveTargetObject(name);
        PlaySound("SE_s20p1_leverstop");
    } else if (name == "Target_use_tongs2") {
        UseNippers();
    } else if (name == "klemma_RED") {
        m_iDraggedClip = 1;
    } else if (name == "klemma_BLUE") {
        m_iDraggedClip = 2;
    } else if (name == "lever_GO") {
        const bool fixed = StoryState::Hammer2Used20();
        // State 6 remains when Finish did not start the motor. The lever then moves to 7, which
        // makes IsWon true; below 6 it refuses, and at 7 neither branch applies.
        if (m_iCurState == kConnected) {
            PlaySound("SE_s20p1_motoron");
            Say(Line("Electricity is fixed, but trolleybus wheel is still broken - I'd better fix it first "
                               "and then start the machine again."));
            PlaySceneAnimation("lever_GO.xml", nullptr, false);
            m_iCurState = kMotorStarted;
            StartReturn(STATE_SCREEN_20);
            RemoveTargetObject(name);
            PlaySound("SE_s20p1_levergo");
        } else if (m_iCurState < kConnected) {
            if (m_iCurState == 0)
                Say(Line("I'd better not risk turning it on till trolleybus is fixed."));
            else if (fixed)
                Say(Line("Electricity is fixed, but trolleybus wheel is still broken - I'd better fix it "
                                   "first and then start the machine again."));
            else
                Say(Line("All wires should be connected to start a trolleybus."));
            PlaySceneAnimation("lever_GO_false.xml", nullptr, false);
            PlaySound("SE_s20p1_levergofalse");
        }
    }
}

// ---- hints and pending work ----

bool TScreen_20P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bCoverClicked)
        return HintToWidget("cover");
    if (!m_bLeverStopClicked)
        return HintToWidget("lever_STOP");
    if (!m_bCut2Playing && HasItem(kNippers20P1))
        return HintToWidget("Target_use_tongs2");
    if (m_iCurState == kConnected)
        return HintToWidget("lever_GO");
    HintNothingToDo();
    return false;
}

bool TScreen_20P1::HasOwnPendingActions()
{
    // The cut counts as pending only while the nippers are held. Levels 1 to 5 count too, although
    // MakeHint has no spot to point at during a drag.
    return !m_bCoverClicked || !m_bLeverStopClicked || (!m_bCut2Playing && HasItem(kNippers20P1)) ||
           (m_iCurState >= kFirstLevel && m_iCurState <= kConnected);
}

THiddenObjectGame* NewScreen_20P1()
{
    return new TScreen_20P1();
}
