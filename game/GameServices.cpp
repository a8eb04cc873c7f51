// Game-wide services for scenes and menus: the journal, the story-progress questions, the
// second-sight remark and the tolerant hit search.
#include "game/GameServices.h"

#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/Menu.h"
#include "localisation/LocTable.h"
#include "studio/hxManager.h"
#include "platform/CodePage.h"
#include "platform/Random.h"

#include <algorithm>
#include <cstdlib>

namespace {

TStoryFlagReader gStoryFlagReader = nullptr;

} // namespace

int GameApp::SceneState(int state) const
{
    const THiddenObjectGame* scene = GetScene(state);
    return scene ? scene->m_iCurState : 0;
}

void InstallStoryFlagReader(TStoryFlagReader reader)
{
    gStoryFlagReader = reader;
}

TStoryFlagReader InstalledStoryFlagReader()
{
    return gStoryFlagReader;
}

TStoryFlags ReadStoryFlags()
{
    return gStoryFlagReader ? gStoryFlagReader() : TStoryFlags{};
}

// ---- journal ----

namespace {

// Task names are kept as a save gives them back, in UTF-8: a scene's own name in the code page
// (a Latin-1 "task_caf\xe9") is then the same task before a load and after it.
std::string TaskForm(const std::string& name)
{
    return platform::MendUtf8(name, platform::GetAnsiCodePage());
}

} // namespace

bool GameApp::HasJournalTask(const std::string& name) const
{
    return std::find(m_journalTasks.begin(), m_journalTasks.end(), TaskForm(name)) != m_journalTasks.end();
}

void GameApp::AddJournalTask(const std::string& given)
{
    const std::string name = TaskForm(given);
    if (HasJournalTask(name))
        return;
    if (name != "task_empty") {
        auto placeholder = std::find(m_journalTasks.begin(), m_journalTasks.end(), "task_empty");
        if (placeholder != m_journalTasks.end()) {
            *placeholder = m_journalTasks.back();
            m_journalTasks.pop_back();
        }
        m_inGameMenu.PlayBookRenew();
    }
    m_journalTasks.push_back(name);
}

std::vector<std::string> GameApp::GetVisibleJournalTasks() const
{
    std::vector<std::string> visible;
    for (const std::string& task : m_journalTasks)
        if (task.find("_p2") == std::string::npos)
            visible.push_back(task);
    return visible;
}

int GameApp::GetDifficulty() const
{
    return m_pMenu ? m_pMenu->GetDifficulty() : 0;
}

// ---- story progress ----

bool GameApp::IsTrainMoving() const
{
    // The bonus chapter is played far from the train, whatever the main story's flags say.
    if (m_iState >= STATE_SCREEN_40 && m_iState <= STATE_SCREEN_54)
        return false;
    const TStoryFlags f = ReadStoryFlags();
    const int r = SceneState(STATE_SCREEN_06P1);
    if (!f.trailer3Shown06)
        return true;
    if (!f.trailer2Shown06)
        return false;
    if (!f.trailer2Shown02)
        return true;
    if (!f.trainGoPlayed13)
        return false;
    if (r == 3)
        return true;
    if (!f.catchMorvaynePlayed06)
        return false;
    if (!f.trailer1Played25)
        return true;
    if (!f.catchPiperPlayed06)
        return false;
    if (!f.trailer1Played36)
        return true;
    if (!f.catchBlackWidowPlayed06)
        return false;
    if (!f.postageStampTaken05)
        return true;
    return false;
}

std::string GameApp::GetCityBackgroundPath(const std::string& folder) const
{
    const TStoryFlags f = ReadStoryFlags();
    const char* suffix = "\\back_city1";
    if (f.postageStampTaken05)
        suffix = "\\back_city6";
    else if (f.trailer1Played36)
        suffix = "\\back_city5";
    else if (f.trailer1Played25)
        suffix = "\\back_city4";
    else if (SceneState(STATE_SCREEN_06P1) >= 3)
        suffix = "\\back_city3";
    else if (f.trailer2Shown02)
        suffix = "\\back_city2";
    return "screen\\" + folder + suffix;
}

std::string GameApp::GetMapLayoutPath() const
{
    const TStoryFlags f = ReadStoryFlags();
    const int r = SceneState(STATE_SCREEN_06P1);
    const int p = SceneState(STATE_SCREEN_35P1);
    int map = 0;
    if (!f.trailer3Shown06)
        map = 1;
    else if (!f.trailer2Shown06)
        map = 2;
    else if (!f.trailer2Shown02)
        map = 3;
    else if (!f.trainGoPlayed13)
        map = 4;
    else if (r < 4)
        map = 5;
    else if (!f.catchMorvaynePlayed06)
        map = 6;
    else if (r < 6)
        map = 7;
    else if (!f.catchPiperPlayed06)
        map = 8;
    else if (r < 8)
        map = 9;
    else if (!f.catchBlackWidowPlayed06)
        map = 10;
    else if (r < 10)
        map = 11;
    else if (p < 2)
        map = 12;
    if (map == 0)
        return std::string();
    char path[64];
    std::snprintf(path, sizeof path, "screen\\map\\map_%02d\\layout.xml", map);
    return path;
}

void GameApp::ShowRandomSecondSightHint()
{
    static const char* const kRemarks[] = {
        "What if I look through my 'special' lens here?",
        "Something mistical and mysterious in here... I'd better look on it through lens.",
        "I wonder what could be revealed here with 'second sight'?",
    };
    m_hintWindow.ShowText(LocGetString("GameApp.cpp", kRemarks[platform::Rand() % 3]), "0xFFFFFFFF");
}

// ---- tolerant hit search ----

bool GameApp::CoveredAt(Fw::Widget* hit, int x, int y) const
{
    // The framework gives a point to the topmost widget; what the screen covers there (an
    // open zoom's picture over the scene) does not answer, though it lies on top.
    hxManager* m = hxManager::Get();
    const int margin = m ? m->GetScreenMarginX() : 0;
    return hit && m_pCurrentScreen && m_pCurrentScreen->CoversWidgetAt(hit, x - margin, y);
}

// The pointer shows what a click would do: a covered hot spot is not hovered either.
Fw::Widget* GameApp::GetHoverWidgetAt(int x, int y, int* localX, int* localY)
{
    Fw::Widget* w = Fw::AppBase::GetHoverWidgetAt(x, y, localX, localY);
    hxManager* m = hxManager::Get();
    if (m && m->IsEditorMode())
        return w;
    return CoveredAt(w, x, y) ? nullptr : w;
}

Fw::Widget* GameApp::GetWidgetAt(int x, int y, int* localX, int* localY)
{
    Fw::Widget* w = Fw::AppBase::GetWidgetAt(x, y, localX, localY);
    hxManager* m = hxManager::Get();
    if (m && m->IsEditorMode())
        return w;
    auto covered = [this](Fw::Widget* hit, int px, int py) { return CoveredAt(hit, px, py); };
    if (covered(w, x, y))
        w = nullptr;
    if (w && w->HasClickAction())
        return w;
    // Small targets are hard to hit: try rings 5 and 10 pixels out, right, below, left, above.
    static const int kSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int radius : {5, 10}) {
        for (const auto& step : kSteps) {
            int lx = 0, ly = 0;
            Fw::Widget* near = Fw::AppBase::GetWidgetAt(x + step[0] * radius, y + step[1] * radius, &lx, &ly);
            if (near && !near->disabled && near->HasClickAction() &&
                !covered(near, x + step[0] * radius, y + step[1] * radius)) {
                if (localX)
                    *localX = lx;
                if (localY)
                    *localY = ly;
                return near;
            }
        }
    }
    return w;
}
