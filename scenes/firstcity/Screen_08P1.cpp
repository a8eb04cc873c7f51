// TScreen_08P1: the mannequin puzzle. Four mannequins with a shoulder, a forearm and a hand
// each; the pose on the balloon has every joint at 0. The joints' angles are springs, so a
// limb swings into its new position; the win test looks at the swinging angles.
#include "scenes/firstcity/Screen_08P1.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/firstcity/FirstCityScenes.h"
#include "sound/SoundEffects.h"

#include <cmath>
#include <cstdio>

namespace {

// Runs a puzzle of twelve joints in four chains, each of which must come to angle 0. Placing both
// props starts it; a click then changes a joint's target, UpdateScene advances the springs and
// tests for the win, and UpdateSceneParticles turns the angles into widget positions. m_iCurState
// carries the stages: 0 before the start, 1 in play, 2 solved with the invitation waiting, 3
// invitation picked. The springs move only in state 1, so code that changes the pose or a flag
// outside that loop calls RefreshMannequins itself.
const TSceneInfo kInfo08P1 = {.number = "08P1",
                          .stateId = STATE_SCREEN_08P1,
                          .kind = TSceneKind::Puzzle,
                          .folder = "screen\\Screen_08_p1\\",
                          .outerElement = "SCREEN_08P1_State",
                          .innerElement = "Screen_08P1",
                          .sceneKey = 1082,
                          .musicTrack = 6,
                          .ambientTrack = 1,
                          .parentState = STATE_SCREEN_08,
                          .afterWinState = STATE_SCREEN_08,
                          .skipCallback = "s_08P1_skip",
                          .skipTimeUnit = TSkipTimeUnit::WholeSeconds};

constexpr const char* kFan = "inventory_fan";
constexpr const char* kBonnet = "inventory_bonnet";
constexpr const char* kFolder08P1 = "screen\\screen_08_p1\\";
constexpr const char* kStart08P1 = "screen\\screen_08_p1\\mg_08_p1_start.xml";
constexpr const char* kWin08P1 = "screen\\Screen_08_p1\\mg_08_p1_WIN.xml";
constexpr float kStiffness08P1 = 40.0f;
constexpr float kDegrees08P1 = 57.295776f;
constexpr float kPi08P1 = 3.14159265f;
// The eight joints the player turns, in the order their hot spots are added.
constexpr const char* kClickable[] = {"A1_forearm", "A1_shoulder", "A2_forearm", "A2_shoulder",
                                      "B1_forearm", "B1_shoulder", "B2_forearm", "B2_shoulder"};

std::string File(const char* shortFile)
{
    return std::string(kFolder08P1) + shortFile;
}

// Reads the widget as it stands now, including the Left and Top that UpdateSceneParticles wrote
// earlier. A missing widget gives a box of zeros.
TScreen_08P1::TJointBox LiveBox(const std::string& name)
{
    TScreen_08P1::TJointBox b;
    if (hxWidget* w = ui::Find(name)) {
        b.left = w->GetPropertyFloatByName("Left");
        b.top = w->GetPropertyFloatByName("Top");
        b.width = w->GetPropertyFloatByName("Width");
        b.height = w->GetPropertyFloatByName("Height");
        b.pointerX = w->GetPropertyFloatByName("PointerX");
        b.pointerY = w->GetPropertyFloatByName("PointerY");
    }
    return b;
}

} // namespace

// ---- the joint ----

TMannequinJoint::TMannequinJoint(const char* jointName, const char* parentName, float a0, float a1, float a2,
                                 int startStep)
    : name(jointName), parent(parentName), angles{a0, a1, a2}, step(startStep == 2 ? -2 : startStep)
{
    spring.k = kStiffness08P1;
    // Twice the root of the stiffness, about 12.65 for 40, is critical damping for a spring of
    // unit mass: the fastest approach without overshoot from rest.
    spring.d = 2.0f * std::sqrt(kStiffness08P1);
    spring.settleDistance = 0.001f;
    spring.settleSpeed = 1e10f;
    spring.stopAtTarget = true;
    // Position and target start equal, so a new joint is at rest and does not swing in.
    spring.position = spring.target = AngleOf(step);
    spring.velocity = 0.0f;
}

// The caller offers the click to every joint, and only the one with exactly this name reacts. With
// angles 30, 0, -30 and step 1, the targets run 0, -30, 0, 30 and round again. Only the target
// changes, so a click in mid-swing carries on from the current position.
void TMannequinJoint::OnClick(const std::string& clicked)
{
    if (clicked != name)
        return;
    step = step + 1 == 2 ? -2 : step + 1;
    spring.target = AngleOf(step);
}

// Each parent must stand before its children, because ComputeJointPose searches only the earlier
// entries, and the count must match kJoints. The hands take no clicks, so their start steps must
// already select 0: A2_hand at step -2 uses its third angle, 0. A1_forearm starts at -60 and needs
// two clicks, by way of -30.
std::vector<TMannequinJoint> TScreen_08P1::StartJoints()
{
    return {
        {"A1_shoulder", "", 30, 0, -30, 1},          {"A1_forearm", "A1_shoulder", -60, -30, 0, 0},
        {"A1_hand", "A1_forearm", -30, 0, 30, 1},    {"A2_shoulder", "", -30, 0, 30, 1},
        {"A2_forearm", "A2_shoulder", 120, 60, 0, 0}, {"A2_hand", "A2_forearm", -60, -30, 0, -2},
        {"B1_shoulder", "", 60, 30, 0, 0},           {"B1_forearm", "B1_shoulder", 60, 30, 0, 0},
        {"B1_hand", "B1_forearm", 60, 30, 0, -2},    {"B2_shoulder", "", 0, 30, 60, -2},
        {"B2_forearm", "B2_shoulder", 0, 30, 60, -2}, {"B2_hand", "B2_forearm", 0, 30, 60, 0},
    };
}

// Recurses up to the shoulder, so angles add along the chain: a forearm at 60 on a shoulder at 60
// is drawn at 120 degrees. The tip is the box's pointer offset turned about the pivot; with q at
// 90 degrees, an offset of dx 0, dy 10 becomes 10 to the right. An index out of range gives a pose
// of zeros.
TScreen_08P1::TJointPose TScreen_08P1::ComputeJointPose(const std::vector<TMannequinJoint>& joints, int i,
                                                        const TBoxOf& boxOf)
{
    TJointPose pose;
    if (i < 0 || i >= int(joints.size()))
        return pose;
    const TMannequinJoint& j = joints[size_t(i)];
    const TJointBox box = boxOf(j.name);
    int parent = -1;
    if (!j.parent.empty())
        for (int k = 0; k < i && parent < 0; ++k) // a parent comes earlier in the table
            if (joints[size_t(k)].name == j.parent)
                parent = k;
    if (parent >= 0) {
        const TJointPose p = ComputeJointPose(joints, parent, boxOf);
        pose.q = p.q;
        pose.px = p.tx;
        pose.py = p.ty;
    } else {
        // A joint without a parent pivots on the centre of its own box. UpdateSceneParticles
        // centres the widget on that same point, so repeated frames do not make it drift.
        pose.px = box.left + 0.5f * box.width;
        pose.py = box.top + 0.5f * box.height;
    }
    pose.q += j.spring.position * kPi08P1 / 180.0f;
    const float dx = box.left + box.pointerX - pose.px;
    const float dy = box.top + box.pointerY - pose.py;
    const float c = std::cos(pose.q), s = std::sin(pose.q);
    pose.tx = pose.px + c * dx + s * dy;
    pose.ty = pose.py - s * dx + c * dy;
    return pose;
}

TScreen_08P1::TScreen_08P1() : TPuzzleScene(kInfo08P1), m_vWidgetAngel(StartJoints()), m_startJoints(StartJoints())
{
    SaveBool("m_bBonnetUsed", m_bBonnetUsed);
    SaveBool("m_bFanUsed", m_bFanUsed);
    for (int i = 0; i < kJoints; ++i) {
        // The target is saved, not the swinging position, so a save made in mid-swing records
        // where the joint is heading.
        SaveWholeNumber(Numbered("m_vWidgetAngel", i) + "angle", m_vWidgetAngel[size_t(i)].spring.target);
        SaveInt(Numbered("m_vWidgetAngel", i) + "cur_pos", m_vWidgetAngel[size_t(i)].step);
    }
    SaveAnimationFile("use_fan", File("use_fan.xml"), true, nullptr);
    SaveAnimationFile("use_bonnet", File("use_bonnet.xml"), true, nullptr);
    SaveAnimationFile("mg_08_p1_start", kStart08P1, true, [this] { OnStartAnimationEnd(); });
    SaveAnimationFile("loop_cogs", File("loop_cogs.xml"), true, nullptr);
    SaveAnimationFile("mg_08_p1_WIN", kWin08P1, true, nullptr);

    DealsIn(kBonnet, "Bonnet");
    DealsIn(kFan, "Fan");
}

// ---- entering and saving ----

void TScreen_08P1::RegisterObjects()
{
    AddTargetObject("Target_click_manequins", kCursorUse);
}

int TScreen_08P1::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 6;
}

std::string TScreen_08P1::TaskText() const
{
    return LOC_GET_STRING("Click on these manequins joints to put them in poses that You've seen on the balloon.");
}

void TScreen_08P1::LoadState(bool flagsOnly)
{
    TPuzzleScene::LoadState(flagsOnly);
    // A save is outside input: a step out of range would index past the angles.
    for (size_t i = 0; i < m_vWidgetAngel.size(); ++i) {
        TMannequinJoint& j = m_vWidgetAngel[i];
        if (!TMannequinJoint::ValidStep(j.step)) {
            j.step = m_startJoints[i].step;
            j.spring.target = m_startJoints[i].spring.target;
        }
        // Puts each joint straight on its loaded target, so nothing swings when the scene opens.
        j.spring.position = j.spring.target;
    }
    RefreshMannequins();
}

void TScreen_08P1::OnSceneEnterComplete()
{
    if (m_iCurState == 0)
        Say(Line("Let the ballerinas dance and receive the invitation to performance."));
}

// ---- the frame ----

bool TScreen_08P1::AllJointsAtRest() const
{
    // Looks at the position in degrees, not the target, so the win waits until the limbs have
    // arrived. The hands are tested too.
    for (const TMannequinJoint& j : m_vWidgetAngel)
        if (std::fabs(j.spring.position) > kSolvedWithin)
            return false;
    return true;
}

void TScreen_08P1::UpdateScene()
{
    const float now = GameNow();
    float dt = now - m_fLastUpdateTime;
    // The time is noted even outside play, so the first step in state 1 covers one frame and not
    // the whole wait before it.
    m_fLastUpdateTime = now;
    // Caps a long gap: after a three-second stall the springs advance by 0.1 seconds, not 3.
    if (dt > 0.1f)
        dt = 0.1f;
    if (m_iCurState != 1)
        return;
    for (TMannequinJoint& j : m_vWidgetAngel)
        UpdateSpring(j.spring, dt);
    RefreshMannequins();
    if (AllJointsAtRest())
        SolvePuzzle();
}

void TScreen_08P1::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_use_bonnet", !m_bBonnetUsed);
    ShowActionSparkle("Particle_use_fan", !m_bFanUsed);
    // Until the puzzle starts, the widgets keep the places the layout gave them.
    if (m_iCurState < 1)
        return;
    // In table order: a parent is placed before its child's pivot is computed.
    for (int i = 0; i < int(m_vWidgetAngel.size()); ++i) {
        // A child's own box still holds last frame's place here, which affects only its tip, and
        // the tip is not used in this pass. Once the child is placed, its own child reads the new
        // box through the recursion.
        const TJointPose pose = ComputeJointPose(m_vWidgetAngel, i, LiveBox);
        hxWidget* w = ui::Find(m_vWidgetAngel[size_t(i)].name);
        if (!w)
            continue;
        w->SetPropertyFloatByName("Rotate", pose.q * kDegrees08P1, 0);
        // Puts the widget's centre on the pivot: a width of 80 with the pivot at 300 gives a Left
        // of 260.
        w->SetPropertyFloatByName("Left", pose.px - 0.5f * w->GetPropertyFloatByName("Width"), 0);
        w->SetPropertyFloatByName("Top", pose.py - 0.5f * w->GetPropertyFloatByName("Height"), 0);
    }
}

// ---- the puzzle ----

void TScreen_08P1::PropPutIn()
{
    // Runs after either prop, in any order; the first only refreshes the view and the second
    // starts play. The shared target goes away before the single joints become clickable.
    if (m_bBonnetUsed && m_bFanUsed) {
        RemoveTargetObject("Target_click_manequins");
        StartPuzzle();
    }
    RefreshMannequins();
}

void TScreen_08P1::StartPuzzle()
{
    // The name must match the animation registered in the constructor, whose end handler starts
    // the looping cogs.
    GameAnim::Play(kStart08P1, AnimationEndFunctor("mg_08_p1_start"), false);
    m_iCurState = 1;
    BeginPlay();
    for (const char* joint : kClickable)
        AddTargetObject(joint, kCursorUse);
}

void TScreen_08P1::OnStartAnimationEnd()
{
    GameAnim::Play(File("loop_cogs.xml"), nullptr, true);
}

void TScreen_08P1::SolvePuzzle()
{
    // State 2 stops the springs and the win test in UpdateScene, so a solved puzzle is not solved
    // again on the next frame. State 3 comes only when the invitation is picked.
    m_iCurState = 2;
    if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
    GameAnim::Play(kWin08P1, nullptr, false);
    AddPickableObject("ticet", "inventory_theater_invitation", LocGetInventory("Theater Invitation"),
                      "Particle_ticet", true, false);
    for (const char* joint : kClickable)
        RemoveTargetObject(joint);
    if (GameApp* app = App(); app && app->SoundEffects())
        app->SoundEffects()->PlayRandomSuccess();
    // The invitation shows at once (the frame's refresh stops with the puzzle).
    RefreshMannequins();
}

void TScreen_08P1::OnSkip()
{
    // The joints must be at 0 before SolvePuzzle, because no later frame moves the springs and the
    // redraw shows them as they are.
    for (TMannequinJoint& j : m_vWidgetAngel)
        j.spring.position = j.spring.target = 0.0f;
    SolvePuzzle();
    RefreshMannequins();
    OnSkipped();
}

// ---- clicks ----

void TScreen_08P1::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    if (ClickBack(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_click_manequins") {
        if (carried == kFan) {
            // The flag must be set before PropPutIn, which tests both flags. A carried item other
            // than the two props gets no response.
            m_bFanUsed = true;
            GameAnim::Play(File("use_fan.xml"), nullptr, false);
            ConsumeCarriedItem(kFan);
            PropPutIn();
        } else if (carried == kBonnet) {
            m_bBonnetUsed = true;
            GameAnim::Play(File("use_bonnet.xml"), nullptr, false);
            ConsumeCarriedItem(kBonnet);
            PropPutIn();
        } else if (carried.empty()) {
            GameApp* app = App();
            if (app && app->HasJournalTask(kCodeTask))
                Say(Line("I\x92ve seen in advertisement poster how this manequins should be positioned \x96 one hiding it's face with a FAN and other raising it's BONNET."));
            else
                Say(Line("I think this mechanism is missing some parts. I wonder how I could know what?"));
            GameAnim::Play(File("click_manequins.xml"), nullptr, false);
            PlaySound("SE_mannequin_clicked");
        }
        return;
    }
    // The prefix only sorts out clicks on a mannequin; the exact comparison in OnClick then finds
    // the joint.
    for (const char* mannequin : {"A1_", "A2_", "B1_", "B2_"})
        if (name.find(mannequin) != std::string::npos) {
            for (TMannequinJoint& j : m_vWidgetAngel)
                j.OnClick(name);
            return;
        }
}

void TScreen_08P1::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "ticet") {
        // Set before the base handler runs, so IsWon already holds there.
        m_iCurState = 3;
        StartReturn(STATE_SCREEN_08);
        RefreshMannequins();
    }
    TPuzzleScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_08P1::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // A prop in the inventory is hinted only while it is unplaced. During play neither test holds,
    // so the hint reports nothing to do.
    if ((HasItem(kFan) && !m_bFanUsed) || (HasItem(kBonnet) && !m_bBonnetUsed))
        return HintToWidget("Target_click_manequins");
    HintNothingToDo();
    return false;
}

bool TScreen_08P1::HasOwnPendingActions()
{
    // Before the start, the scene counts as pending only when a needed prop is in hand; afterwards
    // it does until the invitation is picked.
    return (HasItem(kFan) && !m_bFanUsed) || (HasItem(kBonnet) && !m_bBonnetUsed) || m_iCurState == 1 ||
           m_iCurState == 2;
}

std::string TScreen_08P1::GetClueKey()
{
    return m_iCurState < 3 ? kCodeTask : "";
}

THiddenObjectGame* NewScreen_08P1()
{
    return new TScreen_08P1();
}
