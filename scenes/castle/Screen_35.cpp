// TScreen_35: the ritual hall. The villains chant under their glowing dome until the player
// reads the runes with the lens, presses the four that glowed and turns both dials to 0 with
// the circle code of the well; the dome stops and the rings of the protective circle wait.
// Once they are breached the ritual breaks, the final cut-scene plays and its end finishes
// the main story: the profile's key, the application's flag, the menu's notice and the
// switch to the main menu, whose change of state saves "SEFinished".
#include "scenes/castle/Screen_35.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "game/ui/Menu.h"
#include "game/ui/Options.h"
#include "game/ui/UiWidgets.h"
#include "localisation/LocTable.h"
#include "platform/Random.h"
#include "scenes/Scenes.h"
#include "scenes/castle/Screen_35P1.h"
#include "sound/Voice.h"
#include "studio/hxAnimation.h"
#include "studio/hxCallbacks.h"

#include <string>

namespace {

const TSceneInfo kInfo35 = {.number = "35",
                          .stateId = STATE_SCREEN_35,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\screen_35\\",
                          .outerElement = "Screen_35State",
                          .innerElement = "Screen_35State",
                          .sceneKey = 135,
                          .musicTrack = 5,
                          .ambientTrack = 11};

constexpr const char* kLoopProtection = "screen\\screen_35\\loop_protection.xml";
constexpr const char* kLoopCircles = "screen\\screen_35\\loop_circles.xml";
constexpr const char* kRitualBroken = "screen\\screen_35\\35_ritual_broken.xml";
constexpr const char* kRuneButtonPrefix = "z1_Target_s"; // 11 characters, then the number
constexpr float kFirstChantDelay = 5.0f;
constexpr float kChantVolume = 0.5f;

constexpr const char* kOpeningLine = "What are they doing to Olivia?!";
constexpr const char* kTextLine = "Hmm... So this invelnerable protective circles may be disrupted? But first I have to "
                                  "find a way to turn off the glowing dome protecting the villians.";
constexpr const char* kNotebookLine = "Maybe buttons that was glowing in my second sight vision has to be pushed. I'd "
                                      "better chek my notebook.";
constexpr const char* kDialLine = "Some runes and signs, I'd better not touch them till I know exactly what have to be "
                                  "pushed to stop the protective circle and interrupt the ritual.";
constexpr const char* kDomeLine = "Ouch! This protective circle does not allow me to intervene and screens them from "
                                  "Ostrevan's powers. I have to find a way to turn it off somehow!";
constexpr const char* kRunesHintLine = "I need to press right buttons...";

// Buttons 1, 3, 6 and 7 pressed, the others released.
constexpr bool kRuneCode[TScreen_35::kRuneButtons] = {true, false, true, false, false, true, true, false};

std::string RuneAnimation(int n, bool on)
{
    return "screen\\screen_35\\zoom_1\\s" + std::to_string(n) + (on ? "_on.xml" : "_off.xml");
}

} // namespace

TScreen_35::TScreen_35() : TLocationScene(kInfo35)
{
    SaveBool("m_bZoom1", m_bZoom1);
    SaveBool("m_bSSZ1Used", m_bSSZ1Used);
    // Each dial shows one of its frames.
    SaveInt("m_iZ1LeftCode", m_iZ1LeftCode, 0, kDialFrames - 1);
    SaveInt("m_iZ1RightCode", m_iZ1RightCode, 0, kDialFrames - 1);
    static const char* const kPressedNames[kRuneButtons] = {"m_bZ1SPressed0", "m_bZ1SPressed1", "m_bZ1SPressed2",
                                                            "m_bZ1SPressed3", "m_bZ1SPressed4", "m_bZ1SPressed5",
                                                            "m_bZ1SPressed6", "m_bZ1SPressed7"};
    for (int i = 0; i < kRuneButtons; ++i)
        SaveBool(kPressedNames[i], m_bZ1SPressed[i]);
    SaveBool("m_bZ1WinPlayed", m_bZ1WinPlayed);
    SaveBool("m_bTorchlightTaken", m_bTorchlightTaken);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bTrailer2Playing", m_bTrailer2Playing);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);

    SaveAnimation("loop_protection.xml", nullptr);
    SaveAnimation("loop_circles.xml", nullptr);
    SaveAnimation("zoom_1\\z1_use_SS.xml", [this] { SelectMusicTrack14(); });
    SaveAnimation("zoom_1\\z1_open.xml", nullptr);
    SaveAnimation("zoom_1\\z1_win.xml", [this] { OnZ1WinEnd(); });
    SaveAnimation("circles_stop.xml", nullptr);
    SaveAnimation("35_ritual_broken.xml", "x35_ritual_broken", [this] { On35RitualBrokenEnd(); });
    SaveAnimation("35_ritual_broken_skip.xml", "x35_ritual_broken_skip", nullptr);

    DefineZoom(1, m_bZoom1, 870, 390);
    m_pTrailer2 = CreateTrailer("screen\\Trailer_35_FINAL", 2);
    DealsIn("inventory_grappling_hook", "Grappling Hook");

    m_ritualSkip.reset(MakeFunctor([this](hxCallbackArgs*) { OnRitualBrokenSkip(); }));
    hxRegisterCallback::RegisterCallback(kRitualSkipCallback, m_ritualSkip.get());
}

TScreen_35::~TScreen_35()
{
    // Only while the name is still ours: a newer scene object may hold it.
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    auto it = callbacks.find(kRitualSkipCallback);
    if (it != callbacks.end() && it->second == m_ritualSkip.get())
        hxRegisterCallback::UnregisterCallback(kRitualSkipCallback);
}

// ---- entering ----

void TScreen_35::Enter()
{
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_click_protection", kCursorUse);
    for (int n = 1; n <= kRuneButtons; ++n)
        AddTargetObject(kRuneButtonPrefix + std::to_string(n), kCursorUse);
    AddTargetObject("z1_Target_text", kCursorUse);
    AddTargetObject("z1_Target_use_SS", kCursorUse);
    AddPickableObject("torchlight2", "inventory_torchlight2", LocGetInventory("Torchlight"), "Particle_torchlight2",
                      true, false);
    FillObjectsList();
    GiveTesterItems();
    GameApp* app = App();
    if (app && IsTesterProfile()) {
        app->SetHasLens(true);
        AddJournalTask(kCircleCodeTask);
    }
    CloseAllZooms();
    // Before the restore, which brings back their saved run (a stopped dome included).
    PlaySavedAnimation("loop_protection", true);
    PlaySavedAnimation("loop_circles", true);
    LoadState(false);
    ReopenSavedZoom();
    PlaySceneAnimation("loop_fire.xml", nullptr, true);
    PlaySceneAnimation("loop_light.xml", nullptr, true);
    PlaySceneAnimation("zoom_1\\z1_loop_SS.xml", nullptr, true);
    // Here the music comes before the ambience.
    SelectMusic();
    SelectAmbientTrack(Info().ambientTrack);
    if (m_bTrailer2Played) {
        // The main story is over in this save: the hall is never shown again. Nothing of
        // the entry may run after the switch, which has made the menu current.
        if (app)
            app->SwitchState(STATE_MAIN_MENU, false);
        return;
    }
    ResumeRitualBroken();
    PlayFadeIn();
    if (app)
        app->InGameMenu().SetFinalAction("");
    m_fNextChantTime = GameNow() + kFirstChantDelay;
    UpdateParticles();
}

void TScreen_35::OnSceneEnterComplete()
{
    if (m_iCurState == 0) {
        Say(Line(kOpeningLine));
        m_iCurState = 1;
    }
    if (PuzzleSolved(STATE_SCREEN_35P1) && !m_bTrailer1Played) {
        HideHud();
        PlaySound("SE_s35_ritual_broken");
        if (GameApp* app = App(); app && app->Voice())
            app->Voice()->Play("35_ritual_broken", false, 1.0f);
        m_bTrailer1Played = true;
        PlaySavedAnimation("x35_ritual_broken");
    }
    // Left while the final cut-scene played: it runs again from its beginning.
    if (m_bTrailer2Playing && !m_bTrailer2Played)
        StartCutScene(m_pTrailer2, [this] { OnFinalTrailerEnd(); }, 1);
}

void TScreen_35::ResumeRitualBroken()
{
    // A game saved while the ritual broke goes on with it where it stood: without the HUD,
    // the voice from the animation's point.
    hxAnimation* ritual = ui::Animation(kRitualBroken);
    if (!ritual || !ritual->IsPlaying())
        return;
    HideHud();
    if (GameApp* app = App(); app && app->Voice())
        app->Voice()->Play("35_ritual_broken", false, 1.0f, ritual->GetCurrentFrame() / kAnimationFps);
}

// ---- the frame ----

void TScreen_35::UpdateScene()
{
    if (m_bZ1WinPlayed || m_fNextChantTime == 0.0f || GameNow() <= m_fNextChantTime)
        return;
    const char* line = (platform::Rand() & 1) != 0 ? "anim_dare_animam" : "anim_dare_animam_2";
    if (GameApp* app = App(); app && app->Voice())
        app->Voice()->Play(line, false, kChantVolume);
    m_fNextChantTime = GameNow() + 10.0f + float(platform::Rand()) * 7.0f / float(platform::kRandMax);
}

// ---- the view ----

bool TScreen_35::IsRuneCodeEntered() const
{
    for (int i = 0; i < kRuneButtons; ++i)
        if (m_bZ1SPressed[i] != kRuneCode[i])
            return false;
    return true;
}

bool TScreen_35::CircleCodeKnown() const
{
    GameApp* app = App();
    return app && app->HasJournalTask(kCircleCodeTask);
}

void TScreen_35::UpdateSceneParticles()
{
    const bool solved = PuzzleSolved(STATE_SCREEN_35P1);
    ShowActionSparkle("Particle_Screen_35_p1", !solved);
    ShowActionSparkle("Particle_zoom_1", !m_bZ1WinPlayed);
    SetWidgetProperty("z1_code_left", "TileAnimFrameIndex", std::to_string(m_iZ1LeftCode));
    SetWidgetProperty("z1_code_right", "TileAnimFrameIndex", std::to_string(m_iZ1RightCode));
    SetWidgetVisible("fire", !m_bTorchlightTaken);
    SetWidgetVisible("2_opened_tron", IsRuneCodeEntered());
    SetWidgetVisible("Target_click_protection", !m_bZ1WinPlayed);
    SetWidgetVisible("Target_Screen_35_p1", !solved);
    if (m_bTrailer1Played)
        for (const char* w : {"Villains_ani", "P_PROTECTION_ani", "P_circles_ani"})
            SetWidgetVisible(w, false);
}

// ---- hot spots ----

void TScreen_35::OnTargetObjectClick(hxWidget* widget)
{
    if (!widget)
        return;
    const std::string name = widget->GetName();
    static const std::vector<TExit> kExits = {
        {"Target_Back", STATE_SCREEN_34, "", false, true},
        {"Target_Screen_35_p1", STATE_SCREEN_35P1, "", true, true},
    };
    if (name == "Target_Back" || name == "Target_Screen_35_p1") {
        // Once the rings are breached the hall only plays the end of the story: a way out
        // taken then (even in the fade-in, before the ritual starts) would leave the ritual
        // half played, with nothing to call the player back.
        if (!PuzzleSolved(STATE_SCREEN_35P1))
            ClickExits(kExits, name);
    } else if (ClickZoomOpener(name)) {
    } else if (name == "z1_Target_text") {
        Say(Line(kTextLine));
    } else if (name == "z1_Target_use_SS") {
        if (ClickSecondSight() == TLensClick::Lens)
            UseLens();
    } else if (name.find(kRuneButtonPrefix) != std::string::npos) {
        PressRuneButton(name);
    } else if (name == "z1_code_left" || name == "z1_code_right") {
        if (CircleCodeKnown())
            TurnDial(name == "z1_code_left" ? m_iZ1LeftCode : m_iZ1RightCode);
        else
            Say(Line(kDialLine));
    } else if (name == "Target_click_protection") {
        StopSound("SE_x12_medalion");
        PlaySound("SE_x12_medalion");
        Say(Line(kDomeLine));
        PlaySceneAnimation("click_protection.xml", nullptr, false);
    }
}

void TScreen_35::UseLens()
{
    m_bSSZ1Used = true;
    LetGoOfCarriedItem();
    PlaySound("SE_x0_mystichit");
    SelectMusicTrack(9);
    PlaySavedAnimation("z1_use_SS");
    UpdateParticles();
    RemoveTargetObject("z1_Target_use_SS");
    AddJournalTask("task_loc_35_buttons_code");
}

int TScreen_35::RuneButtonOf(const std::string& name)
{
    // The number after the prefix; a name is outside input, so only 1..8 count.
    const size_t prefix = std::char_traits<char>::length(kRuneButtonPrefix);
    if (name.size() != prefix + 1 || name.compare(0, prefix, kRuneButtonPrefix) != 0)
        return 0;
    const int n = name[prefix] - '0';
    return n >= 1 && n <= kRuneButtons ? n : 0;
}

void TScreen_35::PressRuneButton(const std::string& name)
{
    const int n = RuneButtonOf(name);
    if (n == 0)
        return;
    bool& pressed = m_bZ1SPressed[n - 1];
    pressed = !pressed;
    GameAnim::Stop(RuneAnimation(n, true));
    GameAnim::Stop(RuneAnimation(n, false));
    GameAnim::Play(RuneAnimation(n, pressed), nullptr, false);
    if (pressed && !kRuneCode[n - 1])
        Say(Line(kNotebookLine));
    if (IsRuneCodeEntered()) {
        for (int k = 1; k <= kRuneButtons; ++k)
            RemoveTargetObject(kRuneButtonPrefix + std::to_string(k));
        PlaySavedAnimation("z1_open");
        AddTargetObject("z1_code_left", kCursorUse);
        AddTargetObject("z1_code_right", kCursorUse);
    }
    UpdateParticles();
}

void TScreen_35::TurnDial(int& code)
{
    code = (code + 1) % kDialFrames;
    if (DialsAtZero())
        DialWin();
    else
        UpdateParticles();
}

void TScreen_35::DialWin()
{
    PlaySound("SE_s35z1_win");
    m_bZ1WinPlayed = true;
    PlaySavedAnimation("z1_win");
    RemoveTargetObject("z1_code_right");
    RemoveTargetObject("z1_code_left");
    AddTargetObject("Target_Screen_35_p1", kCursorZoom);
    CloseZoomWithTail(1);
    RemoveTargetObject("Target_zoom_1");
    UpdateParticles();
}

void TScreen_35::OnPickableObjectPicked(hxWidget* widget, TPickableObject& object)
{
    if (object.widgetName == "torchlight2") {
        m_bTorchlightTaken = true;
        UpdateParticles();
    }
    TLocationScene::OnPickableObjectPicked(widget, object);
}

// ---- animation ends and the story's end ----

void TScreen_35::OnZ1WinEnd()
{
    for (const char* loop : {kLoopProtection, kLoopCircles})
        if (hxAnimation* a = ui::Animation(loop))
            a->StopLooping();
    PlaySavedAnimation("circles_stop");
    CloseZoomWithTail(1);
    RemoveTargetObject("Target_zoom_1");
}

void TScreen_35::SelectMusicTrack14()
{
    SelectMusicTrack(14);
}

void TScreen_35::OnRitualBrokenSkip()
{
    // The skip control answers only while the ritual plays: a second click must not start
    // the final cut-scene twice.
    if (!IsAnimationPlaying(kRitualBroken))
        return;
    StopSound("SE_s35_ritual_broken");
    if (GameApp* app = App(); app && app->Voice())
        app->Voice()->Stop();
    GameAnim::Stop(kRitualBroken);
    PlaySavedAnimation("x35_ritual_broken_skip");
    On35RitualBrokenEnd();
}

void TScreen_35::On35RitualBrokenEnd()
{
    m_bTrailer2Playing = true;
    StartCutScene(m_pTrailer2, [this] { OnFinalTrailerEnd(); }, 1);
}

void TScreen_35::OnFinalTrailerEnd()
{
    ShowHud();
    SelectMusicTrack(14);
    m_bTrailer2Played = true;
    UpdateParticles();
    GameApp* app = App();
    if (!app)
        return;
    app->SetMainStoryFinished(true);
    TOptions::WriteMainStoryFinished();
    if (app->Menu())
        app->Menu()->m_bMainStoryCompleted = true;
    app->SwitchState(STATE_MAIN_MENU, false);
}

// ---- hints and pending work ----

bool TScreen_35::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    const bool runes = IsRuneCodeEntered();
    const bool dialsOpen = runes && CircleCodeKnown() && !DialsAtZero();
    if (m_bZoom1) {
        if (!m_bSSZ1Used)
            return HintSecondSight("z1_Target_use_SS", false);
        if (!runes) {
            Say(Line(kRunesHintLine));
            // The third button first, then each one still off the code.
            int n = 3;
            for (int k = kRuneButtons; k >= 1; --k)
                if (m_bZ1SPressed[k - 1] != kRuneCode[k - 1] && m_bZ1SPressed[2] == kRuneCode[2])
                    n = k;
            return HintToWidget(kRuneButtonPrefix + std::to_string(n));
        }
        if (dialsOpen) // the left dial first, then the right one while it is off zero
            return HintToWidget(m_iZ1LeftCode == 0 ? "z1_code_right" : "z1_code_left");
        return HintToZoomClose();
    }
    if (!m_bTorchlightTaken)
        return true;
    if (!m_bSSZ1Used || !runes || dialsOpen)
        HintToWidget("Target_zoom_1");
    else if (m_bZ1WinPlayed && HasPendingBehind(STATE_SCREEN_35P1))
        HintToWidget("Target_Screen_35_p1");
    else
        HintNothingToDo();
    return false;
}

bool TScreen_35::HasOwnPendingActions()
{
    return !m_bTorchlightTaken || !m_bSSZ1Used || !IsRuneCodeEntered() || (CircleCodeKnown() && !DialsAtZero());
}

std::vector<int> TScreen_35::OpenExits()
{
    // Only the rings are asked; the well waits for its circle code.
    if (m_bZ1WinPlayed)
        return {STATE_SCREEN_35P1};
    return {};
}

void TScreen_35::CollectScreens(std::vector<int>& visited)
{
    if (!Visit(visited))
        return;
    if (THiddenObjectGame* well = SceneObject(STATE_SCREEN_34))
        well->CollectScreens(visited);
}

THiddenObjectGame* NewScreen_35()
{
    return new TScreen_35();
}
