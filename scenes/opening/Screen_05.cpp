// TScreen_05: the steam room.
#include "scenes/opening/Screen_05.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "sound/TrackManager.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

const TSceneInfo kInfo05 = {"05", STATE_SCREEN_05, TSceneKind::Location, "screen\\Screen_05\\", "Screen_05State",
                          "Screen_05State", 105, 5, 11};

constexpr int kValveCount = 5;
// The valve's number, 1 to 5, is appended to this prefix; the click handler cuts it off again to
// find the animation.
const std::string kValveSpot = "z2_Target_click_kran";

// A zoom's appear animation shows every widget of its layout: an object that is not
// pickable yet, and its sparkle, stay hidden until the scene registers it.
void HideUntilPickable05(THiddenObjectGame& scene, std::initializer_list<std::pair<const char*, const char*>> objects)
{
    auto& list = scene.Pickables();
    for (const auto& object : objects) {
        const std::string widget = object.first;
        // A registered object is left as it is, since from then on its visibility is no longer
        // this function's concern.
        const bool registered =
            std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.widgetName == widget; });
        if (registered)
            continue;
        TChapterScene::SetWidgetVisible(widget, false);
        // An empty second name means that the object has no sparkle to hide.
        if (*object.second)
            TChapterScene::SetWidgetVisible(object.second, false);
    }
}

} // namespace

// The gallery's flag comes into its scene object with every loaded game (the flags-only
// restore), long before the gallery is entered.
bool IsGalleryBlackWidowSilhouetteUsed()
{
    return StoryState::BlackWidowSilhouetteUsed37();
}

TScreen_05::TScreen_05() : TLocationScene(kInfo05)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bValveUsed", m_bValveUsed);
    SaveBool("m_bEmptyOilerUsed", m_bEmptyOilerUsed);
    SaveBool("m_bOilerTaken", m_bOilerTaken);
    SaveBool("m_bGloveTaken", m_bGloveTaken);
    // A count outside 0 to 5 is pulled to the nearer end, so a saved 9 loads as 5. The steam, the
    // glove and the hints all depend on this range.
    SaveInt("m_iValveCnt", m_iValveCnt, 0, kValveCount, TOutOfRange::Clamp);
    SaveBool("m_bLetterUsed", m_bLetterUsed);
    SaveBool("m_bPostageStampTaken", m_bPostageStampTaken);
    SaveBool("m_bLetterPshshClicked", m_bLetterPshshClicked);
    SaveBool("m_bTrailer1Shown", m_bTrailer1Shown);
    SaveBool("m_bOilerValveClicked", m_bOilerValveClicked);

    SaveAnimation("use_SS.xml", [this] { ShowInventoryPanel(); });
    SaveAnimation("zoom_1\\use_valve2.xml", nullptr);
    SaveAnimation("zoom_1\\make_oiler.xml", nullptr);
    SaveAnimation("zoom_1\\use_empty_oiler.xml", nullptr);
    for (int n = 1; n <= kValveCount; ++n)
        SaveAnimation("zoom_2\\click_kran" + std::to_string(n) + ".xml", nullptr);
    SaveAnimation("zoom_2\\letter_pshsh.xml", nullptr);
    SaveAnimation("zoom_2\\use_letter.xml", nullptr);

    DefineZoom(1, m_bZoom1, 138, 334);
    DefineZoom(2, m_bZoom2, 907, 193);

    // The number is the one OnSceneEnterComplete passes to Trailer.
    CreateTrailer("screen\\Trailer_05_Ostrevan_n_Olivia", 1);

    DealsIn("inventory_valve2", "Valve");
    DealsIn("inventory_empty_oiler", "Empty Oiler");
    DealsIn("inventory_letter", "Letter");
}

TScreen_05::~TScreen_05() = default;

// ---- entering ----

void TScreen_05::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    AddTargetObject("z1_Target_use_valve2", kCursorUse);
    AddTargetObject("z1_Target_use_empty_oiler", kCursorUse);
    AddTargetObject("z1_Target_click_valve2", kCursorHand);
    // Registers the spots "z2_Target_click_kran1" to "...5"; each is removed again when its valve
    // is closed.
    for (int n = 1; n <= kValveCount; ++n)
        AddTargetObject(kValveSpot + std::to_string(n), kCursorHand);
    for (int n = 1; n <= kValveCount; ++n)
        AddTargetObject("z2_fog" + std::to_string(n) + "_ani", kCursorArrow);
}

void TScreen_05::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    CloseAllZooms();
    // Loading follows the registration and the closing of the zooms, so the saved flags have the
    // last word. A zoom can be reopened only after m_bZoom1 and m_bZoom2 are back.
    LoadState(false);
    ReopenSavedZoom();
    GameApp* app = App();
    if (app && app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        ShowTutorialStep();
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_2\\z2_loop_after_start.xml", nullptr, true);
    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");
    SelectMusic();
    PlaySceneAnimation("loop_TrainMaster.xml", nullptr, true);
    // A moving train replaces the room's own ambience with track 4 and adds two loops; otherwise
    // the track from kInfo05 plays.
    if (app && app->IsTrainMoving()) {
        if (app->ambienceTracks)
            app->ambienceTracks->SelectAmbientTrack(4);
        PlaySceneAnimation("train_loop.xml", nullptr, true);
        PlaySceneAnimation("back_ani_loop.xml", nullptr, true);
    } else if (app && app->ambienceTracks) {
        app->ambienceTracks->SelectAmbientTrack(uint16_t(Info().ambientTrack));
    }
    UpdateParticles();
}

void TScreen_05::ShowTutorialStep()
{
    // The steam room shows its steps whether or not tutorials are on.
    TChapterScene::ShowTutorialStep(m_tutorialSteps, m_iTutorialStep, {TTutorialSkip::Hidden, false});
}

void TScreen_05::OnSceneEnterComplete()
{
    // The cut scene needs the gallery's flag and plays until it has been seen once. Entering
    // before the flag is set changes nothing, and a later visit tries again.
    if (m_bTrailer1Shown || !IsGalleryBlackWidowSilhouetteUsed())
        return;
    StartCutScene(Trailer(1), [this] { OnTrailer1End(); });
}

void TScreen_05::OnTrailer1End()
{
    GameApp* app = App();
    if (app)
        app->AddJournalTask("task_loc_05_about_Orlok_Ostrevan_Olivia");
    // Set when the trailer ends, not when it starts, so one that never reached its end plays
    // again. UpdateParticles must come after it, because the steam, the glove and the second
    // zoom's opener appear only with this flag.
    m_bTrailer1Shown = true;
    if (app)
        app->Inventory().ShowHud();
    UpdateParticles();
}

void TScreen_05::ShowInventoryPanel()
{
    if (GameApp* app = App())
        app->Inventory().ShowPanel();
}

// ---- the look of the room ----

void TScreen_05::UpdateSceneParticles()
{
    // The sparkles below are shown at difficulty 1 alone; the objects further down do not depend
    // on it.
    const bool easy = Difficulty() == 1;
    SetWidgetVisible("Particle_zoom_1", easy && !m_bOilerTaken);
    SetWidgetVisible("Particle_zoom_2", easy && m_bTrailer1Shown && !(m_bGloveTaken && m_bPostageStampTaken));
    for (int k = 1; k <= kValveCount; ++k)
        SetWidgetVisible("z2_Particle_click_kran" + std::to_string(k), easy && m_bZoom2 && m_iValveCnt < k);
    // The letter's spot lets clicks through to the scene only after the glove is taken, which puts
    // the stamp after the glove.
    SetWidgetProperty("z2_Target_use_letter", "IgnoreMouseClicks", m_bGloveTaken ? "0" : "1");
    SetWidgetVisible("valve2", m_bValveUsed);
    // The room shows the same state as the zoom: the oiler stands there from being set in place
    // until it is taken, and the letter likewise until its stamp is gone.
    SetWidgetVisible("oiler", m_bEmptyOilerUsed && !m_bOilerTaken);
    // The steam thins as valves close: after the first, the third and the fifth.
    SetWidgetVisible("fog3_ani", m_bTrailer1Shown && m_iValveCnt < 1);
    // With three valves closed this layer goes and only fog1_ani is left. Before the trailer there
    // is no steam at all.
    SetWidgetVisible("fog2_ani", m_bTrailer1Shown && m_iValveCnt < 3);
    SetWidgetVisible("fog1_ani", m_bTrailer1Shown && m_iValveCnt < 5);
    SetWidgetVisible("glove", m_bTrailer1Shown && !m_bGloveTaken);
    SetWidgetVisible("letter", m_bLetterUsed && !m_bPostageStampTaken);
    SetWidgetVisible("Target_zoom_2", m_bTrailer1Shown);
    // Runs on every refresh, so an object shown by the zoom's appear animation is hidden again
    // until AddPickableObject has listed it.
    HideUntilPickable05(*this, {{"z1_oiler", ""}, {"z2_glove", ""}, {"z2_postage-stamp", ""}});
}

// ---- hot spots ----

void TScreen_05::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    // Taken before UseSpot can change what is carried, so the branches below judge the hand as it
    // was at the click.
    const bool bare = carried.empty();
    // The first of the three that recognises the click ends it; the names below are compared only
    // when all of them decline.
    if (ClickExits({{"Target_Back", STATE_SCREEN_04, "", false, true}}, name) || ClickZoomOpener(name) ||
        UseSpot({.spot = "z1_Target_use_valve2",
                 .item = "inventory_valve2",
                 .sound = "SE_x5_ruchka",
                 .animation = "use_valve2",
                 .flag = &m_bValveUsed,
                 .lineWhenNothing = "Here should be a special valve to pour oil in oilers."},
                name))
        return;
    if (name.find("z2_fog") != std::string::npos) {
        Say(Line("How hot! I'd better wind off the valve to cease this steam."));
    } else if (name.find(kValveSpot) != std::string::npos) {
        // Only a valve's own spot, "z2_Target_click_kran1" to "...5", names its animation.
        const std::string digit = name.substr(name.find(kValveSpot) + kValveSpot.size());
        if (digit.size() != 1 || digit[0] < '1' || digit[0] > '0' + kValveCount)
            return;
        // Counts closed valves without noting which, so they may be closed in any order. Removing
        // the spot below keeps one valve from being counted twice.
        ++m_iValveCnt;
        PlaySavedAnimation("click_kran" + digit);
        RemoveTargetObject(name);
        // The glove can be picked only after the fifth valve; its widget z2_glove gives the player
        // inventory_point-tool.
        if (m_iValveCnt == kValveCount) {
            AddPickableObject("z2_glove", "inventory_point-tool", LOC_GET_PICITEM("inventory_point-tool", "Point Tool"), "", true,
                              false);
        }
        UpdateParticles();
    } else if (name == "z2_Target_use_letter") {
        // One spot serves three steps: the letter is used on it, a bare hand before that brings a
        // remark, and a bare hand after it steams the letter. Another carried item does nothing.
        if (carried == "inventory_letter") {
            // The spot stays, with the hand, for the letter's click at the steam.
            UseCarriedItem({.spot = "z2_Target_use_letter",
                            .item = "inventory_letter",
                            .animation = "use_letter",
                            .flag = &m_bLetterUsed,
                            .then = [this] { AddTargetObject("z2_Target_use_letter", kCursorHand); },
                            .refresh = false});
        } else if (bare && !m_bLetterUsed) {
            Say(Line("Steam... may be used to unglue stamps..."));
            PlaySceneAnimation("zoom_2\\pshsh.xml", nullptr, false);
        } else if (bare) {
            // The steamed letter hands over to the stamp's own spot, and this one is removed so
            // that the step cannot be repeated.
            m_bLetterPshshClicked = true;
            PlaySavedAnimation("letter_pshsh");
            AddTargetObject("z2_Target_take_postage-stamp", kCursorHand);
            RemoveTargetObject(name);
        }
    } else if (name == "z1_Target_click_valve2") {
        // Without an oiler in place the valve only brings a remark and its animation, and the spot
        // stays for a later try.
        if (!m_bEmptyOilerUsed) {
            Say(Line("I'd better put an oiler on a forepart if I need to refill it."));
            PlaySceneAnimation("zoom_1\\click_valve2.xml", nullptr, false);
        } else {
            // The filled oiler becomes an object to pick up. The flag also marks the wait until it
            // is taken, for Zoom1HasWork and MakeHint.
            m_bOilerValveClicked = true;
            PlaySound("SE_s5z1_make_oiler");
            PlaySavedAnimation("make_oiler");
            AddPickableObject("z1_oiler", "inventory_oiler2", LOC_GET_PICITEM("inventory_oiler2", "Oiler"), "", true, false);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z1_Target_use_empty_oiler") {
        if (carried == "inventory_empty_oiler") {
            UseCarriedItem({.spot = "z1_Target_use_empty_oiler",
                            .item = "inventory_empty_oiler",
                            .animation = "use_empty_oiler",
                            .flag = &m_bEmptyOilerUsed,
                            .refresh = false});
        } else if (bare) {
            Say(Line("A special forepart for oilers to be refueled."));
        }
    } else if (name == "z2_Target_take_postage-stamp") {
        // The stamp is registered and picked in the same click, so PickObject has to come after
        // AddPickableObject.
        AddPickableObject("z2_postage-stamp", "inventory_Transylvania_postage-stamp",
                          LOC_GET_PICITEM("inventory_Transylvania_postage-stamp", "Postage Stamp"), "", true, false);
        RemoveTargetObject(name);
        PickObject("z2_postage-stamp");
    }
}

// ---- pick-ups ----

void TScreen_05::FinishZoom2IfDone()
{
    // The zoom closes for good only when both objects are gone. In play the stamp is the second,
    // since the letter's spot ignores clicks until the glove is taken.
    if (m_bGloveTaken && m_bPostageStampTaken) {
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
    }
}

void TScreen_05::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // A reference into the object, so it must stay alive for all the comparisons; the base handler
    // is called after the last of them.
    const std::string& name = object.widgetName;
    if (name == "z1_oiler") {
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
        m_bOilerTaken = true;
        UpdateParticles();
    } else if (name == "z2_glove") {
        // Brings in the letter's spot with the use cursor; the UpdateParticles below then lets it
        // take clicks, as m_bGloveTaken is set by that time.
        AddTargetObject("z2_Target_use_letter", kCursorUse);
        m_bGloveTaken = true;
        FinishZoom2IfDone();
        UpdateParticles();
    } else if (name == "z2_postage-stamp") {
        m_bPostageStampTaken = true;
        FinishZoom2IfDone();
        UpdateParticles();
    }
    TChapterScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_05::Zoom1HasWork() const
{
    // One term for each step of the zoom, in story order. A step that needs an item counts only
    // while the player has it: with the valve fitted but no empty oiler at hand, there is no work
    // here.
    return (!m_bValveUsed && HasItem("inventory_valve2")) ||
           (m_bValveUsed && !m_bEmptyOilerUsed && HasItem("inventory_empty_oiler")) ||
           (m_bEmptyOilerUsed && !m_bOilerValveClicked) || (m_bOilerValveClicked && !m_bOilerTaken);
}

bool TScreen_05::Zoom2HasWork() const
{
    // The trailer is asked about only at count 0, because the zoom's opener stays hidden until the
    // trailer has been shown, so a closed valve implies it.
    return (m_bTrailer1Shown && m_iValveCnt == 0) || (m_iValveCnt >= 1 && m_iValveCnt < kValveCount) ||
           (m_iValveCnt >= kValveCount && !m_bGloveTaken) ||
           (m_bGloveTaken && !m_bLetterUsed && HasItem("inventory_letter")) ||
           (m_bLetterUsed && !m_bLetterPshshClicked) || (m_bLetterPshshClicked && !m_bPostageStampTaken);
}

bool TScreen_05::HintToClose()
{
    // Points at the zoom's close position, and returns false whether or not there is a hint
    // interface to do it.
    if (THintInterface* hints = Hints())
        hints->HintToPoint(kZoomCloseX, kZoomCloseY, 0);
    return false;
}

bool TScreen_05::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // Inside a zoom only that zoom's steps are tried, and the close point is shown when none is
    // left. The conditions must match those of Zoom1HasWork, or the room would send the player
    // into a zoom with nothing to point at.
    if (m_bZoom1) {
        if (!m_bValveUsed && HasItem("inventory_valve2"))
            return HintToWidget("z1_Target_use_valve2");
        if (m_bValveUsed && !m_bEmptyOilerUsed && HasItem("inventory_empty_oiler"))
            return HintToWidget("z1_Target_use_empty_oiler");
        if (m_bEmptyOilerUsed && !m_bOilerValveClicked)
            return HintToWidget("z1_Target_click_valve2");
        // The oiler is waiting to be picked up, which HintAtPickableObject has already had its
        // chance to show; sending the player out of the zoom would be wrong here.
        if (m_bOilerValveClicked && !m_bOilerTaken)
            return false;
        return HintToClose();
    }
    if (m_bZoom2) {
        // The next valve by count, whichever valves are closed already.
        if (m_iValveCnt >= 0 && m_iValveCnt < kValveCount)
            return HintToWidget(kValveSpot + std::to_string(m_iValveCnt + 1));
        if (!m_bGloveTaken)
            return false;
        if (!m_bLetterUsed && HasItem("inventory_letter"))
            return HintToWidget(kValveSpot + "5");
        if (m_bLetterUsed && !m_bLetterPshshClicked)
            return HintToWidget(kValveSpot + "5");
        // The loosened stamp waits on its own spot (not a pickable until clicked): a hint
        // without a pointer there left the player, who had no other work, with nothing.
        if (m_bLetterPshshClicked && !m_bPostageStampTaken)
            return HintToWidget("z2_Target_take_postage-stamp");
        return HintToClose();
    }
    // With no zoom open the hint leads to an opener, zoom 1 before zoom 2. These paths return
    // false although a pointer was asked for.
    if (Zoom1HasWork()) {
        HintToWidget("Target_zoom_1");
        return false;
    }
    if (Zoom2HasWork()) {
        HintToWidget("Target_zoom_2");
        return false;
    }
    HintNothingToDo();
    return false;
}

bool TScreen_05::HasPendingActions(std::vector<int>& visited)
{
    // A scene already on the list answers false, so a search that comes round to the same scene
    // again ends instead of circling.
    if (std::find(visited.begin(), visited.end(), Info().sceneKey) != visited.end())
        return false;
    visited.push_back(Info().sceneKey);
    // An unseen trailer counts as work as soon as the gallery's flag allows it, since it opens the
    // whole second zoom.
    return (!m_bTrailer1Shown && IsGalleryBlackWidowSilhouetteUsed()) || Zoom1HasWork() || Zoom2HasWork();
}

std::vector<int> TScreen_05::OpenExits()
{
    return {STATE_SCREEN_04};
}

THiddenObjectGame* NewScreen_05()
{
    return new TScreen_05();
}
