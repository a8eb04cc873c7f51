/*
 * Runs a find-list scene as a small state machine held in m_iCurState: 0 first list, 1 between the
 * lists, 2 second list, 3 done. Enter draws the first list, lets the saved state override it and
 * builds the second list when its rule holds. RefreshObjects closes the list in play, moves the
 * state on and hands a functor to the found window. That functor leads either to OnFirstListDone
 * or straight to the return to the parent.
 */
#include "scenes/common/HiddenObjectScene.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "localisation/LocTable.h"

THiddenObjectScene::THiddenObjectScene(const TSceneInfo& info) : TChapterScene(info)
{
    // The scene owns both functors and GiveReward passes out bare pointers, so they are made once
    // here and kept for the scene's lifetime.
    m_firstListDone.reset(MakeFunctor([this](hxCallbackArgs*) { OnFirstListDone(); }));
    m_lastListDone.reset(MakeFunctor([this](hxCallbackArgs*) { StartReturn(Info().parentState); }));
}

THiddenObjectScene::~THiddenObjectScene() = default;

void THiddenObjectScene::AddFindList(const TFindList& list)
{
    // Named as the scene's source file, so the names come from the scene's own section.
    const std::string source = "Screen_" + std::string(Info().number) + ".cpp";
    auto add = [&](const TFindEntry& e, bool accessible, bool dependency) {
        AddHiddenObject(LocGetFileString(source, e.displayName), e.widget, 0, "", accessible, true, false,
                        dependency);
    };
    for (const TFindEntry& e : list.pool)
        add(e, true, false);
    // Thinning has to come between the pool and the other entries, since it works on what has been
    // added so far. A pool of 10 with kept at 6, 2 locked and 1 always gives 9 entries.
    KeepRandomHiddenObjects(list.kept);
    // At the easiest level the list colours the entries that need a task first.
    const bool marked = Difficulty() == 1;
    auto addLocked = [&] {
        for (const TFindEntry& e : list.locked)
            add(e, false, marked);
    };
    auto addAlways = [&] {
        for (const TFindEntry& e : list.always)
            add(e, true, false);
    };
    if (list.order == TFindOrder::LockedThenAlways) {
        addLocked();
        addAlways();
    } else {
        addAlways();
        addLocked();
    }
}

void THiddenObjectScene::Enter()
{
    m_fReturnTime = 0.0f;
    EnterCommonSteps();
    AddTargetObject("Target_Back", kCursorBack);
    RegisterObjects();
    if (const TFindList* first = FindList(0))
        AddFindList(*first);
    FillObjectsList();
    // A saved list replaces the one just drawn: the first draw holds for the whole game.
    LoadState(false);
    // Tested after the load, so the loaded state decides. Building here sets the state to 2, for
    // which ReturnStateWhenEnteredFinished answers 0; left at 1 it would name the parent as the
    // state to return to.
    if (m_iCurState == kBetweenLists && HasSecondList() && SecondListWhen())
        BuildSecondList();
    RestoreScene();
    ResumeReturnOfFinishedScene();
    PlayFadeIn();
    if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
    SelectAmbientTrack(Info().ambientTrack);
    SelectMusic();
    UpdateParticles();
}

void THiddenObjectScene::BuildSecondList()
{
    const TFindList* second = FindList(1);
    if (!second)
        return;
    if (GameApp* app = App())
        SetHiddenObjectsList(&app->ObjectsList());
    ClearObjects(false, false, false, true);
    RegisterSecondListObjects();
    AddFindList(*second);
    FillObjectsList();
    m_iCurState = kSecondList;
    UpdateParticles();
}

void THiddenObjectScene::GiveReward(const TFindList& list, ThxFunctorBase* continuation)
{
    GameApp* app = App();
    if (!app)
        return;
    const std::string name = LocGetInventory(list.rewardName);
    if (list.rewardBeforeWindow)
        app->Inventory().AddItem(name, list.rewardWidget, nullptr, false, false);
    app->FoundWindow().Show({{list.rewardWidget, name}}, continuation);
    if (!list.rewardBeforeWindow)
        app->Inventory().AddItem(name, list.rewardWidget, nullptr, false, false);
}

void THiddenObjectScene::RefreshObjects()
{
    HideHiddenObjectWidgets();
    ClearObjects(false, false, false, false);
    if (m_iCurState == kFirstList) {
        // The state moves on before the reward is shown, so another call made while it is still 1
        // matches neither branch and gives no second reward.
        m_iCurState = kBetweenLists;
        if (const TFindList* first = FindList(0))
            GiveReward(*first, HasSecondList() ? m_firstListDone.get() : m_lastListDone.get());
    } else if (m_iCurState == kSecondList) {
        m_iCurState = kListsDone;
        if (const TFindList* second = FindList(1))
            GiveReward(*second, m_lastListDone.get());
    }
}

int THiddenObjectScene::ReturnStateWhenEnteredFinished() const
{
    return m_iCurState == kBetweenLists || m_iCurState == kListsDone ? Info().parentState : 0;
}

void THiddenObjectScene::OnFirstListDone()
{
    if (IsTesterProfile())
        BuildSecondList();
    else
        StartReturn(Info().parentState);
}

void THiddenObjectScene::CheatComplete()
{
    if (m_iCurState == kFirstList)
        RefreshObjects();
    if (m_iCurState == kSecondList)
        RefreshObjects();
}

bool THiddenObjectScene::MakeHint()
{
    if ((m_iCurState == kFirstList || m_iCurState == kSecondList) && (HintAtHiddenObject() || HintAtUsableObject()))
        return true;
    HintNothingToDo();
    return false;
}

bool THiddenObjectScene::HasPendingActions(std::vector<int>& visited)
{
    if (!Visit(visited))
        return false;
    // Between the lists there is work only if the second list could be built on an entry now, the
    // same test Enter makes.
    return m_iCurState == kFirstList || m_iCurState == kSecondList ||
           (m_iCurState == kBetweenLists && HasSecondList() && SecondListWhen());
}
