// TScreen_48: the music store. Each of the girl's cut-scenes starts again on the next entry while it
// has not ended; the instruments' completion runs once, whether the last instrument or the
// developer key asks for it.
#include "scenes/bonus/Screen_48.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/InGameMenu.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"

#include <algorithm>

namespace {

const TSceneInfo kInfo48 = {.number = "48",
                          .stateId = STATE_SCREEN_48,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_48\\",
                          .outerElement = "Screen_48State",
                          .innerElement = "Screen_48State",
                          .sceneKey = 148,
                          .musicTrack = 1,
                          .ambientTrack = 5,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

// These names are compared with CarriedItem() and also given to the inventory, so picking up,
// using and consuming an item all depend on the same string.
constexpr const char* kBrush48 = "inventory_CE_brush";
constexpr const char* kNoteKey = "inventory_CE_note_key";
constexpr const char* kMaracas48 = "inventory_CE_maracas";

// The instruments the girl lost, in list order: display name (English key), widget.
const std::pair<const char*, const char*> kInstruments[] = {
    {"Accordion", "i_accordion"}, {"Bagpipe", "i_bagpipe"}, {"Bassoon", "i_bassoon"},   {"Bell", "i_bell"},
    {"Chimes", "i_chimes"},       {"Cymbals", "i_cymbals"}, {"Drum", "i_drum"},         {"Lyre", "i_lyre"},
    {"Maracas", "i_maracas"},     {"Reed Pipe", "i_reed-pipe"}, {"Triangle", "i_triangle"}, {"Tube", "i_tube"},
};

} // namespace

// The base class receives references to the members through the Save and Define calls, so a new
// saved member needs its own call here.
TScreen_48::TScreen_48() : TLocationScene(kInfo48)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bFlowerPotClicked", m_bFlowerPotClicked);
    // Each stroke names an animation.
    SaveInt("m_iBrushUsed", m_iBrushUsed, 0, kBrushStrokes, TOutOfRange::Clamp);
    SaveBool("m_bNoteKeyTaken", m_bNoteKeyTaken);
    SaveBool("m_bNoteKeyUsed", m_bNoteKeyUsed);
    SaveBool("m_bViolinTaken", m_bViolinTaken);
    SaveBool("m_bBrushTaken", m_bBrushTaken);
    SaveBool("m_bTrailer2Playing", m_bTrailer2Playing);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
    SaveBool("m_bTrailer3Playing", m_bTrailer3Playing);
    SaveBool("m_bTrailer3Played", m_bTrailer3Played);
    // The saved animations are registered with folder and extension but played by bare name:
    // "zoom_1\\z1_ani_flowerpot.xml" here is "z1_ani_flowerpot" in PlaySavedAnimation.
    SaveAnimation("zoom_1\\z1_ani_flowerpot.xml", nullptr);
    SaveAnimation("zoom_1\\z1_ani_brush_01.xml", nullptr);
    SaveAnimation("zoom_1\\z1_ani_brush_02.xml", nullptr);
    SaveAnimation("zoom_1\\z1_ani_brush_03.xml", nullptr);
    // This is the one saved animation of the scene with a follow-up: OnDoorOpenEnd closes zoom 2
    // and takes away its opener.
    SaveAnimation("zoom_2\\z2_door_open.xml", [this] { OnDoorOpenEnd(); });
    DefineZoom(1, m_bZoom1, 420, 470);
    DefineZoom(2, m_bZoom2, 510, 470);
    // MakeHint asks for pickable objects before it looks at the zooms. The violin and the brush
    // lie in the room, so they are named here for both zooms; otherwise a hint in a close-up could
    // go to an item behind it.
    ZoomHidesFromHint(1, {"violin", "brush"});
    ZoomHidesFromHint(2, {"violin", "brush"});
    CreateTrailer("screen\\Trailer_48_CE_girl_1", 1);
    CreateTrailer("screen\\Trailer_48_CE_girl_2", 2);
    CreateTrailer("screen\\Trailer_48_CE_girl_3", 3);
    // The functor is made once and kept by the scene, because the found window is handed only the
    // raw pointer in RefreshObjects.
    m_foundWindowClosed.reset(MakeFunctor([this](hxCallbackArgs*) { OnFoundWindowClosed(); }));
    DealsIn(kBrush48, "Brush");
}

// The value is read from the live scene object on each call and not stored here. If there is no
// such object the answer is 0, which counts as "list not done" and holds back the third cut-scene.
int TScreen_48::HiddenSceneState()
{
    THiddenObjectGame* scene = SceneObject(STATE_SCREEN_48H1);
    return scene ? scene->m_iCurState : 0;
}

// ---- entering ----

void TScreen_48::Enter()
{
    EnterCommonSteps();
    // The instruments are registered, but the HUD gets them only at the first cut-scene's end
    // (later entries get the list back with the saved state).
    RegisterObjects();
    // The zooms are closed before LoadState, and ReopenSavedZoom runs after it, because the zoom
    // flags it works from come with the saved state.
    CloseAllZooms();
    LoadState(false);
    ReopenSavedZoom();
    // Of two zooms saved open only the first opens: the other is closed.
    if (m_bZoom1)
        m_bZoom2 = false;
    GiveTesterItems();
    PlaySceneAnimation("zoom_1\\z1_ani_fon.xml", nullptr, true);
    SelectAmbience();
    SelectMusic();
    PlayFadeIn();
    if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
    // This comes last so that the widgets follow the loaded flags and the one zoom left open.
    UpdateParticles();
}

void TScreen_48::RegisterObjects()
{
    AddTargetObject("Target_Screen_43", kCursorForward);
    // The localised text is what the player reads; the widget name identifies the object, so a
    // translation can change without touching the scene.
    for (const auto& [display, widget] : kInstruments)
        AddHiddenObject(LocGetFileString("Screen_48.cpp", display), widget, 0, "", true, true, false, false);
}

// At most one cut-scene starts per entry, chosen from saved progress. For example, if the player
// leaves while the found window is open, m_bTrailer2Playing is true and m_bTrailer2Played false,
// so the next entry starts the second cut-scene. Coming back from 48H1 with its list done starts
// the third.
void TScreen_48::OnSceneEnterComplete()
{
    if (m_iCurState == 0)
        StartCutScene(Trailer(1), [this] { OnGirlTrailer1End(); }, 1);
    else if (m_bTrailer2Playing && !m_bTrailer2Played)
        StartCutScene(Trailer(2), [this] { OnGirlTrailer2End(); }, 1);
    else if (HiddenSceneState() >= 1 && !m_bTrailer3Played)
        StartCutScene(Trailer(3), [this] { OnGirlTrailer3End(); }, 1);
}

// ---- the girl's cut-scenes and the instruments ----

void TScreen_48::OnGirlTrailer1End()
{
    FillObjectsList();
    PlayVoiceLine("48_click_girl");
    PlaySceneAnimation("click_girl1.xml", nullptr, false);
    Say(Line("My instruments are all scattered to the four winds. Please find them so I can put them on "
                       "display."));
    AddTargetObject("Target_girl", kCursorUse);
    SelectMusicTrack(1);
    // State 1 means the first cut-scene has ended: later entries no longer start it, and
    // CheatComplete begins to respond.
    m_iCurState = 1;
    ShowHud();
}

// Ends the search for the instruments and gives the maracas. The second cut-scene is not started
// here: closing the found window does that through m_foundWindowClosed.
void TScreen_48::RefreshObjects()
{
    HideHiddenObjectWidgets();
    ClearObjects(false, false, false, false);
    if (GameApp* app = App()) {
        const std::string name = LocGetInventory("Maracas");
        app->Inventory().AddItem(name, kMaracas48, nullptr, false, false);
        app->FoundWindow().Show({{kMaracas48, name}}, m_foundWindowClosed.get());
    }
    // The flag is set before the cut-scene really starts. It blocks a second CheatComplete, and it
    // lets OnSceneEnterComplete start the cut-scene if the player leaves before closing the
    // window.
    m_bTrailer2Playing = true;
    UpdateParticles();
}

// The state test also keeps the key without effect until the first cut-scene has ended and the
// instruments are in the HUD.
void TScreen_48::CheatComplete()
{
    // A second press would give a second pair of maracas.
    if (m_iCurState == 1 && !m_bTrailer2Playing)
        RefreshObjects();
}

void TScreen_48::OnFoundWindowClosed()
{
    StartCutScene(Trailer(2), [this] { OnGirlTrailer2End(); }, 1);
}

void TScreen_48::OnGirlTrailer2End()
{
    // The flag is set first because the closing UpdateParticles reads it for the sparkles, and
    // OnSceneEnterComplete would otherwise play the cut-scene again.
    m_bTrailer2Played = true;
    ShowHud();
    AddTargetObject("Target_zoom_2", kCursorZoom);
    // The flower pot is registered already, but the opener of its zoom is added only in
    // OnGirlTrailer3End, so it cannot be reached before 48H1 is done.
    AddTargetObject("z1_Target_flowerpot", kCursorUse);
    AddTargetObject("z2_Target_door", kCursorUse);
    AddTargetObject("Target_Screen_48_h1", kCursorZoom);
    AddPickableObject("violin", "inventory_CE_violin", LocGetInventory("Violin"), "Particle_violin", true, false);
    AddPickableObject("brush", kBrush48, LocGetInventory("Brush"), "Particle_brush", true, false);
    UpdateParticles();
}

// Moves the work from 48H1 to zoom 1: the spot of the hidden-object scene and the girl go, and the
// opener of the flower pot's close-up takes their place.
void TScreen_48::OnGirlTrailer3End()
{
    RemoveTargetObject("Target_Screen_48_h1");
    RemoveTargetObject("Target_girl");
    AddTargetObject("Target_zoom_1", kCursorZoom);
    m_bTrailer3Played = true;
    ShowHud();
    UpdateParticles();
}

void TScreen_48::OnDoorOpenEnd()
{
    CloseZoomWithTail(2);
    RemoveTargetObject("Target_zoom_2");
}

// ---- the view ----

void TScreen_48::UpdateSceneParticles()
{
    // True while the list of 48H1 is unfinished; at state 1 the sparkle and the spot that lead
    // there both disappear.
    const bool hiddenSceneOpen = HiddenSceneState() < 1;
    ShowActionSparkle("Particle_Screen_48_h1", m_bTrailer2Played && hiddenSceneOpen);
    ShowActionSparkle("Particle_zoom_1", m_bTrailer2Played && !m_bNoteKeyTaken);
    ShowActionSparkle("Particle_zoom_2", m_bTrailer2Played && !m_bNoteKeyUsed);
    // Before the second cut-scene, and at the harder levels, the items lie there without a sparkle.
    if (!m_bTrailer2Playing || Difficulty() != 1) {
        SetWidgetVisible("Particle_violin", false);
        SetWidgetVisible("Particle_brush", false);
    }
    SetWidgetVisible("Target_Screen_43", m_bTrailer2Playing && m_bNoteKeyUsed);
    SetWidgetVisible("Target_Screen_48_h1", m_bTrailer2Playing && hiddenSceneOpen);
    SetWidgetVisible("flowerpot1", !m_bFlowerPotClicked);
    SetWidgetVisible("flowerpot2", m_bFlowerPotClicked);
    SetWidgetVisible("P_door_openA", m_bNoteKeyUsed);
    // Zoom 1's appear shows its whole layout: the key lies there only once the web is gone.
    if (m_bZoom1 && !HasPickable(*this, "z1_note_key"))
        SetWidgetVisible("z1_note_key", false);
    // The opener is hidden as soon as the key is used, while OnDoorOpenEnd removes it only after
    // the door animation.
    if (m_bNoteKeyUsed) {
        SetWidgetVisible("Target_zoom_2", false);
        SetWidgetVisible("Particle_zoom_2", false);
    }
}

// ---- hot spots ----

void TScreen_48::OnSpotClick(hxWidget*, const std::string& name)
{
    static const std::vector<TExit> kExits = {
        {"Target_Screen_48_h1", STATE_SCREEN_48H1, "", true, true},
        {"Target_Screen_43", STATE_SCREEN_43, "", true, true},
    };
    // Exits and zoom openers are tried before the carried item is read, so those clicks do not
    // depend on what is on the cursor.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    const std::string carried = CarriedItem();
    if (name == "Target_girl") {
        if (m_bTrailer2Played) {
            Say(Line("Maybe she have seen Katherine or knows how could I come to the Piper's house? I'd "
                               "better help her in musical store."));
        } else {
            PlaySceneAnimation("click_girl1.xml", nullptr, false);
            PlayVoiceLine("48_click_girl");
            Say(Line("My instruments are all scattered to the four winds. Please find them so I can put "
                               "them on display."));
        }
    } else if (name == "z1_Target_flowerpot") {
        // The web's spot is added only when the pot has been moved, which fixes the order: pot,
        // then brush strokes, then key.
        PlaySound("SE_s48z1_ani_flowerpot");
        m_bFlowerPotClicked = true;
        PlaySavedAnimation("z1_ani_flowerpot");
        RemoveTargetObject(name);
        AddTargetObject("z1_Target_web", kCursorUse);
        UpdateParticles();
    } else if (name == "z1_Target_web") {
        // An empty hand gets the spoken clue and the brush makes a stroke; any other carried item
        // does nothing.
        if (carried.empty())
            Say(Line("What's there under the web? A key? Let's brush it away and find out."));
        else if (carried == kBrush48)
            BrushStroke();
    } else if (name == "z2_Target_door") {
        if (carried.empty()) {
            Say(Line("What an intricate lock and I still don't know how to open it. If only I had a such "
                               "special note shaped key I could enter the Piper's house and catch Katherine."));
        } else if (carried == kNoteKey) {
            PlaySound("SE_s48z2_door_open");
            // The flag is set before UpdateParticles, which uses it to show the open door and the
            // spot of the way to 43.
            m_bNoteKeyUsed = true;
            PlaySavedAnimation("z2_door_open");
            ConsumeCarriedItem(kNoteKey);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    }
}

void TScreen_48::BrushStroke()
{
    // Animations exist for strokes 1 to 3 only; a fourth would ask for "z1_ani_brush_04", which is
    // not registered.
    if (m_iBrushUsed >= kBrushStrokes)
        return;
    PlaySound("SE_s48z1_ani_brush");
    // Counting comes before playing because the new count names the animation: the first stroke
    // goes from 0 to 1 and plays "z1_ani_brush_01", the third goes from 2 to 3, plays
    // "z1_ani_brush_03" and takes the branch that frees the key.
    ++m_iBrushUsed;
    PlaySavedAnimation("z1_ani_brush_0" + std::to_string(m_iBrushUsed));
    if (m_iBrushUsed < kBrushStrokes) {
        // The brush stays on the cursor for the next stroke.
        KeepCarriedItem();
    } else {
        ConsumeCarriedItem(kBrush48);
        RemoveTargetObject("z1_Target_web");
        // The key becomes pickable only here; until then UpdateSceneParticles finds no such
        // pickable and keeps its widget hidden in zoom 1.
        AddPickableObject("z1_note_key", kNoteKey, LocGetInventory("Note Key"), "", true, false);
    }
    UpdateParticles();
}

void TScreen_48::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string name = object.widgetName;
    if (name == "z1_note_key") {
        m_bNoteKeyTaken = true;
        // The key is the last thing to do in zoom 1, so the close-up shuts and its opener goes.
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "violin") {
        m_bViolinTaken = true;
    } else if (name == "brush") {
        m_bBrushTaken = true;
    }
    UpdateParticles();
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_48::MakeHint()
{
    if (HintAtHiddenObject() || HintAtPickableObject())
        return true;
    const bool brushWork = m_iBrushUsed < kBrushStrokes && HasItem(kBrush48);
    const bool keyToTake = m_iBrushUsed >= kBrushStrokes && !m_bNoteKeyTaken;
    const bool keyInHand = !m_bNoteKeyUsed && HasItem(kNoteKey);
    if (m_bZoom1) {
        if (!m_bFlowerPotClicked)
            return HintToWidget("z1_Target_flowerpot");
        if (brushWork)
            return HintToWidget("z1_Target_web");
        if (keyToTake)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (keyInHand)
            return HintToWidget("z2_Target_door");
        return HintToZoomClose();
    }
    if (!m_bViolinTaken || !m_bBrushTaken)
        return true;
    // The brush is picked up before zoom 1 can be opened, so holding it is not enough to point
    // there: either the third cut-scene is over and the pot untouched, or the pot has been moved.
    if ((m_bTrailer3Played && !m_bFlowerPotClicked) || (m_bFlowerPotClicked && brushWork) || keyToTake)
        HintToWidget("Target_zoom_1");
    else if (keyInHand)
        HintToWidget("Target_zoom_2");
    else if (m_bTrailer2Played && HasPendingBehind(STATE_SCREEN_48H1))
        HintToWidget("Target_Screen_48_h1");
    else if (m_bNoteKeyUsed && HasPendingBehind(STATE_SCREEN_43))
        HintToWidget("Target_Screen_43");
    else
        HintNothingToDo();
    return false;
}

// The first test covers both the first cut-scene and the whole instrument search, since
// m_bTrailer2Playing is set only when the search ends. Waiting for 48H1 does not count as work of
// this scene; MakeHint asks for that separately with HasPendingBehind.
bool TScreen_48::HasOwnPendingActions()
{
    return !m_bTrailer2Playing || !m_bViolinTaken || !m_bBrushTaken || (m_bTrailer3Played && !m_bFlowerPotClicked) ||
           (m_bFlowerPotClicked && m_iBrushUsed < kBrushStrokes && HasItem(kBrush48)) ||
           (m_iBrushUsed >= kBrushStrokes && !m_bNoteKeyTaken) || (!m_bNoteKeyUsed && HasItem(kNoteKey));
}

// Each exit follows the flag that opens it in play: the end of the second cut-scene for 48H1, the
// used note key for 43.
std::vector<int> TScreen_48::OpenExits()
{
    std::vector<int> exits;
    if (m_bTrailer2Played)
        exits.push_back(STATE_SCREEN_48H1);
    if (m_bNoteKeyUsed)
        exits.push_back(STATE_SCREEN_43);
    return exits;
}

THiddenObjectGame* NewScreen_48()
{
    return new TScreen_48();
}
