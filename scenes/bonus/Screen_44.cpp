// TScreen_44: the diary room between the bonus hub (52) and the painter's workshop (45). The horn
// works at any time; the hint sends the player to it only after the lens.
#include "scenes/bonus/Screen_44.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "studio/hxWidget.h"

namespace {

// Runs one location scene as a set of saved flags, each flipped by a click or a pick-up and then
// read back by the view, the hints and the pending-work search. A successful use sets its flag,
// plays a saved animation, deals with the carried item, removes the spot and refreshes the view,
// after which a follow-up spot may be added. The knife opens the way to the lens spot and the horn
// to the exit to scene 45, while the pencil in the zoom is independent of both. MakeHint and
// HasPendingActions test nearly the same conditions, so a change to one usually needs the other.
const TSceneInfo kInfo44 = {.number = "44",
                          .stateId = STATE_SCREEN_44,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_44\\",
                          .outerElement = "Screen_44State",
                          .innerElement = "Screen_44State",
                          .sceneKey = 144,
                          .musicTrack = 11,
                          .ambientTrack = 12,
                          .flyOutX = 440,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kKnife44 = "inventory_CE_knife";
constexpr const char* kHorn = "inventory_CE_horn";
constexpr const char* kPlanTask = "task_loc_44_CE_plan";

} // namespace

// The three animations are registered with no end handler: the click code has already set the
// flags and spots, so nothing waits for them to finish. The names played later by
// PlaySavedAnimation are these file names without ".xml".
TScreen_44::TScreen_44() : TLocationScene(kInfo44)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bPencilTaken", m_bPencilTaken);
    SaveBool("m_bKnifeTaken", m_bKnifeTaken);
    SaveBool("m_bKnifeUsed", m_bKnifeUsed);
    SaveBool("m_bHornUsed", m_bHornUsed);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveAnimation("use_knife.xml", nullptr);
    SaveAnimation("use_SS.xml", nullptr);
    SaveAnimation("use_horn.xml", nullptr);
    DefineZoom(1, m_bZoom1, 465, 455);
    DealsIn(kKnife44, "Knife");
    DealsIn(kHorn, "Horn");
}

// ---- entering ----

void TScreen_44::RegisterObjects()
{
    // Only the spots present from the start are listed. Target_use_SS is added when the rope is
    // cut and Target_Screen_45 when the horn is blown.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},    {"Target_zoom_1", kCursorZoom}, {"z1_Target_plan", kCursorUse},
        {"Target_use_knife", kCursorUse}, {"Target_use_horn", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The first argument is the name OnPickableObjectPicked compares with, so renaming a widget
    // here means changing it there too, or its flag is no longer set.
    AddPickableObject("knife", kKnife44, LocGetInventory("Knife"), "Particle_knife", true, false);
    AddPickableObject("z1_pencil", "inventory_CE_pencil", LocGetInventory("Pencil"), "Particle_pencil", true, false);
}

void TScreen_44::RestoreScene()
{
    for (const char* loop : {"ani_fon.xml", "loop_bat.xml", "loop_glow_picture.xml", "loop_SS.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_44::FinishEnter()
{
    PlaySound("SE_s44_loop", true);
}

void TScreen_44::OnSceneEnterComplete()
{
    // Leaving state 0 is what keeps the opening line from being spoken again on a later entry.
    if (m_iCurState != 0)
        return;
    Say(Line("Oh no! Villains are trying to escape through Katherine's portal-painting."));
    m_iCurState = 1;
    UpdateParticles();
}

void TScreen_44::ShowZoom(int k, bool open, bool animated)
{
    // The base call has to come first, because the test below reads m_bZoom1 as that call leaves
    // it.
    TLocationScene::ShowZoom(k, open, animated);
    // After an opening that took place; the journal keeps a task once however often it comes.
    if (k == 1 && open && m_bZoom1)
        AddJournalTask(kPlanTask);
}

// ---- the view ----

void TScreen_44::UpdateSceneParticles()
{
    // Each sparkle follows a single flag, so the rope and the horn spot sparkle whether or not the
    // player holds the item they need. The zoom's sparkle stands for the pencil inside it and goes
    // when that is taken.
    ShowActionSparkle("Particle_rope", !m_bKnifeUsed);
    ShowActionSparkle("Particle_use_horn", !m_bHornUsed);
    ShowActionSparkle("Particle_zoom_1", !m_bPencilTaken);
    SetWidgetVisible("pencil", !m_bPencilTaken);
}

// ---- hot spots ----

void TScreen_44::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_52, "", false, true},
        {"Target_Screen_45", STATE_SCREEN_45, "", false, true},
    };
    // Exits and the zoom opener are tried first; a click they handle goes no further, so the chain
    // below sees only this room's own spots.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z1_Target_plan") {
        Say(Line("It is a Katherine's diary with plan of villains escape from Ostrevan's train through "
                           "portal picture. But here it is drawn that a corner of frame should be inserted to "
                           "complete it."));
    } else if (name == "Target_use_knife") {
        // An empty hand gets the remark and the swaying rope, the knife cuts it, and any other
        // carried item does nothing at all.
        if (carried.empty()) {
            Say(Line("A curtain is too heavy. A rope should be cut if I want to take it down."));
            PlaySceneAnimation("ani_rope.xml", nullptr, false);
        } else if (carried == kKnife44) {
            PlaySound("SE_s44_use_knife");
            // The flag must be set before UpdateParticles, since UpdateSceneParticles reads it to
            // put out the rope's sparkle.
            m_bKnifeUsed = true;
            PlaySavedAnimation("use_knife");
            ConsumeCarriedItem(kKnife44);
            RemoveTargetObject(name);
            UpdateParticles();
            AddTargetObject("Target_use_SS", kCursorUse);
        }
    } else if (name == "Target_use_horn") {
        if (carried.empty()) {
            Say(Line("Oh no! It is all covered with bats. Awful, but I know that they are afraid of loud "
                               "sounds!"));
            PlaySceneAnimation("click_horn.xml", nullptr, false);
        } else if (carried == kHorn) {
            PlaySound("SE_s44_use_horn");
            // This branch doesn't ask for the lens. If the horn comes first, m_bHornUsed is
            // already true when the lens is used, and the lens branch then leaves the bats' spot
            // alone.
            m_bHornUsed = true;
            PlaySavedAnimation("use_horn");
            ConsumeCarriedItem(kHorn);
            RemoveTargetObject(name);
            UpdateParticles();
            AddTargetObject("Target_Screen_45", kCursorForward);
        }
    } else if (name == "Target_use_SS") {
        // Any other answer leaves the flags and the spot as they are, so the player can try again.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        PlaySound("SE_use_ss_2nd");
        PlaySavedAnimation("use_SS");
        // The lens is only let go of, whereas the knife and the horn are consumed.
        LetGoOfCarriedItem();
        RemoveTargetObject(name);
        UpdateParticles();
        // The bats' spot stays while they are there; once the horn has scared them off it does
        // not come back to say they are.
        if (!m_bHornUsed)
            AddTargetObject("Target_use_horn", kCursorUse);
    }
}

// The flag is set before UpdateParticles so that the pencil and the zoom's sparkle vanish at once;
// the base handler runs last, for either item.
void TScreen_44::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_pencil") {
        m_bPencilTaken = true;
        // The diary can be read again: the opener stays.
        CloseZoomWithTail(1);
    } else if (name == "knife") {
        m_bKnifeTaken = true;
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_44::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // While the zoom is open nothing outside it is hinted at: with the pencil still there the
    // answer is a plain true, and afterwards the hint points at closing the zoom.
    if (m_bZoom1)
        return !m_bPencilTaken ? true : HintToZoomClose();
    if (!m_bKnifeTaken)
        return true;
    if (!m_bKnifeUsed && HasItem(kKnife44))
        return HintToWidget("Target_use_knife");
    if (m_bKnifeUsed && !m_bSSUsed) {
        HintSecondSight("Target_use_SS", true);
        return true;
    }
    // Waits for the lens as well as the horn. A player holding the horn with the rope cut but the
    // lens unused is sent to Target_use_SS by the test above.
    if (m_bSSUsed && !m_bHornUsed && HasItem(kHorn))
        return HintToWidget("Target_use_horn");
    // Reached when no step can be taken with the items held. All three outcomes return false, even
    // the two that point at a widget.
    if (!m_bPencilTaken)
        HintToWidget("Target_zoom_1");
    else if (m_bHornUsed && HasPendingBehind(STATE_SCREEN_45))
        HintToWidget("Target_Screen_45");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_44::HasPendingActions(std::vector<int>& visited)
{
    // The same list is handed on to scene 45 below; a scene for which Visit answers false reports
    // nothing pending.
    if (!Visit(visited))
        return false;
    // A use counts only while its item is held. With the lens used, the pencil taken and no horn
    // in the inventory, this room has nothing left to do and the answer is false.
    if (!m_bKnifeTaken || (!m_bKnifeUsed && HasItem(kKnife44)) || (m_bKnifeUsed && !m_bSSUsed) ||
        (m_bSSUsed && !m_bHornUsed && HasItem(kHorn)) || !m_bPencilTaken)
        return true;
    // Scene 45 is asked only once the bats are gone, as its work can't be reached from here before
    // that.
    if (m_bHornUsed)
        if (THiddenObjectGame* next = SceneObject(STATE_SCREEN_45); next && next->HasPendingActions(visited))
            return true;
    return false;
}

THiddenObjectGame* NewScreen_44()
{
    return new TScreen_44();
}
