/*
 * Runs one overlay from two named callbacks: Show loads the layout and records the clock time,
 * Update carries the fade on from that time, and either callback closes the layout. Show has to
 * come first, as it sets the time Update works from.
 */
#include "game/ui/MoreGames.h"

#include <cctype>

#include "platform/StringCase.h"
#include "files/FileIndex.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "sound/IniFile.h"
#include "studio/hxGameClock.h"

namespace {
constexpr const char* kLayoutMoreGames = "screen\\More_Games\\layout.xml";
constexpr const char* kLight = "screen\\More_Games\\loop_light.xml";
} // namespace

TMoreGames::TMoreGames()
{
    m_callbacks.Add("MOREGAMES_EXIT_TO_MENU", [this] { OnExit(); });
    m_callbacks.Add("MORE_Target_goto_web_Ylm1", [this] { OnGotoWeb(); });
}

void TMoreGames::Show()
{
    ui::LoadOverlay(kLayoutMoreGames, false, ui::kHolds);
    m_fOpenTime = static_cast<float>(GetClockTime());
    Update();
    GameAnim::Play(kLight, nullptr, true);
}

void TMoreGames::Update()
{
    m_fOpenTime = ui::FadeStep(kLayoutMoreGames, m_fOpenTime, static_cast<float>(GetClockTime()), 0.3f, 3.3333333f);
}

void TMoreGames::OnExit()
{
    ui::CloseLayout(kLayoutMoreGames);
}

void TMoreGames::OnGotoWeb()
{
    ui::CloseLayout(kLayoutMoreGames);
    const std::string address = GetIniString("Game", "YLM_URL", "", GetFileIndexBaseFolder() + "game.ini");
    // The address comes from a file anyone can edit: only web pages are opened, never a
    // program or a local file.
    GameApp* app = GetGameApp();
    const std::string scheme =
        StringToLower(address.substr(0, address.find(':') == std::string::npos ? 0 : address.find(':') + 3));
    if (app && (scheme == "http://" || scheme == "https://"))
        app->OpenUrl(address);
}
