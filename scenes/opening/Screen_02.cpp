// TScreen_02: the train corridor.
#include "scenes/opening/Screen_02.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/HintWindow.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Trailer.h"
#include "game/ui/ZoomScreenFrame.h"
#include "localisation/LocTable.h"
#include "scenes/Scenes.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_05.h"
#include "scenes/opening/Screen_06.h"
#include "sound/TrackManager.h"
#include "studio/hxAnimationManager.h"

#include <tinyxml.h>

#include <algorithm>

namespace {

const TSceneInfo kInfo02 = {"02", STATE_SCREEN_02, TSceneKind::Location, "screen\\screen_02\\", "Screen_02State",
                          "Screen_02State", 102, 1, 11};

// The trailing backslash matters: File() joins this and the short name without adding a separator.
const char* const kFolder02 = "screen\\screen_02\\";
// These are whole paths because GameAnim::Play and GameAnim::IsPlaying receive them directly. The
// local Play() puts the folder in front by itself, so handing it one of these would double the
// folder.
const char* const kGhostText = "screen\\screen_02\\zoom_2\\ghost_text_cutscene.xml";
const char* const kHudMap = "screen\\screen_02\\zoom_2\\z2_HUD_map.xml";
const char* const kUseSilverFlower = "screen\\screen_02\\zoom_1\\use_silver_flower.xml";
const char* const kOliviaCry = "SE_Olivia_help_me_scr02_z2";
const char* const kFootstep = "SE_x1_step_carpet";

std::string File(const std::string& shortFile)
{
    return kFolder02 + shortFile;
}

// Plays an animation of this scene once, given its path below the scene folder; the looping
// animations go to GameAnim::Play directly with true as the last argument. The end functor may be
// left out.
void Play(const std::string& shortFile, ThxFunctorBase* end = nullptr)
{
    GameAnim::Play(File(shortFile), end, false);
}

// The number is the page being turned to, in both directions. Turning on from page 3 gives
// zoom_3\next_to_4.xml, and turning back from page 4 gives zoom_3\prev_to_3.xml, each under the
// scene folder.
std::string PageTurn(bool forward, int page)
{
    return File(std::string(forward ? "zoom_3\\next_to_" : "zoom_3\\prev_to_") + std::to_string(page) + ".xml");
}

void Music(int track)
{
    if (GameApp* app = GetGameApp(); app && app->musicTracks)
        app->musicTracks->SelectMusicTrack(uint16_t(track));
}

// Switches a widget's mouse clicks off or on without touching its visibility. Properties are
// passed as text, hence "1" and "0".
void Ignore(const std::string& widget, bool ignore)
{
    TChapterScene::SetWidgetProperty(widget, "IgnoreMouseClicks", ignore ? "1" : "0");
}

void Show(const std::string& widget, bool visible)
{
    TChapterScene::SetWidgetProperty(widget, "Visible", visible ? "1" : "0");
}

} // namespace

TScreen_02::TScreen_02() : TLocationScene(kInfo02)
{
    const std::pair<const char*, bool TCorridorState::*> flags[] = {
        {"m_bZoom1", &TCorridorState::m_bZoom1},
        {"m_bZoom2", &TCorridorState::m_bZoom2},
        {"m_bZoom3", &TCorridorState::m_bZoom3},
        {"m_bConductorKeyUsed", &TCorridorState::m_bConductorKeyUsed},
        {"m_bWindowOpened", &TCorridorState::m_bWindowOpened},
        {"m_bKerchiefTaken", &TCorridorState::m_bKerchiefTaken},
        {"m_bCorkscrewUsed", &TCorridorState::m_bCorkscrewUsed},
        {"m_bGlassTaken", &TCorridorState::m_bGlassTaken},
        {"m_bTowelTaken", &TCorridorState::m_bTowelTaken},
        {"m_bCorkTaken", &TCorridorState::m_bCorkTaken},
        {"m_bSilverFlowerUsed", &TCorridorState::m_bSilverFlowerUsed},
        {"m_bIntricateKeyUsed", &TCorridorState::m_bIntricateKeyUsed},
        {"m_bShakeSuitcaseFallPlayed", &TCorridorState::m_bShakeSuitcaseFallPlayed},
        {"m_bBroomUsed", &TCorridorState::m_bBroomUsed},
        {"m_bHandleWithoutDowelTaken", &TCorridorState::m_bHandleWithoutDowelTaken},
        {"m_bTrailer1Shown", &TCorridorState::m_bTrailer1Shown},
        {"m_bTrailer2Shown", &TCorridorState::m_bTrailer2Shown},
        {"m_bTrailer3Shown", &TCorridorState::m_bTrailer3Shown},
        {"m_bSSZ3Used", &TCorridorState::m_bSSZ3Used},
        {"m_bWindowMessageShown", &TCorridorState::m_bWindowMessageShown},
        {"m_bEmeraldTaken", &TCorridorState::m_bEmeraldTaken},
        {"m_bDoorHandleTaken", &TCorridorState::m_bDoorHandleTaken},
        {"m_bHandleWithoutDowelUsed", &TCorridorState::m_bHandleWithoutDowelUsed},
    };
    // The saved name and the member are paired in one table, so a new flag needs a single row. The
    // member pointers are of TCorridorState, the same part of the scene that the hint functions
    // read.
    for (const auto& [name, member] : flags)
        SaveBool(name, this->*member);
    // One of the book's pages.
    SaveInt("m_iCurPage", m_iCurPage, 1, 9);
    SaveBool("m_bBookViehalaPlayed", m_bBookViehalaPlayed);
    SaveBool("m_bDogRunPlayed", m_bDogRunPlayed);
    SaveBool("m_bBookPages1Used", m_bBookPages1Used);
    SaveBool("m_bBookPages3Used", m_bBookPages3Used);
    SaveBool("m_bLetterTaken", m_bLetterTaken);
    SaveInt("m_iCurrentMessage", m_iCurrentMessage);

    // An animation registered with an end carries the story on when it finishes, so the end
    // belongs here and not only where the animation is started. Those with nullptr change nothing
    // in the scene's state at their end.
    SaveAnimation("open_door_screen_06.xml", nullptr);
    SaveAnimation("use_broom.xml", nullptr);
    SaveAnimation("MOVIE_train_shake_suitcase_fall.xml", [this] { OnSuitcaseFallEnd(); });
    // This animation and the next get a name of their own, unlike the file's, and
    // PlaySavedAnimation must be called with that name: "x02_shake_shards", not "02_shake_shards".
    SaveAnimation("02_shake_shards.xml", "x02_shake_shards", nullptr);
    SaveAnimation("02_dog_run.xml", "x02_dog_run", nullptr);
    SaveAnimation("zoom_1\\use_silver_flower.xml", [this] { OnUseSilverFlowerEnd(); });
    SaveAnimation("zoom_2\\ghost_text_cutscene.xml", [this] { OnGhostTextEnd(); });
    SaveAnimation("zoom_2\\open_window.xml", nullptr);
    SaveAnimation("zoom_2\\use_conductor_key.xml", nullptr);
    SaveAnimation("zoom_2\\z2_HUD_map.xml", [this] { OnHudMapEnd(); });
    SaveAnimation("zoom_3\\use_intricate_key.xml", nullptr);
    SaveAnimation("zoom_3\\use_corkscrew.xml", nullptr);
    // Restored without its end: the music it resets stays as the reload chose it.
    SaveAnimation("zoom_3\\z3_SS.xml", nullptr);
    SaveAnimation("zoom_3\\book_viehala.xml", [this] { OnBookViehalaEnd(); });
    SaveAnimation("zoom_3\\use_handle_without_dowel.xml", nullptr);
    SaveAnimation("zoom_3\\use_book_pages_1.xml", nullptr);
    SaveAnimation("zoom_3\\use_book_pages_3.xml", nullptr);

    // The numbers are one-based here, while StartTrailer counts from zero and adds one.
    CreateTrailer("screen\\Trailer_02_1", 1);
    CreateTrailer("screen\\Trailer_02_Olivia_2", 2, "SE_x0_woosh2");
    CreateTrailer("screen\\Trailer_02_tambour_key", 3);
    // The scene owns this functor and ShowZoom lends the zoom frame only its raw pointer. That is
    // why the destructor has to clear it from the frame.
    m_zoom2Closed.reset(MakeFunctor([this](hxCallbackArgs*) { OnZoom2FrameClosed(); }));

    m_tutorial.push_back({"Target_Screen_02_h1",
                          LOC_GET_STRING("Hidden Object Locations are indicated by special sparkles. Click here to enter a hidden object scene.")});

    DefineZoom(1, m_bZoom1, 27, 347);
    DefineZoom(2, m_bZoom2, 284, 208);
    DefineZoom(3, m_bZoom3, 652, 321);

    DealsIn("inventory_conductor_key", "Window knob");
    DealsIn("inventory_corkscrew", "Corkscrew");
    DealsIn("inventory_silver_flower", "Silver Flower");
    DealsIn("inventory_intricate_key", "Intricate Key");
    DealsIn("inventory_broom", "Broom");
    DealsIn("inventory_book_pages_1", "Book Pages");
    DealsIn("inventory_book_pages_3", "Book Pages");
}

TScreen_02::~TScreen_02()
{
    // A frame may still hold the functor: forget it before it goes.
    if (GameApp* app = App(); app && app->ZoomFrame())
        app->ZoomFrame()->SetOnClosed(nullptr);
}

// The vestibule holds flags that steer this scene's cut-scenes, sparkles and hints. The result can
// be null, and the callers test it before reading from it.
TScreen_06* TScreen_02::Vestibule()
{
    return SceneAt<TScreen_06>(STATE_SCREEN_06);
}

// ---- entering ----

void TScreen_02::RegisterObjects()
{
    // Only the spots usable from the start are listed. Others join as the story moves: the
    // kerchief after the ghost text, the luggage after its fall, the medallion and lens spots once
    // the book is uncovered, and the page arrows after the intricate key.
    const std::pair<const char*, int> targets[] = {
        {"Target_Back", kCursorBack},
        {"Target_Screen_03", 8},
        {"Target_Screen_06", 7},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_zoom_3", kCursorZoom},
        {"Target_use_broom", kCursorUse},
        {"Target_info_bottle_ship", kCursorArrow},
        {"HO_0", kCursorArrow},
        {"z1_Target_info_1", kCursorArrow},
        {"z1_Target_use_silver_flower", kCursorUse},
        {"z2_window", kCursorArrow},
        {"z2_Target_use_conductor_key", kCursorUse},
        {"z3_Target_use_corkscrew", kCursorUse},
        {"z3_Target_use_handle_without_dowel", kCursorUse},
        {"z3_Target_use_book_pages_1", kCursorUse},
        {"z3_Target_use_book_pages_3", kCursorUse},
    };
    for (const auto& [widget, kind] : targets)
        AddTargetObject(widget, kind);
    // The cork, the letter and both handles are missing here on purpose: each becomes pickable
    // only after the step that brings it out, such as the corkscrew for the cork.
    AddPickableObject("z3_glass", "inventory_glass", LOC_GET_PICITEM("inventory_glass", "Glass"), "", true, false);
    AddPickableObject("z3_towel", "inventory_towel", LOC_GET_PICITEM("inventory_towel", "Towel"), "", true, false);
    AddPickableObject("z3_emerald", "inventory_emerald", LOC_GET_PICITEM("inventory_emerald", "Emerald"), "", true,
                      false);
    // The emerald is hinted only once the book lies open at its page.
    DisablePickableHint("z3_emerald");
}

// Prepares the scene in a fixed order: objects are registered and the zooms closed before
// LoadState, and only then does ReopenSavedZoom act on the loaded zoom flags. Loops, music and the
// final refresh come last, when the flags they depend on are settled.
void TScreen_02::Enter()
{
    GameApp* app = App();
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    // A tester's profile starts with the gates of this scene open: the villain flag of the
    // vestibule frees the glass and the bottle, the lens is owned, and state 1 counts the luggage
    // as fallen, so closing zoom 2 will not start the fall.
    if (IsTesterProfile() && app) {
        if (THiddenObjectGame* steamRoom = app->GetScene(STATE_SCREEN_05))
            steamRoom->m_iCurState = 1;
        if (TScreen_06* vestibule = Vestibule())
            vestibule->m_bTrailer2Shown = true;
        m_iCurState = 1;
        app->SetHasLens(true);
    }
    CloseAllZooms();
    LoadState(false);
    ReopenSavedZoom();
    // The fall follows zoom 2's closing after the kerchief's map has flown. A save from
    // between the two has nothing left to close the zoom or start the fall: the close
    // goes on here, and with it the fall.
    if (m_iCurState == 0 && m_bKerchiefTaken && !GameAnim::IsPlaying(kHudMap)) {
        // The last argument is false so that ShowZoom skips its checks for a busy frame and for
        // the map's flight, which can refuse an animated close.
        if (m_bZoom2)
            ShowZoom(2, false, false);
        // Calling this directly is harmless if the close above has already run it: the first run
        // sets m_iCurState to 1, and a second one returns at once. The fall therefore starts once.
        OnZoom2FrameClosed();
    }
    if (app && app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        ShowTutorialStep();
    for (const char* loop : {"loop_after_start.xml", "loop_light.xml", "zoom_2\\loop_back_ani.xml", "zoom_3\\loop_SS.xml"})
        GameAnim::Play(File(loop), nullptr, true);
    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");
    Music(1);
    SelectAmbience();
    UpdateParticles();
}

// Starts at most one cut-scene per entry, the earliest that is due. If both vestibule events have
// happened but neither trailer 2 nor trailer 3 has been shown, this entry plays trailer 2 and
// trailer 3 waits for the next one. The dog's run is checked separately and can start in the same
// entry.
void TScreen_02::OnSceneEnterComplete()
{
    TScreen_06* vestibule = Vestibule();
    if (!m_bTrailer1Shown) {
        Music(1);
        StartTrailer(0, false);
    } else if (vestibule && vestibule->m_bTrailer2Shown && !m_bTrailer2Shown) {
        Music(1);
        StartTrailer(1, true);
    } else if (vestibule && vestibule->m_b2CatchMorvaynePlayed && !m_bTrailer3Shown) {
        Music(1);
        StartTrailer(2, true);
    }
    GameApp* app = App();
    if (THiddenObjectGame* steamRoom = app ? app->GetScene(STATE_SCREEN_05) : nullptr;
        steamRoom && steamRoom->m_iCurState >= 1)
        RemoveTargetObject("z3_Target_Book_Closed");
    if (vestibule && vestibule->m_b3CatchPiperPlayed && !m_bDogRunPlayed) {
        PlaySavedAnimation("x02_dog_run");
        // The flag is set as the run starts, since the animation is registered without an end that
        // could set it later.
        m_bDogRunPlayed = true;
    }
}

// Takes a zero-based index: 1 starts trailer 2 and finishes in OnTrailer2End. An index outside the
// trailers or the table of ends does nothing. The "shown" flags are set in those ends and not
// here, so a cut-scene whose end never ran is due again at the next entry.
void TScreen_02::StartTrailer(size_t i, bool arrowCursor)
{
    if (arrowCursor)
        SetArrowCursor();
    static constexpr void (TScreen_02::*kEnds[])() = {&TScreen_02::OnTrailer1End, &TScreen_02::OnTrailer2End,
                                                      &TScreen_02::OnTrailer3End};
    if (i < Trailers().size() && i < std::size(kEnds))
        StartCutScene(Trailer(int(i) + 1), [this, end = kEnds[i]] { (this->*end)(); }, kKeepMusic);
}

// ---- saving and restoring ----

void TScreen_02::LoadState(bool flagsOnly)
{
    // The base goes first because the steps below read the flags and the page it loads. A
    // flags-only load, or one without a record, stops right after it and leaves the widgets alone.
    TChapterScene::LoadState(flagsOnly);
    TiXmlElement* record = SavedRecord();
    if (flagsOnly || !record)
        return;
    // The luggage picture is cleared by hand, because the fall that has already played is not
    // played again on loading.
    if (m_bShakeSuitcaseFallPlayed)
        SetWidgetProperty("HO_ani", "Image", "");
    RestoreTurnedPages(record);
    // The emerald's hint switch is not saved: it is on at its page before the first torn page.
    if (m_iCurPage == 4 && !m_bBookPages1Used)
        EnablePickableHint("z3_emerald");
    else
        DisablePickableHint("z3_emerald");
    UpdateParticles();
}

// The pages already turned show as they were left, the torn pages put back between them;
// nothing plays. Whatever the record holds, only pages 2 to 9 are shown.
void TScreen_02::RestoreTurnedPages(TiXmlElement* record)
{
    hxAnimationManager* am = hxAnimationManager::Get();
    if (!am)
        return;
    // Jumps a page turn to its last frame, so the page lies turned without being seen to move. An
    // animation that is not loaded is skipped.
    auto toEnd = [am](int page) {
        if (hxAnimation* a = am->GetAnimation(PageTurn(true, page)))
            a->GoToEnd();
    };
    auto restore = [am, record](const char* name) {
        if (hxAnimation* a = am->GetAnimation(File(std::string("zoom_3\\") + name + ".xml")))
            a->LoadState(name, record, nullptr);
    };
    // The order follows the book from front to back. With m_iCurPage at 6, pages 2 to 4 are laid,
    // then the first torn pages are restored, then pages 5 and 6, then the second torn pages, and
    // page 9 is left out. At page 1 no turn is laid at all.
    for (int page = 2; page <= std::min(m_iCurPage, 4); ++page)
        toEnd(page);
    restore("use_book_pages_1");
    for (int page = 5; page <= std::min(m_iCurPage, 8); ++page)
        toEnd(page);
    restore("use_book_pages_3");
    if (m_iCurPage >= 9)
        toEnd(9);
}

// ---- sparkles and widget state ----

void TScreen_02::UpdateSceneParticles()
{
    // Derives the look of the scene from its flags alone, so it can run at any time and as often
    // as needed. Handlers must change their flag before they refresh. Some widgets are set twice,
    // and the later line wins: the blocks near the end override the general settings above them,
    // so their order must stay.
    TScreen_06* vestibule = Vestibule();
    const bool villainSeen = vestibule && vestibule->m_bTrailer2Shown;
    // The luggage needs both the finished fall and work left in the hidden object scene. Once
    // nothing is pending there, its sparkle and its click spot disappear together.
    const bool luggageOpen = m_bShakeSuitcaseFallPlayed && HasPendingBehind(STATE_SCREEN_02H1);

    ShowActionSparkle("Particle_Screen_02_h1", luggageOpen);
    ShowActionSparkle("Particle_use_broom", m_bTrailer2Shown);
    ShowActionSparkle("Particle_handle_without_dowel", false);
    ShowActionSparkle("Particle_zoom_1", !m_bSilverFlowerUsed);
    ShowActionSparkle("Particle_zoom_2", !m_bKerchiefTaken);
    ShowActionSparkle("Particle_zoom_3", !m_bTowelTaken && villainSeen);

    ShowSecondSightSparkle("z3_Particle_SS", m_bZoom3 && !m_bSSZ3Used);
    Show("z3_Target_Book_Closed", false);
    Show("Target_info_bottle_ship", !m_bTrailer2Shown);
    Show("Target_zoom_1", !m_bSilverFlowerUsed);
    Show("Target_Screen_02_h1", luggageOpen);
    Show("Target_Screen_06", m_bSilverFlowerUsed);
    Show("Target_Screen_03", m_bTrailer2Shown && m_bBroomUsed);
    Show("Target_use_broom", m_bTrailer2Shown && !m_bBroomUsed);
    // The niche takes clicks only between the lens revealing it and the key being set in. The spot
    // itself is added earlier, in OnBookViehalaEnd.
    Ignore("z3_Target_use_medallion", !(m_bSSZ3Used && !m_bIntricateKeyUsed));
    Show("z2_kerchief", m_bZoom2 && !m_bKerchiefTaken);
    Show("glass", !m_bGlassTaken);
    Show("towel", !m_bTowelTaken);
    // The bottle picture stays until glass, towel and cork are all gone, the same condition that
    // uncovers the book.
    Show("bottle", !(m_bGlassTaken && m_bTowelTaken && m_bCorkTaken));
    Show("book_closed", !m_bIntricateKeyUsed);
    Show("book_open", m_bIntricateKeyUsed);
    // "back_CITY" follows in the base, after this.
    Ignore("z3_Target_use_handle_without_dowel", !(m_iCurPage == 4 && m_bEmeraldTaken));
    // The furthest stage reached picks the picture: 0 locked, 1 key used, 2 opened, 3 kerchief
    // taken. The key's flag stays set later on, so the tests must run from the last stage back:
    // with key used and window open the result is 2.
    const int windowPicture = m_bKerchiefTaken ? 3 : m_bWindowOpened ? 2 : m_bConductorKeyUsed ? 1 : 0;
    SetWidgetProperty("window", "TileAnimFrameIndex", std::to_string(windowPicture));

    // The glass and the bottle wait for the vestibule's villain cut-scene.
    if (!villainSeen) {
        Show("z3_Particle_glass", false);
        Show("z3_Particle_cork", false);
        Ignore("z3_Target_use_corkscrew", true);
        Ignore("z3_glass", true);
    }
    if (m_bDoorHandleTaken)
        for (const char* w : {"z3_shtift", "z3_shtift_sh", "z3_door_handle", "z3_door_handle_down", "z3_door_handle_sh",
                              "z3_door_handle_up"})
            SetWidgetProperty(w, "zOrder", "54");

    const int p = m_iCurPage;
    // The book stops where pages are missing. Without the first torn pages the arrow works up to
    // page 3 and so leads to page 4 at most; with them it leads to page 8, and page 9 needs the
    // second set. Before the lens has been used, no page turns.
    const bool canTurnOn = m_bSSZ3Used && ((!m_bBookPages1Used && p < 4) || (m_bBookPages1Used && p < 8) ||
                                          (m_bBookPages3Used && p < 9));
    Ignore("z3_Target_next", !canTurnOn);
    Ignore("z3_Target_prev", !(p > 1 && m_bSSZ3Used));
    Ignore("z3_Target_use_book_pages_2", true);

    // The page spots and the handle spot exclude each other. Until the door handle is taken, both
    // page spots are dead; afterwards the handle spot is dead for good, the first pages can go in
    // until used, and the second ones only from page 8 on.
    if (!m_bDoorHandleTaken) {
        Ignore("z3_Target_use_book_pages_1", true);
        Ignore("z3_Target_use_book_pages_3", true);
    } else {
        Ignore("z3_Target_use_handle_without_dowel", true);
        Ignore("z3_Target_use_book_pages_1", m_bBookPages1Used);
        Ignore("z3_Target_use_book_pages_3", m_bBookPages3Used || p < 8);
    }
}

// ---- zooms ----

void TScreen_02::ShowZoom(int k, bool open, bool animated)
{
    // Opens or closes one zoom, with the rules this scene adds to the base. Requests may be
    // dropped without notice, so a caller cannot assume the zoom has changed. A non-animated call
    // passes the busy check, which reloading relies on.
    TZoomScreenFrame* frame = ZoomFrame(k);
    if (animated && IsZoomFrameBusy(k))
        return;
    if (k == 1) {
        // The door must not vanish under the flower while it is being set in.
        if (!open && GameAnim::IsPlaying(kUseSilverFlower))
            return;
        TChapterScene::ShowZoom(k, open, animated);
        return;
    }
    if (k == 3) {
        TChapterScene::ShowZoom(k, open, animated);
        // While the table is shown the hint never flies to the handle lying in the corridor.
        if (open)
            DisablePickableHint("handle_without_dowel");
        else
            EnablePickableHint("handle_without_dowel");
        return;
    }
    if (k != 2)
        return;
    // Applies to opening and closing alike: the cry must not outlast the ghost scene when the
    // player leaves the window.
    if (GameAnim::IsPlaying(kGhostText))
        StopSound(kOliviaCry);
    // The map's flight has to finish inside the open zoom, because its end, OnHudMapEnd, hands
    // over the map and closes the zoom itself.
    if (!open && animated && GameAnim::IsPlaying(kHudMap))
        return;
    TChapterScene::ShowZoom(k, open, animated);
    if (!open)
        return;
    // Set at each opening. An ordinary close calls it too, but OnZoom2FrameClosed does nothing
    // until the kerchief has been taken.
    if (frame)
        frame->SetOnClosed(m_zoom2Closed.get());
    if (!m_bWindowMessageShown) {
        // The end is looked up by the name the animation was registered under, which leads to
        // OnGhostTextEnd. The flag below is set at the start, so opening the zoom again does not
        // repeat the scene.
        GameAnim::Play(kGhostText, AnimationEndFunctor("ghost_text_cutscene"), false);
        PlaySound(kOliviaCry);
        m_bWindowMessageShown = true;
    }
    UpdateParticles();
    if (GameApp* app = App())
        app->GameCursor().SetKind(kCursorArrow);
}

// The flower's flag was set when it was used; this end shuts the zoom for good and then plays the
// corridor door opening, which leads on to the vestibule.
void TScreen_02::OnUseSilverFlowerEnd()
{
    CloseZoomWithTail(1);
    RemoveTargetObject("Target_zoom_1");
    Play("open_door_screen_06.xml");
}

void TScreen_02::OnGhostTextEnd()
{
    Say(Line("I'll save you from this miserable fate, my love!"));
    // Removing the window and adding it again changes its cursor from the arrow it was registered
    // with to the hand. The kerchief can be clicked only from this moment.
    RemoveTargetObject("z2_window");
    AddTargetObject("z2_window", kCursorHand);
    AddTargetObject("z2_take_kerchief", kCursorHand);
}

// Starts the luggage fall after zoom 2 has closed, once in the game. The state moves from 0 to 1
// as the fall begins and blocks a second start; m_bShakeSuitcaseFallPlayed follows only at the end
// of the fall.
void TScreen_02::OnZoom2FrameClosed()
{
    if (m_iCurState != 0 || !m_bKerchiefTaken)
        return;
    PlaySound("SE_x2_case_fall");
    PlaySavedAnimation("MOVIE_train_shake_suitcase_fall");
    m_iCurState = 1;
}

// Runs when the cleared table has shown the book. All three spots are added together, but the
// medallion one ignores clicks until the lens has set m_bSSZ3Used.
void TScreen_02::OnBookViehalaEnd()
{
    m_bBookViehalaPlayed = true;
    AddTargetObject("z3_Target_SS", kCursorUse);
    AddTargetObject("z3_Target_Book_Closed", kCursorUse);
    AddTargetObject("z3_Target_use_medallion", kCursorUse);
    UpdateParticles();
}

// The lens has just one use here: with zoom 3 open, after the book is uncovered and before the
// niche is revealed.
bool TScreen_02::IsSecondSightAvailable()
{
    return LensOwned() && m_bZoom3 && m_bBookViehalaPlayed && !m_bSSZ3Used;
}

// ---- the falling luggage, the map lesson, the cut-scenes ----

void TScreen_02::OnSuitcaseFallEnd()
{
    GameApp* app = App();
    TScreen_01* compartment = SceneAt<TScreen_01>(STATE_SCREEN_01);
    if (compartment && compartment->m_bTutorialStarted) {
        app->InGameMenu().CloseMap();
        app->InGameMenu().CloseGuide();
        app->InGameMenu().MarkJournalClosed();
    }
    // Needs no check of its own, as the method returns by itself when the tutorial was not
    // accepted.
    NextTutorialStep();
    m_bShakeSuitcaseFallPlayed = true;
    AddTargetObject("Target_Screen_02_h1", kCursorZoom);
    UpdateParticles();
}

// Ends the kerchief episode: the map becomes available and zoom 2 closes for the last time. That
// close reaches OnZoom2FrameClosed, which now finds the kerchief taken and drops the luggage.
void TScreen_02::OnHudMapEnd()
{
    Say(Line("Map will help me to navigate."));
    Play("zoom_2\\z2_HUD_map2.xml");
    if (GameApp* app = App())
        app->SetHasMap(true);
    CloseZoomWithTail(2);
    RemoveTargetObject("Target_zoom_2");
}

void TScreen_02::OnTrailer1End()
{
    AddJournalTask("task_loc_02_Conductor");
    Music(1);
    m_bTrailer1Shown = true;
    if (GameApp* app = App())
        app->Inventory().ShowHud();
}

void TScreen_02::OnTrailer2End()
{
    Music(1);
    PlaySound("SE_x2_shake_shards");
    PlaySavedAnimation("x02_shake_shards");
    AddPickableObject("handle_without_dowel", "inventory_handle_without_dowel",
                      LOC_GET_PICITEM("inventory_handle_without_dowel", "Handle without Dowel"), "", true, false);
    AddJournalTask("task_loc_02_Olivia_2");
    // Must be set before the refresh below, which uses it to show the broom spot over the shards
    // and to hide the bottle ship's. The way to Screen_03 still waits for the sweeping.
    m_bTrailer2Shown = true;
    if (GameApp* app = App())
        app->Inventory().ShowHud();
    UpdateParticles();
}

// The tambour key is a gift of the cut-scene, not something picked up. The same localised name
// goes to the inventory and to the found-item window, and the flag keeps a later entry from giving
// the key again.
void TScreen_02::OnTrailer3End()
{
    const std::string name = LOC_GET_PICITEM("inventory_tambour_key", "Tambour Key");
    if (GameApp* app = App()) {
        app->Inventory().AddItem(name, "inventory_tambour_key", nullptr, false, false);
        app->FoundWindow().Show({{"inventory_tambour_key", name}}, nullptr);
    }
    m_bTrailer3Shown = true;
    if (GameApp* app = App())
        app->Inventory().ShowHud();
    UpdateParticles();
}

// ---- the tutorial step ----

void TScreen_02::NextTutorialStep()
{
    // The answer to the tutorial offer is kept in the first compartment, so this scene asks there.
    // Without that scene, or without consent, the counter does not move and nothing is shown.
    auto* compartment = SceneAt<TScreen_01>(STATE_SCREEN_01);
    if (!compartment || !compartment->m_bTutorialStarted)
        return;
    ++m_iCurrentMessage;
    ShowTutorialStep();
}

void TScreen_02::ShowTutorialStep()
{
    TChapterScene::ShowTutorialStep(m_tutorial, m_iCurrentMessage);
}

// Asking for the key has a side effect: at step 6 it moves the tutorial on. The returned key is
// empty in either case.
std::string TScreen_02::GetClueKey()
{
    if (m_iCurrentMessage == 6)
        NextTutorialStep();
    return std::string();
}

// ---- hot spots ----

void TScreen_02::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    // A copy of the name is kept because the branches below use it while removing the very spot
    // that was clicked.
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    GameApp* app = App();
    // A use spot's item: out of the inventory and the spot gone for good.
    auto useUp = [&](const char* item) {
        if (app)
            app->Inventory().RemoveItem(item);
        RemoveTargetObject(name);
    };
    // Each text stands whole on the line of its macro, as the export scan reads it.
    const std::string closedBook = Line("Hmm how weird. Clasps does not seem very strong but I can't open the book in ordinar way. And there is no sign of lock...");
    const std::string lockedWindow =
        Line("A window is locked and could be opened only with special conductor key.");

    static const std::vector<TExit> kExits = {{"Target_Back", STATE_SCREEN_01, kFootstep, false, true},
                                              {"Target_Screen_03", STATE_SCREEN_03, kFootstep},
                                              {"Target_Screen_06", STATE_SCREEN_06, kFootstep}};
    // Handlers are tried from general to special: exits, zoom openers, the table of use spots,
    // then the named branches. The first that accepts the click ends it.
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    // Built anew for each click and not static like the exits, because the rows hold addresses of
    // this scene's members and lambdas that capture it. A static table would keep pointing at the
    // first scene created.
    const std::vector<TUseSpot> kUses = {
        {.spot = "z2_Target_use_conductor_key",
         .item = "inventory_conductor_key",
         .sound = "SE_x2_key_window",
         .animation = "use_conductor_key",
         .flag = &m_bConductorKeyUsed,
         .lineWhenNothing = "A window is locked and could be opened only with special conductor key.",
         .animationWhenNothing = "zoom_2\\click_window.xml",
         .soundWhenNothing = "SE_x2_window_click"},
        {.spot = "z3_Target_use_medallion",
         .item = "inventory_intricate_key",
         .sound = "SE_x12_medalion",
         .animation = "use_intricate_key",
         .flag = &m_bIntricateKeyUsed,
         .lineWhenNothing = "I think this book could be opened only by some kind of intricate key.",
         .beforeRefresh =
             [this] {
                 AddTargetObject("z3_Target_next", kCursorHand);
                 AddTargetObject("z3_Target_prev", kCursorHand);
             }},
        {.spot = "z3_Target_use_corkscrew",
         .item = "inventory_corkscrew",
         .sound = "SE_x2_cork",
         .animation = "use_corkscrew",
         .flag = &m_bCorkscrewUsed,
         .lineWhenNothing = "Fine wine, tightly corked.",
         .animationWhenNothing = "zoom_3\\click_cork.xml",
         .soundAfterSpot = true,
         .beforeRefresh =
             [this] {
                 // The cork comes into being only now. Picking it up is one of the three steps
                 // that clear the table for the book.
                 AddPickableObject("z3_cork", "inventory_cork", LOC_GET_PICITEM("inventory_cork", "Cork"), "", true,
                                   false);
             }},
        {.spot = "z1_Target_use_silver_flower",
         .item = "inventory_silver_flower",
         .sound = "SE_x2_dooropen",
         .animation = "use_silver_flower",
         .flag = &m_bSilverFlowerUsed,
         .lineWhenNothing = "What an intricate lock. I think something is missing on this bas-relief.",
         .animationWhenNothing = "zoom_1\\click_flower.xml",
         .soundAfterSpot = true},
        {.spot = "z3_Target_use_book_pages_3",
         .item = "inventory_book_pages_3",
         .animation = "use_book_pages_3",
         .flag = &m_bBookPages3Used,
         .lineWhenNothing = "Secret villians society, mysterious leader... I could not wait to find more missing pages of the book."},
    };
    if (UseSpots(kUses, name))
        return;
    if (name == "Target_Screen_02_h1") {
        NextTutorialStep();
        ExitTo(STATE_SCREEN_02H1, name, kFootstep);
    } else if (name == "z3_Target_Book_Closed") {
        Say(closedBook);
    } else if (name == "Target_info_bottle_ship") {
        Say(Line("What a delicate work. Only a luxurous train could have such fine decor."));
    } else if (name == "HO_0") {
        Say(Line("Olivia's luggage there is her bonnet fancy-bags."));
    } else if (name == "z2_window") {
        if (GameAnim::IsPlaying(kGhostText))
            return;
        // The key only unlocks the window; a further plain click opens it. After that the window
        // spot is removed and the kerchief behind it can be taken.
        if (!m_bConductorKeyUsed) {
            Say(lockedWindow);
            Play("zoom_2\\click_window.xml");
            PlaySound("SE_x2_window_click");
        } else {
            // The window picture follows at the next refresh.
            m_bWindowOpened = true;
            PlaySound("SE_x2_open_window");
            Play("zoom_2\\open_window.xml");
            RemoveTargetObject("z2_window");
        }
    } else if (name == "z2_take_kerchief") {
        if (!m_bWindowOpened) {
            Say(Line("Stuck by window. I'd better open it if I want to take this kerchief."));
        } else {
            // Set before the map takes off, so a save made during or after the flight already
            // knows about the kerchief. Enter() depends on this to finish a close that was cut
            // short.
            m_bKerchiefTaken = true;
            SetWidgetProperty("z2_map_sklad", "Layer", "0");
            PlaySavedAnimation("z2_HUD_map");
            PlaySound("SE_x1_map");
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z1_Target_info_1") {
        Say(Line("What a beautiful ornament... ah, Olivia likes such things..."));
    } else if (name == "z3_Target_next") {
        NextPage();
    } else if (name == "z3_Target_prev") {
        PreviousPage();
    } else if (name == "Target_use_broom") {
        // Only an empty hand or the broom gets an answer; with another item in hand the click does
        // nothing.
        if (carried.empty()) {
            Say(Line("It is better to clean this mess. I won’t step on sharp glass."));
        } else if (carried == "inventory_broom") {
            m_bBroomUsed = true;
            Play("use_broom.xml");
            if (app)
                app->Inventory().RemoveItem("inventory_broom");
            PlaySound("SE_s2_sweep");
            LetGoOfCarriedItem(true);
            RemoveTargetObject(name);
            UpdateParticles();
        }
    } else if (name == "z3_Target_SS") {
        if (carried.empty()) {
            Say(closedBook);
        } else if (carried == kLensWidget) {
            AddTargetObject("z3_Target_use_medallion", kCursorUse);
            m_bSSZ3Used = true;
            // The lens is let go of but not removed from the inventory here, unlike the items that
            // are used up.
            LetGoOfCarriedItem(true);
            PlaySound("SE_x0_mystichit");
            // Track 9 lasts as long as the reveal: the end functor passed to Play below selects
            // track 1 again.
            Music(9);
            Say(Line("Oh! Now I see there is a niche for medallion or some intricate key..."));
            Play("zoom_3\\z3_SS.xml", MakeFunctor([](hxCallbackArgs*) { Music(1); }));
            UpdateParticles();
        }
    } else if (name == "z3_Target_use_handle_without_dowel") {
        if (carried.empty()) {
            Say(Line("Hmm... a dowel. I think it is a part of disassembled tambour door handle."));
        } else if (carried == "inventory_handle_without_dowel") {
            m_bHandleWithoutDowelUsed = true;
            Play("zoom_3\\use_handle_without_dowel.xml");
            useUp("inventory_handle_without_dowel");
            UpdateParticles();
            // The handle can be picked up only after the part has been fitted. Taking it sets
            // m_bDoorHandleTaken, which in turn opens the spots for the torn pages.
            AddPickableObject("z3_door_handle", "inventory_door_handle",
                              LOC_GET_PICITEM("inventory_door_handle", "Door Handle"), "", true, false);
            PlaySound("SE_s2z3_handlewithdowel");
        }
    } else if (name == "z3_Target_use_book_pages_1") {
        if (carried.empty()) {
            Say(Line("Somebody torn out pages from this foliant... I wish I could find them to read the story of the train and it's Master Ostrevan further..."));
        } else if (carried == "inventory_book_pages_1") {
            m_bBookPages1Used = true;
            Play("zoom_3\\use_book_pages_1.xml");
            useUp("inventory_book_pages_1");
            UpdateParticles();
            // From here on the book only turns forward.
            RemoveTargetObject("z3_Target_prev");
        }
    }
}

// Turns one page on, unless the book is at the last page it may show now. From page 3 without the
// torn pages, p becomes 4, the emerald's hint is switched on and next_to_4.xml plays. Reaching
// page 9 with both sets of pages in place brings out the letter.
void TScreen_02::NextPage()
{
    int p = m_iCurPage;
    if (p >= CorridorLastPage(*this))
        return;
    ++p;
    if (!m_bBookPages1Used && p == 4)
        EnablePickableHint("z3_emerald");
    if (m_bBookPages1Used && m_bBookPages3Used && p == 9)
        AddPickableObject("z3_letter", "inventory_letter", LOC_GET_PICITEM("inventory_letter", "Letter"),
                          "z3_Particle_letter", true, false);
    m_iCurPage = p;
    PlaySound("SE_s2z3_paper");
    GameAnim::Play(PageTurn(true, p), nullptr, false);
    UpdateParticles();
}

// Turns one page back and never goes below page 1: from page 2 it plays prev_to_1.xml, and on page
// 1 it does nothing. The emerald's hint is switched off on any turn back, as its page is then no
// longer the open one.
void TScreen_02::PreviousPage()
{
    if (m_iCurPage < 2)
        return;
    DisablePickableHint("z3_emerald");
    --m_iCurPage;
    PlaySound("SE_s2z3_paper");
    GameAnim::Play(PageTurn(false, m_iCurPage), nullptr, false);
    UpdateParticles();
}

// ---- items ----

void TScreen_02::RevealBookWhenTableCleared()
{
    // The three things can be taken in any order. Each caller sets its own flag first, so the test
    // succeeds at the last of them, whichever it is.
    if (m_bGlassTaken && m_bTowelTaken && m_bCorkTaken)
        PlaySavedAnimation("book_viehala");
}

void TScreen_02::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    const std::string name = object.widgetName;
    if (name == "z3_glass") {
        m_bGlassTaken = true;
        RevealBookWhenTableCleared();
    } else if (name == "z3_towel") {
        m_bTowelTaken = true;
        UpdateParticles();
        RevealBookWhenTableCleared();
    } else if (name == "z3_cork") {
        m_bCorkTaken = true;
        RevealBookWhenTableCleared();
    } else if (name == "z3_emerald") {
        m_bEmeraldTaken = true;
        UpdateParticles();
    } else if (name == "z3_letter") {
        // The letter is the last thing zoom 3 has to give, so the zoom closes and its opener is
        // removed.
        m_bLetterTaken = true;
        CloseZoomWithTail(3);
        RemoveTargetObject("Target_zoom_3");
        UpdateParticles();
    } else if (name == "handle_without_dowel") {
        m_bHandleWithoutDowelTaken = true;
        UpdateParticles();
    } else if (name == "z3_door_handle") {
        m_bDoorHandleTaken = true;
        UpdateParticles();
    }
    // Reached from each branch above, and for widgets not named there, so the base always gets its
    // turn after the scene's flags are up to date.
    THiddenObjectGame::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

TCorridorWorld TScreen_02::World()
{
    // Gathers what the hint logic needs to know from outside the corridor's own state. It is
    // filled afresh for each question, and its two functions capture this scene, so it must not be
    // kept longer than the scene lives. Without a vestibule its two fields keep their defaults.
    TCorridorWorld w;
    w.curState = m_iCurState;
    w.ssPresent = LensOwned();
    if (TScreen_06* vestibule = Vestibule()) {
        w.vestibuleTrailer2Shown = vestibule->m_bTrailer2Shown;
        w.vestibuleCatchMorvayne = vestibule->m_b2CatchMorvaynePlayed;
    }
    w.holds = [this](const std::string& item) { return HasItem(item); };
    w.exitHasWork = [this](int state) { return HasPendingBehind(state); };
    return w;
}

// Objects that can be picked up come first; CorridorHint decides about the rest. Some hints point
// at two widgets, and kPoint aims at the place where a zoom is closed. The answer comes from the
// decision itself, so it is returned even when there is no hint interface to show it.
bool TScreen_02::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const TCorridorHint h = CorridorHint(*this, World());
    THintInterface* hints = Hints();
    switch (h.kind) {
    case TCorridorHint::kWidget:
        if (hints) {
            hints->HintToWidgetName(h.widget);
            if (!h.secondWidget.empty())
                hints->SecondHintToWidgetName(h.secondWidget);
        }
        break;
    case TCorridorHint::kPoint:
        if (hints)
            hints->HintToPoint(kZoomCloseX, kZoomCloseY, 0);
        break;
    case TCorridorHint::kNothingToDo:
        HintNothingToDo();
        break;
    case TCorridorHint::kNone:
        break;
    }
    return h.answer;
}

// Uses the same state and world as the hint, so both judge the corridor from the same facts.
bool TScreen_02::HasOwnPendingActions()
{
    return CorridorHasOwnWork(*this, World());
}

// The conditions for Screen_03 and Screen_06 repeat those that show their spots in
// UpdateSceneParticles and must change along with them. With the luggage down and the floor swept
// but no flower set in, the list is 02H1, 03, 01.
std::vector<int> TScreen_02::OpenExits()
{
    // The compartment last: its answer is the corridor's when nothing else has work.
    std::vector<int> exits;
    if (m_iCurState >= 1)
        exits.push_back(STATE_SCREEN_02H1);
    if (m_bTrailer2Shown && m_bBroomUsed)
        exits.push_back(STATE_SCREEN_03);
    if (m_bSilverFlowerUsed)
        exits.push_back(STATE_SCREEN_06);
    exits.push_back(STATE_SCREEN_01);
    return exits;
}

// The scene is created with new and nothing here keeps it, so it belongs to the caller.
THiddenObjectGame* NewScreen_02()
{
    return new TScreen_02();
}
