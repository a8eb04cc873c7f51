#pragma once
// TScreen_47P1: the bewitched portal painting of the electrified salon. Once the reference sketch
// is laid on it, each click turns one of its twenty parts to the next of four colours; when every
// part shows the sketch's colour the way to the music store (48) opens, two seconds after the win.
// Scene 47 reads the state word (0 sketch not used, 1 in play, 2 solved).
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_47P1 : public TPuzzleScene {
public:
    static constexpr int kParts = 20;
    // The colour layers a part shows: 0 "_A", 1 "_B", 2 "_C", 3 "_O" (the sketch's colour).
    static constexpr int kColours = 4, kSketchColour = 3;
    static constexpr int kInPlay = 1, kSolved = 2;

    TScreen_47P1();

    // Saved as "m_iPaintCode0" .. "m_iPaintCode19"; drawn at random when the object is made.
    int m_iPaintCode[kParts] = {};

    // The part (1..20) a hot spot names: "Target_" and two digits; 0 for any other name.
    static int PartOfSpot(const std::string& name);
    bool IsSolved() const;
    void StartPuzzle();
    void OnSolved();
    void RefreshBoard() { UpdateParticles(); }

    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState == kInPlay; }
    bool IsWon() const override { return m_iCurState == kSolved; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
};
