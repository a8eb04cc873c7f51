#pragma once
// TScreen_35: the ritual hall, the last location of the main story. The torch, the rune
// panel with its second-sight vision and eight buttons, the two code dials behind them, the
// way to the protective circle's rings and, once they are breached, the ritual broken and
// the final cut-scene, whose end finishes the main story. Scenes 34 and 34H1 read
// m_bZ1WinPlayed and m_bTorchlightTaken.
#include "scenes/common/LocationScene.h"

class TTrailer;

class TScreen_35 : public TLocationScene {
public:
    static constexpr int kRuneButtons = 8;
    static constexpr int kDialFrames = 6;
    static constexpr int kStartLeftCode = 1, kStartRightCode = 4;
    static constexpr const char* kCircleCodeTask = "task_loc_34_circle_code";
    static constexpr const char* kRitualSkipCallback = "TrailerSkipBtn1351";

    TScreen_35();
    ~TScreen_35() override;

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bSSZ1Used = false;
    int m_iZ1LeftCode = kStartLeftCode;
    int m_iZ1RightCode = kStartRightCode;
    bool m_bZ1SPressed[kRuneButtons] = {};
    bool m_bZ1WinPlayed = false;      // the dome and the circles stopped (scene 34 reads it)
    bool m_bTorchlightTaken = false;  // scene 34H1 reads it
    bool m_bTrailer1Played = false;   // the ritual-broken sequence has started
    bool m_bTrailer2Playing = false;  // the final cut-scene has started
    bool m_bTrailer2Played = false;   // the main story is finished ("SEFinished")
    float m_fNextChantTime = 0.0f;    // game time of the villains' next chant, 0 none (not saved)
    TTrailer* m_pTrailer2 = nullptr;  // the final cut-scene (owned by the base)

    void Enter() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;
    bool IsSecondSightAvailable() override { return m_bZoom1 && !m_bSSZ1Used; }

    // The rune button (1..8) of a hot spot's name ("z1_Target_s1" .. "z1_Target_s8"), 0 for
    // any other name.
    static int RuneButtonOf(const std::string& name);
    bool IsRuneCodeEntered() const;
    bool DialsAtZero() const { return m_iZ1LeftCode == 0 && m_iZ1RightCode == 0; }

    void OnZ1WinEnd();
    void SelectMusicTrack14();
    void On35RitualBrokenEnd();
    void OnRitualBrokenSkip();
    void OnFinalTrailerEnd();

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void ResumeRitualBroken();
    void UseLens();
    void PressRuneButton(const std::string& name);
    void TurnDial(int& code);
    void DialWin();
    bool CircleCodeKnown() const;

    std::unique_ptr<ThxFunctorBase> m_ritualSkip;
};
