#pragma once
// TScreen_40: the gargoyle wall where the bonus chapter starts. The winding handle in the close-up
// lights the start of a glowing line; its five segments are clicked in order and the passage to
// scene 41 opens. m_iCurState is 1 once the chapter's start cut-scene has ended (the hub and the
// chapter count read it). The members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TScreen_40 : public TLocationScene {
public:
    static constexpr int kLineDone = 6; // m_iGActive once the fifth segment is lit

    TScreen_40();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bSolidBarTaken = false;
    bool m_bYellowPaintTaken = false;
    bool m_bWindingHandleTaken = false;
    int m_iGActive = 0; // 0 not started, 1..5 the segment that takes the next click, 6 complete

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnZ1G5WinEnd();
    void OnTrailer1End();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool SegmentWorkOpen() const { return m_iGActive >= 1 && m_iGActive < kLineDone; }
};
