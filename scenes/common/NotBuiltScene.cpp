/*
 * Runs a placeholder scene that offers only a way back to the hub, while keeping a state record
 * under the names a built scene uses. The constructor derives those names from the scene number,
 * Enter loads the state, and both back paths exit to HubState. CollectScreens depends on the
 * parent state the constructor stored.
 */
#include "scenes/common/NotBuiltScene.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "studio/hxWidget.h"

#include <cstring>

namespace {

TSceneKind KindOf(const char* number)
{
    if (std::strchr(number, 'H'))
        return TSceneKind::HiddenObject;
    if (std::strchr(number, 'P'))
        return TSceneKind::Puzzle;
    return TSceneKind::Location;
}

} // namespace

int TNotBuiltScene::HubState()
{
    return STATE_SCREEN_06;
}

TNotBuiltScene::TNotBuiltScene(const char* number, int stateId, int sceneKey, int parentState)
    : TChapterScene({number, stateId, TSceneKind::NotBuilt, kFolder, "", "", sceneKey}), m_number(number)
{
    // The record is named as the built scene's will be.
    const TSceneKind kind = KindOf(number);
    m_puzzle = kind == TSceneKind::Puzzle;
    // For 41P1 this gives SCREEN_41P1_State outside and Screen_41P1 inside; for 41 both are
    // Screen_41State.
    m_outer = kind == TSceneKind::Puzzle ? "SCREEN_" + m_number + "_State" : "Screen_" + m_number + "State";
    m_inner = kind == TSceneKind::Puzzle ? "Screen_" + m_number : m_outer;
    TSceneInfo row = Info();
    // The row holds bare pointers into the member strings, so these must not be changed
    // afterwards.
    row.number = m_number.c_str();
    row.outerElement = m_outer.c_str();
    row.innerElement = m_inner.c_str();
    row.parentState = kind == TSceneKind::Location ? 0 : parentState;
    SetInfo(row);
}

void TNotBuiltScene::Enter()
{
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    FillObjectsList();
    LoadState(false);
    if (GameApp* app = App())
        app->m_inGameMenu.SetFinalAction("");
    SelectMusic();
    PlayFadeIn();
    UpdateParticles();
}

bool TNotBuiltScene::ClickBack(const std::string& clicked)
{
    if (clicked != "Target_Back")
        return false;
    // With an item carried the click is used up but the scene stays.
    if (CarriedItem().empty())
        ExitTo(HubState(), "", "");
    return true;
}

void TNotBuiltScene::GoBack()
{
    if (BackControlClick())
        ExitTo(HubState(), "", "");
}

void TNotBuiltScene::OnTargetObjectClick(hxWidget* widget)
{
    if (widget)
        ClickBack(widget->GetName());
}

void TNotBuiltScene::CollectScreens(std::vector<int>& visited)
{
    if (Info().parentState != 0)
        CollectThroughParent(visited);
    else
        TChapterScene::CollectScreens(visited);
}
