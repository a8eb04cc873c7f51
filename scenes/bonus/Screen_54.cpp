// TScreen_54: the police car. The close-up's work (bolt, lock, box closet) and the blue piece in
// the view are independent; the second of the horn and the red piece closes the close-up with the
// particle tail.
#include "scenes/bonus/Screen_54.h"

#include "studio/hxWidget.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

namespace {

const TSceneInfo kInfo54 = {.number = "54",
                          .stateId = STATE_SCREEN_54,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_54\\",
                          .outerElement = "Screen_54State",
                          .innerElement = "Screen_54State",
                          .sceneKey = 154,
                          .musicTrack = 1,
                          .ambientTrack = 5,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kScrewdriver = "inventory_CE_screwdriver";
constexpr const char* kLockPick = "inventory_CE_lock_pick";

} // namespace

TScreen_54::TScreen_54() : TLocationScene(kInfo54)
{
    // m_bZoom1 is not assigned anywhere in this class. It is saved here and handed to DefineZoom
    // below, and the methods read it as the sign that the close-up is open.
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bKlaxonTaken", m_bKlaxonTaken);
    SaveBool("m_bScrewdriverUsed", m_bScrewdriverUsed);
    SaveBool("m_bPicklockUsed", m_bPicklockUsed);
    SaveBool("m_bBoxClosetClicked", m_bBoxClosetClicked);
    SaveBool("m_bRedPuzzleTaken", m_bRedPuzzleTaken);
    SaveBool("m_bBluePuzzleTaken", m_bBluePuzzleTaken);
    // Declared with folder and extension, but started by the bare name, as in
    // PlaySavedAnimation("ani_box").
    SaveAnimation("zoom_1\\ani_screwdriver.xml", nullptr);
    SaveAnimation("zoom_1\\ani_picklock.xml", nullptr);
    SaveAnimation("zoom_1\\ani_box.xml", nullptr);
    DefineZoom(1, m_bZoom1, 300, 250);
    ZoomHidesFromHint(1, {"blue_puzzle"});
    DealsIn(kScrewdriver, "Screwdriver");
    DealsIn(kLockPick, "Picklock");
    DealsIn("inventory_CE_silk_ribbon", "Silk Ribbon");
}

// ---- entering ----

void TScreen_54::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_info", kCursorUse);
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("z1_Target_bolt", kCursorUse);
    AddTargetObject("z1_Target_lock", kCursorUse);
    // The blue piece can be taken from the start. The klaxon and the red piece become pickable
    // only in OnTargetObjectClick, when the step that frees them is done.
    AddPickableObject("blue_puzzle", "inventory_CE_blue_puzzle", LocGetInventory("Blue Puzzle"),
                      "Particle_use_silk_ribbon", true, false);
}

void TScreen_54::RestoreScene()
{
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
}

// ---- the view ----

void TScreen_54::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_zoom_1", !ZoomDone());
    // The wide view follows the close-up's work: the klaxon leaves the car once taken, and the
    // open car shows from the moment the lock pick is used.
    SetWidgetVisible("klaxon", !m_bKlaxonTaken);
    SetWidgetVisible("car_open", m_bPicklockUsed);
    // Opening the close-up shows its whole layout: what is not there yet, or taken, is hidden.
    const bool klaxonLoose = m_bScrewdriverUsed && !m_bKlaxonTaken;
    // True from the click on the box closet until the piece is taken.
    const bool redPieceOut = m_bBoxClosetClicked && !m_bRedPuzzleTaken;
    // The klaxon is visible while still bolted but sparkles only when loose. Each line also asks
    // for m_bZoom1, so an update with the close-up shut does not bring its widgets up over the
    // view.
    SetWidgetVisible("z1_klaxon", m_bZoom1 && !m_bKlaxonTaken);
    SetWidgetVisible("z1_red_puzzle", m_bZoom1 && redPieceOut);
    ShowActionSparkle("z1_Particle_klaxon", m_bZoom1 && klaxonLoose);
    ShowActionSparkle("z1_Particle_red_puzzle", m_bZoom1 && redPieceOut);
}

// ---- hot spots ----

void TScreen_54::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    // A copy, so it can be handed to RemoveTargetObject and does not depend on the widget
    // afterwards.
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_52, "", false, true}};
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_info") {
        Say(Line(
            "Seems like Blue Beard got what he deserved and police closed his house for investigation."));
    } else if (name == "z1_Target_bolt") {
        // The bolt and the lock work alike: an empty hand gets a remark and a short animation, the
        // right tool is used up, and any other item does nothing.
        if (carried.empty()) {
            Say(Line("Klaxon is screwed unfirmly. If only I had a screwdriver..."));
            PlaySceneAnimation("zoom_1\\ani_klaxon.xml", nullptr, false);
        } else if (carried == kScrewdriver) {
            m_bScrewdriverUsed = true;
            PlaySavedAnimation("ani_screwdriver");
            ConsumeCarriedItem(kScrewdriver);
            RemoveTargetObject(name);
            // Only now can the klaxon be picked; the item it gives is the horn. The flag set above
            // must precede UpdateParticles, which derives the sparkle from it.
            AddPickableObject("z1_klaxon", "inventory_CE_horn", LocGetInventory("Horn"), "z1_Particle_klaxon", true,
                              false);
            UpdateParticles();
        }
    } else if (name == "z1_Target_lock") {
        if (carried.empty()) {
            Say(Line("Locked."));
            PlaySceneAnimation("zoom_1\\ani_door.xml", nullptr, false);
        } else if (carried == kLockPick) {
            PlaySound("SE_s54z1_ani_picklock");
            m_bPicklockUsed = true;
            PlaySavedAnimation("ani_picklock");
            ConsumeCarriedItem(kLockPick);
            RemoveTargetObject(name);
            // The closet gets its hot spot only after the lock is open, so the red piece cannot be
            // reached earlier.
            AddTargetObject("z1_box_closet", kCursorUse);
            UpdateParticles();
        }
    } else if (name == "z1_box_closet") {
        // The closet needs no item; whatever is carried is ignored and kept.
        m_bBoxClosetClicked = true;
        PlaySavedAnimation("ani_box");
        RemoveTargetObject(name);
        AddPickableObject("z1_red_puzzle", "inventory_CE_red_puzzle", LocGetInventory("Red Puzzle"),
                          "z1_Particle_red_puzzle", true, false);
        UpdateParticles();
    }
}

void TScreen_54::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // A reference into object, so it is read only before the base class is given the object at the
    // end.
    const std::string& name = object.widgetName;
    if (name == "blue_puzzle") {
        m_bBluePuzzleTaken = true;
    } else if (name == "z1_red_puzzle") {
        m_bRedPuzzleTaken = true;
        // The flag has to be set before this call, which reads it through ZoomDone.
        OnZoomItemTaken();
    } else if (name == "z1_klaxon") {
        m_bKlaxonTaken = true;
        OnZoomItemTaken();
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

void TScreen_54::OnZoomItemTaken()
{
    // Runs for both items in either order. The first finds ZoomDone false and leaves the close-up
    // open; the second closes it. The blue piece plays no part, as it lies outside.
    if (ZoomDone())
        CloseZoomAndDropZoom1Target();
}

// ---- hints and pending work ----

TScreen_54::TZoomWork TScreen_54::NextZoomWork() const
{
    // The first unfinished step that can be done now wins. With both tools in the inventory and
    // nothing done, the answer is Bolt, then Klaxon until the horn is taken, then Lock, BoxCloset
    // and RedPiece. A missing tool skips its step instead of blocking those after it.
    if (!m_bScrewdriverUsed && HasItem(kScrewdriver))
        return TZoomWork::Bolt;
    if (m_bScrewdriverUsed && !m_bKlaxonTaken)
        return TZoomWork::Klaxon;
    if (!m_bPicklockUsed && HasItem(kLockPick))
        return TZoomWork::Lock;
    if (m_bPicklockUsed && !m_bBoxClosetClicked)
        return TZoomWork::BoxCloset;
    if (m_bBoxClosetClicked && !m_bRedPuzzleTaken)
        return TZoomWork::RedPiece;
    return TZoomWork::None;
}

bool TScreen_54::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const TZoomWork work = NextZoomWork();
    // While the close-up is open the hint stays inside it, and points at its closing when no step
    // is left.
    if (m_bZoom1) {
        switch (work) {
        case TZoomWork::Bolt:
            return HintToWidget("z1_Target_bolt");
        case TZoomWork::Lock:
            return HintToWidget("z1_Target_lock");
        case TZoomWork::BoxCloset:
            return HintToWidget("z1_box_closet");
        case TZoomWork::Klaxon:
        case TZoomWork::RedPiece:
            return true; // the item lies there to be taken
        case TZoomWork::None:
            break;
        }
        return HintToZoomClose();
    }
    if (!m_bBluePuzzleTaken)
        return true;
    // From outside, any step left in the close-up is hinted by the way into it.
    if (work != TZoomWork::None)
        HintToWidget("Target_zoom_1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_54::HasOwnPendingActions()
{
    // Shares NextZoomWork with the hint, so a new step added there reaches both. A bolt or lock
    // whose tool is not in the inventory does not count as pending.
    return !m_bBluePuzzleTaken || NextZoomWork() != TZoomWork::None;
}

THiddenObjectGame* NewScreen_54()
{
    return new TScreen_54();
}
