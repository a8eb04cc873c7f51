// What the player is told when the game's data changed under it so that it cannot go on.
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "platform/Log.h"
#include "platform/window/WindowCodes.h"

void GameApp::ReportUnreadableScreen(const std::string& file)
{
    platform::LogWarning("The game cannot go on: " + file + " cannot be read\n");
    if (m_bUnreadableScreenShown)
        return;
    m_bUnreadableScreenShown = true;
    // A file the start found is read no longer: its group archive (or the file) was changed,
    // cut short or removed while the game ran. Only a new start reads the data as it is now.
    const std::string what = "The game's data changed while the game was running: \"" + file +
                             "\" can no longer be read, and the game cannot go on without it.";
    const std::string remedy = "Restart the game. If this comes again, install the game's data again.";
    const auto end = [this] { Shutdown(); };
    if (TryShowMessageBox(what + "\n\n" + remedy + " The game ends at OK.", title,
                          platform::MB_OK | platform::MB_ICONERROR)) {
        end();
        return;
    }
    m_dlgOK.Show(what + "\\n" + remedy + " The game ends at OK.", MakeFunctor([end](hxCallbackArgs*) { end(); }));
}
