#pragma once
// The inventory bar (least form: it keeps the names of its items and what it was asked).
#include <algorithm>
#include <string>
#include <vector>

class hxWidget;
struct hxCallbackArgs;

// Receives clicks on inventory items (the current scene).
class TInventoryListener {
public:
    virtual ~TInventoryListener() = default;
    virtual void OnInventoryItemClick(hxCallbackArgs* args) = 0;
};

class TInventoryInterface {
public:
    virtual ~TInventoryInterface() = default;
    virtual bool IsHudHidden() const = 0;
    virtual void SetListener(TInventoryListener* listener) { m_listener = listener; }
    virtual void AddItem(const std::string& name, const std::string& widgetName, int, int, int)
    {
        items.push_back(widgetName);
    }
    virtual void FlyItemIn(hxWidget* from, hxWidget* item) {}
    virtual bool IsWidgetFlying(hxWidget* item) { return false; }
    virtual bool HasItem(const std::string& widgetName) const
    {
        return std::find(items.begin(), items.end(), widgetName) != items.end();
    }
    virtual bool HasItemOverride(const std::string& widgetName) const { return false; }
    virtual void ReturnItemToSlot(hxWidget* item) { ++returnedItems; }

    TInventoryListener* GetListener() const { return m_listener; }
    std::vector<std::string> items;
    int returnedItems = 0;

protected:
    TInventoryListener* m_listener = nullptr;
};

class TInventory : public TInventoryInterface {
public:
    void Update() {}
    void Reset() {}
    void Clear() {}
    void OnEnterComplete() {}
    bool IsHudHidden() const override { return false; }
};
