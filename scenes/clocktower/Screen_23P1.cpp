// TScreen_23P1: the linked clock faces. Angles are kept as the drag leaves them (not reduced);
// the lights, the row test and the snap reduce them.
#include "scenes/clocktower/Screen_23P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxAnimation.h"
#include "studio/hxManager.h"
#include "studio/hxMotion.h"
#include "studio/hxWidget.h"

#include <cmath>

namespace {

// Runs a drag puzzle on one counter, m_iCurState: 0 waits for the clock face, 1 to 3 name the
// active row and 4 is finished. A click on a hand only records it in m_iDraggedHand; UpdateScene
// then turns that hand and its linked ones on each call until the button is released or the row is
// solved. Putting in the face or solving a row starts a level animation, and the counter moves on
// only when that animation ends, in OnLevelEnd. So level_N plays while the counter is N - 1, and a
// skip joins the same route at level_4.
const TSceneInfo kInfo23P1 = {.number = "23P1",
                          .stateId = STATE_SCREEN_23P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\screen_23_p1\\",
                          .outerElement = "SCREEN_23P1_State",
                          .innerElement = "Screen_23P1",
                          .sceneKey = 1231,
                          .musicTrack = 10,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_23,
                          .afterWinState = STATE_SCREEN_23,
                          .skipCallback = "s_23P1_skip"};

constexpr float kPi23P1 = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi23P1;
// Turns radians into degrees for the Rotate property of the hand widgets: pi / 2 becomes 90.
constexpr float kDegrees23P1 = 57.2957763671875f;
constexpr const char* kClockFace = "inventory_clock_face";
// Each start angle is a whole number of quarter turns. SnapHand counts on this: it rounds to
// quarters, so a hand that started between them could not be brought back to 12 o'clock exactly.
constexpr float kStart23P1[TScreen_23P1::kRows][TScreen_23P1::kHands] = {
    {kPi23P1 / 2, -kPi23P1 / 2, -kPi23P1 / 2, kPi23P1},
    {-kPi23P1 / 2, kPi23P1 / 2, -kPi23P1 / 2, -kPi23P1 / 2},
    {kPi23P1 / 2, kPi23P1 / 2, kPi23P1, kPi23P1},
};
// kLinks[row][from] lists the hands (1..4) that turn with it; 0 ends a list.
constexpr int kLinks[TScreen_23P1::kRows][TScreen_23P1::kHands][3] = {
    {{2, 3, 0}, {1, 3, 4}, {1, 2, 4}, {2, 3, 0}},
    {{3, 0, 0}, {3, 0, 0}, {1, 2, 4}, {3, 0, 0}},
    {{2, 0, 0}, {1, 3, 0}, {2, 4, 0}, {3, 0, 0}},
};

// Row and hand count from 1, as in the widget names: Light("inner_L", 2, 3) gives "inner_L2_3".
std::string Light(const char* kind, int row, int hand)
{
    return std::string(kind) + std::to_string(row) + "_" + std::to_string(hand);
}

} // namespace

TScreen_23P1::TScreen_23P1() : TPuzzleScene(kInfo23P1)
{
    SaveBool("m_bClockFaceUsed", m_bClockFaceUsed);
    // The saved names are built from zero-based r and c, unlike the widget names, which count from
    // 1.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kHands; ++c) {
            m_fRotate[r][c] = kStart23P1[r][c];
            SaveFloat(Numbered(Numbered("m_fRotate", r), c), m_fRotate[r][c]);
        }
    SaveAnimation("loop_light_pulse.xml", nullptr);
    // The four animations share one end callback, so OnLevelEnd tells them apart only by
    // m_iCurState.
    for (const char* level : {"level_1.xml", "level_2.xml", "level_3.xml", "level_4.xml"})
        SaveAnimation(level, [this] { OnLevelEnd(); });
    DealsIn(kClockFace, "Clock Face");
}

// ---- the hands ----

std::string TScreen_23P1::HandWidget(int row, int hand)
{
    return "w_MIN_" + std::to_string(row) + "_" + std::to_string(hand);
}

// The result is 0, which is 12 o'clock, when GetVectorAngle returns -pi / 2. The minus sign
// reverses the direction of turning.
float TScreen_23P1::AngleTowards(float dx, float dy)
{
    return -GetVectorAngle(dx, dy) - kPi23P1 / 2;
}

// Picks the shorter way round, so a drag across the point where the angle jumps by a full turn
// stays a small step. From 3.0 to -3.0 the raw delta is -6.0; adding one turn gives about 0.28.
float TScreen_23P1::ReduceDelta(float delta)
{
    delta -= std::floor(delta / kTwoPi) * kTwoPi;
    return delta > kPi23P1 ? delta - kTwoPi : delta;
}

float TScreen_23P1::SnapHand(float angle)
{
    const float x = angle - std::floor(angle / kTwoPi) * kTwoPi;
    return std::floor((x + kPi23P1 / 4) * 2 / kPi23P1) * (kPi23P1 / 2);
}

bool TScreen_23P1::Turns(int row, int from, int to)
{
    if (row < 1 || row > kRows || from < 1 || from > kHands)
        return false;
    // Zero marks an empty place in the list, so asking for to == 0 matches it and must still
    // answer false.
    for (int linked : kLinks[row - 1][from - 1])
        if (linked == to)
            return linked != 0;
    return false;
}

// Tests only the active row, and is false while waiting or finished, when m_iCurState - 1 would
// index outside the array. Angles may have gathered whole turns, hence WrapAngle before the
// comparison.
bool TScreen_23P1::IsRowSolved() const
{
    if (m_iCurState < 1 || m_iCurState > kRows)
        return false;
    for (float angle : m_fRotate[m_iCurState - 1])
        if (std::fabs(WrapAngle(angle)) > kSolvedWithin)
            return false;
    return true;
}

// ---- entering and saving ----

void TScreen_23P1::RegisterObjects()
{
    AddTargetObject("Target_use_clock_face", kCursorUse);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kHands; ++c)
            if (hxWidget* hand = ui::Find(HandWidget(r, c))) {
                // The centre is the pivot that DragHand measures the mouse from. A hand whose
                // widget is not found keeps its previous centre, (0, 0) at first.
                m_vCentre[r - 1][c - 1][0] =
                    hand->GetPropertyFloatByName("Left") + hand->GetPropertyFloatByName("Width") * 0.5f;
                m_vCentre[r - 1][c - 1][1] =
                    hand->GetPropertyFloatByName("Top") + hand->GetPropertyFloatByName("Height") * 0.5f;
            }
    m_iDraggedHand = 0;
    for (const char* loop : {"loop_light_pulse.xml", "loop_after_start.xml", "loop_indication_L.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_23P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    // A drag is not among the saved values, so a hand held before loading must be let go or it
    // would jump to the mouse.
    m_iDraggedHand = 0;
    UpdateParticles();
}

std::string TScreen_23P1::TaskText() const
{
    return LOC_GET_STRING("Click on the clock-faces and drag minute hands so all of them are facing towards 12 "
                          "o'clock. Be patient - green light indicates the clock hands that are connected and rotate "
                          "simultaniously.");
}

void TScreen_23P1::GoBack()
{
    if (!BackControlClick())
        return;
    LeaveToParent();
    KeepSkipTime();
}

// ---- the frame ----

void TScreen_23P1::DragHand()
{
    if (m_iDraggedHand < 1 || m_iDraggedHand > kHands || m_iCurState < 1 || m_iCurState > kRows)
        return;
    const int r = m_iCurState, c = m_iDraggedHand;
    float* row = m_fRotate[r - 1];
    // The mouse direction is taken as the hand's absolute angle, so on the first call after a
    // click the hand jumps to the mouse, and its linked hands move by the same amount.
    const float angle =
        AngleTowards(float(GetMouseX()) - m_vCentre[r - 1][c - 1][0], float(GetMouseY()) - m_vCentre[r - 1][c - 1][1]);
    // Must be computed before the old angle is overwritten on the next line; the linked hands have
    // no other source for the change.
    const float delta = ReduceDelta(angle - row[c - 1]);
    row[c - 1] = angle;
    // Below 0.01 radians, about half a degree, no sound is played, which keeps a resting mouse
    // silent. The linked hands still receive the small delta.
    if (std::fabs(delta) > 0.01f)
        PlaySound("SE_s23p1_arrows");
    // Links are followed one step only. In row 3, hand 1 turns hand 2, but hand 3, which hand 2
    // would turn, stays where it is.
    for (int linked : kLinks[r - 1][c - 1])
        if (linked != 0)
            row[linked - 1] += delta;
    // Tested during the drag, so the level can start while the button is still down.
    if (IsRowSolved())
        PlayLevelAnimation();
    UpdateParticles();
}

void TScreen_23P1::UpdateScene()
{
    DragHand();
}

bool TScreen_23P1::OnMouseUp(int, int, int, int)
{
    if (m_iCurState < 1 || m_iCurState > kRows)
        return false;
    // Linked hands share one delta and start on quarters, so the row rounds together. After a drag
    // of 1.2 radians, hands from pi / 2 and -pi / 2 stand at 2.77 and -0.37 and snap to pi and 2
    // pi: a quarter turn on for both.
    for (float& angle : m_fRotate[m_iCurState - 1])
        angle = SnapHand(angle);
    UpdateParticles();
    // UpdateSceneParticles shows the outer light while m_iDraggedHand is set, so the light is
    // hidden after the update and before the hand is cleared.
    if (m_iDraggedHand >= 1 && m_iDraggedHand <= kHands)
        if (ui::Find(Light("outer_L", m_iCurState, m_iDraggedHand)))
            SetWidgetVisible(Light("outer_L", m_iCurState, m_iDraggedHand), false);
    m_iDraggedHand = 0;
    return false;
}

bool TScreen_23P1::LevelAnimationPlaying() const
{
    for (const char* level : {"level_1.xml", "level_2.xml", "level_3.xml", "level_4.xml"})
        if (IsAnimationPlaying(SceneFile(level)))
            return true;
    return false;
}

void TScreen_23P1::UpdateSceneParticles()
{
    // PlayLevelAnimation has put the lights out; returning here keeps them out until the animation
    // ends.
    if (m_iCurState == kWaiting || LevelAnimationPlaying())
        return;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kHands; ++c) {
            const float angle = m_fRotate[r - 1][c - 1];
            if (hxWidget* hand = ui::Find(HandWidget(r, c))) {
                // Only the active row takes clicks, which matters because OnTargetObjectClick
                // reads the hand's number and ignores the row in the name.
                hand->SetPropertyTextByName("IgnoreMouseClicks", r == m_iCurState ? "0" : "1", 0);
                hand->SetPropertyFloatByName("Rotate", angle * kDegrees23P1, 0);
            }
            // Rows already passed stay dark even though their hands still point to 12.
            SetWidgetVisible(Light("inner_L", r, c), r >= m_iCurState && std::fabs(WrapAngle(angle)) < kSolvedWithin);
        }
    if (m_iDraggedHand >= 1 && m_iDraggedHand <= kHands && m_iCurState <= kRows)
        SetWidgetVisible(Light("outer_L", m_iCurState, m_iDraggedHand), true);
}

// ---- the rows ----

void TScreen_23P1::PlayLevelAnimation()
{
    if (m_iCurState > kRows || m_iCurState < 0)
        return;
    // The counter does not change until the animation ends, so IsRowSolved stays true. Without
    // letting go of the hand, DragHand would start the animation again on its next call.
    m_iDraggedHand = 0;
    for (int c = 1; c <= kHands; ++c)
        RemoveTargetObject(HandWidget(m_iCurState, c));
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kHands; ++c) {
            SetWidgetVisible(Light("inner_L", r, c), false);
            SetWidgetVisible(Light("outer_L", r, c), false);
        }
    // State 0 plays level_1 after the face is put in, and state 3 plays level_4, whose end
    // finishes the puzzle.
    PlaySavedAnimation("level_" + std::to_string(m_iCurState + 1));
    PlaySound("SE_s23p1_level" + std::to_string(m_iCurState + 1));
}

void TScreen_23P1::OnLevelEnd()
{
    ++m_iCurState;
    // Returns before the hot spots are added, since there is no fourth row of hands.
    if (m_iCurState >= kFinished) {
        m_iCurState = kFinished;
        FinishPuzzle();
        return;
    }
    for (int c = 1; c <= kHands; ++c)
        AddTargetObject(HandWidget(m_iCurState, c), kCursorUse);
    BeginPlay();
    UpdateParticles();
}

void TScreen_23P1::OnSkip()
{
    // The second test allows a skip during level_1, when the state is still 0 and IsPlayable is
    // false.
    if (!IsPlayable() && !LevelAnimationPlaying())
        return;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kHands; ++c) {
            SetWidgetVisible(Light("inner_L", r, c), false);
            SetWidgetVisible(Light("outer_L", r, c), false);
        }
    m_iDraggedHand = 0;
    // Set to the last row so that the end of level_4 raises the counter to kFinished.
    m_iCurState = kRows;
    // The earlier levels show their last frame; a row's animation still running must not end
    // the puzzle by its own end: that is level_4's.
    for (const char* level : {"level_1.xml", "level_2.xml", "level_3.xml"})
        if (hxAnimation* a = ui::Animation(SceneFile(level))) {
            a->GoToEnd();
            a->Stop();
        }
    PlaySavedAnimation("level_4");
    PlaySound("SE_s23p1_level4");
    OnSkipped();
}

// ---- clicks ----

void TScreen_23P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_use_clock_face") {
        if (carried.empty()) {
            Say(Line("This intricate clock seems to be missing one of the clock-faces."));
        } else if (carried == kClockFace) {
            m_bClockFaceUsed = true;
            GameAnim::Stop(SceneFile("loop_light_pulse.xml"));
            ConsumeCarriedItem(kClockFace);
            // The state stays 0 until level_1 ends, so the hot spot goes now to keep the face from
            // being used twice.
            RemoveTargetObject(name);
            PlayLevelAnimation();
            UpdateParticles();
        }
    } else if (name.find("w_MIN_") != std::string::npos && name.size() > 8) {
        // The ninth character is the hand's number; the row is the active one.
        const int hand = name[8] - '0';
        if (hand >= 1 && hand <= kHands)
            m_iDraggedHand = hand;
    }
}

// ---- hints and pending work ----

bool TScreen_23P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_iCurState == kWaiting && HasItem(kClockFace)) {
        HintToWidget("Target_use_clock_face");
        return false;
    }
    HintNothingToDo();
    return false;
}

bool TScreen_23P1::HasOwnPendingActions()
{
    // Waiting counts only when the face is in hand, as nothing can be done here without it.
    return (m_iCurState == kWaiting && HasItem(kClockFace)) || m_iCurState == 1;
}

THiddenObjectGame* NewScreen_23P1()
{
    return new TScreen_23P1();
}
