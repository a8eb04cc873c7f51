// TScreen_47: the electrified salon. The trap and the desk are two threads that meet at the
// puzzle: the gloves open the painting, the desk gives the sketch the painting needs.
#include "scenes/bonus/Screen_47.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_47P1.h"

namespace {

// Runs a salon location whose progress is held in saved flags. OnSpotClick sends each hot spot to
// a helper that sets a flag, plays an animation and swaps hot spots, after which
// UpdateSceneParticles brings sparkles and visibility in line with the flags. One chain goes from
// the cables to the puzzle hot spot; the other, inside the zoom, goes from drawer to box to nail
// file to sketch. MakeHint, DeskWorkLeft and HasOwnPendingActions read the same flags, so a new
// step has to be added to all of them.
const TSceneInfo kInfo47 = {.number = "47",
                          .stateId = STATE_SCREEN_47,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_47\\",
                          .outerElement = "Screen_47State",
                          .innerElement = "Screen_47State",
                          .sceneKey = 147,
                          .musicTrack = 1,
                          .ambientTrack = 12,
                          .flyOutX = 470,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kOrnateHandle = "inventory_CE_ornate_handle";
constexpr const char* kRubberGloves = "inventory_CE_rubber_gloves";

} // namespace

TScreen_47::TScreen_47() : TLocationScene(kInfo47)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bOrnateHandleUsed", m_bOrnateHandleUsed);
    SaveBool("m_bBoxClicked", m_bBoxClicked);
    SaveBool("m_bNailFileTaken", m_bNailFileTaken);
    SaveBool("m_bPictureTaken", m_bPictureTaken);
    SaveBool("m_bRubberGlovesUsed", m_bRubberGlovesUsed);
    SaveBool("m_bCurtainClosedClicked", m_bCurtainClosedClicked);
    SaveAnimation("electrodisaster.xml", nullptr);
    SaveAnimation("use_rubber_gloves.xml", nullptr);
    SaveAnimation("zoom_1\\z1_ani_pen.xml", nullptr);
    SaveAnimation("zoom_1\\z1_ani_box.xml", nullptr);
    DefineZoom(1, m_bZoom1, 900, 390);
    DealsIn("inventory_CE_brush", "Brush");
    DealsIn(kOrnateHandle, "Ornate Handle");
    DealsIn(kRubberGloves, "Rubber Gloves");
}

// ---- entering ----

void TScreen_47::RegisterObjects()
{
    // The puzzle and the box are left out on purpose: ClickCables adds Target_Screen_47_p1 and
    // ClickDrawer adds z1_Target_box once the step before them is done.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"curtain_closed", kCursorHand},
        {"Target_use_rubber_gloves", kCursorUse},
        {"Target_Screen_48", kCursorZoom},
        {"Target_zoom_1", kCursorZoom},
        {"z1_Target_code_note", kCursorUse},
        {"z1_Target_pen", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_47::RestoreScene()
{
}

void TScreen_47::UpdateSceneParticles()
{
    // The puzzle's own solved state drives the swap below: until it is solved the way to the
    // puzzle shows and the way to scene 48 is hidden, afterwards the reverse.
    const bool solved = PuzzleSolved(STATE_SCREEN_47P1);
    ShowActionSparkle("Particle_Screen_47_p1", !solved);
    ShowActionSparkle("Particle_click_curtain", !m_bCurtainClosedClicked);
    ShowActionSparkle("Particle_use_rubber_gloves", !m_bRubberGlovesUsed);
    ShowActionSparkle("Particle_zoom_1", !m_bPictureTaken);
    SetWidgetVisible("box_open", m_bBoxClicked);
    SetWidgetVisible("Target_Screen_47_p1", !solved);
    SetWidgetVisible("Target_Screen_48", solved);
    // The desk's appear shows its whole layout: what is not to be picked up yet stays hidden.
    if (m_bZoom1)
        for (const auto& [item, sparkle] : {std::pair{"z1_nail_file", "z1_nail_file_sh"},
                                            std::pair{"z1_picture", "z1_Particle_picture"}})
            if (!HasPickable(*this, item)) {
                // Item and sparkle are hidden together. While the nail file has not been taken,
                // for instance, z1_picture is not yet a pickable, so neither it nor its sparkle
                // may show.
                SetWidgetVisible(item, false);
                SetWidgetVisible(sparkle, false);
            }
}

// ---- hot spots ----

void TScreen_47::OnSpotClick(hxWidget*, const std::string& name)
{
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_46, "", false, true},
        {"Target_Screen_47_p1", STATE_SCREEN_47P1, "", true, true},
        {"Target_Screen_48", STATE_SCREEN_48, "", true, true},
    };
    // Exits and the zoom opener are tried first; a click they accept goes no further.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z1_Target_code_note")
        Say(Line("Black Widow seems to have written her last words before being caught. So Katherine is as "
                           "responsible for all this vilains as her master Orlok."));
    else if (name == "z1_Target_pen")
        ClickDrawer();
    else if (name == "z1_Target_box")
        OpenBox();
    else if (name == "curtain_closed")
        ClickCurtain();
    else if (name == "Target_use_rubber_gloves")
        ClickCables();
}

void TScreen_47::ClickCurtain()
{
    // The hot spot is not removed, so later clicks replay the trap; the flag simply stays true.
    m_bCurtainClosedClicked = true;
    PlaySound("SE_s47_curtain_closed");
    Say(Line("Ouch! Katherine made a trap? Electrical charge could be very dangerous. Hopefuly I was fast "
                       "enough not to receive electrical shock."));
    PlaySavedAnimation("electrodisaster");
    // The curtain stays a hot spot, but the cables the gloves moved aside are not live again.
    if (!m_bRubberGlovesUsed)
        AddTargetObject("Target_use_rubber_gloves", kCursorUse);
    UpdateParticles();
}

// Empty hands only give a remark and a one-off animation. The gloves do the real step: they are
// used up, the cables' hot spot goes and the puzzle's hot spot takes over. Any other item is
// ignored.
void TScreen_47::ClickCables()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        Say(Line("Electrical charge could be very dangerous. I wonder how could I move aside this cables?"));
        PlaySceneAnimation("click_electro.xml", nullptr, false);
        PlaySound("SE_s47_click_electro");
    } else if (carried == kRubberGloves) {
        PlaySound("SE_s47_use_rubber_gloves");
        // OpenExits, MakeHint and ClickCurtain all test this flag, so it is what opens the way to
        // the puzzle and keeps the curtain from bringing the cables back.
        m_bRubberGlovesUsed = true;
        Say(Line("So now it would be safe to come to a painting."));
        PlaySavedAnimation("use_rubber_gloves");
        ConsumeCarriedItem(kRubberGloves);
        RemoveTargetObject("Target_use_rubber_gloves");
        AddTargetObject("Target_Screen_47_p1", kCursorZoom);
        UpdateParticles();
    }
}

// Follows the pattern of ClickCables: a remark without an item, the real step with the handle,
// nothing with any other item. The drawer's hot spot is exchanged for the box's, so the two steps
// can only be done in order.
void TScreen_47::ClickDrawer()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        Say(Line("Who broke the drawer's ornate handle?"));
        PlaySceneAnimation("zoom_1\\z1_ani_click.xml", nullptr, false);
    } else if (carried == kOrnateHandle) {
        m_bOrnateHandleUsed = true;
        PlaySavedAnimation("z1_ani_pen");
        ConsumeCarriedItem(kOrnateHandle);
        RemoveTargetObject("z1_Target_pen");
        AddTargetObject("z1_Target_box", kCursorHand);
        UpdateParticles();
    }
}

void TScreen_47::OpenBox()
{
    m_bBoxClicked = true;
    PlaySound("SE_s47z1_box");
    PlaySavedAnimation("z1_ani_box");
    // Only the nail file is offered here; the sketch follows from OnPickableObjectPicked.
    AddPickableObject("z1_nail_file", "inventory_CE_file", LocGetInventory("Nail File"), "z1_nail_file_sh", true,
                      false);
    RemoveTargetObject("z1_Target_box");
    UpdateParticles();
}

void TScreen_47::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // The name is copied because it is needed again after the base call, which receives the object
    // by non-const reference and may change it.
    const std::string name = object.widgetName;
    if (name == "z1_nail_file") {
        m_bNailFileTaken = true;
    } else if (name == "z1_picture") {
        m_bPictureTaken = true;
        // The desk can be opened again to read the note: its opener stays.
        CloseZoomWithTail(1);
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
    // The sketch lies under the file: it can be taken only once the file is.
    if (name == "z1_nail_file")
        AddPickableObject("z1_picture", "inventory_CE_reference_sketch", LocGetInventory("Reference Sketch"),
                          "z1_Particle_picture", true, false);
}

// ---- hints and pending work ----

bool TScreen_47::DeskWorkLeft() const
{
    // Each term covers one gap in the chain handle, box, file, sketch. With the handle used and
    // the box opened but the file untaken, the second term holds. Before the handle is used, and
    // after the sketch is taken, all three are false.
    return (m_bOrnateHandleUsed && !m_bBoxClicked) || (m_bBoxClicked && !m_bNailFileTaken) ||
           (m_bNailFileTaken && !m_bPictureTaken);
}

bool TScreen_47::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // Means that the handle is in the inventory and still unused, not that it is being carried by
    // the cursor.
    const bool handleInHand = !m_bOrnateHandleUsed && HasItem(kOrnateHandle);
    // With the zoom open only desk widgets are pointed at; when the desk has nothing left, the
    // hint is to close it.
    if (m_bZoom1) {
        if (handleInHand)
            return HintToWidget("z1_Target_pen");
        if (m_bOrnateHandleUsed && !m_bBoxClicked)
            return HintToWidget("z1_Target_box");
        if ((m_bBoxClicked && !m_bNailFileTaken) || (m_bNailFileTaken && !m_bPictureTaken))
            return true;
        return HintToZoomClose();
    }
    // The curtain comes before everything else in the room, including an item that is ready for
    // the desk.
    if (!m_bCurtainClosedClicked)
        return HintToWidget("curtain_closed");
    if (!m_bRubberGlovesUsed && HasItem(kRubberGloves))
        return HintToWidget("Target_use_rubber_gloves");
    if (handleInHand || DeskWorkLeft())
        HintToWidget("Target_zoom_1");
    else if (m_bRubberGlovesUsed && HasPendingBehind(STATE_SCREEN_47P1))
        HintToWidget("Target_Screen_47_p1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_47::HasOwnPendingActions()
{
    // The curtain needs no item and so counts from the start. Gloves and handle count only once
    // they are in the inventory.
    return !m_bCurtainClosedClicked || (!m_bRubberGlovesUsed && HasItem(kRubberGloves)) ||
           (!m_bOrnateHandleUsed && HasItem(kOrnateHandle)) || DeskWorkLeft();
}

// Until the gloves are used the list is empty, so work waiting in the puzzle is not offered
// through this scene while the cables block it.
std::vector<int> TScreen_47::OpenExits()
{
    // Only the puzzle is asked: the music store beyond it answers for itself.
    if (m_bRubberGlovesUsed)
        return {STATE_SCREEN_47P1};
    return {};
}

THiddenObjectGame* NewScreen_47()
{
    return new TScreen_47();
}
