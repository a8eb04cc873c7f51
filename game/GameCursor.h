#pragma once
// The game cursor (least form: the kind only).
class hxWidget;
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
    hxWidget* GetAttachment() const { return m_attachment; }
    void AttachWidget(hxWidget* widget, int a, int b) { m_attachment = widget; }
    void SetKind(int kind) { m_kind = kind; }

private:
    int m_kind = 1;
    hxWidget* m_attachment = nullptr;
};
