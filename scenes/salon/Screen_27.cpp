// TScreen_27: the bridge by the river, with the book, the river's well and the curtain.
#include "scenes/salon/Screen_27.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"

namespace {

const TSceneInfo kInfo27 = {.number = "27",
                          .stateId = STATE_SCREEN_27,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_27\\",
                          .outerElement = "Screen_27State",
                          .innerElement = "Screen_27State",
                          .sceneKey = 127,
                          .musicTrack = 1,
                          .ambientTrack = 5};

constexpr const char* kCrystalPrefix = "inventory_crystal_";
constexpr const char* kWire27 = "inventory_wire";
constexpr const char* kOvalTablet = "inventory_oval_tablet";
constexpr const char* kRope27 = "inventory_rope2";
constexpr const char* kBucket27 = "inventory_bucket2";

std::string CrystalItem(int k)
{
    return kCrystalPrefix + std::to_string(k + 1);
}

} // namespace

TScreen_27::TScreen_27() : TSalonLocation(kInfo27)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZ1SSUsed", m_bZ1SSUsed);
    SaveBool("m_bBookPages3Taken", m_bBookPages3Taken);
    SaveBool("m_bGinBottleTaken", m_bGinBottleTaken);
    SaveBool("m_bShtoraClicked", m_bShtoraClicked);
    SaveBool("m_bWireUsed", m_bWireUsed);
    SaveBool("m_bRopeTaken", m_bRopeTaken);
    SaveBool("m_bWedgeTaken", m_bWedgeTaken);
    SaveBool("m_bOvalTabletUsed", m_bOvalTabletUsed);
    SaveBool("m_bOnionPeelTaken", m_bOnionPeelTaken);
    SaveBool("m_bBallerinaTaken", m_bBallerinaTaken);
    SaveBool("m_bRopeUsed", m_bRopeUsed);
    SaveBool("m_bBucketUsed", m_bBucketUsed);
    SaveBool("m_bOvalTabletTaken", m_bOvalTabletTaken);
    SaveBool("m_bWaterBucketTaken", m_bWaterBucketTaken);
    SaveBool("m_bZ2HandleClicked", m_bZ2HandleClicked);
    SaveBool("m_bCrystalUsed0", m_bCrystalUsed[0]);
    SaveBool("m_bCrystalUsed1", m_bCrystalUsed[1]);
    SaveBool("m_bCrystalUsed2", m_bCrystalUsed[2]);

    SaveAnimation("zoom_1\\z1_use_SS.xml", nullptr);
    for (int k = 1; k <= kCrystals; ++k)
        SaveAnimation("zoom_1\\z1_use_crystal_" + std::to_string(k) + ".xml", [this] { OnUseCrystalEnd(); });
    SaveAnimation("zoom_1\\z1_book_open.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_rope2.xml", [this] { OnUseRopeOrBucketEnd(); });
    SaveAnimation("zoom_2\\z2_use_bucket2.xml", [this] { OnUseRopeOrBucketEnd(); });
    SaveAnimation("zoom_2\\z2_take_water.xml", nullptr);
    SaveAnimation("zoom_2\\z2_make_handle.xml", nullptr);
    SaveAnimation("zoom_3\\click_shtora.xml", nullptr);
    SaveAnimation("zoom_3\\use_wire.xml", nullptr);
    SaveAnimation("zoom_3\\use_oval_tablet.xml", nullptr);

    DefineZoom(1, m_bZoom1, 50, 250);
    DefineZoom(2, m_bZoom2, 270, 450);
    DefineZoom(3, m_bZoom3, 879, 476);

    for (int k = 0; k < kCrystals; ++k)
        DealsIn(CrystalItem(k), "Crystal");
    DealsIn(kWire27, "Wire");
    DealsIn(kOvalTablet, "Oval Tablet");
    DealsIn(kRope27, "Rope");
    DealsIn(kBucket27, "Bucket");
}

// ---- entering ----

void TScreen_27::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_Screen_27_p1", kCursorZoom},
        {"Target_Screen_28", kCursorForward},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"z1_Target_use_SS", kCursorUse},
        {"z1_Target_use_crystal", kCursorUse},
        {"z2_Target_USE", kCursorUse},
        {"z3_Target_click_shtora", kCursorUse},
        {"z3_Target_info_deadman", kCursorUse},
        {"z3_Target_use_wire", kCursorUse},
        {"z3_Target_use_oval_tablet", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_27::RestoreScene()
{
    GameApp* app = App();
    if (app && IsTesterProfile())
        app->SetHasLens(true);
    for (const char* loop : {"loop_after_start.xml", "loop_clouds.xml", "zoom_1\\z1_loop_SS.xml",
                             "zoom_1\\z1_loop_after_start.xml", "zoom_2\\z2_loop_after_start.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

// ---- the view ----

int TScreen_27::GateState() const
{
    return StoryState::CurState27P1();
}

bool TScreen_27::AllCrystalsIn() const
{
    return m_bCrystalUsed[0] && m_bCrystalUsed[1] && m_bCrystalUsed[2];
}

void TScreen_27::UpdateSceneParticles()
{
    const int gate = GateState();
    const bool doorDone = m_bRopeTaken && m_bWedgeTaken && m_bOnionPeelTaken && m_bBallerinaTaken;
    ShowActionSparkle("Particle_zoom_1", !m_bGinBottleTaken);
    ShowActionSparkle("Particle_zoom_2", !m_bWaterBucketTaken);
    ShowActionSparkle("Particle_zoom_3", !doorDone);
    SetWidgetVisible("Target_Screen_27_p1", gate < 2);
    SetWidgetVisible("Target_Screen_28", gate >= 2);
    SetWidgetProperty("z2_water_bucket2", "IgnoreMouseClicks", m_bOvalTabletTaken ? "0" : "1");
    SetWidgetProperty("z2_Target_USE", "IgnoreMouseClicks", m_bRopeUsed && m_bBucketUsed ? "1" : "0");
    SetWidgetProperty("Scr27_p1", "TileAnimFrameIndex", gate >= 1 ? "1" : "0");
    SetWidgetVisible("Scr27_p1", gate < 2);
    SetWidgetVisible("1_book_closed", !m_bZ1SSUsed);
    const bool bookOpen = AllCrystalsIn();
    SetWidgetVisible("1_book_open", bookOpen);
    for (int k = 0; k < kCrystals; ++k)
        SetWidgetVisible("1_crystal_" + std::to_string(k + 1), !bookOpen && m_bCrystalUsed[k]);
    const bool bothUsed = m_bRopeUsed && m_bBucketUsed;
    const char* ropeFrame = m_bZ2HandleClicked ? "2" : !m_bRopeUsed ? "0" : m_bBucketUsed ? "1" : "2";
    SetWidgetProperty("2_rope", "TileAnimFrameIndex", ropeFrame);
    SetWidgetVisible("2_rope", m_bZ2HandleClicked || m_bRopeUsed);
    SetWidgetVisible("2_hook", !m_bRopeUsed);
    if (m_bWaterBucketTaken || m_bZ2HandleClicked || bothUsed || m_bBucketUsed) {
        const bool shown = !m_bWaterBucketTaken && (m_bZ2HandleClicked || !bothUsed);
        SetWidgetVisible("2_bucket", shown);
        SetWidgetVisible("2_bucket_up", shown);
    }
    SetWidgetVisible("3_curtain_closed", !m_bShtoraClicked);
    SetWidgetVisible("3_door_open", m_bWireUsed);
}

// ---- hot spots ----

void TScreen_27::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_26, "", false, true},
        {"Target_Screen_28", STATE_SCREEN_28, "", true, true},
        {"Target_Screen_27_p1", STATE_SCREEN_27P1, "", true, true},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "z1_Target_use_SS") {
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bZ1SSUsed = true;
        PlaySound("SE_x0_mystichit");
        PlaySavedAnimation("z1_use_SS");
        LetGoOfCarriedItem();
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z1_Target_use_crystal") {
        ClickCrystalSocket();
    } else if (name == "z3_Target_click_shtora") {
        PlaySound("SE_s27z3_shtora");
        m_bShtoraClicked = true;
        Say(Line("A dead man! But why are his lips blue?! Was he poisoned?"));
        PlaySavedAnimation("click_shtora");
        AddJournalTask("task_loc_27_z3_poisoned");
        RemoveTargetObject(name);
    } else if (name == "z3_Target_info_deadman") {
        Say(Line("Blue lips?! Was this man poisoned?"));
    } else if (name == "z3_Target_use_wire") {
        if (carried.empty()) {
            Say(Line("Locked. Maybe I could picklock it with wire?"));
        } else if (carried == kWire27) {
            PlaySound("SE_s27z3_use_wire");
            m_bWireUsed = true;
            PlaySavedAnimation("use_wire");
            ReleaseAfterUse(kWireUses);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z3_rope2", kRope27, LocGetInventory("Rope"), "", true, false);
            AddPickableObject("z3_wedge", "inventory_wedge", LocGetInventory("Wedge"), "", true, false);
        }
    } else if (name == "z3_Target_use_oval_tablet") {
        if (carried.empty()) {
            Say(Line("The tool box ring handle is missing. I hope I can find it."));
        } else if (carried == kOvalTablet) {
            PlaySound("SE_s27z3_use_oval_tablet");
            m_bOvalTabletUsed = true;
            PlaySavedAnimation("use_oval_tablet");
            ConsumeCarriedItem(kOvalTablet);
            RemoveTargetObject(name);
            UpdateParticles();
            AddPickableObject("z3_onion_peel", "inventory_onion_peel", LocGetInventory("Onion Peel"), "", true, false);
            AddPickableObject("z3_ballerina", "inventory_ballerina", LocGetInventory("Ballerina"), "", true, false);
        }
    } else if (name == "z2_Target_USE") {
        ClickRiver();
    } else if (name == "z2_Target_click_handle") {
        m_bZ2HandleClicked = true;
        PlaySound("SE_s27z2_take_water");
        PlaySavedAnimation("z2_take_water");
        AddPickableObject("z2_oval_tablet", kOvalTablet, LocGetInventory("Oval Tablet"), "", true, false);
        AddPickableObject("z2_water_bucket2", "inventory_water_bucket2", LocGetInventory("Water Bucket"), "", true,
                          false);
        UpdateParticles();
    }
}

void TScreen_27::ClickCrystalSocket()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        Say(Line("Some crystals are missing here. I'd better put all of them in deepenings."));
        return;
    }
    if (carried.rfind(kCrystalPrefix, 0) != 0)
        return;
    // Only the crystals 1 to 3 have a socket.
    const std::string number = carried.substr(std::string(kCrystalPrefix).size());
    if (number.size() != 1 || number[0] < '1' || number[0] > '0' + kCrystals)
        return;
    const int k = number[0] - '1';
    m_bCrystalUsed[k] = true;
    PlaySavedAnimation("z1_use_crystal_" + number);
    ConsumeCarriedItem(carried);
    UpdateParticles();
}

void TScreen_27::ClickRiver()
{
    const std::string carried = CarriedItem();
    if (carried == kRope27 || carried == kBucket27) {
        const bool rope = carried == kRope27;
        if (rope)
            PlaySound("SE_s27z2_use_rope2");
        (rope ? m_bRopeUsed : m_bBucketUsed) = true;
        PlaySavedAnimation(rope ? "z2_use_rope2" : "z2_use_bucket2");
        ConsumeCarriedItem(carried);
        if (m_bRopeUsed && m_bBucketUsed)
            RemoveTargetObject("z2_Target_USE");
        UpdateParticles();
    } else if (carried.empty()) {
        if (!m_bRopeUsed && !m_bBucketUsed)
            Say(Line("With rope and bucket I could get water from river here."));
        else if (!m_bRopeUsed)
            Say(Line("With rope I could get water from river here."));
        else if (!m_bBucketUsed)
            Say(Line("With bucket I could get water from river here."));
    }
}

void TScreen_27::CloseDoorZoomIfDone()
{
    if (m_bRopeTaken && m_bWedgeTaken && m_bOnionPeelTaken && m_bBallerinaTaken) {
        RemoveTargetObject("Target_zoom_3");
        CloseZoomWithTail(3);
    }
}

void TScreen_27::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_book_pages_3") {
        m_bBookPages3Taken = true;
        Say(Line("This must be pages for 'Phantom train' book. I'll read them later when I'll come back to train."));
        EnablePickableHint("z1_gin_bottle");
    } else if (name == "z1_gin_bottle") {
        m_bGinBottleTaken = true;
        RemoveTargetObject("Target_zoom_1");
        CloseZoomWithTail(1);
    } else if (name == "z2_oval_tablet") {
        m_bOvalTabletTaken = true;
        Say(Line("Ring handle. Somebody accidentally dropped it from bridge?"));
    } else if (name == "z2_water_bucket2") {
        m_bWaterBucketTaken = true;
        RemoveTargetObject("Target_zoom_2");
        CloseZoomWithTail(2);
    } else if (name == "z3_rope2" || name == "z3_wedge" || name == "z3_onion_peel" || name == "z3_ballerina") {
        (name == "z3_rope2"   ? m_bRopeTaken
         : name == "z3_wedge" ? m_bWedgeTaken
         : name == "z3_onion_peel" ? m_bOnionPeelTaken
                                   : m_bBallerinaTaken) = true;
        CloseDoorZoomIfDone();
    }
    UpdateParticles();
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_27::OnUseCrystalEnd()
{
    if (!AllCrystalsIn())
        return;
    RemoveTargetObject("z1_Target_use_crystal");
    PlaySavedAnimation("z1_book_open");
    AddPickableObject("z1_book_pages_3", "inventory_book_pages_3", LocGetInventory("Pages"), "", true, false);
    AddPickableObject("z1_gin_bottle", "inventory_gin_bottle", LocGetInventory("Gin Bottle"), "z1_Particle_gin_bottle",
                      true, false);
    // The pages are hinted first.
    DisablePickableHint("z1_gin_bottle");
    UpdateParticles();
}

void TScreen_27::OnUseRopeOrBucketEnd()
{
    if (!(m_bRopeUsed && m_bBucketUsed))
        return;
    AddTargetObject("z2_Target_click_handle", kCursorHand);
    PlaySavedAnimation("z2_make_handle");
    PlaySound("SE_s27z2_make_handle");
}

// ---- hints and pending work ----

bool TScreen_27::BookWorkOpen() const
{
    if (!m_bZ1SSUsed)
        return true;
    for (int k = 0; k < kCrystals; ++k)
        if (!m_bCrystalUsed[k] && HasItem(CrystalItem(k)))
            return true;
    return AllCrystalsIn() && (!m_bBookPages3Taken || !m_bGinBottleTaken);
}

bool TScreen_27::RiverWorkOpen() const
{
    return (!m_bBucketUsed && HasItem(kBucket27)) || (!m_bRopeUsed && HasItem(kRope27)) ||
           (m_bRopeUsed && m_bBucketUsed && !m_bZ2HandleClicked) || (m_bZ2HandleClicked && !m_bWaterBucketTaken);
}

bool TScreen_27::DoorWorkOpen() const
{
    return (!m_bWireUsed && HasItem(kWire27)) || (m_bWireUsed && !m_bRopeTaken) ||
           (m_bWireUsed && !m_bOvalTabletUsed && HasItem(kOvalTablet)) ||
           (m_bOvalTabletUsed && (!m_bBallerinaTaken || !m_bOnionPeelTaken));
}

bool TScreen_27::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bZ1SSUsed)
            return HintSecondSight("z1_Target_use_SS", true);
        for (int k = 0; k < kCrystals; ++k)
            if (!m_bCrystalUsed[k] && HasItem(CrystalItem(k)))
                return HintToWidget("z1_Target_use_crystal");
        if (AllCrystalsIn() && (!m_bBookPages3Taken || !m_bGinBottleTaken))
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if ((!m_bBucketUsed && HasItem(kBucket27)) || (!m_bRopeUsed && HasItem(kRope27)))
            return HintToWidget("z2_Target_USE");
        if (m_bRopeUsed && m_bBucketUsed && !m_bZ2HandleClicked)
            return HintToWidget("z2_Target_click_handle");
        if (m_bZ2HandleClicked && !m_bWaterBucketTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bWireUsed && HasItem(kWire27))
            return HintToWidget("z3_Target_use_wire");
        if (m_bWireUsed && !m_bRopeTaken)
            return true;
        if (m_bWireUsed && !m_bOvalTabletUsed && HasItem(kOvalTablet))
            return HintToWidget("z3_Target_use_oval_tablet");
        if (m_bOvalTabletUsed && (!m_bBallerinaTaken || !m_bOnionPeelTaken))
            return true;
        return HintToZoomClose();
    }
    if (BookWorkOpen())
        HintToWidget("Target_zoom_1");
    else if (RiverWorkOpen())
        HintToWidget("Target_zoom_2");
    else if (DoorWorkOpen())
        HintToWidget("Target_zoom_3");
    else if (HasPendingBehind(STATE_SCREEN_27P1))
        HintToWidget("Target_Screen_27_p1");
    else if (GateState() >= 2 && HasPendingBehind(STATE_SCREEN_28))
        HintToWidget("Target_Screen_28");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_27::HasOwnPendingActions()
{
    return BookWorkOpen() || RiverWorkOpen() || DoorWorkOpen();
}

std::vector<int> TScreen_27::OpenExits()
{
    if (GateState() >= 2)
        return {STATE_SCREEN_26, STATE_SCREEN_27P1, STATE_SCREEN_28};
    return {STATE_SCREEN_26, STATE_SCREEN_27P1};
}

void TScreen_27::CollectScreens(std::vector<int>& visited)
{
    if (!Visit(visited))
        return;
    std::vector<int> next;
    if (GateState() > 1)
        next.push_back(STATE_SCREEN_28);
    next.push_back(STATE_SCREEN_26);
    for (int state : next)
        if (THiddenObjectGame* scene = SceneObject(state))
            scene->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_27()
{
    return new TScreen_27();
}
