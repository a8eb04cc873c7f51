// TScreen_33: the snowy castle wall. On the wall the stone shows a snowdrift the helmet clears
// for the V sign, the banner shows the way under the wall and the bow cuts the rope that opens
// the bonfire place (zoom 1): boards, oil, the burning torch and the helmet full of snow give
// boiling water. The frozen weapons (zoom 2) give the arrow, the torch (V sign on the clamp)
// and the halberd (boiling water on the ice). At the wall (zoom 3) the lens shows a canvas the
// halberd cuts down over the relief puzzle; after it the burning torch lights the passage.
#include "scenes/castle/Screen_33.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/HintManager.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/castle/Screen_33P1.h"

namespace {

// The musicTrack value here is the number OnZ3UseSSEnd selects again once the lens scene, which
// runs on track 9, is over. Change the two together, or the wall keeps a different tune after the
// canvas is revealed.
const TSceneInfo kInfo33 = {.number = "33",
                          .stateId = STATE_SCREEN_33,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_33\\",
                          .outerElement = "Screen_33State",
                          .innerElement = "Screen_33State",
                          .sceneKey = 133,
                          .musicTrack = 1,
                          .ambientTrack = 13};

// Each id serves both for giving an item and for recognising it: CarriedItem() is compared with
// these texts, and HasItem and ConsumeCarriedItem take the same constants. An empty helmet and a
// helmet with snow are two separate items, so a test for one does not match the other.
constexpr const char* kOilBottle = "inventory_oil_bottle";
constexpr const char* kUnlitTorch = "inventory_torchlight";
constexpr const char* kBurningTorch = "inventory_burning_torchlight";
constexpr const char* kHelmet = "inventory_helmet";
constexpr const char* kHelmetWithSnow = "inventory_helmet_with_snow";
constexpr const char* kBoilingWater = "inventory_boiling_water";
constexpr const char* kVSign = "inventory_metal_V_sign";
constexpr const char* kHalberd = "inventory_halberd";
constexpr const char* kBow = "inventory_bow";
// Shared by the registration in the constructor and the playing test in ShowZoom, which need the
// full path. The PlaySavedAnimation calls use the bare name without folder and extension.
constexpr const char* kHelmetWithSnowAnimation = "zoom_1\\z1_use_helmet_with_snow.xml";

constexpr const char* kBoardsLine = "I'd better collect all boards if I wish to kindle the bonfire.";
constexpr const char* kOilLine = "Boards are too frozen to fire up like this. It would be wise to use pour something "
                                 "flamable on them.";
constexpr const char* kCanvasLine = "Could not pull down this firm canvas - too high, maybe I'll find something long "
                                    "and sharp to cut it.";

} // namespace

// The quoted names are the keys of the saved flags, so each string has to stay paired with its
// member. End callbacks are given here at registration and not at the click, so an animation
// brought back from a save still has its follow-up.
TScreen_33::TScreen_33() : TCastleLocation(kInfo33)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bHelmetTaken", m_bHelmetTaken);
    SaveBool("m_bBoard14Clicked", m_bBoard14Clicked);
    SaveBool("m_bBoard25Clicked", m_bBoard25Clicked);
    SaveBool("m_bBoard36Clicked", m_bBoard36Clicked);
    SaveBool("m_bOilBottleUsed", m_bOilBottleUsed);
    SaveBool("m_bZ1TorchlightUsed", m_bZ1TorchlightUsed);
    SaveBool("m_bZ3TorchlightUsed", m_bZ3TorchlightUsed);
    SaveBool("m_bHelmetWithSnowUsed", m_bHelmetWithSnowUsed);
    SaveBool("m_bBoilingWaterTaken", m_bBoilingWaterTaken);
    SaveBool("m_bBannerClicked", m_bBannerClicked);
    SaveBool("m_bStoneClicked", m_bStoneClicked);
    SaveBool("m_bHelmetUsed", m_bHelmetUsed);
    SaveBool("m_bMetalVSignTaken", m_bMetalVSignTaken);
    SaveBool("m_bBowUsed", m_bBowUsed);
    SaveBool("m_bArrowTaken", m_bArrowTaken);
    SaveBool("m_bMetalVSignUsed", m_bMetalVSignUsed);
    SaveBool("m_bTorchTaken", m_bTorchTaken);
    SaveBool("m_bBoilingWaterUsed", m_bBoilingWaterUsed);
    SaveBool("m_bHalberdTaken", m_bHalberdTaken);
    SaveBool("m_bZ3SSUsed", m_bZ3SSUsed);
    SaveBool("m_bHalberdClicked", m_bHalberdClicked);
    SaveBool("m_bHalberdUsed", m_bHalberdUsed);

    // One callback serves all three board pairs, because the player may clear them in any order
    // and any pair can be the last.
    auto boardEnd = [this] { OnZ1ClickBoardEnd(); };
    SaveAnimation("click_banner.xml", nullptr);
    SaveAnimation("click_stone.xml", nullptr);
    SaveAnimation("use_helmet.xml", [this] { OnUseHelmetEnd(); });
    SaveAnimation("use_bow.xml", nullptr);
    SaveAnimation("zoom_1\\z1_click_board-1-4.xml", boardEnd);
    SaveAnimation("zoom_1\\z1_click_board-2-5.xml", boardEnd);
    SaveAnimation("zoom_1\\z1_click_board-3-6.xml", boardEnd);
    SaveAnimation("zoom_1\\z1_fire_setup.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_oil_bottle.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_torchlight.xml", nullptr);
    SaveAnimation("zoom_1\\z1_loop_fire.xml", nullptr);
    SaveAnimation(kHelmetWithSnowAnimation, [this] { OnZ1UseHelmetWithSnowEnd(); });
    SaveAnimation("zoom_2\\z2_use_metal_V_sign.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_boiling_water.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_SS.xml", [this] { OnZ3UseSSEnd(); });
    SaveAnimation("zoom_3\\z3_click1.xml", nullptr);
    SaveAnimation("zoom_3\\z3_use_halberd.xml", nullptr);
    SaveAnimation("zoom_3\\z3_mg_win.xml", nullptr);
    SaveAnimation("zoom_3\\orlok.xml", [this] { SwitchToScreen34(); });

    DefineZoom(1, m_bZoom1, 400, 450);
    DefineZoom(2, m_bZoom2, 560, 310);
    DefineZoom(3, m_bZoom3, 910, 400);
    DefineZoom(4, m_bZoom4, 170, 330);

    DealsIn(kOilBottle, "Oil Bottle");
    DealsIn(kUnlitTorch, "Torchlight");
    DealsIn(kHelmetWithSnow, "Helmet with Snow");
    DealsIn(kHelmet, "Helmet");
    DealsIn(kBow, "Bow");
    DealsIn(kVSign, "Metal V Sign");
    DealsIn(kBurningTorch, "Burning Torchlight");
    DealsIn(kBoilingWater, "Boiling Water");
    DealsIn(kHalberd, "Halberd");
}

// ---- entering ----

void TScreen_33::RegisterObjects()
{
    // These spots exist from the start. Spots for later steps, such as z1_Target_use_oil_bottle or
    // z3_Target_use_halberd, are left out on purpose: the handler of the preceding step adds them,
    // and that keeps the steps in order.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_click_banner", kCursorHand},
        {"Target_click_stone", kCursorHand},
        {"Target_use_bow", kCursorUse},
        {"z1_board1", kCursorHand},
        {"z1_board2", kCursorHand},
        {"z1_board3", kCursorHand},
        {"z1_board4", kCursorHand},
        {"z1_board5", kCursorHand},
        {"z1_board6", kCursorHand},
        {"z1_Target_use_boards", kCursorUse},
        {"z2_Target_use_boiling_water", kCursorUse},
        {"z2_Target_use_metal_V_sign", kCursorUse},
        {"z2_Target_click", kCursorUse},
        {"z3_Target_use_SS", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The arrow lies free from the beginning. The helmet, torch, halberd, V sign and boiling water
    // are registered later, by the step that uncovers each of them.
    AddPickableObject("z2_arrow", "inventory_arrow", LocGetInventory("Arrow"), "z2_Particle_arrow", true, false);
    RecordDeveloperLens(false, false);
}

// These background loops depend on no progress flag and are not registered with SaveAnimation, so
// they are started here again. The bonfire loop differs: it begins only when the fire is lit and
// is a saved animation.
void TScreen_33::RestoreScene()
{
    for (const char* loop : {"loop_fire_big.xml", "loop_clouds.xml", "zoom_3\\z3_loop_SS.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

// The relief is solved on its own screen, so its result can only be picked up on coming back. With
// m_iCurState 0 and the puzzle solved, the exit to the relief becomes the torch spot and the state
// goes to 1. On later entries the state is 1 and the block is skipped; otherwise the torch spot
// would come back even after the torch had been used.
void TScreen_33::OnSceneEnterComplete()
{
    // The follow-up of the solved relief, once.
    if (m_iCurState == 0 && PuzzleSolved(STATE_SCREEN_33P1)) {
        RemoveTargetObject("z3_Target_Screen_33_p1");
        AddTargetObject("z3_Target_use_torchlight", kCursorUse);
        PlaySavedAnimation("z3_mg_win");
        m_iCurState = 1;
        PlaySound("SE_s33z3_mg_win");
    }
}

// Filters requests before the base class handles them. The early return ignores the open argument,
// so while the water boils an animated call can neither open nor close zoom 1. Zooms 2, 3 and 4
// pass straight through.
void TScreen_33::ShowZoom(int k, bool open, bool animated)
{
    // The boiling water comes out at the end of this animation: the bonfire stays in view. The
    // entry's own reopening (not animated) still shows what the save holds: a restart while
    // the water boils brings the animation back before the zoom.
    if (k == 1 && animated && IsAnimationPlaying(SceneFile(kHelmetWithSnowAnimation)))
        return;
    TCastleLocation::ShowZoom(k, open, animated);
}

// ---- the view ----

void TScreen_33::UpdateSceneParticles()
{
    // The whole view is computed from the progress flags and the puzzle state, and nothing is
    // remembered between calls, so repeating the call is harmless. Handlers must therefore set
    // their flag before they ask for an update.
    HideUntilRegistered({"z1_helmet", "z1_boiling_water", "z2_torch", "z2_halberd", "metal_V_sign"});
    ShowActionSparkle("Particle_click_stone", !m_bStoneClicked);
    ShowActionSparkle("Particle_use_bow", !m_bBowUsed);
    // The sparkle lasts exactly as long as the way in: Target_zoom_1 is added when the bow cuts
    // the rope and removed when the boiling water is picked up.
    ShowActionSparkle("Particle_zoom_1", m_bBowUsed && !m_bBoilingWaterTaken);
    // Stays lit until the last of the three weapons is gone, the same condition that closes zoom 2
    // in OnPickableObjectPicked. With arrow and torch taken but the halberd still frozen, it still
    // shows.
    ShowActionSparkle("Particle_zoom_2", !(m_bArrowTaken && m_bTorchTaken && m_bHalberdTaken));
    ShowActionSparkle("Particle_zoom_3", true);
    SetWidgetVisible("1_helmet", !m_bHelmetTaken);
    // The loose boards and the laid fire both follow AllBoardsAway(), with opposite sense, so
    // exactly one of them is visible.
    SetWidgetVisible("1_boards", !AllBoardsAway());
    SetWidgetVisible("1_fire_setup", AllBoardsAway());
    SetWidgetVisible("1_use_oil_bottle", m_bOilBottleUsed);
    SetWidgetVisible("fire_11x9", m_bZ1TorchlightUsed);
    SetWidgetVisible("3_mg_33_p1", !PuzzleSolved(STATE_SCREEN_33P1));
    SetWidgetVisible("3_canvas", !m_bHalberdUsed);
    // The later stage is tested first because m_bZ3SSUsed stays true once set. After the lens
    // alone the frame is 1; after the first pull at the canvas both flags are true and the frame
    // must be 2. Before the lens the frame is left untouched.
    if (m_bHalberdClicked)
        SetWidgetProperty("3_canvas", "TileAnimFrameIndex", "2");
    else if (m_bZ3SSUsed)
        SetWidgetProperty("3_canvas", "TileAnimFrameIndex", "1");
}

// ---- hot spots ----

void TScreen_33::TakeBoards(bool& flag, const char* animation, const char* first, const char* second)
{
    // The caller passes the member for one pair, and it is set before the animation starts because
    // OnZ1ClickBoardEnd checks the boards when that animation ends. Both spots go at once, so
    // clicking either board takes the pair and neither can start it again.
    flag = true;
    PlaySavedAnimation(animation);
    RemoveTargetObject(first);
    RemoveTargetObject(second);
}

void TScreen_33::OnSpotClick(hxWidget*, const std::string& name)
{
    // Exits and zoom openers are tried first and end the click. The relief exit can stand in this
    // fixed table from the start, since its spot is only added once the halberd has cut the
    // canvas.
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_32, "", false, true},
        {"z3_Target_Screen_33_p1", STATE_SCREEN_33P1, "", false, true},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    // A snapshot taken before any branch consumes the item. An empty string means an empty hand,
    // which mostly brings a spoken clue; an item that a branch does not name changes nothing and
    // stays carried.
    const std::string carried = CarriedItem();
    if (name == "z1_Target_use_boards") {
        // Oil brought before the boards are gathered gets the same advice as an empty hand, and it
        // is not used up.
        if (carried.empty() || carried == kOilBottle)
            Say(Line(kBoardsLine));
    } else if (name == "z1_board1" || name == "z1_board4") {
        TakeBoards(m_bBoard14Clicked, "z1_click_board-1-4", "z1_board1", "z1_board4");
    } else if (name == "z1_board2" || name == "z1_board5") {
        TakeBoards(m_bBoard25Clicked, "z1_click_board-2-5", "z1_board2", "z1_board5");
        // The helmet lies under this pair alone, so it can be taken while other boards are still
        // in place. That is why the hints test this flag together with m_bHelmetTaken, apart from
        // AllBoardsAway().
        AddPickableObject("z1_helmet", kHelmet, LocGetInventory("Helmet"), "z1_Particle_helmet", true, false);
        RefreshObjectWidgets();
    } else if (name == "z1_board3" || name == "z1_board6") {
        TakeBoards(m_bBoard36Clicked, "z1_click_board-3-6", "z1_board3", "z1_board6");
    } else if (name == "z1_Target_use_oil_bottle") {
        if (carried.empty() || carried == kUnlitTorch) {
            Say(Line(kOilLine));
        } else if (carried == kOilBottle) {
            m_bOilBottleUsed = true;
            PlaySavedAnimation("z1_use_oil_bottle");
            ConsumeCarriedItem(kOilBottle);
            RemoveTargetObject(name);
            // Each bonfire step removes its own spot and adds the next: oil, then torch, then
            // helmet with snow. The torch cannot light boards without oil because its spot does
            // not exist yet.
            AddTargetObject("z1_Target_use_torchlight", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "z1_Target_use_torchlight") {
        if (carried.empty()) {
            Say(Line("What a hot campfire it could be if I find something to kindle it up."));
        } else if (carried == kBurningTorch) {
            PlaySound("SE_s33z1_use_torchlight");
            m_bZ1TorchlightUsed = true;
            PlaySavedAnimation("z1_use_torchlight");
            PlaySavedAnimation("z1_loop_fire", true);
            // The burning torch is needed twice, here and in the dark passage, in either order.
            // Each place passes the other's flag, so the torch is given up only when no use is
            // left.
            ReleaseAfterUse(kBurningTorch, m_bZ3TorchlightUsed);
            RemoveTargetObject(name);
            AddTargetObject("z1_Target_use_helmet_with_snow", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "z1_Target_use_helmet_with_snow") {
        // UseSpot checks the carried item and gets the flag by pointer, as no other line here sets
        // m_bHelmetWithSnowUsed. The water itself comes from OnZ1UseHelmetWithSnowEnd, when the
        // animation is over.
        UseSpot({.spot = "z1_Target_use_helmet_with_snow",
                 .item = kHelmetWithSnow,
                 .animation = "z1_use_helmet_with_snow",
                 .flag = &m_bHelmetWithSnowUsed,
                 .lineWhenNothing = "Hot flame. It could melt snow and boil water."},
                name);
    } else if (name == "Target_click_banner") {
        m_bBannerClicked = true;
        PlaySound("SE_s33_click_banner");
        PlaySavedAnimation("click_banner");
        Say(Line("Traces in the snow going directly under the wall. Here should be a secret passage for sure, but how "
                 "is it opened?"));
        RemoveTargetObject(name);
        AddTargetObject("Target_zoom_3", kCursorZoom);
    } else if (name == "Target_click_stone") {
        m_bStoneClicked = true;
        PlaySound("SE_s33_click_stone");
        PlaySavedAnimation("click_stone");
        RemoveTargetObject(name);
        AddTargetObject("Target_use_helmet", kCursorUse);
        UpdateParticles();
    } else if (name == "Target_use_helmet") {
        ClickSnowdrift(name, carried);
    } else if (name == "Target_use_bow") {
        if (carried.empty()) {
            Say(Line("It was used to raise the envoys in old times. It will fall if the rope is cut. I wonder what "
                     "glitters there?"));
        } else if (carried == kBow) {
            PlaySound("SE_s33_use_bow");
            m_bBowUsed = true;
            PlaySavedAnimation("use_bow");
            ConsumeCarriedItem(kBow);
            UpdateParticles();
            // The bonfire place has no opener before this point; RegisterObjects does not list it,
            // so cutting the rope is the only way in.
            AddTargetObject("Target_zoom_1", kCursorZoom);
        }
    } else if (name == "z2_Target_use_metal_V_sign") {
        if (carried.empty()) {
            Say(Line("Hold too firmly, could not be taken right away. Maybe this ''V'' could help unclench and open the "
                     "clamp?"));
            // A passing reaction that changes no flag, so it is played directly and not as a saved
            // animation.
            PlaySceneAnimation("zoom_2\\z2_click_torch.xml", nullptr, false);
        } else if (carried == kVSign) {
            m_bMetalVSignUsed = true;
            PlaySavedAnimation("z2_use_metal_V_sign");
            ConsumeCarriedItem(kVSign);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_torch", "inventory_torch", LocGetInventory("Torch"), "z2_Particle_torchlight", true,
                              false);
            RefreshObjectWidgets();
        }
    } else if (name == "z2_Target_use_boiling_water") {
        if (carried.empty()) {
            Say(Line("I could use that weapon, if I can thaw it out."));
            PlaySceneAnimation("zoom_2\\z2_click_torch.xml", nullptr, false);
        } else if (carried == kBurningTorch) {
            // The torch is refused with a reason: it stays carried and the spot remains for the
            // boiling water.
            Say(Line("It will take eternity to heat this ice in such climate with torch, I'd better make some boiled "
                     "water it conserves heat better."));
        } else if (carried == kBoilingWater) {
            m_bBoilingWaterUsed = true;
            PlaySavedAnimation("z2_use_boiling_water");
            ConsumeCarriedItem(kBoilingWater);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z2_halberd", kHalberd, LocGetInventory("Halberd"), "z2_Particle_halberd", true, false);
            RefreshObjectWidgets();
        }
    } else if (name == "z2_Target_click") {
        Say(Line("I would not come to the castle through the entrance door \x96 Villain is waiting for me and "
                 "prepared. I am certain somewhere nearby should be a hidden backdoor."));
    } else if (name == "z3_Target_use_SS") {
        // Only the Lens result moves the scene on; with any other result the spot stays and can be
        // tried again. The lens is let go of and not consumed. Track 9 plays until OnZ3UseSSEnd
        // restores the usual music.
        if (ClickSecondSight() == TLensClick::Lens) {
            m_bZ3SSUsed = true;
            RemoveTargetObject(name);
            AddTargetObject("z3_Target_use_halberd", kCursorUse);
            LetGoOfCarriedItem();
            PlaySound("SE_x0_mystichit");
            SelectMusicTrack(9);
            PlaySavedAnimation("z3_use_SS");
            UpdateParticles();
        }
    } else if (name == "z3_Target_use_halberd") {
        ClickCanvas(carried);
    } else if (name == "z3_Target_use_torchlight") {
        if (carried.empty()) {
            Say(Line("How dark is here. I wonder how someone could go through this passage without illumination?"));
        } else if (carried == kBurningTorch) {
            PlaySound("SE_s33z3_orlok");
            m_bZ3TorchlightUsed = true;
            // The end of this animation calls SwitchToScreen34, so the flag has to be set before
            // the scene is left.
            PlaySavedAnimation("orlok");
            RemoveTargetObject(name);
            ReleaseAfterUse(kBurningTorch, m_bZ1TorchlightUsed);
            UpdateParticles();
        }
    }
}

void TScreen_33::ClickSnowdrift(const std::string& name, const std::string& carried)
{
    // One spot serves two steps, told apart by m_bHelmetUsed. An empty hand before the digging
    // gets a clue, the helmet clears the snow, and an empty hand afterwards takes the V sign. Any
    // other item, the filled helmet included, does nothing.
    if (carried.empty() && !m_bHelmetUsed) {
        Say(Line("Something fallen under the snow? What would help me showel aside such a big snowdrift?"));
    } else if (carried.empty()) {
        // Set by hand because OnPickableObjectPicked has no branch for metal_V_sign.
        m_bMetalVSignTaken = true;
        RemoveTargetObject(name);
        // The sign has to be registered before PickObject can find it by name; both happen in one
        // click, so the player never has to click the sign itself.
        AddPickableObject("metal_V_sign", kVSign, LocGetInventory("V Sign"), "Particle_metal_V_sign", true, false);
        PickObject("metal_V_sign");
        UpdateParticles();
    } else if (carried == kHelmet) {
        m_bHelmetUsed = true;
        PlaySavedAnimation("use_helmet");
        ConsumeCarriedItem(kHelmet);
        // Removed and added again under the same name only to change the cursor from use to hand.
        RemoveTargetObject(name);
        AddTargetObject(name, kCursorHand);
        UpdateParticles();
    }
}

void TScreen_33::ClickCanvas(const std::string& carried)
{
    // The canvas needs one failed try before it can be cut, with or without the halberd. Halberd
    // first: click one plays z3_click1 and sets the flag, click two cuts. Empty hand first: the
    // flag is already set, so the halberd cuts at its first click. Further empty clicks repeat the
    // line but not the animation.
    if (carried.empty()) {
        if (!m_bHalberdClicked)
            PlaySavedAnimation("z3_click1");
        Say(Line(kCanvasLine));
        m_bHalberdClicked = true;
    } else if (carried == kHalberd && !m_bHalberdClicked) {
        // Only the first try: the halberd stays carried and the drop check returns it.
        PlaySavedAnimation("z3_click1");
        m_bHalberdClicked = true;
    } else if (carried == kHalberd) {
        PlaySound("SE_s33_halberd");
        m_bHalberdUsed = true;
        PlaySavedAnimation("z3_use_halberd");
        RemoveTargetObject("z3_Target_use_halberd");
        // From here on a click on this spot is handled by the exit table in OnSpotClick, before
        // the chain of names is reached.
        AddTargetObject("z3_Target_Screen_33_p1", kCursorZoom);
        ConsumeCarriedItem(kHalberd);
        UpdateParticles();
    }
}

// Records what was taken and closes a zoom that has nothing left to give. The base class is called
// last and for every object, including those with no branch here.
void TScreen_33::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_helmet") {
        m_bHelmetTaken = true;
        UpdateParticles();
    } else if (name == "z1_boiling_water") {
        m_bBoilingWaterTaken = true;
        // Water is the last thing zoom 1 yields, so its opener goes before the zoom closes and it
        // cannot be entered again.
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
        // The nested conditional picks the member itself, not a copy, so the assignment sets the
        // right flag. The order of taking does not matter: with arrow and halberd gone the zoom
        // stays open, and the torch then closes it.
        UpdateParticles();
    } else if (name == "z2_arrow" || name == "z2_torch" || name == "z2_halberd") {
        (name == "z2_arrow" ? m_bArrowTaken : name == "z2_torch" ? m_bTorchTaken : m_bHalberdTaken) = true;
        if (m_bArrowTaken && m_bTorchTaken && m_bHalberdTaken) {
            RemoveTargetObject("Target_zoom_2");
            CloseZoomWithTail(2);
        }
        UpdateParticles();
    }
    TCastleLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_33::OnZ1ClickBoardEnd()
{
    // Runs after each pair of boards. While some are left it does nothing; once all are away the
    // fire is laid and the spot that only gave advice is replaced by the one that accepts oil.
    if (!AllBoardsAway())
        return;
    PlaySavedAnimation("z1_fire_setup");
    RemoveTargetObject("z1_Target_use_boards");
    AddTargetObject("z1_Target_use_oil_bottle", kCursorUse);
    UpdateParticles();
}

void TScreen_33::OnUseHelmetEnd()
{
    // The empty helmet was consumed at the click, so during the animation the player holds neither
    // helmet. The filled one goes straight into the inventory and is never shown as an object to
    // pick.
    if (GameApp* app = App())
        app->Inventory().AddItem(LocGetInventory("Helmet with Snow"), kHelmetWithSnow, nullptr, false, false);
}

void TScreen_33::OnZ1UseHelmetWithSnowEnd()
{
    // Registered and picked in the same call, so the water needs no click. Its branch in
    // OnPickableObjectPicked then sets the flag and closes zoom 1.
    AddPickableObject("z1_boiling_water", kBoilingWater, LocGetInventory("Boiling Water"), "z1_boiling_water_sh",
                      true, false);
    PickObject("z1_boiling_water");
}

void TScreen_33::OnZ3UseSSEnd()
{
    SelectMusicTrack(1);
    Say(Line("A-ha! A masking canvas."));
}

void TScreen_33::SwitchToScreen34()
{
    // The passage drops the heroine into the well: no fade.
    if (GameApp* app = App())
        app->SwitchState(STATE_SCREEN_34, false);
}

// ---- hints and pending work ----

bool TScreen_33::Zoom1Work() const
{
    // Each line is one step: the previous one done, this one open and its item in hand. With the
    // fire lit but only an empty helmet, the result is false. Boards and the helmet under them are
    // not covered, so callers test those separately.
    return (AllBoardsAway() && !m_bOilBottleUsed && HasItem(kOilBottle)) ||
           (m_bOilBottleUsed && !m_bZ1TorchlightUsed && HasItem(kBurningTorch)) ||
           (m_bZ1TorchlightUsed && !m_bHelmetWithSnowUsed && HasItem(kHelmetWithSnow));
}

bool TScreen_33::Zoom2Work() const
{
    // Ice and clamp are independent and may be solved in either order. Each counts while its item
    // is at hand, and again without any item between the use and the taking of what it freed. The
    // arrow is left to the callers.
    return (!m_bBoilingWaterUsed && HasItem(kBoilingWater)) || (m_bBoilingWaterUsed && !m_bHalberdTaken) ||
           (!m_bMetalVSignUsed && HasItem(kVSign)) || (m_bMetalVSignUsed && !m_bTorchTaken);
}

bool TScreen_33::Zoom3Work()
{
    // True without any item until the canvas has been tried once; after that only owning the
    // halberd makes it work. The relief and the dark passage lie beyond this test and are checked
    // by the callers.
    return !m_bZ3SSUsed || (m_bZ3SSUsed && !m_bHalberdClicked) ||
           (m_bHalberdClicked && !m_bHalberdUsed && HasItem(kHalberd));
}

bool TScreen_33::MakeHint()
{
    // Objects ready to be picked come first, then the steps of the open zoom in the order they can
    // be played, and only with no zoom open the spots on the wall. A step whose item is missing is
    // passed over, so the hint does not send the player to something that cannot be done yet.
    if (HintAtPickable())
        return true;
    if (m_bZoom1) {
        if (!m_bBoard14Clicked)
            return HintToWidget("z1_board4");
        if (!m_bBoard25Clicked)
            return HintToWidget("z1_board5");
        if (!m_bBoard36Clicked)
            return HintToWidget("z1_board3");
        if (!m_bHelmetTaken)
            return true;
        if (!m_bOilBottleUsed && HasItem(kOilBottle))
            return HintToWidget("z1_Target_use_oil_bottle");
        if (m_bOilBottleUsed && !m_bZ1TorchlightUsed && HasItem(kBurningTorch))
            return HintToWidget("z1_Target_use_torchlight");
        if (m_bZ1TorchlightUsed && !m_bHelmetWithSnowUsed && HasItem(kHelmetWithSnow))
            return HintToWidget("z1_Target_use_helmet_with_snow");
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (!m_bArrowTaken)
            return true;
        if (!m_bBoilingWaterUsed && HasItem(kBoilingWater))
            return HintToWidget("z2_Target_use_boiling_water");
        if (m_bBoilingWaterUsed && !m_bHalberdTaken)
            return true;
        if (!m_bMetalVSignUsed && HasItem(kVSign))
            return HintToWidget("z2_Target_use_metal_V_sign");
        if (m_bMetalVSignUsed && !m_bTorchTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bZ3SSUsed)
            return HintSecondSight("z3_Target_use_SS", false);
        if (!m_bHalberdClicked)
            return HintToWidget("z3_Target_use_halberd");
        if (!m_bHalberdUsed && HasItem(kHalberd))
            return HintToWidget("z3_Target_use_halberd");
        // The relief is pointed at only while something is pending there; once it is solved, the
        // next test takes over and asks for the burning torch.
        if (m_bHalberdUsed && HasPendingBehind(STATE_SCREEN_33P1))
            return HintToWidget("z3_Target_Screen_33_p1");
        if (PuzzleSolved(STATE_SCREEN_33P1) && !m_bZ3TorchlightUsed && HasItem(kBurningTorch))
            return HintToWidget("z3_Target_use_torchlight");
        return HintToZoomClose();
    }
    if (!m_bStoneClicked)
        return HintToWidget("Target_click_stone");
    if (!m_bHelmetUsed && HasItem(kHelmet))
        return HintToWidget("Target_use_helmet");
    if (m_bHelmetUsed && !m_bMetalVSignTaken)
        return HintToWidget("Target_use_helmet");
    if (!m_bBannerClicked)
        return HintToWidget("Target_click_banner");
    if (!m_bBowUsed && HasItem(kBow))
        return HintToWidget("Target_use_bow");
    // With nothing left on the wall itself, the zooms are tried in a fixed order: bonfire,
    // weapons, canvas. Boards and helmet are named here because Zoom1Work leaves them out.
    if ((m_bBowUsed && !AllBoardsAway()) || (m_bBoard25Clicked && !m_bHelmetTaken) || Zoom1Work())
        HintToWidget("Target_zoom_1");
    else if (!m_bArrowTaken || Zoom2Work())
        HintToWidget("Target_zoom_2");
    else if (Zoom3Work() || (m_bHalberdUsed && HasPendingBehind(STATE_SCREEN_33P1)) ||
             (PuzzleSolved(STATE_SCREEN_33P1) && !m_bZ3TorchlightUsed && HasItem(kBurningTorch)))
        HintToWidget("Target_zoom_3");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_33::HasPendingActions(std::vector<int>& visited)
{
    // The list is shared by all screens taking part in the search. A screen already on it answers
    // false, which stops screens that lead to each other from asking in circles.
    if (!Visit(visited))
        return false;
    // These conditions repeat the ones in MakeHint, so a step added there belongs here too;
    // otherwise the two disagree about whether work is left.
    if (!m_bStoneClicked || (!m_bHelmetUsed && HasItem(kHelmet)) || (m_bHelmetUsed && !m_bMetalVSignTaken) ||
        !m_bBannerClicked || (!m_bBowUsed && HasItem(kBow)) || (m_bBowUsed && !AllBoardsAway()) ||
        (m_bBoard25Clicked && !m_bHelmetTaken) || Zoom1Work() || !m_bArrowTaken || Zoom2Work() || Zoom3Work())
        return true;
    // The relief cannot be reached behind the canvas, so it is asked only after the cut. A scene
    // object that is null counts as nothing pending.
    if (m_bHalberdUsed)
        if (THiddenObjectGame* relief = SceneObject(STATE_SCREEN_33P1); relief && relief->HasPendingActions(visited))
            return true;
    return PuzzleSolved(STATE_SCREEN_33P1) && !m_bZ3TorchlightUsed && HasItem(kBurningTorch);
}

void TScreen_33::CollectScreens(std::vector<int>& visited)
{
    // This walk goes back to the road as well as on to the relief. The road leads to the wall
    // again, and that second call ends here at once because the wall is already listed.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* road = SceneObject(STATE_SCREEN_32))
        road->CollectScreens(visited);
    if (m_bHalberdUsed)
        if (THiddenObjectGame* relief = SceneObject(STATE_SCREEN_33P1))
            relief->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_33()
{
    // The pointer is not kept here, so the receiver decides how long the scene lives.
    return new TScreen_33();
}
