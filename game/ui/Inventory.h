#pragma once
// The inventory bar (least form: no items yet).
class TiXmlElement;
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
    void Save(TiXmlElement* root) {}
    void Load(TiXmlElement* root) {}
};
