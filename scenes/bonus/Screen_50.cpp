// TScreen_50: the closed arena. The strip and the lock may be done in either order; the lock
// pick opens the door, zoom 1 closes through its particle tail and is gone for good.
#include "scenes/bonus/Screen_50.h"

#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "studio/hxWidget.h"

namespace {

// Runs the arena from three saved flags, for the strip, the lock and the brush, beside the two
// that hold the zooms. A click or a pick sets its flag before it calls UpdateParticles, so the
// view is worked out from the flags and keeps no state of its own. The same flags, together with
// the inventory, steer the hints, the pending work and the open exits. Using the lock pick is the
// turning point: it swaps the closed door and zoom 1 for the way to scene 51.
const TSceneInfo kInfo50 = {.number = "50",
                          .stateId = STATE_SCREEN_50,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_50\\",
                          .outerElement = "Screen_50State",
                          .innerElement = "Screen_50State",
                          .sceneKey = 150,
                          .musicTrack = 1,
                          .ambientTrack = 5,
                          .mapWalk = TMapWalk::SceneOnly};

constexpr const char* kBrush50 = "z2_brush";

} // namespace

TScreen_50::TScreen_50() : TLocationScene(kInfo50)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bBrushTaken", m_bBrushTaken);
    SaveBool("m_bStripClicked", m_bStripClicked);
    SaveBool("m_bLockPickUsed", m_bLockPickUsed);
    SaveAnimation("zoom_1\\z1_ani_strip.xml", nullptr);
    // The close-up is closed by this end callback and not by the click, so the player sees the
    // lock open first.
    SaveAnimation("zoom_1\\z1_ani_lock.xml", [this] { CloseZoomAndDropZoom1Target(); });
    DefineZoom(1, m_bZoom1, 500, 340);
    DefineZoom(2, m_bZoom2, 900, 340);
    DealsIn(kLockPick, "Lock Pick");
}

// ---- entering ----

void TScreen_50::RegisterObjects()
{
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_zoom_1", kCursorZoom},   {"Target_zoom_2", kCursorZoom}, {"Target_Screen_50_h1", kCursorZoom},
        {"Target_Screen_51", kCursorForward}, {"z1_Target_strip", kCursorUse}, {"z1_Target_lock", kCursorUse},
        {"z2_Target_text", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    AddPickableObject(kBrush50, "inventory_CE_paintbrush", LocGetInventory("CE Paintbrush"), "z2_Particle_brush", true,
                      false);
}

void TScreen_50::ShowZoom(int k, bool open, bool animated)
{
    // Only animated requests are held back: a call with animated false reaches the base class even
    // while the lock plays. kLockAnimation must stay equal to the folder in kInfo50 plus the file
    // saved in the constructor, or this check asks about the wrong animation.
    if (animated && IsAnimationPlaying(kLockAnimation))
        return;
    TLocationScene::ShowZoom(k, open, animated);
}

// ---- the view ----

void TScreen_50::UpdateSceneParticles()
{
    // One value drives both the sparkle and the hot spot, so the two cannot disagree.
    const bool hideoutWork = HasPendingBehind(STATE_SCREEN_50H1);
    ShowActionSparkle("Particle_Screen_50_h1", hideoutWork);
    ShowActionSparkle("Particle_zoom_1", !m_bLockPickUsed);
    ShowActionSparkle("Particle_zoom_2", true);
    SetWidgetVisible("door_lodge_closed", !m_bLockPickUsed);
    SetWidgetVisible("Target_zoom_1", !m_bLockPickUsed);
    SetWidgetVisible("Target_Screen_51", m_bLockPickUsed);
    SetWidgetVisible("Target_Screen_50_h1", hideoutWork);
}

// ---- hot spots ----

void TScreen_50::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Screen_50_h1", STATE_SCREEN_50H1, "", true, true},
        {"Target_Screen_51", STATE_SCREEN_51, "", true, true},
    };
    // Exits and zoom openers are tried first and end the click, so the branches below deal only
    // with the spots inside the close-ups.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "z2_Target_text") {
        Say(Line("Coliseum is closed after my last visit. I hope sword in the stone which I accidentally "
                           "ruined is not the reason of this."));
    } else if (name == "z1_Target_strip") {
        PlaySound("SE_s50z1_ani_strip");
        m_bStripClicked = true;
        PlaySavedAnimation("z1_ani_strip");
        Say(Line("Crime scene? No one there? But I am sure Katherine ran to Morvayne's hideout."));
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z1_Target_lock") {
        // An empty hand gets the click and the spoken clue; with an item other than the lock pick
        // in hand, nothing happens at all.
        if (carried.empty()) {
            PlaySound("SE_s50z1_ani_click");
            PlaySceneAnimation("zoom_1\\z1_ani_click.xml", nullptr, false);
            Say(Line("Locked. I'd better find a way to pick a lock."));
        } else if (carried == kLockPick) {
            PlaySound("SE_s50z1_ani_lock");
            // Set while the animation is only about to start, because UpdateParticles below must
            // already see the door as open.
            m_bLockPickUsed = true;
            PlaySavedAnimation("z1_ani_lock");
            // Scene 54 needs the lock pick again: it goes back to its slot.
            LetGoOfCarriedItem();
            RemoveTargetObject(name);
            UpdateParticles();
        }
    }
}

void TScreen_50::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == kBrush50) {
        m_bBrushTaken = true;
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_50::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bStripClicked)
            return HintToWidget("z1_Target_strip");
        if (!m_bLockPickUsed && HasItem(kLockPick))
            return HintToWidget("z1_Target_lock");
        return HintToZoomClose();
    }
    if (m_bZoom2)
        return m_bBrushTaken ? HintToZoomClose() : true;
    // With both zooms closed and no lock pick yet, a new player is sent to the strip in zoom 1,
    // then to the brush in zoom 2, then to the hideout.
    if (!m_bStripClicked || (!m_bLockPickUsed && HasItem(kLockPick)))
        return HintToWidget("Target_zoom_1");
    if (!m_bBrushTaken)
        return HintToWidget("Target_zoom_2");
    // Hints at an exit drop HintToWidget's result and end in false, so unlike those above they do
    // not use the charge.
    if (m_bLockPickUsed && HasPendingBehind(STATE_SCREEN_51))
        HintToWidget("Target_Screen_51");
    else if (HasPendingBehind(STATE_SCREEN_50H1))
        HintToWidget("Target_Screen_50_h1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_50::HasOwnPendingActions()
{
    // The lock counts as work only while the lock pick is in the inventory; until then there is
    // nothing to be done at it.
    return !m_bStripClicked || (!m_bLockPickUsed && HasItem(kLockPick)) || !m_bBrushTaken;
}

std::vector<int> TScreen_50::OpenExits()
{
    // Scene 51 joins the list with the same flag that shows its hot spot.
    if (m_bLockPickUsed)
        return {STATE_SCREEN_51, STATE_SCREEN_50H1};
    return {STATE_SCREEN_50H1};
}

THiddenObjectGame* NewScreen_50()
{
    return new TScreen_50();
}
