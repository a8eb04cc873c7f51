#include "game/ui/Menu.h"

#include "game/GameApp.h"
#include "game/GameAnim.h"
#include "game/GameFunctor.h"
#include "game/GameStates.h"
#include "base/Utils.h"
#include "sound/IniFile.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"

namespace {
constexpr const char* kMenuLayout = "screen\\mainmenu\\layout.xml";
}

std::string TLogin::GetIniPath() const
{
    if (m_playerName.empty() || !GetGameApp())
        return std::string();
    return GetGameApp()->GetUserDataFolder() + m_playerName + ".ini";
}

std::string TLogin::GetSaveFilePath() const
{
    if (m_playerName.empty() || !GetGameApp())
        return std::string();
    return GetGameApp()->GetUserDataFolder() + m_playerName + (m_bBonusChapter ? "_ce" : "_se") + ".xml";
}

void TOptions::LoadSettings()
{
    GameApp* app = GetGameApp();
    if (!app || !app->m_pMenu)
        return;
    const std::string ini = app->m_pMenu->m_login.GetIniPath();
    if (ini.empty())
        return;
    app->customCursor = GetIniInt("Game", "CustomCursor", 1, ini) != 0;
}

TMenu::TMenu()
{
    m_playClick.reset(MakeFunctor([this](hxCallbackArgs*) { OnPlay(); }));
    m_exitClick.reset(MakeFunctor([this](hxCallbackArgs*) { OnExit(); }));
    hxRegisterCallback::RegisterCallback("MenuPlay", m_playClick.get());
    hxRegisterCallback::RegisterCallback("MenuExit", m_exitClick.get());
}

TMenu::~TMenu()
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    if (auto it = map.find("MenuPlay"); it != map.end() && it->second == m_playClick.get())
        hxRegisterCallback::UnregisterCallback("MenuPlay");
    if (auto it = map.find("MenuExit"); it != map.end() && it->second == m_exitClick.get())
        hxRegisterCallback::UnregisterCallback("MenuExit");
}

void TMenu::Init()
{
    m_login.Init();
    m_options.Init();
}

void TMenu::Enter()
{
    hxManager* m = hxManager::Get();
    GameApp* app = GetGameApp();
    if (!m || !app)
        return;
    m->ClearWidgets();
    app->m_cursor.LoadLayout();
    if (m->LoadLayout(kMenuLayout, true))
        SetLayoutProperty(m->GetLayout(kMenuLayout), "Layer", "12");
}

void TMenu::Leave()
{
    GameAnim::StopAll();
}

int TMenu::SaveProfile()
{
    ++saveProfileCalls;
    return 0;
}

int StartScreenState(int screen)
{
    if (screen <= 0)
        return STATE_NONE;
    const std::string name = Fw::FormatString("STATE_SCREEN_%02d", screen);
    for (int state = STATE_SCREEN_01; state <= STATE_SCREEN_54; ++state)
        if (name == GetStateName(state))
            return state;
    return STATE_NONE;
}

// Without a save game yet: a new game from intro 2 (or the bonus chapter's first scene),
// or straight into the scene asked for with "-screen".
void TMenu::OnPlay()
{
    GameApp* app = GetGameApp();
    if (!app)
        return;
    app->SwitchState(STATE_NONE, false);
    const int direct = StartScreenState(app->m_iStartScreen);
    if (direct != STATE_NONE)
        app->SwitchState(direct, false);
    else
        app->SwitchState(m_login.m_bBonusChapter ? STATE_SCREEN_40 : STATE_INTRO2, false);
}

void TMenu::OnExit()
{
    if (GameApp* app = GetGameApp())
        app->SwitchState(STATE_EXIT, false);
}
