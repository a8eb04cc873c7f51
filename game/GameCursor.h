#pragma once
// The game cursor (least form: the kind only).
class TiXmlElement;
class TCursorInterface {
public:
    virtual ~TCursorInterface() = default;
    virtual void LoadLayout() = 0;
    virtual int GetKind() const = 0;
};

class TGameCursor : public TCursorInterface {
public:
    void LoadLayout() override {}
    void ApplyKind() {}
    void ResetKind() { m_kind = 1; }
    int GetKind() const override { return m_kind; }
    void ResolvePendingDrop() {}
    void ScheduleDropCheck() {}
    void AddToWidgetManager() {}
    void Save(TiXmlElement* root) {}
    void Load(TiXmlElement* root) {}

private:
    int m_kind = 1;
};
