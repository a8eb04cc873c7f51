// TScreen_24: the riverside. The boy's two cut-scenes are started from his hot spot; the
// second one gives access to the river bank. A cut-scene that was running when the game was
// saved is started again on entry, so its end steps are never lost.
#include "scenes/clocktower/Screen_24.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/clocktower/ClockTowerScenes.h"

namespace {

// Drives a location whose progress is held in saved flags. A click is routed by widget name; the
// matching branch sets a flag, plays an animation, uses up or releases the carried item, and adds
// the next hot spot or object to pick up. There are three chains: the pouch in close-up 1, the
// river bank in close-up 2, which opens after the second cut-scene, and the door in close-up 3,
// which leads to the exit to screen 22. Picking an object up sets its "taken" flag. Visibility,
// hints and pending work are all worked out from these same flags.
const TSceneInfo kInfo24 = {.number = "24",
                          .stateId = STATE_SCREEN_24,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_24\\",
                          .outerElement = "Screen_24State",
                          .innerElement = "Screen_24State",
                          .sceneKey = 124,
                          .musicTrack = 1,
                          .ambientTrack = 10};

// These names are compared with CarriedItem() and passed to HasItem(), so the spelling must match
// exactly, including the mix of hyphens and underscores. kRod is also the name under which the
// finished rod is handed out here.
constexpr const char* kWedge24 = "inventory_pointed_wedge";
constexpr const char* kHammer24 = "inventory_hammer2";
constexpr const char* kSieve = "inventory_sieve";
constexpr const char* kHook24 = "inventory_fishing-hook";
constexpr const char* kLine = "inventory_fishing-line";
constexpr const char* kSharpKnife = "inventory_sharp_knife";
constexpr const char* kBluntKnife24 = "inventory_blunt_knife";
constexpr const char* kBait = "inventory_ledger-bait";
constexpr const char* kRod = "inventory_fishing-rod";
constexpr const char* kRubber = "inventory_elastic_rubber";

} // namespace

TScreen_24::TScreen_24() : TLocationScene(kInfo24)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer2Playing", m_bTrailer2Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
    SaveBool("m_bZ3DoorOnceClicked", m_bZ3DoorOnceClicked);
    SaveBool("m_bPointWedgeUsed", m_bPointWedgeUsed);
    SaveBool("m_bHammerUsed", m_bHammerUsed);
    SaveBool("m_bBeamTaken", m_bBeamTaken);
    SaveBool("m_bSieveUsed", m_bSieveUsed);
    SaveBool("m_bMusketShotsTaken", m_bMusketShotsTaken);
    SaveBool("m_bFishingLineUsed", m_bFishingLineUsed);
    SaveBool("m_bFishingHookUsed", m_bFishingHookUsed);
    SaveBool("m_bFishingRodTaken", m_bFishingRodTaken);
    SaveBool("m_bSharpKnifeUsed", m_bSharpKnifeUsed);
    SaveBool("m_bLedgerBaitUsed", m_bLedgerBaitUsed);
    SaveBool("m_bFishingRodUsed1", m_bFishingRodUsed1);
    SaveBool("m_bFishingRodUsed2", m_bFishingRodUsed2);
    SaveBool("m_bOldBootTaken", m_bOldBootTaken);
    SaveBool("m_bClockFaceTaken", m_bClockFaceTaken);
    SaveBool("m_bReedPipeTaken", m_bReedPipeTaken);
    SaveBool("m_bZ1OpenClicked1", m_bZ1OpenClicked1);
    SaveBool("m_bZ1OpenClicked2", m_bZ1OpenClicked2);
    SaveBool("m_bElasticRubberUsed", m_bElasticRubberUsed);
    SaveBool("m_bSlingshotTaken", m_bSlingshotTaken);
    SaveBool("m_bHackSawTaken", m_bHackSawTaken);

    // No end action is attached: each step sets its flags and adds its objects at the click,
    // without waiting for the animation. The clicks start these by bare name, such as "z1_open1".
    for (const char* file :
         {"zoom_1\\z1_open1.xml", "zoom_1\\z1_open2.xml", "zoom_1\\z1_use_elastic_rubber.xml", "zoom_2\\z2_use_sieve.xml",
          "zoom_2\\z2_use_fishing-hook.xml", "zoom_2\\z2_use_fishing-line.xml", "zoom_2\\z2_use_sharp_knife.xml",
          "zoom_2\\z2_use_fishing-rod_BOOT.xml", "zoom_2\\z2_use_fishing-rod_CLOCK.xml",
          "zoom_3\\z3_use_pointed_wedge.xml", "zoom_3\\z3_use_hammer2.xml"})
        SaveAnimation(file, nullptr);

    // The pouch opens in the second frame, on layer 11.
    DefineZoom(1, m_bZoom1, 126, 413, true);
    DefineZoom(2, m_bZoom2, 879, 476);
    DefineZoom(3, m_bZoom3, 389, 227);
    // The hack-saw in the main view is no hint while a close-up covers it.
    for (int k = 1; k <= 3; ++k)
        ZoomHidesFromHint(k, {"hack-saw"});
    m_pTrailer1 = CreateTrailer("screen\\Trailer_24_Boy_1", 1);
    m_pTrailer2 = CreateTrailer("screen\\Trailer_24_Boy_2", 2);

    for (const auto& [widget, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"inventory_wax", "Wax"},
             {kWedge24, "Pointed Wedge"},
             {kHammer24, "Hammer"},
             {"inventory_beam", "Beam"},
             {kSieve, "Sieve"},
             {kHook24, "Fishing Hook"},
             {kLine, "Fishing Line"},
             {kSharpKnife, "Sharp Knife"},
             {kBait, "Ledger Bait"},
             {kRubber, "Elastic Rubber"}})
        DealsIn(widget, name);
}

// ---- entering ----

void TScreen_24::RegisterObjects()
{
    // Only the spots present from the start. Later ones are added by the step that unlocks them.
    // The sieve and knife spots can be listed here because the way into close-up 2, Target_zoom_2,
    // is added only when the second cut-scene ends.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},          {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},        {"Target_Boy", kCursorUse},
        {"z1_Target_open", kCursorHand},       {"z2_Target_use_sieve", kCursorUse},
        {"z2_Target_use_sharp_knife", kCursorUse}, {"z3_Target_use_pointed_wedge", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    AddPickableObject("hack-saw", "inventory_hack-saw", LocGetInventory("Hack Saw"), "Particle_hack-saw", true, false);
    RecordDeveloperLens(false, false);
}

void TScreen_24::RestoreScene()
{
    for (const char* loop : {"loop_after_start.xml", "loop_clouds.xml", "zoom_2\\z2_loop_after_start.xml",
                             "zoom_3\\z3_loop_after_start.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_24::OnSceneEnterComplete()
{
    // A game saved during a cut-scene would never run its end: it starts again.
    if (m_bTrailer2Playing && !m_bTrailer2Played)
        StartBoyCutScene(2);
    else if (m_bTrailer1Playing && !m_bTrailer1Played)
        StartBoyCutScene(1);
}

// Sets the flag before starting, so a save made during the cut-scene records that it had begun.
// Read m_bTrailer1Playing and m_bTrailer2Playing as "has been started". An ordinal other than 1
// starts the second.
void TScreen_24::StartBoyCutScene(int ordinal)
{
    if (ordinal == 1) {
        m_bTrailer1Playing = true;
        StartCutScene(m_pTrailer1, [this] { OnTrailer1End(); }, 1);
    } else {
        m_bTrailer2Playing = true;
        StartCutScene(m_pTrailer2, [this] { OnTrailer2End(); }, 1);
    }
}

void TScreen_24::OnTrailer1End()
{
    m_bTrailer1Played = true;
    ShowHud();
}

// The only place that opens the river bank and adds the rod's casting spot. If this end step did
// not run, close-up 2 could not be entered, which is why OnSceneEnterComplete starts an
// interrupted cut-scene again.
void TScreen_24::OnTrailer2End()
{
    m_bTrailer2Played = true;
    ShowHud();
    AddTargetObject("z2_Target_use_fishing-rod", kCursorUse);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    UpdateParticles();
}

// ---- the view ----

void TScreen_24::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_Boy", !m_bTrailer2Playing);
    ShowActionSparkle("Particle_zoom_1", !m_bSlingshotTaken);
    // The same five objects that CloseZoom2IfDone waits for; the two lists have to stay in step.
    ShowActionSparkle("Particle_zoom_2", m_bTrailer2Played && !(m_bReedPipeTaken && m_bClockFaceTaken && m_bOldBootTaken &&
                                                               m_bFishingRodTaken && m_bMusketShotsTaken));
    ShowActionSparkle("Particle_zoom_3", !m_bBeamTaken);
    // The door's close-up and the direct exit replace each other: exactly one of the two is shown,
    // depending on whether the beam has been taken.
    SetWidgetVisible("Target_zoom_3", !m_bBeamTaken);
    SetWidgetVisible("Target_Screen_22", m_bBeamTaken);
    SetWidgetVisible("24_idle_malchik_udochka", !m_bTrailer2Playing);
    // The clock face has two widgets: the animated one until the second cast of the rod, then the
    // plain one until it is picked up.
    SetWidgetVisible("clock_face_ani", m_bTrailer2Played && !m_bFishingRodUsed2);
    SetWidgetVisible("clock_face", m_bFishingRodUsed2 && !m_bClockFaceTaken);
    SetWidgetVisible("old_boot", m_bFishingRodUsed1 && !m_bOldBootTaken);
    SetWidgetVisible("musket_shots", m_bSieveUsed && !m_bMusketShotsTaken);
    // The later stage is tested first because m_bHammerUsed stays true after the beam is taken; in
    // the other order frame 2 would not be reached. The pouch below follows the same pattern.
    if (m_bBeamTaken)
        SetWidgetProperty("door", "TileAnimFrameIndex", "2");
    else if (m_bHammerUsed)
        SetWidgetProperty("door", "TileAnimFrameIndex", "1");
    if (m_bSlingshotTaken)
        SetWidgetProperty("zoom1", "TileAnimFrameIndex", "2");
    else if (m_bZ1OpenClicked2)
        SetWidgetProperty("zoom1", "TileAnimFrameIndex", "1");
}

// ---- hot spots ----

void TScreen_24::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_20, "", false, true},
        {"Target_Screen_22", STATE_SCREEN_22, "", false, true},
    };
    // Exits and close-up openers are tried first, and a click that either one handles goes no
    // further.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z3_Target_Screen_22") {
        if (!carried.empty())
            return;
        ShowZoom(3, false, false);
        ExitTo(STATE_SCREEN_22, "", "");
    } else if (name == "z3_Target_use_pointed_wedge") {
        ClickDoor(carried);
    } else if (name == "Target_Boy") {
        if (carried.empty()) {
            // The first click with empty hands starts the cut-scene; later ones only give the
            // reminder about the bait.
            if (!m_bTrailer1Playing)
                StartBoyCutScene(1);
            else
                Say(Line("This boy seems very familiar, as if I've seen him somewhere before. Anyway I've "
                                   "promised to bring a good ledger-bait to him."));
        } else if (carried == kBait) {
            m_bLedgerBaitUsed = true;
            ConsumeCarriedItem(kBait);
            // The boy has no further use after the bait, so the spot is removed before the
            // cut-scene starts.
            RemoveTargetObject(name);
            UpdateParticles();
            StartBoyCutScene(2);
            // A second update is needed because StartBoyCutScene has just set m_bTrailer2Playing,
            // which hides the boy's sparkle and his idle figure.
            UpdateParticles();
        }
    } else if (name == "z1_Target_open") {
        // One hot spot serves two clicks: the first opens the pouch, the second shows the
        // slingshot and swaps this spot for the one that takes the rubber.
        if (!m_bZ1OpenClicked1) {
            PlaySound("SE_s24z1_tissue");
            Say(Line("I don't think it will harm anyone if I look inside this bicicle pouch."));
            PlaySavedAnimation("z1_open1");
            m_bZ1OpenClicked1 = true;
        } else {
            Say(Line("A slingshot. I could use it to knock a hat from a tree nearby."));
            PlaySavedAnimation("z1_open2");
            AddTargetObject("z1_Target_use_elastic_rubber", kCursorUse);
            m_bZ1OpenClicked2 = true;
            RemoveTargetObject(name);
        }
        UpdateParticles();
    } else if (name == "z1_Target_use_elastic_rubber") {
        if (carried.empty()) {
            Say(Line("An elastic rubber is missing. Slingshot is useless without it."));
        } else if (carried == kRubber) {
            m_bElasticRubberUsed = true;
            PlaySavedAnimation("z1_use_elastic_rubber");
            ConsumeCarriedItem(kRubber);
            RemoveTargetObject(name);
            UpdateParticles();
            // The slingshot can be picked up only from here on, once the rubber is fitted.
            AddPickableObject("z1_slingshot", "inventory_slingshot", LocGetInventory("Slingshot"), "", true, false);
        }
    } else {
        // Names not handled above end up here; ClickRiver does nothing with one it doesn't know.
        ClickRiver(name, carried);
    }
}

// One hot spot takes the wedge and then the hammer, so it stays after the wedge and goes after the
// hammer. Other items, and the hammer before the wedge, are ignored without a reply.
void TScreen_24::ClickDoor(const std::string& carried)
{
    if (carried.empty()) {
        // The first click with empty hands gets the general remark, even if the wedge is already
        // in; after that the reply depends on the wedge.
        if (!m_bZ3DoorOnceClicked) {
            Say(Line("Locked firmly, but door hangs only on one hinge, maybe I can make use of this."));
            m_bZ3DoorOnceClicked = true;
        } else if (!m_bPointWedgeUsed) {
            Say(Line("Hmm... too weak. I may knock it out with something pointed."));
        } else {
            Say(Line("Stuck. I'd better give it a hard punch with a hammer."));
        }
        PlaySceneAnimation("zoom_3\\z3_click_door.xml", nullptr, false);
        PlaySound("SE_s24z3_clickdoor");
    } else if (carried == kWedge24) {
        PlaySound("SE_s24z3_insertwedge");
        m_bPointWedgeUsed = true;
        PlaySavedAnimation("z3_use_pointed_wedge");
        ConsumeCarriedItem(kWedge24);
        UpdateParticles();
    } else if (carried == kHammer24 && m_bPointWedgeUsed) {
        PlaySound("SE_s24z3_hammer");
        m_bHammerUsed = true;
        PlaySavedAnimation("z3_use_hammer2");
        // The hammer is released through its shared count of uses, kHammerUses, whereas the wedge
        // is consumed outright.
        ReleaseAfterUse(kHammerUses);
        RemoveTargetObject("z3_Target_use_pointed_wedge");
        UpdateParticles();
        AddPickableObject("z3_beam", "inventory_beam", LocGetInventory("Beam"), "", true, false);
    }
}

void TScreen_24::ClickRiver(const std::string& name, const std::string& carried)
{
    if (name == "z2_Target_use_sieve") {
        if (carried.empty()) {
            Say(Line("This are small shots for musket, but I could not collect them all with my bare hands? "
                               "I'd better sieve them from sand."));
        } else if (carried == kSieve) {
            PlaySound("SE_s24z2_sieve");
            m_bSieveUsed = true;
            PlaySavedAnimation("z2_use_sieve");
            ConsumeCarriedItem(kSieve);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_musket_shots", "inventory_musket_shots", LocGetInventory("Musket Shots"),
                              "z2_Particle_musket_shots", true, false);
        }
    } else if (name == "z2_Target_make_rod") {
        // The rod is built on one spot in a fixed order: line first, then hook. The line leaves
        // the spot in place for the hook, and the hook removes it and hands out the rod.
        if (carried.empty()) {
            Say(m_bFishingLineUsed
                    ? Line("This fishing rod is missing a hook.")
                    : Line("Looks like a rod. A fishing-line may be connected to make a  fishing rod."));
        } else if (carried == kHook24 && !m_bFishingLineUsed) {
            // Tested before the general hook case, so a hook offered too early gets a reply and is
            // neither consumed nor recorded.
            Say(Line("I can tie a hook to fishing line, not a rod itself."));
        } else if (carried == kHook24) {
            m_bFishingHookUsed = true;
            PlaySavedAnimation("z2_use_fishing-hook");
            ConsumeCarriedItem(kHook24);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_fishing-rod", kRod, LocGetInventory("Fishing Rod"), "z2_Particle_make_rod", true,
                              false);
        } else if (carried == kLine) {
            m_bFishingLineUsed = true;
            PlaySavedAnimation("z2_use_fishing-line");
            ConsumeCarriedItem(kLine);
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_sharp_knife") {
        if (carried.empty()) {
            Say(Line("Reed tube is easily cut with something sharp enough."));
        } else if (carried == kBluntKnife24) {
            Say(Line("This knife is too blunt even for this soft reed."));
        } else if (carried == kSharpKnife) {
            PlaySound("SE_s24z2_knifeused");
            m_bSharpKnifeUsed = true;
            PlaySavedAnimation("z2_use_sharp_knife");
            ConsumeCarriedItem(kSharpKnife);
            RemoveTargetObject(name);
            UpdateParticles();
            // The rod is made from the cut reed, so its spot appears only after the knife has been
            // used.
            AddTargetObject("z2_Target_make_rod", kCursorUse);
        }
    } else if (name == "z2_Target_use_fishing-rod") {
        if (carried.empty()) {
            Say(Line("A clock-face is underwater. I may pull it out if I had a fishing rod."));
        } else if (carried == kRod && !m_bFishingRodUsed1) {
            PlaySound("SE_s24z2_rod");
            m_bFishingRodUsed1 = true;
            PlaySavedAnimation("z2_use_fishing-rod_BOOT");
            // Let go and not consumed, because the second cast needs the rod again.
            LetGoOfCarriedItem();
            UpdateParticles();
            AddPickableObject("z2_old_boot", "inventory_old_boot", LocGetInventory("Old Boot"), "z2_Particle_old_boot",
                              true, false);
        } else if (carried == kRod) {
            PlaySound("SE_s24z2_rod");
            m_bFishingRodUsed2 = true;
            PlaySavedAnimation("z2_use_fishing-rod_CLOCK");
            // The last use of the rod, so now it is consumed and the spot removed.
            ConsumeCarriedItem(kRod);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_clock_face", "inventory_clock_face", LocGetInventory("Clock Face"),
                              "z2_Particle_clock_face", true, false);
            AddPickableObject("z2_reed_pipe", "inventory_reed_pipe", LocGetInventory("Reed Pipe"),
                              "z2_Particle_reed_pipe", true, false);
        }
    }
}

// Called after each river object is picked up, in whatever order; only the pick that completes the
// five closes the close-up and removes the way back into it.
void TScreen_24::CloseZoom2IfDone()
{
    if (m_bMusketShotsTaken && m_bFishingRodTaken && m_bOldBootTaken && m_bClockFaceTaken && m_bReedPipeTaken) {
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
    }
}

void TScreen_24::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z3_beam") {
        m_bBeamTaken = true;
        // Opens the way to screen 22 in both places, from inside the close-up and from the main
        // view.
        AddTargetObject("z3_Target_Screen_22", kCursorForward);
        AddTargetObject("Target_Screen_22", kCursorForward);
        RemoveTargetObject("Target_zoom_3");
    } else if (name == "z2_musket_shots" || name == "z2_fishing-rod" || name == "z2_old_boot" ||
               name == "z2_clock_face" || name == "z2_reed_pipe") {
        // The last arm catches whatever is left, here the reed pipe. A name added to the condition
        // above without its own arm would set m_bReedPipeTaken.
        bool& flag = name == "z2_musket_shots" ? m_bMusketShotsTaken
                     : name == "z2_fishing-rod" ? m_bFishingRodTaken
                     : name == "z2_old_boot"    ? m_bOldBootTaken
                     : name == "z2_clock_face"  ? m_bClockFaceTaken
                                                : m_bReedPipeTaken;
        flag = true;
        CloseZoom2IfDone();
    } else if (name == "z1_slingshot") {
        m_bSlingshotTaken = true;
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "hack-saw") {
        m_bHackSawTaken = true;
    }
    UpdateParticles();
    // The base handler comes last because name is a reference into object; by then all comparisons
    // with it are done.
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_24::BoyHasWork() const
{
    // The boy counts until the first cut-scene has ended, and after that only while the bait is
    // held and not yet given.
    return !m_bTrailer1Played || (!m_bLedgerBaitUsed && HasItem(kBait));
}

// Opening the pouch needs no item, so it counts from the start. The rubber counts only once it is
// held, and the slingshot only once it lies ready.
bool TScreen_24::Zoom1HasWork() const
{
    return !m_bZ1OpenClicked1 || !m_bZ1OpenClicked2 || (!m_bElasticRubberUsed && HasItem(kRubber)) ||
           (m_bElasticRubberUsed && !m_bSlingshotTaken);
}

// A step counts only when it can be done now: the step before it is finished and its item is held,
// or its result lies waiting. With the reed cut and a hook but no line in hand, the rod gives no
// work. The sieve and the knife also wait for the second cut-scene, since the bank is closed until
// then.
bool TScreen_24::Zoom2HasWork() const
{
    return (m_bTrailer2Played && !m_bSieveUsed && HasItem(kSieve)) || (m_bSieveUsed && !m_bMusketShotsTaken) ||
           (m_bTrailer2Played && !m_bSharpKnifeUsed && HasItem(kSharpKnife)) ||
           (m_bSharpKnifeUsed && !m_bFishingLineUsed && HasItem(kLine)) ||
           (m_bFishingLineUsed && !m_bFishingHookUsed && HasItem(kHook24)) || (m_bFishingHookUsed && !m_bFishingRodTaken) ||
           (m_bFishingRodTaken && !m_bFishingRodUsed1 && HasItem(kRod)) || (m_bFishingRodUsed1 && !m_bOldBootTaken) ||
           (m_bFishingRodUsed1 && !m_bFishingRodUsed2 && HasItem(kRod)) || (m_bFishingRodUsed2 && !m_bClockFaceTaken) ||
           (m_bFishingRodUsed2 && !m_bReedPipeTaken);
}

// Holding the hammer alone is no work here; it counts only once the wedge is in.
bool TScreen_24::Zoom3HasWork() const
{
    return (!m_bPointWedgeUsed && HasItem(kWedge24)) || (m_bPointWedgeUsed && !m_bHammerUsed && HasItem(kHammer24)) ||
           (m_bHammerUsed && !m_bBeamTaken);
}

bool TScreen_24::Zoom1Hint()
{
    if (!m_bZ1OpenClicked2)
        return HintToWidget("z1_Target_open");
    if (!m_bElasticRubberUsed && HasItem(kRubber))
        return HintToWidget("z1_Target_use_elastic_rubber");
    // The slingshot lies ready as an object to pick up, so no hot spot is pointed at. True is
    // returned, as when HintAtPickableObject succeeds.
    if (m_bElasticRubberUsed && !m_bSlingshotTaken)
        return true;
    return HintToZoomClose();
}

// Goes through the same steps as Zoom2HasWork; a step missing here would lead the player into the
// close-up only to be shown the way out. The second cut-scene is not tested because the bank
// cannot be entered before it ends.
bool TScreen_24::Zoom2Hint()
{
    if (!m_bSieveUsed && HasItem(kSieve))
        return HintToWidget("z2_Target_use_sieve");
    if (m_bSieveUsed && !m_bMusketShotsTaken)
        return true;
    if (!m_bSharpKnifeUsed && HasItem(kSharpKnife))
        return HintToWidget("z2_Target_use_sharp_knife");
    if ((m_bSharpKnifeUsed && !m_bFishingLineUsed && HasItem(kLine)) ||
        (m_bFishingLineUsed && !m_bFishingHookUsed && HasItem(kHook24)))
        return HintToWidget("z2_Target_make_rod");
    if (m_bFishingHookUsed && !m_bFishingRodTaken)
        return true;
    if (m_bFishingRodTaken && !m_bFishingRodUsed1 && HasItem(kRod))
        return HintToWidget("z2_Target_use_fishing-rod");
    if (m_bFishingRodUsed1 && !m_bOldBootTaken)
        return true;
    if (m_bFishingRodUsed1 && !m_bFishingRodUsed2 && HasItem(kRod))
        return HintToWidget("z2_Target_use_fishing-rod");
    if (m_bFishingRodUsed2 && (!m_bClockFaceTaken || !m_bReedPipeTaken))
        return true;
    return HintToZoomClose();
}

bool TScreen_24::Zoom3Hint()
{
    // Both items go to the same hot spot, so one hint covers the two steps.
    if ((!m_bPointWedgeUsed && HasItem(kWedge24)) || (m_bPointWedgeUsed && !m_bHammerUsed && HasItem(kHammer24)))
        return HintToWidget("z3_Target_use_pointed_wedge");
    if (m_bHammerUsed && !m_bBeamTaken)
        return true;
    return HintToZoomClose();
}

// Tries the nearest help first: objects to pick up, the open close-up, the hack-saw, the boy, a
// closed close-up with work, and last the exit.
bool TScreen_24::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const std::vector<TZoomHint> zooms = {{m_bZoom1, [this] { return Zoom1Hint(); }, Zoom1HasWork()},
                                          {m_bZoom2, [this] { return Zoom2Hint(); }, Zoom2HasWork()},
                                          {m_bZoom3, [this] { return Zoom3Hint(); }, Zoom3HasWork()}};
    bool used = false;
    // The value in used is read only when HintInOpenZoom reports that it dealt with the hint.
    if (HintInOpenZoom(zooms, used))
        return used;
    if (!m_bHackSawTaken)
        return true;
    if (BoyHasWork())
        return HintToWidget("Target_Boy");
    if (HintAtZoomWithWork(zooms))
        return false;
    // Screen 22 is suggested only when the beam is gone, since its exit spot does not exist before
    // that.
    if (m_bBeamTaken && HasPendingBehind(STATE_SCREEN_22))
        HintToWidget("Target_Screen_22");
    else
        HintNothingToDo();
    return false;
}

// Uses the same tests as MakeHint, so work reported here is also work a hint can lead to.
bool TScreen_24::HasOwnPendingActions()
{
    return !m_bHackSawTaken || BoyHasWork() || Zoom1HasWork() || Zoom2HasWork() || Zoom3HasWork();
}

// The way to screen 22 counts as open only after the beam is taken; the way back to screen 20 is
// open from the start.
std::vector<int> TScreen_24::OpenExits()
{
    if (m_bBeamTaken)
        return {STATE_SCREEN_22, STATE_SCREEN_20};
    return {STATE_SCREEN_20};
}

THiddenObjectGame* NewScreen_24()
{
    return new TScreen_24();
}
