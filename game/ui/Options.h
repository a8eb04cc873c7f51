#pragma once
// The options screen and the keeper of the per-profile settings (volumes, mute-all, full
// screen, the game's own cursor, the main-story-finished flag) in the profile's ".ini".
#include "app/CheckboxListener.h"
#include "app/SliderListener.h"
#include "game/ui/UiCommon.h"

class TOptions : public Fw::SliderListener, public Fw::CheckboxListener {
public:
    TOptions();
    virtual ~TOptions() = default;
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;

    void SliderValueChanged(int id, double value) override;
    void SliderDragStarted(int id) override;
    void SliderDragEnded(int id) override;
    void CheckboxChecked(int id, bool checked) override;
    virtual void Show();
    virtual void Init() { LoadSettings(); }

    void LoadSettings();
    void SaveSettings();
    void Update();
    void RefreshFullscreenCheckbox();
    void ApplyFromWidgets();
    static bool ReadMainStoryFinished();
    static void WriteMainStoryFinished();

    void OnOK();
    void OnCredits();
    void OnCreditsBack();
    void OnDifficulty();

    bool m_bMuteAll = false;
    float m_fFadeStart = 0.0f;
    bool m_bShown = false;

private:
    ui::CallbackSet m_callbacks;
};
