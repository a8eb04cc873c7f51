// TScreen_08: the theatre square. On the first visit Blue Beard quarrels with the ticket
// kiosk; the knife opens the periodicals for a letter sheet; the coin sets the viewfinder
// going, whose travel ends on the dancers' poses the mannequin puzzle asks for. After scene
// 12's first cut-scene Blue Beard is angry here and the square closes.
#include "scenes/firstcity/Screen_08.h"

#include "base/Numeric.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "platform/Random.h"
#include "scenes/Scenes.h"
#include "scenes/common/StoryState.h"
#include "scenes/firstcity/FirstCityScenes.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxCallbacks.h"

#include <cmath>

namespace {

const TSceneInfo kInfo08 = {"08", STATE_SCREEN_08, TSceneKind::Location, "screen\\Screen_08\\", "Screen_08State",
                          "Screen_08State", 108, 12, 5};

constexpr const char* kCoin = "inventory_coin";
constexpr const char* kKnife08 = "inventory_knife";
constexpr const char* kCoinClick = "SE_x8_coin_click";
constexpr const char* kFollowLine = "I'd better follow Blue Beard to the train now.";

float Random01()
{
    // Both values are cast before the division, since dividing the integers would give 0 for
    // nearly every draw.
    return float(platform::Rand()) / float(platform::kRandMax);
}

} // namespace

TScreen_08::TScreen_08() : TLocationScene(kInfo08)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bZoom2", m_bZoom2);
    SaveBool("m_bCoinUsed", m_bCoinUsed);
    SaveBool("m_bZ2CodeFound", m_bZ2CodeFound);
    SaveBool("m_bKnifeUsed", m_bKnifeUsed);
    SaveBool("m_bNewspaperClicked", m_bNewspaperClicked);
    SaveBool("m_bLetterSheetTaken", m_bLetterSheetTaken);
    SaveBool("m_bBlueBeardBjetBudkuPlayed", m_bBlueBeardBjetBudkuPlayed);
    // The direction of travel: 1 moves towards kTravelEnd, -1 back towards 0, and 0 stands still.
    SaveInt("m_iMoveCode", m_iMoveCode, -1, 1);
    // The range is the one MoveViewfinder clamps to, so the two limits have to change together.
    SaveWholeNumber("m_fCurFrame", m_fCurFrame, 0.0f, kTravelEnd);

    // This handler is what brings the HUD back after the quarrel. Without it the HUD hidden in
    // OnSceneEnterComplete would stay hidden.
    SaveAnimation("08_BlueBeard_Bjet_Budku.xml", "x08_BlueBeard_Bjet_Budku", [this] { OnBlueBeardKioskEnd(); });
    SaveAnimation("08_BlueBeard_angry.xml", "x08_BlueBeard_angry", nullptr);
    SaveAnimation("cat_scares_dove.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_knife.xml", nullptr);
    SaveAnimation("zoom_1\\z1_newspaper.xml", nullptr);
    SaveAnimation("zoom_2\\MOVE.xml", nullptr);
    SaveAnimation("zoom_2\\click_viewfinder.xml", nullptr);
    SaveAnimation("zoom_2\\use_coin.xml", nullptr);
    SaveAnimation("zoom_2\\zoom_code_2.xml", [this] { OnCodeShown(); });

    DefineZoom(1, m_bZoom1, 219, 370);
    DefineZoom(2, m_bZoom2, 25, 342);

    DealsIn(kCoin, "Coin");
    DealsIn(kKnife08, "Knife");
}

// ---- other scenes ----

bool TScreen_08::PosterStandPending()
{
    // The stand's own scene is asked whether it has work left; with no application the answer is
    // false. UpdateSceneParticles hides the stand's target when nothing is pending, so this also
    // decides whether the stand can be entered.
    GameApp* app = App();
    return app && SceneHasPendingActions(Info().sceneKey, app->GetScene(STATE_SCREEN_08H1));
}

int TScreen_08::MannequinState() const
{
    return StoryState::CurState08P1();
}

bool TScreen_08::PosterPuzzleDone() const
{
    return StoryState::MatchesTaken08P2();
}

// ---- entering ----

void TScreen_08::RegisterObjects()
{
    // The viewfinder's two controls, the code, the newspaper's two targets and "back" are missing
    // here because each is added by the event that makes it usable.
    static const std::pair<const char*, int> kHotSpots[] = {
        {"Target_Back", kCursorBack},
        {"Target_zoom_1", kCursorZoom},
        {"Target_zoom_2", kCursorZoom},
        {"Target_Aerostat_info", kCursorArrow},
        {"Target_Screen_08_h1", kCursorZoom},
        {"Target_Screen_08_p1", kCursorZoom},
        {"Target_Screen_08_p2", kCursorZoom},
        {"Target_Screen_09", kCursorForward},
        {"z1_Target_use_knife", kCursorUse},
        {"z2_Target_use_coin", kCursorUse},
    };
    for (const auto& [name, kind] : kHotSpots)
        AddTargetObject(name, kind);
}

void TScreen_08::LoadState(bool flagsOnly)
{
    // The base class runs first, so the flags read below already hold the loaded values. A
    // flags-only load stops after that and leaves the widgets alone.
    TLocationScene::LoadState(flagsOnly);
    if (flagsOnly)
        return;
    if (m_bBlueBeardBjetBudkuPlayed)
        SetWidgetProperty("08_BlueBeard_Bjet_Budku_kiosk", "Image", "");
    UpdateParticles();
}

void TScreen_08::RestoreScene()
{
    CloseShowingTutorialMessage();
    PlaySceneAnimation("loop_after_start.xml", nullptr, true);
    PlaySceneAnimation("loop_after_start2.xml", nullptr, true);
}

int TScreen_08::MusicTrack() const
{
    return FirstCityTurned() ? 7 : 12;
}

void TScreen_08::FinishEnter()
{
    // A time of 0 means that the flights are off, and it is left so until OnBlueBeardKioskEnd sets
    // the first one. Otherwise entering moves the due time on by 10 to 20: a due time of 100 with
    // a random value of 0.5 becomes 115.
    if (m_fNextDoveTime != 0.0f)
        m_fNextDoveTime += 10.0f * (1.0f + Random01());
}

void TScreen_08::OnSceneEnterComplete()
{
    // The state goes from 0 to 1 when the quarrel starts and from 1 to 2 when Blue Beard is angry.
    // The three tests follow one another without an else, so a single entry can pass through more
    // than one of them.
    if (m_iCurState == 0) {
        SelectMusicTrack(1);
        // Paired with ShowHud in OnBlueBeardKioskEnd, which runs when the animation started below
        // has ended.
        HideHud();
        PlaySavedAnimation("x08_BlueBeard_Bjet_Budku");
        SayOther(Line("Blasted machine won't give me my theater ticket. I'll just have to wait for the messenger to deliver it."));
        PlaySound("SE_x8_bjet_budku");
        // Set when the quarrel starts, whereas m_bBlueBeardBjetBudkuPlayed is set when it ends.
        // Between the two the state is already 1 and the flag still false.
        m_iCurState = 1;
    }
    if (m_iCurState == 1 && FirstCityTurned()) {
        PlaySavedAnimation("x08_BlueBeard_angry");
        Say(Line(kFollowLine));
        // The way on and both zooms go, but Target_Back stays, since the player has to go back to
        // follow Blue Beard to the train.
        RemoveTargetObject("Target_Screen_09");
        RemoveTargetObject("Target_zoom_1");
        RemoveTargetObject("Target_zoom_2");
        AddTargetObject("back", kCursorArrow);
        m_iCurState = 2;
    }
    // Tested apart from the step that sets the state, so the fear sounds also start on later
    // entries, when the angry scene is not played again.
    if (m_iCurState == 2) {
        PlaySound("SE_FEAR_AMB3");
        StartFearSounds();
    }
}

void TScreen_08::OnBlueBeardKioskEnd()
{
    // Ends what the quarrel set up: the music goes from track 1 to 12, the track MusicTrack gives
    // before the chapter turns, and the HUD returns.
    SelectAmbientTrack(5);
    SelectMusicTrack(12);
    Say(Line("Is this the man Mary told me about on the train? Blue Beard... He was so upset over that broken machine. I must find out more about him."));
    m_bBlueBeardBjetBudkuPlayed = true;
    ShowHud();
    PlaySavedAnimation("cat_scares_dove");
    PlaySound("SE_x8_cat");
    // The first time other than 0 switches on the flights in UpdateScene, here 10 after the
    // quarrel has ended.
    m_fNextDoveTime = GameNow() + 10.0f;
}

void TScreen_08::OnCodeShown()
{
    // Runs at the end of zoom_code_2, so the dancers can be clicked and the journal gets its task
    // only after the poses have been shown.
    AddTargetObject("z2_Target_code_2", kCursorArrow);
    AddJournalTask("task_loc_08_mannequins_code_2");
}

// ---- the frame ----

void TScreen_08::MoveViewfinder(float dt)
{
    // The position changes only while the zoom is open and the code not yet found. Each step is
    // scaled by dt, so the pace does not depend on the frame rate.
    if (m_bZoom2 && !m_bZ2CodeFound) {
        if (m_iMoveCode > 0)
            m_fCurFrame += kTravelSpeed * dt;
        else if (m_iMoveCode < 0)
            m_fCurFrame -= kTravelSpeed * dt;
        // The two ends differ: running below 0 just stops the travel at the start, while going
        // past kTravelEnd finishes the viewfinder for good. Landing exactly on kTravelEnd is not
        // enough; the next step forward completes it.
        if (m_fCurFrame < 0.0f) {
            m_fCurFrame = 0.0f;
        } else if (m_fCurFrame > kTravelEnd) {
            m_fCurFrame = kTravelEnd;
            m_bZ2CodeFound = true;
            RemoveTargetObject("z2_Target_LEFT");
            RemoveTargetObject("z2_Target_RIGHT");
            PlaySavedAnimation("zoom_code_2");
            // The sound was started by the pointer entering a control and is normally stopped when
            // the pointer leaves. Both controls have just been removed, so it is stopped here
            // without waiting for that.
            StopSound(kCoinClick);
            UpdateParticles();
        }
    }
    hxAnimationManager* am = hxAnimationManager::Get();
    // Done on every update and not only while moving, so the picture also follows a position that
    // was loaded. If the manager or the animation is missing, the step is skipped.
    if (hxAnimation* move = am ? am->GetAnimation(SceneFile("zoom_2\\MOVE.xml")) : nullptr) {
        // The position is kept in its range above; the conversion stays defined regardless.
        const float whole = std::floor(m_fCurFrame);
        // The position is passed as a whole frame and thousandths of a frame: 12.25 gives 12 and
        // 250.
        move->SetFrame(Fw::ToIntSaturated(whole), Fw::ToIntSaturated((m_fCurFrame - whole) * 1000.0f), true);
    }
}

void TScreen_08::UpdateScene()
{
    const float now = GameNow();
    float dt = now - m_fLastUpdateTime;
    m_fLastUpdateTime = now;
    // After a long gap between updates the viewfinder moves by one capped step instead of jumping
    // to its end. The time was stored above without the cap, so the rest of the gap is dropped and
    // not made up later.
    if (dt > kLongestStep)
        dt = kLongestStep;
    MoveViewfinder(dt);
    // At most one flight starts per update. The next is due 20 to 50 after this one was: a due
    // time of 100 with a random value of 0.5 gives 135.
    if (m_fNextDoveTime != 0.0f && now > m_fNextDoveTime) {
        PlaySound("SE_dovetakeoff_tiny");
        PlaySceneAnimation((platform::Rand() & 1) ? "golub_polet_1_A.xml" : "golub_polet_2_A.xml", nullptr, false);
        // Counted from the due time: after a long absence the due doves follow frame by frame.
        m_fNextDoveTime += 20.0f + Random01() * 30.0f;
    }
}

// ---- the view ----

void TScreen_08::UpdateSceneParticles()
{
    // Each answer is fetched once and used for both the sparkle and the target, so a spot cannot
    // sparkle while it is closed.
    const bool standOpen = PosterStandPending();
    const bool mannequinsOpen = MannequinState() < 3;
    const bool postersOpen = !PosterPuzzleDone();
    ShowActionSparkle("Particle_Screen_08_h1", standOpen);
    ShowActionSparkle("Particle_Screen_08_p1", mannequinsOpen);
    ShowActionSparkle("Particle_Screen_08_p2", postersOpen);
    ShowActionSparkle("Particle_zoom_1", !m_bLetterSheetTaken);
    // The viewfinder closes at state 2, when the mannequins are solved and its code is no longer
    // needed. The mannequins themselves stay open until state 3, so that what the puzzle gives can
    // still be taken.
    SetWidgetVisible("Target_zoom_2", MannequinState() < 2);
    // The two targets never accept clicks together: the knife's does so until the knife is used,
    // and the newspaper's from then until it has been clicked.
    SetWidgetProperty("z1_Target_use_knife", "IgnoreMouseClicks", m_bKnifeUsed ? "1" : "0");
    SetWidgetProperty("z1_Target_CLICK_newspaper", "IgnoreMouseClicks",
                      m_bKnifeUsed && !m_bNewspaperClicked ? "0" : "1");
    SetWidgetVisible("Target_Screen_08_h1", standOpen);
    SetWidgetVisible("Target_Screen_08_p1", mannequinsOpen);
    SetWidgetVisible("Target_Screen_08_p2", postersOpen);
    SetWidgetVisible("poster_on_tumb", !StoryState::PosterClicked08H1());
}

void TScreen_08::ShowZoom(int k, bool open, bool animated)
{
    // The zoom can close while the pointer is still on a control, and the looping click would then
    // go on in the square.
    if (k == 2 && !open)
        StopSound(kCoinClick);
    TLocationScene::ShowZoom(k, open, animated);
}

// ---- the pointer on the viewfinder's controls ----

void TScreen_08::OnTargetObjectMouseEnter(hxCallbackArgs* args)
{
    // Without a sender the name stays empty, which matches neither control, and the event still
    // reaches the base class.
    hxWidget* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    const std::string name = w ? w->GetName() : std::string();
    if (name == "z2_Target_LEFT" || name == "z2_Target_RIGHT") {
        // Resting the pointer on a control is enough to move the viewfinder, no click is needed.
        // LEFT counts forward, towards the end where the code is found, and RIGHT counts back.
        m_iMoveCode = name == "z2_Target_LEFT" ? 1 : -1;
        PlaySound(kCoinClick, true);
    }
    TLocationScene::OnTargetObjectMouseEnter(args);
}

void TScreen_08::OnTargetObjectMouseLeave(hxCallbackArgs* args)
{
    hxWidget* w = args ? static_cast<hxWidget*>(args->sender) : nullptr;
    const std::string name = w ? w->GetName() : std::string();
    if (name == "z2_Target_LEFT" || name == "z2_Target_RIGHT") {
        // The travel stops where it is; m_fCurFrame keeps the position for the next time the
        // pointer enters a control.
        m_iMoveCode = 0;
        StopSound(kCoinClick);
    }
    TLocationScene::OnTargetObjectMouseLeave(args);
}

// ---- hot spots ----

void TScreen_08::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    const std::string carried = CarriedItem();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_07, "", false, true},
        {"Target_Screen_09", STATE_SCREEN_09},
        {"Target_Screen_08_h1", STATE_SCREEN_08H1},
        {"Target_Screen_08_p1", STATE_SCREEN_08P1},
        {"Target_Screen_08_p2", STATE_SCREEN_08P2},
    };
    if (ClickExits(kExits, name) || ClickZoomOpener(name))
        return;
    if (name == "back") {
        Say(Line(kFollowLine));
    } else if (name == "z2_Target_use_coin") {
        // Empty hands get a line that tells what is missing and the coin does the work; with
        // another item in hand a click on this spot does nothing.
        if (carried.empty()) {
            Say(Line("Does not move - viewfinder is chargeable."));
            PlaySavedAnimation("click_viewfinder");
            PlaySound(kCoinClick);
        } else if (carried == kCoin) {
            PlaySound("SE_x8_coin_used");
            m_bCoinUsed = true;
            PlaySavedAnimation("use_coin");
            ConsumeCarriedItem(kCoin);
            RemoveTargetObject(name);
            UpdateParticles();
            // The controls are registered only after the coin is spent, so the pointer cannot move
            // the viewfinder before that.
            AddTargetObject("z2_Target_LEFT", kCursorLeft);
            AddTargetObject("z2_Target_RIGHT", kCursorRight);
        }
    } else if (name == "z2_Target_code_2") {
        Say(Line("Somewhere I have seen these dancers. But poses here are different..."));
    } else if (name == "z1_Target_use_knife") {
        if (carried.empty()) {
            Say(Line("Periodicals? Tied too tight, only a sharp knife will help."));
        } else if (carried == kKnife08) {
            PlaySound("SE_x8_knife_used");
            m_bKnifeUsed = true;
            PlaySavedAnimation("z1_use_knife");
            LetGoOfCarriedItem(); // the knife goes back to the inventory: scenes 10 and 11 need it
            // The knife is kept, so it is this removal that prevents a second use on the same
            // spot.
            RemoveTargetObject(name);
            UpdateParticles();
            AddTargetObject("z1_Target_CLICK_newspaper", kCursorHand);
        }
    } else if (name == "z1_Target_CLICK_newspaper") {
        // The click frees the letter sheet and removes its own target, so the sheet is added to
        // the pickable objects only once.
        m_bNewspaperClicked = true;
        PlaySavedAnimation("z1_newspaper");
        AddPickableObject("z1_letter_sheet", "inventory_letter_sheet", LocGetInventory("Letter Sheet"), "", true,
                          false);
        AddJournalTask("task_loc_08_z1_newspaper_BlueBeard");
        RemoveTargetObject(name);
        UpdateParticles();
    } else if (name == "z1_newspaper") {
        Say(Line("Baron de Rais... Is he the man the girl on the train spoke of, the one they call Blue Beard? I'll find out."));
    }
}

void TScreen_08::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "z1_letter_sheet") {
        // The newspaper can be clicked for its line about the Baron only after the sheet has been
        // taken.
        AddTargetObject("z1_newspaper", kCursorArrow);
        m_bLetterSheetTaken = true;
        // The flag is set before this refresh, which puts out the sparkle of zoom 1 because of it.
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- hints and pending work ----

bool TScreen_08::PeriodicalsOpen() const
{
    // Three steps in a row: cut, open, take. Without the knife in hand the first does not count as
    // open, so the answer is false even though the sheet is still there, and the hint looks
    // elsewhere.
    return (HasItem(kKnife08) && !m_bKnifeUsed) || (m_bKnifeUsed && !m_bNewspaperClicked) ||
           (m_bNewspaperClicked && !m_bLetterSheetTaken);
}

bool TScreen_08::ViewfinderOpen() const
{
    // Built the same way: the coin counts only while it is held, and after that the work stays
    // open until the code is found.
    return (HasItem(kCoin) && !m_bCoinUsed) || (m_bCoinUsed && !m_bZ2CodeFound);
}

bool TScreen_08::MakeHint()
{
    // An open zoom keeps the hint to its own steps and then points at closing it. The square
    // itself is considered only when neither zoom is open.
    if (HintAtPickableObject())
        return true;
    if (m_bZoom1) {
        if (HasItem(kKnife08) && !m_bKnifeUsed)
            return HintToWidget("z1_Target_use_knife");
        if (m_bKnifeUsed && !m_bNewspaperClicked)
            return HintToWidget("z1_Target_CLICK_newspaper");
        // The sheet is still to be taken, but the pickable search above gave no hint, so the
        // player is not told to close the zoom.
        if (m_bNewspaperClicked && !m_bLetterSheetTaken)
            return false;
        return HintToZoomClose();
    }
    if (m_bZoom2) {
        if (HasItem(kCoin) && !m_bCoinUsed)
            return HintToWidget("z2_Target_use_coin");
        // LEFT is the control that moves towards the code, so the hint never points at RIGHT.
        if (m_bCoinUsed && !m_bZ2CodeFound)
            return HintToWidget("z2_Target_LEFT");
        return HintToZoomClose();
    }
    // Work in this scene comes before work behind its exits. These hints only show the way, so
    // their results are dropped and false is returned, which leaves the hint unused.
    if (PeriodicalsOpen())
        HintToWidget("Target_zoom_1");
    else if (ViewfinderOpen())
        HintToWidget("Target_zoom_2");
    else if (m_bCoinUsed && HasPendingBehind(STATE_SCREEN_08H1))
        HintToWidget("Target_Screen_08_h1");
    else if (HasPendingBehind(STATE_SCREEN_08P1))
        HintToWidget("Target_Screen_08_p1");
    else if (HasPendingBehind(STATE_SCREEN_08P2))
        HintToWidget("Target_Screen_08_p2");
    else if (HasPendingBehind(STATE_SCREEN_09))
        HintToWidget("Target_Screen_09");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_08::HasOwnPendingActions()
{
    // Uses the two helpers MakeHint uses, so a change to a step inside them reaches both.
    return PeriodicalsOpen() || ViewfinderOpen();
}

std::vector<int> TScreen_08::OpenExits()
{
    // The poster stand counts as a way on only after the coin is used, the same condition MakeHint
    // puts on it. The two have to agree, or work behind the stand would be reported without a hint
    // that leads there.
    if (m_bCoinUsed)
        return {STATE_SCREEN_08H1, STATE_SCREEN_08P1, STATE_SCREEN_08P2, STATE_SCREEN_09, STATE_SCREEN_07};
    return {STATE_SCREEN_08P1, STATE_SCREEN_08P2, STATE_SCREEN_09, STATE_SCREEN_07};
}

THiddenObjectGame* NewScreen_08()
{
    return new TScreen_08();
}
