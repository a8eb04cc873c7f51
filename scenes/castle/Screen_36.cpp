// TScreen_36: the upper floor of the grandmother's carriage. Each hiding place opens once;
// drawer 3 gives the turnwheel for the safe. A door-pattern part is picked up from its place
// as a picture on the cursor and set into the door with its own animation; with all seven
// in place the door opens on the cut-scene, whose end gives the Prague puzzle part.
#include "scenes/castle/Screen_36.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "studio/hxWidget.h"

namespace {

// Runs a location where hiding places are opened, a wheel is used on the safe and seven parts are
// carried to a door. Clicks arrive in OnTargetObjectClick, which sets a saved flag, plays the
// matching animation and refreshes the view; the flags then drive the sparkles, the hints and what
// still counts as pending. The chain to the end is fixed: all parts set, a further click on the
// door, a click on the trailer spot, and OnTrailer1End. A carried part is known only from the
// picture on the cursor, which UpdateDoorPattern checks every frame.
const TSceneInfo kInfo36 = {.number = "36",
                          .stateId = STATE_SCREEN_36,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_36\\",
                          .outerElement = "Screen_36State",
                          .innerElement = "Screen_36State",
                          .sceneKey = 136,
                          .musicTrack = 5,
                          .ambientTrack = 1};

constexpr const char* kPraguePart = "inventory_Prague_puzzle_part2";
constexpr const char* kTurnwheel = "u_safe_handle";

constexpr const char* kDrawer1Line = "Nothing useful here.";
constexpr const char* kDrawer4Line = "Nothing of interest here.";
constexpr const char* kSafeLine = "Could not open the safe without a turnwheel - it must be somewhere nearby.";
constexpr const char* kDoorLine =
    "Pattern on the door seems incomplete. Some parts are still missing. I think I could find them nearby.";
constexpr const char* kAfterLine = "Master Ostrevan would be pleased when I'll find Black Widow in Prague and find a way "
                                   "to bring villain back to this train.";

// Widget "P3" is part 3 at its place in the room and "U3" is the picture of the same part for the
// cursor; the two helpers keep the numbering equal.
std::string PartWidget36(int n)
{
    return "P" + std::to_string(n);
}

std::string PictureWidget(int n)
{
    return "U" + std::to_string(n);
}

} // namespace

TScreen_36::TScreen_36() : TLocationScene(kInfo36)
{
    SaveBool("m_bSafeHandleUsed", m_bSafeHandleUsed);
    SaveBool("m_bCurtainClicked", m_bCurtainClicked);
    SaveBool("m_bD1Clicked", m_bD1Clicked);
    SaveBool("m_bD2Clicked", m_bD2Clicked);
    SaveBool("m_bD3Clicked", m_bD3Clicked);
    SaveBool("m_bD4Clicked", m_bD4Clicked);
    SaveBool("m_bPanClicked", m_bPanClicked);
    SaveBool("m_bNoCoverClicked", m_bNoCoverClicked);
    SaveBool("m_bPillowClicked", m_bPillowClicked);
    SaveBool("m_bTrailer1Playing", m_bTrailer1Playing);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bDoorOpened", m_bDoorOpened);
    static const char* const kPartNames[kDoorParts] = {"m_bPSet0", "m_bPSet1", "m_bPSet2", "m_bPSet3",
                                                       "m_bPSet4", "m_bPSet5", "m_bPSet6"};
    // Flag index 0 belongs to part 1, so code working with part numbers uses n - 1.
    for (int i = 0; i < kDoorParts; ++i)
        SaveBool(kPartNames[i], m_bPSet[i]);

    // PlaySavedAnimation is later called with these names without ".xml". A hiding place uses its
    // spot name for this, so a new row in kHidingPlaces needs its animation here as well.
    for (const char* anim : {"click_d1.xml", "click_d2.xml", "click_d3.xml", "click_d4.xml", "click_curtain.xml",
                             "click_pan.xml", "click_no_cover.xml", "click_pillow.xml", "use_safe_handle.xml", "u1.xml",
                             "u2.xml", "u3.xml", "u4.xml", "u5.xml", "u6.xml", "u7.xml", "door_open.xml"})
        SaveAnimation(anim, nullptr);

    m_pTrailer1 = CreateTrailer("screen\\Trailer_36_2floorPrague", 1);
    DealsIn("inventory_Blue_Beard_silhouette", "Blue Beard Silhouette");
}

// Turns "U3" into 3, while "U0", "U8" and "U12" give 0. Callers use the result minus one as an
// index into m_bPSet, so the range check here is what keeps that index valid.
int TScreen_36::CarriedPartOf(const std::string& widgetName)
{
    // "U" and one digit: a name is outside input, so only the door's seven parts count.
    if (widgetName.size() != 2 || widgetName[0] != 'U')
        return 0;
    const int n = widgetName[1] - '0';
    return n >= 1 && n <= kDoorParts ? n : 0;
}

bool TScreen_36::AllPartsSet() const
{
    for (bool set : m_bPSet)
        if (!set)
            return false;
    return true;
}

// ---- entering ----

void TScreen_36::Enter()
{
    // The hot spots are registered before LoadState, and the train is asked about after it,
    // because its answer hangs on progress such as m_bTrailer1Played, which is a saved flag.
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    for (const THidingPlace& place : kHidingPlaces)
        AddTargetObject(place.spot, kCursorUse);
    for (int n = 1; n <= kDoorParts; ++n)
        AddTargetObject(PartWidget36(n), kCursorHand);
    AddTargetObject("Target_safe", kCursorUse);
    AddTargetObject("Target_door", kCursorUse);
    FillObjectsList();
    GiveTesterItems();
    LoadState(false);
    GameApp* app = App();
    // Without an app the train counts as standing, and ambient track 1 plays, the same as in
    // kInfo36.
    if (app && app->IsTrainMoving()) {
        SelectAmbientTrack(2);
        for (const char* loop : {"train_loop.xml", "loop_after_start.xml", "back_ani_loop.xml"})
            PlaySceneAnimation(loop, nullptr, true);
    } else {
        SelectAmbientTrack(1);
    }
    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");
    SelectMusic();
    UpdateParticles();
}

// ---- the frame ----

void TScreen_36::UpdateScene()
{
    UpdateDoorPattern();
}

// Keeps exactly one picture of each part in view. A part already in the door hides both widgets, a
// carried part shows only its "U" picture, and any other part shows only its "P" widget. Because
// this is worked out afresh each frame from the cursor, a part that is dropped shows up at its
// place again without further code.
void TScreen_36::UpdateDoorPattern()
{
    const int carried = CarriedPartOf(CarriedItem());
    for (int n = 1; n <= kDoorParts; ++n) {
        const std::string part = PartWidget36(n), picture = PictureWidget(n);
        if (m_bPSet[n - 1]) {
            SetWidgetVisible(part, false);
            SetWidgetVisible(picture, false);
        } else if (carried == n) {
            SetWidgetProperty(part, "Color", "0");
            SetWidgetProperty(picture, "Color", "0xFFFFFFFF");
        } else {
            SetWidgetProperty(part, "Color", "0xFFFFFFFF");
            SetWidgetProperty(picture, "Color", "0");
        }
    }
}

// ---- the view ----

void TScreen_36::UpdateSceneParticles()
{
    ShowActionSparkle("Particle_safe", !m_bSafeHandleUsed);
    ShowActionSparkle("Particle_click_curtain", !m_bCurtainClicked);
    // Once this part of the story has played, the figure and the trailer spot are hidden.
    if (StoryState::CatchBlackWidowPlayed06()) {
        SetWidgetVisible("Target_trailer", false);
        SetWidgetVisible("Character_ani", false);
    }
    GameApp* app = App();
    // Without an app the background layers for the moving train stay hidden.
    const bool moving = app && app->IsTrainMoving();
    SetWidgetVisible("back_ani1", moving);
    SetWidgetVisible("back_ani2", moving);
}

// ---- hot spots ----

const TScreen_36::THidingPlace TScreen_36::kHidingPlaces[] = {
    {"click_d1", "SE_s36z3_click_d", &TScreen_36::m_bD1Clicked, kDrawer1Line, false},
    {"click_d2", "SE_s36z3_click_d", &TScreen_36::m_bD2Clicked, "", false},
    {"click_d3", "SE_s36z3_click_d", &TScreen_36::m_bD3Clicked, "", true},
    {"click_d4", "SE_s36z3_click_d", &TScreen_36::m_bD4Clicked, kDrawer4Line, false},
    {"click_curtain", "SE_s36_click_curtain", &TScreen_36::m_bCurtainClicked, "", true},
    {"click_pan", "SE_s36_click_pan", &TScreen_36::m_bPanClicked, "", true},
    {"click_no_cover", "SE_s36z3_click_d", &TScreen_36::m_bNoCoverClicked, "", true},
    {"click_pillow", "", &TScreen_36::m_bPillowClicked, "", true},
};

// Returns a pointer into the static table, so it stays valid, or nullptr for a name that is no
// hiding place, which lets the click handler go on to its other cases.
const TScreen_36::THidingPlace* TScreen_36::FindHidingPlace(const std::string& spot)
{
    for (const THidingPlace& place : kHidingPlaces)
        if (spot == place.spot)
            return &place;
    return nullptr;
}

void TScreen_36::OpenHidingPlace(const THidingPlace& place)
{
    // An empty sound or line in the table means that step is left out.
    if (*place.sound)
        PlaySound(place.sound);
    // The table holds a pointer to a member, so one shared row sets the flag of this scene object.
    // The flag is set before UpdateParticles below, which reads it to choose the sparkles.
    this->*place.flag = true;
    PlaySavedAnimation(place.spot);
    if (*place.line)
        Say(Line(place.line));
    // Removing the spot is what makes the place open once; the flag itself is not tested on a
    // click.
    RemoveTargetObject(place.spot);
    // Drawer 3 holds the safe's turnwheel, which shows as the drawer opens.
    if (place.flag == &TScreen_36::m_bD3Clicked)
        AddUsableObject(kTurnwheel, "Target_safe", true, kCursorHand, false, false);
    if (place.refresh)
        UpdateParticles();
}

void TScreen_36::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_25, "", false, true}};
    // Exits are handled first, so the way back does not depend on what the cursor carries.
    if (ClickExits(kExits, name))
        return;
    if (const THidingPlace* place = FindHidingPlace(name)) {
        OpenHidingPlace(*place);
    } else if (name == "Target_safe") {
        Say(Line(kSafeLine));
    } else if (name.size() == 2 && name[0] == 'P') {
        // The "P" name is rewritten as "U" to reuse the range check: "P3" gives 3, and "P9" gives
        // 0 and therefore no picture.
        const int n = CarriedPartOf("U" + name.substr(1));
        GameApp* app = App();
        hxWidget* picture = n > 0 ? ui::Find(PictureWidget(n)) : nullptr;
        // Picking a part up changes no flag. It counts as placed only when the door is clicked
        // with it, so a part still on the cursor is not recorded as progress.
        if (app && picture)
            app->GameCursor().AttachWidget(picture, 2, false);
    } else if (name == "Target_door") {
        // A carried part is tried first, then any other item, and only an empty cursor can open
        // the door. Setting the seventh part therefore does not open it; that takes one more
        // click.
        if (const int n = CarriedPartOf(carried); n > 0) {
            m_bPSet[n - 1] = true;
            PlaySavedAnimation("u" + std::to_string(n));
            LetGoOfCarriedItem();
            UpdateParticles();
        } else if (!carried.empty()) {
            // Anything else goes back through the cursor's drop check.
        } else if (AllPartsSet()) {
            PlaySound("SE_s36_door_open");
            m_bDoorOpened = true;
            PlaySavedAnimation("door_open");
            // The door's spot gives way to the trailer spot, so the opening runs once and the next
            // click starts the cut-scene.
            RemoveTargetObject("Target_door");
            AddTargetObject("Target_trailer", kCursorUse);
            UpdateParticles();
        } else {
            Say(Line(kDoorLine));
        }
    } else if (name == "Target_trailer") {
        // Until the cut-scene has run to its end, a click starts it again from here; afterwards
        // the spot only gives a spoken line.
        if (!m_bTrailer1Played) {
            m_bTrailer1Playing = true;
            StartCutScene(m_pTrailer1, [this] { OnTrailer1End(); }, 1);
        } else {
            Say(Line(kAfterLine));
        }
    }
}

void TScreen_36::OnUsableObjectUsed(TUsableObject& object)
{
    // Both names must match, so the wheel counts only on the safe. The base class is called for
    // every object, this one included, after the scene's own work.
    if (object.widgetName == kTurnwheel && object.onWidgetName == "Target_safe") {
        PlaySound("SE_s36_use_safe_handle");
        m_bSafeHandleUsed = true;
        PlaySavedAnimation("use_safe_handle");
        UpdateParticles();
    }
    TLocationScene::OnUsableObjectUsed(object);
}

// ---- the cut-scene ----

void TScreen_36::OnTrailer1End()
{
    GameApp* app = App();
    // Without an app this returns before the flag is set: no item is given, and the trailer spot
    // can still start the cut-scene again.
    if (!app)
        return;
    const std::string name = LocGetInventory("Prague Puzzle");
    app->FoundWindow().Show({{kPraguePart, name}}, nullptr);
    app->Inventory().AddItem(name, kPraguePart, nullptr, false, false);
    AddJournalTask("task_loc_36_about_black_widow");
    // This flag ends the scene's work: HasPendingActions and the last step of MakeHint both look
    // at it.
    m_bTrailer1Played = true;
    SelectMusicTrack(5);
    ShowHud();
}

// ---- hints and pending work ----

bool TScreen_36::MakeHint()
{
    if (HintAtPickableObject() || HintAtUsableObject())
        return true;
    // Drawers 1 and 4 are missing from this list, since opening them yields just a remark. This
    // local table hides the static member of the same name.
    const std::pair<const char*, bool> kHidingPlaces[] = {
        {"click_no_cover", m_bNoCoverClicked}, {"click_pillow", m_bPillowClicked}, {"click_pan", m_bPanClicked},
        {"click_d2", m_bD2Clicked},            {"click_d3", m_bD3Clicked},         {"click_curtain", m_bCurtainClicked},
    };
    for (const auto& [spot, opened] : kHidingPlaces)
        if (!opened)
            return HintToWidget(spot);
    if (!m_bSafeHandleUsed)
        return true;
    // Points at the first part not yet in the door and gives the door as the second target. If
    // parts 1 and 2 are set, the hint goes to "P3".
    for (int n = 1; n <= kDoorParts; ++n)
        if (!m_bPSet[n - 1]) {
            HintToWidget(PartWidget36(n));
            if (THintInterface* hints = Hints())
                hints->SecondHintToWidgetName("Target_door");
            return true;
        }
    // Reached only with all seven parts set, because the loop above returns for the first one
    // missing.
    if (!m_bDoorOpened)
        return HintToWidget("Target_door");
    if (!m_bTrailer1Played)
        return HintToWidget("Target_trailer");
    HintNothingToDo();
    return false;
}

bool TScreen_36::HasPendingActions(std::vector<int>& visited)
{
    // Visit turns down a scene already on the list, which stops scenes that ask one another from
    // going round in circles. Otherwise only the end of the cut-scene matters here; a closed safe
    // or drawer does not count.
    return Visit(visited) && !m_bTrailer1Played;
}

void TScreen_36::CollectScreens(std::vector<int>& visited)
{
    // The same guard ends the recursion when the scene below leads back to this one.
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* below = SceneObject(STATE_SCREEN_25))
        below->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_36()
{
    return new TScreen_36();
}
