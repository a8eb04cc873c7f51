// TScreen_52: the bonus hub. Its look follows the code machine: before the machine is cracked
// its door, the closed door and the machine's sparkle show; after it the door to scene 44.
#include "scenes/bonus/Screen_52.h"

#include "studio/hxWidget.h"
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/bonus/BonusScenes.h"
#include "scenes/bonus/Screen_52P1.h"

namespace {

// Links four destinations and plays a cut-scene on entry while m_iCurState is 0. What shows is
// worked out afresh from other scenes: whether puzzle 52P1 is solved, whether its file has been
// used and whether 52H1 still has work. Clicks go through one table of doors, while the hints and
// the open exits ask the same puzzle before they offer scene 44.
const TSceneInfo kInfo52 = {.number = "52",
                          .stateId = STATE_SCREEN_52,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_52\\",
                          .outerElement = "Screen_52State",
                          .innerElement = "Screen_52State",
                          .sceneKey = 152,
                          .musicTrack = 1,
                          .ambientTrack = 5,
                          .mapWalk = TMapWalk::SceneOnly,
                          .developerLens = true};

constexpr const char* kMachineDoor = "Target_Screen_52_p1";
constexpr const char* kHiddenObjectsDoor = "Target_Screen_52_h1";
constexpr const char* kDiaryRoomDoor = "Target_Screen_44";
constexpr const char* kPoliceCarDoor = "Target_Screen_54";

// The result can be null, and UpdateSceneParticles checks for it. It is needed just for
// m_bFileUsed; the solved state comes from PuzzleSolved.
const TScreen_52P1* Machine()
{
    return TChapterScene::SceneAt<TScreen_52P1>(STATE_SCREEN_52P1);
}

} // namespace

TScreen_52::TScreen_52() : TLocationScene(kInfo52)
{
    CreateTrailer("screen\\Trailer_52_CE_Katherine_run", 1);
    DealsIn("inventory_CE_lock_pick", "Lock Pick");
}

// ---- entering ----

void TScreen_52::RegisterObjects()
{
    AddTargetObject(kMachineDoor, kCursorZoom);
    AddTargetObject(kHiddenObjectsDoor, kCursorZoom);
    AddTargetObject(kDiaryRoomDoor, kCursorForward);
    AddTargetObject(kPoliceCarDoor, kCursorForward);
}

void TScreen_52::OnSceneEnterComplete()
{
    // Until the cut-scene has ended once, every entry starts it again.
    if (m_iCurState == 0)
        StartCutScene(Trailer(1), [this] { OnTrailerEnd(); }, 1);
}

void TScreen_52::OnTrailerEnd()
{
    // Selects the track named in kInfo52 again after the cut-scene. The state turns 1 here and not
    // when the trailer starts, so a trailer that never reached its end does not count as seen.
    SelectMusicTrack(1);
    m_iCurState = 1;
    ShowHud();
}

// ---- the view ----

void TScreen_52::UpdateSceneParticles()
{
    const bool solved = PuzzleSolved(STATE_SCREEN_52P1);
    const bool hiddenObjectsWork = HasPendingBehind(STATE_SCREEN_52H1);
    const TScreen_52P1* machine = Machine();
    ShowActionSparkle("Particle_Screen_52_h1", hiddenObjectsWork);
    ShowActionSparkle("Particle_Screen_52_p1", !solved);
    SetWidgetVisible("door_closed", !solved);
    // The "mg" widget follows the file, not the solution, so it can vanish while the machine's
    // door still shows. With no machine scene found it stays visible.
    SetWidgetVisible("mg", !(machine && machine->m_bFileUsed));
    SetWidgetVisible(kHiddenObjectsDoor, hiddenObjectsWork);
    SetWidgetVisible(kMachineDoor, !solved);
    // Scene 54's door has no line here, since neither the machine nor pending work decides whether
    // it shows.
    SetWidgetVisible(kDiaryRoomDoor, solved);
}

// ---- the doors ----

void TScreen_52::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    static const std::vector<TExit> kDoors = {
        {kMachineDoor, STATE_SCREEN_52P1, "", true, true},
        {kHiddenObjectsDoor, STATE_SCREEN_52H1, "", true, true},
        {kDiaryRoomDoor, STATE_SCREEN_44, "", true, true},
        {kPoliceCarDoor, STATE_SCREEN_54, "", true, true},
    };
    // The result can be ignored: every hot spot registered above is a door in this table, so
    // nothing is left to handle.
    ClickExits(kDoors, widget->GetName());
}

// ---- hints and pending work ----

bool TScreen_52::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    // The order is the priority: hidden objects, the machine, scene 44, then scene 54. Scene 44 is
    // also tested for the solved puzzle, because its door is hidden until then. These hints all
    // end in false, whatever HintToWidget returns.
    if (HasPendingBehind(STATE_SCREEN_52H1))
        HintToWidget(kHiddenObjectsDoor);
    else if (HasPendingBehind(STATE_SCREEN_52P1))
        HintToWidget(kMachineDoor);
    else if (PuzzleSolved(STATE_SCREEN_52P1) && HasPendingBehind(STATE_SCREEN_44))
        HintToWidget(kDiaryRoomDoor);
    else if (HasPendingBehind(STATE_SCREEN_54))
        HintToWidget(kPoliceCarDoor);
    else
        HintNothingToDo();
    return false;
}

std::vector<int> TScreen_52::OpenExits()
{
    // Only scene 44 depends on the puzzle; 52H1 and 52P1 stay listed even when their doors are
    // hidden.
    if (PuzzleSolved(STATE_SCREEN_52P1))
        return {STATE_SCREEN_52H1, STATE_SCREEN_52P1, STATE_SCREEN_44, STATE_SCREEN_54};
    return {STATE_SCREEN_52H1, STATE_SCREEN_52P1, STATE_SCREEN_54};
}

THiddenObjectGame* NewScreen_52()
{
    return new TScreen_52();
}
