#pragma once
// TScreen_21: the street before the Piper's house. The sentry's musket (zoom 1), the Piper's
// door (zoom 2), the clock-tower door (zoom 3) and the broken luring flute (zoom 4); the lens
// shows the statuette that comes out once the bells were played. The members other scenes and
// the hub read are public.
#include "scenes/common/LocationScene.h"

class TScreen_21 : public TLocationScene {
public:
    // Story steps in the base's m_iCurState.
    static constexpr int kBeforeArrival = 0, kPiperRan = 1, kStatuetteOut = 2;

    TScreen_21();

    // The Piper was lured out: the chapter is finished (the hub and the chapter rule read it).
    bool m_bLuringPipeUsed = false;
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bZ4SSUsed = false;
    bool m_bFluteTipUsed = false;
    bool m_bFlutePipeUsed = false;
    bool m_bLuringFluteTaken = false;
    bool m_bTongs2Used = false; // the nippers cut the wire decoration (the nippers rule)
    bool m_bZ2FirstOpened = false;
    bool m_bLedgerBaitTaken = false;
    bool m_bDuctTapeUsed = false;
    bool m_bArmedMusketUsed = false;
    bool m_bArmedMusketClicked = false; // the clock-tower door is open
    bool m_bDoorClosedClicked = false;
    bool m_bScissorsTaken = false;
    bool m_bZ1SSUsed = false;
    bool m_bHatUsed = false;
    bool m_bGunpowderUsed = false;
    bool m_bMusketShotsUsed = false;
    bool m_bArmedMusketTaken = false;
    bool m_bSSUsed = false;
    bool m_bOldBootUsed = false; // the boot knocked the pipe down (the music shop's second search)

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    void CollectScreens(std::vector<int>& visited) override;
    bool IsSecondSightAvailable() override;

    void OnPiperRunEnd();
    void OnPiperRunMsgEnd();
    void OnUseSSEnd();
    void OnZ4SSEnd();
    void OnUseFluteTipEnd();
    void OnUseTongsEnd();
    void OnPiperLureEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool MusicShopHasWork();
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    bool Zoom3HasWork() const;
    bool Zoom4HasWork() const;
    bool Zoom1Hint();
    bool Zoom2Hint();
    bool Zoom3Hint();
    bool Zoom4Hint();
    void ClickSpot(const std::string& name, const std::string& carried);
    void ClickZoom1(const std::string& name, const std::string& carried);
    void ClickFlute(const std::string& carried);
};
