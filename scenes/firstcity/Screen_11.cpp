// TScreen_11: the globe room. The curtain opens the way to the shadow puzzle; once it is solved
// the man's shadow and the gobelin show, whose pin comes out before the seal ring opens the
// secret door to the hidden room. The knife opens the globe for the ink pot beside the image
// piece. After scene 12's first cut-scene a poltergeist closes the way on.
#include "scenes/firstcity/Screen_11.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/firstcity/FirstCityScenes.h"

namespace {

const TSceneInfo kInfo11 = {"11", STATE_SCREEN_11, TSceneKind::Location, "screen\\Screen_11\\", "Screen_11State",
                          "Screen_11State", 111, 5, 1};

// The same inventory item as in scene 10, where it is let go of after cutting the template and not
// consumed, so that it is still there for the globe.
constexpr const char* kKnife11 = "inventory_knife";
constexpr const char* kSealRing = "inventory_seal-ring";
constexpr const char* kHurryLine =
    "I have to hurry and leave the mansion if I don't want to be caught by murderer BlueBeard in rage.";

} // namespace

// As in the other scenes, the Save calls keep the header's member order, and handlers for the end
// of saved animations are attached here, not where the animations are started.
TScreen_11::TScreen_11() : TLocationScene(kInfo11)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bKnifeUsed", m_bKnifeUsed);
    SaveBool("m_bImagePieceTaken", m_bImagePieceTaken);
    SaveBool("m_bInkPotTaken", m_bInkPotTaken);
    SaveBool("m_bPinClicked", m_bPinClicked);
    SaveBool("m_bSealRingUsed", m_bSealRingUsed);
    SaveBool("m_bMsg1Shown", m_bMsg1Shown);
    SaveBool("m_bCurtainClicked", m_bCurtainClicked);

    SaveAnimation("open_secret_door.xml", nullptr);
    SaveAnimation("click_curtain.xml", [this] { OnCurtainOpened(); });
    SaveAnimation("loop_light.xml", nullptr);
    SaveAnimation("loop_poltergeist.xml", nullptr);
    SaveAnimation("poltergeist_start.xml", [this] { OnPoltergeistStarted(); });
    SaveAnimation("zoom_1\\z1_click_pin.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_seal-ring.xml", nullptr);
    SaveAnimation("zoom_2\\z2_use_knife.xml", nullptr);

    DefineZoom(1, m_bZoom1, 783, 318);
    DefineZoom(2, m_bZoom2, 969, 457);

    DealsIn(kKnife11, "Knife");
    DealsIn(kSealRing, "Seal Ring");
}

bool TScreen_11::ShadowSolved() const
{
    // The result is read from the shadow puzzle's own state and not stored in this scene, so there
    // is no second copy to keep in step. States 0 and 1 count as unsolved, 2 and above as solved.
    return StoryState::CurState11P1() >= 2;
}

// ---- entering ----

void TScreen_11::RegisterObjects()
{
    // The puzzle and gobelin spots are registered at once but hidden by UpdateSceneParticles()
    // until their time. Target_Screen_12 is missing here because it is added only when the seal
    // ring opens the secret door.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_click_curtain", kCursorHand},
        {"Target_Screen_11_p1", kCursorZoom},
        {"z1_Target_click_pin", kCursorHand},
        {"z1_Target_use_seal-ring", kCursorUse},
        {"z2_Target_use_knife", kCursorUse},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    // The image piece lies in the open from the start, while the ink pot is added when the knife
    // has opened the globe.
    AddPickableObject("z2_image_piece", "inventory_image_piece", LocGetInventory("Image Piece"),
                      "z2_Particle_image_piece", true, false);
}

void TScreen_11::RestoreScene()
{
    CloseShowingTutorialMessage();
    PlaySceneAnimation("loop_after_start.xml", nullptr, false);
}

int TScreen_11::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 5;
}

void TScreen_11::OnSceneEnterComplete()
{
    // The second if is no else branch, so the entry that starts the poltergeist also starts the
    // fear sounds. Later entries with m_iCurState at 1 repeat only the sounds.
    if (m_iCurState == 0 && FirstCityTurned()) {
        PlaySavedAnimation("poltergeist_start");
        Say(Line(kHurryLine));
        // The way on is taken away and clicks on "back" give the same line again; Target_Back
        // still leads out to scene 10.
        RemoveTargetObject("Target_Screen_12");
        AddTargetObject("back", kCursorArrow);
        m_iCurState = 1;
    }
    if (m_iCurState == 1) {
        PlaySound("SE_FEAR_AMB2");
        StartFearSounds();
    }
}

// ---- the view ----

void TScreen_11::UpdateSceneParticles()
{
    // Depends on flags and the puzzle state alone, so it also gives the right view after a return
    // from the shadow puzzle with its state changed.
    const bool solved = ShadowSolved();
    ShowActionSparkle("Particle_zoom_1", solved && !m_bSealRingUsed);
    ShowActionSparkle("Particle_zoom_2", !(m_bImagePieceTaken && m_bInkPotTaken));
    ShowActionSparkle("z2_Particle_use_knife", m_bZoom2 && !m_bKnifeUsed);
    ShowActionSparkle("Particle_Screen_11_p1", m_bCurtainClicked && !solved);
    SetWidgetVisible("Target_click_curtain", !m_bCurtainClicked);
    // The puzzle can be entered only between the opened curtain and the solution. From then on the
    // gobelin's opener and the man's shadow take over.
    SetWidgetVisible("Target_Screen_11_p1", m_bCurtainClicked && !solved);
    SetWidgetVisible("Target_zoom_1", solved);
    SetWidgetVisible("secret_shadow", solved);
    SetWidgetVisible("secret_zoom_closed", !m_bPinClicked);
    SetWidgetVisible("image_piece", !m_bImagePieceTaken);
    SetWidgetProperty("globe", "TileAnimFrameIndex", m_bKnifeUsed ? "1" : "0");
}

void TScreen_11::ShowZoom(int k, bool open, bool animated)
{
    // The first look is judged before the base call and confirmed after it by m_bZoom1, so the
    // line is spoken only if the zoom really opened. A refused opening leaves m_bMsg1Shown unset
    // and the line is kept for the next try.
    const bool firstLook = k == 1 && open && !m_bMsg1Shown;
    TLocationScene::ShowZoom(k, open, animated);
    if (firstLook && m_bZoom1) {
        Say(Line("A-ha - there is something behind this gobelin."));
        m_bMsg1Shown = true;
    }
}

// ---- hot spots ----

void TScreen_11::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_10, "", false, true},
        {"Target_Screen_12", STATE_SCREEN_12},
        {"Target_Screen_11_p1", STATE_SCREEN_11P1},
    };
    // Exits and zoom openers come first; the branches below see only clicks that neither of them
    // handled.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "back") {
        Say(Line(kHurryLine));
    } else if (name == "z2_Target_use_knife") {
        if (carried.empty()) {
            Say(Line("Scratches... somebody tryed to open the globe with something sharp and thin?"));
            PlaySound("SE_x3_tying");
        } else if (carried == kKnife11) {
            m_bKnifeUsed = true;
            PlaySavedAnimation("z2_use_knife");
            // Here the knife is used up, unlike at the door in scene 10.
            ConsumeCarriedItem(kKnife11);
            RemoveTargetObject(name);
            PlaySound("SE_x6_knifeopen");
            AddPickableObject("z2_ink-pot", "inventory_ink-pot", LocGetInventory("Ink Pot"), "z2_Particle_ink-pot",
                              true, false);
        }
    } else if (name == "z1_Target_click_pin") {
        // The pin needs no tool, so whatever the player carries is ignored. This flag is what
        // later lets the seal ring be accepted.
        m_bPinClicked = true;
        PlaySound("SE_x6_pinaway");
        PlaySavedAnimation("z1_click_pin");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z1_Target_use_seal-ring") {
        if (carried.empty()) {
            Say(Line("Hmm... a masonic emblem. Maybe it is some kind of the lock."));
            PlaySceneAnimation("zoom_1\\z1_click.xml", nullptr, false);
            PlaySound("SE_x11_click");
        } else if (carried == kSealRing && m_bPinClicked) {
            // With the pin still in, the ring is refused like any other item: the emblem
            // would close the gobelin for good with its pin never pulled.
            m_bSealRingUsed = true;
            PlaySavedAnimation("z1_use_seal-ring");
            ConsumeCarriedItem(kSealRing);
            RemoveTargetObject(name);
            PlaySound("SE_x11_opendoor");
            CloseZoomWithTail(1);
            // The opener has to be removed outright: its visibility follows ShadowSolved(), which
            // is still true, so the next view update would show it again.
            RemoveTargetObject("Target_zoom_1");
            PlaySavedAnimation("open_secret_door");
            // Added only at this point, so scene 12 has no entrance before the ring has been used.
            AddTargetObject("Target_Screen_12", kCursorForward);
        }
    } else if (name == "Target_click_curtain") {
        m_bCurtainClicked = true;
        PlaySound("SE_x6_curtain");
        PlaySavedAnimation("click_curtain");
        RemoveTargetObject(name);
        UpdateParticles();
    }
}

void TScreen_11::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "z2_image_piece")
        m_bImagePieceTaken = true;
    else if (object.widgetName == "z2_ink-pot")
        m_bInkPotTaken = true;
    // Either item may come first, and the second one closes the globe for good. The test on the
    // widget name ties the closing to a pick from the globe; without it, any later pick with both
    // flags set would close the zoom again.
    if (m_bImagePieceTaken && m_bInkPotTaken &&
        (object.widgetName == "z2_image_piece" || object.widgetName == "z2_ink-pot")) {
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- completions ----

void TScreen_11::OnCurtainOpened()
{
    // The light loop waits for the end of the curtain animation, so it does not shine before the
    // curtain is open.
    PlaySavedAnimation("loop_light", true);
}

void TScreen_11::OnPoltergeistStarted()
{
    PlaySavedAnimation("loop_poltergeist", true);
}

// ---- hints and pending work ----

bool TScreen_11::GobelinHasWork() const
{
    // The pin counts only when the puzzle is solved, since its zoom cannot be opened earlier. With
    // the pin out and no ring in hand the result is false, and hints lead elsewhere.
    return (!m_bPinClicked && ShadowSolved()) || (m_bPinClicked && !m_bSealRingUsed && HasItem(kSealRing));
}

bool TScreen_11::GlobeHasWork() const
{
    // The image piece is work at once, the globe's lock only with the knife in hand, and the ink
    // pot only after the globe is open.
    return !m_bImagePieceTaken || (!m_bKnifeUsed && HasItem(kKnife11)) || (m_bKnifeUsed && !m_bInkPotTaken);
}

bool TScreen_11::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        // The pin is hinted before the ring because the emblem refuses the ring while the pin is
        // in.
        if (!m_bPinClicked)
            return HintToWidget("z1_Target_click_pin");
        if (!m_bSealRingUsed && HasItem(kSealRing))
            return HintToWidget("z1_Target_use_seal-ring");
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        // Items left to take are covered by HintAtPickableObject() above, so no other hint is
        // given, least of all one to close the zoom.
        if (!m_bImagePieceTaken)
            return false;
        if (!m_bKnifeUsed && HasItem(kKnife11))
            return HintToWidget("z2_Target_use_knife");
        if (m_bKnifeUsed && !m_bInkPotTaken)
            return false;
        return HintToZoomClose();
    }
    // The curtain comes before all else in the room. The list below can therefore name the puzzle
    // spot without testing m_bCurtainClicked again.
    if (!m_bCurtainClicked)
        return HintToWidget("Target_click_curtain");
    return HintFirstOpenSpot(*this, {{GobelinHasWork(), "Target_zoom_1"},
                                     {GlobeHasWork(), "Target_zoom_2"},
                                     {HasPendingBehind(STATE_SCREEN_11P1), "Target_Screen_11_p1"},
                                     {m_bSealRingUsed && HasPendingBehind(STATE_SCREEN_12), "Target_Screen_12"}});
}

bool TScreen_11::HasOwnPendingActions()
{
    // Only work inside this room is counted; the puzzle and scene 12 are left to the exits.
    return !m_bCurtainClicked || GobelinHasWork() || GlobeHasWork();
}

std::vector<int> TScreen_11::OpenExits()
{
    // The ways on come before the way back. With the curtain open and the ring used the list is
    // puzzle, scene 12, scene 10; at the start it holds scene 10 alone.
    std::vector<int> exits;
    if (m_bCurtainClicked)
        exits.push_back(STATE_SCREEN_11P1);
    if (m_bSealRingUsed)
        exits.push_back(STATE_SCREEN_12);
    exits.push_back(STATE_SCREEN_10);
    return exits;
}

THiddenObjectGame* NewScreen_11()
{
    return new TScreen_11();
}
