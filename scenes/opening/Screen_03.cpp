// TScreen_03: the dining car.
#include "scenes/opening/Screen_03.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Trailer.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/opening/Screen_04P2.h"
#include "scenes/opening/Screen_05.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "sound/TrackManager.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxGameClock.h"
#include "studio/hxWidget.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

const TSceneInfo kInfo03 = {"03",   STATE_SCREEN_03, TSceneKind::Location, "screen\\screen_03\\", "Screen_03State",
                          "Screen_03State", 103, 1, 12};

// Full paths, for the code that reaches an animation directly by its file. The saved animations
// are registered below by paths relative to the scene's folder and played by short name.
const char* const kDogLoop03 = "screen\\screen_03\\zoom_1\\z1_loop_after_start.xml";
// The two runs of the bug between its spots: A-B takes it from position 1 to position 2, B-A back
// again.
const char* const kBugRunAB = "screen\\screen_03\\zoom_3\\mechanical_bug_run_A-B.xml";
const char* const kBugRunBA = "screen\\screen_03\\zoom_3\\mechanical_bug_run_B-A.xml";
const char* const kDoorOpen03 = "screen\\screen_03\\d_open.xml";

// The door swings over frames 0 to 20 of its animation.
constexpr float kDoorFrames = 20.0f;
// Longest step the door's spring is given in one update. A pause in updates would otherwise reach
// the spring as one big jump: a gap of 5 counts as 0.1.
constexpr float kMaxStep = 0.1f;

// Gives null when there is no animation manager, so callers test the result before using it.
hxAnimation* Animation03(const char* file)
{
    hxAnimationManager* m = hxAnimationManager::Get();
    return m ? m->GetAnimation(file) : nullptr;
}

const char* Flag03(bool on) { return on ? "1" : "0"; }

// A zoom's appear animation shows every widget of its layout: an object that is not
// pickable yet, and its sparkle, stay hidden until the scene registers it.
void HideUntilPickable03(THiddenObjectGame& scene, std::initializer_list<std::pair<const char*, const char*>> objects)
{
    auto& list = scene.Pickables();
    for (const auto& object : objects) {
        const std::string widget = object.first;
        // Being in the scene's list of pickables is the test, not a story flag, so an object
        // appears as soon as the step that frees it has registered it.
        const bool registered =
            std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.widgetName == widget; });
        // A registered object is left exactly as it is; this helper only ever hides and never
        // shows.
        if (registered)
            continue;
        TChapterScene::SetWidgetVisible(widget, false);
        // An empty second name means the object has no sparkle of its own.
        if (*object.second)
            TChapterScene::SetWidgetVisible(object.second, false);
    }
}

} // namespace

TScreen_03::TScreen_03() : TLocationScene(kInfo03)
{
    // The five zoom flags are saved with the rest, which lets Enter reopen the zoom the player
    // left open.
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bZoom3", m_bZoom3);
    SaveBool("m_bZoom4", m_bZoom4);
    SaveBool("m_bZoom5", m_bZoom5);
    SaveBool("m_bSalfetkUsed", m_bSalfetkUsed);
    SaveBool("m_bCorkscrewTaken", m_bCorkscrewTaken);
    SaveBool("m_bTastyChikenTaken", m_bTastyChikenTaken);
    SaveBool("m_bTowelUsed", m_bTowelUsed);
    SaveBool("m_bShpingaletClicked", m_bShpingaletClicked);
    SaveBool("m_bCorkUsed", m_bCorkUsed);
    SaveBool("m_bScoopTaken", m_bScoopTaken);
    SaveBool("m_bValveTaken", m_bValveTaken);
    SaveBool("m_bGlassUsed", m_bGlassUsed);
    SaveBool("m_bMechanicalBugTaken", m_bMechanicalBugTaken);
    SaveBool("m_bNippersUsed", m_bNippersUsed);
    SaveBool("m_bTweezersTaken", m_bTweezersTaken);
    SaveBool("m_bConductorShowPlayed", m_bConductorShowPlayed);
    SaveBool("m_bTastyChickenUsed", m_bTastyChickenUsed);
    SaveInt("m_iUseTastyChickenAnim", m_iUseTastyChickenAnim);
    SaveBool("m_bHandleTaken", m_bHandleTaken);
    SaveBool("m_bWindingHandleUsed", m_bWindingHandleUsed);
    SaveBool("m_bHandleClicked1", m_bHandleClicked1);
    SaveBool("m_bBallerinaUsed", m_bBallerinaUsed);
    SaveBool("m_bPointToolUsed", m_bPointToolUsed);
    SaveBool("m_bToothpickTaken", m_bToothpickTaken);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
    SaveBool("m_bTrailer3Playing", m_bTrailer3Playing);
    SaveBool("m_bTrailer3Played", m_bTrailer3Played);
    // On neither spot no click would reach the bug.
    SaveInt("m_iBugPos", m_iBugPos, 1, 2);

    // The follow-up to an animation's end is attached here, once. Later calls to
    // PlaySavedAnimation give only a short name, so a step that must wait for an animation has its
    // callback in this list.
    SaveAnimation("conductor_show.xml", nullptr);
    SaveAnimation("open_door_to_coalwagon.xml", nullptr);
    SaveAnimation("zoom_1\\z1_loop_after_start.xml", [this] { OnDogLoopEnd(); });
    SaveAnimation("zoom_1\\click_dog.xml", nullptr);
    SaveAnimation("zoom_1\\use_tasty_chiken.xml", nullptr);
    SaveAnimation("zoom_1\\use_cork.xml", nullptr);
    SaveAnimation("zoom_2\\odeli_salfetk.xml", nullptr);
    // The bug can be caught on either spot, and both catches end in the same handler.
    SaveAnimation("zoom_3\\bug_A.xml", [this] { OnBugCaught(); });
    SaveAnimation("zoom_3\\bug_B.xml", [this] { OnBugCaught(); });
    SaveAnimation("zoom_3\\z3_use_nippers.xml", nullptr);
    SaveAnimation("zoom_4\\z4_use_towel.xml", nullptr);
    SaveAnimation("zoom_4\\z4_click_shpingalet.xml", nullptr);
    SaveAnimation("zoom_5\\z5_use_handle.xml", nullptr);
    SaveAnimation("zoom_5\\z5_open_cover1.xml", nullptr);
    SaveAnimation("zoom_5\\z5_use_ballerina.xml", nullptr);
    SaveAnimation("zoom_5\\z5_use_manicure_knife.xml", [this] { OnManicureKnifeEnd(); });
    SaveAnimation("zoom_5\\z5_music_box_play.xml", [this] { OnMusicBoxPlayEnd(); });

    DefineZoom(1, m_bZoom1, 77, 430);
    DefineZoom(2, m_bZoom2, 644, 531);
    DefineZoom(3, m_bZoom3, 825, 400);
    DefineZoom(4, m_bZoom4, 410, 383);
    DefineZoom(5, m_bZoom5, 874, 522);

    // The numbers 1 to 3 are the ordinals StartTrailer takes, and its table of end handlers
    // follows the same order.
    CreateTrailer("screen\\Trailer_03_Conductor_2_aboutdexter", 1);
    CreateTrailer("screen\\Trailer_03_Boy_Talk", 2);
    CreateTrailer("screen\\Trailer_03_Boy_music_box", 3);
    // Kept as a member because the zoom frame only borrows the pointer: the functor has to outlive
    // the moment the music box's zoom closes.
    m_musicBoxZoomClosed.reset(MakeFunctor([this](hxCallbackArgs*) { OnMusicBoxZoomClosed(); }));

    DealsIn("inventory_towel", "Towel");
    DealsIn("inventory_cork", "Cork");
    DealsIn("inventory_glass", "Glass");
    DealsIn("inventory_nippers", "Nippers");
    DealsIn("inventory_tasty_chiken", "Tasty Chiken");
    DealsIn("inventory_ballerina", "Ballerina");
    DealsIn("inventory_point-tool", "Point Tool");

    m_DoorSpring.k = 100.0f;
    m_DoorSpring.d = 20.0f; // twice the square root of the stiffness: critically damped
    // Position 0 is the first frame of the door's swing and 1 the last. Hovering over the exit
    // only moves the target between the two; UpdateScene does the moving.
    m_DoorSpring.position = m_DoorSpring.target = m_DoorSpring.velocity = 0.0f;
    m_DoorSpring.settleDistance = 0.001f;
    m_DoorSpring.settleSpeed = 1e10f;
    m_DoorSpring.stopAtTarget = true;
}

// The frame's pointer is cleared in the destructor's body because the members, the functor among
// them, are destroyed right after it.
TScreen_03::~TScreen_03()
{
    // The zoom frame keeps the music box's on-closed functor without owning it.
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(nullptr);
}

// ---- entering ----

void TScreen_03::RegisterObjects()
{
    // Only what can be used before any progress is registered here. Spots and objects of later
    // steps are added by the step that frees them, and the zoom openers by OnTrailer1End.
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_Conductor", kCursorUse);
    AddTargetObject("Target_Screen_04", 6);
    AddTargetObject("Target_Boy", kCursorUse);
    AddTargetObject("z1_Target_use_cork", kCursorUse);
    AddTargetObject("z1_Target_use_tasty_chiken", kCursorUse);
    AddPickableObject("z1_scoop", "inventory_scoop", LOC_GET_PICITEM("inventory_scoop", "Scoop"), "z1_Particle_scoop", true,
                      false);
    // The napkin is dragged onto the chicken rather than carried from the inventory, so its use
    // arrives in OnUsableObjectUsed and not in ClickZoomSpot.
    AddUsableObject("z2_salfetk", "z2_Target_chiken", true, kCursorHand, false, false);
    AddPickableObject("z5_handle", "inventory_winding_handle", LOC_GET_PICITEM("inventory_winding_handle", "Winding Handle"), "", true,
                      false);
    AddTargetObject("z3_Target_bug_A", kCursorHand);
    AddTargetObject("z3_Target_bug_B", kCursorHand);
    AddTargetObject("z3_Target_use_nippers", kCursorUse);
    AddTargetObject("z4_Target_use_towel", kCursorUse);
    AddTargetObject("z5_cover1a", kCursorUse);
    AddTargetObject("z5_Target_use_handle", kCursorUse);
}

void TScreen_03::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    PlaySavedAnimation("z1_loop_after_start", true);
    // All zooms are closed before the state is loaded and the saved one is reopened after it,
    // since which zoom to reopen is known only from the loaded flags.
    CloseAllZooms();
    LoadState(false);
    ReopenSavedZoom();
    const TScreen_05* steamRoom = SceneAt<TScreen_05>(STATE_SCREEN_05);
    // Plays once, on the first entry after the steam room's first cut-scene. The flag is set as
    // the animation starts, not at its end, so leaving halfway does not bring it back.
    if (steamRoom && steamRoom->m_bTrailer1Shown && !m_bConductorShowPlayed) {
        PlaySavedAnimation("conductor_show");
        m_bConductorShowPlayed = true;
    }
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("boy_idle.xml", nullptr, true);
    PlaySceneAnimation("zoom_2\\loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("zoom_3\\z3_loop_after_start.xml", nullptr, true);
    PlayFadeIn();
    if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
    SelectMusic();
    SelectAmbience();
    // The moving background runs only while the train does. It is decided on entry, so a change in
    // the train shows the next time the car is entered.
    if (GameApp* app = App(); app && app->IsTrainMoving())
        PlaySceneAnimation("back_ani_loop.xml", nullptr, true);
    UpdateParticles();
}

void TScreen_03::LoadState(bool flagsOnly)
{
    TChapterScene::LoadState(flagsOnly);
    // The rest poses an animation and refreshes widgets, which a load of the flags alone must
    // leave untouched.
    if (flagsOnly)
        return;
    // The bug sits where its last run ended.
    if (m_iBugPos == 2)
        if (hxAnimation* run = Animation03(kBugRunAB))
            run->GoToEnd();
    UpdateParticles();
}

void TScreen_03::ShowZoom(int k, bool open, bool animated)
{
    if (k == 2 && open) {
        // The remark is skipped when an animated opening finds the frame busy. It has to be tested
        // before the base call, which may itself change what the frame is doing.
        if (!(animated && IsZoomFrameBusy(k)))
            Say(Line("It feels like somebody just gone without even touchin his meal... how strange..."));
    }
    TChapterScene::ShowZoom(k, open, animated);
    // The napkin and the chicken it wraps belong to zoom 2.
    if (k == 2 && m_bZoom2 == open) {
        // The flag is compared after the base call, so the napkin follows what the zoom really
        // did: if the request was not carried out, the flag differs from it and the napkin stays
        // as it was.
        if (open)
            UnhideUsableObject("z2_salfetk");
        else
            HideUsableObject("z2_salfetk");
    }
}

// ---- every frame: the door to the coal wagon ----

void TScreen_03::UpdateScene()
{
    const float now = float(GetGameTime());
    float dt = now - m_fLastUpdateTime;
    m_fLastUpdateTime = now;
    if (dt > kMaxStep)
        dt = kMaxStep;
    // The latch keeps the door still. The time stamp above is taken even so, which keeps the first
    // step after the latch opens down to one update instead of the whole wait.
    if (!m_bShpingaletClicked)
        return;
    UpdateSpring(m_DoorSpring, dt);
    // The conversion to int cuts downward: position 0.5 gives frame 10 and 0.99 gives frame 19, so
    // the last frame shows only when the spring reaches its target of 1.
    if (hxAnimation* door = Animation03(kDoorOpen03))
        door->SetFrame(int(m_DoorSpring.position * kDoorFrames), 0, true);
}

void TScreen_03::OnTargetObjectMouseEnter(hxCallbackArgs* args)
{
    TChapterScene::OnTargetObjectMouseEnter(args);
    auto* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    // Only the target changes here. The spring starts from wherever the door is, so entering and
    // leaving quickly turns it round in mid-swing without a jump.
    if (w && w->GetName() == "Target_Screen_04")
        m_DoorSpring.target = 1.0f;
}

void TScreen_03::OnTargetObjectMouseLeave(hxCallbackArgs* args)
{
    TChapterScene::OnTargetObjectMouseLeave(args);
    auto* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    if (w && w->GetName() == "Target_Screen_04")
        m_DoorSpring.target = 0.0f;
}

// ---- the look of the car ----

void TScreen_03::UpdateSceneParticles()
{
    // Before the conductor's cut-scene, and at difficulty 2 and 3, no sparkle shows.
    const bool sparkles = Difficulty() == 1 && m_bTrailer1Played;
    // A zoom's sparkle goes out when both of its finds are taken: with the scoop in hand and the
    // valve still there, it stays lit.
    SetWidgetVisible("Particle_zoom_1", sparkles && !(m_bScoopTaken && m_bValveTaken));
    SetWidgetVisible("Particle_zoom_2", sparkles && !(m_bCorkscrewTaken && m_bTastyChikenTaken));
    SetWidgetVisible("Particle_zoom_3", sparkles && !(m_bMechanicalBugTaken && m_bTweezersTaken));
    SetWidgetVisible("Particle_zoom_4", sparkles && !m_bShpingaletClicked);
    SetWidgetVisible("Particle_zoom_5", sparkles && m_bTrailer2Played);
    SetWidgetVisible("z1_Particle_use_cork", sparkles && m_bZoom1 && m_bCorkUsed);
    // These are the objects that later steps register. The check runs again on every refresh
    // because opening a zoom can bring their widgets back.
    HideUntilPickable03(*this, {{"z1_valve2", "z1_Particle_valve2"}, {"z2_tasty_chiken", ""}, {"z3_mechanical_bug", ""},
                              {"z3_tweezers", "z3_Particle_tweezers"}, {"z5_toothpick", ""}});
    SetWidgetVisible("Particle_Conductor", false);
    SetWidgetVisible("Particle_Boy", false);

    // The barrel has three looks: the first valve until the cork is used, the second until it is
    // taken, and then neither.
    SetWidgetVisible("valve", !m_bCorkUsed);
    SetWidgetVisible("valve2", m_bCorkUsed && !m_bValveTaken);
    SetWidgetVisible("scoop", !m_bScoopTaken);
    SetWidgetVisible("door", !m_bTowelUsed);
    SetWidgetVisible("door_closed", m_bTowelUsed);
    SetWidgetVisible("tasty_chiken", !m_bTastyChikenTaken);
    // Frame 1 is the chicken wrapped in the napkin and frame 0 the bare one, so the car's view
    // matches what was done in zoom 2.
    SetWidgetProperty("tasty_chiken", "TileAnimFrameIndex", Flag03(m_bSalfetkUsed));
    SetWidgetVisible("corkscrew", !m_bCorkscrewTaken);
    // Only the spot where the bug sits takes clicks. At position 1 spot A gets "0" and spot B gets
    // "1", so a click on B is ignored until the bug has moved.
    SetWidgetProperty("z3_Target_bug_A", "IgnoreMouseClicks", Flag03(m_iBugPos != 1));
    SetWidgetProperty("z3_Target_bug_B", "IgnoreMouseClicks", Flag03(m_iBugPos != 2));
    // The latch's flag swaps the two hot spots: the opener of zoom 4 gives way to the exit, so the
    // two are never shown together.
    SetWidgetVisible("Target_Screen_04", m_bShpingaletClicked);
    SetWidgetVisible("Target_zoom_4", !m_bShpingaletClicked);
    SetWidgetVisible("dog_idle_ani", !m_bTastyChickenUsed);

    const TScreen_13* cab = SceneAt<TScreen_13>(STATE_SCREEN_13);
    // The conductor leaves the car once the train has been set going in Screen_13. If that scene
    // cannot be found, he counts as still here.
    const bool conductorHere = !(cab && cab->m_bTrainGoPlayed);
    SetWidgetVisible("Conductor_idle", conductorHere);
    SetWidgetVisible("Target_Conductor", conductorHere);

    SetWidgetVisible("Target_zoom_5", m_bTrailer2Played);
    SetWidgetVisible("shkatulk", m_bTrailer2Played);
    // The latest stage is tested first because the earlier flags stay set. With the ballerina and
    // the point tool both used, the box shows frame 3, and taking the toothpick brings it back to
    // 2.
    const char* box = m_bToothpickTaken ? "2"
                      : m_bPointToolUsed ? "3"
                      : m_bBallerinaUsed ? "2"
                      : m_bHandleClicked1 ? "1"
                                          : nullptr;
    // Before the handle's first turn there is no frame to set, and the box keeps the one it has.
    if (box)
        SetWidgetProperty("shkatulk", "TileAnimFrameIndex", box);
    // The boy is in the car only between the second cut-scene, which brings him, and the third, in
    // which the music box has been mended.
    const bool boyHere = m_bTrailer2Played && !m_bTrailer3Played;
    SetWidgetVisible("03_malchik_idle", boyHere);
    SetWidgetVisible("Target_Boy", boyHere);
}

// ---- hot spots ----

void TScreen_03::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_02, "", false, true},
                                              {"Target_Screen_04", STATE_SCREEN_04, "SE_x1_step_carpet"}};
    // Exits and zoom openers get the click first, whatever the player carries; the car's people
    // and the spots inside the zooms come after them.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "Target_Boy") {
        Say(Line("This boy. Is he a child in care of Ostrevan now? Anyway he asked me to help mend a broken music box."));
        return;
    }
    if (name == "Target_Conductor") {
        const THiddenObjectGame* wires = App() ? App()->GetScene(STATE_SCREEN_04P2) : nullptr;
        // The hint about the coal car is given until the scene at STATE_SCREEN_04P2 reaches stage
        // 7, and also when that scene cannot be found.
        if (!wires || wires->m_iCurState < 7)
            Say(Line("That conductor wasn't much help. Perhaps I should find a way to fire-chamber myself. I think it should be right under the coal car."));
        else
            Say(Line("I am a conductor not jack-of-all-trades! Train won't fix by itself - if you want to come to the station in time - go to the engine room and help fix it."));
        return;
    }
    ClickZoomSpot(name, carried);
}

// Handles a click inside a zoom and returns whether the name belonged to one of its spots. A known
// spot counts as handled even when the carried item does nothing there.
bool TScreen_03::ClickZoomSpot(const std::string& name, const std::string& carried)
{
    const bool bare = carried.empty();
    // Built anew for each click instead of being static: the rows hold pointers to this object's
    // flags and lambdas that capture it, and a static table would keep those of the first scene
    // object.
    const std::vector<TUseSpot> kUses = {
        {.spot = "z1_Target_use_cork",
         .item = "inventory_cork",
         .sound = "SE_s3z1_cork",
         .animation = "use_cork",
         .flag = &m_bCorkUsed,
         .lineWhenNothing = "I don’t want a mess so I’d better find a cork to exchange it for valve.",
         .animationWhenNothing = "zoom_1\\click_bochka.xml",
         .beforeRefresh =
             [this] {
                 // Until this call z1_valve2 is missing from the pickables, so HideUntilPickable03
                 // keeps both the tap and its sparkle hidden.
                 AddPickableObject("z1_valve2", "inventory_valve2", LOC_GET_PICITEM("inventory_valve2", "Tap"),
                                   "z1_Particle_valve2", true, false);
             }},
        {.spot = "z3_Target_use_nippers",
         .item = "inventory_nippers",
         .sound = "SE_x3_wire_cut",
         .animation = "z3_use_nippers",
         .flag = &m_bNippersUsed,
         .lineWhenNothing = "There is something in this sculpture… how could I cut a metal flower?!",
         .soundAfterSpot = true,
         .beforeRefresh =
             [this] {
                 // The tweezers are freed by the cut flower in the same way; the flag alone would
                 // leave them hidden and out of reach.
                 AddPickableObject("z3_tweezers", "inventory_tweezers",
                                   LOC_GET_PICITEM("inventory_tweezers", "Tweezers"), "z3_Particle_tweezers", true,
                                   false);
             }},
        {.spot = "z4_Target_use_towel",
         .item = "inventory_towel",
         .sound = "SE_x3_glass_door",
         .animation = "z4_use_towel",
         .flag = &m_bTowelUsed,
         .lineWhenNothing = "Who could do this? I’ll cut myself if try to open the door by bare hand. I’d better find something to gently take out the glass shards first.",
         .animationWhenNothing = "zoom_4\\z4_click_handle.xml",
         .beforeRefresh = [this] { AddTargetObject("z4_Target_click_shpingalet", kCursorHand); }},
        {.spot = "z5_Target_use_handle",
         .item = "inventory_winding_handle",
         .animation = "z5_use_handle",
         .flag = &m_bWindingHandleUsed,
         .lineWhenNothing = "A slot for winding handle.",
         .beforeRefresh = [this] { AddTargetObject("z5_handle_ani", kCursorUse); }},
        {.spot = "z5_Target_use_ballerina",
         .item = "inventory_ballerina",
         .animation = "z5_use_ballerina",
         .flag = &m_bBallerinaUsed,
         .lineWhenNothing = "Apparently, there should be a pair of ballerinas in a music box, but only one is inserted.",
         .beforeRefresh = [this] { AddTargetObject("z5_Target_use_manicure_knife", kCursorUse); }},
        {.spot = "z5_Target_use_manicure_knife",
         .item = "inventory_point-tool",
         .animation = "z5_use_manicure_knife",
         .flag = &m_bPointToolUsed,
         .lineWhenNothing = "There is something wrong with inner mechanism. This scratches - I think I could open the panels with something thin to examine it."},
    };
    // The spots below need more than one item, one flag and one animation, so they are handled by
    // hand after the table.
    if (UseSpots(kUses, name))
        return true;
    if (name == "z1_Target_use_tasty_chiken") {
        if (bare) {
            PlaySound("SE_s3z1_dog_growl");
            Say(Line("Ouch! She is so cute, but seems angry. Maybe, it'll become more kind if I'll give her something tasty."));
            // Notes which reaction is due: 1 for the growl, 2 for the meal. It is not played here;
            // the idle loop is told to stop repeating, and OnDogLoopEnd plays the reaction when
            // the current round ends, so the dog does not jump between poses.
            m_iUseTastyChickenAnim = 1;
            if (hxAnimation* loop = Animation03(kDogLoop03))
                loop->StopLooping();
        } else if (carried == "inventory_tasty_chiken") {
            PlaySound("SE_s3z1_dog_eat");
            // The story flag is set at once, ahead of the animation, so hints move on to the cork
            // without waiting for the dog to finish.
            m_bTastyChickenUsed = true;
            m_iUseTastyChickenAnim = 2;
            if (hxAnimation* loop = Animation03(kDogLoop03))
                loop->StopLooping();
            ConsumeCarriedItem(carried);
            // The fed dog no longer takes clicks, so a second click cannot replace the pending 2
            // with a 1.
            RemoveTargetObject(name);
            UpdateParticles();
        }
        return true;
    }
    if (name == "z2_Target_chiken") {
        // Only the bare hand gets a reaction. The napkin comes by another way, and a click with an
        // inventory item does nothing.
        if (bare) {
            Say(Line("What a fat and hot chicken, do not want to get my hands dirty on it – I’d better put something to wrap it."));
            PlaySceneAnimation("zoom_2\\click_chiken.xml", nullptr, false);
        }
        return true;
    }
    if (name == "z3_Target_bug_A" || name == "z3_Target_bug_B") {
        const bool atA = name == "z3_Target_bug_A";
        // A click on the spot the bug runs to waits for the run to end.
        if (GameAnim::IsPlaying(atA ? kBugRunBA : kBugRunAB))
            return true;
        if (bare) {
            // The bare hand only chases the bug to the other spot: from A it goes to 2, from B to
            // 1. The refresh below then moves the clickable spot along with it.
            m_iBugPos = atA ? 2 : 1;
            Say(Line("Mechanical bug? What an interesting automaton... I’d better catch it or it will push and break something of the shelf."));
            GameAnim::Play(atA ? kBugRunAB : kBugRunBA, nullptr, false);
            UpdateParticles();
        } else if (carried == "inventory_glass") {
            PlaySound("SE_x3_glass_table");
            m_bGlassUsed = true;
            // The catch has to match the spot the bug was on. Both spots are removed right away,
            // while the bug itself becomes pickable only when the animation ends, in OnBugCaught.
            PlaySavedAnimation(atA ? "bug_A" : "bug_B");
            ConsumeCarriedItem(carried);
            RemoveTargetObject("z3_Target_bug_A");
            RemoveTargetObject("z3_Target_bug_B");
        }
        return true;
    }
    if (name == "z4_Target_click_shpingalet") {
        // This one flag opens the way onward: it frees the door's spring in UpdateScene, shows the
        // exit in place of the zoom's opener and adds the coal wagon to OpenExits.
        m_bShpingaletClicked = true;
        RemoveTargetObject(name);
        PlaySound("SE_x3_wood_door");
        PlaySavedAnimation("z4_click_shpingalet");
        PlaySavedAnimation("open_door_to_coalwagon");
        CloseZoomWithTail(4);
        // Zoom 4 has nothing left after the latch, so its opener goes for good along with the
        // zoom.
        RemoveTargetObject("Target_zoom_4");
        UpdateParticles();
        return true;
    }
    if (name == "z5_cover1a") {
        Say(Line("Closed - maybe it'll open when I wind up the music box?"));
        return true;
    }
    if (name == "z5_handle_ani") {
        // The first turn of the handle opens the cover and adds the ballerina's spot. Later turns
        // only play the click and give a line that depends on whether the ballerina is in place.
        if (!m_bHandleClicked1) {
            PlaySavedAnimation("z5_open_cover1");
            AddTargetObject("z5_Target_use_ballerina", kCursorUse);
            m_bHandleClicked1 = true;
            UpdateParticles();
        } else if (!m_bBallerinaUsed) {
            PlaySceneAnimation("zoom_5\\z5_click_handle.xml", nullptr, false);
            Say(Line("Apparently, there should be a pair of ballerinas in a music box, but only one is inserted."));
        } else {
            PlaySceneAnimation("zoom_5\\z5_click_handle.xml", nullptr, false);
            Say(Line("Ballerinas does not dance... apparently something is broken in the mechanism. Wonder could I somehow look inside?"));
        }
        return true;
    }
    // Not a spot of any zoom, so the click is left unhandled.
    return false;
}

// ---- objects ----

void TScreen_03::OnUsableObjectUsed(TUsableObject& object)
{
    // Both names are checked, the object and what it was dropped on. Only this pair turns the bare
    // chicken into something that can be picked up.
    if (object.widgetName == "z2_salfetk" && object.onWidgetName == "z2_Target_chiken") {
        m_bSalfetkUsed = true;
        PlaySavedAnimation("odeli_salfetk");
        AddPickableObject("z2_tasty_chiken", "inventory_tasty_chiken",
                          LOC_GET_PICITEM("inventory_tasty_chiken", "Tasty Chiken"), "", true, false);
    }
    TChapterScene::OnUsableObjectUsed(object);
    UpdateParticles();
}

// Callers set the flag of the object just picked and pass that of the zoom's other object. Scoop
// first: the valve's flag is false and only the widgets are refreshed. Then the valve: the scoop's
// flag is true, so zoom 1 closes and loses its opener.
void TScreen_03::FinishZoomIfDone(int k, bool done)
{
    if (done) {
        CloseZoomWithTail(k);
        RemoveTargetObject("Target_zoom_" + std::to_string(k));
    }
    UpdateParticles();
}

void TScreen_03::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string& name = object.widgetName;
    if (name == "z1_scoop") {
        m_bScoopTaken = true;
        FinishZoomIfDone(1, m_bValveTaken);
    } else if (name == "z1_valve2") {
        m_bValveTaken = true;
        FinishZoomIfDone(1, m_bScoopTaken);
    } else if (name == "z2_tasty_chiken") {
        m_bTastyChikenTaken = true;
        FinishZoomIfDone(2, m_bCorkscrewTaken);
    } else if (name == "z3_mechanical_bug") {
        m_bMechanicalBugTaken = true;
        FinishZoomIfDone(3, m_bTweezersTaken);
    } else if (name == "z3_tweezers") {
        m_bTweezersTaken = true;
        FinishZoomIfDone(3, m_bMechanicalBugTaken);
    } else if (name == "z5_handle") {
        // Zoom 5 stays open, since the handle found in it is used on the music box in the same
        // zoom.
        m_bHandleTaken = true;
        UpdateParticles();
    } else if (name == "z5_toothpick") {
        m_bToothpickTaken = true;
        // Taking the toothpick mends the box and starts a chain: the music plays, its end closes
        // the zoom, and the closed zoom starts the third cut-scene.
        PlaySavedAnimation("z5_music_box_play");
        UpdateParticles();
    }
    TChapterScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends ----

void TScreen_03::OnDogLoopEnd()
{
    // Runs when the idle loop has stopped repeating and reached its end. With 0 pending, neither
    // reaction is played and the loop simply starts again.
    if (m_iUseTastyChickenAnim == 1)
        PlaySavedAnimation("click_dog");
    else if (m_iUseTastyChickenAnim == 2)
        PlaySavedAnimation("use_tasty_chiken");
    PlaySavedAnimation("z1_loop_after_start", true);
    // Cleared after use, or the next end of the loop would play the same reaction again.
    m_iUseTastyChickenAnim = 0;
}

void TScreen_03::OnBugCaught()
{
    AddPickableObject("z3_mechanical_bug", "inventory_mechanical_bug",
                      LOC_GET_PICITEM("inventory_mechanical_bug", "Mechanical Bug"), "", true, false);
    UpdateParticles();
}

void TScreen_03::OnManicureKnifeEnd()
{
    Say(Line("Ha! This is the source of breakage. I'd better take it out."));
    // The toothpick can be picked only after the panel's animation has ended, so it cannot be
    // taken while still being uncovered.
    AddPickableObject("z5_toothpick", "inventory_toothpick", LOC_GET_PICITEM("inventory_toothpick", "inventory_toothpick"), "",
                      true, false);
    UpdateParticles();
}

void TScreen_03::OnMusicBoxPlayEnd()
{
    // Set before the zoom closes and saved with the scene: if the player leaves before the
    // cut-scene has finished, OnSceneEnterComplete sees it as due and starts it on the next entry.
    m_bTrailer3Playing = true;
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(m_musicBoxZoomClosed.get());
    CloseZoomWithTail(5);
    RemoveTargetObject("Target_zoom_5");
}

void TScreen_03::OnMusicBoxZoomClosed()
{
    StartTrailer(3);
}

// ---- cut-scenes ----

void TScreen_03::StartTrailer(int ordinal)
{
    // Indexed by ordinal minus one, so ordinal 1 picks OnTrailer1End. Another cut-scene needs an
    // entry here as well as its CreateTrailer call.
    static constexpr void (TScreen_03::*kEnds[])() = {&TScreen_03::OnTrailer1End, &TScreen_03::OnTrailer2End,
                                                      &TScreen_03::OnTrailer3End};
    // An ordinal outside the table starts nothing, which also keeps the index within bounds; the
    // widgets are refreshed either way.
    if (ordinal >= 1 && ordinal <= int(std::size(kEnds)))
        StartCutScene(Trailer(ordinal), [this, end = kEnds[ordinal - 1]] { (this->*end)(); });
    UpdateParticles();
}

void TScreen_03::OnSceneEnterComplete()
{
    // One cut-scene at a time: a second one that is due runs on the next entry.
    const TScreen_06* hub = SceneAt<TScreen_06>(STATE_SCREEN_06);
    // The order is the story's: the conductor first, then the boy once the hub's catch has played,
    // then the music box if its zoom has closed but the cut-scene never reached its end.
    if (!m_bTrailer1Played)
        StartTrailer(1);
    else if (!m_bTrailer2Played && hub && hub->m_b4CatchBlackWidowPlayed)
        StartTrailer(2);
    else if (m_bTrailer3Playing && !m_bTrailer3Played)
        StartTrailer(3);
}

void TScreen_03::GiveAndShow(const std::string& inventoryWidget, const std::string& displayName)
{
    GameApp* app = App();
    // Without the application there is neither an inventory nor a window, so nothing is given.
    if (!app)
        return;
    app->Inventory().AddItem(displayName, inventoryWidget, nullptr, false, false);
    app->FoundWindow().Show({{inventoryWidget, displayName}}, nullptr);
}

void TScreen_03::OnTrailer1End()
{
    GameApp* app = App();
    if (app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(1);
    if (app)
        app->AddJournalTask("task_loc_03_conductor_1_dontknow");
    // Set at the end of the cut-scene, not its start, so one that was broken off is played again
    // on the next entry. The refresh after it may then light the sparkles.
    m_bTrailer1Played = true;
    UpdateParticles();
    if (app)
        app->Inventory().ShowHud();
    // Until the first cut-scene is over no zoom can be opened. Zoom 5 gets its opener here too,
    // but UpdateSceneParticles keeps it hidden until the second cut-scene has played.
    for (int k = 1; k <= 5; ++k)
        AddTargetObject("Target_zoom_" + std::to_string(k), kCursorZoom);
    GiveAndShow("inventory_indicator_bulb", LOC_GET_PICITEM("inventory_indicator_bulb", "Indicator Bulb"));
}

void TScreen_03::OnTrailer2End()
{
    GameApp* app = App();
    if (app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(1);
    // The refresh after this brings the boy, the music box and the opener of zoom 5 into view
    // together.
    m_bTrailer2Played = true;
    UpdateParticles();
    if (app)
        app->Inventory().ShowHud();
}

void TScreen_03::OnTrailer3End()
{
    GiveAndShow("inventory_horseshoe", LOC_GET_PICITEM("inventory_horseshoe", "Horseshoe"));
    GameApp* app = App();
    if (app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(1);
    // With this set the boy leaves the car, and the third cut-scene is no longer due on entry or
    // counted as pending.
    m_bTrailer3Played = true;
    UpdateParticles();
    if (app)
        app->Inventory().ShowHud();
}

// ---- hints and pending work ----

bool TScreen_03::Zoom1HasWork() const
{
    // A step that needs an item counts only while the item is held, so the hints never send the
    // player to a spot without the means to use it. The cork also waits for the dog to be fed:
    // cork in hand and dog hungry does not count.
    return (!m_bTastyChickenUsed && HasItem("inventory_tasty_chiken")) || !m_bScoopTaken ||
           (m_bTastyChickenUsed && !m_bCorkUsed && HasItem("inventory_cork")) || (m_bCorkUsed && !m_bValveTaken);
}

bool TScreen_03::Zoom2HasWork() const
{
    return !m_bCorkscrewTaken || !m_bSalfetkUsed || (m_bSalfetkUsed && !m_bTastyChikenTaken);
}

bool TScreen_03::Zoom3HasWork() const
{
    // Two independent pairs: the glass leads to the bug and the nippers to the tweezers, in either
    // order.
    return (!m_bGlassUsed && HasItem("inventory_glass")) || (m_bGlassUsed && !m_bMechanicalBugTaken) ||
           (!m_bNippersUsed && HasItem("inventory_nippers")) || (m_bNippersUsed && !m_bTweezersTaken);
}

bool TScreen_03::Zoom4HasWork() const
{
    return (!m_bTowelUsed && HasItem("inventory_towel")) || (m_bTowelUsed && !m_bShpingaletClicked);
}

bool TScreen_03::Zoom5HasWork() const
{
    // The steps are a chain, each opened by the flag of the one before: handle, winding, cover,
    // ballerina, point tool, toothpick. With the cover open and no ballerina held, nothing counts
    // and the hints lead elsewhere.
    return (m_bTrailer2Played && !m_bHandleTaken) ||
           (m_bTrailer2Played && !m_bWindingHandleUsed && HasItem("inventory_winding_handle")) ||
           (m_bWindingHandleUsed && !m_bHandleClicked1) ||
           (m_bHandleClicked1 && !m_bBallerinaUsed && HasItem("inventory_ballerina")) ||
           (m_bBallerinaUsed && !m_bPointToolUsed && HasItem("inventory_point-tool")) ||
           (m_bPointToolUsed && !m_bToothpickTaken);
}

bool TScreen_03::HintToClose()
{
    // Points at the zoom's close control but returns false, so the caller does not count it as a
    // hint given.
    if (THintInterface* hints = Hints())
        hints->HintToPoint(kZoomCloseX, kZoomCloseY, 0);
    return false;
}

bool TScreen_03::MakeHint()
{
    // Objects that can be picked or used where they lie come first. The plain false returns below
    // are therefore reached when something is still to be taken but this check had nothing to
    // point at.
    if (HintAtPickableObject() || HintAtUsableObject())
        return true;
    if (m_bZoom1) {
        if (!m_bTastyChickenUsed && HasItem("inventory_tasty_chiken"))
            return HintToWidget("z1_Target_use_tasty_chiken");
        if (!m_bScoopTaken)
            return false;
        if (m_bTastyChickenUsed && !m_bCorkUsed && HasItem("inventory_cork"))
            return HintToWidget("z1_Target_use_cork");
        if (m_bCorkUsed && !m_bValveTaken)
            return false;
        return HintToClose();
    }
    if (m_bZoom2)
        return Zoom2HasWork() ? false : HintToClose();
    if (m_bZoom3) {
        // The hint has to follow the bug, since the other spot ignores clicks.
        if (!m_bGlassUsed && HasItem("inventory_glass"))
            return HintToWidget(m_iBugPos == 1 ? "z3_Target_bug_A" : "z3_Target_bug_B");
        if (m_bGlassUsed && !m_bMechanicalBugTaken)
            return false;
        if (!m_bNippersUsed && HasItem("inventory_nippers"))
            return HintToWidget("z3_Target_use_nippers");
        if (m_bNippersUsed && !m_bTweezersTaken)
            return false;
        return HintToClose();
    }
    if (m_bZoom4) {
        if (!m_bTowelUsed && HasItem("inventory_towel"))
            return HintToWidget("z4_Target_use_towel");
        // With the towel used only the latch is left in this zoom, and it needs no item.
        if (m_bTowelUsed && !m_bShpingaletClicked)
            return HintToWidget("z4_Target_click_shpingalet");
        return HintToClose();
    }
    if (m_bZoom5) {
        // Answered as a hint given, though none flies.
        if (!m_bHandleTaken)
            return true;
        if (!m_bWindingHandleUsed && HasItem("inventory_winding_handle"))
            return HintToWidget("z5_Target_use_handle");
        if (m_bWindingHandleUsed && !m_bHandleClicked1)
            return HintToWidget("z5_handle_ani");
        if (m_bHandleClicked1 && !m_bBallerinaUsed && HasItem("inventory_ballerina"))
            return HintToWidget("z5_Target_use_ballerina");
        if (m_bBallerinaUsed && !m_bPointToolUsed && HasItem("inventory_point-tool"))
            return HintToWidget("z5_Target_use_manicure_knife");
        if (m_bPointToolUsed && !m_bToothpickTaken)
            return true;
        return HintToClose();
    }
    // With no zoom open, the hint leads to the first opener, by number, that has work behind it.
    // These are the same tests HasOwnPendingActions uses, so the two agree about the zooms.
    if (Zoom1HasWork())
        return HintToWidget("Target_zoom_1");
    if (Zoom2HasWork())
        return HintToWidget("Target_zoom_2");
    if (Zoom3HasWork())
        return HintToWidget("Target_zoom_3");
    if (Zoom4HasWork())
        return HintToWidget("Target_zoom_4");
    if (Zoom5HasWork())
        return HintToWidget("Target_zoom_5");
    // The way on is suggested only when the car itself has nothing left to do and the latch is
    // open; before that the exit is not even shown.
    if (m_bShpingaletClicked && HasPendingBehind(STATE_SCREEN_04))
        return HintToWidget("Target_Screen_04");
    HintNothingToDo();
    return false;
}

bool TScreen_03::HasOwnPendingActions()
{
    const TScreen_06* hub = SceneAt<TScreen_06>(STATE_SCREEN_06);
    // Cut-scenes that are due count as work, under the same conditions that start them in
    // OnSceneEnterComplete. Work beyond the exits is not included.
    return !m_bTrailer1Played || Zoom1HasWork() || Zoom2HasWork() || Zoom3HasWork() || Zoom4HasWork() ||
           Zoom5HasWork() || (!m_bTrailer2Played && hub && hub->m_b4CatchBlackWidowPlayed) ||
           (m_bTrailer3Playing && !m_bTrailer3Played);
}

std::vector<int> TScreen_03::OpenExits()
{
    // The coal wagon joins the list with the same flag that shows its exit, so a search for work
    // does not go through a door the player cannot use.
    if (m_bShpingaletClicked)
        return {STATE_SCREEN_04, STATE_SCREEN_02};
    return {STATE_SCREEN_02};
}

THiddenObjectGame* NewScreen_03()
{
    // The scene is handed over as a plain pointer, so whoever calls this has to own and delete it.
    return new TScreen_03();
}
