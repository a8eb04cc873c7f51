#pragma once
// The common base of every scene. This is its least form: the scene catalogue, the state
// machine and the application reach scenes through it; the object lists and the add
// operations are here in the form the save and load of the base element needs.
#include "studio/hxCallbacks.h"

#include <string>
#include <vector>

namespace Fw {
class Graphics;
}
class hxAnimation;
class hxWidget;
class TiXmlElement;
struct hxCallbackArgs;

// One sub-object of a find-list entry.
struct THiddenSubObject {
    hxWidget* widget = nullptr;
    std::string widgetName; // kept beside the widget so that a missing widget still saves
    std::string inventoryWidgetName;
    bool bAccesible = false;
    bool bVisible = false;
    bool bFound = false;
    bool bHasDependency = false;
    bool bHandCursor = false;
    hxAnimation* flightAnimation = nullptr;
    hxAnimation* trailAnimation = nullptr;
    int trailPreset = 0;
};

// One find-list entry.
struct THiddenObject {
    static constexpr int kMaxSubObjects = 50;
    int count = 0;
    std::string displayName;
    int sortOrder = 0;
    std::vector<THiddenSubObject> subObjects; // count of them
};

struct TTargetObject {
    int cursorKind = 1;
    std::string widgetName;
};
struct THideObject {
    std::string widgetName;
};
struct TStencilObject {
    std::string inventoryWidgetName;
    std::string widgetName;
};
struct TPickableObject {
    std::string widgetName, invWidgetName, invName, particleName;
    bool bVisible = false, bHidden = false, bHintEnabled = true;
};
struct TUsableObject {
    std::string widgetName, onWidgetName;
    int cursor_kind = 0;
    bool bVisible = false, bHidden = false, bTargetHidden = false;
};
struct TTaskObject {
    std::string widgetName, taskItemName;
    bool bVisible = false, bHidden = false;
};

class THiddenObjectGame {
public:
    THiddenObjectGame() = default;
    virtual ~THiddenObjectGame() = default;
    THiddenObjectGame(const THiddenObjectGame&) = delete;
    THiddenObjectGame& operator=(const THiddenObjectGame&) = delete;

    // Whether a found object is still flying to the list (the shut-down autosave waits).
    virtual bool IsAnyHiddenObjectFlying() const { return false; }
    virtual void DrawDebugOutlines(Fw::Graphics& g) {}
    // Reads the scene's state element; fieldsOnly asks for the progress numbers only.
    virtual void LoadState(bool fieldsOnly) {}

    // ---- save and load of the base element "HiddenObjectGame" (HiddenObjectGameSave.cpp) ----
    // Appends a new "HiddenObjectGame" child to element and writes the base state into it.
    void Save(TiXmlElement* element) const;
    // Reads the "HiddenObjectGame" child of element: with fieldsOnly only m_iCurState,
    // else the whole base state, flights in progress included.
    void Load(TiXmlElement* element, bool fieldsOnly);

    // ---- object lists (least forms of the add operations: records only, no wiring) ----
    // False when the entry already holds its 50 sub-objects.
    bool AddHiddenObject(const std::string& displayName, const std::string& widgetName, int sortOrder,
                         const std::string& inventoryWidgetName, bool bAccesible, bool bVisible, bool bFound,
                         bool bHasDependency);
    int FindHiddenObjectIndex(const std::string& displayName) const;
    void AddTargetObject(const std::string& widgetName, int cursorKind) { m_targets.push_back({cursorKind, widgetName}); }
    void AddStencilObject(const std::string& inventoryWidgetName, const std::string& widgetName)
    {
        m_stencils.push_back({inventoryWidgetName, widgetName});
    }
    void AddPickableObject(const std::string& widgetName, const std::string& invWidgetName, const std::string& invName,
                           const std::string& particleName, bool bVisible, bool bHidden)
    {
        m_pickables.push_back({widgetName, invWidgetName, invName, particleName, bVisible, bHidden, true});
    }
    void AddTaskObject(const std::string& widgetName, const std::string& taskItemName, bool bVisible, bool bHidden)
    {
        m_tasks.push_back({widgetName, taskItemName, bVisible, bHidden});
    }
    void AddUsableObject(const std::string& widgetName, const std::string& onWidgetName, bool bVisible, int cursorKind,
                         bool bHidden, bool bTargetHidden)
    {
        m_usables.push_back({widgetName, onWidgetName, cursorKind, bVisible, bHidden, bTargetHidden});
    }
    virtual void DetachObjectWidgets(bool hidden, bool others) {}
    virtual void UnwireWidget(const std::string& widgetName) {}
    virtual void RefreshObjectWidgets() {}
    // Builds and starts the flight (and trail) of a found sub-object from its widget.
    virtual void FlyOutHiddenObject(int entry, int sub) {}
    virtual void OnObjectFlightEnd(hxCallbackArgs* args) {}
    virtual void OnTrailEnd(hxCallbackArgs* args) {}

    // What the in-game menu asks of the current scene (least forms).
    virtual void ResetMissClicks() {}
    virtual void CollectScreens(std::vector<int>& keys) {}
    virtual bool HasPendingActions(std::vector<int>& keys) { return false; }
    virtual std::string GetClueKey() { return ""; }
    virtual void OnJournalClosed() {}
    // Least form: no fade; the completion (owned from here) runs at once.
    virtual void ChangeScreen(ThxFunctorBase* completion, const std::string& zoom, int flag)
    {
        if (completion)
            completion->Call(nullptr);
        delete completion;
    }

    int m_iCurState = 0;
    int m_flyOutX = 0, m_flyOutY = 0;
    int m_invFlyOutX = 0, m_invFlyOutY = 0;
    bool bGameEndCalled = false;
    std::vector<THiddenObject> m_hiddenObjects;
    std::vector<TTargetObject> m_targets;
    std::vector<THideObject> m_hideList;
    std::vector<TStencilObject> m_stencils;
    std::vector<TPickableObject> m_pickables;
    std::vector<TUsableObject> m_usables;
    std::vector<TTaskObject> m_tasks;
};
