// TScreen_04P1: the mechanical-bug lock in the coal wagon. The cover is lifted, the lens shows
// the mechanism, the bug goes in; then three boards are played (Screen_04P1_Board) until the
// lock opens or the HUD skip is used, and the scene returns to the coal wagon by itself.
#include "scenes/opening/Screen_04P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/HintManager.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "sound/TrackManager.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxMotion.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Runs the lock as a chain of flags: clicking the lock, using the lens and putting in the bug each
// set one flag and register the targets for the next step. Putting in the bug starts the boards,
// and from then on UpdateScene advances the drag and the run each frame while UpdateSceneParticles
// turns cell, direction and bounce count into widget properties. The same flags decide visibility,
// hints and pending work, so a change to the order of steps has to be made in the click handler,
// UpdateSceneParticles, MakeHint and HasOwnPendingActions alike.
const TSceneInfo kInfo04P1 = {"04P1",
                          STATE_SCREEN_04P1,
                          TSceneKind::Puzzle,
                          "screen\\Screen_04_p1\\",
                          "Screen_04P1_State",
                          "Screen_04P1",
                          1041,
                          4,
                          1,
                          STATE_SCREEN_04,
                          STATE_SCREEN_04,
                          TScreen_04P1::kSkipCallback,
                          TSkipTimeUnit::WholeSeconds};

// These ids are compared with the carried item and passed to HasItem, so clicks and hints depend
// on the same spelling.
const char* const kLens04P1 = "inventory_lens";
const char* const kBug = "inventory_mechanical_bug";
} // namespace

TScreen_04P1::TScreen_04P1() : TPuzzleScene(kInfo04P1)
{
    SaveBool("m_bLensUsed", m_bLensUsed);
    SaveBool("m_bMechanicalBugUsed", m_bMechanicalBugUsed);
    SaveBool("m_bKrishkClicked", m_bKrishkClicked);
    SaveBool("m_bBugCaptured", m_bBugCaptured);
    // The first three are the one-time steps that the click handler starts through
    // PlaySavedAnimation, which takes the name without ".xml". Blinks and button presses go
    // through PlaySceneAnimation and are not registered here.
    for (const char* file : {"click_lock.xml", "use_lens.xml", "use_mechanical_bug.xml", "game_win_lvl_1.xml",
                             "game_win_lvl_2.xml", "game_win_lvl_3.xml"})
        SaveAnimation(file, nullptr);
    DealsIn(kLens04P1, "Lens");
    DealsIn(kBug, "Mechanical Bug");
}

TScreen_04P1::~TScreen_04P1() = default;

std::string TScreen_04P1::InstructionText()
{
    return LOC_GET_STRING("Take a mechanical bug and put it on a crossing of lines on playfield. CLICK on ROTATE button to rotate it. CLICK START button to launch it. It should PUSH all buttons in the lock. But be careful its winding is enough only for limited quantity of bounces of walls and obstacles.");
}

// The level is counted from 0 and shown from 1, so m_iLevel 0 fills in "1".
std::string TScreen_04P1::LevelLineText() const
{
    // The translation is filled in, never used as a format: a stray "%s" in it stays text.
    std::string text = FillNumber(Line("Solve %d parts of puzzle to open the lock."), m_iLevel + 1);
    // Caps the line at 511 bytes; a text of exactly 511 stays whole, and one of 512 loses its last
    // byte.
    if (text.size() > 511)
        text.resize(511);
    return text;
}

// ---- entering and leaving ----

void TScreen_04P1::Enter()
{
    GameApp* app = App();
    // A return pending from an earlier visit must not send this one straight back; one still to
    // come (the game was loaded again in the 2 s after the win) keeps its time.
    const float pendingReturn = std::exchange(m_fReturnTime, 0.0f);
    EnterCommonSteps();
    // The puzzle binds the picture find-list, not the text one.
    if (app)
        SetHiddenObjectsList(&app->PictureObjectsList());
    // Only the targets that need no progress are added here; those for the lens, the bug and the
    // buttons are added as the earlier steps are done.
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_click_krishk", kCursorHand);
    AddTargetObject("b_entourage1", kCursorHand);
    AddTargetObject("b_entourage2", kCursorHand);
    GiveTesterItems();
    // The saved fields have to be in place before the calls below, which depend on how far the
    // lock has got.
    LoadState(false);
    ResumeReturnOfFinishedScene();
    // Takes the earlier of the two times. If now is 100, the old return was due at 101 and the
    // resumed one is due at 102, the scene leaves at 101. An old time that has already passed
    // fails the test, and the new one stands.
    if (m_fReturnTime != 0.0f && pendingReturn > GameNow())
        m_fReturnTime = std::min(m_fReturnTime, pendingReturn);
    SelectMusic();
    OfferSkipIfPlayable();
    // The lock is quiet whether or not the train moves.
    SelectAmbientTrack(1);
    PlayFadeIn();
    UpdateParticles();
}

// Ends a drag on the release of any button, wherever the pointer is, since the arguments are
// ignored.
bool TScreen_04P1::OnMouseUp(int, int, int, int)
{
    m_bBugCaptured = false;
    return false;
}

void TScreen_04P1::GoBack()
{
    BackControlClick();
}

// ---- every frame ----

void TScreen_04P1::UpdateScene()
{
    const float now = GameNow();
    const float mx = static_cast<float>(GetMouseX()), my = static_cast<float>(GetMouseY());
    // The two ornaments look at the pointer from their pivots (281, 64) and (746, 64).
    if (ui::Find("b_entourage1") && ui::Find("b_entourage2")) {
        // 180 divided by pi, to turn radians into degrees.
        const float toDegrees = 57.2957763671875f;
        // Screen y grows downwards, so the y difference is taken as pivot minus pointer to make up
        // positive. A pointer at (281, 164) gives the vector (0, -100), straight down.
        SetWidgetProperty("b_entourage1", "Rotate", std::to_string(GetVectorAngle(mx - 281.0f, 64.0f - my) * toDegrees - 90.0f));
        SetWidgetProperty("b_entourage2", "Rotate", std::to_string(GetVectorAngle(mx - 746.0f, 64.0f - my) * toDegrees - 90.0f));
    }

    // The drag is applied before the run is advanced, so both work on the same frame's pointer and
    // time.
    if (m_bBugCaptured)
        DragBugTo(mx, my);
    UpdateRun(now);
}

// ---- hot spots ----

void TScreen_04P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    // The name and the carried item are read once up front, because the branches below remove
    // targets and consume the item.
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    if (ClickBack(name))
        return;
    if (name == "b_entourage1" || name == "b_entourage2") {
        PlaySceneAnimation("ani_blink_bug_light.xml", nullptr, false);
    } else if (name == "Target_click_krishk") {
        PlaySound("SE_s04p1_krishk");
        m_bKrishkClicked = true;
        // The next target is registered in the same step that sets the flag; the flag alone makes
        // the spot visible but does not add it as a target.
        AddTargetObject("Target_use_lens", kCursorUse);
        Say(Line("Hmm... a lock is broken and mechanism is so small..."));
        PlaySavedAnimation("click_lock");
        RemoveTargetObject("Target_click_krishk");
        UpdateParticles();
    } else if (UseSpot({.spot = "Target_use_lens",
                        .item = kLens04P1,
                        .sound = "SE_s04p1_use_lens",
                        .animation = "use_lens",
                        .flag = &m_bLensUsed,
                        .lineWhenNothing = "What a small mechanism, could not figure out how to unlock it. Maybe, it would be better to find a way to magnify it.",
                        .animationWhenNothing = "ani_blink_bug_light.xml",
                        .beforeRefresh =
                            [this] {
                                // The lens brings in both buttons together with the bug's spot.
                                // The bug itself becomes a target later, in StartPuzzle.
                                AddTargetObject("BUTTON_ROTATE", kCursorArrow);
                                AddTargetObject("BUTTON_START", kCursorArrow);
                                AddTargetObject("Target_use_mechanical_bug", kCursorUse);
                            }},
                       name)) {
    } else if (name == "Target_use_mechanical_bug") {
        // An empty hand gets the spoken clue, the bug is accepted, and any other carried item
        // falls through with no reaction.
        if (carried.empty()) {
            Say(Line("Need something to squeeze all the springs. My fingers are too big for this task. Maybe something as small as a bug could help?"));
            PlaySceneAnimation("click_mechanical_bug.xml", nullptr, false);
        } else if (carried == kBug) {
            PlaySound("SE_s04p1_use_mechanical_bug");
            m_bMechanicalBugUsed = true;
            StartPuzzle();
            // The speed is set on the animation before it is started. If the manager or the
            // animation is not found, only the speed-up is skipped and the play call below still
            // runs.
            if (hxAnimationManager* am = hxAnimationManager::Get())
                if (hxAnimation* a = am->GetAnimation(SceneFile("use_mechanical_bug.xml")))
                    a->SetSpeed(1.3f);
            PlaySavedAnimation("use_mechanical_bug");
            RemoveTargetObject("Target_use_mechanical_bug");
            ConsumeCarriedItem(kBug);
            UpdateParticles();
        }
    } else if (name == "mechanical_bug") {
        // Only marks the bug as held. UpdateScene moves it on each frame until OnMouseUp clears
        // the flag.
        m_bBugCaptured = true;
    } else if (name == "Target_counter_info") {
        Say(Line("Quantity of bounces allowed for this level."));
    } else if (name == "Target_game_level_number") {
        Say(LevelLineText());
    } else if (name == "BUTTON_ROTATE") {
        PlaySceneAnimation("BUTTON_ROTATE_click.xml", nullptr, false);
        RotateBug();
    } else if (name == "BUTTON_START") {
        PlaySceneAnimation("BUTTON_START_click.xml", nullptr, false);
        StartRun();
    }
}

// ---- the puzzle ----

void TScreen_04P1::StartPuzzle()
{
    AddTargetObject("mechanical_bug", kCursorHand);
    AddTargetObject("Target_counter_info", kCursorArrow);
    AddTargetObject("Target_game_level_number", kCursorArrow);
    Say(Line("A-ha! Now I may launch this mechanical bug to push all buttons and open the lock."));
    // State 1 means the boards are being played and 2 that the lock is solved;
    // HasOwnPendingActions reports work for as long as it is 1.
    m_iCurState = 1;
    BeginPlay();
    // LoadLevel takes no argument, so the level has to be reset before the call.
    m_iLevel = 0;
    LoadLevel();
}

void TScreen_04P1::OnPuzzleSolved()
{
    m_iCurState = 2;
    FinishPuzzle();
}

void TScreen_04P1::OnSkip()
{
    // A skip goes through the same ending as a win, so state 2 and FinishPuzzle apply to both.
    OnPuzzleSolved();
    UpdateParticles();
    OnSkipped();
}

void TScreen_04P1::PlayCellHit(const TLockCell& cell)
{
    // A cell with a button name is a lock button and gets its press animation and click; a cell
    // without one gives the bounce sound. A missing press animation is passed over, but the click
    // is still heard.
    if (!cell.buttonName.empty()) {
        const std::string press = PressAnimation(cell.buttonName);
        hxAnimationManager* am = hxAnimationManager::Get();
        if (!press.empty() && am && am->GetAnimation(press))
            GameAnim::Play(press, nullptr, false);
        PlaySound("SE_121_pruners_click");
    } else {
        PlaySound("SE_ball_billiard");
    }
}

void TScreen_04P1::OnBoardWon()
{
    PlaySound("SE_s04p1_game_win_lvl");
    GameAnim::Play(WinAnimation(m_iLevel), nullptr, false);
    // Only levels 2 and 3 have a line; at other values the sound and animation play without
    // speech.
    if (m_iLevel == 2)
        Say(Line("Nice! More buttons to be pushed and lock is almost open."));
    else if (m_iLevel == 3)
        Say(Line("Wonderful! The final part - when I'll solve this puzzle lock will be opened."));
}

void TScreen_04P1::OnRunLost()
{
    Say(Line("I'd better try another trajectory to do no more than allowed number of bounces."));
    GameAnim::Play(LossAnimation(m_iLevel), nullptr, false);
}

// ---- the picture ----

void TScreen_04P1::UpdateSceneParticles()
{
    // Each spot of the lock shows while it is the next thing to do.
    SetWidgetVisible("Target_click_krishk", !m_bKrishkClicked);
    // Each spot needs the previous flag set and its own still clear. With the lock clicked and the
    // lens not yet used, only this one of the three spots shows.
    SetWidgetVisible("Target_use_lens", m_bKrishkClicked && !m_bLensUsed);
    SetWidgetVisible("Target_use_mechanical_bug", m_bLensUsed && !m_bMechanicalBugUsed);
    SetWidgetVisible("mechanical_bug", m_bMechanicalBugUsed);

    float column, row;
    // During a run the position comes from float coordinates, so the bug can be drawn between
    // crossings; at rest it is unpacked from the single cell code.
    if (m_bRunning) {
        column = m_fBugX;
        row = m_fBugY;
    } else {
        column = static_cast<float>(CodeColumn(m_iBugCell));
        row = static_cast<float>(CodeRow(m_iBugCell));
    }
    float x, y;
    CellToScreen(column, row, x, y);
    if (hxWidget* bug = ui::Find("mechanical_bug")) {
        // Left and Top are the widget's corner, so half its size is taken off to centre it on the
        // crossing: x 300 with width 40 gives Left 280.
        SetWidgetProperty("mechanical_bug", "Left", std::to_string(x - 0.5f * ui::FloatProp(bug, "Width")));
        SetWidgetProperty("mechanical_bug", "Top", std::to_string(y - 0.5f * ui::FloatProp(bug, "Height")));
        SetWidgetProperty("mechanical_bug", "Rotate", std::to_string(DirectionRotation(m_iDirection)));
    }
    // Standing, the counter keeps what it showed last.
    if (m_bRunning) {
        // Splits the count into tens and units, one frame index per digit: 37 gives frames 3 and
        // 7. This fits counts from 0 to 99.
        SetWidgetProperty("counter_register1", "TileAnimFrameIndex", std::to_string(m_iBouncesLeft / 10));
        SetWidgetProperty("counter_register2", "TileAnimFrameIndex", std::to_string(m_iBouncesLeft % 10));
    }
}

// ---- hints and pending work ----

bool TScreen_04P1::MakeHint()
{
    // Objects that can be picked up come first, then the steps in playing order. A step that needs
    // an item is hinted only once the player has it; otherwise the search ends in HintNothingToDo.
    if (HintAtPickableObject())
        return true;
    if (!m_bKrishkClicked)
        return HintToWidget("Target_click_krishk");
    if (!m_bLensUsed && HasItem(kLens04P1))
        return HintToWidget("Target_use_lens");
    if (m_bLensUsed && !m_bMechanicalBugUsed && HasItem(kBug))
        return HintToWidget("Target_use_mechanical_bug");
    HintNothingToDo();
    return false;
}

bool TScreen_04P1::HasOwnPendingActions()
{
    if (!m_bKrishkClicked)
        return true;
    if (!m_bLensUsed && HasItem(kLens04P1))
        return true;
    if (m_bLensUsed && !m_bMechanicalBugUsed && HasItem(kBug))
        return true;
    // Boards in play count as pending work even though MakeHint has no spot to point at for them.
    return m_iCurState == 1;
}

THiddenObjectGame* NewScreen_04P1()
{
    // Returns a newly allocated scene as its base type; nothing here keeps or deletes it.
    return new TScreen_04P1();
}
