// TScreen_46: the closed shop. It has no sparkles of its own: the sausage's sparkle is its
// pickable's particle widget.
#include "scenes/bonus/Screen_46.h"

#include "studio/hxWidget.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

namespace {

// Runs a street location with one small task and two ways out. Clicks arrive in
// OnTargetObjectClick, which tries the exits first and then the hot spots. Cutting the ribbon sets
// m_bScissorsUsed and adds the sausage as a pickable; picking it up sets m_bSausageTaken. MakeHint
// and HasOwnPendingActions derive what is left to do from these two saved flags and the inventory,
// so the flags must follow each step.
const TSceneInfo kInfo46 = {.number = "46",
                          .stateId = STATE_SCREEN_46,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_46\\",
                          .outerElement = "Screen_46State",
                          .innerElement = "Screen_46State",
                          .sceneKey = 146,
                          .musicTrack = 1,
                          .ambientTrack = 5,
                          .flyOutX = 460,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kScissors46 = "inventory_CE_scissors";

} // namespace

TScreen_46::TScreen_46() : TLocationScene(kInfo46)
{
    SaveBool("m_bScissorsUsed", m_bScissorsUsed);
    SaveBool("m_bSausageTaken", m_bSausageTaken);
    SaveAnimation("use_scissors.xml", nullptr);
    DealsIn("inventory_CE_brush", "Brush");
    DealsIn(kScissors46, "Scissors");
}

void TScreen_46::RegisterObjects()
{
    AddTargetObject("Target_Screen_42", kCursorForwardRight);
    AddTargetObject("Target_Screen_47", kCursorForward);
    AddTargetObject("Target_use_scissors", kCursorUse);
    AddTargetObject("Target_info", kCursorUse);
}

void TScreen_46::RestoreScene()
{
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
}

void TScreen_46::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Screen_42", STATE_SCREEN_42, "", true, true},
        {"Target_Screen_47", STATE_SCREEN_47, "", true, true},
    };
    // True means the click belonged to an exit, so the hot spot names below are not compared.
    if (ClickExits(kExits, name))
        return;
    if (name == "Target_info") {
        Say(Line("Hmm... closed till owner missing. I'd better visit a beauty salon then..."));
    } else if (name == "Target_use_scissors") {
        const std::string carried = CarriedItem();
        if (carried.empty()) {
            Say(Line("How tightly packed. I'd better cut this ribbon with something."));
        } else if (carried == kScissors46) {
            // Any other carried item matches neither branch and the click has no effect here. The
            // flag is set before the widgets are refreshed at the end of the branch, so the
            // refresh sees the new state.
            PlaySound("SE_s46_use_scissors");
            m_bScissorsUsed = true;
            Say(Line("A roll of sausages? Seems tasty... for a lazy black cat."));
            PlaySavedAnimation("use_scissors");
            ConsumeCarriedItem(kScissors46);
            RemoveTargetObject(name);
            // The sausage becomes a pickable only now, so HintAtPickableObject cannot point at it
            // while the parcel is still tied.
            AddPickableObject("sausage", "inventory_CE_sausage", LocGetInventory("Sausage"), "Particle_sausage", true,
                              false);
            RefreshObjectWidgets();
        }
    }
}

void TScreen_46::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // The flag is set before the base class handles the pick, and other pickables go to the base
    // unchanged.
    if (object.widgetName == "sausage") {
        m_bSausageTaken = true;
        RefreshObjectWidgets();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

bool TScreen_46::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bScissorsUsed && HasItem(kScissors46))
        return HintToWidget("Target_use_scissors");
    // Reached with the sausage still untaken only if HintAtPickableObject found nothing to show;
    // the return keeps the hint from sending the player to another scene.
    if (m_bScissorsUsed && !m_bSausageTaken)
        return true;
    // The way to scene 42 is tried first, so it gets the hint when both ways have work behind
    // them. The result is false on these paths, even when an exit was pointed out.
    if (HasPendingBehind(STATE_SCREEN_42))
        HintToWidget("Target_Screen_42");
    else if (HasPendingBehind(STATE_SCREEN_47))
        HintToWidget("Target_Screen_47");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_46::HasOwnPendingActions()
{
    // The uncut parcel counts only while the scissors are in the inventory; without them there is
    // nothing the player can do here yet.
    return (!m_bScissorsUsed && HasItem(kScissors46)) || (m_bScissorsUsed && !m_bSausageTaken);
}

std::vector<int> TScreen_46::OpenExits()
{
    return {STATE_SCREEN_42, STATE_SCREEN_47};
}

THiddenObjectGame* NewScreen_46()
{
    return new TScreen_46();
}
