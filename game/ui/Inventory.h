#pragma once
// The inventory bar: the items held (keyed by their bar widget names, stacked by "_cnt"
// stems), the HUD panel that slides in and out, the flights of picked objects into the bar
// and of dropped items back to their slots, and the "Inventory" save element.
#include "studio/hxAnimation.h"
#include "studio/hxMotion.h"

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class hxWidget;
class ThxFunctorBase;
struct hxCallbackArgs;

// The scene's answer to a click on an item.
class TInventoryListener {
public:
    virtual void OnInventoryItemClick(hxWidget* sender) = 0;

protected:
    ~TInventoryListener() = default;
};

class TInventoryInterface {
public:
    virtual ~TInventoryInterface() = default;
    virtual void Refresh() = 0;
    virtual void OnInitWidgets() = 0;
    virtual void AddItem(const std::string& displayName, const std::string& inventoryWidgetName, void* unused,
                         bool bCloseInventory, bool flag) = 0;
    virtual void RemoveItem(const std::string& inventoryWidgetName) = 0;
    virtual bool HasItem(const std::string& inventoryWidgetName) const = 0;
    virtual bool HasItemContaining(const std::string& text) const = 0;
    virtual void Update() = 0;
    virtual void SetListener(TInventoryListener* listener) = 0;
    virtual bool HitTest(int x, int y, int a, int b) = 0;
    virtual void OnEnterComplete() = 0;
    virtual bool IsHudHidden() const = 0;
    // The flight of a found scene object into its inventory slot.
    virtual void FlyItemIn(hxWidget* sceneWidget, hxWidget* itemWidget) = 0;
    virtual bool IsWidgetFlying(const hxWidget* widget) const = 0;
};

struct InventoryItem {
    std::string displayName;
    std::string inventoryWidgetName;
    bool bCloseInventory = false;
    uint16_t count = 1;
};

struct InventoryFlight {
    hxAnimationHandle animation; // owned by the animation registry
    hxWidget* widget = nullptr;
    std::string widgetName;
};

struct InventoryItemOverride {
    std::string widgetName;
    bool hidden = false;
};

// Both names hold "_cnt" and the texts before it are the same.
bool IsSameCountStem(const InventoryItem& a, const InventoryItem& b);

class TInventory : public TInventoryInterface {
public:
    static constexpr const char* kItemLayout = "screen\\inventory\\layout.xml";
    static constexpr const char* kHudLayout = "screen\\GameMenu\\layout.xml";
    static constexpr int kSlots = 8; // things the bar shows at once

    TInventory();
    ~TInventory() override;
    TInventory(const TInventory&) = delete;
    TInventory& operator=(const TInventory&) = delete;

    // ---- interface ----
    void Refresh() override;
    void OnInitWidgets() override {}
    void AddItem(const std::string& displayName, const std::string& inventoryWidgetName, void* unused,
                 bool bCloseInventory, bool flag) override;
    void RemoveItem(const std::string& inventoryWidgetName) override;
    bool HasItem(const std::string& inventoryWidgetName) const override;
    bool HasItemContaining(const std::string& text) const override;
    void Update() override;
    void SetListener(TInventoryListener* listener) override { m_pListener = listener; }
    bool HitTest(int, int, int, int) override { return false; }
    void OnEnterComplete() override {}
    bool IsHudHidden() const override { return m_bHudHidden; }

    // ---- items and save ----
    void Save();
    void Load();
    void Reset();
    void Clear();
    void EnsureItemWidget(const std::string& name);
    void BuildDisplayList(std::vector<InventoryItem>& out) const;
    int FindStackSlot(const std::string& name) const;
    void HideStackDuplicates();
    bool HasItemOverride(const std::string& name) const;
    bool GetItemOverrideFlag(const std::string& name) const;
    bool IsLocked() const { return m_bInvLocked; }
    const std::vector<InventoryItem>& Items() const { return m_vItems; }

    // ---- panel ----
    void ShowPanel();
    void HidePanel();
    void ShowHud();
    void HideHud();
    // Back to a shown HUD at once, with no fade pending: what a screen hid for its own
    // cut-scene does not carry over into the next screen.
    void ResetHud();
    bool IsPanelShown() const { return m_bPanelShown; }
    int FirstVisibleSlot() const { return m_iFirstVisibleSlot; }
    void OnItemClicked(hxCallbackArgs* args);
    void OnItemEnter(hxCallbackArgs* args);
    void OnItemLeave(hxCallbackArgs* args);
    void OnListClicked(hxCallbackArgs* args);
    void OnListEnter(hxCallbackArgs* args);
    void OnListLeave(hxCallbackArgs* args);
    void OnScrollLeft(hxCallbackArgs* args);
    void OnScrollRight(hxCallbackArgs* args);
    void OnOpenClick(hxCallbackArgs*) { ShowPanel(); }
    void OnCloseClick(hxCallbackArgs*) { HidePanel(); }
    void OnLockClosedClick(hxCallbackArgs* args);
    void OnLockOpenClick(hxCallbackArgs* args);

    // ---- flights ----
    void FlyItemIn(hxWidget* sceneWidget, hxWidget* itemWidget) override;
    void ReturnItemToSlot(hxWidget* itemWidget);
    bool IsWidgetFlying(const hxWidget* widget) const override;
    bool HasFlyIns() const { return !m_vFlyInFlights.empty(); }
    void ClearFlights();
    void OnFlyInFinished(hxCallbackArgs* args);
    void OnReturnFinished(hxCallbackArgs* args);
    // The frame count of the last flight built (diagnostics and tests).
    int LastFlightFrames() const { return m_lastFlightFrames; }
    // The bar's item layout as read at construction.
    std::shared_ptr<const TiXmlDocument> ItemLayout() const { return m_layoutDoc; }

private:
    bool IsListBackControl() const;
    bool IsFlyingIn(const std::string& name) const;
    bool IsInFlights(const hxWidget* widget) const;
    // Index in the display list of the entry of that widget name; the list length when none.
    static int DisplayIndexOf(const std::vector<InventoryItem>& list, const std::string& name);
    void RemoveFlight(std::vector<InventoryFlight>& list, hxCallbackArgs* args);
    void UpdateHudFades(float now);

    std::shared_ptr<const TiXmlDocument> m_layoutDoc; // shared with later starts: never modified
    std::vector<InventoryFlight> m_vReturnFlights;
    std::vector<InventoryFlight> m_vFlyInFlights;
    int m_iFirstVisibleSlot = 0;
    hxSpring m_scrollSpring;
    float m_fLastUpdateTime = 0.0f;
    bool m_bInvLocked = false;
    std::vector<InventoryItemOverride> m_vItemOverrides;
    std::vector<InventoryItem> m_vItems;
    TInventoryListener* m_pListener = nullptr;
    bool m_bPanelShown = false;
    float m_fPanelTouchTime = 0.0f;
    bool m_bHudHidden = false;
    float m_fHudShowTime = 0.0f;
    float m_fHudHideTime = 0.0f;
    int m_lastFlightFrames = 0;
    std::vector<std::pair<std::string, std::unique_ptr<ThxFunctorBase>>> m_callbacks;
};
