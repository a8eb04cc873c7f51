#pragma once
// TScreen_44: the room with Katherine's diary. The knife cuts the curtain's rope, which uncovers
// a second-sight spot; the horn scares the bats off the way to scene 45; zoom 1 holds the diary
// with the villains' escape plan (a journal task) and the pencil.
#include "scenes/common/LocationScene.h"

#include <vector>

class TScreen_44 : public TLocationScene {
public:
    TScreen_44();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bPencilTaken = false;
    bool m_bKnifeTaken = false;
    bool m_bKnifeUsed = false;
    bool m_bHornUsed = false;
    bool m_bSSUsed = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    bool IsSecondSightAvailable() override { return m_bKnifeUsed && !m_bSSUsed; }
    // Opening the diary adds its journal task.
    void ShowZoom(int k, bool open, bool animated) override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
};
