// What GameApp does when its window gains or loses the focus, and on Alt+Enter.
#include "game/GameApp.h"
#include "game/ui/Menu.h"
#include "sound/IniFile.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"

namespace {

// The synthetic click that makes the cursor give back what hangs at it lands right of the
// layout, where no widget lies.
constexpr int kReleaseClickX = 1024;
constexpr int kReleaseClickY = 100;
// More than the cursor's drop-check delay.
constexpr int kReleaseFrames = 10;

} // namespace

void GameApp::OnAppActivate(bool active)
{
    if (active) {
        const std::string ini = m_pMenu ? m_pMenu->m_login.GetIniPath() : std::string();
        SetCustomCursorMode(ini.empty() ? true : GetIniInt("Game", "CustomCursor", 1, ini) != 0);
        // The fast menu resumes the clock itself when the player leaves it.
        if (!m_inGameMenu.m_bFastMenuShown)
            hxGameClock::Resume();
        return;
    }
    SetCustomCursorMode(false);
    if (m_pCurrentScreen && m_cursor.GetAttachment()) {
        // The frame update qualified: the pass is the game's own, not a subclass's frame hook.
        OnMouseDown(kReleaseClickX, kReleaseClickY, 0, 1);
        GameApp::OnFrame();
        m_iFrameCount += kReleaseFrames;
        GameApp::OnFrame();
    }
    const bool optionsOpen = m_pMenu && m_pMenu->m_options.m_bShown;
    // The window lost as the game ends is no pause: no menu opens, no click sounds.
    if (m_pCurrentScreen && !m_inventory.IsHudHidden() && !m_foundWindow.IsOpen() && !optionsOpen &&
        m_iState != STATE_MAIN_MENU && !shuttingDown) {
        m_inGameMenu.OpenFastMenu();
        return;
    }
    hxGameClock::Pause();
}

void GameApp::ToggleFullScreen()
{
    Fw::AppBase::ToggleFullScreen();
    if (m_pMenu) {
        if (m_pMenu->m_options.m_bShown)
            m_pMenu->m_options.RefreshFullscreenCheckbox();
        m_pMenu->m_options.SaveSettings();
    }
}
