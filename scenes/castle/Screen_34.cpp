// TScreen_34: the bottom of the well. The heroine wakes with a headache; the rusty stairs
// (zoom 1) need the grappling hook of the hidden-object scene, which opens the way up; the
// torch of the ritual hall lights the well and the ghost (zoom 2), whose ring the crowbar
// breaks, so that the lens can read his sign.
#include "scenes/castle/Screen_34.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/castle/Screen_35.h"

namespace {

// Keeps the scene's progress in saved flags that two chains of clicks set: the stairs, then the
// grappling hook, which opens the exit to screen 35; and the torch, then the crowbar, then the
// lens. OnSpotClick moves a chain on by setting a flag, playing an animation and adding the next
// hot spot. UpdateSceneParticles derives the look of the scene from the flags, and the hints and
// the search for pending work read them too. Screen 35 has its say through DomeStopped, which
// closes the ghost's part.
const TSceneInfo kInfo34 = {.number = "34",
                          .stateId = STATE_SCREEN_34,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_34\\",
                          .outerElement = "Screen_34State",
                          .innerElement = "Screen_34State",
                          .sceneKey = 134,
                          .musicTrack = 11,
                          .ambientTrack = 14};

constexpr const char* kTorch34 = "inventory_torchlight2";
constexpr const char* kHook34 = "inventory_grappling_hook";
constexpr const char* kCrowbar = "inventory_crowbar";
constexpr const char* kDarkLoop = "loop_after_start.xml";

constexpr const char* kWellLine = "How high, I must be on the bottom of the well... And what is this this voice "
                                  "chanting... I have a very bad precognition...";

} // namespace

TScreen_34::TScreen_34() : TCastleLocation(kInfo34)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bStairsClicked", m_bStairsClicked);
    SaveBool("m_bGrapplingHookUsed", m_bGrapplingHookUsed);
    SaveBool("m_bTorchlight2Used", m_bTorchlight2Used);
    SaveBool("m_bZ1OnceVisited", m_bZ1OnceVisited);
    SaveBool("m_bZ2SSUsed", m_bZ2SSUsed);
    SaveBool("m_bCrowbarUsed", m_bCrowbarUsed);

    // The callbacks run when their animation ends. Later calls name an animation without folder
    // and extension: click_stairs plays zoom_1\click_stairs.xml.
    SaveAnimation("come_to_consciousness.xml", [this] { OnComeToConsciousnessEnd(); });
    SaveAnimation("use_torchlight2.xml", [this] { OnUseTorchlight2End(); });
    SaveAnimation("loop_torch_fire.xml", nullptr);
    SaveAnimation("zoom_1\\click_stairs.xml", nullptr);
    SaveAnimation("zoom_1\\use_grappling_hook.xml", [this] { CloseZoomAndDropZoom1Target(); });
    SaveAnimation("zoom_2\\z2_use_crowbar.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_SS.xml", nullptr);

    DefineZoom(1, m_bZoom1, 680, 190);
    DefineZoom(2, m_bZoom2, 170, 340);

    DealsIn(kHook34, "Grappling Hook");
    DealsIn(kTorch34, "Torchlight");
    DealsIn(kCrowbar, "Crowbar");
}

bool TScreen_34::DomeStopped()
{
    // Reads the flag straight from screen 35's object; while there is none, the dome counts as
    // running.
    const TScreen_35* hall = SceneAt<TScreen_35>(STATE_SCREEN_35);
    return hall && hall->m_bZ1WinPlayed;
}

// ---- entering ----

void TScreen_34::RegisterObjects()
{
    // Only the spots open from the start. Those for the hook, zoom 2, the lens and the exit to
    // screen 35 are added in OnSpotClick once the step before them is done.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_zoom_1", kCursorZoom},          {"Target_Screen_34_h1", kCursorZoom},
        {"Target_use_torchlight2", kCursorUse},  {"Target_info", kCursorUse},
        {"z1_Target_click_stairs", kCursorUse},  {"z2_Target_use_crowbar", kCursorUse},
        {"z2_Target_info1", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    RecordDeveloperLens(false, false);
}

void TScreen_34::StartPreRestoreLoops()
{
    // The dark idle loop starts on every entry, the torch's fire resumes from its record.
    for (const char* loop : {kDarkLoop, "zoom_2\\z2_loop_SS.xml", "zoom_2\\z2_loop_fire.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_34::OnSceneEnterComplete()
{
    // State 0 is the first entry. Moving on to 1 keeps the awakening from playing again; her line
    // waits for its end in OnComeToConsciousnessEnd.
    if (m_iCurState == 0) {
        PlaySavedAnimation("come_to_consciousness");
        m_iCurState = 1;
    }
}

void TScreen_34::OnComeToConsciousnessEnd()
{
    Say(Line("What a headache! And a bump on my head! How I've come here? And... where am I?"));
}

void TScreen_34::OnUseTorchlight2End()
{
    PlaySavedAnimation("loop_torch_fire", true);
}

void TScreen_34::ShowZoom(int k, bool open, bool animated)
{
    // An animated request is dropped while this zoom's frame is busy; one without animation goes
    // through regardless.
    if (animated && IsZoomFrameBusy(k))
        return;
    TCastleLocation::ShowZoom(k, open, animated);
    if (!open)
        return;
    // The well line is spoken once and its flag saved, while the ghost calls and moves at every
    // opening.
    if (k == 1 && !m_bZ1OnceVisited) {
        Say(Line(kWellLine));
        m_bZ1OnceVisited = true;
    } else if (k == 2) {
        Say(Line("He-e-elp... I've waited so lo-o-ong..."));
        PlaySceneAnimation("zoom_2\\z2_ghost_ani.xml", nullptr, false);
    }
}

bool TScreen_34::IsSecondSightAvailable()
{
    // The lens works just between the broken ring and the read sign, with zoom 2 open; MakeHint
    // and Zoom2Work test the same two flags.
    return !m_bZoom1 && m_bZoom2 && m_bCrowbarUsed && !m_bZ2SSUsed;
}

// ---- the view ----

void TScreen_34::UpdateSceneParticles()
{
    // Serves sparkle and spot alike, so the way into the hidden-object scene disappears when
    // nothing is left to do there.
    const bool hiddenObjectsOpen = HasPendingBehind(STATE_SCREEN_34H1);
    ShowActionSparkle("Particle_Screen_34_h1", hiddenObjectsOpen);
    ShowActionSparkle("Particle_use_torchlight2", !m_bTorchlight2Used);
    ShowActionSparkle("Particle_zoom_1", !m_bGrapplingHookUsed);
    ShowActionSparkle("Particle_zoom_2", m_bTorchlight2Used);
    SetWidgetProperty("1_ladder", "TileAnimFrameIndex", m_bStairsClicked ? "1" : "0");
    SetWidgetVisible("2_X_code", m_bZ2SSUsed);
    SetWidgetVisible("grappling_hook", m_bGrapplingHookUsed);
    SetWidgetVisible("Target_info", !m_bStairsClicked);
    SetWidgetVisible("Target_zoom_2", !DomeStopped());
    SetWidgetVisible("Target_Screen_34_h1", hiddenObjectsOpen);
}

// ---- hot spots ----

void TScreen_34::OnSpotClick(hxWidget*, const std::string& name)
{
    static const std::vector<TExit> kExits = {
        {"Target_Screen_35", STATE_SCREEN_35, "", false, true},
        {"Target_Screen_34_h1", STATE_SCREEN_34H1, "", false, true},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_info") {
        Say(Line(kWellLine));
    } else if (name == "z1_Target_click_stairs") {
        PlaySound("SE_s34z1_click_stairs");
        // The flag must be set before UpdateParticles, which picks the ladder's picture by it. The
        // spot then gives way to the one for the hook, so this step runs only once.
        m_bStairsClicked = true;
        Say(Line("Ouch! Too rusty. I've better find some kind of rope to climb upwards."));
        PlaySavedAnimation("click_stairs");
        AddTargetObject("z1_Target_use_grappling_hook", kCursorUse);
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z1_Target_use_grappling_hook") {
        UseSpot({.spot = "z1_Target_use_grappling_hook",
                 .item = kHook34,
                 .sound = "SE_s34z1_use_grappling_hook",
                 .animation = "use_grappling_hook",
                 .flag = &m_bGrapplingHookUsed,
                 .lineWhenNothing = "Too high - it is impossible to reach them without help of grappling hook.",
                 .then = [this] {
                     // With the hook in place the way up opens and zoom 1 has no more use; the
                     // zoom itself is closed at the end of the animation, by the callback set in
                     // the constructor.
                     AddTargetObject("Target_Screen_35", kCursorForward);
                     RemoveTargetObject("Target_zoom_1");
                 }},
                name);
    } else if (name == "Target_use_torchlight2") {
        if (carried.empty()) {
            Say(Line("How dark and spooky... I'd better illuminate the area with a bright torch."));
        } else if (carried == kTorch34) {
            // The dark loop stops before the torch's animation starts.
            m_bTorchlight2Used = true;
            GameAnim::Stop(SceneFile(kDarkLoop));
            // The flag is set by hand above, as none is passed here. Zoom 2 gets its opener in
            // beforeRefresh, and is thus present when the view is drawn anew.
            UseCarriedItem({.spot = "Target_use_torchlight2",
                            .item = kTorch34,
                            .animation = "use_torchlight2",
                            .beforeRefresh = [this] { AddTargetObject("Target_zoom_2", kCursorZoom); }});
        }
    } else if (name == "z2_Target_use_crowbar") {
        UseSpot({.spot = "z2_Target_use_crowbar",
                 .item = kCrowbar,
                 .sound = "SE_s34z2_use_crowbar",
                 .animation = "z2_use_crowbar",
                 .flag = &m_bCrowbarUsed,
                 .lineWhenNothing = "Completely rusted. With a little more effort or crowbar I may break the ring.",
                 .then = [this] {
                     // The lens spot is added only after the ring is broken, in step with
                     // IsSecondSightAvailable.
                     AddTargetObject("z2_Target_SS", kCursorUse);
                 }},
                name);
    } else if (name == "z2_Target_SS") {
        // A result other than Lens changes nothing more here. With Lens, m_bZ2SSUsed makes the
        // sign visible, and info2 replaces info1 so that the remark turns to the sign.
        if (ClickSecondSight() == TLensClick::Lens) {
            PlaySound("SE_x0_mystichit");
            m_bZ2SSUsed = true;
            PlaySavedAnimation("z2_use_SS");
            AddJournalTask("task_loc_34_circle_code");
            AddTargetObject("z2_Target_info2", kCursorUse);
            RemoveTargetObject("z2_Target_info1");
            LetGoOfCarriedItem();
            UpdateParticles();
        }
    } else if (name == "z2_Target_info1") {
        Say(Line("He looks very old. And tryes to show us something..."));
    } else if (name == "z2_Target_info2") {
        Say(Line("Hmm... protective dome like in the count Orlok's castle hall. I think knowledge about this X sign "
                 "could somehow help get rid of the villains protection."));
    }
}

// ---- hints and pending work ----

bool TScreen_34::Zoom1Work() const
{
    // The stairs need no item, so they count as work at once; afterwards only a hook in the
    // inventory does. With the stairs clicked and no hook this is false, and the hint moves on to
    // other places.
    return !m_bStairsClicked || (!m_bGrapplingHookUsed && HasItem(kHook34));
}

// Once the dome is stopped the ghost's opener is hidden, so nothing left in his zoom counts
// (a save can reach the stopped dome with the ring still whole).
bool TScreen_34::Zoom2Work() const
{
    if (DomeStopped())
        return false;
    return (!m_bCrowbarUsed && HasItem(kCrowbar)) || (m_bCrowbarUsed && !m_bZ2SSUsed);
}

bool TScreen_34::MakeHint()
{
    if (HintAtPickable())
        return true;
    // An open zoom gets its hint before the rest of the scene; with nothing to do in it, the hint
    // points at its closing, as in zoom 1 with the stairs clicked and no hook yet.
    if (m_bZoom1) {
        if (!m_bStairsClicked)
            return HintToWidget("z1_Target_click_stairs");
        if (!m_bGrapplingHookUsed && HasItem(kHook34))
            return HintToWidget("z1_Target_use_grappling_hook");
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bCrowbarUsed && HasItem(kCrowbar))
            return HintToWidget("z2_Target_use_crowbar");
        if (m_bCrowbarUsed && !m_bZ2SSUsed)
            return HintSecondSight("z2_Target_SS", false);
        return HintToZoomClose();
    }
    if (!m_bTorchlight2Used && HasItem(kTorch34))
        return HintToWidget("Target_use_torchlight2");
    // The order sets the priority. Screen 35 comes last and only with the hook in place, because
    // the exit to it is not added before.
    if (Zoom1Work())
        HintToWidget("Target_zoom_1");
    else if (Zoom2Work())
        HintToWidget("Target_zoom_2");
    else if (HasPendingBehind(STATE_SCREEN_34H1))
        HintToWidget("Target_Screen_34_h1");
    else if (m_bGrapplingHookUsed && HasPendingBehind(STATE_SCREEN_35))
        HintToWidget("Target_Screen_35");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_34::HasPendingActions(std::vector<int>& visited)
{
    // Screens can ask each other in a circle; one already in visited answers false and so ends the
    // round.
    if (!Visit(visited))
        return false;
    if ((!m_bTorchlight2Used && HasItem(kTorch34)) || Zoom1Work() || Zoom2Work())
        return true;
    if (THiddenObjectGame* well = SceneObject(STATE_SCREEN_34H1); well && well->HasPendingActions(visited))
        return true;
    THiddenObjectGame* hall = m_bGrapplingHookUsed ? SceneObject(STATE_SCREEN_35) : nullptr;
    return hall && hall->HasPendingActions(visited);
}

void TScreen_34::CollectScreens(std::vector<int>& visited)
{
    // Walks the same neighbours as HasPendingActions, under the same condition for the hall, but
    // without stopping at the first find, so that the list gets all that can be reached.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* well = SceneObject(STATE_SCREEN_34H1))
        well->CollectScreens(visited);
    if (m_bGrapplingHookUsed)
        if (THiddenObjectGame* hall = SceneObject(STATE_SCREEN_35))
            hall->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_34()
{
    return new TScreen_34();
}
