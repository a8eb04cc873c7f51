// TScreen_06: the vestibule hub: its record, the chapter doors, the cut-scenes and villain
// catches, the hot spots and zooms, the hints and the pending-work walk.
#include "scenes/opening/Screen_06.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "game/ui/TutorialWindow.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/opening/Screen_06P1.h"
#include "sound/TrackManager.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxWidget.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

// The numbers here must agree with the code below: 106 is also kKey06, and the ambience 11 is the
// standing choice that FinishEnter builds on.
const TSceneInfo kInfo06 = {"06", STATE_SCREEN_06, TSceneKind::Location, "screen\\Screen_06\\", "Screen_06State",
                          "Screen_06State", 106, /*music*/ 1, /*ambience*/ 11};

// CollectScreens puts this number in its visited list to mark that the vestibule has been walked.
// It is a key of its own, not the STATE_SCREEN_06 value used for exits.
constexpr int kKey06 = 106;
// Track chosen when the Blue Beard cut-scene ends. FinishEnter picks it again on later visits, but
// only while the train stands.
constexpr int kMusicTrain2 = 10;

// Animation files as the game names them (the file index ignores letter case; the
// animation registry does not, so each is always asked for with one spelling).
const char* const kOpenDoorToCity = "screen\\Screen_06\\open_door_to_city.xml";
// Not played from start to end here: UpdateScene sets its frame by hand from the position of the
// door spring.
const char* const kDoorOpen06 = "screen\\Screen_06\\d_open.xml";
const char* const kCatchMorvayne = "screen\\screen_06\\2_catch_Morvayne.xml";
const char* const kCatchPiper = "screen\\screen_06\\3_catch_Piper.xml";
const char* const kCatchBlackWidow = "screen\\screen_06\\4_catch_Black_Widow.xml";
const char* const kUseLace = "screen\\Screen_06\\zoom_3\\use_lace.xml";
const char* const kFallOff = "screen\\Screen_06\\zoom_4\\z4_fall_off.xml";
const char* const kOpenDoor = "screen\\Screen_06\\zoom_4\\z4_open_door.xml";
const char* const kUseDoorHandle = "screen\\Screen_06\\zoom_4\\z4_use_door_handle.xml";

// The city door of each odd chapter, with the route-map stage that opens it.
struct CityDoor {
    int chapter;
    int state;
    const char* widget;
    // Compared with both RouteMapStage() and m_iDoorToCityOpened. In each row it is the chapter
    // plus one, so chapter 3 opens at stage 4.
    int stage;
};
const CityDoor kCityDoors[] = {
    {1, STATE_SCREEN_07, "Target_Screen_07", 2},  {3, STATE_SCREEN_15, "Target_Screen_15", 4},
    {5, STATE_SCREEN_20, "Target_Screen_20", 6},  {7, STATE_SCREEN_26, "Target_Screen_26", 8},
    {9, STATE_SCREEN_31, "Target_Screen_31", 10},
};

// Gives a pointer into the constant table, so nobody frees it. Chapters without a city door (0,
// the even ones, anything above 9) give null, and callers must test for that.
const CityDoor* CityDoorOfChapter(int chapter)
{
    for (const CityDoor& d : kCityDoors)
        if (d.chapter == chapter)
            return &d;
    return nullptr;
}

// Without an app the answer is false, so the scene then behaves as if the train were standing.
bool IsTrainMoving06()
{
    GameApp* app = GetGameApp();
    return app && app->IsTrainMoving();
}

// Null when there is no animation manager. The file name must be spelt exactly as in the constants
// above, letter case included.
hxAnimation* Animation06(const char* file)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    return am ? am->GetAnimation(file) : nullptr;
}

// The saved play states after the members, each with its element name and the end that a
// restore hands back; the city door's is written but not read back.
struct SavedAnimation {
    const char* element;
    const char* file;
    // False only for the city door, whose opening is not resumed: m_iDoorToCityOpened is set as
    // soon as it starts, so a loaded game already counts the door as open.
    bool restored;
    // Without this handler a catch resumed from a save would run out and leave its played flag
    // false, and the next entry would start it over.
    void (TScreen_06::*onEnd)();
};
const SavedAnimation kSavedAnimations[] = {
    {"open_door_to_city", kOpenDoorToCity, false, nullptr},
    {"x2_catch_Morvayne", kCatchMorvayne, true, &TScreen_06::OnCatchMorvayneEnd},
    {"x3_catch_Piper", kCatchPiper, true, &TScreen_06::OnCatchPiperEnd},
    {"x4_catch_Black_Widow", kCatchBlackWidow, true, &TScreen_06::OnCatchBlackWidowEnd},
    {"use_lace", kUseLace, true, nullptr},
    {"z4_fall_off", kFallOff, true, nullptr},
    {"z4_open_door", kOpenDoor, true, nullptr},
    {"z4_use_door_handle", kUseDoorHandle, true, nullptr},
};

} // namespace

TScreen_06::TScreen_06() : TLocationScene(kInfo06)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bFanTaken", m_bFanTaken);
    SaveBool("m_bLaceUsed", m_bLaceUsed);
    SaveBool("m_bParisPuzzlePartTaken", m_bParisPuzzlePartTaken);
    SaveBool("m_bHandleClicked", m_bHandleClicked);
    SaveBool("m_bDoorHandleUsed", m_bDoorHandleUsed);
    SaveBool("m_bDoorOpened", m_bDoorOpened);
    SaveBool("m_bTrailer1Shown", m_bTrailer1Shown);
    SaveBool("m_bTrailer2Shown", m_bTrailer2Shown);
    SaveBool("m_bTrailer3Shown", m_bTrailer3Shown);
    SaveBool("m_bKerchiefUsed", m_bKerchiefUsed);
    SaveBool("m_bBlueBeardSilhoutteTaken", m_bBlueBeardSilhoutteTaken);
    SaveBool("m_bIntricateKeyTaken", m_bIntricateKeyTaken);
    SaveInt("m_iDoorToCityOpened", m_iDoorToCityOpened);
    SaveBool("m_b2CatchMorvaynePlayed", m_b2CatchMorvaynePlayed);
    SaveBool("m_b3CatchPiperPlayed", m_b3CatchPiperPlayed);
    SaveBool("m_bMorvayneSilhouetteTaken", m_bMorvayneSilhouetteTaken);
    SaveBool("m_bPiperTaken", m_bPiperTaken);
    SaveBool("m_bBlackWidowTaken", m_bBlackWidowTaken);
    SaveBool("m_b4CatchBlackWidowPlayed", m_b4CatchBlackWidowPlayed);
    // A row without an end gets an empty function. The others get a closure holding this and a
    // copy of the member pointer, so a resumed animation calls the same handler that
    // OnSceneEnterComplete attaches to a fresh one.
    for (const SavedAnimation& a : kSavedAnimations)
        SaveAnimationFile(a.element, a.file, a.restored,
                          a.onEnd ? std::function<void()>([this, end = a.onEnd] { (this->*end)(); }) : nullptr);

    // The spring drives the hover movement of the city door: position 0 is shut and 1 is fully
    // swung. The mouse handlers change only its target, and UpdateScene moves it.
    m_doorSpring.k = 100.0f;
    m_doorSpring.d = 20.0f; // 2 x the square root of the stiffness: no overshoot
    m_doorSpring.settleDistance = 0.001f;
    m_doorSpring.settleSpeed = 1.0e10f;
    m_doorSpring.stopAtTarget = true;

    m_pTrailer1 = CreateTrailer("screen\\Trailer_06_1", 1);
    m_pTrailerBlueBeard = CreateTrailer("screen\\Trailer_06_V1_BlueBeard", 2, "SE_x0_woosh2");
    m_pTrailerGhostGirl = CreateTrailer("screen\\Trailer_06_2", 3, "SE_x6_woosh");

    // This constructor saves the open flags of zooms 1 to 4 only. Those of 5 to 7 are not saved,
    // which is why RestoreScene has to tidy up their silhouettes after a load.
    DefineZoom(1, m_bZoom1, 40, 426);
    DefineZoom(2, m_bZoom2, 565, 553, true);
    DefineZoom(3, m_bZoom3, 692, 308);
    DefineZoom(4, m_bZoom4, 507, 305, true);
    DefineZoom(5, m_bZoom5, 565, 553, true);
    DefineZoom(6, m_bZoom6, 565, 553, true);
    DefineZoom(7, m_bZoom7, 565, 553, true);

    DealsIn("inventory_lace", "Lace");
    DealsIn("inventory_handle_without_dowel", "Handle without Dowel");
    DealsIn("inventory_door_handle", "Door Handle");
    DealsIn("inventory_kerchief", "Kerchief");
}

TScreen_06::~TScreen_06() = default;

// ---- the hub's questions ----

int TScreen_06::Chapter() const
{
    GameApp* app = App();
    return app ? app->ComputeCurrentChapter() : 0;
}

// Reads the stage straight from the route-map scene, which is the one that advances it. A missing
// app or scene gives 0, and no city door has that stage.
int TScreen_06::RouteMapStage() const
{
    GameApp* app = App();
    const THiddenObjectGame* map = app ? app->GetScene(STATE_SCREEN_06P1) : nullptr;
    return map ? map->m_iCurState : 0;
}

// True in chapter 0 and the even chapters up to 8. City doors belong to the odd chapters, so the
// two ways are never open together; in chapter 10 neither is.
bool TScreen_06::IsRouteMapDoorOpen() const
{
    const int c = Chapter();
    return c == 0 || c == 2 || c == 4 || c == 6 || c == 8;
}

// Tells whether the door has been unlocked and still belongs to the current part of the story;
// UpdateScene moves the door only then.
bool TScreen_06::IsCityDoorOpen() const
{
    // The first city door goes by this scene's own stage, not by the chapter: it counts as open
    // until the Blue Beard cut-scene starts and sets m_iCurState to 2.
    if (m_iDoorToCityOpened == 2)
        return m_iCurState < 2;
    // Later doors count only in their own chapter. With m_iDoorToCityOpened at 4 the answer is
    // true in chapter 3 and false from chapter 4 on, until stage 6 is recorded and chapter 5 is
    // reached.
    for (const CityDoor& d : kCityDoors)
        if (d.stage == m_iDoorToCityOpened && d.stage > 2)
            return Chapter() == d.chapter;
    return false;
}

bool TScreen_06::IsCatchAnimationPlaying() const
{
    return GameAnim::IsPlaying(kCatchMorvayne) || GameAnim::IsPlaying(kCatchPiper) ||
           GameAnim::IsPlaying(kCatchBlackWidow);
}

// The city is seen while the train stands, and also during a villain catch even if the train is
// moving.
bool TScreen_06::ShowsCityBackground() const
{
    return IsCatchAnimationPlaying() || !IsTrainMoving06();
}

// ---- entering, saving, restoring ----

void TScreen_06::RegisterObjects()
{
    AddTargetObject("Target_Back", kCursorBack);
    for (const char* zoom : {"Target_zoom_1", "Target_zoom_2", "Target_zoom_3", "Target_zoom_4"})
        AddTargetObject(zoom, kCursorZoom);
    AddTargetObject("Target_Screen_06_p1", kCursorZoom);
    AddTargetObject("Target_Screen_07", kCursorForwardRight);
    for (const char* door : {"Target_Screen_15", "Target_Screen_20", "Target_Screen_26", "Target_Screen_31"})
        AddTargetObject(door, kCursorForward);
    AddTargetObject("Target_Screen_37", kCursorZoom);

    AddPickableObject("z1_fan", "inventory_fan", LOC_GET_PICITEM("inventory_fan", "Fan"), "", true, false);
    AddPickableObject("z2_Blue_Beard_silhouette", "inventory_Blue_Beard_silhouette",
                      LOC_GET_PICITEM("inventory_Blue_Beard_silhouette", "Blue Beard Silhouette"), "", true, false);
    AddPickableObject("z2_intricate_key", "inventory_intricate_key",
                      LOC_GET_PICITEM("inventory_intricate_key", "Intricate Key"), "", true, false);
    AddPickableObject("z5_Morvayne_silhouette", "inventory_Morvayne_silhouette",
                      LOC_GET_PICITEM("inventory_Morvayne_silhouette", "Morvayne Silhouette"), "", true, false);
    AddPickableObject("z6_Piper_silhouette", "inventory_The_Piper_silhouette",
                      LOC_GET_PICITEM("inventory_The_Piper_silhouette", "The Piper"), "", true, false);
    AddPickableObject("z7_Black_Widow_silhouette", "inventory_Black_Widow_silhouette",
                      LOC_GET_PICITEM("inventory_Black_Widow_silhouette", "Black Widow"), "", true, false);

    AddTargetObject("z3_Target_use_lace", kCursorUse);
    AddTargetObject("z4_handle", kCursorHand);
    AddTargetObject("z4_Target_use_door_handle", kCursorUse);
}

void TScreen_06::Enter()
{
    // Set before anything else so that the first frame measures its time step from this entry and
    // not from the last frame of the previous visit.
    m_fLastUpdateTime = float(GetGameTime());
    TChapterScene::Enter();
    // Run again after the base class has entered, so that the background matches the train's
    // present state.
    UpdateCityView();
}

void TScreen_06::RestoreScene()
{
    GameApp* app = App();
    if (!app)
        return;
    // The tester may start at the first villain catch.
    if (IsTesterProfile())
        StoryState::SetLodgeTrailerPlayedForTester();
    // The hub has no tutorial step of its own: a message still showing is closed.
    if (app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        app->TutorialWindow().Close();
    // Zooms 5 to 7 never reopen; a silhouette saved while its zoom was open is hidden again
    // rather than left standing in the vestibule.
    for (const auto& p : Pickables())
        for (int k = 5; k <= 7; ++k)
            if (!IsZoomOpen(k) && p.widgetName.rfind("z" + std::to_string(k) + "_", 0) == 0)
                HidePickableObject(p.widgetName);
    // These idle loops are started again on each restore; a loop of the train itself depends on
    // whether it is moving and is left to FinishEnter.
    for (const char* loop : {"loop_after_start.xml", "loop_after_start_Lady.xml", "loop_after_start_paintings_idle.xml",
                             "zoom_3\\z3_loop_after_start.xml"})
        PlaySceneAnimation(loop, nullptr, true);
}

void TScreen_06::FinishEnter()
{
    // The common step chose ambience 2 and the train loop, or ambience 11 while standing.
    if (IsTrainMoving06())
        PlaySceneAnimation("back_ani_loop.xml", nullptr, true);
    else if (m_bTrailer2Shown)
        SelectMusicTrack(kMusicTrain2);
}

void TScreen_06::LoadState(bool flagsOnly)
{
    TChapterScene::LoadState(flagsOnly);
    // With flagsOnly just the saved values are wanted, so no widget may be touched.
    if (flagsOnly)
        return;
    // A finished catch must not leave its picture standing in the vestibule. Clearing the image
    // removes it for each catch whose played flag was loaded as true.
    const std::pair<const char*, bool> pictures[] = {{"06_2_catch_Morvayne", m_b2CatchMorvaynePlayed},
                                                     {"06_3_catch_Piper", m_b3CatchPiperPlayed},
                                                     {"06_4_catch_Black_Widow", m_b4CatchBlackWidowPlayed}};
    for (const auto& [widget, played] : pictures)
        if (played)
            SetWidgetProperty(widget, "Image", "");
    // Must follow the load, since the visibility of nearly everything in the room is worked out
    // from the flags just read.
    UpdateParticles();
}

// ---- frames ----

void TScreen_06::UpdateScene()
{
    const float now = float(GetGameTime());
    // The step is held between 0 and 0.1 seconds. After a stall of 2 seconds the spring advances
    // by 0.1, so the door does not jump; a clock that went back gives 0.
    const float dt = std::clamp(now - m_fLastUpdateTime, 0.0f, 0.1f);
    m_fLastUpdateTime = now;
    // The spring keeps its hands off while the unlocking animation runs, so that two sources do
    // not move the door at once. The time stamp is updated above this test, so waiting does not
    // build up a large step.
    if (!IsCityDoorOpen() || GameAnim::IsPlaying(kOpenDoorToCity))
        return;
    UpdateSpring(m_doorSpring, dt);
    // The position is scaled to frames and cut to a whole number: 0 gives frame 0, 0.52 gives
    // frame 10 and 1 gives frame 20.
    if (hxAnimation* door = Animation06(kDoorOpen06))
        door->SetFrame(int(m_doorSpring.position * 20.0f), 0, true);
}

// Starts whatever the story has made due since the last visit: at most one cut-scene, then the
// unlocking of a city door, then the catches. Each part tests a saved flag, so entering again
// without progress starts nothing.
void TScreen_06::OnSceneEnterComplete()
{
    GameApp* app = App();
    if (!app)
        return;
    // The ghost girl comes first. She sets stage 1, which the Blue Beard branch needs, and the
    // else keeps both cut-scenes from starting on one entry. Her flag is set only at the end, so a
    // broken-off showing starts again.
    if (StoryState::Trailer1Played37() && !m_bTrailer3Shown) {
        m_iCurState = 1;
        StartCutScene(m_pTrailerGhostGirl, [this] { OnGhostGirlTrailerEnd(); });
        UpdateParticles();
    } else if ((m_iCurState == 1 && StoryState::Trailer1Shown12()) ||
               (m_iCurState == 2 && !m_bTrailer2Shown)) {
        // A villain cut-scene broken off by leaving runs again on the next visit.
        PlaySound("SE_x6_bluebeardtrailer");
        StartCutScene(m_pTrailerBlueBeard, [this] { OnBlueBeardTrailerEnd(); });
        // Stage 2 is set at the start, not at the end. If the player leaves now, stage 2 with
        // m_bTrailer2Shown still false is what makes the second half of the condition true next
        // time.
        m_iCurState = 2;
        UpdateParticles();
    }

    const int stage = RouteMapStage();
    for (const CityDoor& d : kCityDoors)
        if (stage == d.stage && m_iDoorToCityOpened < d.stage) {
            PlaySound("SE_x1_wood_open_key");
            GameAnim::Play(kOpenDoorToCity, nullptr, false);
            m_iDoorToCityOpened = d.stage;
        }

    // Each catch runs once; one resumed from a save goes on from its frame.
    if (StoryState::Trailer1Played18() && !m_b2CatchMorvaynePlayed && !GameAnim::IsPlaying(kCatchMorvayne)) {
        PlaySound("SE_x6_killing");
        // The opener is added before the animation starts, so that it exists when the end handler
        // sets the flag and UpdateParticles shows it.
        AddTargetObject("Target_zoom_5", kCursorZoom);
        GameAnim::Play(kCatchMorvayne, MakeFunctor([this](hxCallbackArgs*) { OnCatchMorvayneEnd(); }), false);
        app->Inventory().RemoveItem("inventory_philosophers'_stone");
        // Has to come after Play: with the catch running, ShowsCityBackground is true and the
        // refresh puts the city behind it.
        UpdateParticles();
    }
    if (StoryState::LuringPipeUsed21() && !m_b3CatchPiperPlayed && !GameAnim::IsPlaying(kCatchPiper)) {
        PlaySound("SE_x6_killing");
        AddTargetObject("Target_zoom_6", kCursorZoom);
        GameAnim::Play(kCatchPiper, MakeFunctor([this](hxCallbackArgs*) { OnCatchPiperEnd(); }), false);
        UpdateParticles();
    }
    if (StoryState::Trailer1Played30() && !m_b4CatchBlackWidowPlayed && !GameAnim::IsPlaying(kCatchBlackWidow)) {
        PlaySound("SE_x6_killing");
        AddTargetObject("Target_zoom_7", kCursorZoom);
        GameAnim::Play(kCatchBlackWidow, MakeFunctor([this](hxCallbackArgs*) { OnCatchBlackWidowEnd(); }), false);
        UpdateParticles();
    }
}

// Used after the Blue Beard cut-scene to bring back the sound and, when the train moves, the two
// loops that go with it. Standing selects track 1, the silent one.
void TScreen_06::SelectTrainAmbience()
{
    if (IsTrainMoving06()) {
        SelectAmbientTrack(2);
        PlaySceneAnimation("train_loop.xml", nullptr, true);
        PlaySceneAnimation("back_ani_loop.xml", nullptr, true);
    } else {
        SelectAmbientTrack(1);
    }
}

// Closes the villain cut-scene. m_bTrailer2Shown is set before UpdateParticles, because the glow
// on SS1 and the hint for the door handle depend on it.
void TScreen_06::OnBlueBeardTrailerEnd()
{
    SelectMusicTrack(kMusicTrain2);
    if (GameApp* app = App()) {
        app->AddJournalTask("task_loc_06_BlueBeard_V1_Consumed");
        // OnSceneEnterComplete started this sound separately from the cut-scene, so it has to be
        // stopped separately here.
        StopSound("SE_x6_bluebeardtrailer");
        RemoveTargetObject("Target_zoom_1");
        app->Inventory().ShowHud();
    }
    m_bTrailer2Shown = true;
    UpdateParticles();
    SelectTrainAmbience();
}

// The medallion is given here and not when the cut-scene starts. A showing that is broken off
// therefore gives nothing, and the repeat gives it once, because m_bTrailer3Shown then blocks
// another run.
void TScreen_06::OnGhostGirlTrailerEnd()
{
    SelectMusicTrack(1);
    if (GameApp* app = App()) {
        app->AddJournalTask("task_loc_06_Ghost-girl");
        const std::string name = LOC_GET_PICITEM("inventory_Marys_medallion", "Marys Medallion");
        app->Inventory().AddItem(name, "inventory_Marys_medallion", nullptr, false, false);
        app->FoundWindow().Show({{"inventory_Marys_medallion", name}}, nullptr);
        app->Inventory().ShowHud();
    }
    m_bTrailer3Shown = true;
    UpdateParticles();
    // Ambience 2 while the train runs, else silence (no loops here).
    SelectAmbientTrack(IsTrainMoving06() ? 2 : 1);
}

// Called both after a fresh catch and after one resumed from a save. Setting the flag makes the
// opener of zoom 5 visible in the refresh that follows; the other two catch handlers work in the
// same way.
void TScreen_06::OnCatchMorvayneEnd()
{
    m_b2CatchMorvaynePlayed = true;
    UpdateParticles();
}

void TScreen_06::OnCatchPiperEnd()
{
    m_b3CatchPiperPlayed = true;
    UpdateParticles();
}

void TScreen_06::OnCatchBlackWidowEnd()
{
    m_b4CatchBlackWidowPlayed = true;
    UpdateParticles();
}

// ---- widgets ----

void TScreen_06::UpdateParticles()
{
    TChapterScene::UpdateParticles();
    UpdateCityView();
}

// The background is set again after the base class has opened or closed the zoom, so the city and
// train layers stay right in either case.
void TScreen_06::ShowZoom(int k, bool open, bool animated)
{
    TChapterScene::ShowZoom(k, open, animated);
    UpdateCityView();
}

// Shows exactly one of the two backgrounds. The city picture is fetched anew each time, so it
// follows the place where the train has stopped.
void TScreen_06::UpdateCityView()
{
    GameApp* app = App();
    if (!app)
        return;
    const bool city = ShowsCityBackground();
    SetWidgetProperty("back_CITY", "Image", app->GetCityBackgroundPath("screen_06"));
    SetWidgetVisible("back_CITY", city);
    SetWidgetVisible("back_ani1", !city);
}

// Rebuilds the look of the room from the flags alone, whatever was shown before. Any step that
// changes a flag must therefore set it first and call UpdateParticles afterwards.
void TScreen_06::UpdateSceneParticles()
{
    const bool laceClicked = StoryState::LaceClicked37();
    const bool laceTaken = StoryState::LaceTaken37();
    const bool blueBeardUsed = StoryState::BlueBeardSilhouetteUsed37();
    const bool morvayneUsed = StoryState::MorvayneSilhouetteUsed37();
    const bool piperUsed = StoryState::PiperSilhouetteUsed37();
    const bool blackWidowUsed = StoryState::BlackWidowSilhouetteUsed37();
    const int chapter = Chapter();
    const bool routeMap = IsRouteMapDoorOpen();

    // The seven sparkles show only at difficulty 1.
    ShowActionSparkle("Particle_Lady", !m_bKerchiefUsed);
    ShowActionSparkle("Particle_Screen_06_p1", routeMap);
    ShowActionSparkle("Particle_Screen_37", true);
    ShowActionSparkle("Particle_zoom_1", !m_bFanTaken);
    // The two pick-ups share one sparkle: it goes out only when both the silhouette and the key
    // have been taken.
    ShowActionSparkle("Particle_zoom_2", m_iCurState >= 2 && !(m_bBlueBeardSilhoutteTaken && m_bIntricateKeyTaken));
    ShowActionSparkle("Particle_zoom_3", m_bKerchiefUsed && !m_bParisPuzzlePartTaken);
    ShowActionSparkle("Particle_zoom_4", m_bKerchiefUsed && !m_bDoorOpened);

    // Each silhouette place has two pictures: the glow while the piece is available but not yet
    // placed, and the plain one once it is placed. For the first place the cut-scene flag starts
    // the glow, for the others the pick-up does.
    SetWidgetVisible("SS1_glow", m_bTrailer2Shown && !blueBeardUsed);
    SetWidgetVisible("SS1", blueBeardUsed);
    SetWidgetVisible("SS2_glow", m_bMorvayneSilhouetteTaken && !morvayneUsed);
    SetWidgetVisible("SS2", morvayneUsed);
    SetWidgetVisible("SS3_glow", m_bPiperTaken && !piperUsed);
    SetWidgetVisible("SS3", piperUsed);
    SetWidgetVisible("SS4_glow", m_bBlackWidowTaken && !blackWidowUsed);
    SetWidgetVisible("SS4", blackWidowUsed);
    SetWidgetVisible("l_Blue_Beard_silhouette", !m_bBlueBeardSilhoutteTaken);
    SetWidgetVisible("l_intricate_key", !m_bIntricateKeyTaken);

    const TScreen_06P1* map = SceneAt<TScreen_06P1>(STATE_SCREEN_06P1);
    // Visible with exactly one flag on the route map: with none or both placed it is hidden, as it
    // is when the map scene is missing.
    SetWidgetVisible("puzzle1", map && map->IsOneFlagPlaced() && !map->AreBothFlagsPlaced());
    SetWidgetVisible("fan", !m_bFanTaken);
    SetWidgetVisible("puzzle_part", !m_bParisPuzzlePartTaken);
    SetWidgetVisible("handle", !m_bHandleClicked);
    SetWidgetVisible("no_handle", !m_bDoorHandleUsed);
    SetWidgetVisible("lace", !laceClicked);
    SetWidgetVisible("shtork_closed", !m_bLaceUsed);
    SetWidgetVisible("shtork_open", m_bLaceUsed);

    // The value is inverted: "0" lets clicks through. Both spots lie behind the fan and stay dead
    // until it is taken; the Blue Beard one goes dead again once the medallion has been used.
    SetWidgetProperty("z1_Target_code_4", "IgnoreMouseClicks", m_bFanTaken ? "0" : "1");
    const bool medallionUsed = StoryState::MarysMedallionUsed12();
    SetWidgetProperty("z1_Target_BlueBeard", "IgnoreMouseClicks", m_bFanTaken && !medallionUsed ? "0" : "1");

    SetWidgetVisible("Target_Screen_14", m_bDoorOpened);
    SetWidgetVisible("Target_Screen_06_p1", routeMap);
    // At most one city door shows, the one of the current chapter. In an even chapter all five are
    // hidden.
    for (const CityDoor& d : kCityDoors)
        SetWidgetVisible(d.widget, chapter == d.chapter);
    // Only while the door is not open, since otherwise UpdateScene controls how it looks. Map
    // stages 0 and 2 give tile 0; any other, such as 3, gives tile 1.
    if (!IsCityDoorOpen()) {
        const int stage = RouteMapStage();
        SetWidgetProperty("door_r_ani", "TileAnimFrameIndex", stage == 0 || stage == 2 ? "0" : "1");
    }
    SetWidgetVisible("Target_zoom_4", !m_bDoorOpened);
    // From stage 2 to the end of chapter 2. The opener of zoom 5 has a similar limit at chapter 4,
    // while those of zooms 6 and 7 have none here.
    SetWidgetVisible("Target_zoom_2", m_iCurState >= 2 && chapter <= 2);
    SetWidgetVisible("Target_zoom_5", m_b2CatchMorvaynePlayed && chapter <= 4);
    SetWidgetVisible("Target_zoom_6", m_b3CatchPiperPlayed);
    SetWidgetVisible("Target_zoom_7", m_b4CatchBlackWidowPlayed);
    SetWidgetVisible("l_Blue_Beard_silhouette", m_iCurState >= 2 && !m_bBlueBeardSilhoutteTaken);
    if (m_bMorvayneSilhouetteTaken)
        SetWidgetVisible("l_Morvayne_silhouette", false);
    if (m_bPiperTaken)
        SetWidgetVisible("l_Piper_silhouette", false);
    if (m_bBlackWidowTaken)
        SetWidgetVisible("l_Black_Widow_silhouette", false);
    SetWidgetVisible("l_intricate_key", m_iCurState >= 2 && !m_bIntricateKeyTaken);

    // First all four chains are shown, then those whose silhouette is placed are hidden, so the
    // order matters. With the first two placed, chains 3 and 4 remain.
    if (laceTaken)
        for (const char* w : {"layer_Olivia_ani", "layer_chain_1", "layer_chain_2", "layer_chain_3", "layer_chain_4"})
            SetWidgetVisible(w, true);
    const std::pair<const char*, bool> chains[] = {{"layer_chain_1", blueBeardUsed},
                                                   {"layer_chain_2", morvayneUsed},
                                                   {"layer_chain_3", piperUsed},
                                                   {"layer_chain_4", blackWidowUsed}};
    for (const auto& [widget, used] : chains)
        if (used)
            SetWidgetVisible(widget, false);
}

// ---- clicks ----

void TScreen_06::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();

    // Static, because the list is the same for each visit. kLace below is built on each click,
    // since it holds this and the address of a member.
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_02, "", false, true},
        {"Target_Screen_14", STATE_SCREEN_14}, {"Target_Screen_37", STATE_SCREEN_37},
        {"Target_Screen_06_p1", STATE_SCREEN_06P1}, {"Target_Screen_07", STATE_SCREEN_07},
        {"Target_Screen_15", STATE_SCREEN_15}, {"Target_Screen_20", STATE_SCREEN_20},
        {"Target_Screen_26", STATE_SCREEN_26}, {"Target_Screen_31", STATE_SCREEN_31},
    };
    const TUseSpot kLace = {
        .spot = "z3_Target_use_lace",
        .item = "inventory_lace",
        .sound = "SE_x3_tying",
        .animation = "use_lace",
        .flag = &m_bLaceUsed,
        .lineWhenNothing = "It would be more convenient if I lace them up.",
        .animationWhenNothing = "zoom_3\\click_shtork.xml",
        .beforeRefresh =
            [this] {
                // The puzzle part becomes a pickable object only through lacing, and before the
                // refresh, so that the refresh already finds it.
                AddPickableObject("z3_Paris_puzzle_part2", "inventory_Paris_puzzle_part2",
                                  LOC_GET_PICITEM("inventory_Paris_puzzle_part2", "Paris Puzzle Part 2"), "", true,
                                  false);
            }};
    if (ClickExits(kExits, name) || ClickZoomOpener(name) || UseSpot(kLace, name))
        return;
    if (name == "z1_Target_code_4") {
        Say(Line("The newest fashion of bonnet - latest trend of the season."));
        return;
    }
    if (name == "z1_Target_BlueBeard") {
        Say(Line("Hmm... a couple in front of their house. I think it is this pleasant lady I met in the "
                           "corridor with husband she talked about."));
        return;
    }
    // The handle breaks off once: the flag records it and the spot is removed. From then on the
    // hints wait for a door handle in the inventory.
    if (name == "z4_handle") {
        m_bHandleClicked = true;
        PlaySound("SE_x2h_funnel");
        Say(Line("Ouch! So old and fragile... I'd better find a replacement."));
        GameAnim::Play(kFallOff, nullptr, false);
        RemoveTargetObject("z4_handle");
        return;
    }
    if (name == "z4_Target_use_door_handle") {
        // The result depends on what the player carries and on whether the handle is fitted. An
        // empty hand gives a remark before fitting and opens the door after it; the finished
        // handle is fitted; any other item except the one without a dowel does nothing.
        if (carried.empty() && !m_bDoorHandleUsed) {
            Say(Line("If I want to go to tambour I'd better make a replacement for door handle."));
        } else if (carried.empty()) {
            m_bDoorOpened = true;
            PlaySound("SE_x2_key_window");
            GameAnim::Play(kOpenDoor, nullptr, false);
            RemoveTargetObject("z4_Target_use_door_handle");
            // The new exit is added and the old opener taken away in the same step, because the
            // door takes the place of zoom 4. UpdateParticles then shows the exit, as
            // m_bDoorOpened is already true.
            AddTargetObject("Target_Screen_14", kCursorForward);
            RemoveTargetObject("Target_zoom_4");
            CloseZoomWithTail(4);
            UpdateParticles();
        } else if (carried == "inventory_handle_without_dowel") {
            Say(Line("Without dowel - I could not rotate it to open door. I'd better find a dowel and "
                               "assemble a door handle with it."));
        } else if (carried == "inventory_door_handle") {
            m_bDoorHandleUsed = true;
            GameAnim::Play(kUseDoorHandle, nullptr, false);
            ConsumeCarriedItem("inventory_door_handle");
            PlaySound("SE_x3_tying");
            // The spot stays, with the hand: the next click opens the door.
            RemoveTargetObject("z4_Target_use_door_handle");
            AddTargetObject("z4_Target_use_door_handle", kCursorHand);
        }
        return;
    }
}

void TScreen_06::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    // The widget may be null; the name stored in the object then serves instead.
    const std::string name = widget ? widget->GetName() : object.widgetName;
    GameApp* app = App();
    if (name == "z1_fan") {
        // The two spots are added here, but they react only after the flag below is set and
        // UpdateParticles has switched their clicks on.
        AddTargetObject("z1_Target_code_4", kCursorUse);
        AddTargetObject("z1_Target_BlueBeard", kCursorUse);
        if (app)
            app->AddJournalTask("task_loc_06_bonnet_code_4");
        m_bFanTaken = true;
        UpdateParticles();
    } else if (name == "z2_Blue_Beard_silhouette") {
        m_bBlueBeardSilhoutteTaken = true;
        UpdateParticles();
    } else if (name == "z2_intricate_key") {
        m_bIntricateKeyTaken = true;
        CloseZoomWithTail(2);
        RemoveTargetObject("Target_zoom_2");
        UpdateParticles();
    } else if (name == "z3_Paris_puzzle_part2") {
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        m_bParisPuzzlePartTaken = true;
        UpdateParticles();
    } else if (name == "z5_Morvayne_silhouette") {
        CloseZoomWithTail(5);
        RemoveTargetObject("Target_zoom_5");
        m_bMorvayneSilhouetteTaken = true;
        UpdateParticles();
    } else if (name == "z6_Piper_silhouette") {
        CloseZoomWithTail(6);
        RemoveTargetObject("Target_zoom_6");
        m_bPiperTaken = true;
        UpdateParticles();
    } else if (name == "z7_Black_Widow_silhouette") {
        CloseZoomWithTail(7);
        RemoveTargetObject("Target_zoom_7");
        m_bBlackWidowTaken = true;
        UpdateParticles();
    }
    // Called for every pick-up, named above or not, and last, so the base class sees the flags
    // already changed.
    TChapterScene::OnPickableObjectPicked(widget, object);
}

// Only the door whose stage was unlocked last responds. With m_iDoorToCityOpened at 4, hovering
// over Target_Screen_15 sends the spring towards 1; the other doors leave it alone.
void TScreen_06::OnTargetObjectMouseEnter(hxCallbackArgs* args)
{
    auto* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    if (w)
        for (const CityDoor& d : kCityDoors)
            if (w->GetName() == d.widget && m_iDoorToCityOpened == d.stage)
                m_doorSpring.target = 1.0f;
    TChapterScene::OnTargetObjectMouseEnter(args);
}

// Uses the same test as entering, so the door that was swung open is the one that swings back. The
// spring turns round from where it is, even halfway.
void TScreen_06::OnTargetObjectMouseLeave(hxCallbackArgs* args)
{
    auto* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    if (w)
        for (const CityDoor& d : kCityDoors)
            if (w->GetName() == d.widget && m_iDoorToCityOpened == d.stage)
                m_doorSpring.target = 0.0f;
    TChapterScene::OnTargetObjectMouseLeave(args);
}

// ---- hints and pending work ----

const char* TScreen_06::FirstOpenAction() const
{
    if (!m_bFanTaken)
        return "Target_zoom_1";
    if (m_iCurState >= 2 && !m_bBlueBeardSilhoutteTaken)
        return "Target_zoom_2";
    if (m_bBlueBeardSilhoutteTaken && !m_bIntricateKeyTaken)
        return "Target_zoom_2";
    // Work that needs an item counts only when the item is in the inventory. Without the lace this
    // step is passed over, and the hint can lead to another place where something can be done.
    if (m_bKerchiefUsed && !m_bLaceUsed && HasItem("inventory_lace"))
        return "Target_zoom_3";
    if (m_bLaceUsed && !m_bParisPuzzlePartTaken)
        return "Target_zoom_3";
    // The broken handle is not offered before the Blue Beard cut-scene has been shown, although
    // zoom 4 itself can be hinted at from inside as soon as it is open.
    if (m_bKerchiefUsed && !m_bHandleClicked && m_bTrailer2Shown)
        return "Target_zoom_4";
    if (m_bHandleClicked && !m_bDoorHandleUsed && HasItem("inventory_door_handle"))
        return "Target_zoom_4";
    if (m_bDoorHandleUsed && !m_bDoorOpened)
        return "Target_zoom_4";
    // A catch still to play counts as played: it runs again on the next entry, and a player
    // who left while it ran must be sent back here for the silhouette it leaves.
    if ((m_b2CatchMorvaynePlayed || StoryState::Trailer1Played18()) && !m_bMorvayneSilhouetteTaken)
        return "Target_zoom_5";
    if ((m_b3CatchPiperPlayed || StoryState::LuringPipeUsed21()) && !m_bPiperTaken)
        return "Target_zoom_6";
    if ((m_b4CatchBlackWidowPlayed || StoryState::Trailer1Played30()) && !m_bBlackWidowTaken)
        return "Target_zoom_7";
    return nullptr;
}

// Looks from the inside out: a pick-up in reach, then the open zoom, then the vestibule, then the
// rooms behind its doors. False does not mean that no hint was given: the vestibule and door cases
// point at a widget and still return false.
bool TScreen_06::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (m_bFanTaken)
            return HintToZoomClose();
        return false;
    }
    if (m_bZoom2) {
        // What remains here is a pick-up, and HintAtPickableObject has already been tried, so
        // there is no other spot to point at.
        if (!m_bBlueBeardSilhoutteTaken || !m_bIntricateKeyTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom3) {
        if (!m_bLaceUsed && HasItem("inventory_lace"))
            return HintToWidget("z3_Target_use_lace");
        if (m_bLaceUsed && !m_bParisPuzzlePartTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom4) {
        if (!m_bHandleClicked)
            return HintToWidget("z4_handle");
        if (!m_bDoorHandleUsed && HasItem("inventory_door_handle"))
            return HintToWidget("z4_Target_use_door_handle");
        if (m_bDoorHandleUsed && !m_bDoorOpened)
            return HintToWidget("z4_Target_use_door_handle");
        // Reached when the door is open or the handle has still to be found elsewhere. In both
        // cases nothing can be done in this zoom, so the hint is to close it.
        return HintToZoomClose();
    }
    const std::pair<bool, bool> silhouettes[] = {
        {m_bZoom5, m_bMorvayneSilhouetteTaken}, {m_bZoom6, m_bPiperTaken}, {m_bZoom7, m_bBlackWidowTaken}};
    for (const auto& [open, taken] : silhouettes)
        if (open)
            return taken ? HintToZoomClose() : true;

    if (const char* action = FirstOpenAction()) {
        HintToWidget(action);
        return false;
    }
    struct Way {
        bool open;
        int state;
        const char* widget;
    };
    // Null outside the odd chapters 1 to 9. The last row then gets open = false and harmless
    // fillers, and the loop skips it before using them.
    const CityDoor* city = CityDoorOfChapter(Chapter());
    const Way ways[] = {
        {true, STATE_SCREEN_37, "Target_Screen_37"},
        {m_bDoorOpened, STATE_SCREEN_14, "Target_Screen_14"},
        {IsRouteMapDoorOpen(), STATE_SCREEN_06P1, "Target_Screen_06_p1"},
        {city != nullptr, city ? city->state : 0, city ? city->widget : ""},
    };
    // The first open way with work behind it wins, so the order of the rows is the order of
    // preference. A closed way is not searched at all.
    for (const Way& w : ways)
        if (w.open && HasPendingBehind(w.state)) {
            HintToWidget(w.widget);
            return false;
        }
    HintNothingToDo();
    return false;
}

bool TScreen_06::HasOwnPendingActions()
{
    return FirstOpenAction() != nullptr;
}

// Lists the states that can be reached right now. The route map and a city door never appear
// together, because one needs an even chapter and the other an odd one.
std::vector<int> TScreen_06::OpenExits()
{
    std::vector<int> exits = {STATE_SCREEN_37};
    if (m_bDoorOpened)
        exits.push_back(STATE_SCREEN_14);
    if (IsRouteMapDoorOpen())
        exits.push_back(STATE_SCREEN_06P1);
    exits.push_back(STATE_SCREEN_02);
    if (const CityDoor* city = CityDoorOfChapter(Chapter()))
        exits.push_back(city->state);
    return exits;
}

// Adds this room and all that can be reached from it to visited, going from scene to scene.
void TScreen_06::CollectScreens(std::vector<int>& visited)
{
    if (std::find(visited.begin(), visited.end(), kKey06) != visited.end())
        return;
    // Marked before going on to the neighbours. They may lead back here, and the test above then
    // ends the walk instead of letting it circle for ever.
    visited.push_back(kKey06);
    GameApp* app = App();
    if (!app)
        return;
    // A state without a scene is passed over. The list is shared by reference, so each neighbour
    // sees what the earlier ones have already added.
    auto collect = [&](int state) {
        if (THiddenObjectGame* scene = app->GetScene(state))
            scene->CollectScreens(visited);
    };
    collect(STATE_SCREEN_37);
    if (m_bDoorOpened)
        collect(STATE_SCREEN_14);
    if (IsRouteMapDoorOpen())
        collect(STATE_SCREEN_06P1);
    else if (const CityDoor* city = CityDoorOfChapter(Chapter()))
        collect(city->state);
    // Not in the moment before the villain cut-scene.
    if (!(m_iCurState == 1 && StoryState::Trailer1Shown12()))
        collect(STATE_SCREEN_02);
}

// Each call makes a new scene and hands it over as a plain pointer, so the caller is responsible
// for its lifetime.
THiddenObjectGame* NewScreen_06()
{
    return new TScreen_06();
}
