// TScreen_13: the locomotive cab. Two independent chains (the steam pipe, the lever) and
// the coal wagon's coal lead to the departure, which happens once.
#include "scenes/opening/Screen_13.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/opening/Screen_04.h"

#include <algorithm>

namespace {

// Runs the cab as a set of saved flags that clicks move forward. The fitted and turned valve and
// the tape count end the steam, while the fitted and pulled handle starts the conveyer. The coal
// flag belongs to the wagon's scene and is read from there on demand. A click sets its flag, plays
// a saved animation and, where widgets depend on the flag, refreshes them from the flags.
// Departure needs both the pulled lever and the coal, which can come in either order, so it is
// tried at the lever click and again when entering is complete.
const TSceneInfo kInfo13 = {"13", STATE_SCREEN_13, TSceneKind::Location, "screen\\screen_13\\", "Screen_13State",
                          "Screen_13State", 113, 4, 8};

// Bounds the loaded count, the clicks, the hiss and the hints alike. The numbered tape animations
// are registered up to this number, so a higher value needs one more animation file for each added
// piece.
constexpr int kTapePieces = 3;

// Both callers test the result for null, so a wagon scene that cannot be found reads as one where
// nothing was used.
TScreen_04* Wagon()
{
    return TChapterScene::SceneAt<TScreen_04>(STATE_SCREEN_04);
}

} // namespace

TScreen_13::TScreen_13() : TLocationScene(kInfo13)
{
    // The calls follow the member order in the header, which is the save order; a new flag has to
    // be put at the same place in both lists.
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bValveUsed", m_bValveUsed);
    SaveBool("m_bValveClicked", m_bValveClicked);
    // The count names one of the numbered animations.
    SaveInt("m_iMaskingTapeUsed", m_iMaskingTapeUsed, 0, kTapePieces, TOutOfRange::Clamp);
    SaveBool("m_bHammerTaken", m_bHammerTaken);
    SaveBool("m_bLeverHandleUsed", m_bLeverHandleUsed);
    SaveBool("m_bLeverHandleClicked", m_bLeverHandleClicked);
    SaveBool("m_bSpadeTaken", m_bSpadeTaken);
    SaveBool("m_bTrainGoPlayed", m_bTrainGoPlayed);

    // End handlers are tied to the animations here, so the clicks start them by short name alone:
    // "z2_click_valve" is the one registered as "zoom_2\\z2_click_valve.xml".
    SaveAnimation("click_lever.xml", [this] { OnClickLeverEnd(); });
    SaveAnimation("loop_conveyer.xml", nullptr);
    SaveAnimation("TRAIN_GO.xml", [this] { OnTrainGoEnd(); });
    SaveAnimation("use_lever.xml", nullptr);
    SaveAnimation("steam_dissapear.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_valve.xml", nullptr);
    SaveAnimation("zoom_2\\z2_click_valve.xml", nullptr);
    // Numbering starts at 1 because the count is raised before the name is built: the first piece
    // plays animation 1, the third animation 3.
    for (int i = 1; i <= kTapePieces; ++i)
        SaveAnimation("zoom_2\\z2_use_masking_tape_" + std::to_string(i) + ".xml", nullptr);

    DefineZoom(1, m_bZoom1, 138, 200);
    DefineZoom(2, m_bZoom2, 144, 200);

    DealsIn("inventory_valve", "Valve");
    DealsIn("inventory_masking_tape", "Masking Tape");
    DealsIn("inventory_coal", "Coal");
    DealsIn("inventory_lever_handle", "Lever Handle");
}

TScreen_13::~TScreen_13() = default;

THiddenObjectGame* NewScreen_13()
{
    return new TScreen_13();
}

bool TScreen_13::WagonCoalUsed() const
{
    // Read afresh at each call and not cached, since the coal can be used in the wagon between two
    // visits to the cab.
    const TScreen_04* wagon = Wagon();
    return wagon && wagon->m_bCoalUsed;
}

bool TScreen_13::WagonTapeUsed() const
{
    const TScreen_04* wagon = Wagon();
    return wagon && wagon->m_bMaskingTapeUsed;
}

// ---- entering ----

void TScreen_13::Enter()
{
    EnterCommonSteps();
    // These are the spots of an untouched cab. The turning valve and the tape spot are missing
    // here because the clicks add them once the step before is done.
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    AddTargetObject("Target_use_lever_handle", kCursorUse);
    AddTargetObject("Target_info", kCursorArrow);
    AddTargetObject("fog1", kCursorArrow);
    AddTargetObject("z2_Target_use_valve", kCursorUse);
    FillObjectsList();
    GiveTesterItems();
    AddPickableObject("hammer", "inventory_hammer", LOC_GET_PICITEM("hammer", "Hammer"), "Particle_hammer", true, false);

    // The saved zoom is reopened after the load because its open flag is itself one of the loaded
    // values.
    CloseAllZooms();
    LoadState(false);
    ReopenSavedZoom();

    GameApp* app = App();
    // The cab has no tutorial step of its own: a tutorial text still showing is closed.
    if (app && app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        app->TutorialWindow().Close();
    // Looped sounds are chosen anew from the loaded flags on each entry. With two pieces of tape
    // in place the hiss still starts; with three it stays silent.
    if (m_iMaskingTapeUsed < kTapePieces)
        PlaySound("SE_s13_steamhiss", true);
    if (m_bLeverHandleClicked)
        PlaySound("SE_s13_belt", true);
    SelectAmbientTrack(8);
    SelectMusic();
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_steam.xml", nullptr, true);
    PlaySceneAnimation("zoom_2\\z2_loop_after_start.xml", nullptr, true);
    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");
    // Comes after the load, so that fog, valve and coal are shown as the loaded flags say.
    UpdateParticles();
}

void TScreen_13::OnSceneEnterComplete()
{
    // Must stay ahead of the departure test: Depart sets this same flag at once, so in the other
    // order the closing line would be spoken while the train is only starting.
    if (m_bTrainGoPlayed)
        Say(Line("Train is well fed with coal and has no problems with engine."));
    // Covers the player who pulls the lever first and feeds the coal later in the wagon: the train
    // leaves on the next entry to the cab.
    if (WagonCoalUsed() && m_bLeverHandleClicked && !m_bTrainGoPlayed)
        Depart();
}

void TScreen_13::UpdateSceneParticles()
{
    // Everything here is derived from the flags and holds no state, so the method can run at any
    // time and has to run after a flag it reads has changed.
    ShowActionSparkle("Particle_use_lever_handle", !m_bLeverHandleUsed);
    ShowActionSparkle("Particle_zoom_1", true);
    ShowActionSparkle("Particle_zoom_2", m_iMaskingTapeUsed < kTapePieces);
    SetWidgetVisible("coal_ani", WagonCoalUsed());
    SetWidgetVisible("valve", m_bValveUsed);
    SetWidgetVisible("fog2", !m_bValveClicked);
}

void TScreen_13::ShowZoom(int k, bool open, bool animated)
{
    // An animated request is dropped while the zoom's frame is still busy, before the base class
    // or the sound is touched. A request without animation passes.
    if (animated && IsZoomFrameBusy(k))
        return;
    TChapterScene::ShowZoom(k, open, animated);
    if (k != 2)
        return;
    // Only zoom 2 has its own steam sound. Closing stops it whatever the valve's state, and
    // opening starts the loop only while the valve is still unturned.
    if (!open)
        StopSound("SE_s13z2_steam");
    else if (!m_bValveClicked)
        PlaySound("SE_s13z2_steam", true);
}

// ---- clicks ----

void TScreen_13::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    // Exits and zoom openers get the click first and end the handling if one of them takes it. The
    // table is static, so it is built once.
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_04, "", false, true}};
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "fog1") {
        Say(Line("Could not see anything - I'd better even the steam pressure to get rid of it. Let's look "
                           "on pipes nearby."));
    } else if (name == "Target_info") {
        Say(Line("No heat for train to move - with emergency lever unlocked and enough coal to heat up the "
                           "boiler I could make this locomotive move."));
    } else if (name == "Target_use_lever_handle") {
        ClickLever(carried);
    } else if (name == "z2_Target_use_valve") {
        // An empty hand brings a remark and the valve is fitted; another item is passed over in
        // silence.
        if (carried.empty()) {
            Say(Line("If I could find an appropriate valve steam could be ceased."));
        } else if (carried == "inventory_valve") {
            // Fitting and turning are two separate clicks: the turning valve becomes a spot only
            // after it has been fitted.
            UseCarriedItem({.spot = "z2_Target_use_valve",
                            .item = "inventory_valve",
                            .animation = "z2_use_valve",
                            .flag = &m_bValveUsed,
                            .then = [this] { AddTargetObject("z2_valve_ani", kCursorHand); }});
        }
    } else if (name == "z2_valve_ani") {
        StopSound("SE_s13z2_steam");
        PlaySound("SE_s13z2_unscrewvalve");
        // The flag is set before the refresh below, which hides "fog2" by it. The tape spot is
        // added only here, so no tape can be used before the valve is turned.
        m_bValveClicked = true;
        PlaySavedAnimation("z2_click_valve");
        AddTargetObject("z2_Target_use_masking_tape", kCursorUse);
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z2_Target_use_masking_tape") {
        ClickTape(carried);
    }
}

void TScreen_13::ClickLever(const std::string& carried)
{
    const std::string spot = "Target_use_lever_handle";
    // With an empty hand the click depends on the stage: no handle brings a remark, a fitted one
    // is pulled, and a pulled one does nothing.
    if (carried.empty()) {
        if (!m_bLeverHandleUsed) {
            Say(Line("Someone has taken the lever handle. The fire chamber could not be fed with coal without "
                               "this conveyer working. He definitely wanted the train to stop."));
        } else if (!m_bLeverHandleClicked) {
            m_bLeverHandleClicked = true;
            PlaySound("SE_s13_belt", true);
            PlaySavedAnimation("click_lever");
            // Depart removes the spot itself. Without coal the spot is registered again with the
            // arrow, so that carried coal still gets its remark there.
            if (WagonCoalUsed()) {
                Depart();
            } else {
                RemoveTargetObject(spot);
                AddTargetObject(spot, kCursorArrow);
            }
        }
    } else if (carried == "inventory_coal") {
        Say(Line("This coal should be grounded in stoker to be fed to fire chamber. Lets go up and do this."));
    } else if (carried == "inventory_lever_handle") {
        // The spot stays, with the hand.
        UseCarriedItem({.spot = spot.c_str(),
                        .item = "inventory_lever_handle",
                        .animation = "use_lever",
                        .flag = &m_bLeverHandleUsed,
                        .beforeRefresh = [this, &spot] { AddTargetObject(spot, kCursorHand); }});
    }
}

void TScreen_13::ClickTape(const std::string& carried)
{
    if (carried.empty()) {
        Say(Line("Ouch! It would be better to isolate this wires and restore the power supply."));
        PlaySceneAnimation("zoom_2\\z2_click_electro.xml", nullptr, false);
        PlaySound("SE_s13z2_charge");
        return;
    }
    // Other items are ignored, and so is a fourth piece, which would ask for an animation that is
    // not registered.
    if (carried != "inventory_masking_tape" || m_iMaskingTapeUsed >= kTapePieces)
        return;
    PlaySound("SE_s13z2_use_masking_tape");
    ++m_iMaskingTapeUsed;
    PlaySavedAnimation("z2_use_masking_tape_" + std::to_string(m_iMaskingTapeUsed));
    KeepCarriedItem(); // the tape stays for the next piece
    UpdateParticles();
    // The guard above stops at three, so this equality is met once and the steam is cleared a
    // single time.
    if (m_iMaskingTapeUsed == kTapePieces)
        ClearSteam();
}

void TScreen_13::ClearSteam()
{
    // Enter started this hiss as a loop, so it has to be stopped by name. If the wagon has not
    // used its tape yet, the roll stays with the player for that use.
    StopSound("SE_s13_steamhiss");
    // One roll serves the wagon once and the cab three times: the last use takes it.
    if (WagonTapeUsed() && m_iMaskingTapeUsed >= kTapePieces)
        ConsumeCarriedItem("inventory_masking_tape");
    RemoveTargetObject("z2_Target_use_masking_tape");
    PlaySavedAnimation("steam_dissapear");
    // The spade can be picked up only from now on. The zoom's opener is removed before the zoom
    // closes, so it cannot be entered again.
    AddPickableObject("spade", "inventory_spade", LOC_GET_PICITEM("spade", "Spade"), "Particle_spade", true, false);
    RemoveTargetObject("Target_zoom_2");
    CloseZoomWithTail(2);
}

// The flag is set at the start of the animation, not at its end. If the player leaves midway, the
// next entry therefore speaks the arrival line and does not start the departure again.
void TScreen_13::Depart()
{
    PlaySavedAnimation("TRAIN_GO");
    RemoveTargetObject("Target_use_lever_handle");
    RemoveTargetObject("Target_info");
    m_bTrainGoPlayed = true;
}

void TScreen_13::OnTrainGoEnd()
{
    Say(Line("I've fixed the train and fed it with coal. We will come to the city in minutes. And I'd better "
                       "return back to tambour to Dexter."));
}

void TScreen_13::OnClickLeverEnd()
{
    // Started from the end of "click_lever.xml", so the conveyer's loop follows the pull and does
    // not run over it.
    PlaySavedAnimation("loop_conveyer", true);
}

void TScreen_13::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // The hints and the pending check read the hammer's flag, so it is recorded here; the base
    // class still receives the pick afterwards.
    if (object.widgetName == "hammer") {
        m_bHammerTaken = true;
        UpdateParticles();
    } else if (object.widgetName == "spade") {
        m_bSpadeTaken = true;
        UpdateParticles();
    }
    TChapterScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_13::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    auto closePoint = [this] {
        if (THintInterface* hints = Hints())
            hints->HintToPoint(kZoomCloseX, kZoomCloseY, 0);
        return false;
    };
    // True when a step inside zoom 2 can be done now. With one piece of tape placed it is true if
    // the roll is in the inventory and false if it is not.
    const bool steamOpen = (!m_bValveUsed && HasItem("inventory_valve")) || (m_bValveUsed && !m_bValveClicked) ||
                           (m_bValveClicked && m_iMaskingTapeUsed < kTapePieces && HasItem("inventory_masking_tape"));
    // Zoom 1 has no step of its own, so the hint can only point at the way out.
    if (m_bZoom1)
        return closePoint();
    if (m_bZoom2) {
        if (!m_bValveUsed && HasItem("inventory_valve"))
            return HintToWidget("z2_Target_use_valve");
        if (m_bValveUsed && !m_bValveClicked)
            return HintToWidget("z2_valve_ani");
        if (m_bValveClicked && m_iMaskingTapeUsed < kTapePieces && HasItem("inventory_masking_tape"))
            return HintToWidget("z2_Target_use_masking_tape");
        return closePoint();
    }
    // Reached when the pickable step gave no hint although the hammer is still there; ending here
    // avoids telling the player that nothing is left to do.
    if (!m_bHammerTaken)
        return false;
    if ((!m_bLeverHandleUsed && HasItem("inventory_lever_handle")) || (m_bLeverHandleUsed && !m_bLeverHandleClicked))
        return HintToWidget("Target_use_lever_handle");
    if (steamOpen)
        return HintToWidget("Target_zoom_2");
    HintNothingToDo();
    return false;
}

bool TScreen_13::HasPendingActions(std::vector<int>& visited)
{
    if (std::find(visited.begin(), visited.end(), Info().sceneKey) != visited.end())
        return false;
    // The key is entered before the answer is given, so a later question in the same walk through
    // the scenes gets false from the cab.
    visited.push_back(Info().sceneKey);
    // Besides the steps a hint can show, a departure that is due but has not been played counts as
    // pending.
    return !m_bHammerTaken || (!m_bLeverHandleUsed && HasItem("inventory_lever_handle")) ||
           (m_bLeverHandleUsed && !m_bLeverHandleClicked) ||
           (WagonCoalUsed() && m_bLeverHandleClicked && !m_bTrainGoPlayed) ||
           (!m_bValveUsed && HasItem("inventory_valve")) || (m_bValveUsed && !m_bValveClicked) ||
           (m_bValveClicked && m_iMaskingTapeUsed < kTapePieces && HasItem("inventory_masking_tape"));
}

void TScreen_13::CollectScreens(std::vector<int>& visited)
{
    if (std::find(visited.begin(), visited.end(), Info().sceneKey) != visited.end())
        return;
    // The own key is added before the hub is asked, which keeps the two from calling each other
    // without end. Without an app the walk stops here.
    visited.push_back(Info().sceneKey);
    GameApp* app = App();
    if (THiddenObjectGame* hub = app ? app->GetScene(STATE_SCREEN_06) : nullptr)
        hub->CollectScreens(visited);
}
