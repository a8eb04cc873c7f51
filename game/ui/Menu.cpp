#include "game/ui/Menu.h"

#include "game/SaveGame.h"

#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "localisation/LocTable.h"
#include "sound/SoundEngine.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"
#include "platform/Random.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
constexpr const char* kMenuLayout = "screen\\mainmenu\\layout.xml";
constexpr const char* kLoops[] = {
    "screen\\mainmenu\\fog1.xml",   "screen\\mainmenu\\lights.xml", "screen\\mainmenu\\ghost_ani.xml",
    "screen\\mainmenu\\leaves.xml", "screen\\mainmenu\\MAINMENU_loop_after_start_1.xml",
};
constexpr const char* kGhost = "screen\\mainmenu\\ghost_ani.xml";
constexpr const char* kFadeIn = "screen\\mainmenu\\fadein.xml";
constexpr const char* kFadeOutMenu = "screen\\MainMenu\\fadeout.xml";
constexpr const char* kCreditsLayoutMenu = "screen\\credits\\layout.xml";
constexpr const char* kCreditsLoopMenu = "screen\\credits\\loop.xml";
constexpr const char* kCorrupted = "Profile data was corrupted and has been deleted.";

GameApp* App()
{
    return GetGameApp();
}

// True when the save reads as XML (the load checks the rest); else why not ("" for none).
bool LoadsAsXml(const std::string& path, std::string* why)
{
    TiXmlDocument doc;
    std::vector<std::string> notes;
    if (!path.empty() && ReadSaveDocument(doc, path, &notes))
        return true;
    if (!notes.empty())
        *why = notes.back();
    return false;
}

int StateByName(const std::string& name)
{
    for (int s = 0; s < kGameStateCount; ++s)
        if (name == GetStateName(s))
            return s;
    return -1;
}
} // namespace

int TMenu::StartScreenState(int screen)
{
    static const int kCloseUps[] = {1011, 1021, 1041, 1042, 1061, 1081, 1082, 1083, 1111, 1171, 1172,
                                    1181, 1201, 1211, 1231, 1261, 1271, 1301, 1331, 1341, 1351, 1411,
                                    1421, 1431, 1451, 1471, 1481, 1501, 1511, 1521, 1522};
    static const char* const kCloseUpNames[] = {
        "01G1", "02H1", "04P1", "04P2", "06P1", "08H1", "08P1", "08P2", "11P1", "17P1", "17H1",
        "18P1", "20P1", "21H1", "23P1", "26H1", "27P1", "30P1", "33P1", "34H1", "35P1", "41P1",
        "42H1", "43P1", "45P1", "47P1", "48H1", "50H1", "51P1", "52P1", "52H1"};
    char name[32];
    if (screen == 153)
        return STATE_SCREEN_45;
    if (screen > 100 && screen <= 154) {
        const int n = screen - 100;
        if (n == 39 || n == 49 || n == 53)
            return -1;
        std::snprintf(name, sizeof name, "STATE_SCREEN_%02d", n);
        return StateByName(name);
    }
    for (size_t i = 0; i < std::size(kCloseUps); ++i)
        if (kCloseUps[i] == screen)
            return StateByName(std::string("STATE_SCREEN_") + kCloseUpNames[i]);
    return -1;
}

int StartScreenState(int screen)
{
    if (screen <= 0)
        return STATE_NONE;
    char name[32];
    std::snprintf(name, sizeof name, "STATE_SCREEN_%02d", screen);
    for (int state = STATE_SCREEN_01; state <= STATE_SCREEN_54; ++state)
        if (name == std::string(GetStateName(state)))
            return state;
    return STATE_NONE;
}

TMenu::TMenu()
{
    m_callbacks.Add("MenuPlay", [this] { OnPlay(); });
    for (const char* enter : {"MenuPlayEnter", "MenuOptionsEnter", "MenuExitEnter"})
        m_callbacks.Add(enter, [this] { OnButtonEnter(); });
    m_callbacks.Add("MenuOptions", [this] { OnOptions(); });
    m_callbacks.Add("MenuExit", [this] { OnExit(); });
    m_callbacks.Add("SelectPlayer", [this] { OnSelectPlayer(); });
    m_callbacks.Add("SelectPlayerMEnter", [this] { OnSelectPlayerEnter(); });
    m_callbacks.Add("SelectPlayerMLeave", [this] { OnSelectPlayerLeave(); });
    m_callbacks.Add("MenuExtas", [this] { OnExtras(); });
    m_callbacks.Add("MenuMoreGames", [this] { OnMoreGames(); });
    m_fNextSteamTime = static_cast<float>(GetClockTime()) + 4.0f;
}

TMenu::~TMenu() = default;

void TMenu::Init()
{
    m_options.Init();
    m_login.Init();
    m_selPlr.Init();
}

void TMenu::Enter()
{
    hxManager* m = hxManager::Get();
    GameApp* app = App();
    if (!m || !app)
        return;
    m_fNextSteamTime = static_cast<float>(GetClockTime()) + 4.0f;
    m->ClearWidgets();
    app->GameCursor().LoadLayout();
    // A scene's line (a hint, a remark) has nothing to speak of on the menu.
    app->HintWindow().Clear();
    app->HintWindow().LoadLayout();
    if (!ui::LoadOverlay(kMenuLayout, true)) {
        // The start found it: its data changed since, and no road leads on from an empty menu.
        app->ReportUnreadableScreen(kMenuLayout);
        return;
    }
    for (const char* loop : kLoops)
        GameAnim::Play(loop, nullptr, true);
    m_bBusy = true;
    // Without its fade-in the menu would stay blocked: it is ready at once instead.
    if (!GameAnim::Play(kFadeIn, MakeFunctor([this](hxCallbackArgs*) { OnFadeInDone(); }), false))
        OnFadeInDone();
    RefreshPlayerName();
    UpdateDialogs();
}

void TMenu::OnFadeInDone()
{
    m_login.Show(0);
    m_bBusy = false;
    GameApp* app = App();
    if (!app)
        return;
    if (!m_bNoSoundShown && (SndEngineFlags.load() & 0x1) == 0)
        app->OkBox().Show(LocGetCommon("No sound device has been detected. The game will continue without audio."), nullptr);
    m_bNoSoundShown = true;
    if (m_bMainStoryCompleted) {
        m_bMainStoryCompleted = false;
        app->OkBox().Show(LocGetCommon("Congratulations! You've completed the main game. The bonus game play has been "
                                       "unlocked. Select \x91play\x92 and explore the bonus chapter!"),
                          nullptr);
    }
    if (m_bBonusChapterCompleted) {
        m_bBonusChapterCompleted = false;
        app->OkBox().Show(LocGetCommon("Congratulations! You've completed the Bonus Chapter. Thank you for playing the "
                                       "game! Hope you've enjoyed it."),
                          MakeFunctor([this](hxCallbackArgs*) { ShowCredits(); }));
    }
}

void TMenu::Update()
{
    if (GetGameState() != STATE_MAIN_MENU)
        return;
    const float now = static_cast<float>(GetClockTime());
    if (m_fNextSteamTime != 0.0f && now > m_fNextSteamTime) {
        static const char* const kSteam[] = {"SE_x0_steam1", "SE_x0_steam2", "SE_x0_steam3"};
        ui::PlaySound(kSteam[m_iSteamIndex]);
        m_iSteamIndex = (m_iSteamIndex + 1) % 3;
        const float r = static_cast<float>(platform::Rand()) * (1.0f / 32767.0f);
        m_fNextSteamTime = now + r * 5.0f + 5.0f;
    }
    const int frame = static_cast<int>(GameAnim::CurrentFrame(kGhost));
    if (frame >= 90 && m_iGhostFrame < 90)
        ui::PlaySound("SE_x0_mystichit");
    m_iGhostFrame = frame;
    if (ui::IsLoaded(kMenuLayout))
        ui::SetVisible("MENU_playername", !(m_selPlr.m_bShown || m_options.m_bShown || m_login.m_bShown));
}

void TMenu::Leave()
{
    GameAnim::StopAll();
}

void TMenu::UpdateDialogs()
{
    if (m_bStartPending) {
        m_bStartPending = false;
        StartAfterFadeOut();
    }
    m_options.Update();
    m_login.Update();
    m_selPlr.Update();
    m_difficulty.Update();
    m_extras.Update();
    m_moreGames.Update();
    m_dlgBonus.Update();
}

void TMenu::RefreshPlayerName()
{
    ui::SetText("MENU_playername", GetPlayerName());
}

int TMenu::SaveProfile()
{
    ++saveProfileCalls;
    if (GetPlayerName().empty())
        return 0;
    m_login.SavePlayerName();
    m_options.SaveSettings();
    // The game itself is saved only from a scene, and never while a save is being read.
    GameApp* app = App();
    const std::string path = GetSaveFilePath();
    if (!app || path.empty() || !IsSceneState(app->State()) || app->IsLoadingSave())
        return 0;
    return app->SaveGame(path) ? 1 : 0;
}

void TMenu::OnPlay()
{
    if (m_bBusy)
        return;
    ui::PlaySound("SE_CLICK_MAINMENU");
    m_dlgBonus.Show();
}

void TMenu::OnButtonEnter()
{
    ui::PlaySound("SE_OVER_MAINMENU");
}

void TMenu::OnOptions()
{
    if (m_bBusy)
        return;
    ui::PlaySound("SE_CLICK_MAINMENU");
    m_options.Show();
}

void TMenu::OnExtras()
{
    if (m_bBusy)
        return;
    ui::PlaySound("SE_CLICK_MAINMENU");
    m_extras.Show();
}

void TMenu::OnMoreGames()
{
    if (m_bBusy)
        return;
    ui::PlaySound("SE_CLICK_MAINMENU");
    m_moreGames.Show();
}

void TMenu::OnExit()
{
    if (m_bBusy)
        return;
    ui::PlaySound("SE_CLICK_MAINMENU");
    if (GameApp* app = App())
        app->YesNoBox().Show(1, std::string(), MakeFunctor([this](hxCallbackArgs*) { ExitGame(); }), nullptr);
}

void TMenu::ExitGame()
{
    if (GameApp* app = App())
        app->SwitchState(STATE_EXIT, false);
}

void TMenu::OnSelectPlayer()
{
    m_selPlr.Show();
}

void TMenu::SetLabelsHover(bool on)
{
    auto* name = dynamic_cast<hxTextLabel*>(ui::Find("MENU_playername"));
    auto* change = dynamic_cast<hxTextLabel*>(ui::Find("MENU_changeplayer"));
    if (!name || !change)
        return;
    if (on)
        ui::PlaySound("SE_OVER_MAINMENU");
    name->isMouseOver = on;
    change->isMouseOver = on;
}

void TMenu::OnSelectPlayerEnter()
{
    SetLabelsHover(true);
}

void TMenu::OnSelectPlayerLeave()
{
    SetLabelsHover(false);
}

void TMenu::ShowCredits()
{
    ui::LoadOverlay(kCreditsLayoutMenu, false, ui::kHolds);
    GameAnim::Play(kCreditsLoopMenu, nullptr, true);
}

void TMenu::StartMainStory()
{
    bool scr7 = false, finished = false, scr1 = false;
    if (GameApp* app = App())
        app->ReadMainStoryProgress(finished, scr1, scr7);
    if (finished) {
        ui::ShowMessage(LocGetString("Menu.cpp", "Game is finished..."));
        return;
    }
    m_login.SetBonusChapter(false);
    StartStory();
}

void TMenu::StartBonusChapter()
{
    m_login.SetBonusChapter(true);
    StartStory();
}

void TMenu::StartStory()
{
    const std::string path = GetSaveFilePath();
    std::string why;
    if (LoadsAsXml(path, &why)) {
        PlayStartFadeOut();
        return;
    }
    // A damaged save is kept beside the profile as ".bad" rather than emptied; a shorter
    // file stands for a profile that has not saved yet.
    if (SetUnusableSaveAside(path, why)) {
        ui::ShowMessage(LocGetString("Menu.cpp", kCorrupted));
        return;
    }
    m_difficulty.Show(false);
}

void TMenu::PlayStartFadeOut()
{
    m_bBusy = true;
    // The end of the fade-out only marks the start: leaving the menu stops every animation,
    // which must not happen inside the animation update that runs the completion.
    if (!GameAnim::Play(kFadeOutMenu, MakeFunctor([this](hxCallbackArgs*) { m_bStartPending = true; }), false))
        StartAfterFadeOut();
}

void TMenu::StartAfterFadeOut()
{
    m_bBusy = false;
    GameApp* app = App();
    if (!app)
        return;
    // The start-screen table first, then a plain scene number.
    int state = StartScreenState(app->StartScreen());
    if (state < 0)
        state = ::StartScreenState(app->StartScreen());
    if (state > 0) {
        app->SwitchState(state, false);
        return;
    }
    const std::string path = GetSaveFilePath();
    if (app->LoadGame(path))
        return;
    // A damaged save of 10 bytes or more has been moved aside by the load.
    if (app->LastLoadSetSaveAside()) {
        app->SwitchState(STATE_MAIN_MENU, false);
        ui::ShowMessage(LocGetString("Menu.cpp", kCorrupted));
        return;
    }
    // The intro is no screen of its own: leave the menu first, or it would enter again.
    app->SwitchState(STATE_NONE, false);
    app->SwitchState(m_login.IsBonusChapter() ? STATE_SCREEN_40 : STATE_INTRO2, false);
}
