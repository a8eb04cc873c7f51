// TScreen_23: the clock tower. The bells are springs: a drag sets the held bell's target from
// the mouse and moves the linked bell's the other way; letting go snaps every target to the
// grid, and the win waits until all four rest on the middle line.
#include "scenes/clocktower/Screen_23.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "sound/Voice.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Clicks set progress flags and start animations, and the end callbacks of some of those
// animations unlock or retire hot spots. The flags are registered for saving in the constructor
// and drive sparkles, visibility, hints and pending work. For the bells, a click only records
// which one is held; UpdateScene then advances the springs, applies the drag and tests for the
// win, while UpdateSceneParticles copies spring positions to the widgets. Skipping the puzzle only
// changes spring targets, so it ends through the same win test as solving it by hand.
const TSceneInfo kInfo23 = {.number = "23",
                          .stateId = STATE_SCREEN_23,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_23\\",
                          .outerElement = "Screen_23State",
                          .innerElement = "Screen_23State",
                          .sceneKey = 123,
                          .musicTrack = 1,
                          .ambientTrack = 8};

// Each start height lies on the snap grid, at steps 0, 1, 4 and 3 from kTop. They add up to -440,
// four times kLevel, and a drag moves two bells by opposite amounts, so the sum holds as long as
// no bell is clamped. Keep that sum when changing the start heights.
constexpr float kBellStart[TScreen_23::kBells] = {-310, -210, 90, -10};
constexpr float kStiffness23 = 100.0f;
constexpr const char* kBellsTask = "task_loc_23_bells_code_7";
constexpr const char* kBellsWin = "zoom_2\\z2_bells.xml";

std::string Bell(int i)
{
    return "z2_bell" + std::to_string(i);
}

} // namespace

TScreen_23::TScreen_23() : TLocationScene(kInfo23)
{
    // These registrations tie each field to a key in the saved state. Bell heights are not
    // registered; only the progress around them is.
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveFloat("m_fSkipPassedTime", m_fSkipPassedTime);
    SaveBool("m_bZ2AnimeFirstShown", m_bZ2AnimeFirstShown);
    SaveBool("m_bZ2StartPlayed", m_bZ2StartPlayed);
    SaveBool("m_bZ2BellsPlayed", m_bZ2BellsPlayed);
    SaveBool("m_bBluntKnifeTaken", m_bBluntKnifeTaken);
    SaveBool("m_bRopeClicked", m_bRopeClicked);
    SaveBool("m_bBellsGoDownPlayed", m_bBellsGoDownPlayed);
    SaveBool("m_bSSUsed", m_bSSUsed);

    // The callback given here runs when the animation ends, so follow-up work belongs there and
    // not after the PlaySavedAnimation call. Animations with nullptr have no follow-up.
    SaveAnimation("click_rope.xml", nullptr);
    SaveAnimation("bells_godown.xml", nullptr);
    SaveAnimation("use_SS.xml", [this] { OnUseSSEnd(); });
    SaveAnimation("zoom_2\\z2_start.xml", [this] { OnZ2StartEnd(); });
    SaveAnimation(kBellsWin, [this] { OnZ2BellsEnd(); });

    DefineZoom(1, m_bZoom1, 860, 460);
    DefineZoom(2, m_bZoom2, 660, 60);

    for (int i = 0; i < kBells; ++i) {
        hxSpring& b = m_vBells[i];
        b.k = kStiffness23;
        // Damping of twice the square root of the stiffness is critical damping for a unit mass:
        // with stiffness 100 it is 20, so a bell approaches its target without swinging past it.
        b.d = 2.0f * std::sqrt(kStiffness23);
        b.position = b.target = kBellStart[i];
        b.velocity = 0.0f;
        b.settleDistance = 0.001f;
        b.settleSpeed = 1e10f;
        b.stopAtTarget = true;
    }
    // The scene owns the functor and the callback map is handed only a raw pointer, so m_skip has
    // to outlive its registration.
    m_skip.reset(MakeFunctor([this](hxCallbackArgs*) { OnSkipBells(); }));
    hxRegisterCallback::RegisterCallback(kSkip, m_skip.get());
    DealsIn("inventory_wax", "Wax");
}

TScreen_23::~TScreen_23()
{
    // The entry is removed only if it still points to this scene's functor, because another
    // instance may have registered the same name since. This runs before m_skip is destroyed, so
    // the map does not keep a pointer to a freed functor.
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    auto it = callbacks.find(kSkip);
    if (it != callbacks.end() && it->second == m_skip.get())
        hxRegisterCallback::UnregisterCallback(kSkip);
}

bool TScreen_23::PuzzleDone()
{
    return StoryState::CurState23P1() >= 2;
}

float TScreen_23::SnapBell(float target)
{
    // Counts grid steps from kTop, rounds to the nearest and converts back. For example, -150 is
    // 160 below kTop, which gives 1.6 steps, rounds to 2 and returns -110. A bell at the lower
    // limit of 95 snaps back to 90.
    return std::floor((target - kTop) * 0.01f + 0.5f) * 100.0f + kTop;
}

bool TScreen_23::AreBellsLevel() const
{
    // A held bell may just be passing the line, so nothing counts until it is released.
    if (m_iDraggedBell != 0)
        return false;
    // The first test waits for the spring to arrive within 2 units of its target; the second asks
    // that the target itself is the middle line. Grid levels are 100 apart, so after snapping the
    // tolerance of 10 admits only -110.
    for (const hxSpring& b : m_vBells)
        if (std::fabs(b.target - b.position) > 2.0f || std::fabs(b.target - kLevel) > 10.0f)
            return false;
    return true;
}

// ---- entering and saving ----

void TScreen_23::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},       {"Target_click_rope", kCursorHand}, {"Target_Screen_23_p1", kCursorUse},
        {"Target_SS", kCursorUse},          {"Target_zoom_1", kCursorZoom},     {"Target_Screen_21", kCursorForwardLeft},
        {"z2_Target_dome", kCursorUse},     {"z2_Target_hover_info", kCursorUse}, {"z2_bell1", kCursorArrow},
        {"z2_bell2", kCursorArrow},         {"z2_bell3", kCursorArrow},         {"z2_bell4", kCursorArrow},
        {"Target_info", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    AddPickableObject("z1_blunt_knife", "inventory_blunt_knife", LocGetInventory("Blunt Knife"),
                      "z1_Particle_blunt_knife", true, false);
    RecordDeveloperLens(false, false);
}

void TScreen_23::RestoreScene()
{
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
}

void TScreen_23::LoadState(bool flagsOnly)
{
    TLocationScene::LoadState(flagsOnly);
    // A drag belongs to a mouse press and not to the saved progress, so no bell is held after
    // loading.
    m_iDraggedBell = 0;
}

void TScreen_23::SaveState()
{
    GameApp* app = App();
    // While the bell zoom is open, the running skip time lives in the hint manager, and ShowZoom
    // copies it back only on closing. It must be fetched before the base class saves, or the save
    // would hold the older value.
    if (app && m_bZoom2 && app->CurrentScreen() == this && app->HintManager().IsSkipMode())
        m_fSkipPassedTime = app->HintManager().GetSkipElapsed();
    TLocationScene::SaveState();
}

void TScreen_23::OnSceneEnterComplete()
{
    // Plays once, on the first completed entry after the clock faces count as done. The flag is
    // set when the animation starts, not when it ends.
    if (!m_bBellsGoDownPlayed && PuzzleDone()) {
        PlaySound("SE_s23_bellsgodown");
        PlaySavedAnimation("bells_godown");
        m_bBellsGoDownPlayed = true;
    }
}

// ---- the frame ----

bool TScreen_23::OnMouseUp(int, int, int, int)
{
    // Any release ends the drag. Every bell is snapped, not just the held one, because the linked
    // bell has been moved off the grid too. Targets set by OnSkipBells stay put, since kLevel is
    // itself a grid level.
    m_iDraggedBell = 0;
    for (hxSpring& b : m_vBells)
        b.target = SnapBell(b.target);
    return false;
}

void TScreen_23::DragBell()
{
    if (m_iDraggedBell < 1 || m_iDraggedBell > kBells)
        return;
    hxSpring& held = m_vBells[m_iDraggedBell - 1];
    const float target = float(GetMouseY()) - kMouseOrigin;
    // The difference is taken from the old target, not from the position, so the spring's lag does
    // not reach the linked bell. With bell 3 at 90 and the mouse at 500, the new target is 60 and
    // delta is -30, so bell 2 goes from -210 to -180.
    const float delta = target - held.target;
    held.target = target;
    m_vBells[LinkedBell(m_iDraggedBell) - 1].target -= delta;
    for (hxSpring& b : m_vBells)
        b.target = std::clamp(b.target, kTop, kBottom);
}

void TScreen_23::UpdateScene()
{
    const float now = GameNow();
    // The step is capped at 0.1 because m_fLastUpdateTime starts at zero and long gaps between
    // frames can occur; an uncapped step would hand the springs one huge jump.
    const float dt = std::min(now - m_fLastUpdateTime, 0.1f);
    m_fLastUpdateTime = now;
    for (hxSpring& b : m_vBells)
        UpdateSpring(b, dt);
    // The drag comes after the spring step, so a new target starts to pull the bell on the next
    // frame.
    DragBell();
    if (!m_bZoom2 || m_bZ2BellsPlayed)
        return;
    UpdateParticles();
    if (!AreBellsLevel())
        return;
    // Set before anything else so that the win runs once: the check above returns early from the
    // next frame on.
    m_bZ2BellsPlayed = true;
    for (int i = 1; i <= kBells; ++i)
        RemoveTargetObject(Bell(i));
    PlaySound("SE_s23_bells");
    PlaySavedAnimation("z2_bells");
    Say(Line("A-ha! Piper statuette and his wondorous pipe - I'd better go out of clock-tower and see a "
                       "performance from outside."));
    AddJournalTask(kBellsTask);
}

// ---- the view ----

void TScreen_23::UpdateSceneParticles()
{
    const bool done = PuzzleDone();
    ShowActionSparkle("Particle_click_rope", !m_bRopeClicked);
    ShowActionSparkle("Particle_Screen_23_p1", m_bRopeClicked && !done);
    ShowActionSparkle("Particle_zoom_1", !(m_bBluntKnifeTaken && m_bZ2BellsPlayed));
    ShowActionSparkle("Particle_zoom_2", m_bSSUsed && !m_bZ2BellsPlayed);
    // The springs take over the bell widgets only after the opening animation has ended, since
    // m_bZ2StartPlayed is set in OnZ2StartEnd. Writing Top earlier would compete with that
    // animation.
    if (m_bZoom2 && m_bZ2StartPlayed)
        for (int i = 1; i <= kBells; ++i)
            if (hxWidget* bell = ui::Find(Bell(i)))
                bell->SetPropertyFloatByName("Top", m_vBells[i - 1].position, 0);
    SetWidgetVisible("Target_Screen_23_p1", !done);
    SetWidgetVisible("Target_SS", !m_bSSUsed && done);
    SetWidgetVisible("dome_open", m_bZ2BellsPlayed);
    SetWidgetVisible("knife", !m_bBluntKnifeTaken);
}

void TScreen_23::ShowZoom(int k, bool open, bool animated)
{
    GameApp* app = App();
    if (k == 2 && !open) {
        // The bell zoom refuses to close while the win animation plays; OnZ2BellsEnd closes it
        // afterwards.
        if (IsAnimationPlaying(SceneFile(kBellsWin)))
            return;
        if (app && app->HintManager().IsSkipMode()) {
            // The elapsed time is kept before skip mode is left, so that reopening the zoom
            // resumes the wait instead of starting it again.
            m_fSkipPassedTime = app->HintManager().GetSkipElapsed();
            app->HintManager().LeaveSkipMode();
            app->InGameMenu().SetFinalAction("");
        }
    }
    TLocationScene::ShowZoom(k, open, animated);
    // The base class may not have opened the zoom, so the real state is checked before any opening
    // work is done.
    if (!open || !IsZoomOpen(k))
        return;
    if (k == 1) {
        AddJournalTask(kBellsTask);
    } else if (k == 2) {
        if (!m_bZ2AnimeFirstShown) {
            PlaySavedAnimation("z2_start");
            m_bZ2AnimeFirstShown = true;
        }
        if (!m_bZ2BellsPlayed && app) {
            app->HintManager().EnterSkipMode(kSkip, m_fSkipPassedTime);
            app->InGameMenu().SetFinalAction(LOC_GET_STRING("The bells need to be set in one line to sound better..."));
        }
    }
    UpdateParticles();
}

void TScreen_23::OnSkipBells()
{
    if (!m_bZoom2 || m_bZ2BellsPlayed)
        return;
    // Dropping the held bell first matters: DragBell would otherwise overwrite its target on the
    // next frame. Only targets are set here, so the bells glide to the line and UpdateScene then
    // finds the win. Removing the bell hot spots keeps new drags from disturbing them.
    m_iDraggedBell = 0;
    for (hxSpring& b : m_vBells)
        b.target = kLevel;
    for (int i = 1; i <= kBells; ++i)
        RemoveTargetObject(Bell(i));
    if (GameApp* app = App()) {
        app->HintManager().LeaveSkipMode();
        app->InGameMenu().SetFinalAction("");
    }
}

// ---- hot spots ----

void TScreen_23::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kBack = {{"Target_Back", STATE_SCREEN_21, "", false, true}};
    if (ClickExits(kBack, name) || ClickZoomOpener(name))
        return;
    if (name == "z2_Target_dome") {
        Say(Line("To open this protective dome and see the Hamelin figurin with wonderous pipe I have to put "
                           "all bells in the middle position - at the same level alongside the golden arrow."));
    } else if (name == "z2_Target_hover_info") {
        Say(Line("Bells have to be leveled on this line. Drag them up and down."));
    } else if (name.find("z2_bell") != std::string::npos) {
        // The 7 is the length of "z2_bell", so "z2_bell3" gives 3. atoi returns 0 when no digits
        // follow, which the range check rejects.
        const int i = std::atoi(name.c_str() + name.find("z2_bell") + 7);
        if (i >= 1 && i <= kBells)
            m_iDraggedBell = i;
    } else if (name == "Target_info") {
        Say(Line("Hmm... bells in 1 line and 12 o'clock on the watch, wonder who've scratched this?"));
    } else if (name == "Target_click_rope") {
        m_bRopeClicked = true;
        PlaySavedAnimation("click_rope");
        RemoveTargetObject(name);
        // The hot spot is removed and added again to change its cursor from use to zoom, now that
        // the way up is open.
        RemoveTargetObject("Target_Screen_23_p1");
        AddTargetObject("Target_Screen_23_p1", kCursorZoom);
        PlaySound("SE_s23_clickrope");
        UpdateParticles();
    } else if (name == "Target_Screen_21") {
        if (carried.empty())
            ExitTo(STATE_SCREEN_21, name, "");
    } else if (name == "Target_Screen_23_p1") {
        if (!m_bRopeClicked)
            Say(Line("Too high. How could I climb there?"));
        else if (carried.empty())
            ExitTo(STATE_SCREEN_23P1, name, "");
    } else if (name == "Target_SS") {
        // Any result other than the lens leaves the scene unchanged, so the flag, music and
        // animation below depend on it.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        SelectMusicTrack(9);
        PlaySound("SE_use_ss_2nd");
        PlaySavedAnimation("use_SS");
        LetGoOfCarriedItem();
        if (GameApp* app = App(); app && app->Voice())
            app->Voice()->Play("scr23_children", true, 1.0f);
        RemoveTargetObject(name);
        UpdateParticles();
    }
}

void TScreen_23::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "z1_blunt_knife") {
        m_bBluntKnifeTaken = true;
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_23::OnUseSSEnd()
{
    // Target_zoom_2 is not in the list of RegisterObjects; it is added here, once the lens
    // animation has ended. The music returns to track 1, the scene's own.
    AddTargetObject("Target_zoom_2", kCursorZoom);
    SelectMusicTrack(1);
    Say(Line("Ghosts of children, whom Piper lured from their parents. I'd better find a way to make bells "
                       "sound - then piperstatuette with luring pipe will appear."));
}

void TScreen_23::OnZ2StartEnd()
{
    m_bZ2StartPlayed = true;
    UpdateParticles();
}

void TScreen_23::OnZ2BellsEnd()
{
    Say(Line("I'd better go outside and try to take away a luring pipe from the statuette on clock to set the "
                       "children ghosts free and lure Piper to Ostrevan's train."));
    RemoveTargetObject("Target_zoom_2");
    CloseZoomWithTail(2);
    // Zoom 1 stays reachable while the knife is still in it.
    if (m_bBluntKnifeTaken)
        RemoveTargetObject("Target_zoom_1");
}

// ---- hints and pending work ----

bool TScreen_23::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1)
        return m_bBluntKnifeTaken ? HintToZoomClose() : true;
    if (m_bZoom2)
        return HintToZoomClose();
    // From here the order follows the scene's progress: rope, lens, knife, bells, then work behind
    // the clock faces, and finally the way back to scene 21.
    if (!m_bRopeClicked) {
        if (THintInterface* hints = Hints())
            hints->HintToPoint(494, 400, 0);
        return true;
    }
    if (PuzzleDone() && !m_bSSUsed)
        return HintSecondSight("Target_SS", true);
    if (!m_bBluntKnifeTaken)
        HintToWidget("Target_zoom_1");
    else if (m_bSSUsed && !m_bZ2BellsPlayed)
        HintToWidget("Target_zoom_2");
    else if (HasPendingBehind(STATE_SCREEN_23P1))
        HintToWidget("Target_Screen_23_p1");
    else
        HintToWidget("Target_Screen_21");
    return false;
}

bool TScreen_23::HasOwnPendingActions()
{
    // Locked work does not count as pending: the lens matters only once the clock faces are done,
    // and the bells only after the lens was used.
    return !m_bRopeClicked || (PuzzleDone() && !m_bSSUsed) || !m_bBluntKnifeTaken || (m_bSSUsed && !m_bZ2BellsPlayed);
}

std::vector<int> TScreen_23::OpenExits()
{
    return {STATE_SCREEN_23P1, STATE_SCREEN_21};
}

void TScreen_23::CollectScreens(std::vector<int>& visited)
{
    // Stopping when Visit refuses keeps the walk from going round in circles between scenes that
    // lead to each other.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* house = SceneObject(STATE_SCREEN_21))
        house->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_23()
{
    return new TScreen_23();
}
