// TScreen_28: the street before the beauty salon, with its five close-ups.
#include "scenes/salon/Screen_28.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo28 = {.number = "28",
                          .stateId = STATE_SCREEN_28,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_28\\",
                          .outerElement = "Screen_28State",
                          .innerElement = "Screen_28State",
                          .sceneKey = 128,
                          .musicTrack = 1,
                          .ambientTrack = 5};

// The same glove is found and used in this scene: the wire opens the case of zoom 3 where it lies,
// and it moves the thorns of zoom 2 aside.
constexpr const char* kGlove28 = "inventory_glove2";
constexpr const char* kSpade = "inventory_spade2";
constexpr const char* kBarKey = "inventory_bar_key";
constexpr const char* kWire28 = "inventory_wire";
constexpr const char* kPostBoxKey = "inventory_post_box_key";
// The string is freed in zoom 1 and mends the door handle in zoom 5, so the work on the salon door
// depends on the post box being finished first.
constexpr const char* kString = "inventory_string";
// The constructor and ShowZoom must name the same file, or the test that keeps zoom 1 open would
// miss the running animation.
constexpr const char* kKnife28 = "zoom_1\\z1_use_manicure_knife.xml";

// The advertisement pages before the fifth: each tells a little of the salon's age.
struct TPage {
    // The spot's last digit also picks the page's animation, so the names must keep the form z3_p
    // and a number.
    const char* spot;
    const char* line;
};
constexpr TPage kPages[] = {
    {"z3_p1", "An advertisement of Beauty Salon - I've seen it further by the street."},
    {"z3_p2", "Seens like this salon was here for a long time..."},
    {"z3_p3", "Whoa! This salon is very old. I think that its hostess is the Black Widow, who does not age."},
    {"z3_p4", "Hmm... All points to the fact that hostess of this beauty salon is living here for decades."},
};

} // namespace

TScreen_28::TScreen_28() : TSalonLocation(kInfo28)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bZoom5", m_bZoom5);
    SaveBool("m_bGlove2Used", m_bGlove2Used);
    SaveBool("m_bSpade2Used", m_bSpade2Used);
    SaveBool("m_bBoneTaken", m_bBoneTaken);
    SaveBool("m_bCrystalTaken", m_bCrystalTaken);
    SaveBool("m_bBarKeyUsed", m_bBarKeyUsed);
    SaveBool("m_bStickTaken", m_bStickTaken);
    SaveBool("m_bZ4Key01Clicked", m_bZ4Key01Clicked);
    SaveBool("m_bWireUsed", m_bWireUsed);
    SaveBool("m_bGloveTaken", m_bGloveTaken);
    SaveBool("m_bPostBoxKeyUsed", m_bPostBoxKeyUsed);
    SaveBool("m_bPostBoxKeyClicked", m_bPostBoxKeyClicked);
    SaveBool("m_bLetterConvertClicked", m_bLetterConvertClicked);
    SaveBool("m_bLetterClicked", m_bLetterClicked);
    SaveBool("m_bManicureKnifeUsed", m_bManicureKnifeUsed);
    SaveBool("m_bStringTaken", m_bStringTaken);
    SaveBool("m_bReliefPartTaken", m_bReliefPartTaken);
    SaveBool("m_bBellClicked", m_bBellClicked);
    SaveBool("m_bStringUsed", m_bStringUsed);
    SaveBool("m_bDoorOpenClicked", m_bDoorOpenClicked);
    SaveBool("m_bPage5Removed", m_bPage5Removed);

    // Three of the animations carry a function that continues the scene when they end: the letter
    // speaks a line, the knife hands over the string, and the side door closes its zoom. The code
    // that starts them only sets flags and plays them by name.
    SaveAnimation("black_widow_letter_ani.xml", [this] { OnBlackWidowLetterEnd(); });
    SaveAnimation("zoom_1\\z1_use_post_box_key.xml", nullptr);
    SaveAnimation("zoom_1\\z1_click_key.xml", nullptr);
    SaveAnimation("zoom_1\\z1_letter_convert.xml", nullptr);
    SaveAnimation("zoom_1\\z1_letter.xml", nullptr);
    SaveAnimation(kKnife28, [this] { OnManicureKnifeEnd(); });
    SaveAnimation("zoom_1\\z1_relief_part_click.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_glove2.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_spade2.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_wire.xml", nullptr);
    for (int p = 1; p <= 4; ++p)
        SaveAnimation("zoom_3\\z3_click_p" + std::to_string(p) + ".xml", nullptr);
    SaveAnimation("zoom_4\\z4_use_key.xml", nullptr);
    SaveAnimation("zoom_4\\z4_ani_door.xml", [this] { OnZ4DoorEnd(); });
    SaveAnimation("zoom_5\\z5_click_bell.xml", nullptr);
    SaveAnimation("zoom_5\\z5_use_string.xml", nullptr);
    SaveAnimation("zoom_5\\z5_door_open.xml", nullptr);

    // Each zoom is tied to its own flag. MakeHint and the sparkles read these flags to know which
    // close-up the player is looking at.
    DefineZoom(1, m_bZoom1, 250, 280);
    DefineZoom(2, m_bZoom2, 240, 550, true);
    DefineZoom(3, m_bZoom3, 960, 360);
    DefineZoom(4, m_bZoom4, 810, 330);
    DefineZoom(5, m_bZoom5, 490, 300);

    DealsIn(kGlove28, "Glove");
    DealsIn(kSpade, "Spade");
    DealsIn(kBarKey, "Bar Key");
    DealsIn(kWire28, "Wire");
    DealsIn(kPostBoxKey, "Post Box Key");
    DealsIn("inventory_manicure_knife", "Manicure Knife");
    DealsIn(kString, "String");
}

// ---- entering ----

void TScreen_28::RegisterObjects()
{
    // Three spots are left out here because an earlier step adds each of them: the digging spot
    // comes with the bone, z4_key_01 with the bar key, and the knife's spot with the click on the
    // letter.
    AddTargetObject("Target_Back", kCursorBack);
    for (int k = 1; k <= 5; ++k)
        AddTargetObject("Target_zoom_" + std::to_string(k), kCursorZoom);
    AddTargetObject("Target_Screen_29", kCursorForwardRight);
    AddTargetObject("Target_Screen_30", kCursorForward);
    for (const char* spot : {"z1_Target_use_post_box_key", "z1_letter_convert", "z1_letter", "z2_Target_use_glove2",
                             "z3_Target_use_wire", "z3_p1", "z3_p2", "z3_p3", "z3_p4", "z3_p5", "z4_handle_up",
                             "z4_text_closed", "z4_Target_use_key", "z5_Target_click_bell", "z5_Target_use_string"})
        AddTargetObject(spot, kCursorUse);
    // The stick needs no tool and can be taken from the start. It must be gone before the bar key
    // can be used, see UpdateSceneParticles.
    AddPickableObject("z4_stick", "inventory_stick2", LocGetInventory("Stick"), "z4_Particle_stick", true, false);
}

void TScreen_28::RestoreScene()
{
    GameApp* app = App();
    if (app && IsTesterProfile())
        app->SetHasLens(true);
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
}

// State 0 means the letter hasn't been shown yet. Moving to state 1 keeps it from playing at each
// later entry.
void TScreen_28::OnSceneEnterComplete()
{
    if (m_iCurState != 0)
        return;
    PlaySound("SE_s28_black_widow_letter_ani");
    PlaySavedAnimation("black_widow_letter_ani");
    m_iCurState = 1;
}

// ---- the view ----

void TScreen_28::UpdateSceneParticles()
{
    // A zoom's sparkle goes out with its last step, not with its first. Zoom 3 has two last steps
    // that can come in either order, so it needs both flags.
    ShowActionSparkle("Particle_zoom_1", !m_bReliefPartTaken);
    ShowActionSparkle("Particle_zoom_2", !m_bCrystalTaken);
    ShowActionSparkle("Particle_zoom_3", !(m_bGloveTaken && m_bPage5Removed));
    ShowActionSparkle("Particle_zoom_4", !m_bZ4Key01Clicked);
    ShowActionSparkle("Particle_zoom_5", !m_bDoorOpenClicked);
    ShowActionSparkle("z2_Particle_use_glove2", m_bZoom2 && !m_bGlove2Used);
    ShowActionSparkle("z2_Particle_use_spade2", m_bZoom2 && !m_bSpade2Used);
    // The spot ignores the mouse except between two steps: the bone must be out of the way and the
    // spade not yet used. The value "1" turns clicks off.
    SetWidgetProperty("z2_Target_use_spade2", "IgnoreMouseClicks", m_bBoneTaken && !m_bSpade2Used ? "0" : "1");
    // The stick bars the keyhole in the same way, so clicks pass only after it is taken and until
    // the key is in.
    SetWidgetProperty("z4_Target_use_key", "IgnoreMouseClicks", m_bStickTaken && !m_bBarKeyUsed ? "0" : "1");
    // The latest step is tested first, because earlier flags stay set. With the key used and
    // clicked the frame is 2, and once the knife is used it is 3. Before the key is used the frame
    // isn't touched.
    if (m_bPostBoxKeyUsed)
        SetWidgetProperty("zoom1", "TileAnimFrameIndex",
                          m_bManicureKnifeUsed ? "3" : m_bPostBoxKeyClicked ? "2" : "1");
    // The four steps run glove, bone, spade, crystal and give frames 1 to 4. Testing them in the
    // forward order would stop at frame 1, since m_bGlove2Used stays true.
    if (m_bGlove2Used)
        SetWidgetProperty("zoom2", "TileAnimFrameIndex",
                          m_bCrystalTaken ? "4" : m_bSpade2Used ? "3" : m_bBoneTaken ? "2" : "1");
    if (m_bWireUsed)
        SetWidgetVisible("zoom3", true);
    SetWidgetVisible("zoom4_shovel", !m_bStickTaken);
    if (m_bZ4Key01Clicked)
        SetWidgetVisible("zoom4_door_open", true);
    if (m_bDoorOpenClicked)
        SetWidgetVisible("zoom5", true);
    // The close-up and the way to scene 29 replace each other. The opener goes as soon as the door
    // is unlocked, and the exit appears in the same refresh.
    SetWidgetVisible("Target_zoom_4", !m_bZ4Key01Clicked);
    if (m_bZ4Key01Clicked)
        SetWidgetVisible("Target_Screen_29", true);
    // The salon door follows the same rule: its opener hides and the exit to scene 30 shows once
    // the door is open.
    SetWidgetVisible("Target_zoom_5", !m_bDoorOpenClicked);
    if (m_bDoorOpenClicked)
        SetWidgetVisible("Target_Screen_30", true);
}

// Only an animated close of zoom 1 is refused, and only while the knife's animation runs.
// OnManicureKnifeEnd adds and picks the string when it ends, so the zoom has to be there until
// then. Opening the zoom and closing it without animation pass through to the base.
void TScreen_28::ShowZoom(int k, bool open, bool animated)
{
    // The post box stays open while the knife frees the string.
    if (k == 1 && !open && animated && IsAnimationPlaying(SceneFile(kKnife28)))
        return;
    TSalonLocation::ShowZoom(k, open, animated);
}

// ---- hot spots ----

void TScreen_28::OnTargetObjectClick(hxWidget* widget)
{
    // A click is handled in a fixed order: first the exits, then the zoom openers, then the spots
    // in the close-ups. Only the last group may look at the carried item. Where a spot takes an
    // item, a wrong one does nothing at all, as only the empty hand and the right item have a
    // branch.
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_27, "", false, true},
        {"Target_Screen_29", STATE_SCREEN_29, "", true, true},
        {"Target_Screen_30", STATE_SCREEN_30, "", true, true},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    // The bell comes off when clicked, which is what makes the repair necessary. Its spot is
    // swapped for the handle's, so it can be clicked only once.
    if (name == "z5_Target_click_bell") {
        PlaySound("SE_s28z5_click_bell");
        m_bBellClicked = true;
        PlaySavedAnimation("z5_click_bell");
        Say(Line("Ouch! I'd better fix it till nobody noticed. If I want to enter the salon."));
        RemoveTargetObject(name);
        AddTargetObject("z5_Target_use_string", kCursorUse);
    } else if (name == "z5_Target_use_string") {
        ClickSalonDoorHandle();
    } else if (name == "z2_Target_use_glove2") {
        if (carried.empty()) {
            Say(Line("There is something behind this sharp thorns. But I cant move them aside with bare hands."));
            PlaySceneAnimation("zoom_2\\z2_click_bush.xml", nullptr, false);
            PlaySound("SE_s28z2_click_bush");
        } else if (carried == kGlove28) {
            // The order matters for what the player can do next: the flag is set, the spot is
            // removed, and the refresh then shows the new picture. The bone becomes an object to
            // pick up only after that, and taking it adds the digging spot.
            PlaySavedAnimation("z2_use_glove2");
            m_bGlove2Used = true;
            PlaySound("SE_s28z2_click_bush");
            // The glove goes through a count of its uses, whereas the spade and the keys are
            // consumed at their first use.
            ReleaseAfterUse(kGloveUses);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_bone", "inventory_bone", LocGetInventory("Bone"), "", true, false);
        }
    } else if (name == "z2_Target_use_spade2") {
        if (carried.empty()) {
            Say(Line("I think something is buried here."));
        } else if (carried == kSpade) {
            PlaySound("SE_s28z2_use_spade2");
            PlaySavedAnimation("z2_use_spade2");
            m_bSpade2Used = true;
            ConsumeCarriedItem(kSpade);
            // The digging spot is removed before the crystal is added, so a second click can't dig
            // again. Picking the crystal up ends the work of zoom 2.
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_crystal_2", "inventory_crystal_2", LocGetInventory("Crystal"), "", true, false);
        }
    } else if (name == "z4_handle_up" || name == "z4_text_closed") {
        // The handle and the sign share the answer and the animation, but only the handle makes a
        // sound.
        if (name == "z4_handle_up")
            PlaySound("SE_s28z4_ani_handle");
        Say(Line("Closed."));
        PlaySceneAnimation("zoom_4\\z4_ani_handle.xml", nullptr, false);
    } else if (name == "z4_Target_use_key") {
        if (carried.empty()) {
            Say(Line("I wish I had a bar key for this door."));
        } else if (carried == kBarKey) {
            PlaySound("SE_s28z4_use_key");
            PlaySavedAnimation("z4_use_key");
            m_bBarKeyUsed = true;
            ConsumeCarriedItem(kBarKey);
            // Putting the key in and turning it are two clicks. The keyhole's spot gives way to
            // z4_key_01, and the door stays shut until that one is clicked.
            RemoveTargetObject(name);
            UpdateParticles();
            AddTargetObject("z4_key_01", kCursorUse);
        }
    } else if (name == "z4_key_01") {
        PlaySound("SE_s28z4_ani_door");
        // The flag is set as the animation starts, so the refresh below already opens the way to
        // scene 29. The zoom itself stays until OnZ4DoorEnd closes it.
        m_bZ4Key01Clicked = true;
        PlaySavedAnimation("z4_ani_door");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z3_Target_use_wire") {
        if (carried.empty()) {
            Say(Line("A glass is too dusk - I'd better open the folds if I want to read advertisements. But catch is "
                     "inside, how could I lift it?"));
            PlaySceneAnimation("zoom_3\\z3_fail.xml", nullptr, false);
            PlaySound("SE_s28z3_fail");
        } else if (carried == kWire28) {
            PlaySound("SE_s28z3_use_wire");
            PlaySavedAnimation("z3_use_wire");
            m_bWireUsed = true;
            // The wire is released by a count of uses as well, as it is also used on the locked
            // door of scene 27.
            ReleaseAfterUse(kWireUses);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z3_glove2", kGlove28, LocGetInventory("Glove"), "z3_Particle_glove2", true, false);
        }
    } else if (name == "z3_p5") {
        // This page must be tested before the general z3_p branch. That branch would take the name
        // too, find no entry for it in kPages and do nothing.
        m_bPage5Removed = true;
        Say(Line("I definitely should visit this Beauty Salon."));
        CloseCaseIfDone();
    } else if (name.rfind("z3_p", 0) == 0) {
        // For z3_p2 the text after the fourth character is "2", which gives the file
        // z3_click_p2.xml. These pages set no flag, so they can be read again and again.
        for (const TPage& page : kPages) {
            if (name != page.spot)
                continue;
            PlaySound("SE_s28z3_click");
            Say(Line(page.line));
            PlaySceneAnimation("zoom_3\\z3_click_p" + name.substr(4) + ".xml", nullptr, false);
        }
    } else if (name == "z1_Target_use_post_box_key") {
        ClickPostBox();
    } else if (name == "z1_letter_convert") {
        // Clicking the envelope only records the step and removes the spot. The work goes on with
        // z1_letter, which is a spot of its own.
        PlaySavedAnimation("z1_letter_convert");
        m_bLetterConvertClicked = true;
        RemoveTargetObject(name);
    } else if (name == "z1_letter") {
        m_bLetterClicked = true;
        PlaySavedAnimation("z1_letter");
        AddJournalTask("task_loc_28_letter_text");
        // Reading the letter puts a task in the journal and brings up the knife's spot, so the
        // knife can't be used on an unread letter.
        RemoveTargetObject(name);
        AddTargetObject("z1_Target_use_manicure_knife", kCursorUse);
    } else if (name == "z1_Target_use_manicure_knife") {
        // This spot doesn't look at the carried item, a click is enough. The relief part is added
        // at once, while the string waits for OnManicureKnifeEnd. Taking the relief part is what
        // closes the zoom.
        m_bManicureKnifeUsed = true;
        PlaySavedAnimation("z1_use_manicure_knife");
        RemoveTargetObject(name);
        AddPickableObject("z1_relief_part", "inventory_relief_part", LocGetInventory("Relief Part"), "", true, false);
        UpdateParticles();
    }
}

// One spot serves two steps, told apart by the hand and by m_bPostBoxKeyUsed. The key in hand goes
// into the lock, and a later click with an empty hand turns it. An empty hand before that gets
// only the spoken clue.
void TScreen_28::ClickPostBox()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        if (!m_bPostBoxKeyUsed) {
            Say(Line("This post box could be opened with special key."));
            return;
        }
        PlaySound("SE_s28z1_click_key");
        PlaySavedAnimation("z1_click_key");
        m_bPostBoxKeyClicked = true;
        // The spot goes away only here, after the second step. Removing it when the key goes in
        // would leave the player no way to turn it.
        RemoveTargetObject("z1_Target_use_post_box_key");
        UpdateParticles();
    } else if (carried == kPostBoxKey) {
        PlaySavedAnimation("z1_use_post_box_key");
        m_bPostBoxKeyUsed = true;
        ConsumeCarriedItem(kPostBoxKey);
        UpdateParticles();
    }
}

// The handle works like the post box: the string repairs it, then a click with an empty hand opens
// the door. Opening it with an empty hand before the repair plays the failed try and returns
// early.
void TScreen_28::ClickSalonDoorHandle()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        if (!m_bStringUsed) {
            Say(Line("I'd better fix it till nobody noticed. If I want to enter the salon. Maybe, stringing up this "
                     "handle will help."));
            PlaySceneAnimation("zoom_5\\z5_click_handle.xml", nullptr, false);
            return;
        }
        PlaySound("SE_s28z5_door_open");
        // The flag comes first, because the refresh at the end reads it to show the exit to scene
        // 30. The opener is removed along with the handle, so the finished close-up can't be
        // entered again.
        m_bDoorOpenClicked = true;
        PlaySavedAnimation("z5_door_open");
        RemoveTargetObject("z5_Target_use_string");
        RemoveTargetObject("Target_zoom_5");
        CloseZoomWithTail(5);
        UpdateParticles();
    } else if (carried == kString) {
        PlaySavedAnimation("z5_use_string");
        m_bStringUsed = true;
        ConsumeCarriedItem(kString);
        // The spot is removed and added again under the same name to change its cursor from "use"
        // to "hand", as the next click needs no item.
        RemoveTargetObject("z5_Target_use_string");
        AddTargetObject("z5_Target_use_string", kCursorHand);
        UpdateParticles();
    }
}

// The glove and the fifth page can be done in either order. Both steps call this method, and the
// first call does nothing because the other flag is still false.
void TScreen_28::CloseCaseIfDone()
{
    if (m_bGloveTaken && m_bPage5Removed) {
        RemoveTargetObject("Target_zoom_3");
        CloseZoomWithTail(3);
    }
}

// Each known object sets its flag and opens or closes what depends on it. The base is called last
// and for each object, including those not named here, which skip the refresh.
void TScreen_28::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    bool refresh = true;
    if (name == "z1_string") {
        m_bStringTaken = true;
    } else if (name == "z1_relief_part") {
        m_bReliefPartTaken = true;
        // The relief part is the last thing in the post box, so its opener is removed and the zoom
        // closes. The string doesn't do this, as it is taken while the relief part is still there.
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
    } else if (name == "z2_bone") {
        m_bBoneTaken = true;
        // The ground can be dug only after the bone is gone. The refresh below then lets clicks
        // through to this new spot.
        AddTargetObject("z2_Target_use_spade2", kCursorUse);
    } else if (name == "z2_crystal_2") {
        m_bCrystalTaken = true;
        RemoveTargetObject("Target_zoom_2");
        CloseZoomWithTail(2);
    } else if (name == "z3_glove2") {
        m_bGloveTaken = true;
        // The case closes only if the fifth page is already removed, otherwise that page will
        // close it.
        CloseCaseIfDone();
    } else if (name == "z4_stick") {
        m_bStickTaken = true;
    } else {
        refresh = false;
    }
    if (refresh)
        UpdateParticles();
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_28::OnBlackWidowLetterEnd()
{
    Say(Line("Hmm... I won't be surprised if this woman is the poisoness wife a man from train told us about. Let's "
             "find out, but subtly."));
}

// The string isn't left for the player to click: it is added and picked up in one go. It has to be
// added first, as PickObject finds it by its widget name. The relief part's animation starts only
// after that.
void TScreen_28::OnManicureKnifeEnd()
{
    AddPickableObject("z1_string", kString, LocGetInventory("String"), "", true, false);
    PickObject("z1_string");
    PlaySavedAnimation("z1_relief_part_click");
}

// The zoom is closed here and not at the click, so the player sees the door open.
void TScreen_28::OnZ4DoorEnd()
{
    RemoveTargetObject("Target_zoom_4");
    CloseZoomWithTail(4);
}

// ---- hints and pending work ----

bool TScreen_28::PostBoxWorkOpen() const
{
    // A step that needs an item counts only while the item is in the inventory, and a step without
    // one counts as soon as the step before it is done. With the key in the lock but not turned
    // the answer is true, whatever the player carries.
    return (!m_bPostBoxKeyUsed && HasItem(kPostBoxKey)) || (m_bPostBoxKeyUsed && !m_bPostBoxKeyClicked) ||
           (m_bPostBoxKeyClicked && !m_bManicureKnifeUsed) || (m_bManicureKnifeUsed && !m_bReliefPartTaken);
}

// After the bone is taken the bush is idle until the spade is found, so it gives no hint in
// between. With the spade used, the crystal keeps the work open until it is picked up.
bool TScreen_28::BushWorkOpen() const
{
    return (!m_bGlove2Used && HasItem(kGlove28)) || (m_bGlove2Used && !m_bBoneTaken) ||
           (m_bGlove2Used && !m_bSpade2Used && HasItem(kSpade)) || (m_bSpade2Used && !m_bCrystalTaken);
}

// Opening the folds frees the glove and the fifth page together, and the case stays open work
// until both are done. Pages 1 to 4 don't count.
bool TScreen_28::CaseWorkOpen() const
{
    return (!m_bWireUsed && HasItem(kWire28)) || (m_bWireUsed && !m_bGloveTaken) || (m_bWireUsed && !m_bPage5Removed);
}

// The stick needs no item, so this door is open work from the first visit. Once the stick is taken
// it falls silent until the bar key is found.
bool TScreen_28::SideDoorWorkOpen() const
{
    return !m_bStickTaken || (!m_bBarKeyUsed && HasItem(kBarKey)) || (m_bBarKeyUsed && !m_bZ4Key01Clicked);
}

// The bell can be clicked from the start. Then the string is needed, and after the repair only the
// click on the handle is left.
bool TScreen_28::SalonDoorWorkOpen() const
{
    return !m_bBellClicked || (m_bBellClicked && !m_bStringUsed && HasItem(kString)) ||
           (m_bStringUsed && !m_bDoorOpenClicked);
}

// Objects to pick up come first, then the open close-up, then the whole street. Inside a zoom the
// conditions follow the same flags as the WorkOpen methods, so a change to a step must be made in
// both places. If a zoom has nothing left, the hint points to its way out.
bool TScreen_28::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if ((!m_bPostBoxKeyUsed && HasItem(kPostBoxKey)) || (m_bPostBoxKeyUsed && !m_bPostBoxKeyClicked))
            return HintToWidget("z1_Target_use_post_box_key");
        if (m_bPostBoxKeyClicked && !m_bManicureKnifeUsed)
            return HintToWidget("z1_Target_use_manicure_knife");
        // The step left here is an object to pick up, which HintAtPickableObject has already tried
        // to show. No widget is pointed at, and the hint doesn't go on to the zoom's close.
        if (m_bManicureKnifeUsed && !m_bReliefPartTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bGlove2Used && HasItem(kGlove28))
            return HintToWidget("z2_Target_use_glove2");
        if (m_bGlove2Used && !m_bBoneTaken)
            return true;
        if (m_bGlove2Used && !m_bSpade2Used && HasItem(kSpade))
            return HintToWidget("z2_Target_use_spade2");
        if (m_bSpade2Used && !m_bCrystalTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bWireUsed && HasItem(kWire28))
            return HintToWidget("z3_Target_use_wire");
        if (m_bWireUsed && !m_bGloveTaken)
            return true;
        if (m_bWireUsed && !m_bPage5Removed)
            return HintToWidget("z3_p5");
        return HintToZoomClose();
    }
    if (m_bZoom4) {
        if (!m_bStickTaken)
            return true;
        if (!m_bBarKeyUsed && HasItem(kBarKey))
            return HintToWidget("z4_Target_use_key");
        if (m_bBarKeyUsed && !m_bZ4Key01Clicked)
            return HintToWidget("z4_key_01");
        return HintToZoomClose();
    }
    if (m_bZoom5) {
        if (!m_bBellClicked)
            return HintToWidget("z5_Target_click_bell");
        if ((!m_bStringUsed && HasItem(kString)) || (m_bStringUsed && !m_bDoorOpenClicked))
            return HintToWidget("z5_Target_use_string");
        return HintToZoomClose();
    }
    // The order of these tests decides which work is hinted at first when several places are open:
    // the zooms from 1 to 5, then the scenes behind the doors. A scene is asked about only when
    // its own door is open, because the player couldn't get there otherwise.
    if (PostBoxWorkOpen())
        HintToWidget("Target_zoom_1");
    else if (BushWorkOpen())
        HintToWidget("Target_zoom_2");
    else if (CaseWorkOpen())
        HintToWidget("Target_zoom_3");
    else if (SideDoorWorkOpen())
        HintToWidget("Target_zoom_4");
    else if (SalonDoorWorkOpen())
        HintToWidget("Target_zoom_5");
    else if (m_bZ4Key01Clicked && HasPendingBehind(STATE_SCREEN_29))
        HintToWidget("Target_Screen_29");
    else if (m_bDoorOpenClicked && HasPendingBehind(STATE_SCREEN_30))
        HintToWidget("Target_Screen_30");
    else
        HintNothingToDo();
    return false;
}

// The same five tests drive the hints on the street, so the scene counts as unfinished exactly
// when one of the zooms would get a hint there.
bool TScreen_28::HasOwnPendingActions()
{
    return PostBoxWorkOpen() || BushWorkOpen() || CaseWorkOpen() || SideDoorWorkOpen() || SalonDoorWorkOpen();
}

// Each door adds its scene only after it was opened, while the way back to scene 27 is there from
// the start. A first visit therefore returns scene 27 alone.
std::vector<int> TScreen_28::OpenExits()
{
    std::vector<int> exits;
    if (m_bZ4Key01Clicked)
        exits.push_back(STATE_SCREEN_29);
    if (m_bDoorOpenClicked)
        exits.push_back(STATE_SCREEN_30);
    exits.push_back(STATE_SCREEN_27);
    return exits;
}

THiddenObjectGame* NewScreen_28()
{
    return new TScreen_28();
}
