// The save game: one XML document per profile and story part, kept in memory by GameApp and
// written whole at every save; and the names a player's saves go under.
#include "game/SaveGame.h"

#include "base/Utils.h"
#include "game/GameApp.h"
#include "game/GameServices.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/Menu.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "sound/IniFile.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

bool IsSafePlayerName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    const char first = name.front(), last = name.back();
    return first != ' ' && first != '.' && last != ' ' && last != '.';
}

std::string QuickSaveFileName(const std::tm& local)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02d%02d_%02d%02d%02d.xml", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return name;
}

namespace {

const char* FlagText(bool value)
{
    return value ? "1" : "0";
}

bool ReadFlag(const TiXmlElement* e, const char* name, bool* out)
{
    if (!e->Attribute(name))
        return false;
    int v = 0;
    ReadXmlIntAttribute(e, name, &v);
    *out = v != 0;
    return true;
}

std::string ProfileIniPath(const GameApp& app)
{
    return app.Menu() ? app.Menu()->m_login.GetIniPath() : std::string();
}

} // namespace

int GameApp::ComputeCurrentChapter()
{
    const TStoryFlags flags = ReadStoryFlags();
    switch (SceneState(STATE_SCREEN_06P1)) {
    case 0:
    case 1:
        return 0;
    case 2:
        return SceneState(STATE_SCREEN_06) < 2 ? 1 : 2;
    case 3:
        return 2;
    case 4:
        return flags.catchMorvaynePlayed06 ? 4 : 3;
    case 5:
        return 4;
    case 6:
        return flags.luringPipeUsed21 ? 6 : 5;
    case 7:
        return 6;
    case 8:
        return flags.trailer1Played30 ? 8 : 7;
    case 9:
        return 8;
    case 10:
        return 9;
    default:
        return SceneState(STATE_SCREEN_40) >= 1 ? 10 : 0;
    }
}

bool GameApp::SaveGame(const std::string& path)
{
    const std::string ini = ProfileIniPath(*this);
    if (!ini.empty())
        WriteIniString("Game", "Difficulty", std::to_string(GetDifficulty()), ini);

    TiXmlElement* root = GetSaveRootElement();
    if (!root) {
        ResetSaveDocument();
        root = GetSaveRootElement();
    }
    const TStoryFlags flags = ReadStoryFlags();
    root->SetAttribute("version", kSaveGameVersion);
    root->SetAttribute("state", m_iState);
    root->SetAttribute("SEFinished", FlagText(flags.trailer2Played35));
    root->SetAttribute("CurrentChapter", ComputeCurrentChapter());
    root->SetAttribute("ProgressScr1", FlagText(SceneState(STATE_SCREEN_01) > 0));
    root->SetAttribute("ProgressScr7", FlagText(flags.coinTaken07));
    const char* stateName = GetStateName(m_iState);
    root->SetAttribute("stateStr", stateName ? stateName : "");
    root->SetAttribute("m_bSSPresent", FlagText(m_bSSPresent));
    root->SetAttribute("m_bMapPresent", FlagText(m_bMapPresent));
    root->SetAttribute("m_iCurrentGuidePage", m_iCurrentGuidePage);

    if (m_pCurrentScreen)
        m_pCurrentScreen->FlushState();
    root = GetSaveRootElement(); // a scene's writer may have touched the document
    m_cursor.Save(root);
    m_inventory.Save();
    m_hintManager.Save();
    m_tutorialWindow.Save(root);

    RemoveXmlChildElement("taskObjectsFoundList", root);
    TiXmlElement* list = root->LinkEndChild(new TiXmlElement("taskObjectsFoundList"))->ToElement();
    for (const std::string& task : m_journalTasks)
        list->LinkEndChild(new TiXmlElement("task"))->ToElement()->SetAttribute("name", task);

    // Text a hand-edited save held as an element's whole content stands beside the elements the
    // game has written into that element since: printed so, it would read back otherwise.
    DropTextBetweenElements(&m_saveDoc,
                            [&](const std::string& n) { Fw::WarnOut("SaveGame: %s: %s\n", path.c_str(), n.c_str()); });
    if (WriteSaveDocument(m_saveDoc, path)) {
        m_bSaveFailureShown = false;
        return true;
    }
    const int error = errno;
    ReportSaveFailure(path, error, SaveWriteError(error));
    return false;
}

// The window's close in a scene saves first. A save that fails there is said before the game
// ends: in the desktop's box, shown at once, or where none shows in the game's own, and the
// game ends at its OK (or at a second close).
void GameApp::Shutdown()
{
    if (!closedByWindow || m_bClosing || shuttingDown) {
        Fw::AppBase::Shutdown();
        return;
    }
    m_bClosing = true;
    JoinLoadingWorker();
    if (SavesAtClose()) {
        m_bSavedAtClose = true;
        m_bSaveFailureShown = false; // the last chance to say it, whatever was said before
        m_sSaveFailureToShow.clear();
        AutoSave();
        if (!m_sSaveFailureToShow.empty()) {
            closedByWindow = false;
            RaiseSaveFailureBox();
            return;
        }
    }
    Fw::AppBase::Shutdown();
}

bool GameApp::LoadGame(const std::string& path)
{
    m_bSaveSetAside = false;
    // No autosave while loading: leaving a running scene would write the game in memory over
    // the very file about to be read.
    struct LoadingScope {
        bool& flag;
        explicit LoadingScope(bool& f) : flag(f) { flag = true; }
        ~LoadingScope() { flag = false; }
    } loading(m_bLoadingSave);
    SwitchState(STATE_NONE, true);
    // A found window left open stays open only in memory: its layout went with the scene, and
    // a stale open flag would keep the journal, the map and the autosave at quit shut for good.
    m_foundWindow.Forget();

    TiXmlDocument doc;
    std::vector<std::string> notes;
    const bool ok = ReadSaveDocument(doc, path, &notes);
    // Why it cannot be used: the reader's refusal (its last note), or what the document lacks.
    std::string why;
    if (!ok && !notes.empty()) {
        why = notes.back();
        notes.pop_back();
    } else if (ok) {
        why = WhyNoSaveGame(doc);
    }
    for (const std::string& n : notes)
        Fw::WarnOut("SaveGame: %s: %s\n", path.c_str(), n.c_str());
    if (!ok || !why.empty()) {
        // Kept for the player to recover instead of being emptied; the game starts afresh.
        m_bSaveSetAside = SetUnusableSaveAside(path, why);
        ResetSaveDocument();
        return false;
    }
    m_saveDoc = doc;
    TiXmlElement* root = GetSaveRootElement();

    // A file without "state" starts at the first scene.
    int state = STATE_SCREEN_01;
    root->QueryIntAttribute("state", &state);
    // A state out of the table, or one that restarts or quits the program, is no place to resume.
    const char* name = GetStateName(state);
    if (!name || !*name || state == STATE_NONE || state == STATE_INIT || state == STATE_EXIT)
        state = STATE_SCREEN_01;

    const std::string ini = ProfileIniPath(*this);
    if (m_pMenu)
        m_pMenu->m_difficulty = ini.empty() ? 0 : GetIniInt("Game", "Difficulty", 0, ini);

    bool flag = false;
    m_bSSPresent = ReadFlag(root, "m_bSSPresent", &flag) && flag;
    m_bMapPresent = ReadFlag(root, "m_bMapPresent", &flag) && flag;
    m_iCurrentGuidePage = 0;
    ReadXmlIntAttribute(root, "m_iCurrentGuidePage", &m_iCurrentGuidePage);
    // A page the guide does not have opens its contents page.
    if (m_iCurrentGuidePage < 0 || m_iCurrentGuidePage > TInGameMenu::GetGuideLastPage())
        m_iCurrentGuidePage = 0;

    m_journalTasks.clear();
    if (TiXmlElement* list = root->FirstChildElement("taskObjectsFoundList"))
        for (TiXmlElement* t = list->FirstChildElement("task"); t; t = t->NextSiblingElement("task"))
            if (const char* name = t->Attribute("name"))
                m_journalTasks.emplace_back(name, platform::Utf8PrefixLength(name, kXmlStringAttributeMax));

    // Every scene learns its progress number now; the rest is restored when it is entered.
    std::vector<std::pair<int, THiddenObjectGame*>> ordered;
    for (size_t i = 0; i < m_scenes.size(); ++i)
        if (m_scenes[i])
            ordered.emplace_back(m_sceneStates[i], m_scenes[i]);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [sceneState, scene] : ordered)
        scene->LoadState(true);

    m_tutorialWindow.Load(GetSaveRootElement());
    SwitchState(state, true);
    m_inventory.Load();
    m_cursor.Load(GetSaveRootElement());
    m_hintManager.Load();
    if (hxManager* m = hxManager::Get())
        m->UpdateVideoFrames();
    return true;
}

void GameApp::ResetProgress()
{
    const std::string path = m_pMenu ? m_pMenu->GetSaveFilePath() : std::string();
    // Emptied as it is written: through a temporary file, never through what is not a file.
    if (!path.empty() && !platform::WriteFileAtomically(path, std::string_view()))
        Fw::WarnOut("SaveGame: cannot empty %s: %s\n", path.c_str(), platform::LastWriteError(errno).c_str());
    ResetSaveDocument();
}

void GameApp::ReadMainStoryProgress(bool& seFinished, bool& progressScr1, bool& progressScr7)
{
    seFinished = progressScr1 = progressScr7 = false;
    if (!m_pMenu)
        return;
    const std::string name = m_pMenu->GetPlayerName();
    if (!IsSafePlayerName(name))
        return;
    TiXmlDocument doc;
    if (!ReadSaveDocument(doc, GetUserDataFolder() + ProfileFileName(name) + "_se.xml"))
        return;
    const TiXmlElement* root = doc.FirstChildElement("GameApp");
    if (!root)
        return;
    ReadFlag(root, "SEFinished", &seFinished);
    ReadFlag(root, "ProgressScr1", &progressScr1);
    ReadFlag(root, "ProgressScr7", &progressScr7);
}

int GameApp::ReadCurrentChapter()
{
    const std::string path = m_pMenu ? m_pMenu->m_login.GetSaveFilePath() : std::string();
    TiXmlDocument doc;
    if (path.empty() || !ReadSaveDocument(doc, path))
        return 0;
    int chapter = 0;
    ReadXmlIntAttribute(doc.FirstChildElement("GameApp"), "CurrentChapter", &chapter);
    return chapter;
}
