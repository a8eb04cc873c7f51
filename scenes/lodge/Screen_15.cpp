// TScreen_15: the street before the lodge. Zoom 1 (the drain) gives the wooden handle through
// the lattice, the hook and the noose; zoom 2 (the church door, small frame) takes the handle
// and opens onto the chapel; zoom 3 (the statue) has three leaves, the rune panel and mould,
// the iron ring and the pattern chains, and the panel pressed empty-handed moves the statue at
// the next close of the zoom; zoom 4 (the lodge door) is the lens, the knocker assembly and the
// iron ring; zoom 5 (the cellar door) is the rope with its noose and the chain.
#include "scenes/lodge/Screen_15.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/lodge/LodgeScenes.h"
#include "studio/hxManager.h"

#include <string>

namespace {

const TSceneInfo kInfo15 = {"15", STATE_SCREEN_15, TSceneKind::Location, "screen\\screen_15\\", "Screen_15State",
                          "Screen_15State", 115, 1, 5};

// These strings are the items' identities: click handlers compare them with CarriedItem() and the
// hint predicates pass them to HasItem(), so a spot and its hint stay in step only while both use
// the same constant.
constexpr const char* kIronRing = "inventory_iron_ring";
constexpr const char* kNoose15 = "inventory_noose";
constexpr const char* kWoodenHandle = "inventory_wooden_handle";
constexpr const char* kHook15 = "inventory_hook";
constexpr const char* kRuneMould = "inventory_rune_mould";
constexpr const char* kLiquidNitrogen = "inventory_liquid_nitrogen";
constexpr const char* kScissors15 = "inventory_scissors";

constexpr const char* kKnockerLine =
    "This lion door knocker is broken. But  I think I could assemble it again - would be better than new.";

// Start positions (Left, Top) of parts 2..7.
constexpr float kPartStart[TScreen_15::kPartEntries][2] = {{0, 0},     {0, 0},     {604, 233}, {635, 520},
                                                           {295, 218}, {628, 330}, {256, 338}, {270, 483}};

std::string PartWidget15(int n)
{
    return "z4_part" + std::to_string(n);
}

// Gives z4_Target_part2 for part 2. That name does not contain z4_part, so the click handler's
// substring search for a part cannot mistake a place for one.
std::string PlaceWidget(int n)
{
    return "z4_Target_part" + std::to_string(n);
}

// The part number of a clicked part's name: the digits after "z4_part"; 0 when there are none.
int PartNumberOf(const std::string& name)
{
    static const std::string prefix = "z4_part";
    const size_t at = name.find(prefix);
    if (at == std::string::npos)
        return 0;
    int n = 0;
    size_t i = at + prefix.size();
    // The n < 1000 test stops the loop before the int can overflow: a long run of digits gives
    // 9999 at most. For z4_part5 the digits start at index 7 and the result is 5.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && n < 1000; ++i)
        n = n * 10 + (name[i] - '0');
    return n;
}

} // namespace

TScreen_15::TScreen_15() : TLocationScene(kInfo15)
{
    for (int i = 0; i < kPartEntries; ++i) {
        // Positions are indexed by part number, so entries 0 and 1 are padding. Part 2, for
        // example, begins at Left 604, Top 233, and stays there until it is dragged or a saved
        // position replaces it.
        m_vZ4PartX[i] = kPartStart[i][0];
        m_vZ4PartY[i] = kPartStart[i][1];
    }
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bZoom5", m_bZoom5);
    SaveBool("m_bIronRingTaken", m_bIronRingTaken);
    SaveBool("m_bZ3SSUsed", m_bZ3SSUsed);
    SaveBool("m_bZ4SSUsed", m_bZ4SSUsed);
    for (int i = 0; i < 3; ++i)
        SaveBool(Numbered("m_bLeafRemoved", i), m_bLeafRemoved[i]);
    SaveBool("m_bRuneMouldUsed", m_bRuneMouldUsed);
    SaveBool("m_bPatternChainsTaken", m_bPatternChainsTaken);
    // Other code finds this flag by its text name: SavedSceneFlag asks scene 15 for
    // m_bScissorsUsed as a Bool. Under another name or type it would answer false, and
    // ScissorsUsedEverywhere could not become true.
    SaveBool("m_bScissorsUsed", m_bScissorsUsed);
    SaveBool("m_bLiquidNitrogenUsed", m_bLiquidNitrogenUsed);
    SaveBool("m_bOpenDoorClicked", m_bOpenDoorClicked);
    SaveBool("m_bNooseTaken", m_bNooseTaken);
    SaveBool("m_bZ1LatticeOnceClicked", m_bZ1LatticeOnceClicked);
    SaveBool("m_bHookUsed", m_bHookUsed);
    SaveBool("m_bNooseUsed", m_bNooseUsed);
    SaveBool("m_bHandleTaken", m_bHandleTaken);
    SaveBool("m_bWoodenHandleUsed", m_bWoodenHandleUsed);
    SaveBool("m_bWoodenHandleClicked", m_bWoodenHandleClicked);
    for (int i = 0; i < kPartEntries; ++i) {
        // Positions go out as whole pixels, cut toward zero.
        SaveWholeNumber(Numbered("m_vZ4PartP", i) + "X", m_vZ4PartX[i]);
        SaveWholeNumber(Numbered("m_vZ4PartP", i) + "Y", m_vZ4PartY[i]);
        SaveBool(Numbered("m_bZ4PartDone", i), m_bZ4PartDone[i]);
    }
    SaveInt("m_iSelPart", m_iSelPart);
    SaveBool("m_bIronRingUsed", m_bIronRingUsed);
    SaveBool("m_bIronRingClicked", m_bIronRingClicked);
    SaveBool("m_bStatueGoPlayed", m_bStatueGoPlayed);
    SaveBool("m_bStatueGoStarted", m_bStatueGoStarted);
    SaveBool("m_bZ3ClickPlayed", m_bZ3ClickPlayed);

    // Files are listed with folder and extension, while the handlers start them by bare name, such
    // as z1_handle_fall for zoom_1\z1_handle_fall.xml.
    SaveAnimation("morvayne_run.xml", nullptr);
    // The statue is the one entry here with an end callback, since Target_zoom_4 is added only
    // when its movement is over.
    SaveAnimation("statue_go.xml", [this] { OnStatueGoEnd(); });
    SaveAnimation("zoom_1\\z1_handle_fall.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_hook.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_noose.xml", nullptr);
    SaveAnimation("zoom_2\\z2_open_door.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_wooden_handle.xml", nullptr);
    SaveAnimation("zoom_3\\z3_leaf1.xml", nullptr);
    SaveAnimation("zoom_3\\z3_leaf2.xml", nullptr);
    SaveAnimation("zoom_3\\z3_leaf3.xml", nullptr);
    SaveAnimation("zoom_3\\z3_SS.xml", nullptr);
    SaveAnimation("zoom_3\\use_rune_mould.xml", nullptr);
    SaveAnimation("zoom_4\\z4_CLICK_iron_ring.xml", nullptr);
    SaveAnimation("zoom_4\\z4_use_iron_ring.xml", nullptr);
    for (int n = kFirstPart; n <= kLastPart; ++n)
        SaveAnimation("zoom_4\\" + PartWidget15(n) + ".xml", nullptr);
    SaveAnimation("zoom_4\\z4_complete.xml", nullptr);
    SaveAnimation("zoom_5\\use_scissors.xml", nullptr);
    SaveAnimation("zoom_5\\use_liquid_nitrogen.xml", nullptr);
    SaveAnimation("zoom_5\\z5_open_door.xml", nullptr);

    // Each zoom is bound to its own saved open flag, and the numbers 1 to 5 are the ones ShowZoom,
    // CloseZoomWithTail and HintInOpenZoom go by; renumbering here means renumbering there.
    DefineZoom(1, m_bZoom1, 655, 509);
    DefineZoom(2, m_bZoom2, 200, 370, true);
    DefineZoom(3, m_bZoom3, 350, 440);
    DefineZoom(4, m_bZoom4, 500, 341);
    DefineZoom(5, m_bZoom5, 900, 350);

    DealsIn(kRuneMould, "Rune Mould");
    DealsIn(kScissors15, "Scissors");
    DealsIn(kLiquidNitrogen, "Liquid Nitrogen");
    DealsIn(kHook15, "Hook");
    DealsIn(kNoose15, "Noose");
    DealsIn(kWoodenHandle, "Wooden Handle");
    DealsIn(kIronRing, "Iron Ring");
}

// ---- entering ----

void TScreen_15::RegisterObjects()
{
    // Lists just the spots that are live at the start. Later ones are added by the step that opens
    // them: leaves 2 and 3 by the leaf before, Target_zoom_4 by the statue's end, the exits to 16,
    // 17 and 18 by their doors. Registering one here would let the player skip that step.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_zoom_5", kCursorZoom},
        {"z1_lattice", kCursorHand},
        {"z2_Target_use_wooden_handle", kCursorUse},
        {"z3_leaf1", kCursorHand},
        {"z4_Target_SS", kCursorUse},
        {"z4_text_Magister", kCursorUse},
        {"z5_Target_use_scissors", kCursorUse},
        {"z5_Target_use_liquid_nitrogen", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The ring is registered from the start, so taking it does not depend on the leaves; the
    // chains, by contrast, are registered only after the mould has been used.
    AddPickableObject("z3_iron_ring", kIronRing, LocGetInventory("Iron Ring"), "z3_Particle_iron_ring", true, false);
}

void TScreen_15::RestoreScene()
{
    // The restored record may hold the panel pressed with zoom 3 closed: the close that moves
    // the statue has happened.
    if (!m_bZoom3)
        StartStatueIfPressed();
    // These loops are not among the constructor's saved animations, so they are started anew here
    // whenever the scene is restored.
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_clouds.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\loop_SS.xml", nullptr, true);
    PlaySceneAnimation("zoom_4\\loop_SS.xml", nullptr, true);
}

void TScreen_15::FinishEnter()
{
    RecordDeveloperLens(true, true);
    if (!IsTesterProfile())
        return;
    // The tester starts here with the opening chapter's story as far as the lodge needs it.
    if (THiddenObjectGame* routeMap = SceneObject(STATE_SCREEN_06P1))
        routeMap->m_iCurState = 4;
    StoryState::SetOpeningChapterPlayedForTester();
}

void TScreen_15::OnSceneEnterComplete()
{
    // m_iCurState is 0 until the opening run has been started; the step to 1 keeps a later call
    // from playing it again.
    if (m_iCurState == 0) {
        PlaySound("SE_s15_morvayne_run");
        PlaySavedAnimation("morvayne_run");
        m_iCurState = 1;
    }
}

// ---- zooms and the statue ----

void TScreen_15::ShowZoom(int k, bool open, bool animated)
{
    // Asked before the base call, which may change whether the frame is busy. An animated request
    // on a busy frame counts as ignored, so a close of zoom 3 in that state must not set the
    // statue going.
    const bool ignored = animated && IsZoomFrameBusy(k);
    TLocationScene::ShowZoom(k, open, animated);
    if (k == 3 && !open && !ignored)
        StartStatueIfPressed();
}

void TScreen_15::StartStatueIfPressed()
{
    // Both ShowZoom and RestoreScene call this, so the flags make repeated calls do nothing: the
    // panel must have been pressed, and the statue must be neither under way nor finished.
    if (!m_bZ3ClickPlayed || m_bStatueGoStarted || m_bStatueGoPlayed)
        return;
    PlaySound("SE_s15_statuego");
    PlaySavedAnimation("statue_go");
    m_bStatueGoStarted = true;
}

void TScreen_15::OnStatueGoEnd()
{
    // The flag is set before UpdateParticles because zoom 4's sparkle depends on it. From here on
    // LodgeOpen also counts the lodge door as something left to do.
    m_bStatueGoPlayed = true;
    AddTargetObject("Target_zoom_4", kCursorZoom);
    UpdateParticles();
}

// Runs when the lens animation started by ClickLensSpot ends, and replaces music track 9, chosen
// there, with track 4.
void TScreen_15::OnUseSSEnd()
{
    Say(Line("A-ha! I knew that - Morvayne's lodge must be inside this building."));
    SelectMusicTrack(4);
}

// ---- the knocker ----

int TScreen_15::DraggedPart() const
{
    // A save is input: only a knocker part's number starts a drag.
    const int n = m_iSelPart;
    // The range test comes first, so m_bZ4PartDone is never indexed with a stray number: a saved
    // 50 gives 0, meaning no drag. A placed part also gives 0, which is how PlacePart ends a drag
    // while the button is still down.
    return n >= kFirstPart && n <= kLastPart && !m_bZ4PartDone[n] ? n : 0;
}

bool TScreen_15::AllPartsPlaced() const
{
    for (int n = kFirstPart; n <= kLastPart; ++n)
        if (!m_bZ4PartDone[n])
            return false;
    return true;
}

// 0 can stand for none because real part numbers begin at 2. The lowest loose number wins, so the
// hint stays on the same part until that one is placed.
int TScreen_15::FirstPartNotPlaced() const
{
    for (int n = kFirstPart; n <= kLastPart; ++n)
        if (!m_bZ4PartDone[n])
            return n;
    return 0;
}

// Runs from UpdateScene while a part is held. The cursor is clamped, the part is centred on it,
// and the part's corner is compared with the corner of its own place; a match hands over to
// PlacePart.
void TScreen_15::DragPartTo(float mouseX, float mouseY)
{
    const int n = DraggedPart();
    if (n == 0)
        return;
    const float x = mouseX < kDragMinX ? kDragMinX : (mouseX > kDragMaxX ? kDragMaxX : mouseX);
    const float y = mouseY < kDragMinY ? kDragMinY : (mouseY > kDragMaxY ? kDragMaxY : mouseY);
    hxWidget* part = ui::Find(PartWidget15(n));
    // Left is the cursor less half the width: a clamped x of 400 and a width of 80 give 360. If
    // the widget is not found, its size counts as 0 and the corner itself sits at the cursor. The
    // clamp limits the part's centre, not its edges.
    m_vZ4PartX[n] = x - 0.5f * (part ? ui::FloatProp(part, "Width") : 0.0f);
    m_vZ4PartY[n] = y - 0.5f * (part ? ui::FloatProp(part, "Height") : 0.0f);
    UpdateParticles();
    hxWidget* place = ui::Find(PlaceWidget(n));
    if (!place)
        return;
    const float dx = m_vZ4PartX[n] - ui::FloatProp(place, "Left");
    const float dy = m_vZ4PartY[n] - ui::FloatProp(place, "Top");
    // The test is a square around the place with strict limits: both axes must be within it, and
    // an offset of exactly kSnapDistance does not snap.
    if (dx > -kSnapDistance && dx < kSnapDistance && dy > -kSnapDistance && dy < kSnapDistance)
        PlacePart(n);
}

// The done flag goes first: AllPartsPlaced then counts this part, and DraggedPart stops returning
// it. Both hot spots go too, so the part cannot be picked up again and its place no longer answers
// clicks.
void TScreen_15::PlacePart(int n)
{
    m_bZ4PartDone[n] = true;
    RemoveTargetObject(PlaceWidget(n));
    RemoveTargetObject(PartWidget15(n));
    PlaySavedAnimation(PartWidget15(n));
    // The parts may be placed in any order; whichever comes last finds every flag set. The ring's
    // spot is added at that moment, so the ring cannot be fitted to an unfinished knocker.
    if (AllPartsPlaced()) {
        PlaySavedAnimation("z4_complete");
        AddTargetObject("z4_Target_use_iron_ring", kCursorUse);
    }
    UpdateParticles();
}

// The drag is polled here, not driven by mouse-move events: the part follows the cursor from the
// click that sets m_iSelPart until OnMouseUp clears it or the part snaps into place.
void TScreen_15::UpdateScene()
{
    if (DraggedPart() != 0)
        DragPartTo(float(GetMouseX()), float(GetMouseY()));
}

// Letting go needs no position update: the part stays where DragPartTo last put it, and those
// coordinates are among the saved fields.
bool TScreen_15::OnMouseUp(int, int, int, int)
{
    m_iSelPart = 0;
    return false;
}

// ---- the look ----

void TScreen_15::UpdateSceneParticles()
{
    const bool easy = Difficulty() == 1;
    // The look is worked out from the saved flags, not from what has just happened, so one pass
    // serves both after a click and after a load. Handlers must therefore set their flags before
    // they ask for an update.
    ShowActionSparkle("Particle_zoom_1", !m_bHandleTaken);
    ShowActionSparkle("Particle_zoom_2", !m_bWoodenHandleClicked);
    ShowActionSparkle("Particle_zoom_3", !(m_bIronRingTaken && m_bPatternChainsTaken));
    // Zoom 4 sparkles from the end of the statue's movement until the knocker is used; before that
    // its target has not been added.
    ShowActionSparkle("Particle_zoom_4", m_bStatueGoPlayed && !m_bIronRingClicked);
    ShowActionSparkle("Particle_zoom_5", !m_bOpenDoorClicked);
    ShowActionSparkle("z1_Particle_use_hook", m_bZoom1 && !m_bHookUsed);
    ShowActionSparkle("z1_Particle_use_noose", m_bZoom1 && !m_bNooseUsed);
    // At the easiest level the handle's sparkle is the pickable object's own.
    if (!easy)
        SetWidgetVisible("z1_Particle_wooden_handle", false);

    SetWidgetVisible("Target_zoom_1", !m_bHandleTaken);
    // From here to the lodge door a false flag leaves the widget as it is, so these lines carry
    // finished steps forward but cannot undo one.
    if (m_bWoodenHandleClicked)
        SetWidgetVisible("Target_zoom_2", false);
    if (m_bIronRingTaken && m_bPatternChainsTaken)
        SetWidgetVisible("Target_zoom_3", false);
    if (m_bIronRingClicked)
        SetWidgetVisible("Target_zoom_4", false);
    if (m_bOpenDoorClicked)
        SetWidgetVisible("Target_zoom_5", false);
    if (m_bWoodenHandleUsed && !m_bWoodenHandleClicked)
        SetWidgetVisible("handle", true);
    if (m_bWoodenHandleClicked) {
        SetWidgetVisible("door_church_closed", false);
        SetWidgetVisible("door_church_open", true);
    }
    // Flags count from 0 and widgets from 1: m_bLeafRemoved[0] hides leaf1.
    for (int i = 0; i < 3; ++i)
        if (m_bLeafRemoved[i])
            SetWidgetVisible("leaf" + std::to_string(i + 1), false);
    if (m_bRuneMouldUsed)
        SetWidgetVisible("rune_mould", false);
    if (m_bPatternChainsTaken)
        SetWidgetVisible("pattern_chains", false);
    if (m_bIronRingTaken)
        SetWidgetVisible("iron_ring", false);
    if (m_bIronRingClicked)
        SetWidgetVisible("door_lodge_closed", false);

    for (int n = kFirstPart; n <= kLastPart; ++n) {
        // Placed parts are passed over, so their last dragged position is not written over what
        // the placing animation did. A part whose widget is not found is passed over as well.
        if (m_bZ4PartDone[n] || !ui::Find(PartWidget15(n)))
            continue;
        // This is where dragged coordinates reach the widget. to_string writes six decimals, so
        // 604 goes out as 604.000000.
        SetWidgetProperty(PartWidget15(n), "Left", std::to_string(m_vZ4PartX[n]));
        SetWidgetProperty(PartWidget15(n), "Top", std::to_string(m_vZ4PartY[n]));
    }
}

// ---- hot spots ----

void TScreen_15::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_06, "", false, true},
        {"Target_Screen_16", STATE_SCREEN_16, "", true, true},
        {"Target_Screen_17", STATE_SCREEN_17, "", true, true},
        {"Target_Screen_18", STATE_SCREEN_18, "", true, true},
    };
    // Exits and zoom openers are tried first and return without the refresh at the end. The names
    // tested below are therefore all spots inside a zoom.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z4_Target_SS") {
        ClickLensSpot();
    } else if (name.find("z4_part") != std::string::npos) {
        // Pressing a part only selects it; UpdateScene does the moving and DragPartTo the
        // refreshing, so this returns early. If the name has no digits the number is 0 and no drag
        // starts.
        m_iSelPart = PartNumberOf(name);
        return;
    } else if (name.find("z4_Target_part") != std::string::npos) {
        Say(Line(kKnockerLine));
    } else if (ClickLeaf(name)) {
    } else if (name == "z3_Target_use_rune_mould") {
        // One spot, two actions: an empty hand presses the panel and records it for
        // StartStatueIfPressed, which acts when the zoom closes, while the mould makes the chains
        // pickable. Any other carried item does nothing.
        if (carried.empty()) {
            Say(Line("Hmm... I wonder what will happen if I push all the buttons simultaneously? Inserting something resembling this rune sign will help."));
            PlaySceneAnimation("zoom_3\\z3_click.xml", nullptr, false);
            m_bZ3ClickPlayed = true;
        } else if (carried == kRuneMould) {
            // Designated initialisers must keep the order in which the struct declares its fields,
            // or this does not compile. The last one, then, holds the follow-up step that belongs
            // to this use.
            UseCarriedItem({.spot = "z3_Target_use_rune_mould",
                            .item = kRuneMould,
                            .sound = "SE_s15z3_insert",
                            .animation = "use_rune_mould",
                            .flag = &m_bRuneMouldUsed,
                            .then = [this] {
                                AddPickableObject("z3_pattern_chains", "inventory_pattern_chains",
                                                  LocGetInventory("Pattern Chains"), "z3_Particle_pattern_chains",
                                                  true, false);
                            }});
        }
    } else if (name == "z4_text_Magister") {
        Say(Line("I think it is a lodge of villian Morvayne - if I could come inside maybe I'll find something important for him to lure him to Ostrevan's train."));
    } else if (name == "z5_Target_use_scissors") {
        if (carried.empty()) {
            Say(Line("What a fine noose on a rope. Somebody lost this toy so I could cut a rope if I need to. "));
            PlaySceneAnimation("zoom_5\\z5_click.xml", nullptr, false);
            PlaySound("SE_s15z5_clickonscissors");
        } else if (carried == kScissors15) {
            // The scissors do not go through UseCarriedItem as the nitrogen below does, because
            // they also serve scenes 17 and 19 and may have to stay in the inventory.
            ScissorsUsed();
        }
    } else if (name == "z5_Target_use_liquid_nitrogen") {
        if (carried.empty()) {
            Say(Line("I wonder how this could be open. It was intended to lock this entrance forever so I\x92ve better find a way to break this chain. But it is so strong and thick..."));
            PlaySceneAnimation("zoom_5\\z5_click_door.xml", nullptr, false);
            PlaySound("SE_s15z5_clicknitrogen");
        } else if (carried == kLiquidNitrogen) {
            // Breaking the chain does not open the door by itself; it adds a hand spot, and
            // opening takes a separate click on that.
            UseCarriedItem({.spot = "z5_Target_use_liquid_nitrogen",
                            .item = kLiquidNitrogen,
                            .sound = "SE_s15z5_acid",
                            .animation = "use_liquid_nitrogen",
                            .flag = &m_bLiquidNitrogenUsed,
                            .then = [this] { AddTargetObject("z5_Target_open_door", kCursorHand); }});
        }
    } else if (name == "z5_Target_open_door") {
        PlaySound("SE_s15z5_dooropen");
        m_bOpenDoorClicked = true;
        PlaySavedAnimation("z5_open_door");
        CloseZoomWithTail(5);
        RemoveTargetObject("Target_zoom_5");
        RemoveTargetObject(name);
        AddTargetObject("Target_Screen_17", kCursorForwardRight);
    } else if (name == "z1_lattice") {
        ClickLattice(carried);
    } else if (name == "z1_Target_use_noose") {
        if (carried.empty()) {
            Say(Line("Too deep could not reach it. I don\x92t want to touch this water with  bare hands. Wonder how could I catch it?"));
        } else if (carried == kNoose15) {
            UseCarriedItem({.spot = "z1_Target_use_noose",
                            .item = kNoose15,
                            .sound = "SE_s15z1_noose",
                            .animation = "z1_use_noose",
                            .flag = &m_bNooseUsed,
                            .then = [this] { AddTargetObject("z1_Target_wooden_handle", kCursorHand); }});
        }
    } else if (name == "z1_Target_wooden_handle") {
        m_bHandleTaken = true;
        // The handle is registered and picked in one go, so this single click takes it by the
        // usual picking path. OnPickableObjectPicked has no branch for z1_handle, which is why its
        // flag is set above instead.
        AddPickableObject("z1_handle", kWoodenHandle, LocGetInventory("Wooden Handle"), "z1_Particle_wooden_handle",
                          true, false);
        PickObject("z1_handle");
        RemoveTargetObject(name);
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "z2_Target_use_wooden_handle") {
        ClickChurchDoor(carried);
    } else if (name == "z4_Target_use_iron_ring") {
        ClickKnocker(carried);
    } else {
        // A name that no branch knows has changed nothing, so the refresh is skipped.
        return;
    }
    UpdateParticles();
}

void TScreen_15::ClickLensSpot()
{
    // Only a click reported as made with the lens goes on to reveal the knocker's parts; any other
    // result changes nothing more here.
    if (ClickSecondSight() != TLensClick::Lens)
        return;
    m_bZ4SSUsed = true;
    PlaySound("SE_s15z4_usess");
    LetGoOfCarriedItem();
    // The spot stays after the lens: a second look must not bring placed parts back to life.
    for (int n = kFirstPart; n <= kLastPart; ++n)
        if (!m_bZ4PartDone[n])
            AddTargetObject(PlaceWidget(n), kCursorUse);
    for (int n = kFirstPart; n <= kLastPart; ++n)
        if (!m_bZ4PartDone[n])
            AddTargetObject(PartWidget15(n), kCursorHand);
    PlaySound("SE_x0_mystichit");
    SelectMusicTrack(9);
    PlaySceneAnimation("zoom_4\\use_SS.xml", MakeFunctor([this](hxCallbackArgs*) { OnUseSSEnd(); }), false);
}

// Returns true when the name is a leaf's, even if the click came too early and nothing moved, so
// the click handler looks no further. The index runs from 0 and the names from 1: z3_leaf2 has i =
// 1 and waits for z3_leaf1.xml to finish.
bool TScreen_15::ClickLeaf(const std::string& name)
{
    for (int i = 0; i < 3; ++i) {
        const std::string leaf = "z3_leaf" + std::to_string(i + 1);
        if (name != leaf)
            continue;
        // A leaf waits until the one before it has been swept away.
        if (i > 0 && IsAnimationPlaying(SceneFile("zoom_3\\z3_leaf" + std::to_string(i) + ".xml")))
            return true;
        m_bLeafRemoved[i] = true;
        PlaySound("SE_s15z3_leaves");
        PlaySavedAnimation(leaf);
        RemoveTargetObject(leaf);
        // Each leaf opens the next: i = 0 adds z3_leaf2, i = 1 adds z3_leaf3, and the last adds
        // the panel. The third flag alone therefore shows that all three are gone, and StatueOpen
        // relies on that.
        if (i < 2)
            AddTargetObject("z3_leaf" + std::to_string(i + 2), kCursorHand);
        else
            AddTargetObject("z3_Target_use_rune_mould", kCursorUse);
        return true;
    }
    return false;
}

// The first click drops the handle into the drain whatever is carried. From then on an empty hand
// gets the advice and the hook moves the lattice; another item does nothing.
void TScreen_15::ClickLattice(const std::string& carried)
{
    if (!m_bZ1LatticeOnceClicked) {
        PlaySound("SE_s15z1_lattice");
        Say(Line("Ooops! A handle dropped to drain."));
        PlaySavedAnimation("z1_handle_fall");
        RemoveTargetObject("z1_lattice");
        // The spot is removed and added again under the same name to change its cursor from hand
        // to use.
        AddTargetObject("z1_lattice", kCursorUse);
        m_bZ1LatticeOnceClicked = true;
    } else if (carried.empty()) {
        Say(Line("It stuck, and no way to grab it. I\x92" "d better hook it with something if I want to move it aside."));
        PlaySceneAnimation("zoom_1\\z1_click_lattice.xml", nullptr, false);
        PlaySound("SE_s15z1_click");
    } else if (carried == kHook15) {
        UseCarriedItem({.spot = "z1_lattice",
                        .item = kHook15,
                        .sound = "SE_s15z1_hook",
                        .animation = "z1_use_hook",
                        .flag = &m_bHookUsed,
                        .then = [this] { AddTargetObject("z1_Target_use_noose", kCursorUse); }});
    }
}

// The same spot takes the handle and later turns it, told apart by m_bWoodenHandleUsed: an empty
// hand gets the advice before the handle is in and opens the door afterwards.
void TScreen_15::ClickChurchDoor(const std::string& carried)
{
    // Points at a string literal, so the pointer copied into the lambda below stays valid however
    // late that step runs.
    const char* spot = "z2_Target_use_wooden_handle";
    if (carried.empty() && !m_bWoodenHandleUsed) {
        Say(Line("Locked. I'd better find a wooden handle if I want to open this intricate bolt bar."));
        PlaySceneAnimation("zoom_2\\z2_click.xml", nullptr, false);
        PlaySound("SE_s15z2_click");
    } else if (carried.empty()) {
        PlaySound("SE_s15z2_opendoor");
        // One flag drives the rest of the door's story: the open-door picture, the end of zoom 2's
        // sparkle and target, and scene 16 in OpenExits.
        m_bWoodenHandleClicked = true;
        PlaySavedAnimation("z2_open_door");
        RemoveTargetObject(spot);
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
        AddTargetObject("Target_Screen_16", kCursorForward);
    } else if (carried == kWoodenHandle) {
        UseCarriedItem({.spot = spot,
                        .item = kWoodenHandle,
                        .sound = "SE_s15z2_inserthandle",
                        .animation = "z2_use_wooden_handle",
                        .flag = &m_bWoodenHandleUsed,
                        .then = [this, spot] { AddTargetObject(spot, kCursorHand); }}); // now the door's handle
    }
}

// Works like ClickChurchDoor: the ring goes in first, then an empty hand knocks. PlacePart adds
// this spot only when the last part is in, so the parts are not checked again here.
void TScreen_15::ClickKnocker(const std::string& carried)
{
    const char* spot = "z4_Target_use_iron_ring";
    if (carried.empty() && !m_bIronRingUsed) {
        Say(Line("I could not knock in this door without iron ring."));
        PlaySceneAnimation("zoom_4\\z4_click.xml", nullptr, false);
    } else if (carried.empty()) {
        PlaySound("SE_s15z4_bacbac");
        m_bIronRingClicked = true;
        PlaySavedAnimation("z4_CLICK_iron_ring");
        RemoveTargetObject(spot);
        AddTargetObject("Target_Screen_18", kCursorForward);
        CloseZoomWithTail(4);
        RemoveTargetObject("Target_zoom_4");
    } else if (carried == kIronRing) {
        UseCarriedItem({.spot = spot,
                        .item = kIronRing,
                        .sound = "SE_s15z4_insert",
                        .animation = "z4_use_iron_ring",
                        .flag = &m_bIronRingUsed,
                        .then = [this, spot] { AddTargetObject(spot, kCursorHand); }}); // now the knocker
    }
}

void TScreen_15::ScissorsUsed()
{
    // The flag goes up before the scissors are released, so whatever reads it from then on, as
    // ScissorsUsedEverywhere does, already counts this use.
    m_bScissorsUsed = true;
    PlaySavedAnimation("use_scissors");
    PlaySound("SE_s15z5_usescissors");
    ReleaseAfterUse(kScissorsUses);
    RemoveTargetObject("z5_Target_use_scissors");
    AddPickableObject("z5_noose", kNoose15, LocGetInventory("Noose"), "", true, false);
}

// ---- picking ----

void TScreen_15::CloseStatueZoomIfEmpty()
{
    // Called after either pick, so the ring and the chains may be taken in any order; only the
    // second of them finds both flags set.
    if (m_bIronRingTaken && m_bPatternChainsTaken) {
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
    }
}

// The flags are set before the base call, and that call is made for every object, including those
// without a branch here.
void TScreen_15::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "z3_iron_ring") {
        m_bIronRingTaken = true;
        CloseStatueZoomIfEmpty();
        UpdateParticles();
    } else if (object.widgetName == "z3_pattern_chains") {
        m_bPatternChainsTaken = true;
        CloseStatueZoomIfEmpty();
        UpdateParticles();
    } else if (object.widgetName == "z5_noose") {
        m_bNooseTaken = true;
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_15::LeafLeft() const
{
    return !m_bLeafRemoved[0] || !m_bLeafRemoved[1] || !m_bLeafRemoved[2];
}

// Each clause is one stage of the drain. A stage that needs an item counts only while the item is
// held, so a dropped handle without the hook gives false and the hint goes elsewhere.
bool TScreen_15::DrainOpen() const
{
    return !m_bZ1LatticeOnceClicked || (!m_bHookUsed && HasItem(kHook15)) ||
           (m_bHookUsed && !m_bNooseUsed && HasItem(kNoose15)) || (m_bNooseUsed && !m_bHandleTaken);
}

bool TScreen_15::ChurchOpen() const
{
    return (!m_bWoodenHandleUsed && HasItem(kWoodenHandle)) || (m_bWoodenHandleUsed && !m_bWoodenHandleClicked);
}

bool TScreen_15::StatueOpen() const
{
    return !m_bIronRingTaken || (m_bZ3SSUsed && LeafLeft()) || (m_bLeafRemoved[2] && !m_bZ3ClickPlayed) ||
           (m_bLeafRemoved[2] && !m_bRuneMouldUsed && HasItem(kRuneMould)) ||
           (m_bRuneMouldUsed && !m_bPatternChainsTaken);
}

// The loose parts need no HasItem test because they lie in the zoom itself; the iron ring does, as
// it has to be brought from zoom 3.
bool TScreen_15::LodgeOpen() const
{
    return (m_bStatueGoPlayed && !m_bZ4SSUsed) || (m_bZ4SSUsed && !AllPartsPlaced()) ||
           (AllPartsPlaced() && !m_bIronRingUsed && HasItem(kIronRing)) || (m_bIronRingUsed && !m_bIronRingClicked);
}

// Rope and chain are separate strands, each with one clause for using its tool and one for the
// step that follows.
bool TScreen_15::CellarOpen() const
{
    return (!m_bScissorsUsed && HasItem(kScissors15)) || (m_bScissorsUsed && !m_bNooseTaken) ||
           (!m_bLiquidNitrogenUsed && HasItem(kLiquidNitrogen)) || (m_bLiquidNitrogenUsed && !m_bOpenDoorClicked);
}

// The return value says whether the number is a zoom of this scene, and result whether a hint was
// given there. MakeHint needs both, because an open zoom answers for itself even when it has no
// hint to give.
bool TScreen_15::HintInOpenZoom(int zoom, bool& result)
{
    switch (zoom) {
    case 1:
        if (!m_bZ1LatticeOnceClicked || (!m_bHookUsed && HasItem(kHook15)))
            result = HintToWidget("z1_lattice");
        else if (m_bHookUsed && !m_bNooseUsed && HasItem(kNoose15))
            result = HintToWidget("z1_Target_use_noose");
        else if (m_bNooseUsed && !m_bHandleTaken)
            result = HintToWidget("z1_Target_wooden_handle");
        else
            result = HintToZoomClose();
        return true;
    case 2:
        result = ChurchOpen() ? HintToWidget("z2_Target_use_wooden_handle") : HintToZoomClose();
        return true;
    case 3:
        // The ring, like the chains further down, is a pickable object, and MakeHint has already
        // tried those before coming here. The answer is then no hint, not advice to close a zoom
        // that still holds something.
        if (!m_bIronRingTaken)
            result = false;
        else if (m_bZ3SSUsed && LeafLeft())
            result = HintToWidget(!m_bLeafRemoved[0] ? "z3_leaf1" : (!m_bLeafRemoved[1] ? "z3_leaf2" : "z3_leaf3"));
        else if (m_bLeafRemoved[2] && (!m_bZ3ClickPlayed || (!m_bRuneMouldUsed && HasItem(kRuneMould))))
            result = HintToWidget("z3_Target_use_rune_mould");
        else if (m_bRuneMouldUsed && !m_bPatternChainsTaken)
            result = false;
        else
            result = HintToZoomClose();
        return true;
    case 4:
        if (!m_bZ4SSUsed) {
            result = HintSecondSight("z4_Target_SS", true);
        } else if (const int n = FirstPartNotPlaced(); n != 0) {
            // Two hints for one move: the loose part and the place it belongs to, both taken from
            // the same n.
            result = HintToWidget(PartWidget15(n));
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName(PlaceWidget(n));
        } else if ((!m_bIronRingUsed && HasItem(kIronRing)) || (m_bIronRingUsed && !m_bIronRingClicked)) {
            result = HintToWidget("z4_Target_use_iron_ring");
        } else {
            result = HintToZoomClose();
        }
        return true;
    case 5:
        // The rope has precedence: with both tools in hand the scissors are hinted first, and the
        // nitrogen only once the noose has been taken.
        if (!m_bScissorsUsed && HasItem(kScissors15))
            result = HintToWidget("z5_Target_use_scissors");
        else if (m_bScissorsUsed && !m_bNooseTaken)
            result = false;
        else if (!m_bLiquidNitrogenUsed && HasItem(kLiquidNitrogen))
            result = HintToWidget("z5_Target_use_liquid_nitrogen");
        else if (m_bLiquidNitrogenUsed && !m_bOpenDoorClicked)
            result = HintToWidget("z5_Target_open_door");
        else
            result = HintToZoomClose();
        return true;
    default:
        // Any other number, as when no zoom is open, sends MakeHint on to the hints of the scene
        // itself.
        return false;
    }
}

bool TScreen_15::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    bool result = false;
    if (HintInOpenZoom(OpenZoom(), result))
        return result;
    // With no zoom open the hint points but is never used up.
    if (DrainOpen())
        HintToWidget("Target_zoom_1");
    else if (ChurchOpen())
        HintToWidget("Target_zoom_2");
    else if (StatueOpen())
        HintToWidget("Target_zoom_3");
    else if (LodgeOpen())
        HintToWidget("Target_zoom_4");
    else if (CellarOpen())
        HintToWidget("Target_zoom_5");
    else if (m_bWoodenHandleClicked && HasPendingBehind(STATE_SCREEN_16))
        HintToWidget("Target_Screen_16");
    else if (m_bOpenDoorClicked && HasPendingBehind(STATE_SCREEN_17))
        HintToWidget("Target_Screen_17");
    else if (m_bIronRingClicked && HasPendingBehind(STATE_SCREEN_18))
        HintToWidget("Target_Screen_18");
    else
        HintNothingToDo();
    return false;
}

// Asks the same five predicates that MakeHint goes through, so a new puzzle step belongs in its
// zoom's predicate: it then counts as pending and steers the hint to that zoom. HintInOpenZoom
// still needs a branch of its own.
bool TScreen_15::HasOwnPendingActions()
{
    return DrainOpen() || ChurchOpen() || StatueOpen() || LodgeOpen() || CellarOpen();
}

// Lists the forward exits by the same flags that are set when their doors open. The way back to
// scene 06 is left out here and added by CollectScreens.
std::vector<int> TScreen_15::OpenExits()
{
    std::vector<int> exits;
    if (m_bWoodenHandleClicked)
        exits.push_back(STATE_SCREEN_16);
    if (m_bOpenDoorClicked)
        exits.push_back(STATE_SCREEN_17);
    if (m_bIronRingClicked)
        exits.push_back(STATE_SCREEN_18);
    return exits;
}

void TScreen_15::CollectScreens(std::vector<int>& visited)
{
    // This early return ends the recursion: scenes can link back to each other, so without it the
    // walk could go round in circles.
    if (!Visit(visited))
        return;
    std::vector<int> linked = OpenExits();
    linked.push_back(STATE_SCREEN_06);
    for (int state : linked)
        if (THiddenObjectGame* scene = SceneObject(state))
            scene->CollectScreens(visited);
}

// The scene is created with new and handed over as a bare pointer, so its lifetime is in the
// caller's hands.
THiddenObjectGame* NewScreen_15()
{
    return new TScreen_15();
}
