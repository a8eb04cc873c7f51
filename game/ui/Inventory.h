#pragma once
// The inventory bar (least form: no items yet).
class TInventoryInterface {
public:
    virtual ~TInventoryInterface() = default;
    virtual bool IsHudHidden() const = 0;
};

class TInventory : public TInventoryInterface {
public:
    void Update() {}
    void Reset() {}
    void Clear() {}
    void OnEnterComplete() {}
    bool IsHudHidden() const override { return false; }
    bool IsLocked() const { return m_bLocked; }
    void ShowPanel() { ++showPanelCalls; }
    void OnInitWidgets() {}
    bool m_bLocked = false;
    int showPanelCalls = 0;
};
