// TScreen_25: the dark train car. The lens shows the ghosts and the wall plate; the plate
// opened and taken, the lever lights the car; then the grandma's cut-scene, the cat's corner
// and the code grate in any order, and the ladder to the castle's car.
#include "scenes/salon/Screen_25.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"

namespace {

// No ambient track is named here because SelectSceneAmbience picks one on each entry by whether
// the train is moving.
const TSceneInfo kInfo25 = {.number = "25",
                          .stateId = STATE_SCREEN_25,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_25\\",
                          .outerElement = "Screen_25State",
                          .innerElement = "Screen_25State",
                          .sceneKey = 125};

constexpr const char* kPlate = "inventory_plate";
constexpr const char* kMilk = "inventory_milk";
constexpr const char* kBroom = "inventory_broom2";
constexpr const char* kCodeTask25 = "task_loc_14_second_floor_code";
// Common start of the four wheel spots' names. kWheelSpotLength has to equal its length, 22
// characters, because ClickCodeWheel cuts the wheel's number off right behind it.
constexpr const char* kWheelSpot25 = "z2_Target_code_number_";
constexpr size_t kWheelSpotLength = 22;
// Positions 0, 7, 6, 8 show 1879.
constexpr int kCode[TScreen_25::kWheels] = {0, 7, 6, 8};

} // namespace

TScreen_25::TScreen_25() : TSalonLocation(kInfo25)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bPlateUsed", m_bPlateUsed);
    SaveBool("m_bMilkUsed", m_bMilkUsed);
    SaveBool("m_bMilkTaken", m_bMilkTaken);
    SaveBool("m_bSSUsed", m_bSSUsed);
    SaveBool("m_bOpenPlatePlayed", m_bOpenPlatePlayed);
    SaveBool("m_bLightUpCarPlayed", m_bLightUpCarPlayed);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bHamelinPuzzlePartTaken", m_bHamelinPuzzlePartTaken);
    // A wheel names a frame of its picture strip: a damaged save's position comes back onto it.
    SaveInt("m_iCodeNumber0", m_iCodeNumber[0], 0, kWheelPositions - 1, TOutOfRange::Wrap);
    SaveInt("m_iCodeNumber1", m_iCodeNumber[1], 0, kWheelPositions - 1, TOutOfRange::Wrap);
    SaveInt("m_iCodeNumber2", m_iCodeNumber[2], 0, kWheelPositions - 1, TOutOfRange::Wrap);
    SaveInt("m_iCodeNumber3", m_iCodeNumber[3], 0, kWheelPositions - 1, TOutOfRange::Wrap);
    SaveBool("m_bRuchkaClicked", m_bRuchkaClicked);
    SaveBool("m_bBroom2Used", m_bBroom2Used);
    SaveBool("m_bUseBroomClicked", m_bUseBroomClicked);
    SaveBool("m_bGrateOpened", m_bGrateOpened);
    SaveBool("m_bBroomTaken", m_bBroomTaken);

    // Files are listed with their zoom folder, but PlaySavedAnimation is later given the bare
    // name: "z1_use_plate" plays zoom_1\z1_use_plate.xml. A step that must wait for a picture to
    // finish belongs in the handler given here, not in the click that starts the animation.
    SaveAnimation("loop_light.xml", nullptr);
    SaveAnimation("loop_cat.xml", nullptr);
    SaveAnimation("loop_Grandma.xml", nullptr);
    // The lens click puts on track 9 for the ghosts; the end of their animation brings track 1
    // back.
    SaveAnimation("use_SS.xml", [this] { SelectMusicTrack1(); });
    SaveAnimation("open_plate.xml", [this] { OnOpenPlateEnd(); });
    SaveAnimation("light_up_car.xml", [this] { OnLightUpCarEnd(); });
    SaveAnimation("fall_rope.xml", nullptr);
    SaveAnimation("halfopen_second_floor.xml", nullptr);
    SaveAnimation("open_ladder.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_plate.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_milk.xml", [this] { OnUseMilkEnd(); });
    SaveAnimation("zoom_2\\z2_open_grate.xml", nullptr);
    SaveAnimation("zoom_2\\z2_open.xml", [this] { OnZ2OpenEnd(); });

    DefineZoom(1, m_bZoom1, 760, 590);
    DefineZoom(2, m_bZoom2, 440, 410);
    CreateTrailer("screen\\Trailer_25_Target_Grandma_1", 1);

    DealsIn("inventory_wax", "Wax");
    DealsIn(kPlate, "Plate");
    DealsIn(kMilk, "Milk");
    DealsIn(kBroom, "Broom");
}

// ---- entering ----

void TScreen_25::RegisterObjects()
{
    // Lists just the spots that exist from the start. Target_click, the zoom openers,
    // Target_Grandma, z2_Target_click_ruchka, Target_use_broom and Target_Screen_36 are added by
    // the steps that unlock them.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"z1_Target_use_plate", kCursorUse},
        {"z2_Target_code_number_1", kCursorUse},
        {"z2_Target_code_number_2", kCursorUse},
        {"z2_Target_code_number_3", kCursorUse},
        {"z2_Target_code_number_4", kCursorUse},
        {"z2_Target_grate", kCursorUse},
        {"Target_use_SS", kCursorUse},
        {"Target_dark", kCursorArrow},
        {"Target_dark2", kCursorArrow},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
    AddPickableObject("milk", kMilk, LocGetInventory("Milk"), "Particle_milk", true, false);
}

void TScreen_25::RestoreScene()
{
    GameApp* app = App();
    // A tester profile is handed what the story gives elsewhere: the lens for the ghosts, and the
    // journal task without which ClickCodeWheel does not open the grate.
    if (app && IsTesterProfile()) {
        app->SetHasLens(true);
        AddJournalTask(kCodeTask25);
    }
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
}

void TScreen_25::SelectSceneAmbience()
{
    GameApp* app = App();
    // The moving-train loop is started here and is not among the saved animations, so each entry
    // decides afresh whether it runs, together with the matching track.
    if (app && app->IsTrainMoving()) {
        SelectAmbientTrack(2);
        PlaySceneAnimation("loop_train.xml", nullptr, true);
    } else {
        SelectAmbientTrack(1);
    }
}

void TScreen_25::OnSceneEnterComplete()
{
    // Saved while the grandma spoke: she speaks again, so the journal task and the flag
    // the train reads still follow.
    if (m_bTrailer1Playing && !m_bTrailer1Played)
        StartGrandmaCutScene();
}

// ---- the view ----

void TScreen_25::UpdateSceneParticles()
{
    // Derives the picture from the saved flags and the train's state, so the click handlers set
    // their flags first and call UpdateParticles afterwards.
    GameApp* app = App();
    const bool moving = app && app->IsTrainMoving();
    ShowActionSparkle("Particle_zoom_1", m_bLightUpCarPlayed && !m_bHamelinPuzzlePartTaken);
    ShowActionSparkle("Particle_zoom_2", m_bLightUpCarPlayed && !m_bRuchkaClicked);
    ShowActionSparkle("Particle_click", m_bSSUsed && !m_bLightUpCarPlayed);
    ShowActionSparkle("Particle_use_broom", m_bRuchkaClicked && !m_bBroom2Used);
    SetWidgetVisible("back_ani1", moving);
    SetWidgetProperty("z1_cat_mask", "Color", m_bHamelinPuzzlePartTaken ? "0xFFffFFff" : "0");
    // The part ignores clicks until the milk is used, so it cannot be taken while the cat is still
    // in the corner.
    SetWidgetProperty("z1_Hamelin_puzzle_part", "IgnoreMouseClicks", m_bMilkUsed ? "0" : "1");
    SetWidgetVisible("Target_use_SS", !m_bSSUsed);
    SetWidgetVisible("Target_use_broom", m_bRuchkaClicked && !m_bUseBroomClicked);
    SetWidgetVisible("Grandma", !m_bTrailer1Played);
    SetWidgetProperty("z2_Target_grate", "IgnoreMouseClicks", IsCodeCorrect() ? "1" : "0");
    // Wheel k is drawn by widget k + 1, and its position is directly the frame index. The digit
    // shown is the position plus one: position 7 is frame 7 and shows 8.
    for (int k = 0; k < kWheels; ++k)
        SetWidgetProperty("z2_code_number_" + std::to_string(k + 1), "TileAnimFrameIndex",
                          std::to_string(m_iCodeNumber[k]));
    // There is no branch that hides the plate: until it is used, its visibility stays as the scene
    // has it.
    if (m_bPlateUsed)
        SetWidgetVisible("plate", true);
    SetWidgetVisible("cat", !m_bMilkUsed);
    if (m_bMilkUsed)
        SetWidgetVisible("cat4", true);
    // Target_dark gives way to Target_dark2 once the lens is used. The car is as dark as before,
    // but the spoken line now points at the wall plate and the lever.
    SetWidgetVisible("Target_dark", !m_bSSUsed);
    if (m_bSSUsed)
        SetWidgetVisible("Target_dark2", true);
}

bool TScreen_25::IsCodeCorrect() const
{
    // Compares positions, not digits. Fresh wheels {0, 0, 0, 0} show 1111 and agree with the code
    // in the first wheel only.
    for (int k = 0; k < kWheels; ++k)
        if (m_iCodeNumber[k] != kCode[k])
            return false;
    return true;
}

bool TScreen_25::CodeLearned() const
{
    // This story flag steers the hints and the pending-work test. ClickCodeWheel does not ask it;
    // it looks for the journal task kCodeTask25.
    return StoryState::SS2Used14();
}

std::string TScreen_25::GetClueKey()
{
    // The clue is offered only in front of the unsolved wheels; with zoom 2 closed or the code
    // set, the key is empty.
    return m_bZoom2 && !IsCodeCorrect() ? kCodeTask25 : "";
}

// ---- hot spots ----

void TScreen_25::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_14, "", true, true},
        {"Target_Screen_36", STATE_SCREEN_36, "", true, true},
    };
    // Exits and zoom openers use up the click first, so the chain below deals only with spots that
    // act inside this scene.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "Target_dark") {
        Say(Line("Too dark. I'd better find a way to light up the car."));
    } else if (name == "Target_dark2") {
        Say(Line("Too dark. A ghost was showing on a wall plate - maybe there is a lever for opening windows and "
                 "lighting up a car?"));
    } else if (name == "z1_Target_use_plate") {
        ClickCatCorner();
    } else if (name == "Target_use_SS") {
        // Only a click made with the lens goes on; with another result no flag or hot spot changes
        // here.
        if (ClickSecondSight() != TLensClick::Lens)
            return;
        m_bSSUsed = true;
        Say(Line("How many ghosts. Poor lost souls... Wait a minute, one of them wants to show me something there - "
                 "behind the wall plate."));
        PlaySound("SE_x0_mystichit");
        SelectMusicTrack(9);
        LetGoOfCarriedItem();
        // The lens spot is exchanged for Target_click in the same step, so the wall plate can be
        // clicked from now on.
        RemoveTargetObject(name);
        AddTargetObject("Target_click", kCursorUse);
        PlaySavedAnimation("use_SS");
        UpdateParticles();
    } else if (name == "Target_click") {
        // One spot serves two clicks: the first opens the wall plate, the second pulls the lever,
        // and only then is the spot removed. The saved flag tells them apart, so a game loaded
        // between the two goes on at the lever.
        if (!m_bOpenPlatePlayed) {
            m_bOpenPlatePlayed = true;
            PlaySavedAnimation("open_plate");
            PlaySound("SE_s25_openplate");
        } else {
            // Set when the animation starts, not when it ends. The zoom sparkles follow this flag
            // at once, while the zoom spots themselves arrive in OnLightUpCarEnd.
            m_bLightUpCarPlayed = true;
            PlaySavedAnimation("light_up_car");
            RemoveTargetObject(name);
        }
        UpdateParticles();
    } else if (name == "Target_Grandma") {
        StartGrandmaCutScene();
    } else if (name == "z2_Target_grate") {
        PlaySound("SE_s25z2_clickgate");
        Say(Line("Locked. I'd better enter a correct code to open it."));
        PlaySceneAnimation("zoom_2\\z2_click_gate.xml", nullptr, false);
    } else if (name.find(kWheelSpot25) != std::string::npos) {
        ClickCodeWheel(name);
    } else if (name == "z2_Target_click_ruchka") {
        PlaySound("SE_s25z2_open");
        // Marks the handle as used right away; closing the zoom and adding the rope spot wait for
        // OnZ2OpenEnd.
        m_bRuchkaClicked = true;
        PlaySavedAnimation("z2_open");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "Target_use_broom") {
        ClickLadderRope();
    }
}

void TScreen_25::ClickCatCorner()
{
    // The answer depends on what is carried: an empty hand gets a spoken line, the plate goes
    // down, the milk is poured on the plate, and another item has no effect.
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        if (!m_bPlateUsed) {
            PlaySound("SE_s25_clickcat");
            Say(Line("Whos eyes are glowing in darkness? Maybe I could lure out this 'monster' somehow?"));
            PlaySceneAnimation("zoom_1\\z1_click_cat.xml", nullptr, false);
        } else {
            Say(Line("Milk - is perfect thing for luring 'shadow monsters'."));
        }
    } else if (carried == kPlate) {
        PlaySound("SE_s25_clickcat");
        m_bPlateUsed = true;
        PlaySavedAnimation("z1_use_plate");
        ConsumeCarriedItem(kPlate);
        UpdateParticles();
    } else if (carried == kMilk) {
        // Milk before the plate is refused, and the early return leaves it in the player's hand
        // because ConsumeCarriedItem is not reached.
        if (!m_bPlateUsed) {
            Say(Line("I'd better put a plate to pour in this tasty milk."));
            return;
        }
        PlaySound("SE_s25z1_usemilk");
        m_bMilkUsed = true;
        PlaySavedAnimation("z1_use_milk");
        ConsumeCarriedItem(kMilk);
        // The spot had to outlive the plate because the milk goes to the same place. After the
        // milk it has no further use, and the puzzle part takes its place in OnUseMilkEnd.
        RemoveTargetObject("z1_Target_use_plate");
        UpdateParticles();
    }
}

void TScreen_25::ClickCodeWheel(const std::string& name)
{
    // The caller has already found the prefix in the name, so the position is valid.
    // "z2_Target_code_number_3" leaves "3", which becomes wheel index 2.
    const size_t at = name.find(kWheelSpot25);
    const std::string number = name.substr(at + kWheelSpotLength);
    // Only "…_1" to "…_4" name a wheel.
    if (number.size() != 1 || number[0] < '1' || number[0] > '0' + kWheels)
        return;
    const int k = number[0] - '1';
    GameApp* app = App();
    // Without the journal task the wheels still turn, but even the right digits do not open the
    // grate. The test is made on each click, after the wheel has turned.
    const bool learned = app && app->HasJournalTask(kCodeTask25);
    if (!learned)
        Say(Line("I'd better find out what's the code if I want to enter it correctly."));
    // A wheel turns forward only, and 8 wraps to 0. From fresh wheels the code {0, 7, 6, 8} takes
    // 0 + 7 + 6 + 8 = 21 clicks; one click too many on a wheel costs eight more to come round
    // again.
    m_iCodeNumber[k] = (m_iCodeNumber[k] + 1) % kWheelPositions;
    PlaySound("SE_s25z2_code");
    if (learned && IsCodeCorrect()) {
        m_bGrateOpened = true;
        PlaySound("SE_s25z2_clickgate");
        PlaySavedAnimation("z2_open_grate");
        AddTargetObject("z2_Target_click_ruchka", kCursorUse);
        RemoveTargetObject("z2_Target_grate");
        AddPickableObject("z2_broom", kBroom, LocGetInventory("Broom"), "", true, false);
        // The wheels must stop turning here. The view, the hints and GrateWorkOpen take
        // IsCodeCorrect as the sign that the grate is solved, and another turn would make it false
        // again.
        for (int w = 1; w <= kWheels; ++w)
            RemoveTargetObject(kWheelSpot25 + std::to_string(w));
    }
    UpdateParticles();
}

void TScreen_25::ClickLadderRope()
{
    const std::string carried = CarriedItem();
    if (carried.empty()) {
        // The rope takes two steps: the broom brings it down and sets m_bBroom2Used, then an
        // empty-handed click opens the ladder. Before the first step an empty hand only gets the
        // spoken line.
        if (!m_bBroom2Used) {
            Say(Line("Jammed! It is too high to be pulled by bare hands. Maybe, I could catch a rope and make it fall "
                     "down with something long enough?"));
            return;
        }
        PlaySound("SE_s25_openladder");
        m_bUseBroomClicked = true;
        PlaySavedAnimation("open_ladder");
        // The way up exists from this moment; OpenExits follows m_bUseBroomClicked and so agrees
        // with the spot.
        AddTargetObject("Target_Screen_36", kCursorForward);
        RemoveTargetObject("Target_use_broom");
        UpdateParticles();
    } else if (carried == kBroom) {
        PlaySound("SE_s25_fallrope");
        m_bBroom2Used = true;
        PlaySavedAnimation("fall_rope");
        ConsumeCarriedItem(kBroom);
        UpdateParticles();
    }
}

void TScreen_25::StartGrandmaCutScene()
{
    GameAnim::Stop(SceneFile("loop_Grandma.xml"));
    // Set before the cut-scene starts, so a game saved while it runs is recognised by
    // OnSceneEnterComplete, which calls this method again.
    m_bTrailer1Playing = true;
    RemoveTargetObject("Target_Grandma");
    StartCutScene(Trailer(1), [this] { OnTrailer1End(); }, 1);
}

void TScreen_25::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    // Stays true for the pickups that change a flag here. Others, such as take_plate, leave the
    // view alone.
    bool refresh = true;
    if (name == "milk") {
        m_bMilkTaken = true;
    } else if (name == "z1_Hamelin_puzzle_part") {
        m_bHamelinPuzzlePartTaken = true;
        // The part is the last thing to do in the cat's corner, so the zoom closes and its opener
        // goes for good.
        CloseZoomWithTail(1);
        RemoveTargetObject("Target_zoom_1");
    } else if (name == "z2_broom") {
        m_bBroomTaken = true;
    } else {
        refresh = false;
    }
    if (refresh)
        UpdateParticles();
    // The base handles every pickup, including names not known above, after this scene's flags are
    // up to date.
    TSalonLocation::OnPickableObjectPicked(widget, object);
}

// ---- animation and cut-scene ends ----

void TScreen_25::SelectMusicTrack1()
{
    SelectMusicTrack(1);
}

void TScreen_25::OnOpenPlateEnd()
{
    Say(Line("A lever under this protective plate must be the one which opens the blinds to dispel the darkness and "
             "light up the car."));
    // The plate is registered and picked in one go, so it reaches the player without a click of
    // its own. It is the item the cat's corner asks for.
    AddPickableObject("take_plate", kPlate, LocGetInventory("Plate"), "Particle_milk", true, false);
    PickObject("take_plate");
}

void TScreen_25::OnLightUpCarEnd()
{
    PlaySavedAnimation("loop_light", true);
    PlaySavedAnimation("loop_cat", true);
    PlaySavedAnimation("loop_Grandma", true);
    // The lit car's spots arrive together, and the dark ones go, only after the light animation
    // has ended. The loops started above carry the room from here on.
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    AddTargetObject("Target_Grandma", kCursorUse);
    RemoveTargetObject("Target_dark");
    RemoveTargetObject("Target_dark2");
}

void TScreen_25::OnUseMilkEnd()
{
    // Registered at the end of the milk animation, so the part becomes an item to pick up only
    // after that has played.
    AddPickableObject("z1_Hamelin_puzzle_part", "inventory_Hamelin_puzzle_part2", LocGetInventory("Hamelin Puzzle"),
                      "z1_Particle_medallion", true, false);
}

void TScreen_25::OnZ2OpenEnd()
{
    CloseZoomWithTail(2);
    RemoveTargetObject("Target_zoom_2");
    PlaySavedAnimation("halfopen_second_floor");
    AddTargetObject("Target_use_broom", kCursorUse);
}

void TScreen_25::OnTrailer1End()
{
    AddJournalTask("task_loc_25_about_Piper_grandma");
    ShowHud();
    // m_bTrailer1Playing is not cleared here, so it means "started". Only both flags together tell
    // a finished cut-scene from one that was interrupted.
    m_bTrailer1Played = true;
    UpdateParticles();
}

// ---- hints and pending work ----

bool TScreen_25::CatCornerWorkOpen() const
{
    // An item step counts only while its item is in the inventory. With the plate down and no milk
    // at hand this is false, and the hint looks elsewhere; after the milk, the waiting part counts
    // without an item.
    return (!m_bPlateUsed && HasItem(kPlate)) || (m_bPlateUsed && !m_bMilkUsed && HasItem(kMilk)) ||
           (m_bMilkUsed && !m_bHamelinPuzzlePartTaken);
}

bool TScreen_25::GrateWorkOpen() const
{
    // Two stages: setting the code, which counts once it has been learned, and then clicking the
    // handle behind the opened grate.
    return (CodeLearned() && !IsCodeCorrect()) || (IsCodeCorrect() && !m_bRuchkaClicked);
}

bool TScreen_25::MakeHint()
{
    // The order is the rule: pickable objects first, then the open zoom, then the main view in
    // story order, and last the zoom openers and the ladder. An open zoom does not fall through to
    // the main view; without work in it, the hint points at closing it.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if ((!m_bPlateUsed && HasItem(kPlate)) || (m_bPlateUsed && !m_bMilkUsed && HasItem(kMilk)))
            return HintToWidget("z1_Target_use_plate");
        if (m_bMilkUsed && !m_bHamelinPuzzlePartTaken)
            return true;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (CodeLearned() && !IsCodeCorrect()) {
            Say(Line("The right code is 1879..."));
            // The first wheel that does not show its digit yet.
            for (int k = 0; k < kWheels; ++k)
                if (m_iCodeNumber[k] != kCode[k])
                    return HintToWidget(kWheelSpot25 + std::to_string(k + 1));
            return HintToWidget("z2_code_number_2");
        }
        if (IsCodeCorrect() && !m_bRuchkaClicked)
            return HintToWidget("z2_Target_click_ruchka");
        return HintToZoomClose();
    }
    if (!m_bMilkTaken)
        return true;
    if (!m_bSSUsed)
        return HintSecondSight("Target_use_SS", true);
    if ((m_bSSUsed && !m_bOpenPlatePlayed) || (m_bOpenPlatePlayed && !m_bLightUpCarPlayed))
        return HintToWidget("Target_click");
    // Asks whether the cut-scene has started, not whether it has ended, because
    // StartGrandmaCutScene removes Target_Grandma and there is nothing left to point at.
    if (m_bLightUpCarPlayed && !m_bTrailer1Playing)
        return HintToWidget("Target_Grandma");
    if ((m_bRuchkaClicked && !m_bBroom2Used && HasItem(kBroom)) || (m_bBroom2Used && !m_bUseBroomClicked))
        return HintToWidget("Target_use_broom");
    if (CatCornerWorkOpen())
        HintToWidget("Target_zoom_1");
    else if (GrateWorkOpen())
        HintToWidget("Target_zoom_2");
    else if (m_bUseBroomClicked && HasPendingBehind(STATE_SCREEN_36))
        HintToWidget("Target_Screen_36");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_25::HasOwnPendingActions()
{
    // These are the conditions MakeHint goes through. A step added to one has to be added to the
    // other, or the hints and the pending-work test disagree about whether this car is finished.
    return !m_bMilkTaken || !m_bSSUsed || (m_bSSUsed && !m_bOpenPlatePlayed) ||
           (m_bOpenPlatePlayed && !m_bLightUpCarPlayed) || (m_bLightUpCarPlayed && !m_bTrailer1Playing) ||
           (m_bRuchkaClicked && !m_bBroom2Used && HasItem(kBroom)) || (m_bBroom2Used && !m_bUseBroomClicked) ||
           CatCornerWorkOpen() || GrateWorkOpen();
}

std::vector<int> TScreen_25::OpenExits()
{
    if (m_bUseBroomClicked)
        return {STATE_SCREEN_36, STATE_SCREEN_14};
    return {STATE_SCREEN_14};
}

THiddenObjectGame* NewScreen_25()
{
    return new TScreen_25();
}
