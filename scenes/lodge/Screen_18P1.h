#pragma once
// TScreen_18P1: the wall mosaic of the lodge hall. Once the missing plate is put in, two side
// neighbours exchange places (a half turn about their midpoint in one second) until the
// nine plates stand in the one arrangement whose touching sides all match; the philosophers'
// stone then lies ready, and 2 s after it is taken the game returns to the hall.
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_18P1 : public TPuzzleScene {
public:
    static constexpr int kSide = 3;
    // The plate that stands on place (c, r) of the solved board: kTarget[r][c].
    static const char* const kTarget[kSide][kSide];

    TScreen_18P1();

    // Saved (m_iCurState by the base: 0 piece missing, 1 playable, 2 solved, 3 stone taken).
    bool m_bMosaicsUsed = false; // scene 18 reads it
    std::string m_sPlaceToWidget[kSide][kSide]; // [column][row]: the plate standing there
    // Not saved.
    int m_iSelectedPlaceX = -1, m_iSelectedPlaceY = -1;
    int m_iSwapFromX = 0, m_iSwapFromY = 0;
    int m_iSwapToX = 0, m_iSwapToY = 0;
    float m_fSwapStartTime = 0.0f; // game time the running exchange began; 0 none

    // "P_<c>_<r>": the plate that starts on place (c, r).
    static std::string PlateName(int c, int r);
    void SetIdentity();
    bool IsSolved() const;
    // Where the plate on place (c, r) is drawn now, with the exchange's motion.
    void GetPlatePosition(int c, int r, float& left, float& top) const;
    void ClickPlate(const std::string& plate);
    void StartPuzzle();
    void SolvePuzzle();
    void RefreshPlates() { UpdateParticles(); }

    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ResetPuzzle() override;
    bool CanResetPuzzle() override { return m_iCurState == 1; }
    bool IsPlayable() const override { return m_iCurState == 1; }
    bool IsWon() const override { return m_iCurState == 3; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    bool ExchangeRunning() const { return m_fSwapStartTime > 0.0f; }
};
