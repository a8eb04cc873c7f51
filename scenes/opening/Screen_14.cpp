// TScreen_14: the stopped car.
#include "scenes/opening/Screen_14.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "studio/hxCallbacks.h"
#include "studio/hxWidget.h"

#include <algorithm>

namespace {

// Drives the stopped car through saved flags, with cut-scenes linking the steps. A click sets a
// flag and starts a saved animation, whose end handler may start a trailer; the trailer's end
// handler then sets its played flag, brings back the HUD and the ambience and, where the story
// needs it, adds new spots or items. The brake in zoom 1 and the door in zoom 2 are separate
// chains of item, click and removal. Facts from other scenes are queried and not stored, and the
// widgets are set from all these flags in one refresh.
const TSceneInfo kInfo14 = {"14",
                          STATE_SCREEN_14,
                          TSceneKind::Location,
                          "screen\\screen_14\\",
                          "Screen_14State",
                          "Screen_14State",
                          TScreen_14::kSceneKey,
                          13,
                          5};

// Silence is a track of its own, number 1 in both lists, so quiet is selected in the same way as a
// tune.
constexpr int kMusicSilence = 1, kMusicHurry = 13, kMusicEffectUsed = 9;
constexpr int kAmbientSilence = 1, kAmbientMovingCar = 2, kAmbientTown = 5;
// The running check takes the path with the scene's folder, while the constructor registers the
// same animation relative to that folder.
constexpr const char* kDoorOpening = "screen\\screen_14\\zoom_2\\z2_open_door.xml";

bool Contains(const std::vector<int>& keys, int key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

TScreen_14::TScreen_14() : TLocationScene(kInfo14)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bHammerUsed", m_bHammerUsed);
    SaveBool("m_bValveUnscrewed", m_bValveUnscrewed);
    SaveBool("m_bLeverHandleTaken", m_bLeverHandleTaken);
    SaveBool("m_bValveTaken", m_bValveTaken);
    SaveBool("m_bTambourKeyUsed", m_bTambourKeyUsed);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bSS2Used", m_bSS2Used);
    SaveBool("m_bStickUsed", m_bStickUsed);
    SaveBool("m_bBroomHandleTaken", m_bBroomHandleTaken);
    SaveBool("m_bBroomTaken", m_bBroomTaken);
    SaveBool("m_bDoorOpened", m_bDoorOpened);
    // Trailers 1 and 3 start from an animation in this car, so a playing flag has to remember that
    // they had begun. Trailers 2 and 4 depend on facts of other scenes, which can be tested again,
    // and need only a played flag.
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
    SaveBool("m_bTrailer3Playing", m_bTrailer3Playing);
    SaveBool("m_bTrailer3Played", m_bTrailer3Played);
    SaveBool("m_bTrailer4Played", m_bTrailer4Played);

    // The handlers given here carry the story on: the talk leads to trailer 3, "use_SS.xml" to
    // trailer 1, and the opened door to the new exit. Playing one of these animations is enough to
    // start its chain.
    SaveAnimation("OSTREVAN_TALK.xml", [this] { OnOstrevanTalkEnd(); });
    SaveAnimation("open_door.xml", nullptr);
    SaveAnimation("use_SS.xml", [this] { OnUseSSEnd(); });
    SaveAnimation("use_SS2.xml", [this] { SelectMusicTrack1(); });
    SaveAnimation("use_stick.xml", nullptr);
    SaveAnimation("zoom_1\\unscrew_valve.xml", nullptr);
    SaveAnimation("zoom_1\\use_hammer.xml", nullptr);
    SaveAnimation("zoom_2\\z2_open_door.xml", [this] { OnTambourDoorOpened(); });
    SaveAnimation("zoom_2\\z2_use_tambour_key.xml", nullptr);

    DefineZoom(1, m_bZoom1, 280, 380, false);
    DefineZoom(2, m_bZoom2, 100, 300, true);

    CreateTrailer("screen\\Trailer_14_Dexter_1_SS", kPassengerTrailer);
    CreateTrailer("screen\\Trailer_Dexter_02_Continues", kPassengerContinues);
    CreateTrailer("screen\\Trailer_14_Ostrevan_talk", kOstrevanTrailer);
    CreateTrailer("screen\\Trailer_14_Ostrevan_2", kOstrevanSecondTrailer);

    DealsIn("inventory_hammer", "Hammer");
    DealsIn("inventory_tambour_key", "Tambour Key");
    DealsIn("inventory_broom_handle", "Broom Handle");
}

TScreen_14::~TScreen_14() = default;

// ---------------------------------------------------------------- other scenes

bool TScreen_14::DogRunPlayed() const
{
    // Like the three queries after it, this asks the shared story state each time, so progress
    // made in another scene counts at the next refresh, hint or entry.
    return StoryState::DogRunPlayed02();
}

bool TScreen_14::TrainGoPlayed() const
{
    return StoryState::TrainGoPlayed13();
}

bool TScreen_14::GrateOpened() const
{
    return StoryState::GrateOpened25();
}

bool TScreen_14::PiperSilhouetteUsed() const
{
    return StoryState::PiperSilhouetteUsed37();
}

// ---------------------------------------------------------------- small services

void TScreen_14::SelectStandingAmbience()
{
    GameApp* app = App();
    // Chosen by whether the train is moving at this moment, so it is called again after each
    // cut-scene. Without an app the car counts as standing and gets the town's sounds.
    SelectAmbientTrack(app && app->IsTrainMoving() ? kAmbientMovingCar : kAmbientTown);
}

void TScreen_14::SelectMusicTrack1()
{
    // Serves as the end handler of "use_SS2.xml", where it ends the effect music that the click
    // had started.
    SelectMusicTrack(kMusicSilence);
}

// ---------------------------------------------------------------- entering

void TScreen_14::Enter()
{
    EnterCommonSteps();
    // These are the spots of an untouched car. The passenger, the parts to take from the brake and
    // the exit to the next car are added by later steps.
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    AddTargetObject("Target_use_stick", kCursorUse);
    AddTargetObject("Target_SS", kCursorArrow);
    AddTargetObject("z1_STOP_text", kCursorUse);
    AddTargetObject("z1_Target_click_valve", kCursorUse);
    AddTargetObject("z2_Target_use_tambour_key", kCursorUse);
    AddTargetObject("Target_SS2", kCursorUse);
    AddTargetObject("code", kCursorUse);
    GameApp* app = App();
    if (app && IsTesterProfile())
        app->SetHasLens(true);
    FillObjectsList();
    GiveTesterItems();

    CloseAllZooms();
    // Has to come before the choices below: the music, the ambience and the opening talk all
    // depend on loaded values.
    LoadState(false);
    ReopenSavedZoom();

    for (const char* loop : {"loop_SS.xml", "loop_after_start_Man.xml", "loop_after_start.xml"})
        PlaySceneAnimation(loop, nullptr, true);

    // Silence and the hurried tune until the passenger's first cut-scene has run.
    if (!m_bTrailer1Played) {
        SelectAmbientTrack(kAmbientSilence);
        SelectMusicTrack(kMusicHurry);
    } else {
        SelectStandingAmbience();
        SelectMusicTrack(kMusicSilence);
    }

    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");

    // State 0 stands for an entry on which the talk has not been started. It moves to 1 as soon as
    // the talk begins, so a later entry with that state does not begin it again.
    if (m_iCurState == 0) {
        // The HUD stays hidden through the talk and trailer 3, and comes back in
        // OnOstrevanTrailerEnd.
        HideHud();
        if (app && app->Voice())
            app->Voice()->Play("endsurvey", true, 0.78f);
        PlaySavedAnimation("OSTREVAN_TALK");
        m_iCurState = 1;
    }
    UpdateParticles();
}

void TScreen_14::OnSceneEnterComplete()
{
    // A cut-scene broken off by leaving the game runs again.
    if (m_bTrailer1Playing && !m_bTrailer1Played)
        StartCutScene(Trailer(kPassengerTrailer), [this] { OnPassengerTrailerEnd(); }, kMusicSilence);
    // Becomes due once the locomotive has departed and stays due until the played flag is set, so
    // a broken-off run is repeated without a playing flag.
    if (TrainGoPlayed() && !m_bTrailer2Played)
        StartCutScene(Trailer(kPassengerContinues), [this] { OnPassengerContinuesEnd(); }, kMusicSilence);
    if (m_bTrailer3Playing && !m_bTrailer3Played)
        StartCutScene(Trailer(kOstrevanTrailer), [this] { OnOstrevanTrailerEnd(); }, kMusicSilence);
    if (PiperSilhouetteUsed() && !m_bTrailer4Played)
        StartCutScene(Trailer(kOstrevanSecondTrailer), [this] { OnOstrevanSecondTrailerEnd(); }, kMusicSilence);
}

// ---------------------------------------------------------------- end functors

void TScreen_14::OnOstrevanTalkEnd()
{
    // The voice was started by Enter together with the talk and is not tied to the animation, so
    // it has to be stopped by hand before the trailer.
    if (GameApp* app = App(); app && app->Voice())
        app->Voice()->Stop();
    // Set before the trailer starts, so that OnSceneEnterComplete can tell a broken-off trailer
    // from one that was never reached.
    m_bTrailer3Playing = true;
    StartCutScene(Trailer(kOstrevanTrailer), [this] { OnOstrevanTrailerEnd(); }, kMusicSilence);
    UpdateParticles();
}

void TScreen_14::OnUseSSEnd()
{
    // The click on "Target_SS" has already hidden the HUD; it returns only when this trailer ends.
    m_bTrailer1Playing = true;
    StartCutScene(Trailer(kPassengerTrailer), [this] { OnPassengerTrailerEnd(); }, kMusicSilence);
}

void TScreen_14::OnPassengerTrailerEnd()
{
    SelectMusicTrack(kMusicSilence);
    // Set before the refresh at the end, which lets the passenger take clicks only once this flag
    // is true.
    m_bTrailer1Played = true;
    SelectStandingAmbience();
    ShowHud();
    // The passenger and the broom handle become usable only now, so the broom cannot be started
    // before the first cut-scene has been seen.
    AddTargetObject("Man", kCursorArrow);
    AddPickableObject("broom_handle", "inventory_broom_handle", LocGetInventory("Broom Handle"), "", true, false);
    UpdateParticles();
}

void TScreen_14::OnPassengerContinuesEnd()
{
    SelectMusicTrack(kMusicSilence);
    // The flag, the HUD and the ambience are settled before the app is tested, so without an app
    // only the puzzle part, the journal task and the refresh are left out. With the flag set, the
    // part is not handed out on a later entry.
    m_bTrailer2Played = true;
    ShowHud();
    SelectStandingAmbience();
    GameApp* app = App();
    if (!app)
        return;
    const std::string name = LocGetInventory("Rome Puzzle Part");
    app->Inventory().AddItem(name, "inventory_Rome_puzzle_part2", nullptr, false, false);
    app->AddJournalTask("task_loc_14_about_morvayne_dexter");
    app->FoundWindow().Show({{"inventory_Rome_puzzle_part2", name}}, nullptr);
    UpdateParticles();
}

void TScreen_14::OnOstrevanTrailerEnd()
{
    // No refresh follows, since no widget set in UpdateSceneParticles depends on trailer 3; the
    // same holds for trailer 4 below.
    m_bTrailer3Played = true;
    ShowHud();
    SelectStandingAmbience();
}

void TScreen_14::OnOstrevanSecondTrailerEnd()
{
    m_bTrailer4Played = true;
    ShowHud();
    SelectStandingAmbience();
}

void TScreen_14::OnTambourDoorOpened()
{
    // Plays the door's opening in the car view once the close-up has finished. The exit is added
    // here and not at the click, so the player cannot walk through while the door still moves.
    PlaySceneAnimation("open_door.xml", nullptr, false);
    AddTargetObject("Target_Screen_25", kCursorForward);
    // The opener goes before the zoom closes, so the finished close-up cannot be entered again.
    RemoveTargetObject("Target_zoom_2");
    CloseZoomWithTail(2);
}

// ---------------------------------------------------------------- zooms

void TScreen_14::ShowZoom(int k, bool open, bool animated)
{
    // The door's opening may not be cut short by the zoom closing over it.
    if (k == 2 && animated && GameAnim::IsPlaying(kDoorOpening))
        return;
    // Zoom 1 and requests without animation reach this point even while the door is opening.
    TChapterScene::ShowZoom(k, open, animated);
}

void TScreen_14::CloseBrakeZoomIfDone()
{
    // Called after each of the two parts is taken, with that part's flag already set. The first
    // part leaves the zoom open and the second closes it, in whichever order they are taken.
    if (m_bLeverHandleTaken && m_bValveTaken) {
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
    }
}

// ---------------------------------------------------------------- hot spots

void TScreen_14::OnTargetObjectClick(hxWidget* widget)
{
    // A null widget gives an empty name, which matches none of the spots tested below.
    const std::string name = widget ? widget->GetName() : std::string();
    const std::string carried = CarriedItem();
    GameApp* app = App();
    // Both exits stand in the table from the start; the one to the next car works only once
    // OnTambourDoorOpened has added its spot.
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_06, "", false, true},
                                              {"Target_Screen_25", STATE_SCREEN_25}};
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z1_STOP_text") {
        Say(Line("Somebody stopped a train by emergency brake. If I want to make it go the valve should be rotated back in GO position."));
    } else if (name == "z1_GO_text") {
        Say(Line("Now the train may go again, if the fire-box is fed with enough coal properly to have power to start the engine again."));
    } else if (name == "z1_Target_click_valve") {
        // One spot carries three steps: an empty hand finds the valve stuck, the hammer loosens
        // it, and the next empty hand unscrews it. Other items do nothing.
        if (carried.empty() && !m_bHammerUsed) {
            Say(Line("Stuck. Hmm... stuck. I wonder how could it be knocked out?"));
            PlaySceneAnimation("zoom_1\\click_valve.xml", nullptr, false);
            PlaySound("SE_s14z1_clickvalve");
        } else if (carried.empty()) {
            m_bValveUnscrewed = true;
            Say(Line("Ouch! I think I've broken it. Hope I would not need to stop train in emergency in future."));
            PlaySavedAnimation("unscrew_valve");
            // The spot is replaced by one for taking the valve, so unscrewing cannot be repeated.
            RemoveTargetObject("z1_Target_click_valve");
            AddTargetObject("z1_Target_take_valve", kCursorHand);
            UpdateParticles();
            PlaySound("SE_s14z1_unscrewvalve");
        } else if (carried == "inventory_hammer") {
            // The valve's spot stays, with the hand; the blow is heard last.
            UseCarriedItem({.spot = "z1_Target_click_valve",
                            .item = "inventory_hammer",
                            .animation = "use_hammer",
                            .flag = &m_bHammerUsed,
                            .beforeRefresh =
                                [this] {
                                    AddTargetObject("z1_Target_click_valve", kCursorHand);
                                    // The same blow frees the lever handle, so from here on the
                                    // handle and the valve can be worked on in either order.
                                    AddTargetObject("z1_Target_take_lever_handle", kCursorHand);
                                    AddTargetObject("z1_GO_text", kCursorUse);
                                },
                            .then = [] { PlaySound("SE_s14z1_hammer"); }});
        }
    } else if (name == "z1_Target_take_lever_handle") {
        // The flag is set here because OnPickableObjectPicked knows only the broom and its handle.
        // The part is made pickable and picked at once, so one click is enough to take it.
        m_bLeverHandleTaken = true;
        AddPickableObject("z1_rychag", "inventory_lever_handle", LocGetInventory("Lever Handle"), "", true, false);
        PickObject("z1_rychag");
        RemoveTargetObject("z1_Target_take_lever_handle");
        CloseBrakeZoomIfDone();
        UpdateParticles();
    } else if (name == "z1_Target_take_valve") {
        m_bValveTaken = true;
        AddPickableObject("z1_valve", "inventory_valve", LocGetInventory("Valve"), "", true, false);
        PickObject("z1_valve");
        RemoveTargetObject("z1_Target_take_valve");
        // Must follow the setting of m_bValveTaken, or the zoom would stay open after the last
        // part.
        CloseBrakeZoomIfDone();
        UpdateParticles();
    } else if (name == "Target_SS") {
        // Only the lens result starts the scene; with another result the spot stays and can be
        // tried again.
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bSSUsed = true;
            LetGoOfCarriedItem();
            PlaySound("SE_x0_mystichit");
            SelectMusicTrack(kMusicEffectUsed);
            // Hidden until the passenger's trailer has ended, two handlers later: OnUseSSEnd
            // starts the trailer and OnPassengerTrailerEnd shows the HUD.
            HideHud();
            PlaySavedAnimation("use_SS");
            UpdateParticles();
            RemoveTargetObject("Target_SS");
        }
    } else if (name == "Target_SS2") {
        // Unlike the first spot, this one leads to no trailer, so the HUD stays. With the flag
        // set, the refresh shows "code" as long as the grate is closed.
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bSS2Used = true;
            LetGoOfCarriedItem();
            SelectMusicTrack(kMusicEffectUsed);
            PlaySavedAnimation("use_SS2");
            UpdateParticles();
            RemoveTargetObject("Target_SS2");
            if (app)
                app->AddJournalTask("task_loc_14_second_floor_code");
        }
    } else if (name == "Man") {
        // Once the train has departed a click brings no answer, since the passenger's second
        // trailer is then due on entering.
        if (!TrainGoPlayed())
            Say(Line("What a pity a train broke, if you could fix it we may talk in more quiet atmosphere about my troubles, if you say that sincerely wish to help me..."));
    } else if (name == "Target_use_stick") {
        if (carried.empty()) {
            Say(Line("I'd better put a stick here if I want to make a broom."));
        } else if (carried == "inventory_broom_handle") {
            // The broom can be picked up only after the handle has been fitted, so it is made
            // pickable in the last step of the use.
            UseCarriedItem({.spot = "Target_use_stick",
                            .item = "inventory_broom_handle",
                            .animation = "use_stick",
                            .flag = &m_bStickUsed,
                            .then =
                                [this] {
                                    AddPickableObject("broom", "inventory_broom", LocGetInventory("Broom"), "", true,
                                                      false);
                                    PlaySound("SE_s14_broomhandle");
                                }});
        }
    } else if (name == "code") {
        Say(Line("I've seen a four-digit code lock on a grate further in car - maybe this datew is a hint for it?"));
    } else if (name == "z2_Target_use_tambour_key") {
        // The key and the opening take separate clicks on the same spot: locked without a key,
        // then the key is used, then an empty hand opens the door.
        if (carried.empty() && !m_bTambourKeyUsed) {
            Say(Line("Locked. I think only conductor have keys to open a door to the third class car."));
        } else if (carried.empty()) {
            // Set at the click, so the refresh below already hides the zoom's opener while the
            // opening animation is still running.
            m_bDoorOpened = true;
            PlaySound("SE_s14_dooropen");
            PlaySavedAnimation("z2_open_door");
            RemoveTargetObject("z2_Target_use_tambour_key");
            UpdateParticles();
        } else if (carried == "inventory_tambour_key") {
            // The spot stays, with the hand: the next click opens the door.
            UseCarriedItem({.spot = "z2_Target_use_tambour_key",
                            .item = "inventory_tambour_key",
                            .animation = "z2_use_tambour_key",
                            .flag = &m_bTambourKeyUsed,
                            .beforeRefresh = [this] { AddTargetObject("z2_Target_use_tambour_key", kCursorHand); }});
        }
    }
}

void TScreen_14::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string name = widget ? widget->GetName() : std::string();
    if (name == "broom_handle") {
        m_bBroomHandleTaken = true;
        UpdateParticles();
    } else if (name == "broom") {
        m_bBroomTaken = true;
        UpdateParticles();
    }
    // Runs for each pick, the brake's parts among them, which need no flag from the branches
    // above.
    TChapterScene::OnPickableObjectPicked(widget, object);
}

// ---------------------------------------------------------------- widgets

void TScreen_14::UpdateSceneParticles()
{
    // Ordinary sparkles appear only at difficulty 1 and are switched off at the others. The
    // second-sight sparkles below do not pass through this test.
    const bool easy = Difficulty() == 1;
    auto sparkle = [easy](const char* widget, bool on) { SetWidgetVisible(widget, easy && on); };
    sparkle("Particle_broom", m_bStickUsed && !m_bBroomTaken);
    sparkle("Particle_broom_handle", !m_bStickUsed);
    sparkle("Particle_zoom_1", !(m_bLeverHandleTaken && m_bValveTaken));
    sparkle("Particle_zoom_2", !m_bDoorOpened);
    ShowSecondSightSparkle("Particle_SS", !m_bSSUsed);
    ShowSecondSightSparkle("Particle_SS2", DogRunPlayed() && !m_bSS2Used);
    SetWidgetVisible("Target_zoom_2", !m_bDoorOpened);
    // "back_CITY" follows in UpdateCityBackground.
    SetWidgetVisible("Target_use_stick", !m_bStickUsed);
    // Frame 1 shows the brake after the blow or the unscrewing, frame 0 before it. The frame is
    // set from the flag, so it is right after a load as well.
    SetWidgetProperty("handle", "TileAnimFrameIndex", m_bHammerUsed ? "1" : "0");
    SetWidgetProperty("valve", "TileAnimFrameIndex", m_bValveUnscrewed ? "1" : "0");
    SetWidgetVisible("handle", !m_bLeverHandleTaken);
    SetWidgetVisible("valve", !m_bValveTaken);
    SetWidgetVisible("Target_SS2", DogRunPlayed());
    SetWidgetVisible("dog", DogRunPlayed());
    // Readable only between two events: after the second lens use has revealed it and until the
    // grate it belongs to is open.
    SetWidgetVisible("code", m_bSS2Used && !GrateOpened());
    // The passenger takes clicks only between the two trailers: "1" before trailer 1, "0" after
    // it, and "1" again after trailer 2, when he is hidden too.
    SetWidgetProperty("Man", "IgnoreMouseClicks", m_bTrailer1Played && !m_bTrailer2Played ? "0" : "1");
    if (m_bTrailer2Played)
        SetWidgetVisible("Man", false);
    SetWidgetProperty("dverz", "TileAnimFrameIndex", m_bTrailer2Played ? "1" : "0");
    SetWidgetVisible("1_ribbon_ani", !m_bTrailer2Played);
}

// ---------------------------------------------------------------- hints and pending work

bool TScreen_14::BrakeWorkOpen() const
{
    // True only if a step can be done now. Without the hammer it is false; with it in the
    // inventory it is true, and it stays true after the blow until both parts are taken.
    return (!m_bHammerUsed && HasItem("inventory_hammer")) || (m_bHammerUsed && !m_bLeverHandleTaken) ||
           (m_bHammerUsed && !m_bValveUnscrewed) || (m_bValveUnscrewed && !m_bValveTaken);
}

bool TScreen_14::DoorWorkOpen() const
{
    // False while the key has yet to be found, true from then until the door is opened.
    return (!m_bTambourKeyUsed && HasItem("inventory_tambour_key")) || (m_bTambourKeyUsed && !m_bDoorOpened);
}

bool TScreen_14::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // An open zoom is answered first, because the hint has to stay inside it: the next step there
    // or, if none is left, the way to close it.
    if (IsZoomOpen(1)) {
        // The tests follow the order of work. After the blow the handle is hinted before the
        // valve, though the player may do it the other way round.
        if (!m_bHammerUsed && HasItem("inventory_hammer"))
            return HintToWidget("z1_Target_click_valve");
        if (m_bHammerUsed && !m_bLeverHandleTaken)
            return HintToWidget("z1_Target_take_lever_handle");
        if (m_bHammerUsed && !m_bValveUnscrewed)
            return HintToWidget("z1_Target_click_valve");
        if (m_bValveUnscrewed && !m_bValveTaken)
            return HintToWidget("z1_Target_take_valve");
        return HintToZoomClose();
    }
    if (IsZoomOpen(2)) {
        if (DoorWorkOpen())
            return HintToWidget("z2_Target_use_tambour_key");
        return HintToZoomClose();
    }
    // Outside the zooms this spot comes first, as the passenger's trailer and the broom handle
    // depend on it.
    if (!m_bSSUsed)
        return HintSecondSight("Target_SS", true);
    // The pickable step above covers the broom handle and the broom.
    if (!m_bBroomHandleTaken)
        return false;
    if (!m_bStickUsed && HasItem("inventory_broom_handle"))
        return HintToWidget("Target_use_stick");
    if (m_bStickUsed && !m_bBroomTaken)
        return false;
    // The due trailer starts by itself on entering, so there is no widget to point at.
    if (TrainGoPlayed() && !m_bTrailer2Played)
        return false;
    if (DogRunPlayed() && !m_bSS2Used)
        return HintSecondSight("Target_SS2", false);
    // From the car view the hint goes to the zoom's opener; the exact spot is shown by the branch
    // above once the zoom is open.
    if (BrakeWorkOpen()) {
        HintToWidget("Target_zoom_1");
        return false;
    }
    if (DoorWorkOpen()) {
        HintToWidget("Target_zoom_2");
        return false;
    }
    GameApp* app = App();
    // The next car is suggested only when nothing is left to do here, the door is open and that
    // car reports pending work of its own.
    if (m_bTambourKeyUsed && m_bDoorOpened && app &&
        SceneHasPendingActions(kSceneKey, app->GetScene(STATE_SCREEN_25))) {
        HintToWidget("Target_Screen_25");
        return false;
    }
    HintNothingToDo();
    return false;
}

bool TScreen_14::HasPendingActions(std::vector<int>& visited)
{
    // Scenes pass the question on to each other with one shared list. A scene already in it
    // answers false, which ends the walk when the question comes back.
    if (Contains(visited, kSceneKey))
        return false;
    visited.push_back(kSceneKey);
    // The car's own work is tested first, so the next car is asked only if nothing is left here.
    if (!m_bSSUsed || !m_bBroomHandleTaken || (!m_bStickUsed && HasItem("inventory_broom_handle")) ||
        (m_bStickUsed && !m_bBroomTaken) || (TrainGoPlayed() && !m_bTrailer2Played) ||
        (DogRunPlayed() && !m_bSS2Used) || BrakeWorkOpen() || DoorWorkOpen())
        return true;
    GameApp* app = App();
    THiddenObjectGame* next = app ? app->GetScene(STATE_SCREEN_25) : nullptr;
    // The key's flag is enough: a used key with a closed door has already been counted by
    // DoorWorkOpen, so at this point the door is open.
    return m_bTambourKeyUsed && next && next->HasPendingActions(visited);
}

std::vector<int> TScreen_14::OpenExits()
{
    std::vector<int> exits;
    // The next car counts as an exit from the moment the key is used and is listed first; the way
    // back is listed in each case.
    if (m_bTambourKeyUsed)
        exits.push_back(STATE_SCREEN_25);
    exits.push_back(STATE_SCREEN_06);
    return exits;
}

THiddenObjectGame* NewScreen_14()
{
    return new TScreen_14();
}
