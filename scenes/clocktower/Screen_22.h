#pragma once
// TScreen_22: the dark workshop by the river. The boarded window (zoom 1) lets the light in;
// the workbench (zoom 2) sharpens the knife, glues the duct tape and drills the flute pipe; the
// corner (zoom 3) hides the gunpowder under a sacking whose pieces are dragged aside. The
// members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TScreen_22 : public TLocationScene {
public:
    static constexpr int kPieces = 6;
    static constexpr float kDragMinX = 250, kDragMaxX = 780, kDragMinY = 140, kDragMaxY = 540;
    static constexpr const char* kDrill = "z2_22_z2_Drel";

    TScreen_22();

    bool m_bHammer2Used = false; // the window is open (the hammer rule reads it)
    bool m_bHackSawUsed = false; // the boards are sawn (the hack-saw rule reads it)
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bMetalPinTaken = false;
    bool m_bScissors2Used = false;
    bool m_bSieveTaken = false;
    bool m_bClickSacking = false;
    bool m_bGunpowderTaken = false;
    float m_vSacking[kPieces][2] = {}; // piece n+1's (Left, Top)
    bool m_bBluntKnifeUsed = false;
    bool m_bSharpKnifeTaken = false;
    bool m_bBrushGlueUsed = false;
    bool m_bTapeStripeAniClicked = false;
    bool m_bReedPipeUsed = false;
    bool m_bDuckTapeTaken = false;
    bool m_bDrelUsed = false;
    bool m_bFlutePipeTaken = false;
    bool m_bTapeStripeFallPlayed = false;

    int m_iDraggedPiece = 0; // 1..5 while a sacking piece is dragged
    float m_vGrabOffset[2] = {};

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnUseHammer2End();
    void OnLightAniEnd();
    void OnTapeLoopEnd();
    void OnUseBrushGlueEnd();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    bool Zoom3HasWork() const;
    bool Zoom1Hint();
    bool Zoom2Hint();
    bool Zoom3Hint();
    void CloseZoom2IfDone();
    void ClickWorkbench(const std::string& name, const std::string& carried);
    static std::string Piece(int n) { return "z3_u_" + std::to_string(n); }
};
