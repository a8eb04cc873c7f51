// A save that cannot be written, told to the player: its words and remedy, in the desktop's
// box or the game's own.
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/SaveGame.h"
#include "localisation/LocTable.h"
#include "platform/window/WindowCodes.h"
#include "base/Utils.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The save-failure box's texts, looked up in the text table as every text the game shows.
constexpr const char* kNotSavedAs = "The game could not be saved as";
constexpr const char* kNotSavedIn = "The game could not be saved in the folder";
constexpr const char* kPlayOn = "You can play on, but the progress made since the last save will be lost if the game "
                                "ends before a save succeeds.";
constexpr const char* kUntilSaved = "Until a save succeeds, what you do is lost when the game ends.";
constexpr const char* kEndsAtOK = "The game ends at OK: what you did since the last save is lost.";
constexpr const char* kRemoveLink = "Remove the link: the game then writes a file of its own there.";
constexpr const char* kMoveAside = "Move it out of the way: the game then writes a file of its own there.";
constexpr const char* kLoadAgain = "Load the last save again.";
constexpr const char* kFreeSpace = "Free some disk space.";
constexpr const char* kMakeWritable = "Make the folder writable.";
constexpr const char* kSpaceOrWritable = "Free some disk space or make the folder writable.";

// Their section of the text table (savegame_msg) keeps the name of the file they first stood in.
std::string SaveText(const char* text)
{
    return LocGetString("SaveGame.cpp", text);
}

// What the box's OK leads to, for the desktop's box and the game's own alike: at the window's
// close the game ends at it; elsewhere play goes on (said shorter in the game's small box).
std::string WhatOKDoes(bool closing, bool ownBox)
{
    if (closing)
        return SaveText(kEndsAtOK);
    return SaveText(ownBox ? kUntilSaved : kPlayOn);
}

// What the player can do about a save that cannot be written, by the error's code: a refused
// name (EPERM) by what stands there, the save past what the game reads by the writer's own
// refusal, else by the system's error.
std::string SaveRemedy(const std::string& path, int error)
{
    struct stat st {};
    if (error == EPERM && ::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return SaveText(kRemoveLink);
        if (!S_ISREG(st.st_mode))
            return SaveText(kMoveAside);
    }
    if (SaveWriteRefused()) // the save itself is past what the game reads back
        return SaveText(kLoadAgain);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return SaveText(kFreeSpace);
    case EACCES:
    case EPERM:
    case EROFS:
        return SaveText(kMakeWritable);
    default:
        return SaveText(kSpaceOrWritable);
    }
}

} // namespace

// Departs from the silent failure of the original: a player who plays on after a failed save
// loses everything since the last good one. One box per run of failures, as the autosave
// tries again at every change of scene; each failure is logged. Where the desktop can show no
// box (no message system) the game's own box says it, shorter (its box is small), from the
// next frame on until its OK: a failure comes while a scene is left, and the next scene's
// layouts clear a box raised then, as a cut-scene's end does. A later failure before that OK
// gives its own words to the box raised again.
void GameApp::ReportSaveFailure(const std::string& path, int error, const std::string& reason)
{
    const std::string folder = fs::path(path).parent_path().string();
    Fw::WarnOut("SaveGame: cannot write %s: %s\n", path.c_str(), reason.c_str());
    if (m_bSaveFailureShown && m_sSaveFailureToShow.empty())
        return;
    const std::string remedy = SaveRemedy(path, error);
    if (!m_bSaveFailureShown) {
        m_bSaveFailureShown = true;
        const std::string text = SaveText(kNotSavedIn) + " \"" + folder + "\" as \"" +
                                 fs::path(path).filename().string() + "\": " + reason + ".\n\n" + remedy + " " +
                                 WhatOKDoes(m_bClosing, false);
        if (TryShowMessageBox(text, title, platform::MB_OK | platform::MB_ICONWARNING))
            return; // answered: the desktop's box waits for its OK
    }
    m_sSaveFailureToShow = SaveText(kNotSavedAs) + " \"" + path + "\": " + reason + ".\\n" + remedy + " " +
                           WhatOKDoes(m_bClosing, true);
}

void GameApp::ShowSaveFailureInGame()
{
    if (m_sSaveFailureToShow.empty())
        return;
    // A box already open with another text keeps it: this one follows it. A window the game
    // opened after this box (a scene's question) goes under it.
    if (m_dlgOK.IsOpen() && (m_dlgOK.Text() != m_sSaveFailureToShow || m_dlgOK.IsTopWindow()))
        return;
    RaiseSaveFailureBox();
}

// Read at its OK; at the window's close the game then ends.
void GameApp::RaiseSaveFailureBox()
{
    m_dlgOK.Show(m_sSaveFailureToShow, MakeFunctor([this](hxCallbackArgs*) {
                     m_sSaveFailureToShow.clear();
                     if (m_bClosing) {
                         closedByWindow = true;
                         Shutdown();
                     }
                 }));
}
