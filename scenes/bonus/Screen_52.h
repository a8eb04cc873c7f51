#pragma once
// TScreen_52: the hub of the bonus chapter. Its doors lead to the code machine (52P1), the hidden
// objects at the hub (52H1), the diary room (44), which opens once the machine is cracked, and
// the police car (54). On the first visit a cut-scene shows the villain running away;
// m_iCurState is 1 once it has ended. The scene saves nothing of its own.
#include "scenes/common/LocationScene.h"

class TScreen_52 : public TLocationScene {
public:
    TScreen_52();


    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;

    void OnTrailerEnd();

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    std::vector<int> OpenExits() override;
};
