// TScreen_04: the coal wagon. Second sight opens the code box; the stoker machine is
// mended and fed; the sand and coal heap gives the oiler and the coal; the puzzles open
// the doors to the steam room and the cab.
#include "scenes/opening/Screen_04.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "studio/hxGameClock.h"

#include <algorithm>
#include <cstdio>

namespace {

const TSceneInfo kInfo04 = {"04", STATE_SCREEN_04, TSceneKind::Location, "screen\\Screen_04\\", "Screen_04State",
                          "Screen_04State", 104, 1, 5};

constexpr const char* kCodeTask04 = "task_loc_04_stoker_ghost_box_code_1";
constexpr const char* kGhostsTask = "task_loc_04_coalwagon_ghosts";
// These counts size three things at once: the saved ranges, the numbered use_scoop and use_spade
// animations registered in the constructor, and the point in ClickZoom3 where the oiler or the
// coal appears. Raising one calls for an animation file with the new number.
constexpr int kScoops = 4, kSpadefuls = 3;

// The number after a prefix inside a widget name ("z1_code_B3" -> 3), 0 when none.
int DigitAfter(const std::string& name, const std::string& prefix)
{
    // The prefix may stand anywhere in the name, and one character after it is read, so
    // "z1_code_B12" would give 1. A missing prefix, a name that ends with it, a '0' or a letter
    // gives 0, which ClickWheel (after its caller subtracts 1) and ClickTrash both refuse as out
    // of range.
    const size_t at = name.find(prefix);
    if (at == std::string::npos || at + prefix.size() >= name.size())
        return 0;
    const char c = name[at + prefix.size()];
    return c >= '1' && c <= '9' ? c - '0' : 0;
}

bool IsTrainMoving04()
{
    GameApp* app = GetGameApp();
    return app && app->IsTrainMoving();
}

bool HasTask(const char* task)
{
    // Without an application object the task counts as absent, and the code box then stays shut,
    // since UpdateScene asks for the task before it accepts the code.
    GameApp* app = GetGameApp();
    return app && app->HasJournalTask(task);
}

void AddTask(const char* task)
{
    if (GameApp* app = GetGameApp())
        app->AddJournalTask(task);
}

} // namespace

TScreen_04::TScreen_04() : TLocationScene(kInfo04)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bDoorTo05Opened", m_bDoorTo05Opened);
    SaveBool("m_bDoorTo15Opened", m_bDoorTo15Opened);
    SaveBool("m_bEmptyOilerTaken", m_bEmptyOilerTaken);
    SaveBool("m_bMaskingTapeTaken", m_bMaskingTapeTaken);
    SaveBool("m_bCoalTaken", m_bCoalTaken);
    SaveBool("m_bTweezersUsed", m_bTweezersUsed);
    SaveBool("m_bMaskingTapeUsed", m_bMaskingTapeUsed);
    SaveBool("m_bDoorClicked", m_bDoorClicked);
    SaveBool("m_bButtonClicked", m_bButtonClicked);
    SaveBool("m_bCoalUsed", m_bCoalUsed);
    SaveBool("m_bKrishkClicked", m_bKrishkClicked);
    SaveBool("m_bRightCodeEntered", m_bRightCodeEntered);
    SaveBool("m_bGloveUsed", m_bGloveUsed);
    SaveBool("m_bNippersTaken", m_bNippersTaken);
    SaveBool("m_bSS1Used", m_bSS1Used);
    SaveBool("m_bLensTaken", m_bLensTaken);
    SaveBool("m_bUseSS1Played", m_bUseSS1Played);
    // The counters name numbered animations.
    SaveInt("m_iScoopUsed", m_iScoopUsed, 0, kScoops, TOutOfRange::Clamp);
    // A saved count of 7 comes back as 3, so ClickZoom3 sees the digging as done and no animation
    // "use_spade7" is ever asked for.
    SaveInt("m_iSpadeUsed", m_iSpadeUsed, 0, kSpadefuls, TOutOfRange::Clamp);
    // One loop registers both arrays by the wheel count. The trash pieces are numbered 1 to 4
    // elsewhere in this code, so they are saved in full only while kWheels is at least 4.
    for (int i = 0; i < TCodeWheels::kWheels; ++i) {
        // The wheel's target is what is saved; its position is never restored.
        // A reading no play reaches puts the wheel back at its start.
        SaveFloat(Numbered("m_Code", i), m_wheels.TargetRef(i), -kSavedFloatLimit, kSavedFloatLimit,
                  TOutOfRange::Fallback);
        SaveBool(Numbered("m_bTrashClick", i), m_bTrashClick[i]);
    }

    // Later calls to PlaySavedAnimation name these without folder or extension:
    // "zoom_1\\box_open.xml" is played as "box_open". An end handler is given here and not at the
    // play call, so a new animation with a follow-up step needs its handler in this list.
    SaveAnimation("door_to_05_open.xml", nullptr);
    SaveAnimation("door_to_15_open.xml", nullptr);
    SaveAnimation("use_broom.xml", nullptr);
    SaveAnimation("use_SS1.xml", [this] { OnUseSS1End(); });
    SaveAnimation("use_SS2.xml", nullptr);
    SaveAnimation("loop_stoker.xml", nullptr);
    SaveAnimation("zoom_1\\box_open.xml", nullptr);
    SaveAnimation("zoom_1\\click_box_pil.xml", nullptr);
    for (int i = 1; i <= 4; ++i)
        SaveAnimation("zoom_1\\z1_click" + std::to_string(i) + ".xml", nullptr);
    SaveAnimation("zoom_1\\z1_take_nippers.xml", nullptr);
    SaveAnimation("zoom_2\\z2_stoker_work.xml", nullptr);
    SaveAnimation("zoom_2\\click_power_start.xml", [this] { OnClickPowerStartEnd(); });
    SaveAnimation("zoom_2\\open_stoker_door.xml", nullptr);
    SaveAnimation("zoom_2\\use_tweezers.xml", nullptr);
    SaveAnimation("zoom_2\\use_coal.xml", nullptr);
    SaveAnimation("zoom_2\\use_masking_tape.xml", nullptr);
    for (int i = 1; i <= kScoops; ++i)
        SaveAnimation("zoom_3\\use_scoop" + std::to_string(i) + ".xml", nullptr);
    for (int i = 1; i <= kSpadefuls; ++i)
        SaveAnimation("zoom_3\\use_spade" + std::to_string(i) + ".xml", nullptr);

    DefineZoom(1, m_bZoom1, 855, 475);
    DefineZoom(2, m_bZoom2, 215, 443);
    // Zoom 3's open flag is not saved: it reopens within a run, never after a load.
    DefineZoom(3, m_bZoom3Open, 668, 366);

    DealsIn("inventory_scoop", "Scoop");
    DealsIn("inventory_spade", "Spade");
    DealsIn("inventory_tweezers", "Tweezers");
    DealsIn("inventory_masking_tape", "Masking Tape");
    DealsIn("inventory_coal", "Coal");
    DealsIn("inventory_glove", "Glove");
}

TScreen_04::~TScreen_04() = default;

THiddenObjectGame* NewScreen_04()
{
    // The caller receives a bare pointer from new and with it the duty to delete the scene.
    return new TScreen_04();
}

// ---- what other scenes have done ----

bool TScreen_04::BugLockSolved() const
{
    // The lock's progress lives in the puzzle scene and is read afresh on each call, with no copy
    // kept here. A missing application or scene counts as unsolved, which keeps the exit to
    // Screen_05 hidden and the puzzle spot shown.
    GameApp* app = App();
    THiddenObjectGame* s = app ? app->GetScene(STATE_SCREEN_04P1) : nullptr;
    return s && s->m_iCurState >= 2;
}

bool TScreen_04::WirePuzzleSolved() const
{
    GameApp* app = App();
    THiddenObjectGame* s = app ? app->GetScene(STATE_SCREEN_04P2) : nullptr;
    return s && s->m_iCurState >= 7;
}

bool TScreen_04::HubTrailer2Shown() const
{
    auto* hub = SceneAt<TScreen_06>(STATE_SCREEN_06);
    return hub && hub->m_bTrailer2Shown;
}

int TScreen_04::CabTapeUsed() const
{
    // With no cab scene the count is 0, so ClickZoom2 leaves the tape roll in the player's hands
    // rather than using it up.
    auto* cab = SceneAt<TScreen_13>(STATE_SCREEN_13);
    return cab ? cab->m_iMaskingTapeUsed : 0;
}

bool TScreen_04::AllTrashCleared() const
{
    // This tells only that the four pieces are gone. Callers test the glove flag themselves,
    // because the answer stays true after the nippers have been reached.
    for (bool cleared : m_bTrashClick)
        if (!cleared)
            return false;
    return true;
}

// ---- entering ----

void TScreen_04::Enter()
{
    // Of the code box's spots only the cover is registered here. The wheels, the trash and the
    // glove spot are added as the puzzle reaches them: by the cover click, by CheckCode and by the
    // last ClickTrash.
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_zoom_2", kCursorZoom);
    AddTargetObject("Target_zoom_3", kCursorZoom);
    AddTargetObject("Target_SS1", kCursorArrow);
    AddTargetObject("z1_Target_click_krishk", kCursorHand);
    AddTargetObject("z2_Target_code1_info", kCursorArrow);
    AddTargetObject("z2_Target_use_tweezers", kCursorUse);
    AddTargetObject("z2_s_button", kCursorHand);
    AddTargetObject("z2_door", kCursorHand);
    AddTargetObject("z2_Target_use_masking_tape", kCursorUse);
    AddTargetObject("z2_Target_use_coal", kCursorUse);
    AddTargetObject("z3_Target_use_scoop", kCursorUse);
    AddTargetObject("Target_Screen_04_p1", kCursorZoom);
    AddTargetObject("Target_Screen_04_p2", kCursorZoom);
    AddTargetObject("Target_Screen_05", 6);
    AddTargetObject("Target_Screen_13", kCursorBack);
    FillObjectsList();
    GiveTesterItems();

    // Closing every zoom clears zoom 3's flag too; within a run zoom 3 reopens all the same,
    // unless a saved zoom comes first (only one zoom reopens).
    const bool zoom3WasOpen = m_bZoom3Open;
    // The flag has to be copied before this call, which clears it. For example, with zoom 3 open
    // and nothing saved open, the copy is true and zoom 3 comes back; with m_bZoom2 loaded as
    // true, zoom 3 stays shut.
    CloseAllZooms();
    LoadState(false);
    m_bZoom3Open = zoom3WasOpen && !m_bZoom1 && !m_bZoom2;
    ReopenSavedZoom();
    GameApp* app = App();
    // A tester profile gets the lens and the code task at once, so second sight and the wheels
    // work without the steps that normally lead to them. This comes after LoadState, so the loaded
    // state does not precede a missing task.
    if (app && IsTesterProfile()) {
        app->SetHasLens(true);
        app->AddJournalTask(kCodeTask04);
    }

    PlaySceneAnimation("loop_after_start_smoke.xml", nullptr, true);
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_SS.xml", nullptr, true);
    PlaySceneAnimation("zoom_2\\z2_loop_after_start.xml", nullptr, true);
    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");

    SelectMusicTrack(1);
    // The choice of ambient track, 3 when moving and 5 when standing, is repeated in OnUseSS1End,
    // which brings the sound back after second sight. The two must stay in step.
    if (IsTrainMoving04()) {
        SelectAmbientTrack(3);
        PlaySceneAnimation("train_loop.xml", nullptr, true);
    } else {
        SelectAmbientTrack(5);
    }
    UpdateParticles();
}

void TScreen_04::OnSceneEnterComplete()
{
    // The puzzles are solved in scenes of their own, so the result is noticed on the next arrival
    // here. The saved flag makes each door animation play once; later entries find it set.
    // m_bDoorTo05Opened also steers ShouldVisitScreen05.
    if (BugLockSolved() && !m_bDoorTo05Opened) {
        PlaySound("SE_x4_metal_door");
        PlaySavedAnimation("door_to_05_open");
        m_bDoorTo05Opened = true;
    }
    if (WirePuzzleSolved() && !m_bDoorTo15Opened) {
        PlaySavedAnimation("door_to_15_open");
        m_bDoorTo15Opened = true;
    }
}

bool TScreen_04::IsSecondSightAvailable()
{
    // The same test decides in UpdateSceneParticles whether the spot and its sparkle show, and in
    // MakeHint whether the hint points there. A changed condition has to change in all of them.
    return LensOwned() && !m_bSS1Used;
}

std::string TScreen_04::GetClueKey()
{
    return m_bZoom1 && !m_bRightCodeEntered ? kCodeTask04 : std::string();
}

// ---- saving ----

void TScreen_04::LoadState(bool flagsOnly)
{
    // The base call comes first because everything below reads the members it restores.
    TChapterScene::LoadState(flagsOnly);
    // The wheel readings come back onto their wheels.
    for (int i = 0; i < TCodeWheels::kWheels; ++i)
        m_wheels.SetTarget(i, m_wheels.Target(i));
    // A flags-only load stops here: the members are filled in, but no widget or particle is
    // touched.
    if (flagsOnly)
        return;
    // This is keyed to the end of the animation and not to the click. A state saved while use_SS1
    // is still running has m_bSS1Used set and this flag clear, and the two demon images are then
    // left as they are.
    if (m_bUseSS1Played) {
        SetWidgetProperty("04_demon_poezd_idla", "Image", "");
        SetWidgetProperty("04_demon_poezd_pusk", "Image", "");
    }
    UpdateParticles();
}

// ---- per frame ----

void TScreen_04::UpdateScene()
{
    const float now = float(GetGameTime());
    float dt = now - m_fPrevUpdateTime;
    // The time is noted on each update, even with zoom 1 closed, so opening the zoom does not hand
    // the wheels all the time that passed before it.
    m_fPrevUpdateTime = now;
    // A long gap, such as the first update after a pause, counts as a tenth of a second at most: a
    // stall of 2 s moves the wheels by 0.1 s, so they turn visibly instead of jumping.
    dt = std::min(dt, 0.1f);
    if (m_bZoom1 && !m_bRightCodeEntered) {
        const bool moving = m_wheels.Step(dt);
        // The code is accepted once the wheels have come to rest, so digits that merely pass
        // through the right position do not open the box. The task is required too: wheels set
        // correctly by luck wait, and the box opens on the first update with zoom 1 open after the
        // task has been given.
        if (!moving && HasTask(kCodeTask04) && m_wheels.IsAtOpenPosition())
            CheckCode();
    }
    UpdateParticles();
}

void TScreen_04::CheckCode()
{
    // No digits are compared here; UpdateScene has done that. Setting the flag also ends the wheel
    // branch in UpdateScene, so the opening runs once.
    m_bRightCodeEntered = true;
    PlaySavedAnimation("box_open");
    PlaySound("SE_x4_metal_box");
    for (int i = 1; i <= 4; ++i)
        AddTargetObject("z1_click" + std::to_string(i), kCursorHand);
    // The tape can be picked up as soon as the box opens, while the nippers also need the trash
    // cleared and the glove spot clicked. The two pick-ups can therefore come in different orders,
    // which OnPickableObjectPicked allows for.
    AddPickableObject("z1_masking_tape", "inventory_masking_tape", LOC_GET_PICITEM("z1_masking_tape", "Masking Tape"),
                      "z1_Particle_masking_tape", true, false);
}

void TScreen_04::UpdateSceneParticles()
{
    // Visibility is worked out here from the flags and the other scenes' progress, not toggled
    // where things happen. The handlers change a flag and then call UpdateParticles, and running
    // this again with the same flags gives the same picture.
    const bool bugSolved = BugLockSolved();
    const bool wireSolved = WirePuzzleSolved();
    const bool hub2 = HubTrailer2Shown();
    ShowActionSparkle("Particle_zoom_1", m_bSS1Used);
    ShowActionSparkle("Particle_zoom_2", true);
    ShowActionSparkle("Particle_zoom_3", !(m_bEmptyOilerTaken && m_bCoalTaken));
    ShowActionSparkle("Particle_Screen_04_p1", !bugSolved);
    ShowActionSparkle("Particle_Screen_04_p2", m_bSS1Used && !wireSolved);
    // The glove spot takes clicks between the last piece of trash and the use of the glove.
    // Outside that span it lets the mouse through to what lies beneath.
    SetWidgetProperty("z1_Target_use_glove", "IgnoreMouseClicks", !m_bGloveUsed && AllTrashCleared() ? "0" : "1");
    SetWidgetVisible("z2_Target_use_coal", m_bTweezersUsed && m_bZoom2);
    SetWidgetVisible("z3_Target_use_spade", m_iScoopUsed >= kScoops && m_bZoom3Open);
    SetWidgetVisible("Target_zoom_1", m_bSS1Used);
    // Once the lens is taken, the way into zoom 2 is hidden until the hub's second trailer has
    // been shown, then returns for the door, tape and coal. Zoom 3 follows the same pattern below,
    // with the empty oiler in place of the lens.
    SetWidgetVisible("Target_zoom_2", !(m_bLensTaken && !hub2));
    SetWidgetVisible("Target_zoom_3", !(m_bEmptyOilerTaken && !hub2));
    const bool lensSpot = LensOwned() && !m_bSS1Used;
    ShowSecondSightSparkle("Particle_SS1", lensSpot);
    SetWidgetVisible("Target_SS1", lensSpot);
    // The exit and the lock puzzle swap places: exactly one of this pair is shown. The wire puzzle
    // differs, as its spot also needs second sight to have been used, so before that neither it
    // nor the exit to Screen_13 is shown.
    SetWidgetVisible("Target_Screen_05", bugSolved);
    SetWidgetVisible("Target_Screen_04_p1", !bugSolved);
    SetWidgetVisible("Target_Screen_04_p2", m_bSS1Used && !wireSolved);
    SetWidgetVisible("Target_Screen_13", wireSolved);
    SetWidgetVisible("light_closed", !wireSolved);
    SetWidgetVisible("p2_krishk", !wireSolved);
    char frame[32];
    for (int i = 0; i < TCodeWheels::kWheels; ++i) {
        // The property is set as text, so a frame of 3 is written as "3.000000". The wheel index
        // starts at 0 and the widget names at 1: wheel 0 drives z1_code_B1.
        std::snprintf(frame, sizeof frame, "%f", double(m_wheels.Frame(i)));
        SetWidgetProperty("z1_code_B" + std::to_string(i + 1), "TileAnimFrameIndex", frame);
    }
    SetWidgetVisible("box_pil", !m_bKrishkClicked);
    SetWidgetVisible("box_open", m_bRightCodeEntered);
    SetWidgetVisible("bucket", !m_bCoalTaken);
    SetWidgetVisible("bucket_coal_sh", !m_bCoalTaken);
}

// ---- zooms ----

void TScreen_04::ShowZoom(int k, bool open, bool animated)
{
    // The frame ignores an animated change while it animates; so do the extras.
    if (animated && IsZoomFrameBusy(k))
        return;
    // The base performs the opening or closing itself; what follows adds sound and a journal task
    // for zoom 2 alone.
    TChapterScene::ShowZoom(k, open, animated);
    if (k != 2)
        return;
    if (open) {
        // Looking into the stoker close-up, where the year stamp is, is what gives the code task.
        // Without it the wheels in zoom 1 turn but the box does not open.
        AddTask(kCodeTask04);
        // The machine's running sound belongs to the close-up. It resumes on each opening once the
        // button has been pressed and stops on closing, so it does not go on in the wagon view.
        if (m_bButtonClicked)
            PlaySound("SE_s4z2_machine", true);
    } else {
        StopSound("SE_s4z2_machine");
    }
}

// ---- clicks ----

void TScreen_04::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_03, "", false, true},
                                              {"Target_Screen_04_p1", STATE_SCREEN_04P1},
                                              {"Target_Screen_04_p2", STATE_SCREEN_04P2},
                                              {"Target_Screen_05", STATE_SCREEN_05},
                                              {"Target_Screen_13", STATE_SCREEN_13}};
    // Exits and zoom openers are tried first, and a click they accept goes no further. Names left
    // over are sorted by prefix, so a new z2_ or z3_ target reaches its zoom's handler without a
    // change here.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name.rfind("z2_", 0) == 0) {
        ClickZoom2(name);
    } else if (name.rfind("z3_", 0) == 0) {
        ClickZoom3(name);
    } else if (name == "z1_Target_click_krishk") {
        // Removing the cover is what makes the four wheels clickable. The cover's own target goes
        // away at the end, so this step runs once.
        m_bKrishkClicked = true;
        PlaySavedAnimation("click_box_pil");
        PlaySound("SE_s4z1_click_krishk");
        for (int i = 1; i <= 4; ++i)
            AddTargetObject("z1_code_B" + std::to_string(i), kCursorHand);
        RemoveTargetObject(name);
    } else if (name.find("z1_code_B") != std::string::npos) {
        // Names count from 1 and wheels from 0: "z1_code_B3" gives 3 and turns wheel 2. A name
        // without a digit gives -1, which ClickWheel drops.
        ClickWheel(DigitAfter(name, "z1_code_B") - 1);
    } else if (name.find("z1_click") != std::string::npos) {
        ClickTrash(DigitAfter(name, "z1_click"));
    } else if (name == "z1_Target_use_glove") {
        ClickGlove();
    } else if (name == "Target_SS1") {
        ClickSS1();
    }
}

void TScreen_04::ClickSS1()
{
    // The base decides whether the click was made with the lens; any other result ends here, with
    // the scene's state untouched.
    if (ClickSecondSight() != TLensClick::Lens)
        return;
    // The flag is set at the click, not at the end of the animation, so a second click during it
    // finds second sight already used. UpdateParticles below then hides this spot and reveals zoom
    // 1 and the wire puzzle.
    m_bSS1Used = true;
    NextTutorialStep();
    LetGoOfCarriedItem();
    PlaySound("SE_x0_mystichit");
    // These tracks and the hidden inventory panel last as long as use_SS1. OnUseSS1End, registered
    // for it in the constructor, puts the usual music, the ambient sound and the panel back, so an
    // animation played here without that handler would leave the panel hidden.
    SelectMusicTrack(9);
    SelectAmbientTrack(1);
    AddTargetObject("Target_zoom_1", kCursorZoom);
    if (GameApp* app = App())
        app->Inventory().HidePanel();
    PlaySavedAnimation("use_SS1");
    AddTask(kGhostsTask);
    UpdateParticles();
}

void TScreen_04::OnUseSS1End()
{
    // The train's state is asked again at this moment instead of being remembered from the click,
    // so the ambient sound fits whatever holds now.
    SelectAmbientTrack(IsTrainMoving04() ? 3 : 5);
    SelectMusicTrack(1);
    m_bUseSS1Played = true;
    if (GameApp* app = App())
        app->Inventory().ShowPanel();
}

void TScreen_04::ClickWheel(int wheel)
{
    if (wheel < 0 || wheel >= TCodeWheels::kWheels)
        return;
    // The wheel turns whether or not the task is known; the player just hears a remark in place of
    // any chance to open the box. The click sets the wheel going, and UpdateScene moves it frame
    // by frame.
    m_wheels.Click(wheel);
    if (!HasTask(kCodeTask04))
        Say(Line("Looks like a year, I think 4 digit code is rather standart - maybe year of production of "
                           "train... It is written somewhere nearby in this wagon."));
}

void TScreen_04::ClickTrash(int piece)
{
    if (piece < 1 || piece > 4)
        return;
    const std::string n = std::to_string(piece);
    // The flag must be set before AllTrashCleared is asked below. The pieces can go in any order,
    // and it is the fourth click, whichever piece it hits, that adds the glove spot.
    m_bTrashClick[piece - 1] = true;
    PlaySavedAnimation("z1_click" + n);
    RemoveTargetObject("z1_click" + n);
    PlaySound("SE_s4z1_click");
    if (AllTrashCleared())
        AddTargetObject("z1_Target_use_glove", kCursorUse);
}

void TScreen_04::ClickGlove()
{
    // A click on the spot is enough, with no test of what is carried; the glove is used up if the
    // player owns it. MakeZoom1Hint matches this and points at the spot without asking for the
    // glove.
    m_bGloveUsed = true;
    PlaySound("SE_x4_put_pliers");
    PlaySavedAnimation("z1_take_nippers");
    RemoveTargetObject("z1_Target_use_glove");
    if (HasItem("inventory_glove"))
        ConsumeCarriedItem("inventory_glove");
    AddPickableObject("z1_nippers", "inventory_nippers", LOC_GET_PICITEM("z1_nippers", "Nippers"), "", true, false);
    UpdateParticles();
}

void TScreen_04::ClickZoom2(const std::string& name)
{
    // The carried item is read once, before any branch uses it up. In the branches below an empty
    // hand gets a spoken clue, while an unsuitable item gets no answer.
    const std::string carried = CarriedItem();
    if (name == "z2_s_button") {
        // The button works once the cable is taped. It counts as pressed from the click, so coal
        // is accepted while the start animation is still running; the looping work begins in
        // OnClickPowerStartEnd.
        if (m_bMaskingTapeUsed) {
            PlaySavedAnimation("click_power_start");
            m_bButtonClicked = true;
            RemoveTargetObject(name);
            UpdateParticles();
        } else if (!IsAnimationPlaying(SceneFile("zoom_2\\click_power_blank.xml"))) {
            Say(Line("It seems there is no power to feed this coal grinding stoker mechanism."));
            PlaySceneAnimation("zoom_2\\click_power_blank.xml", nullptr, false);
            PlaySound("SE_s4z2_powerblank");
        }
    } else if (name == "z2_door") {
        m_bDoorClicked = true;
        PlaySavedAnimation("open_stoker_door");
        RemoveTargetObject(name);
        PlaySound("SE_s4z2_openstokerdoor");
    } else if (name == "z2_Target_code1_info") {
        Say(Line("Hmm... a stamp with a year of train production and modernization. 7915 is more shiny, I "
                           "wonder why?"));
    } else if (name == "z2_Target_use_tweezers") {
        if (carried == "inventory_tweezers") {
            m_bTweezersUsed = true;
            PlaySound("SE_x4_pincet");
            // The tweezers only free the lens. It counts as taken when it is picked up, and
            // OnPickableObjectPicked then closes the zoom.
            AddPickableObject("z2_lens", "inventory_lens", LOC_GET_PICITEM("z2_lens", "Lens"), "", true, false);
            PlaySavedAnimation("use_tweezers");
            RemoveTargetObject(name);
            ConsumeCarriedItem("inventory_tweezers");
            UpdateParticles();
        } else if (carried.empty()) {
            Say(Line("What’s that glittering? I’ll need something thin to grip and take it out."));
        }
    } else if (name == "z2_Target_use_coal") {
        // Coal in hand splits into two cases: with the machine powered it is used, without power
        // the player keeps it and hears why. The spot itself is shown only after the tweezers have
        // been used.
        if (carried == "inventory_coal" && m_bButtonClicked) {
            PlaySound("SE_s4z2_usecoal");
            m_bCoalUsed = true;
            PlaySavedAnimation("use_coal");
            CloseZoomWithTail(2);
            // Feeding the machine is the last job here, so the way into zoom 2 is removed, unlike
            // after the lens, when the zoom merely closes.
            RemoveTargetObject("Target_zoom_2");
            RemoveTargetObject(name);
            ConsumeCarriedItem("inventory_coal");
            UpdateParticles();
        } else if (carried == "inventory_coal") {
            Say(Line("I'd better power up the stoker before putting coal to be grounded to it."));
        } else if (carried.empty()) {
            Say(Line("Stoker - machine for grounding coal."));
        }
    } else if (name == "z2_Target_use_masking_tape") {
        if (carried == "inventory_masking_tape") {
            m_bMaskingTapeUsed = true;
            PlaySavedAnimation("use_masking_tape");
            RemoveTargetObject(name);
            // One roll serves here and three times in the cab: the last use takes it.
            if (m_bMaskingTapeUsed && CabTapeUsed() >= 3)
                ConsumeCarriedItem("inventory_masking_tape");
            // This follows whether or not the roll was used up. With a cab count of 2 the roll
            // leaves the cursor but stays owned for its last use; with 3 it has just been
            // consumed.
            LetGoOfCarriedItem();
            UpdateParticles();
        } else if (carried.empty()) {
            Say(Line("A-ha. A feeding cable is torn in half. if I want to grind coal it should be tied "
                               "together and isolated with duct tape."));
        }
    }
}

void TScreen_04::OnClickPowerStartEnd()
{
    // The loops in the close-up and in the wagon start when the power-up animation ends, so they
    // do not run over it.
    PlaySavedAnimation("z2_stoker_work", true);
    PlaySavedAnimation("loop_stoker", true);
    PlaySound("SE_s4z2_machine", true);
}

void TScreen_04::ClickZoom3(const std::string& name)
{
    const std::string carried = CarriedItem();
    if (name == "z3_Target_use_scoop") {
        if (carried == "inventory_scoop" && m_iScoopUsed < kScoops) {
            PlaySound("SE_s4z3_scoop");
            // The count goes up before the animation is chosen, so the first dig plays use_scoop1
            // and the fourth use_scoop4. Digs 1 to 3 keep the scoop in hand; the fourth uncovers
            // the oiler, removes the spot and uses up the scoop.
            ++m_iScoopUsed;
            PlaySavedAnimation("use_scoop" + std::to_string(m_iScoopUsed));
            if (m_iScoopUsed < kScoops) {
                KeepCarriedItem();
            } else {
                AddPickableObject("z3_empty_oiler", "inventory_empty_oiler",
                                  LOC_GET_PICITEM("z3_empty_oiler", "Empty Oiler"), "", true, false);
                RemoveTargetObject(name);
                ConsumeCarriedItem("inventory_scoop");
            }
            UpdateParticles();
        } else if (carried.empty()) {
            if (m_iScoopUsed == 0)
                Say(Line("If I had a scoop I could dig the sand."));
            else
                Say(Line("How interesting, I wonder what is on the bottom?"));
        }
    } else if (name == "z3_Target_use_spade") {
        if (carried == "inventory_scoop") {
            Say(Line("Too small for coal, I'd better find a spade."));
        } else if (carried == "inventory_spade" && m_iSpadeUsed < kSpadefuls) {
            PlaySound("SE_s4z3_scoop");
            ++m_iSpadeUsed;
            PlaySavedAnimation("use_spade" + std::to_string(m_iSpadeUsed));
            if (m_iSpadeUsed < kSpadefuls) {
                // After the first and second spadefuls the heap is a plain target that answers
                // with a remark that it is not full enough.
                AddTargetObject("z3_coal3", kCursorArrow);
                KeepCarriedItem();
            } else {
                // The same widget changes role at the third spadeful. It has to stop being a
                // target before it becomes a pick-up, or a click could still bring the "not full
                // enough" remark.
                RemoveTargetObject("z3_coal3");
                AddPickableObject("z3_coal3", "inventory_coal", LOC_GET_PICITEM("z3_coal3", "Coal"), "", true, false);
                RemoveTargetObject(name);
                ConsumeCarriedItem("inventory_spade");
            }
            UpdateParticles();
        } else if (carried.empty()) {
            Say(Line("If I need coal I could pick it with a spade big enough."));
        }
    } else if (name == "z3_coal3") {
        Say(Line("Not full enough - it would be better to dig more coal."));
    }
}

void TScreen_04::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string name = object.widgetName;
    if (name == "z2_lens") {
        m_bLensTaken = true;
        CloseZoomWithTail(2);
        UpdateParticles();
    } else if (name == "z3_empty_oiler") {
        m_bEmptyOilerTaken = true;
        // The spade spot is added here, so digging for coal cannot begin until the oiler is out of
        // the way.
        AddTargetObject("z3_Target_use_spade", kCursorUse);
        UpdateParticles();
    } else if (name == "z3_coal3") {
        m_bCoalTaken = true;
        if (m_bEmptyOilerTaken) {
            CloseZoomWithTail(3);
            RemoveTargetObject("Target_zoom_3");
        }
        UpdateParticles();
    } else if (name == "z1_nippers" || name == "z1_masking_tape") {
        (name == "z1_nippers" ? m_bNippersTaken : m_bMaskingTapeTaken) = true;
        // Whichever of the two is picked second closes zoom 1 for good; after the first, the zoom
        // stays open for the other.
        if (m_bNippersTaken && m_bMaskingTapeTaken) {
            CloseZoomWithTail(1);
            RemoveTargetObject("Target_zoom_1");
        }
        UpdateParticles();
    }
    // The base is told last, when the scene's own flags already show the item as taken.
    TChapterScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_04::Zoom1Open() const
{
    // The answer is true while some step in zoom 1 can be done now, each clause standing for one
    // stage. With the cover off but the code task missing, no clause holds, so hints look
    // elsewhere instead of sending the player back to wheels that cannot open anything yet.
    return (m_bSS1Used && !m_bKrishkClicked) || (m_bKrishkClicked && !m_bRightCodeEntered && HasTask(kCodeTask04)) ||
           (m_bRightCodeEntered && !AllTrashCleared()) || (AllTrashCleared() && !m_bGloveUsed) ||
           (m_bRightCodeEntered && !m_bMaskingTapeTaken) || (m_bGloveUsed && !m_bNippersTaken);
}

bool TScreen_04::Zoom2Open() const
{
    // Steps that need an item count only while the player owns it, so an unfinished zoom can
    // answer false. The stoker door and the tape also wait for the hub's second trailer.
    const bool hub2 = HubTrailer2Shown();
    return (!m_bTweezersUsed && HasItem("inventory_tweezers")) || (m_bTweezersUsed && !m_bLensTaken) ||
           (hub2 && (!m_bDoorClicked || (!m_bMaskingTapeUsed && HasItem("inventory_masking_tape")))) ||
           (m_bMaskingTapeUsed && !m_bButtonClicked) || (m_bTweezersUsed && !m_bCoalUsed && HasItem("inventory_coal"));
}

bool TScreen_04::Zoom3Open() const
{
    const bool hub2 = HubTrailer2Shown();
    return (hub2 && m_iScoopUsed < kScoops && HasItem("inventory_scoop")) ||
           (m_iScoopUsed >= kScoops && !m_bEmptyOilerTaken) ||
           (hub2 && m_iSpadeUsed < kSpadefuls && HasItem("inventory_spade")) ||
           (m_iSpadeUsed >= kSpadefuls && !m_bCoalTaken);
}

bool TScreen_04::MakeZoom1Hint()
{
    if (!m_bKrishkClicked)
        return HintToWidget("z1_Target_click_krishk");
    if (!m_bRightCodeEntered && HasTask(kCodeTask04)) {
        Say(Line("I've found a stamp with a year of production and modernization of the train. Number 7915 "
                           "looked more shiny, maybe it is the right code?"));
        // The first wheel that does not stand at its digit yet.
        for (int i = 0; i < TCodeWheels::kWheels; ++i)
            if (m_wheels.DigitIndex(i) != TCodeWheels::kOpen[size_t(i)])
                return HintToWidget("z1_code_B" + std::to_string(i + 1));
        // Reached when all the digits already match and the box has not opened yet; the hint still
        // needs a spot to show.
        return HintToWidget("z1_code_B2");
    }
    if (m_bRightCodeEntered)
        for (int i = 0; i < 4; ++i)
            if (!m_bTrashClick[i])
                return HintToWidget("z1_click" + std::to_string(i + 1));
    if (AllTrashCleared() && !m_bGloveUsed)
        return HintToWidget("z1_Target_use_glove");
    // What is left is a pick-up. MakeHint tries pickable objects before it comes here, so there is
    // nothing more to point at and the answer is false.
    if ((m_bGloveUsed && !m_bNippersTaken) || (m_bRightCodeEntered && !m_bMaskingTapeTaken))
        return false;
    return HintToZoomClose();
}

bool TScreen_04::MakeZoom2Hint()
{
    if (!m_bTweezersUsed && HasItem("inventory_tweezers"))
        return HintToWidget("z2_Target_use_tweezers");
    if (m_bTweezersUsed && !m_bLensTaken)
        return false;
    if (HubTrailer2Shown()) {
        if (!m_bDoorClicked)
            return HintToWidget("z2_door");
        if (!m_bMaskingTapeUsed && HasItem("inventory_masking_tape"))
            return HintToWidget("z2_Target_use_masking_tape");
    }
    if (m_bMaskingTapeUsed && !m_bButtonClicked)
        return HintToWidget("z2_s_button");
    if (m_bTweezersUsed && !m_bCoalUsed && HasItem("inventory_coal"))
        return HintToWidget("z2_Target_use_coal");
    // With no step possible now, the hint leads out of the close-up, for instance when the cable
    // is torn and the player has no tape.
    return HintToZoomClose();
}

bool TScreen_04::MakeZoom3Hint()
{
    if (m_iScoopUsed < kScoops && HasItem("inventory_scoop"))
        return HintToWidget("z3_Target_use_scoop");
    if (m_iScoopUsed >= kScoops && !m_bEmptyOilerTaken)
        return false;
    if (HubTrailer2Shown() && m_iSpadeUsed < kSpadefuls && HasItem("inventory_spade"))
        return HintToWidget("z3_Target_use_spade");
    if (m_iSpadeUsed >= kSpadefuls && !m_bCoalTaken)
        return false;
    return HintToZoomClose();
}

bool TScreen_04::ShouldVisitScreen05() const
{
    // Before the hub's second trailer Screen_05 is considered whatever the state of the door;
    // afterwards only if the door has been opened here. The hint, the pending-work walk and the
    // screen list share this rule.
    return m_bDoorTo05Opened || !HubTrailer2Shown();
}

bool TScreen_04::MakeHint()
{
    if (HintAtPickableObject() || HintAtUsableObject())
        return true;
    if (m_bZoom1)
        return MakeZoom1Hint();
    if (m_bZoom2)
        return MakeZoom2Hint();
    if (m_bZoom3Open)
        return MakeZoom3Hint();
    // Second sight comes ahead of the wagon's other work, because zoom 1 and the wire puzzle stay
    // hidden until it is used.
    if (LensOwned() && !m_bSS1Used)
        return HintSecondSight("Target_SS1", true);
    // Outside the zooms the answer is false: the hint manager keeps the hint for the next use.
    if (Zoom1Open())
        HintToWidget("Target_zoom_1");
    else if (Zoom2Open())
        HintToWidget("Target_zoom_2");
    else if (Zoom3Open())
        HintToWidget("Target_zoom_3");
    else if (HubTrailer2Shown() && HasPendingBehind(STATE_SCREEN_04P1))
        HintToWidget("Target_Screen_04_p1");
    else if (m_bSS1Used && HasPendingBehind(STATE_SCREEN_04P2))
        HintToWidget("Target_Screen_04_p2");
    else if (ShouldVisitScreen05() && HasPendingBehind(STATE_SCREEN_05))
        HintToWidget("Target_Screen_05");
    else if (WirePuzzleSolved() && HasPendingBehind(STATE_SCREEN_13))
        HintToWidget("Target_Screen_13");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_04::HasPendingActions(std::vector<int>& visited)
{
    // Scenes ask each other in a circle if nothing stops them. The key goes into the shared list
    // before any neighbour is asked, so a question that comes back here ends with false, meaning
    // "already counted" and not "nothing to do".
    if (std::find(visited.begin(), visited.end(), Info().sceneKey) != visited.end())
        return false;
    visited.push_back(Info().sceneKey);
    const bool hub2 = HubTrailer2Shown();
    if ((LensOwned() && !m_bSS1Used) || Zoom1Open() || Zoom2Open() || Zoom3Open())
        return true;
    GameApp* app = App();
    if (!app)
        return false;
    auto asks = [&](int state) {
        THiddenObjectGame* s = app->GetScene(state);
        return s && s->HasPendingActions(visited);
    };
    // The walk stops at the first scene that reports work, so later ones may be missing from the
    // visited list. Each way is asked only under its own condition, except Screen_03, the way
    // back.
    return (hub2 && asks(STATE_SCREEN_04P1)) || (m_bSS1Used && asks(STATE_SCREEN_04P2)) ||
           (ShouldVisitScreen05() && asks(STATE_SCREEN_05)) || asks(STATE_SCREEN_03) ||
           (WirePuzzleSolved() && asks(STATE_SCREEN_13));
}

void TScreen_04::CollectScreens(std::vector<int>& visited)
{
    if (std::find(visited.begin(), visited.end(), Info().sceneKey) != visited.end())
        return;
    // The list is both the result and the guard against going round in circles. Unlike
    // HasPendingActions, this walk does not stop early but goes through each neighbour named below
    // whose condition holds.
    visited.push_back(Info().sceneKey);
    GameApp* app = App();
    if (!app)
        return;
    auto collect = [&](int state) {
        if (THiddenObjectGame* s = app->GetScene(state))
            s->CollectScreens(visited);
    };
    if (HubTrailer2Shown())
        collect(STATE_SCREEN_04P1);
    if (ShouldVisitScreen05())
        collect(STATE_SCREEN_05);
    collect(STATE_SCREEN_03);
    if (WirePuzzleSolved())
        collect(STATE_SCREEN_13);
}

// ---- tutorial steps ----

void TScreen_04::ShowTutorialStep()
{
    TChapterScene::ShowTutorialStep(m_tutorialSteps, m_iTutorialStep);
}

void TScreen_04::NextTutorialStep()
{
    // The step moves on before it is shown, so calling this displays the next step;
    // ShowTutorialStep alone repeats the current one.
    ++m_iTutorialStep;
    ShowTutorialStep();
}
