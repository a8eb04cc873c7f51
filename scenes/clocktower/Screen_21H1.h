#pragma once
// TScreen_21H1: the music shop by the Piper's house, searched twice. The first search (once
// the clock tower's knife was taken) gives the fishing line, the second (once the boot was
// thrown at the statuette) the flute tip; some listed objects are first made findable by
// shop objects carried to their spots.
#include "scenes/common/HiddenObjectScene.h"

class TScreen_21H1 : public THiddenObjectScene {
public:
    static constexpr const char* kPlakatTask = "task_loc_21_h1_plakat";

    TScreen_21H1();

    bool m_bTromboneUsed = false;
    bool m_bTambourineUsed0 = false;
    bool m_bTambourineUsed1 = false;
    bool m_bFeatherInkUsed = false;
    bool m_bFeatherUsed = false;
    bool m_bHandleUsed = false;
    bool m_bKeyUsed = false;

    const TFindList* FindList(int n) const override;
    bool SecondListWhen() const override;
    void RegisterSecondListObjects() override;
    void RefreshObjects() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;

    void OnUseTambourineEnd();

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;

private:
    void MakeFindable(const char* widget);
};
