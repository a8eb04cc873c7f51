#pragma once
// The game cursor (least form: the kind only).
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

private:
    int m_kind = 1;
};
