#pragma once
// TScreen_50: the closed arena. Zoom 1 is the lodge door behind a police strip, locked until the
// lock pick of the hideout (50H1) opens it and the way on to scene 51; zoom 2 is a notice with
// the paintbrush beside it. The hideout's way shows exactly while it has work. Scenes 50H1 and
// 54 read m_bLockPickUsed.
#include "scenes/common/LocationScene.h"

class TScreen_50 : public TLocationScene {
public:
    static constexpr const char* kLockPick = "inventory_CE_lock_pick";
    static constexpr const char* kLockAnimation = "screen\\screen_50\\zoom_1\\z1_ani_lock.xml";

    TScreen_50();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bBrushTaken = false;
    bool m_bStripClicked = false;
    bool m_bLockPickUsed = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    // A hint at a zoom opener uses the hint's charge here.
    bool MakeHint() override;
    // While the lock's animation plays the player neither opens nor closes a close-up: its end
    // closes the frame that holds zoom 1.
    void ShowZoom(int k, bool open, bool animated) override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;
};
