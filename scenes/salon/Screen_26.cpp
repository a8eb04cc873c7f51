// TScreen_26: the yard with the dog. The bone wins the dog over for the lens; the key falls
// into the leaves (and gives the wire), three rakes and the lens's fire free it and open the
// hidden-object scene; the stick wired to the blade makes the spade; the magnet fishes the
// kitchen door handle out of the hole under the rock.
#include "scenes/salon/Screen_26.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/salon/Screen_30.h"
#include "studio/hxAnimationManager.h"

namespace {

const TSceneInfo kInfo26 = {.number = "26",
                          .stateId = STATE_SCREEN_26,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_26\\",
                          .outerElement = "Screen_26State",
                          .innerElement = "Screen_26State",
                          .sceneKey = 126,
                          .musicTrack = 1,
                          .ambientTrack = 5};

constexpr const char* kBone = "inventory_bone";
constexpr const char* kLens26 = "inventory_lens2";
constexpr const char* kWire26 = "inventory_wire";
constexpr const char* kStick = "inventory_stick2";
constexpr const char* kMagnet = "inventory_magnet";
// Kept as paths because SceneFile needs the zoom folder to look an animation up.
// PlaySavedAnimation is given the bare name instead, so kFire is played as "z2_use_lens".
constexpr const char* kDogLoop26 = "zoom_1\\z1_loop_after_start.xml";
constexpr const char* kDogGrowl = "zoom_1\\z1_click_dog.xml";
constexpr const char* kFire = "zoom_2\\z2_use_lens.xml";

hxAnimation* Animation(const std::string& file)
{
    // Gives null when there is no animation manager, so callers test the result before they use
    // it.
    hxAnimationManager* am = hxAnimationManager::Get();
    return am ? am->GetAnimation(file) : nullptr;
}

} // namespace

TScreen_26::TScreen_26() : TSalonLocation(kInfo26)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bMagnetUsed", m_bMagnetUsed);
    SaveBool("m_bKitchenDoorHandleTaken", m_bKitchenDoorHandleTaken);
    SaveBool("m_bRockClicked", m_bRockClicked);
    SaveBool("m_bBoneUsed", m_bBoneUsed);
    SaveBool("m_bLensTaken", m_bLensTaken);
    SaveBool("m_bBarKeyAniClicked", m_bBarKeyAniClicked);
    SaveBool("m_bClick1Removed", m_bClick1Removed);
    SaveBool("m_bClick2Removed", m_bClick2Removed);
    SaveBool("m_bClick3Removed", m_bClick3Removed);
    // kLensUses looks this flag up by its quoted name, so the name here and in that table have to
    // stay the same. The same holds for m_bWireUsed and kWireUses.
    SaveBool("m_bLensUsed", m_bLensUsed);
    SaveBool("m_bBarKeyTaken", m_bBarKeyTaken);
    SaveBool("m_bStickUsed", m_bStickUsed);
    SaveBool("m_bWireUsed", m_bWireUsed);
    SaveBool("m_bSpadeTaken", m_bSpadeTaken);
    SaveBool("m_bBurnPlayed", m_bBurnPlayed);

    SaveAnimation("burn.xml", [this] { OnBurnEnd(); });
    SaveAnimation("loop_fire.xml", nullptr);
    // The dog's idle loop and growl hand over to each other through their end handlers: the end of
    // the loop starts the growl, or the bone scene once the bone is given, and the end of the
    // growl starts the loop again.
    SaveAnimation(kDogLoop26, [this] { OnZ1LoopAfterStartEnd(); });
    SaveAnimation(kDogGrowl, [this] { OnZ1ClickDogEnd(); });
    SaveAnimation("zoom_1\\z1_use_bone.xml", nullptr);
    SaveAnimation("zoom_2\\key_drop_down.xml", [this] { OnKeyDropDownEnd(); });
    SaveAnimation("zoom_2\\z2_click1.xml", nullptr);
    SaveAnimation("zoom_2\\z2_click2.xml", nullptr);
    SaveAnimation("zoom_2\\z2_click3.xml", nullptr);
    SaveAnimation(kFire, [this] { OnZ2UseLensEnd(); });
    SaveAnimation("zoom_2\\use_wire.xml", nullptr);
    SaveAnimation("zoom_2\\use_stick.xml", nullptr);
    SaveAnimation("zoom_3\\z3_lift_rock.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_magnet.xml", nullptr);

    DefineZoom(1, m_bZoom1, 184, 475);
    DefineZoom(2, m_bZoom2, 900, 530);
    DefineZoom(3, m_bZoom3, 475, 550);

    DealsIn(kMagnet, "Magnet");
    DealsIn(kBone, "Bone");
    DealsIn(kLens26, "Lens");
    DealsIn(kWire26, "Wire");
    DealsIn(kStick, "Stick");
}

// ---- entering ----

void TScreen_26::RegisterObjects()
{
    // Lists just the spots that exist from the start. The leaf layers, the lens and wire spots,
    // the magnet spot and the hidden-object scene are added as the steps before them are done.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},       {"Target_Screen_27", kCursorForward}, {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},     {"Target_zoom_3", kCursorZoom},       {"z1_Target_use_bone", kCursorUse},
        {"z2_bar_key_ani", kCursorUse},     {"z3_rock", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_26::StartPreRestoreLoops()
{
    PlaySceneAnimation("loop_loc_dog.xml", nullptr, true);
    // Started as a loop, so its end handler does not come up by itself; ClickDog brings it about
    // by calling StopLooping.
    PlaySavedAnimation("z1_loop_after_start", true);
}

void TScreen_26::RestoreScene()
{
    GameApp* app = App();
    if (app && IsTesterProfile()) {
        // The tester plays the chapter from here: the hub as the chapter finds it.
        app->SetHasLens(true);
        app->SetHasMap(true);
        if (THiddenObjectGame* map = SceneObject(STATE_SCREEN_06P1))
            map->m_iCurState = 8;
        if (auto* salon = SceneAt<TScreen_30>(STATE_SCREEN_30))
            salon->m_bTrailer1Played = false;
        StoryState::SetOpeningChapterPlayedForTester();
        StoryState::SetFirstCatchesPlayedForTester();
    }
    PlaySceneAnimation("zoom_2\\z2_loop_after_start.xml", nullptr, true);
}

// ---- the view ----

bool TScreen_26::HiddenObjectSceneOpen()
{
    // The search scene counts as open after the fire has burnt down and while something is left to
    // do behind it. The view, the hints and the pending-work test share this answer, so the spot
    // and its sparkle go when the search is done.
    return m_bBurnPlayed && HasPendingBehind(STATE_SCREEN_26H1);
}

void TScreen_26::UpdateSceneParticles()
{
    const bool searchOpen = HiddenObjectSceneOpen();
    ShowActionSparkle("Particle_zoom_1", !m_bLensTaken);
    // Zoom 2 holds two prizes, so it sparkles until both the key and the spade are taken, the same
    // condition on which CloseLeafZoomIfDone shuts it.
    ShowActionSparkle("Particle_zoom_2", !(m_bBarKeyTaken && m_bSpadeTaken));
    ShowActionSparkle("Particle_zoom_3", !m_bKitchenDoorHandleTaken);
    ShowActionSparkle("Particle_Screen_26_h1", searchOpen);
    SetWidgetVisible("Target_Screen_26_h1", searchOpen);
    SetWidgetProperty("dog_idle_ani", "TileAnimFrameIndex", m_bBoneUsed ? "1" : "0");
    SetWidgetVisible("1_dog", !m_bBoneUsed);
    SetWidgetVisible("2_dog", m_bBoneUsed);
    // The lens lies there only between the bone and the pickup.
    SetWidgetVisible("1_lens", m_bBoneUsed && !m_bLensTaken);
    SetWidgetVisible("2_bar_key_up", !m_bBarKeyAniClicked);
    // Asks for the deepest layer first, as earlier flags stay set. With layers 1 and 2 raked the
    // third flag is false and the second true, which gives frame 2. Before the first rake the
    // frame is left untouched.
    if (m_bClick1Removed)
        SetWidgetProperty("2_leaves", "TileAnimFrameIndex", m_bClick3Removed ? "3" : m_bClick2Removed ? "2" : "1");
    SetWidgetProperty("2_spade", "TileAnimFrameIndex", m_bStickUsed ? "1" : "0");
    SetWidgetVisible("2_spade", !m_bSpadeTaken);
    SetWidgetVisible("2_bar_key", !m_bBarKeyTaken);
    // Frames follow the same pattern: 1 with the rock lifted, 2 after the magnet, 3 once the
    // handle is taken.
    if (m_bRockClicked)
        SetWidgetProperty("3_hole", "TileAnimFrameIndex",
                          m_bKitchenDoorHandleTaken ? "3" : m_bMagnetUsed ? "2" : "1");
}

// Calls without animation still reach the base while the fire burns; just the animated opening or
// closing is held back.
void TScreen_26::ShowZoom(int k, bool open, bool animated)
{
    // The fire in the leaves keeps zoom 2 as it is until it has burnt down.
    if (k == 2 && animated && IsAnimationPlaying(SceneFile(kFire)))
        return;
    TSalonLocation::ShowZoom(k, open, animated);
}

// ---- hot spots ----

void TScreen_26::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_06, "", false, true},
        {"Target_Screen_27", STATE_SCREEN_27, "", true, true},
        {"Target_Screen_26_h1", STATE_SCREEN_26H1, "", true, true},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "z3_rock") {
        PlaySound("SE_s26z3_lift_rockclickdoor");
        m_bRockClicked = true;
        PlaySavedAnimation("z3_lift_rock");
        RemoveTargetObject(name);
        // The hole can be tried only after the rock is lifted, because its spot does not exist
        // before this click.
        AddTargetObject("z3_Target_use_magnet", kCursorUse);
    } else if (name == "z3_Target_use_magnet") {
        if (carried.empty()) {
            Say(Line("I see something metallic, but the hole is too deep."));
        } else if (carried == kWire26 || carried == "inventory_rope2") {
            Say(Line("Nothing to hook. How could I hitch a round metal thing?"));
        } else if (carried == kMagnet) {
            m_bMagnetUsed = true;
            PlaySavedAnimation("z3_use_magnet");
            ConsumeCarriedItem(kMagnet);
            RemoveTargetObject(name);
            UpdateParticles();
            // The handle can be picked up from the magnet click on; it does not wait for the end
            // of an animation as the bar key does.
            AddPickableObject("z3_kitchen_door-handle", "inventory_kitchen_door-handle",
                              LocGetInventory("Kitchen Door Handle"), "", true, false);
        }
    } else if (name == "z1_Target_use_bone") {
        ClickDog();
    } else if (name == "z2_bar_key_ani") {
        // The key falls during the animation; the wire and the first leaf layer follow in
        // OnKeyDropDownEnd.
        m_bBarKeyAniClicked = true;
        PlaySavedAnimation("key_drop_down");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z2_click1" || name == "z2_click2" || name == "z2_click3") {
        // The last character of the name is the layer: "z2_click2" gives '2' - '0' = 2.
        RakeLeaves(name.back() - '0');
    } else if (name == "z2_Target_use_lens") {
        if (carried.empty()) {
            Say(Line("I think it won't be too bad if I'll burn this leaves in spite of a prohibiting note. If only I "
                     "could focus such bright light on a paper."));
        } else if (carried == kLens26) {
            PlaySound("SE_s26z2_fire");
            m_bLensUsed = true;
            // Two animations start together and end separately: z2_use_lens frees the key in the
            // zoom, and burn opens the hidden-object scene in the main view.
            PlaySavedAnimation("z2_use_lens");
            PlaySavedAnimation("burn");
            // Comes after m_bLensUsed is set because that flag is one of the uses in kLensUses.
            // The lens leaves the inventory here only if scene 29 has set m_bLens2Used as well;
            // otherwise it stays for that scene.
            ReleaseAfterUse(kLensUses);
            RemoveTargetObject(name);
            AddTargetObject("z2_Target_use_wire", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "z2_Target_use_wire") {
        ClickSpade();
    }
}

void TScreen_26::ClickDog()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // While the dog growls, another empty-handed click is ignored, so the line is not
        // repeated.
        if (IsAnimationPlaying(SceneFile(kDogGrowl)))
            return;
        Say(Line("Ouch! Strange toy for a dog. Maybe I'd better give her a tasty bone instead."));
        // The growl is not started here. Stopping the loop lets its last pass run out, and
        // OnZ1LoopAfterStartEnd then plays the growl because the bone has not been used.
        if (hxAnimation* loop = Animation(SceneFile(kDogLoop26)))
            loop->StopLooping();
    } else if (carried == kBone) {
        // The growl ends now: its last frame, then what its end does (the idle loop again),
        // which the bone then lets run one last pass.
        if (hxAnimation* growl = Animation(SceneFile(kDogGrowl)); growl && growl->IsPlaying()) {
            growl->GoToEnd();
            growl->Stop();
            // Called directly to put the idle loop back, since the bone scene starts from the end
            // of that loop. For a bone given in mid-growl the order is: growl cut short, loop
            // started, flag set, loop let out, then z1_use_bone and the lens.
            OnZ1ClickDogEnd();
        }
        // Must be set before the loop is stopped: OnZ1LoopAfterStartEnd reads it to choose between
        // the bone scene and another growl.
        m_bBoneUsed = true;
        if (hxAnimation* loop = Animation(SceneFile(kDogLoop26)))
            loop->StopLooping();
        ConsumeCarriedItem(kBone);
        RemoveTargetObject("z1_Target_use_bone");
        UpdateParticles();
    }
}

void TScreen_26::RakeLeaves(int layer)
{
    // Entry 0 is a filler so that layers 1 to 3 index both tables directly. Each name is at once
    // the hot spot and the saved animation of its layer.
    static const char* const kRemoved[] = {"", "z2_click1", "z2_click2", "z2_click3"};
    bool* flags[] = {nullptr, &m_bClick1Removed, &m_bClick2Removed, &m_bClick3Removed};
    // Keeps a layer outside 1 to 3 away from the tables and from the null flag pointer in entry 0.
    if (layer < 1 || layer > 3)
        return;
    // The rustle of the layer before may still be playing; it is stopped so that the same sound
    // starts afresh.
    if (layer > 1)
        StopSound("SE_s26z2_leaves");
    PlaySound("SE_s26z2_leaves");
    *flags[layer] = true;
    PlaySavedAnimation(kRemoved[layer]);
    RemoveTargetObject(kRemoved[layer]);
    if (layer < 3) {
        // The next layer's spot appears only when the one above is raked, which keeps the order 1,
        // 2, 3. The index layer + 1 is at most 3 here.
        AddTargetObject(kRemoved[layer + 1], kCursorHand);
    } else {
        // Under the last layer the lens spot takes over, so the fire cannot be lit before all
        // three layers are raked.
        AddTargetObject("z2_Target_use_lens", kCursorUse);
        Say(Line("Hmm... a key dropped deeper in leaves. I'd better find a way to get rid of them completely. Fire "
                 "is a good option."));
    }
    UpdateParticles();
}

void TScreen_26::ClickSpade()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // Stick first, then wire, both on this one spot. An empty hand hears which of the two is
        // missing.
        if (m_bStickUsed) {
            Say(Line("I'd better wire down a stick firmly."));
            PlaySceneAnimation("zoom_2\\z2_click_sp.xml", nullptr, false);
        } else {
            Say(Line("If I need something to dig I may fix a shovel \x96 a handle is missing."));
        }
    } else if (carried == kWire26) {
        // Wire without the stick is refused before anything changes, so it stays with the player.
        if (!m_bStickUsed) {
            Say(Line("I'd better put a stick in here before wiring it."));
            return;
        }
        AddPickableObject("z2_spade2", "inventory_spade2", LocGetInventory("Spade"), "z2_Particle_spade2", true, false);
        m_bWireUsed = true;
        PlaySavedAnimation("use_wire");
        // m_bWireUsed is already set at this point, as the last-use rule needs. The wire goes only
        // when scenes 27 and 28 have used it too.
        ReleaseAfterUse(kWireUses);
        RemoveTargetObject("z2_Target_use_wire");
        UpdateParticles();
    } else if (carried == kStick) {
        // The spot is kept after the stick because the wire has to go on the same place; the wire
        // branch removes it.
        m_bStickUsed = true;
        PlaySavedAnimation("use_stick");
        ConsumeCarriedItem(kStick);
        UpdateParticles();
    }
}

void TScreen_26::CloseLeafZoomIfDone()
{
    // The key and the spade can be taken in either order. Each pickup sets its own flag and then
    // calls this, so the second of the two closes the zoom and removes its opener.
    if (m_bBarKeyTaken && m_bSpadeTaken) {
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
    }
}

void TScreen_26::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // Each known pickup sets its flag before the view is refreshed. Names not listed, such as the
    // wire z2_bc1, go straight to the base, which is called in every case.
    const std::string& name = object.widgetName;
    if (name == "z1_lens2") {
        m_bLensTaken = true;
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
        UpdateParticles();
    } else if (name == "z2_bar_key") {
        m_bBarKeyTaken = true;
        CloseLeafZoomIfDone();
        UpdateParticles();
    } else if (name == "z2_spade2") {
        m_bSpadeTaken = true;
        CloseLeafZoomIfDone();
        UpdateParticles();
    } else if (name == "z3_kitchen_door-handle") {
        m_bKitchenDoorHandleTaken = true;
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        UpdateParticles();
    }
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_26::OnZ1LoopAfterStartEnd()
{
    // Reached when ClickDog has let the idle loop run out; the bone flag decides which way it goes
    // on. With the bone, the loop is not started again and the lens becomes an item to pick up.
    if (m_bBoneUsed) {
        PlaySound("SE_s26z1_bone");
        PlaySavedAnimation("z1_use_bone");
        AddPickableObject("z1_lens2", kLens26, LocGetInventory("Lens"), "", true, false);
        UpdateParticles();
    } else {
        PlaySound("SE_s26z1_growl");
        PlaySavedAnimation("z1_click_dog");
    }
}

void TScreen_26::OnZ1ClickDogEnd()
{
    // Looping again, the dog waits for the next click, so the growl can be called up any number of
    // times until the bone is given.
    PlaySavedAnimation("z1_loop_after_start", true);
}

void TScreen_26::OnKeyDropDownEnd()
{
    // The wire is registered and picked at once, so the player gets it without a click. The first
    // leaf layer is added after the key has fallen, not before.
    AddPickableObject("z2_bc1", kWire26, LocGetInventory("Wire"), "", true, false);
    PickObject("z2_bc1");
    Say(Line("Oups! I've dropped a key to leaves."));
    AddTargetObject("z2_click1", kCursorUse);
}

void TScreen_26::OnZ2UseLensEnd()
{
    // The key can be picked up only after the fire in the zoom has played out, the same animation
    // that holds zoom 2 in ShowZoom.
    AddPickableObject("z2_bar_key", "inventory_bar_key", LocGetInventory("Bar Key"), "z2_Particle_bar_key", true,
                      false);
    UpdateParticles();
}

void TScreen_26::OnBurnEnd()
{
    AddTargetObject("Target_Screen_26_h1", kCursorZoom);
    PlaySavedAnimation("loop_fire", true);
    // Has to be set before UpdateParticles, because HiddenObjectSceneOpen reads it to show the
    // spot added above and its sparkle.
    m_bBurnPlayed = true;
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_26::DogWorkOpen() const
{
    // Without the bone in the inventory the dog is no work yet; once it is given, the lens waiting
    // to be taken counts.
    return (!m_bBoneUsed && HasItem(kBone)) || (m_bBoneUsed && !m_bLensTaken);
}

bool TScreen_26::LeafZoomPointed() const
{
    // Covers the steps up to the fire: the key and the three layers need nothing but clicks, while
    // the fire counts only with the lens at hand. After the lens is used all five parts are false.
    return !m_bBarKeyAniClicked || !m_bClick1Removed || !m_bClick2Removed || !m_bClick3Removed ||
           (!m_bLensUsed && HasItem(kLens26));
}

bool TScreen_26::LeafZoomWorkOpen() const
{
    // Adds the steps after the fire. With the key taken, the stick in place and no wire in the
    // inventory each part is false, so zoom 2 gets no hint until the wire is there.
    return LeafZoomPointed() || (m_bLensUsed && !m_bBarKeyTaken) ||
           (m_bLensUsed && !m_bStickUsed && HasItem(kStick)) || (m_bStickUsed && !m_bWireUsed && HasItem(kWire26)) ||
           (m_bWireUsed && !m_bSpadeTaken);
}

bool TScreen_26::HoleWorkOpen() const
{
    // The rock can be lifted at any time; after that the hole counts only with the magnet in the
    // inventory or with the handle waiting to be taken.
    return !m_bRockClicked || (!m_bMagnetUsed && HasItem(kMagnet)) || (m_bMagnetUsed && !m_bKitchenDoorHandleTaken);
}

bool TScreen_26::MakeHint()
{
    // Pickable objects come first, then the open zoom alone, and only with the zooms closed the
    // choice between them. Inside a zoom the tests follow the order in which its spots appear, so
    // the hint does not name a spot that an earlier step has yet to add.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bBoneUsed && HasItem(kBone))
            return HintToWidget("z1_Target_use_bone");
        if (m_bBoneUsed && !m_bLensTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bBarKeyAniClicked)
            return HintToWidget("z2_bar_key_ani");
        if (!m_bClick1Removed)
            return HintToWidget("z2_click1");
        if (!m_bClick2Removed)
            return HintToWidget("z2_click2");
        if (!m_bClick3Removed)
            return HintToWidget("z2_click3");
        if (!m_bLensUsed && HasItem(kLens26))
            return HintToWidget("z2_Target_use_lens");
        // No widget is named here because the key is a pickable object, which the call at the top
        // of the method deals with.
        if (m_bLensUsed && !m_bBarKeyTaken)
            return true;
        if ((m_bLensUsed && !m_bStickUsed && HasItem(kStick)) || (m_bStickUsed && !m_bWireUsed && HasItem(kWire26)))
            return HintToWidget("z2_Target_use_wire");
        if (m_bWireUsed && !m_bSpadeTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bRockClicked)
            return HintToWidget("z3_rock");
        if (!m_bMagnetUsed && HasItem(kMagnet))
            return HintToWidget("z3_Target_use_magnet");
        if (m_bMagnetUsed && !m_bKitchenDoorHandleTaken)
            return true;
        return HintToZoomClose();
    }
    // Work in this scene comes before the way on: the dog, the leaves, the hole, then the
    // hidden-object scene. Scene 27 is pointed at only when something is still to be done behind
    // it.
    if (DogWorkOpen())
        HintToWidget("Target_zoom_1");
    else if (LeafZoomWorkOpen())
        HintToWidget("Target_zoom_2");
    else if (HoleWorkOpen())
        HintToWidget("Target_zoom_3");
    else if (HiddenObjectSceneOpen())
        HintToWidget("Target_Screen_26_h1");
    else if (!HasPendingBehind(STATE_SCREEN_27))
        HintNothingToDo();
    else
        HintToWidget("Target_Screen_27");
    return false;
}

bool TScreen_26::HasOwnPendingActions()
{
    // Uses the same four tests as the main-view part of MakeHint, so a scene that reports pending
    // work also has a spot to point at.
    return DogWorkOpen() || LeafZoomWorkOpen() || HoleWorkOpen() || HiddenObjectSceneOpen();
}

std::vector<int> TScreen_26::OpenExits()
{
    // The way back is not listed here, whereas CollectScreens below walks on to scene 06 as well.
    return {STATE_SCREEN_27};
}

void TScreen_26::CollectScreens(std::vector<int>& visited)
{
    // Stops the walk at a scene that has been visited; without this, scenes that lead back to each
    // other would call one another without end.
    if (!Visit(visited))
        return;
    for (int state : {STATE_SCREEN_27, STATE_SCREEN_06})
        if (THiddenObjectGame* scene = SceneObject(state))
            scene->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_26()
{
    return new TScreen_26();
}
