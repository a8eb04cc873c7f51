// TScreen_20: the town street. The trolleybus crashes on the first visit; zoom 2's toolbox gives
// a bearing for the beam, the wheel goes back on the lifted axle, the pin and the hammer fix it,
// and the control panel drives it away. Zoom 1's hat and wedge come down with the slingshot and
// the hack-saw.
#include "scenes/clocktower/Screen_20.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/clocktower/ClockTowerScenes.h"
#include "scenes/clocktower/Screen_20P1.h"
#include "studio/hxAnimation.h"
#include "studio/hxWidget.h"

namespace {

const TSceneInfo kInfo20 = {.number = "20",
                          .stateId = STATE_SCREEN_20,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_20\\",
                          .outerElement = "Screen_20State",
                          .innerElement = "Screen_20State",
                          .sceneKey = 120,
                          .musicTrack = 1,
                          .ambientTrack = 5};

constexpr const char* kFixedLine =
    "A trolleybus is ready to go. Let's start it on control panel so I could get rid of obstacle to Piper's street.";
// Spoken when the pin goes in, and again when the axle is clicked empty-handed after that.
constexpr const char* kPinLine = "It stuck! A hammer could help fit it in perfectly.";

} // namespace

// Every flag and animation that has to survive a save is registered here. The flags are stored
// under string names, so renaming a member does not rename its entry.
TScreen_20::TScreen_20() : TLocationScene(kInfo20)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZ2TClicked", m_bZ2TClicked);
    SaveBool("m_bHammer2Taken", m_bHammer2Taken);
    SaveBool("m_bRubberTaken", m_bRubberTaken);
    SaveBool("m_bBeamUsed", m_bBeamUsed);
    SaveBool("m_bTongs2Taken", m_bTongs2Taken);
    SaveBool("m_bMetalPinUsed", m_bMetalPinUsed);
    SaveBool("m_bWheelUsed", m_bWheelUsed);
    SaveBool("m_bHammer2Used", m_bHammer2Used);
    SaveBool("m_bTrolleybus2OutPlayed", m_bTrolleybus2OutPlayed);
    SaveBool("m_bSlingshotUsed", m_bSlingshotUsed);
    SaveBool("m_bHackSawUsed", m_bHackSawUsed);
    SaveBool("m_bHatTaken", m_bHatTaken);
    SaveBool("m_bPointedWedgeTaken", m_bPointedWedgeTaken);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrolleybusFixedPlayed", m_bTrolleybusFixedPlayed);

    // The crash starts under track 7, chosen in OnTrailer1End; its end brings back track 1, the
    // scene's own musicTrack.
    SaveAnimation("trolleybus_1_crash.xml", [] { SelectMusicTrack(1); });
    SaveAnimation("trolleybus_2_out.xml", nullptr);
    // A null end handler means the click that starts the animation also does the follow-up work at
    // once, such as adding the freed object. Only the box fall and the final repair wait for their
    // animation to end.
    SaveAnimation("zoom_1\\z1_use_slingshot.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_hack-saw.xml", nullptr);
    SaveAnimation("zoom_2\\z2_box_fall.xml", [this] { OnBoxFallEnd(); });
    SaveAnimation("zoom_2\\z2_use_beam.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_wheel.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_metal_pin.xml", nullptr);
    SaveAnimation("zoom_2\\z2_trolleybus_FIXED.xml", [this] { OnTrolleybusFixedEnd(); });

    DefineZoom(1, m_bZoom1, 550, 330);
    DefineZoom(2, m_bZoom2, 380, 360);
    m_pTrailer1 = CreateTrailer("screen\\Trailer_20_Piper_hello", 1);

    DealsIn(kHammer, "Hammer");
    DealsIn(kBeam, "Beam");
    DealsIn(kMetalPin, "Metal Pin");
    DealsIn(kSlingshot, "Slingshot");
    DealsIn(kHackSaw, "Hack Saw");
}

int TScreen_20::PanelState()
{
    return StoryState::CurState20P1();
}

// ---- entering ----

void TScreen_20::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"z1_Target_use_slingshot", kCursorUse},
        {"z1_Target_use_hack-saw", kCursorUse},
        {"z2_Target_click", kCursorUse},
        {"z2_Target_USE", kCursorUse},
        {"z2_u_wheel", kCursorHand},
        {"Target_Screen_20_p1", kCursorZoom},
        {"Target_Screen_21", kCursorForward},
        {"Target_Screen_24", kCursorForward},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The hammer can be picked up from the start. The hat, the wedge, the nippers and the rubber
    // are added later, by the steps that free them.
    AddPickableObject("z2_hammer2", kHammer, LocGetInventory("Hammer"), "", true, false);
}

void TScreen_20::FinishEnter()
{
    GameApp* app = App();
    if (app && IsTesterProfile()) {
        // A tester starts the chapter here: the lens, the map and the route map solved.
        app->SetHasLens(true);
        app->SetHasMap(true);
        if (THiddenObjectGame* routeMap = app->GetScene(STATE_SCREEN_06P1))
            routeMap->m_iCurState = 6;
    }
}

void TScreen_20::OnSceneEnterComplete()
{
    // The flag is set in OnTrailer1End, not here, so a visit broken off during the cut-scene
    // starts it again next time.
    if (!m_bTrailer1Played)
        StartCutScene(m_pTrailer1, [this] { OnTrailer1End(); }, 1);
    // The panel is a scene of its own, so its result is noticed here, on the way back to the
    // street. The flag is set as the animation starts, which keeps later entries from driving the
    // trolleybus away twice.
    if (PanelState() >= TScreen_20P1::kMotorStarted && !m_bTrolleybus2OutPlayed) {
        PlaySavedAnimation("trolleybus_2_out");
        m_bTrolleybus2OutPlayed = true;
    }
}

void TScreen_20::OnTrailer1End()
{
    SelectMusicTrack(7);
    PlaySound("SE_s20_trolleybus_crash");
    PlaySavedAnimation("trolleybus_1_crash");
    m_bTrailer1Played = true;
    ShowHud();
}

// ---- the frame ----

void TScreen_20::UpdateScene()
{
    // The wheel has two widgets: z2_u_wheel, which is clicked to pick it up, and kWheel, which
    // hangs on the cursor. Exactly one of three states applies: on the axle, carried, or waiting
    // to be picked up. The mounted state is tested first, so the wheel can't be taken again. If a
    // carried wheel is let go without being used, the last branch puts it back in its place by
    // itself.
    if (m_bWheelUsed) {
        SetWidgetProperty("z2_u_wheel", "Color", "0");
        SetWidgetProperty("z2_u_wheel", "IgnoreMouseClicks", "1");
        SetWidgetProperty(kWheel, "IgnoreMouseClicks", "1");
    } else if (CarriedItem() == kWheel) {
        SetWidgetProperty(kWheel, "Color", "0xFFffFFff");
        SetWidgetProperty("z2_u_wheel", "Color", "0");
        SetWidgetProperty("z2_u_wheel", "IgnoreMouseClicks", "1");
    } else {
        SetWidgetProperty(kWheel, "Color", "0");
        SetWidgetProperty(kWheel, "IgnoreMouseClicks", "1");
        SetWidgetProperty("z2_u_wheel", "Color", "0xFFffFFff");
        SetWidgetProperty("z2_u_wheel", "IgnoreMouseClicks", "0");
    }
}

// ---- the view ----

void TScreen_20::UpdateSceneParticles()
{
    // Zoom 1 sparkles until both of its objects are taken. Zoom 2 uses the same pair of flags as
    // CloseZoom2IfDone, so its sparkle ends when the zoom has nothing left to give.
    ShowActionSparkle("Particle_zoom_1", !(m_bHatTaken && m_bPointedWedgeTaken));
    ShowActionSparkle("Particle_zoom_2", !(m_bHammer2Used && m_bTongs2Taken));
    // The panel's hot spot and the way to scene 21 take turns: one is shown while the other is
    // hidden. This switch happens at kConnected, while the drive-off, the hints and OpenExits wait
    // for kMotorStarted.
    const bool panelDone = PanelState() >= TScreen_20P1::kConnected;
    SetWidgetVisible("Target_Screen_20_p1", !panelDone);
    SetWidgetVisible("Target_Screen_21", panelDone);
    // The hat's later state is tested first because m_bSlingshotUsed stays true after the hat is
    // taken. Shot down but not taken gives frame 1; taken gives frame 2.
    if (m_bHatTaken)
        SetWidgetProperty("hat", "TileAnimFrameIndex", "2");
    else if (m_bSlingshotUsed)
        SetWidgetProperty("hat", "TileAnimFrameIndex", "1");
    SetWidgetProperty("pointed_wedge", "TileAnimFrameIndex", m_bHackSawUsed ? "1" : "0");
    SetWidgetVisible("pointed_wedge", !m_bPointedWedgeTaken);
    // The picture follows the saved flag, so a later visit shows the repaired state without
    // replaying the animation.
    if (m_bTrolleybusFixedPlayed) {
        SetWidgetVisible("trolleybus_ani", false);
        SetWidgetVisible("Trolleybus_out_ani", true);
    }
}

void TScreen_20::ShowZoom(int k, bool open, bool animated)
{
    TLocationScene::ShowZoom(k, open, animated);
    // The letter is folded again for the next opening.
    if (k == 1 && !open)
        if (hxAnimation* letter = ui::Animation(SceneFile("zoom_1\\z1_close_letter.xml")))
            letter->GoToEnd();
}

// ---- hot spots ----

void TScreen_20::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_06, "", false, true},
        {"Target_Screen_20_p1", STATE_SCREEN_20P1, "", true, true},
        {"Target_Screen_21", STATE_SCREEN_21, "", true, true},
        {"Target_Screen_24", STATE_SCREEN_24, "", true, true},
    };
    // Zoom openers and exits are handled first; the names below are the scene's own spots.
    if (ClickZoomOpener(name) || ClickExits(kExits, name))
        return;
    // This click is also what lets the beam work: UseOnAxle refuses the beam until m_bZ2TClicked
    // is set. The spot is removed so the box falls once.
    if (name == "z2_Target_click") {
        m_bZ2TClicked = true;
        PlaySound("SE_s20z2_boxfall");
        PlaySavedAnimation("z2_box_fall");
        RemoveTargetObject(name);
    } else if (name == "z2_u_wheel") {
        // The wheel never enters the inventory here. It is attached to the cursor as a widget,
        // CarriedItem() then reports it as kWheel, and UpdateScene swaps the two wheel widgets.
        if (GameApp* app = App())
            app->GameCursor().AttachWidget(ui::Find(kWheel), 2, false);
    } else if (name == "z2_Target_USE") {
        UseOnAxle(carried);
    } else if (name == "z1_Target_use_slingshot") {
        // An empty hand gets a line that points to the right tool, the slingshot uses the spot up,
        // and any other item is ignored without a word.
        if (carried.empty()) {
            Say(Line("Too high, I can't take it by hand, maybe it is better to try to knock it down."));
        } else if (carried == kSlingshot) {
            PlaySavedAnimation("z1_use_slingshot");
            m_bSlingshotUsed = true;
            ConsumeCarriedItem(kSlingshot);
            RemoveTargetObject(name);
            UpdateParticles();
            PlaySound("SE_s20z1_slingshot");
            AddPickableObject("z1_hat", "inventory_hat", LocGetInventory("Hat"), "z1_Particle_hat", true, false);
        }
    } else if (name == "z1_Target_use_hack-saw") {
        if (carried.empty()) {
            Say(Line(
                "Somebody had not sawed this wedge. Maybe I could find a good use for it if I had a hack-saw."));
        } else if (carried == kHackSaw) {
            PlaySavedAnimation("z1_use_hack-saw");
            // The flag goes up before the saw is released because HackSawUsedEverywhere reads it:
            // with the flag still false, this use would not be counted. The saw is shared with
            // scene 22, so it is not simply consumed as the slingshot is.
            m_bHackSawUsed = true;
            ReleaseAfterUse(kHackSawUses);
            RemoveTargetObject(name);
            UpdateParticles();
            PlaySound("SE_s20z1_saw");
            AddPickableObject("z1_pointed_wedge", "inventory_pointed_wedge", LocGetInventory("Pointed Wedge"),
                              "z1_Particle_pointed_wedge", true, false);
        }
    } else if (name == "z1_Target_click_letter") {
        PlaySound("SE_s20z1_paper");
        Say(Line("How interesting  - the Piper has received such letter recently. And I swear I've seen "
                           "such symbol before."));
        PlaySceneAnimation("zoom_1\\z1_open_letter.xml", nullptr, false);
    } else if (name == "z1_Target_letter_off") {
        PlaySound("SE_s20z1_paper");
        PlaySceneAnimation("zoom_1\\z1_close_letter.xml", nullptr, false);
    }
}

// Runs the repair in a fixed order: toolbox, beam, wheel, pin, hammer. Each step checks the flag
// of the one before it, so an item brought too early changes no flag and stays with the player.
void TScreen_20::UseOnAxle(const std::string& carried)
{
    if (carried.empty()) {
        // The latest stage is tested first, since m_bWheelUsed is still true once the pin is in.
        if (m_bMetalPinUsed) {
            Say(Line(kPinLine));
            PlaySceneAnimation("zoom_2\\z2_click_metal_pin.xml", nullptr, false);
        } else if (m_bWheelUsed) {
            Say(Line("Wheel should be fastened somehow or it will fall off again."));
        } else {
            Say(Line(
                "I have to find a way to permanently lift a trolleybus axle if I want to put a wheel on it."));
            PlaySceneAnimation("zoom_2\\z2_click_os.xml", nullptr, false);
            PlaySound("SE_s20z2_clickos");
        }
    } else if (carried == kBeam) {
        if (m_bZ2TClicked) {
            PlaySound("SE_s20z2_beam");
            PlaySavedAnimation("z2_use_beam");
            m_bBeamUsed = true;
            ConsumeCarriedItem(kBeam);
            // The nippers become reachable only when the beam has lifted the axle. They are not
            // needed for the repair, but the zoom stays open until they are taken.
            AddPickableObject("z2_tongs2", "inventory_tongs2", LocGetInventory("Nippers"), "", true, false);
            UpdateParticles();
        } else {
            Say(Line("I need a bearing for this lever beam to lift a trolleybus axle. Maybe that toolbox "
                               "would do for this."));
            PlaySceneAnimation("zoom_2\\z2_beam_fail.xml", nullptr, false);
            PlaySound("SE_s20z2_beamfail");
        }
    } else if (carried == kWheel) {
        if (m_bBeamUsed) {
            PlaySavedAnimation("z2_use_wheel");
            m_bWheelUsed = true;
            // The wheel is on the axle now: a save before the drop check's frame would keep it
            // on the cursor as well.
            LetGoOfCarriedItem();
            UpdateParticles();
        } else {
            PlaySceneAnimation("zoom_2\\z2_wheel_fail.xml", nullptr, false);
            PlaySound("SE_s20z2_clickos");
        }
    } else if (carried == kMetalPin) {
        // For example, with the beam set and the wheel still lying there, the pin only brings this
        // line and is kept.
        if (!m_bWheelUsed) {
            Say(Line("I'd better put a wheel on this axis before fixating it with a pin."));
        } else {
            m_bMetalPinUsed = true;
            PlaySavedAnimation("z2_use_metal_pin");
            Say(Line(kPinLine));
            ConsumeCarriedItem(kMetalPin);
            UpdateParticles();
        }
    } else if (carried == kHammer && m_bMetalPinUsed) {
        m_bHammer2Used = true;
        RemoveTargetObject("z2_Target_USE");
        PlaySavedAnimation("z2_trolleybus_FIXED");
        ReleaseAfterUse(kHammerUses);
        PlaySound("SE_s20z2_hammer");
        UpdateParticles();
    }
}

// Called both when the nippers are picked and when the repair animation ends, because the player
// may do these in either order. With the nippers taken first, the animation's end closes the zoom;
// with the hammer used first, picking up the nippers does.
void TScreen_20::CloseZoom2IfDone()
{
    if (m_bHammer2Used && m_bTongs2Taken) {
        RemoveTargetObject("Target_zoom_2");
        CloseZoomWithTail(2);
    }
}

void TScreen_20::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z2_hammer2") {
        m_bHammer2Taken = true;
    } else if (name == "z2_e_rubber_up_ani") {
        m_bRubberTaken = true;
    } else if (name == "z2_tongs2") {
        m_bTongs2Taken = true;
        CloseZoom2IfDone();
    } else if (name == "z1_hat") {
        // The letter's two spots exist only once the hat is gone, so it can't be opened before
        // that.
        m_bHatTaken = true;
        AddTargetObject("z1_Target_click_letter", kCursorUse);
        AddTargetObject("z1_Target_letter_off", kCursorUse);
    } else if (name == "z1_pointed_wedge") {
        m_bPointedWedgeTaken = true;
    }
    // Runs after the flags are set, because the sparkles and the wedge's visibility are worked out
    // from them.
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_20::OnBoxFallEnd()
{
    // The rubber is added and picked in one go when the box has fallen, so the player gets it
    // without a click of their own.
    AddPickableObject("z2_e_rubber_up_ani", "inventory_elastic_rubber", LocGetInventory("Elastic Rubber"), "", true,
                      false);
    PickObject("z2_e_rubber_up_ani");
}

void TScreen_20::OnTrolleybusFixedEnd()
{
    Say(Line(kFixedLine));
    CloseZoom2IfDone();
    m_bTrolleybusFixedPlayed = true;
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_20::Zoom1HasWork() const
{
    // A step that needs a tool counts only while the player has that tool; a freed object still
    // lying there counts without one. With the slingshot used and the hat not taken, this is true
    // even with an empty inventory.
    return (!m_bHackSawUsed && HasItem(kHackSaw)) || (m_bHackSawUsed && !m_bPointedWedgeTaken) ||
           (!m_bSlingshotUsed && HasItem(kSlingshot)) || (m_bSlingshotUsed && !m_bHatTaken);
}

bool TScreen_20::Zoom2HasWork() const
{
    // The toolbox and the hammer need no item, so zoom 2 has work from the first visit. The wheel
    // needs no item check either, because it lies in the zoom itself. These conditions must match
    // those in Zoom2Hint, or the zoom would be reported as having work while its hint only points
    // at closing it.
    return !m_bZ2TClicked || !m_bHammer2Taken || (!m_bBeamUsed && HasItem(kBeam)) ||
           (m_bBeamUsed && !m_bTongs2Taken) || (m_bBeamUsed && !m_bWheelUsed) ||
           (m_bWheelUsed && !m_bMetalPinUsed && HasItem(kMetalPin)) ||
           (m_bMetalPinUsed && !m_bHammer2Used && HasItem(kHammer));
}

bool TScreen_20::Zoom1Hint()
{
    if (!m_bHackSawUsed && HasItem(kHackSaw))
        return HintToWidget("z1_Target_use_hack-saw");
    // MakeHint has already tried HintAtPickableObject by now, so this branch answers without
    // pointing at anything.
    if (m_bHackSawUsed && !m_bPointedWedgeTaken)
        return true;
    if (!m_bSlingshotUsed && HasItem(kSlingshot))
        return HintToWidget("z1_Target_use_slingshot");
    if (m_bSlingshotUsed && !m_bHatTaken)
        return true;
    return HintToZoomClose();
}

bool TScreen_20::Zoom2Hint()
{
    if (!m_bZ2TClicked)
        return HintToWidget("z2_Target_click");
    if (!m_bHammer2Taken)
        return true;
    if (!m_bBeamUsed && HasItem(kBeam)) {
        HintToWidget("z2_Target_USE");
        return false;
    }
    if (m_bBeamUsed && !m_bTongs2Taken)
        return true;
    if (m_bBeamUsed && !m_bWheelUsed) {
        // Two places are shown for one step: the wheel to pick up, then the axle to put it on.
        HintToWidget("z2_u_wheel");
        if (THintInterface* hints = Hints())
            hints->SecondHintToWidgetName("z2_Target_USE");
        return false;
    }
    if ((m_bWheelUsed && !m_bMetalPinUsed && HasItem(kMetalPin)) ||
        (m_bMetalPinUsed && !m_bHammer2Used && HasItem(kHammer))) {
        HintToWidget("z2_Target_USE");
        return false;
    }
    return HintToZoomClose();
}

bool TScreen_20::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // Whether a zoom has work is worked out for both while the list is built, but the hint
    // functions run only for an open zoom. The order must stay 1, 2, since HintAtZoomWithWork
    // makes the widget's name from the position.
    const std::vector<TZoomHint> zooms = {{m_bZoom1, [this] { return Zoom1Hint(); }, Zoom1HasWork()},
                                          {m_bZoom2, [this] { return Zoom2Hint(); }, Zoom2HasWork()}};
    bool used = false;
    // An open zoom ends the search even when it has nothing left to do; its hint then points at
    // closing it.
    if (HintInOpenZoom(zooms, used))
        return used;
    if (HintAtZoomWithWork(zooms))
        return false;
    // With nothing to do here, the hint leads towards a scene with pending work: the panel first,
    // then 21 if the motor has been started, then 24.
    if (HasPendingBehind(STATE_SCREEN_20P1))
        HintToWidget("Target_Screen_20_p1");
    else if (PanelState() >= TScreen_20P1::kMotorStarted && HasPendingBehind(STATE_SCREEN_21))
        HintToWidget("Target_Screen_21");
    else if (HasPendingBehind(STATE_SCREEN_24))
        HintToWidget("Target_Screen_24");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_20::HasOwnPendingActions()
{
    return Zoom1HasWork() || Zoom2HasWork();
}

void TScreen_20::CollectScreens(std::vector<int>& visited)
{
    // Neighbouring scenes can lead back here, so a scene that is already in the list stops the
    // walk.
    if (!Visit(visited))
        return;
    std::vector<int> next;
    if (PanelState() >= TScreen_20P1::kMotorStarted)
        next.push_back(STATE_SCREEN_21);
    next.push_back(STATE_SCREEN_06);
    next.push_back(STATE_SCREEN_24);
    for (int state : next)
        if (THiddenObjectGame* scene = SceneObject(state))
            scene->CollectScreens(visited);
}

// Lists only the ways onward. Scene 06, the way back, is left out here though CollectScreens walks
// through it, and the panel is listed here though it is not walked there.
std::vector<int> TScreen_20::OpenExits()
{
    std::vector<int> exits = {STATE_SCREEN_20P1};
    if (PanelState() >= TScreen_20P1::kMotorStarted)
        exits.push_back(STATE_SCREEN_21);
    exits.push_back(STATE_SCREEN_24);
    return exits;
}

THiddenObjectGame* NewScreen_20()
{
    return new TScreen_20();
}
