#pragma once
// TScreen_17: the cellar. The scissors lower the box (the ways to zoom 1, the hidden-object
// picture and the tile puzzle open and the rope comes free); the rope tied in zoom 1 opens the
// way down to zoom 3; zoom 2's tool box gives the spear through the nail drawer; zoom 3 has the
// tap valve, the niches the lens reveals for three statuettes (which free the mosaics) and the
// rune buttons that free the sword. The members other scenes read are public.
#include "scenes/common/LocationScene.h"

#include <memory>

class TScreen_17 : public TLocationScene {
public:
    static constexpr int kButtons = 8;
    static constexpr const char* kStoneboxTask = "task_loc_19_z2_code_6_stonebox";
    static constexpr const char* kNailDrawer = "z2_u_naildrawer";

    TScreen_17();
    ~TScreen_17() override;

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bScissorsUsed = false; // scenes 15, 17H1 and 19 read it
    bool m_bRopeTaken = false;
    bool m_bJarTaken = false;
    bool m_bRopeUsed = false;
    bool m_bClothClicked = false;
    bool m_bToolboxClicked = false;
    bool m_bNailDrawerUsed[2] = {false, false};
    bool m_bBoxCoverClicked = false;
    bool m_bSpearTaken = false;
    bool m_bTapValveTaken = false;
    bool m_bButton[kButtons] = {};
    bool m_bSwordReleased = false;
    bool m_bSwordTaken = false;
    bool m_bSalamanderStatuetteUsed = false;
    bool m_bFishStatuetteUsed = false;
    bool m_bBirdStatuetteUsed = false;
    bool m_bSSUsed = false;
    bool m_bMosaicsTaken = false;
    float m_fZ3SkipPassedTime = 0.0f; // saved as whole seconds

    void SaveState() override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    bool IsSecondSightAvailable() override { return m_bZoom3 && !m_bSSUsed; }
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;
    void ShowZoom(int k, bool open, bool animated) override;

    void StartRunePuzzle();
    // Buttons 1, 3, 5, 7 in and 2, 4, 6, 8 out.
    bool IsRunePatternSet() const;
    void ReleaseSword();
    void OnRuneSkip();
    void OnStatuettePlaced();
    bool StoneboxTaskKnown() const;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;

private:
    void ClickRuneButton(const std::string& name);
    void ClickNail(const std::string& name, const std::string& carried);
    bool ClickNiche(const std::string& name, const std::string& carried);
    void CutRope();
    void TieRope();
    void UseLens();
    void CloseZoomsForGood();
    bool CarryingNailDrawer() const;
    bool HidingPlacePending();
    bool TilePuzzleOpen();
    int TilePuzzleState() const;
    bool OpeningOpen() const;
    bool ToolBoxOpen() const;
    bool BelowOpen() const;
    // The first statuette held whose niche is still empty ("" none).
    std::string HeldStatuetteNiche() const;

    std::unique_ptr<ThxFunctorBase> m_runeSkip;
};
