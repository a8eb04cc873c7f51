#pragma once
// TScreen_13: the locomotive cab. The steam leak is stopped (valve, three pieces of tape),
// the lever handle is fitted and pulled, and with the coal wagon's coal fed the train departs.
// The members other scenes read are public and keep their names.
#include "scenes/common/LocationScene.h"

class TScreen_13 : public TLocationScene {
public:
    TScreen_13();
    ~TScreen_13() override;

    // ---- saved state, in save order ----
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bValveUsed = false;
    bool m_bValveClicked = false;
    // pieces of masking tape on the cab's wires, 0 to 3.
    int m_iMaskingTapeUsed = 0;
    bool m_bHammerTaken = false;
    bool m_bLeverHandleUsed = false;
    bool m_bLeverHandleClicked = false;
    bool m_bSpadeTaken = false;
    // the train has departed from the stop.
    bool m_bTrainGoPlayed = false;

    // ---- TGameScreen ----
    void Enter() override;

    // ---- THiddenObjectGame ----
    bool MakeHint() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void ShowZoom(int k, bool open, bool animated) override;

    void OnClickLeverEnd();
    void OnTrainGoEnd();

protected:
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    bool WagonCoalUsed() const;
    bool WagonTapeUsed() const;
    void Depart();
    void ClearSteam();
    void ClickLever(const std::string& carried);
    void ClickTape(const std::string& carried);
};
