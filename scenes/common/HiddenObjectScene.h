#pragma once
// The hidden-object layer: a picture with a find-list on the HUD, played in one or two
// visits. Each list's completion gives its reward in the found window; 2 s of game time
// after its OK the scene returns to its parent (the row's parent state). A two-list scene
// builds its second list on an entry once its "second list when" rule holds.
#include "scenes/common/ChapterScene.h"

#include <memory>
#include <string>
#include <vector>

class THiddenObjectScene : public TChapterScene {
public:
    // m_iCurState of a two-list scene; a one-list scene uses the first two.
    static constexpr int kFirstList = 0, kBetweenLists = 1, kSecondList = 2, kListsDone = 3;

    struct TFindEntry {
        const char* displayName; // English, looked up in the scene's own section
        const char* widget;
    };
    // The order the always-listed and the locked entries are added in after the thinning.
    enum class TFindOrder { AlwaysThenLocked, LockedThenAlways };
    struct TFindList {
        std::vector<TFindEntry> pool;  // thinned at random to `kept` entries
        int kept = 0;
        std::vector<TFindEntry> locked; // free only after a task: not accessible at first
        std::vector<TFindEntry> always; // listed every time
        const char* rewardWidget = "";
        const char* rewardName = ""; // English display name of the reward
        TFindOrder order = TFindOrder::AlwaysThenLocked;
        // The found window opens, then the reward goes into the bar; a scene may put it in
        // the bar first.
        bool rewardBeforeWindow = false;
    };

    explicit THiddenObjectScene(const TSceneInfo& info);
    ~THiddenObjectScene() override;

    // ---- the scene's lists ----
    // List n (0 first, 1 second); null when the scene has no such list.
    virtual const TFindList* FindList(int n) const = 0;
    // The rule that lets the second list be built on an entry.
    virtual bool SecondListWhen() const { return false; }
    // The objects of the second list's tasks (as a rule the first list's usable objects go).
    virtual void RegisterSecondListObjects() { RemoveAllUsableObjects(); }

    // ---- TGameScreen ----
    // "Target_Back", the scene's own spots, the first list, the restore, the second list
    // when its time has come, the fade-in, no final action, the row's tracks, the widgets.
    void Enter() override;
    void GoBack() override { GoBackToParent(); }
    // The developer completion key: the list in play (in state 0, then in state 2).
    void CheatComplete() override;

    // ---- THiddenObjectGame ----
    // The next hidden thing, else a carried-piece task, else nothing to do.
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override { CollectThroughParent(visited); }
    void OnAllHiddenObjectsFound() override { RefreshObjects(); }
    // No list in play after the entry: the parent.
    int ReturnStateWhenEnteredFinished() const override;
    // The completion of the list in play: the state moves on, the found window shows the
    // reward and it goes into the inventory.
    void RefreshObjects() override;

    // ---- steps ----
    // Pool, thinning, then the always-listed and locked entries in the list's order.
    void AddFindList(const TFindList& list);
    void BuildSecondList();
    // The first list's found window was closed: the tester goes on to the second list at
    // once, anyone else returns to the parent.
    virtual void OnFirstListDone();

private:
    bool HasSecondList() const { return FindList(1) != nullptr; }
    void GiveReward(const TFindList& list, ThxFunctorBase* continuation);

    std::unique_ptr<ThxFunctorBase> m_firstListDone, m_lastListDone;
};
