// TScreen_42: the shop front. The cat answers until it is fed; the way into the shop shows
// exactly while the hidden-object scene 42H1 has work.
#include "scenes/bonus/Screen_42.h"

#include "studio/hxWidget.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

namespace {

// Runs a location scene whose own progress is two saved flags. A click reaches
// OnTargetObjectClick, which tries the exits first and then the portrait and the cat. Giving the
// sausage sets m_bSausageUsed and lays out the gloves; picking those up sets m_bRubberGlovesTaken.
// The sparkle, the hint and the pending-work query are computed from these flags, the items held
// and what HasPendingBehind reports for 42H1, so a flag has to change before UpdateParticles is
// called.
const TSceneInfo kInfo42 = {.number = "42",
                          .stateId = STATE_SCREEN_42,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_42\\",
                          .outerElement = "Screen_42State",
                          .innerElement = "Screen_42State",
                          .sceneKey = 142,
                          .musicTrack = 1,
                          .ambientTrack = 5,
                          .flyOutX = 420,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kSausage = "inventory_CE_sausage";

} // namespace

TScreen_42::TScreen_42() : TLocationScene(kInfo42)
{
    SaveBool("m_bSausageUsed", m_bSausageUsed);
    SaveBool("m_bRubberGlovesTaken", m_bRubberGlovesTaken);
    // Registered with its extension here, but played as PlaySavedAnimation("use_sausage"); the two
    // names have to stay in step.
    SaveAnimation("use_sausage.xml", nullptr);
    DealsIn("inventory_CE_brush", "Brush");
    DealsIn(kSausage, "Sausage");
}

void TScreen_42::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_use_sausage", kCursorUse);
    AddTargetObject("Target_info_painting", kCursorUse);
    AddTargetObject("Target_Screen_42_h1", kCursorZoom);
}

void TScreen_42::RestoreScene()
{
    PlaySceneAnimation("loop_light.xml", nullptr, true);
}

void TScreen_42::UpdateSceneParticles()
{
    const bool shopWork = HasPendingBehind(STATE_SCREEN_42H1);
    ShowActionSparkle("Particle_Screen_42_h1", shopWork);
    SetWidgetVisible("Target_Screen_42_h1", shopWork);
}

void TScreen_42::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_46, "", false, true},
        {"Target_Screen_42_h1", STATE_SCREEN_42H1, "", true, true},
    };
    // A click that an exit takes ends here, so the comparisons below deal only with spots inside
    // the scene.
    if (ClickExits(kExits, name))
        return;
    if (name == "Target_info_painting") {
        Say(Line("It seems that somebody put a portrait of Katherine and her master Orlok for sale, maybe it "
                           "is from Beauty Salon of Black Widow."));
    } else if (name == "Target_use_sausage") {
        // With some other item in hand neither branch applies: nothing is said or played, and the
        // item is not consumed.
        if (carried.empty()) {
            Say(Line(kCatLine));
            PlaySceneAnimation("click_cat.xml", nullptr, false);
            PlaySound("SE_s42_clickcat");
        } else if (carried == kSausage) {
            PlaySound("SE_s42_use_sausage");
            m_bSausageUsed = true;
            PlaySavedAnimation("use_sausage");
            ConsumeCarriedItem(kSausage);
            // The spot goes away with the sausage, so the cat can be neither fed twice nor clicked
            // again.
            RemoveTargetObject(name);
            AddPickableObject("rubber_gloves", "inventory_CE_rubber_gloves", LocGetInventory("Rubber Gloves"),
                              "Particle_rubber_gloves", true, false);
            UpdateParticles();
        }
    }
}

void TScreen_42::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // The flag is set and the view updated before the base handler runs; the base call is made for
    // other objects too.
    if (object.widgetName == "rubber_gloves") {
        m_bRubberGlovesTaken = true;
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

bool TScreen_42::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (!m_bSausageUsed && HasItem(kSausage))
        return HintToWidget("Target_use_sausage");
    // Work is left but there is no spot to point at: the gloves are a pickable, and
    // HintAtPickableObject has already had its turn above.
    if (m_bSausageUsed && !m_bRubberGlovesTaken)
        return true;
    if (HasPendingBehind(STATE_SCREEN_42H1))
        HintToWidget("Target_Screen_42_h1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_42::HasOwnPendingActions()
{
    // These are the same two conditions that MakeHint tests, so a step added there belongs here as
    // well.
    return (!m_bSausageUsed && HasItem(kSausage)) || (m_bSausageUsed && !m_bRubberGlovesTaken);
}

std::vector<int> TScreen_42::OpenExits()
{
    return {STATE_SCREEN_42H1};
}

THiddenObjectGame* NewScreen_42()
{
    return new TScreen_42();
}
