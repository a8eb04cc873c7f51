#pragma once
// The game cursor: one animated widget per kind, moved to the mouse every frame, and the
// thing that hangs at the mouse (an inventory item, a usable object, the lens) until it is
// used or dropped on nothing.
#include "studio/hxAnimation.h"

#include <string>
#include <vector>

class hxWidget;
class ThxFunctorBase;
class TiXmlElement;

class TCursorInterface {
public:
    virtual ~TCursorInterface() = default;
    virtual void LoadLayout() = 0;
    virtual void AttachWidget(hxWidget* widget, int behaviour, bool resize) = 0;
    virtual void DetachWidget() = 0;
    virtual void DragWidgetWithMouse(hxWidget* widget, ThxFunctorBase* functor) = 0;
    virtual void SetKind(int kind) = 0;
    virtual int GetKind() const = 0;
    virtual hxWidget* GetAttachment() const = 0;
    virtual void ResolvePendingDrop() = 0;
    virtual void ScheduleDropCheck() = 0;
    virtual void ApplyKind() = 0;
    // The click block after too many clicks on nothing; scenes reach it here.
    virtual void StartMissClickPenalty() = 0;
    virtual void ClearMissClickPenalty() = 0;
    virtual bool IsMissClickPenaltyActive() const = 0;
    virtual void CancelDropCheck() = 0;
    virtual bool HasFlyBacks() = 0;
};

class TGameCursor : public TCursorInterface {
public:
    static constexpr int kKinds = 15;
    static constexpr int kSaveVersion = 1;

    TGameCursor() = default;
    ~TGameCursor() override;
    TGameCursor(const TGameCursor&) = delete;
    TGameCursor& operator=(const TGameCursor&) = delete;

    void LoadLayout() override;
    void AttachWidget(hxWidget* widget, int behaviour, bool resize) override;
    void DetachWidget() override;
    void DragWidgetWithMouse(hxWidget* widget, ThxFunctorBase* functor) override;
    void SetKind(int kind) override { m_kind = kind; }
    int GetKind() const override { return m_kind; }
    hxWidget* GetAttachment() const override { return m_attachment; }
    void ResolvePendingDrop() override;
    void ScheduleDropCheck() override;
    void ApplyKind() override;
    void StartMissClickPenalty() override;
    void ClearMissClickPenalty() override { m_penaltyStart = 0.0f; }
    bool IsMissClickPenaltyActive() const override;
    void CancelDropCheck() override { m_pendingDropFrame = 0; }
    bool HasFlyBacks() override;

    void LoadCursorWidgets();
    void ResetKind() { m_kind = 1; }
    // The per-frame placement of the cursor widgets (run before ResolvePendingDrop). The cursor
    // is no widget of its own: its widgets are the cursor layout's, and the game's frame moves them.
    void Place();
    void FlyAttachmentBack(hxWidget* widget);
    void Save(TiXmlElement* root) const;
    void Load(TiXmlElement* root);

    // What is shown: the widget of the current kind and, without the custom cursor, the
    // system cursor id (0 none, 32512 the standard arrow).
    hxWidget* GetCurrentWidget() const { return m_current; }
    int GetSystemCursor() const { return m_systemCursor; }
    unsigned GetPendingDropFrame() const { return m_pendingDropFrame; }
    int GetAttachmentBehaviour() const { return m_behaviour; }
    size_t FlyBackCount() const { return m_flyBacks.size(); }

private:
    struct FlyBack {
        hxAnimationHandle animation;
        std::string widget;
    };
    bool HasAllKindWidgets() const;
    void OnFlyBackEnd(uint64_t serial);
    void PruneFlyBacks();

    int m_kind = 0;
    int m_hotX = 0, m_hotY = 0;
    hxWidget* m_current = nullptr;
    hxWidget* m_attachment = nullptr;
    hxWidget* m_dragged = nullptr;
    ThxFunctorBase* m_dragFunctor = nullptr; // owned
    hxWidget* m_kindWidgets[kKinds] = {};     // index 0 unused (kind 0 has none)
    hxWidget* m_secondSight = nullptr;
    float m_penaltyStart = 0.0f;
    int m_levelX = 0, m_levelY = 0, m_levelZ = 0;
    std::vector<FlyBack> m_flyBacks;
    unsigned m_pendingDropFrame = 0;
    int m_behaviour = 0;
    bool m_resize = true;
    unsigned m_restoreFrame = 0;
    int m_systemCursor = 0;
};

// Layout coordinates of the mouse.
int GetCursorX();
int GetCursorY();
