#pragma once
// The common base of every scene: the things a player can click (hidden objects, hot
// spots, pickable, usable and task objects), their named callbacks, clicks and miss-click
// penalties, the flights of found objects, hint candidates and screen changes.
#include "game/ui/HintManager.h"
#include "game/ui/Inventory.h"
#include "studio/hxAnimation.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Fw {
class Graphics;
}
namespace ImageLib {
class Image;
}
class hxWidget;
class ThxFunctorBase;
class TiXmlElement;
class THiddenObjectsListInterface;
class TCursorInterface;
class THintInterface;
class TInventoryInterface;
struct hxCallbackArgs;

class THiddenObjectGame : public THintMakerInterface, public TInventoryListener {
public:
    static constexpr int kMaxSubObjects = 50;
    static constexpr int kCallbackCount = 15;

    struct SubObject {
        std::string widgetName; // resolved by name on use, so a closed layout leaves no dangling widget
        std::string inventoryWidgetName;
        bool bAccesible = true;
        bool bVisible = true;
        bool bFound = false;
        bool bHasDependency = false;
        bool bHandCursor = false;
        hxAnimationHandle flightAnimation;
        hxAnimationHandle trailAnimation;
        int trailPreset = 0;
    };
    struct THiddenObject {
        int count = 0;
        std::string displayName;
        int sortOrder = 0;
        std::vector<SubObject> sub; // at most kMaxSubObjects
    };
    struct TTargetObject {
        int cursorKind = 1;
        std::string widgetName;
    };
    struct TStencilObject {
        std::string inventoryWidgetName;
        std::string widgetName;
    };
    struct TPickableObject {
        std::string widgetName, invWidgetName, invName, particleName;
        bool bVisible = true, bHidden = false, bHintEnabled = true;
    };
    struct TUsableObject {
        std::string widgetName, onWidgetName;
        int cursor_kind = 0;
        bool bVisible = true, bHidden = false, bTargetHidden = false;
    };
    struct TTaskObject {
        std::string widgetName, taskItemName;
        bool bVisible = true, bHidden = false;
        hxAnimationHandle flightAnimation;
        hxAnimationHandle trailAnimation;
        int trailPreset = 0;
    };
    // The frames of a flight (see FlyOut*): end frame, final scale and size.
    struct FlightPlan {
        float scale = 1.0f;
        int endWidth = 0, endHeight = 0;
        int frames = 0;   // N': the even flight's end frame
        int endFrame = 0; // E: the speeding flight's end frame
        float step = 0.0f;
        float tx = 0.0f, ty = 0.0f; // top left at the end: the shrunk object centred on the destination
    };

    THiddenObjectGame();
    ~THiddenObjectGame() override;
    THiddenObjectGame(const THiddenObjectGame&) = delete;
    THiddenObjectGame& operator=(const THiddenObjectGame&) = delete;

    // ---- hint maker ----
    bool MakeHint() override { return false; }
    void OnHintAvailable() override {}
    void ResetPuzzle() override {}
    bool CanResetPuzzle() override { return false; }

    // ---- virtual operations scenes override ----
    virtual void OnHiddenObjectClick(hxCallbackArgs* args);
    virtual void OnHiddenObjectMouseEnter(hxCallbackArgs* args);
    virtual void OnHiddenObjectMouseLeave(hxCallbackArgs* args);
    virtual void LoadState(bool fieldsOnly) {}
    virtual void OnTargetObjectMouseEnter(hxCallbackArgs* args);
    virtual void OnTargetObjectMouseLeave(hxCallbackArgs* args);
    virtual void OnPickableObjectMouseEnter(hxCallbackArgs* args);
    virtual void OnPickableObjectMouseLeave(hxCallbackArgs* args);
    virtual void OnLockedHiddenObjectClick(hxWidget* widget) {}
    virtual void OnTargetObjectClick(hxWidget* widget) {}
    virtual void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object);
    virtual void OnTaskObjectFound(hxWidget* widget, TTaskObject& object);
    virtual void OnUsableObjectClick(hxWidget* widget);
    virtual void OnUsableObjectUsed(TUsableObject& object);
    virtual void OnAllHiddenObjectsFound() {}
    virtual void OnHiddenObjectClickStart(const std::string& name) {}
    virtual bool CombineInventoryItems(hxWidget* item, hxWidget* carried) { return false; }
    virtual void OnHiddenObjectFound(const std::string& widgetName) {}
    virtual void OnHiddenObjectCollected(hxWidget* widget, const std::string& inventoryWidgetName) {}
    virtual bool IsWidgetOnScreen(hxWidget* widget);
    virtual bool CanHintPickableObject(std::string widgetName) { return true; }
    virtual bool CanHintUsableObject(std::string widgetName) { return true; }
    virtual bool HasPendingActions(std::vector<int>& visited) { return false; }
    virtual void CollectScreens(std::vector<int>& visited) {}
    virtual std::string GetClueKey() { return std::string(); }
    virtual void OnJournalClosed() {}
    void OnInventoryItemClick(hxWidget* item) override;

    // ---- bindings ----
    void SetHiddenObjectsList(THiddenObjectsListInterface* list) { m_list = list; }
    void SetCursor(TCursorInterface* cursor) { m_cursor = cursor; }
    void SetInventory(TInventoryInterface* inventory);
    void SetHintManager(THintInterface* manager);
    void SetFlyOutPoint(int x, int y) { m_flyOutX = x, m_flyOutY = y; }
    void SetInventoryFlyOutPoint(int x, int y) { m_invFlyOutX = x, m_invFlyOutY = y; }

    // ---- hidden objects ----
    // false when the entry already holds its 50 sub-objects (the sub-object is not added).
    bool AddHiddenObject(const std::string& displayName, const std::string& widgetName, int sortOrder,
                         const std::string& inventoryWidgetName, bool bAccesible, bool bVisible, bool bFound,
                         bool bHasDependency);
    void KeepRandomHiddenObjects(int n);
    void FillObjectsList();
    void MakeHiddenObjectAccessible(const std::string& widgetName);
    void ShowHiddenObject(const std::string& widgetName);
    void ClearHiddenObjectDependency(const std::string& widgetName);
    void HideHiddenObjectWidgets();
    void SetHiddenObjectFound(const std::string& displayName, int index);
    void CheckAllHiddenObjectsFound();
    int FindHiddenObjectIndex(const std::string& displayName) const;
    std::string FindDisplayNameOfWidget(const std::string& widgetName) const;
    int CountFoundSubObjects(const std::string& displayName) const;
    // Whether a found object is still flying to the list (the shut-down autosave waits).
    virtual bool IsAnyHiddenObjectFlying() const;

    // ---- targets, pickable, usable, task, stencil ----
    void AddTargetObject(const std::string& widgetName, int cursorKind);
    void RemoveTargetObject(const std::string& widgetName);
    void AddPickableObject(const std::string& widgetName, const std::string& invWidgetName, const std::string& invName,
                           const std::string& particleName, bool bVisible, bool bHidden);
    void HidePickableObject(const std::string& name);
    void UnhidePickableObject(const std::string& name);
    void EnablePickableHint(const std::string& name);
    void DisablePickableHint(const std::string& name);
    void AddUsableObject(const std::string& widgetName, const std::string& onWidgetName, bool bVisible, int cursorKind,
                         bool bHidden, bool bTargetHidden);
    void HideUsableObject(const std::string& name);
    void UnhideUsableObject(const std::string& name);
    void RemoveAllUsableObjects();
    void AddTaskObject(const std::string& widgetName, const std::string& taskItemName, bool bVisible, bool bHidden);
    void HideTaskObject(const std::string& widgetName);
    void AddStencilObject(const std::string& inventoryWidgetName, const std::string& widgetName);
    void AddHideObject(const std::string& widgetName) { m_hides.push_back(widgetName); }
    void DetachObjectWidgets(bool clearTargets, bool showHidden);
    void ClearObjects(bool clearTargets, bool clearHides, bool clearStencils, bool detachFirst);

    // ---- clicks ----
    void HandleTargetObjectClick(hxCallbackArgs* args);
    void HandlePickableObjectClick(hxCallbackArgs* args);
    void HandleTaskObjectClick(hxCallbackArgs* args);
    void OnTaskObjectMouseEnter(hxCallbackArgs* args);
    void HandleUsableObjectClick(hxCallbackArgs* args);
    void OnUsableObjectMouseEnter(hxCallbackArgs* args);
    void HandleHiddenObjectClick(const std::string& name);
    void PickObject(const std::string& name);
    bool RegisterMissClick(int x, int y);
    void ResetMissClicks();
    // Virtual so that a scene can follow its own widgets after a load.
    virtual void RefreshObjectWidgets();
    void RefreshCursorKind();
    void Update();

    // ---- flights ----
    // The plan of a flight of a width x height object from (left, top) to the centre (qx, qy).
    static FlightPlan PlanFlight(int width, int height, float left, float top, int qx, int qy);
    // Virtual: a reload restarts the flights in progress through these.
    virtual void FlyOutHiddenObject(int entry, int index);
    void FlyOutTaskObject(hxWidget* widget, TTaskObject& task);
    virtual void OnObjectFlightEnd(hxCallbackArgs* args);
    virtual void OnTrailEnd(hxCallbackArgs* args);

    // ---- hints ----
    bool HintAtPickableObject();
    bool HintAtUsableObject();
    bool HintAtHiddenObject();
    hxWidget* FindHintPickableObject(int& x, int& y);
    hxWidget* FindHintUsableObject(int& x1, int& y1, int& x2, int& y2);
    hxWidget* FindHintHiddenObject(int& x, int& y);
    void GetWidgetHintPoint(hxWidget* widget, int& x, int& y);

    // ---- screens and developer helpers ----
    // Takes ownership of the functor (it runs once when the fade ends, or is dropped).
    virtual void ChangeScreen(THiddenObjectGame* scene, ThxFunctorBase* functor, const std::string& widgetName,
                              bool force);
    static bool SceneHasPendingActions(int callerKey, THiddenObjectGame* scene);
    virtual void DrawDebugOutlines(Fw::Graphics& g);
    static bool IsTesterProfile();
    static bool IsCheaterProfile();
    void GiveTesterItem(const std::string& displayName, const std::string& widgetName);

    // ---- save and load of the base element "HiddenObjectGame" (HiddenObjectGameSave.cpp) ----
    // Appends a new "HiddenObjectGame" child to element and writes the base state into it.
    void Save(TiXmlElement* element) const;
    // Reads the "HiddenObjectGame" child of element: with fieldsOnly only m_iCurState,
    // else the whole base state, flights in progress included.
    void Load(TiXmlElement* element, bool fieldsOnly);

    // ---- inspection ----
    int GetInstanceNumber() const { return m_instanceNumber; }
    const std::string& GetCallbackName(int i) const { return m_callbackNames[i]; }
    const std::vector<THiddenObject>& HiddenObjects() const { return m_hidden; }
    std::vector<THiddenObject>& HiddenObjects() { return m_hidden; }
    const std::vector<TTargetObject>& Targets() const { return m_targets; }
    const std::vector<std::string>& Hides() const { return m_hides; }
    const std::vector<TStencilObject>& Stencils() const { return m_stencils; }
    std::vector<TPickableObject>& Pickables() { return m_pickables; }
    std::vector<TUsableObject>& Usables() { return m_usables; }
    std::vector<TTaskObject>& Tasks() { return m_tasks; }
    size_t MissClickCount() const { return m_missClicks.size(); }
    int FlyOutX() const { return m_flyOutX; }
    int FlyOutY() const { return m_flyOutY; }
    int InvFlyOutX() const { return m_invFlyOutX; }
    int InvFlyOutY() const { return m_invFlyOutY; }

    // The difficulty (1 easy to 3 hard) the player chose; GameApp installs the provider for
    // its lifetime. Without a game the answer is kNoGameDifficulty.
    static constexpr int kNoGameDifficulty = 0;
    static std::function<int()> difficultyProvider;
    static int Difficulty();

    int m_iCurState = 0;
    bool bGameEndCalled = false;

protected:
    THiddenObjectsListInterface* m_list = nullptr;
    TInventoryInterface* m_inventory = nullptr;
    TCursorInterface* m_cursor = nullptr;
    THintInterface* m_hintManager = nullptr;

private:
    void Wire(const std::string& widgetName, int firstCallback);
    void Unwire(const std::string& widgetName);
    bool ClickBlocked() const;
    hxWidget* Carried() const;
    void PlayFlight(hxWidget* w, hxAnimationHandle& flight, hxAnimationHandle& trail, int& preset, int qx, int qy,
                    bool toInventory, bool task);
    const ImageLib::Image* HintImage(const std::string& name);
    // The steps of Load: everything of the scene forgotten, then the file's objects read.
    void ForgetAllObjects();
    void LoadHiddenObjects(TiXmlElement* e);
    void RestoreFlight(TiXmlElement* subObject, int entry, int sub);
    void LoadOtherObjects(TiXmlElement* e);
    // Gives back a flight's animations and its trail's particle preset, and clears the handles.
    static void ReleaseFlight(hxAnimationHandle& flight, hxAnimationHandle& trail, int& preset);

    int m_instanceNumber = 0;
    std::string m_callbackNames[kCallbackCount];
    std::unique_ptr<ThxFunctorBase> m_callbacks[kCallbackCount];
    int m_flyOutX = 0, m_flyOutY = 0, m_invFlyOutX = 0, m_invFlyOutY = 0;
    std::vector<float> m_missClicks;
    std::vector<THiddenObject> m_hidden;
    std::vector<TTargetObject> m_targets;
    std::vector<std::string> m_hides;
    std::vector<TStencilObject> m_stencils;
    std::vector<TPickableObject> m_pickables;
    std::vector<TUsableObject> m_usables;
    std::vector<TTaskObject> m_tasks;
    std::string m_carriedUsable;
    // Decoded images of hint targets, kept so repeated hints do not decode again.
    std::map<std::string, std::shared_ptr<ImageLib::Image>> m_hintImages;
};
