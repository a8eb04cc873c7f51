#pragma once
// TScreen_42: the shop front with the hungry black cat guarding the rubber gloves and a portrait
// for sale. The sausage of scene 46 frees the gloves; the shop leads into the hidden-object scene
// 42H1 while that scene has work left.
#include "scenes/common/LocationScene.h"

class TScreen_42 : public TLocationScene {
public:
    // The cat's line: its key ends in a developer note in the Windows-1251 code page.
    static constexpr const char* kCatLine = "This street cats are too angry when hungry. Wait a minute! Is he is "
                                            "guarding rubber gloves?!     +\xE0\xED\xE8\xEC\xE0\xF6\xE8\xFF "
                                            "click_cat.xml";

    TScreen_42();

    // Saved members, in save order.
    bool m_bSausageUsed = false;
    bool m_bRubberGlovesTaken = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;
};
